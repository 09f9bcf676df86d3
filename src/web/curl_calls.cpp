#include "web/curl_calls.h"

#include "text/shared_library.h"

namespace tavrin::web {

text::Result<const CurlCalls*> curlCalls() {
    // libcurl-gnutls is the same library and interface built on another TLS back-end.
    return text::loadCalls<CurlCalls>({"libcurl.so.4", "libcurl-gnutls.so.4"}, [](text::SharedLibrary& lib,
                                                                                  CurlCalls& c) {
        decltype(&curl_global_init) globalInit = nullptr;
        const bool bound =
            lib.bind(globalInit, "curl_global_init") && lib.bind(c.easy_init, "curl_easy_init") &&
            lib.bind(c.easy_cleanup, "curl_easy_cleanup") && lib.bind(c.easy_setopt, "curl_easy_setopt") &&
            lib.bind(c.easy_perform, "curl_easy_perform") && lib.bind(c.easy_getinfo, "curl_easy_getinfo") &&
            lib.bind(c.easy_strerror, "curl_easy_strerror") &&
            lib.bind(c.slist_append, "curl_slist_append") &&
            lib.bind(c.slist_free_all, "curl_slist_free_all") && lib.bind(c.strequal, "curl_strequal");
        // The global set-up is not thread-safe itself; the table is filled once, under a lock.
        if (bound) globalInit(CURL_GLOBAL_DEFAULT);
        return bound;
    });
}

}  // namespace tavrin::web

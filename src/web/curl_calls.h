#pragma once
// libcurl, opened the first time a request or a download runs rather than when the program starts
// (see text/shared_library.h). The header still gives the types and constants.

#include <curl/curl.h>

#include "text/result.h"

namespace tavrin::web {

struct CurlCalls {
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_strequal) strequal;
};

// The calls, after libcurl's global set-up (done once per process), or why libcurl cannot be loaded (naming
// the library).
text::Result<const CurlCalls*> curlCalls();

}  // namespace tavrin::web

#pragma once
// C libraries that only some tools need (the HTTP client, the MariaDB client, the secret store, libcrypto)
// are opened the first time one of those tools runs instead of at start: loading them and their own
// dependencies (TLS, Kerberos, LDAP, GLib...) costs both programs most of their start time otherwise.
//
// A back-end keeps one table of function pointers, filled on first use:
//   struct CurlCalls { decltype(&curl_easy_init) easy_init; ... };
//   text::Result<const CurlCalls*> curlCalls() {
//       return text::loadCalls<CurlCalls>({"libcurl.so.4"}, [](text::SharedLibrary& lib, CurlCalls& c) {
//           return lib.bind(c.easy_init, "curl_easy_init") && ...;
//       });
//   }

#include <initializer_list>
#include <string>

#include "text/result.h"

namespace tavrin::text {

class SharedLibrary {
public:
    // Opens the first of `sonames` that loads (the versioned names a distribution ships, in order of
    // preference).
    explicit SharedLibrary(std::initializer_list<const char*> sonames);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    // The library stays loaded for the life of the process: pointers taken from it may live in statics.
    ~SharedLibrary() = default;

    bool loaded() const { return handle_ != nullptr; }
    // Why the library or a symbol could not be had, in Chinese, naming the library (for messages to the
    // user).
    const std::string& error() const { return error_; }

    // Looks `name` up in the library and its dependencies; false (and error() says which) when missing.
    void* symbol(const char* name);
    template <class F>
    bool bind(F*& target, const char* name) {
        void* found = symbol(name);
        target = reinterpret_cast<F*>(found);  // the C library's own declaration gives the type
        return found != nullptr;
    }

private:
    void* handle_ = nullptr;
    std::string name_;
    std::string error_;
};

// Loads a table of calls once per process (thread-safe). `fill` binds each member and returns false if any
// is missing. Returns the table, or why it could not be had (the same reason on every later call).
template <class Calls, class Fill>
Result<const Calls*> loadCalls(std::initializer_list<const char*> sonames, Fill fill) {
    struct Loaded {
        Calls calls{};
        std::string error;
        bool ok = false;
    };
    static const Loaded loaded = [&] {
        Loaded result;
        static SharedLibrary library(sonames);
        if (library.loaded() && fill(library, result.calls)) {
            result.ok = true;
        } else {
            result.error = library.error();
        }
        return result;
    }();
    if (!loaded.ok) return Failure{loaded.error};
    return &loaded.calls;
}

}  // namespace tavrin::text

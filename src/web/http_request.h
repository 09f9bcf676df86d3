#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One synchronous HTTP request with the program's default headers, optional proxy, time-outs and cookie
// bookkeeping. Built on libcurl, opened on first use; TLS certificates and host names are always verified.
namespace tavrin::web {

// The request's method; the numbers are those callers of the request pass.
enum class HttpMethod { Get = 0, Post = 1, Head = 2 };

// Arguments and results of one exchange. Fields marked "in and out" are rewritten by the request.
struct HttpExchange {
    std::string url;
    HttpMethod method = HttpMethod::Get;  // a value outside the three is GET
    std::string bodyText;                 // sent when bodyBytes is empty
    std::string bodyBytes;                // sent instead of bodyText when not empty
    std::string cookies;          // in and out: sent as one Cookie header; on return the merged cookies
    std::string returnedCookies;  // out: the cookies this response set, "a=1; b=2"
    std::string headers;  // in and out: extra header lines joined by CR LF; on return the completed text
    std::string returnedHeaders;  // out: the response's header lines, each ending in CR LF
    int status = 0;               // out: HTTP status; 0 when no response came
    bool noRedirect = false;
    std::string proxy;       // empty: no proxy (proxy variables of the environment are ignored too)
    int timeoutSeconds = 0;  // -1 leaves libcurl's defaults; below 1 means 15; else seconds per phase
    std::string proxyUser;
    std::string proxyPassword;
    int credentialTarget = 1;      // 1: the credentials are for the proxy; 0: for the server
    std::size_t maxBodyBytes = 0;  // 0: no limit; a longer body fails the exchange before it fills memory
    std::string failure;           // out: why no request could be sent at all (the HTTP library is missing)
};

class HttpClient {
public:
    explicit HttpClient(std::string userAgent) : m_userAgent(std::move(userAgent)) {}

    // Runs the exchange and returns the response body (empty when none came). Callable from any thread;
    // calls share no state. A failed exchange gives an empty body, status 0, no returned headers and no
    // returned cookies.
    std::string request(HttpExchange& exchange) const;

    // Adds the default headers that the text lacks (the search for each name is case-sensitive):
    // Accept, Referer (the url), Accept-Language, User-Agent and the form Content-Type, each on its own
    // CR LF-separated line.
    std::string completeHeaders(std::string_view headers, std::string_view url) const;

    const std::string& userAgent() const { return m_userAgent; }

private:
    std::string m_userAgent;
};

// Seconds allowed for each phase (resolve and connect, send, receive) by a time-out argument, or nullopt
// to leave libcurl's own time-outs: -1 keeps them, below 1 means 15 seconds, else that many seconds.
std::optional<long> phaseTimeoutSeconds(int timeout);

// The two clients of the program, differing only by their User-Agent.
inline constexpr std::string_view kLookupUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/ (KHTML, like Gecko) Chrome/Safari";
inline constexpr std::string_view kUpdateUserAgent = "Tavrin-Updater/1.0 (DedeCMS template tag tool)";

HttpClient lookupClient();
HttpClient updateClient();

// "Name: value" lines of a header text: split at CR LF (a text without CR LF is one line), empty lines
// skipped, name and value trimmed of half- and full-width spaces. A line without ":" gives an empty name.
struct HeaderLine {
    std::string name;
    std::string value;
};
std::vector<HeaderLine> parseHeaderLines(std::string_view headers);

}  // namespace tavrin::web

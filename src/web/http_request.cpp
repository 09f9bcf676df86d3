#include "web/http_request.h"

#include <memory>

#include "text/trim.h"
#include "web/cookies.h"
#include "web/curl_calls.h"

namespace tavrin::web {

namespace {

// Only made once libcurl is loaded, so the table is there when they run.
struct CurlDeleter {
    void operator()(CURL* c) const { curlCalls().value()->easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curlCalls().value()->slist_free_all(l); }
};

struct BodySink {
    std::string body;
    std::size_t limit = 0;
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<BodySink*>(user);
    if (sink.limit != 0 && sink.body.size() + size * count > sink.limit) return 0;  // ends the transfer
    sink.body.append(data, size * count);
    return size * count;
}

// Keeps only the header lines of the last response: a followed redirect or an interim "100 Continue"
// starts over at its status line. Line ends are made CR LF whatever the server sent.
size_t appendHeader(char* data, size_t size, size_t count, void* user) {
    auto& block = *static_cast<std::string*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        block.clear();
        return size * count;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (!line.empty()) {
        block.append(line);
        block += "\r\n";
    }
    return size * count;
}

// A header that would break the request apart (line breaks, NUL) or has no usable name is refused and the
// request goes on without it.
bool sendable(std::string_view name, std::string_view value) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c <= ' ' || c == 0x7F) return false;
    }
    for (unsigned char c : value) {
        if (c == '\r' || c == '\n' || c == '\0') return false;
    }
    return true;
}

void appendHeaderLine(const CurlCalls& curl, curl_slist*& list, std::string_view name,
                      std::string_view value) {
    // libcurl reads "Name:" as "remove the header"; "Name;" sends it with an empty value.
    const std::string line =
        value.empty() ? std::string(name) + ";" : std::string(name) + ": " + std::string(value);
    if (curl_slist* grown = curl.slist_append(list, line.c_str())) list = grown;
}

}  // namespace

std::vector<HeaderLine> parseHeaderLines(std::string_view headers) {
    std::vector<HeaderLine> lines;
    std::size_t pos = 0;
    while (pos <= headers.size()) {
        std::size_t end = headers.find("\r\n", pos);
        if (end == std::string_view::npos) end = headers.size();
        const std::string_view line = headers.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty()) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            lines.push_back({});
        } else {
            lines.push_back({std::string(text::trimSpaces(line.substr(0, colon))),
                             std::string(text::trimSpaces(line.substr(colon + 1)))});
        }
    }
    return lines;
}

std::optional<long> phaseTimeoutSeconds(int timeout) {
    if (timeout == -1) return std::nullopt;
    return timeout >= 1 ? timeout : 15L;
}

std::string HttpClient::completeHeaders(std::string_view headers, std::string_view url) const {
    std::string h(headers);
    const auto lacks = [&](std::string_view name) { return h.find(name) == std::string::npos; };
    if (h.empty()) {
        h = "Accept: */*";
    } else if (lacks("Accept:")) {
        h += "\r\nAccept: */*";
    }
    if (lacks("Referer:")) h += "\r\nReferer: " + std::string(url);
    if (lacks("Accept-Language:")) h += "\r\nAccept-Language: zh-cn";
    if (lacks("User-Agent:")) h += "\r\nUser-Agent: " + m_userAgent;
    if (lacks("Content-Type:")) h += "\r\nContent-Type: application/x-www-form-urlencoded";
    return h;
}

std::string HttpClient::request(HttpExchange& x) const {
    x.failure.clear();
    const auto calls = curlCalls();
    if (!calls) {
        x.status = 0;
        x.returnedHeaders.clear();
        x.returnedCookies.clear();
        x.failure = calls.message();
        return {};
    }
    const CurlCalls* curl = *calls;
    const auto setopt = curl->easy_setopt;
    std::unique_ptr<CURL, CurlDeleter> handle(curl->easy_init());
    if (!handle) return {};
    CURL* c = handle.get();

    const HttpMethod method =
        x.method == HttpMethod::Post || x.method == HttpMethod::Head ? x.method : HttpMethod::Get;

    setopt(c, CURLOPT_NOSIGNAL, 1L);
    setopt(c, CURLOPT_URL, x.url.c_str());
    setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);

    if (const auto t = phaseTimeoutSeconds(x.timeoutSeconds)) {
        // Resolve and connect share libcurl's connect time-out; sending and receiving end when no byte has
        // moved for t seconds, so a slow but steady transfer is not cut off.
        setopt(c, CURLOPT_CONNECTTIMEOUT, *t);
        setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        setopt(c, CURLOPT_LOW_SPEED_TIME, *t);
    }

    // An empty proxy also keeps libcurl from taking one from the environment.
    setopt(c, CURLOPT_PROXY, x.proxy.c_str());
    if (!x.proxy.empty() && !x.proxyUser.empty()) {
        if (x.credentialTarget == 0) {
            setopt(c, CURLOPT_USERNAME, x.proxyUser.c_str());
            setopt(c, CURLOPT_PASSWORD, x.proxyPassword.c_str());
            setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        } else {
            setopt(c, CURLOPT_PROXYUSERNAME, x.proxyUser.c_str());
            setopt(c, CURLOPT_PROXYPASSWORD, x.proxyPassword.c_str());
            setopt(c, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
        }
    }

    setopt(c, CURLOPT_FOLLOWLOCATION, x.noRedirect ? 0L : 1L);
    setopt(c, CURLOPT_MAXREDIRS, 10L);

    x.headers = completeHeaders(x.headers, x.url);
    curl_slist* rawList = nullptr;
    if (!x.cookies.empty() && sendable("Cookie", x.cookies))
        appendHeaderLine(*curl, rawList, "Cookie", x.cookies);
    bool hasExpect = false;
    for (const HeaderLine& line : parseHeaderLines(x.headers)) {
        if (!sendable(line.name, line.value)) continue;
        hasExpect = hasExpect || curl->strequal(line.name.c_str(), "Expect");
        appendHeaderLine(*curl, rawList, line.name, line.value);
    }
    // Send the body at once rather than wait for a "100 Continue" that the caller never asked for.
    if (!hasExpect) {
        if (curl_slist* grown = curl->slist_append(rawList, "Expect:")) rawList = grown;
    }
    std::unique_ptr<curl_slist, SlistDeleter> headerList(rawList);
    setopt(c, CURLOPT_HTTPHEADER, headerList.get());

    const std::string& body = x.bodyBytes.empty() ? x.bodyText : x.bodyBytes;
    if (method == HttpMethod::Head) {
        setopt(c, CURLOPT_NOBODY, 1L);  // a HEAD request carries no body
    } else if (method == HttpMethod::Post || !body.empty()) {
        setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        setopt(c, CURLOPT_POSTFIELDS, body.data());
        if (method == HttpMethod::Get) setopt(c, CURLOPT_CUSTOMREQUEST, "GET");
    }

    BodySink sink{{}, x.maxBodyBytes};
    std::string& responseBody = sink.body;
    std::string headerBlock;
    setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
    setopt(c, CURLOPT_WRITEDATA, &sink);
    setopt(c, CURLOPT_HEADERFUNCTION, appendHeader);
    setopt(c, CURLOPT_HEADERDATA, &headerBlock);

    long status = 0;
    if (curl->easy_perform(c) == CURLE_OK) {
        curl->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    }
    // A body over the limit ends the transfer with a write error: no response counts then.
    if (status == 0) {
        responseBody.clear();
        headerBlock.clear();
    }

    x.status = static_cast<int>(status);
    x.returnedHeaders = normaliseSetCookie(headerBlock);
    x.returnedCookies = cookiesFromHeaders(x.returnedHeaders);
    std::string fresh = x.returnedCookies;
    mergeCookies(x.cookies, fresh);
    return responseBody;
}

HttpClient lookupClient() {
    return HttpClient(std::string(kLookupUserAgent));
}
HttpClient updateClient() {
    return HttpClient(std::string(kUpdateUserAgent));
}

}  // namespace tavrin::web

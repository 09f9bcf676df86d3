/*
 * Tests HttpClient::request against LocalServer on loopback and a self-signed TLS server. An
 * HttpExchange carries the request in (url, method, bodies, headers, cookies, proxy and limits).
 * The same exchange is written back with the status, the completed headers, the returned headers
 * and the merged cookies. The cases cover default headers for each method, caller headers, cookie
 * merging, redirects, failed requests, the timeout rule, proxy credentials, certificate checks,
 * the two preset clients and parallel use.
 */
#include "web/http_request.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <chrono>

#include "support/local_server.h"
#include "web/curl_calls.h"

namespace tavrin::web {
namespace {

using testsupport::httpResponse;
using testsupport::LocalServer;
using testsupport::ReceivedRequest;

constexpr const char* kAgent = "TestAgent/1";
constexpr const char* kForm = "application/x-www-form-urlencoded";

std::optional<std::string> okAnswer(const ReceivedRequest&) {
    return httpResponse(200, "", "hello");
}

TEST(HttpRequest, CompletesTheDefaultHeadersAndSendsThemWithEveryMethod) {
    struct Case {
        HttpMethod method;
        std::string bodyText, bodyBytes;
        std::string line;  // request line without the version
        std::string body;  // as it arrives
        std::string returned;
    };
    // bodyBytes, when non-empty, is sent in place of bodyText, including its NUL byte. An empty
    // POST sends no body, HEAD returns none, and the out-of-range method values 5 and -1 are sent
    // as GET.
    const Case cases[] = {
        {HttpMethod::Get, "", "", "GET /p?q=1", "", "hello"},
        {HttpMethod::Post, "a=1&b=2", "", "POST /p?q=1", "a=1&b=2", "hello"},
        {HttpMethod::Post, "text", std::string("by\0tes", 6), "POST /p?q=1", std::string("by\0tes", 6),
         "hello"},
        {HttpMethod::Post, "", "", "POST /p?q=1", "", "hello"},
        {HttpMethod::Head, "", "", "HEAD /p?q=1", "", ""},
        {static_cast<HttpMethod>(5), "", "", "GET /p?q=1", "", "hello"},
        {static_cast<HttpMethod>(-1), "", "", "GET /p?q=1", "", "hello"},
    };
    for (const Case& c : cases) {
        LocalServer server(okAnswer);
        const HttpClient client(kAgent);
        HttpExchange x;
        x.url = server.url("/p?q=1");
        x.method = c.method;
        x.bodyText = c.bodyText;
        x.bodyBytes = c.bodyBytes;
        EXPECT_EQ(client.request(x), c.returned) << static_cast<int>(c.method);
        EXPECT_EQ(x.status, 200);
        // x.headers is rewritten to the completed defaults in this order, with Referer set to the
        // URL itself and Content-Type present even for GET and HEAD.
        EXPECT_EQ(x.headers,
                  "Accept: */*\r\nReferer: " + x.url +
                      "\r\nAccept-Language: zh-cn\r\nUser-Agent: TestAgent/1\r\nContent-Type: " + kForm);

        const auto got = server.requests();
        ASSERT_EQ(got.size(), 1u) << static_cast<int>(c.method);
        const ReceivedRequest& r = got[0];
        EXPECT_EQ(r.requestLine(), c.line + " HTTP/1.1");
        const std::vector<std::string> expected = {
            "Host: 127.0.0.1:" + std::to_string(server.port()),
            "Accept: */*",
            "Referer: " + x.url,
            "Accept-Language: zh-cn",
            "User-Agent: TestAgent/1",
            std::string("Content-Type: ") + kForm,
        };
        auto lines = r.headerLines();
        // Content-Length is left out of the list comparison and checked only for POST, where it is
        // the body size, "0" for an empty body.
        std::erase_if(lines, [](const std::string& l) { return l.starts_with("Content-Length:"); });
        EXPECT_EQ(lines, expected) << static_cast<int>(c.method);
        EXPECT_EQ(r.body, c.body);
        if (c.method == HttpMethod::Post) {
            EXPECT_EQ(r.header("Content-Length"), std::to_string(c.body.size()));
        }
    }
}

TEST(HttpRequest, CallerHeadersAreKeptParsedAndCompleted) {
    LocalServer server(okAnswer);
    const HttpClient client(kAgent);
    HttpExchange x;
    x.url = server.url("/h");
    x.cookies = "sid=9; lang=cn";
    // Lower-case "accept" does not count as the Accept header; spaces of both widths are trimmed; a line
    // without a colon and one that would smuggle in a second header are refused.
    x.headers =
        "accept: text/html\r\n\xE3\x80\x80X-Token \xE3\x80\x80: v 1 \r\n\r\nno colon\r\nX-Bad: a\nX-Evil: "
        "1\r\n"
        "Referer: http://ref.test/\r\nX-Empty:";
    client.request(x);
    // The caller's text is kept unchanged and only defaults whose exact names are missing are
    // appended. Lower-case "accept" does not stop Accept being added, while the caller's Referer
    // is not added twice.
    EXPECT_EQ(x.headers,
              "accept: text/html\r\n\xE3\x80\x80X-Token \xE3\x80\x80: v 1 \r\n\r\nno colon\r\nX-Bad: "
              "a\nX-Evil: 1\r\n"
              "Referer: http://ref.test/\r\nX-Empty:\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
              "User-Agent: TestAgent/1\r\nContent-Type: application/x-www-form-urlencoded");
    const auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    const ReceivedRequest& r = got[0];
    // Cookies go out as one Cookie header, exactly as the caller gave them.
    EXPECT_EQ(r.header("Cookie"), "sid=9; lang=cn");
    EXPECT_EQ(r.header("X-Token"), "v 1");
    EXPECT_EQ(r.header("Referer"), "http://ref.test/");
    EXPECT_EQ(r.header("X-Empty"), "");
    EXPECT_FALSE(r.header("X-Bad"));
    EXPECT_FALSE(r.header("X-Evil"));
    EXPECT_NE(r.head.find("\r\naccept: text/html\r\n"), std::string::npos);
    EXPECT_NE(r.head.find("\r\nAccept: */*\r\n"), std::string::npos);
}

TEST(HttpRequest, CookiesSetByTheServerAreMerged) {
    LocalServer server([](const ReceivedRequest&) {
        return httpResponse(
            200, "Set-Cookie: a=2; path=/\r\nset-cookie: b=deleted\r\nSET-COOKIE: d=4; HttpOnly\r\n", "");
    });
    HttpExchange x;
    x.url = server.url("/c");
    x.cookies = "a=1; c=3; b=7";
    HttpClient(kAgent).request(x);
    EXPECT_EQ(server.requests().at(0).header("Cookie"), "a=1; c=3; b=7");
    EXPECT_EQ(x.returnedCookies, "a=2; b=deleted; d=4");
    // The fresh cookies from all three Set-Cookie lines are merged: a is replaced, b is removed
    // because it is set to "deleted", d is added, and c stays after the fresh pairs.
    EXPECT_EQ(x.cookies, "a=2; d=4; c=3");
    EXPECT_NE(x.returnedHeaders.find("\r\nSet-Cookie: b=deleted\r\nSet-Cookie: d=4; HttpOnly\r\n"),
              std::string::npos);
    // returnedHeaders holds normalised names and no status line.
    EXPECT_FALSE(x.returnedHeaders.starts_with("HTTP/"));
}

TEST(HttpRequest, RedirectsAreFollowedUnlessSwitchedOff) {
    LocalServer server([](const ReceivedRequest& r) {
        if (r.requestLine().starts_with("POST /from"))
            return httpResponse(302, "Location: /to\r\nSet-Cookie: hop=1\r\n", "moved");
        return httpResponse(200, "Set-Cookie: end=1\r\n", "arrived");
    });
    for (const bool noRedirect : {false, true}) {
        HttpExchange x;
        x.url = server.url("/from");
        x.method = HttpMethod::Post;
        x.bodyText = "k=v";
        x.noRedirect = noRedirect;
        const std::string body = HttpClient(kAgent).request(x);
        EXPECT_EQ(body, noRedirect ? "moved" : "arrived");
        EXPECT_EQ(x.status, noRedirect ? 302 : 200);
        // The returned headers are those of the last response only.
        EXPECT_EQ(x.returnedCookies, noRedirect ? "hop=1" : "end=1");
    }
    // The first pass sends POST /from and then follows to GET /to. The second pass sends POST
    // /from only, so there are three requests.
    const auto got = server.requests();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].requestLine(), "GET /to HTTP/1.1");
    EXPECT_EQ(got[2].requestLine(), "POST /from HTTP/1.1");
}

TEST(HttpRequest, NoResponseGivesStatusZeroAndAnEmptyBody) {
    LocalServer silent([](const ReceivedRequest&) { return std::nullopt; });
    LocalServer large([](const ReceivedRequest&) { return httpResponse(200, "", std::string(300000, 'x')); });
    struct Case {
        std::string url;
        int timeout;
        double atLeast,
            below;  // seconds; the upper bound only proves the call returns, on a busy machine too
    };
    // The silent server never answers, the port is closed, ftp and a malformed URL are refused,
    // and 300000 bytes exceed maxBodyBytes of 100000. Each clears the stale status and headers set
    // before the call.
    const Case cases[] = {
        {silent.url("/wait"), 1, 0.9, 30.0},
        {"http://127.0.0.1:" + std::to_string(LocalServer::closedPort()) + "/", 0, 0.0, 30.0},
        {"ftp://127.0.0.1/x", 0, 0.0, 30.0},  // only http and https are spoken
        {"not a url", 0, 0.0, 30.0},
        {large.url("/big"), 0, 0.0, 30.0},  // a body over the caller's limit
    };
    for (const Case& c : cases) {
        HttpExchange x;
        x.url = c.url;
        x.timeoutSeconds = c.timeout;
        x.cookies = "a=1;  a=1; gone=deleted";
        x.returnedHeaders = "stale";
        x.status = 99;
        x.maxBodyBytes = 100000;
        const auto start = std::chrono::steady_clock::now();
        const std::string body = HttpClient(kAgent).request(x);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(body, "") << c.url;
        EXPECT_EQ(x.status, 0) << c.url;
        EXPECT_EQ(x.returnedHeaders, "");
        EXPECT_EQ(x.returnedCookies, "");
        // Even with no response the cookies are cleaned: repeats collapse and the "deleted" pair
        // goes.
        EXPECT_EQ(x.cookies, "a=1");
        EXPECT_GE(took, c.atLeast) << c.url;
        EXPECT_LT(took, c.below) << c.url;
    }
}

TEST(HttpRequest, TimeOutRule) {
    // Positive values are kept, 0 and -5 become 15, and -1 alone gives no value.
    EXPECT_EQ(phaseTimeoutSeconds(3), 3);
    EXPECT_EQ(phaseTimeoutSeconds(1), 1);
    EXPECT_EQ(phaseTimeoutSeconds(0), 15);
    EXPECT_EQ(phaseTimeoutSeconds(-5), 15);
    EXPECT_EQ(phaseTimeoutSeconds(-1), std::nullopt);
}

TEST(HttpRequest, ProxyAndCredentials) {
    // "u:p" in Base64
    constexpr const char* kBasic = "Basic dTpw";
    struct Case {
        int target;
        const char* challengeHeader;  // what the proxy answers without credentials
        int challengeStatus;
        const char* credentialHeader;
    };
    // Target 1 answers a 407 with Proxy-Authorization; target 0 answers a 401 with Authorization.
    // Both use the proxy user and password.
    const Case cases[] = {
        {1, "Proxy-Authenticate: Basic realm=\"p\"\r\n", 407, "Proxy-Authorization"},
        {0, "WWW-Authenticate: Basic realm=\"s\"\r\n", 401, "Authorization"},
    };
    for (const Case& c : cases) {
        LocalServer proxy([&](const ReceivedRequest& r) {
            // The proxy keeps sending the challenge until the credential header arrives, so the
            // client must repeat the request with credentials.
            if (!r.header(c.credentialHeader)) return httpResponse(c.challengeStatus, c.challengeHeader, "");
            return httpResponse(200, "", "through the proxy");
        });
        HttpExchange x;
        // Nothing listens at the target: only the proxy can answer.
        x.url = "http://127.0.0.1:" + std::to_string(LocalServer::closedPort()) + "/page";
        x.proxy = "127.0.0.1:" + std::to_string(proxy.port());
        x.proxyUser = "u";
        x.proxyPassword = "p";
        x.credentialTarget = c.target;
        EXPECT_EQ(HttpClient(kAgent).request(x), "through the proxy");
        EXPECT_EQ(x.status, 200);
        const auto got = proxy.requests();
        ASSERT_FALSE(got.empty());
        // Nothing listens at the target port, so this 200 can only come from the proxy. The
        // request line carries the absolute URL.
        EXPECT_EQ(got.back().requestLine(), "GET " + x.url + " HTTP/1.1");
        EXPECT_EQ(got.back().header(c.credentialHeader), kBasic);
    }
}

// A TLS server with a self-signed certificate: counts the handshakes that completed.
class SelfSignedServer {
public:
    SelfSignedServer() {
        m_ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(m_ctx, certFile().c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(m_ctx, TAVRIN_TEST_DATA "/web/self_signed.key", SSL_FILETYPE_PEM);
        m_listen = LocalServer::listenOnLoopback(4, &m_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The 50 ms poll in serve() lets the thread see m_stop and join promptly. The socket and
    // context are freed only after the thread is gone.
    ~SelfSignedServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        SSL_CTX_free(m_ctx);
    }
    static std::string certFile() { return TAVRIN_TEST_DATA "/web/self_signed.crt"; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }
    int handshakes() const { return m_handshakes; }

private:
    void serve() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            // A 2 s receive timeout keeps a client that connects and then stalls from holding the
            // loop in SSL_accept or SSL_read.
            timeval tv{2, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            SSL* ssl = SSL_new(m_ctx);
            SSL_set_fd(ssl, fd);
            // Only completed handshakes are counted, so a client that rejects the certificate
            // leaves the count at zero.
            if (SSL_accept(ssl) == 1) {
                ++m_handshakes;
                char buf[4096];
                SSL_read(ssl, buf, sizeof buf);
                const std::string answer = httpResponse(200, "", "secret");
                SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(fd);
        }
    }
    SSL_CTX* m_ctx;
    int m_port = 0;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_handshakes{0};
    std::thread m_thread;
};

// curl write callback. Returning size * n tells curl every byte was taken; any other value makes
// curl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

TEST(HttpRequest, SelfSignedCertificateIsRefused) {
    SelfSignedServer server;
    HttpExchange x;
    x.url = server.url();
    x.timeoutSeconds = 3;
    EXPECT_EQ(HttpClient(kAgent).request(x), "");
    EXPECT_EQ(x.status, 0);
    // HttpClient gives an empty body and status 0, and the server saw no completed handshake.
    EXPECT_EQ(server.handshakes(), 0);

    // The same server is fine for a client that trusts its certificate, so the refusal above is the
    // certificate check and nothing else.
    const CurlCalls& curl = *curlCalls().value();
    CURL* c = curl.easy_init();
    std::string body;
    curl.easy_setopt(c, CURLOPT_URL, x.url.c_str());
    curl.easy_setopt(c, CURLOPT_CAINFO, SelfSignedServer::certFile().c_str());
    // An empty proxy string keeps curl from using a proxy from the environment, so the request
    // goes straight to the loopback server.
    curl.easy_setopt(c, CURLOPT_PROXY, "");
    curl.easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl.easy_setopt(c, CURLOPT_WRITEDATA, &body);
    EXPECT_EQ(curl.easy_perform(c), CURLE_OK);
    curl.easy_cleanup(c);
    EXPECT_EQ(body, "secret");
    EXPECT_EQ(server.handshakes(), 1);
}

TEST(HttpRequest, TheTwoClientsDifferOnlyByUserAgent) {
    LocalServer server(okAnswer);
    // lookupClient and updateClient each send one request; the two arrive in that order with their
    // own User-Agent.
    for (const HttpClient& client : {lookupClient(), updateClient()}) {
        HttpExchange x;
        x.url = server.url();
        client.request(x);
    }
    const auto got = server.requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].header("User-Agent"), std::string(kLookupUserAgent));
    EXPECT_EQ(got[1].header("User-Agent"), std::string(kUpdateUserAgent));
    EXPECT_NE(kLookupUserAgent, kUpdateUserAgent);
}

// Eight threads, each with its own client and exchange, post their number. The server echoes it as
// body and as cookie n, so a thread counts as right only if it gets its own value back in both.
TEST(HttpRequest, ParallelCallsShareNothing) {
    LocalServer server([](const ReceivedRequest& r) {
        return httpResponse(200, "Set-Cookie: n=" + r.body + "\r\n", r.body);
    });
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            HttpExchange x;
            x.url = server.url();
            x.method = HttpMethod::Post;
            x.bodyText = std::to_string(i);
            if (HttpClient(kAgent).request(x) == x.bodyText && x.cookies == "n=" + x.bodyText) ++right;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(right, 8);
}

}  // namespace
}  // namespace tavrin::web

/*
 * Unit tests for the lookup core behind the page and the CLI verb: address clean-up, building each
 * service's POST from LookupSettings, loading those settings from dat/config.ini, and sending to a
 * local server. They also cover the local fallback that resolves a host name when no IP service is
 * set. Resolvers are passed in as functions, so most cases use a fake that stays in the process
 * and counts its calls.
 */
#include "web/lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "cli/verbs.h"
#include "support/files.h"
#include "support/local_server.h"

namespace tavrin::web {
namespace {

TEST(LookupAddress, RewritesThenTrims) {
    struct Case {
        const char* typed;
        const char* afterScheme;
        const char* afterSlashes;
        const char* value;
    };
    const Case cases[] = {
        {"http://www.example.com/", "www.example.com/", "www.example.com", "www.example.com"},
        {"HTTP://a.cn/news/1.html", "a.cn/news/1.html", "a.cnnews1.html", "a.cnnews1.html"},
        {"https://a.cn/", "https://a.cn/", "https:a.cn", "https:a.cn"},
        {"  a.cn \xE3\x80\x80", "  a.cn \xE3\x80\x80", "  a.cn \xE3\x80\x80", "a.cn"},
        {"hthttp://tp://x", "http://x", "http:x", "http:x"},  // one pass, as written
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withoutHttpScheme(c.typed), c.afterScheme) << c.typed;
        EXPECT_EQ(withoutSlashes(c.afterScheme), c.afterSlashes) << c.typed;
        EXPECT_EQ(lookupValue(c.typed), c.value) << c.typed;
    }
}

TEST(LookupRequest, BodiesAndUrlsPerService) {
    LookupSettings s;
    s.ipHost = "http://api.test/";
    s.weightHost = "weight.test";
    s.ipKey = "0123456789abcdef0123456789abcdef";
    s.weightKey = "w";
    s.scanKey = "s";
    struct Case {
        LookupService service;
        const char* value;
        const char* url;
        const char* body;
    };
    // In the last case &, =, space, # and + are percent-encoded, so the value stays inside the
    // domain field.
    const Case cases[] = {
        {LookupService::Ip, "1.2.3.4", "http://api.test/ip/ip2addr",
         "ip=1.2.3.4&dtype=&key=0123456789abcdef0123456789abcdef"},
        {LookupService::Weight, "www.a.cn", "http://weight.test/baiduWeight/index",
         "domain=www.a.cn&dtype=&key=w"},
        {LookupService::Scan, "https:a.cn", "http://api.test/webscan/",
         "domain=https:a.cn&dtype=&callback=&key=s"},
        {LookupService::Ip, "", "http://api.test/ip/ip2addr",
         "ip=&dtype=&key=0123456789abcdef0123456789abcdef"},
        // A value cannot add or replace fields of the form.
        {LookupService::Weight, "a.cn&key=x #+", "http://weight.test/baiduWeight/index",
         "domain=a.cn%26key%3Dx%20%23%2B&dtype=&key=w"},
    };
    for (const Case& c : cases) {
        const auto r = lookupRequest(c.service, c.value, s);
        ASSERT_TRUE(r.has_value()) << c.value;
        EXPECT_EQ(r->url, c.url);
        EXPECT_EQ(r->body, c.body);
    }

    LookupSettings noKey = s;
    // A whitespace-only key counts as unset: only the service using it is refused.
    noKey.scanKey = " ";
    EXPECT_FALSE(lookupRequest(LookupService::Scan, "a.cn", noKey));
    EXPECT_TRUE(lookupRequest(LookupService::Ip, "a.cn", noKey));
    LookupSettings noHost = s;
    // An empty host refuses the request just like a missing key.
    noHost.weightHost.clear();
    EXPECT_FALSE(lookupRequest(LookupService::Weight, "a.cn", noHost));
    EXPECT_NE(lookupSetupHint(LookupService::Weight, "/p").find("权重查询KEY"), std::string::npos);
}

TEST(LookupSettings, ReadFromTheDataFolder) {
    const testsupport::TempFolder temp;
    const auto& folder = temp.path;
    std::filesystem::create_directories(folder / "dat");
    std::ofstream(folder / "dat" / "config.ini")
        << "[皮肤]\r\n皮肤地址=x\r\n[查询接口]\r\nIP查询地址=http://h1\r\n"
           "权重查询地址=http://h2\r\nIP查询KEY=k1\r\n权重查询KEY=k2\r\n"
           "安全检测KEY=k3\r\n";
    // Only the [查询接口] section is read; the section before it is skipped.
    const LookupSettings s = LookupSettings::load(folder);
    EXPECT_EQ(s.ipHost, "http://h1");
    EXPECT_EQ(s.weightHost, "http://h2");
    EXPECT_EQ(s.ipKey + s.weightKey + s.scanKey, "k1k2k3");
    // A folder without a config file loads empty settings instead of failing.
    EXPECT_TRUE(LookupSettings::load(folder / "missing").ipKey.empty());
}

TEST(LookupReply, PostsTheBodyAndShowsTheReplyAsItCame) {
    using testsupport::LocalServer;
    struct Case {
        std::string reply;
        std::string shown;
    };
    // The body is shown as it came whatever the status; the byte 0xFF, not valid UTF-8, becomes
    // the three-byte replacement character.
    const Case cases[] = {
        {testsupport::httpResponse(200, "", "{\"reason\":\"查询成功\"}"), "{\"reason\":\"查询成功\"}"},
        {testsupport::httpResponse(500, "", "错误"), "错误"},
        {testsupport::httpResponse(200, "", "ok\xFF"), "ok\xEF\xBF\xBD"},
        {testsupport::httpResponse(200, "", ""), ""},
    };
    for (const Case& c : cases) {
        // A new server per case, so each log holds just that case's request.
        LocalServer server([&](const testsupport::ReceivedRequest&) { return c.reply; });
        const auto reply = sendLookup(lookupClient(), {server.url("/ip/ip2addr"), "ip=1.2.3.4&dtype=&key=k"});
        ASSERT_TRUE(reply) << reply.message();
        EXPECT_EQ(reply->text, c.shown);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].requestLine(), "POST /ip/ip2addr HTTP/1.1");
        EXPECT_EQ(requests[0].body, "ip=1.2.3.4&dtype=&key=k");
        EXPECT_EQ(requests[0].header("User-Agent"), std::string(kLookupUserAgent));
    }
    // An unreachable server still gives a successful result, with status 0 and empty text; the
    // page shows this as an empty box.
    const auto none = sendLookup(
        lookupClient(), {"http://127.0.0.1:" + std::to_string(LocalServer::closedPort()) + "/", "ip="});
    ASSERT_TRUE(none) << none.message();
    EXPECT_EQ(none->status, 0);
    EXPECT_EQ(none->text, "");
}

}  // namespace
TEST(LocalLookup, ResolvesLocalhostShowsTypedAddressesAndNamesThatDoNotResolve) {
    const std::filesystem::path folder = "/nonexistent-tavrin-folder";
    const ResolveResult local =
        systemResolver()("localhost");  // from /etc/hosts; no query leaves the machine
    ASSERT_TRUE(local) << local.message();
    EXPECT_NE(std::find(local->begin(), local->end(), "127.0.0.1"), local->end());

    int calls = 0;
    const Resolver fake = [&](const std::string& host) {
        ++calls;
        // Only slow.invalid sleeps, long enough to outlast the 50 ms limit given to resolveWithin
        // below.
        if (host == "slow.invalid") std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return host == "two.test" ? ResolveResult(std::vector<std::string>{"192.0.2.1", "2001:db8::1"})
                                  : ResolveResult(text::Failure{"Name or service not known"});
    };
    struct Case {
        const char* value;
        const char* first;  // the answer's first line
    };
    const Case cases[] = {
        {"two.test", "two.test 的IP地址："},
        {"nowhere.invalid", "未能解析 nowhere.invalid：Name or service not known"},
        {"192.0.2.7", "192.0.2.7 是IP地址。"},
        {"::1", "::1 是IP地址。"},
        {"", "请输入网址或IP地址。"},
    };
    // Literal IPv4 and IPv6 addresses are reported as addresses without calling the resolver, and
    // an empty value asks for input; every answer carries the IP service hint.
    for (const Case& c : cases) {
        const std::string text = localLookup(c.value, fake, folder);
        EXPECT_EQ(text.substr(0, text.find('\n')), c.first);
        EXPECT_NE(text.find("查询所在地需要设置IP查询接口"), std::string::npos) << text;
    }
    EXPECT_NE(localLookup("two.test", fake, folder).find("\n192.0.2.1\n2001:db8::1\n"), std::string::npos);
    // Checked before resolveWithin, which also calls fake.
    EXPECT_EQ(calls, 3);  // two.test twice and nowhere.invalid: addresses typed in are not resolved
    // After 50 ms without an answer the call gives up with a message containing 没有结果, though the
    // fake sleeps 400 ms.
    EXPECT_NE(resolveWithin(fake, "slow.invalid", std::chrono::milliseconds(50)).message().find("没有结果"),
              std::string::npos);
    EXPECT_NE(localLookup("localhost", systemResolver(), folder).find("\n127.0.0.1\n"), std::string::npos);
}

// Runs the verb with in-memory streams and a folder that does not exist, so no service is
// configured.
TEST(LocalLookup, CliPrintsTheAddressesWithoutAService) {
    const testsupport::TempFolder temp;
    const std::filesystem::path folder = temp.path / "no-such-folder";
    auto run = [&](const CliArgs& args, const Resolver& resolver) {
        std::istringstream in;
        std::ostringstream out, err;
        CliContext ctx{in, out, err, folder};
        const int status = cli::runLookupVerb(args, ctx, resolver);
        return std::tuple{status, out.str(), err.str()};
    };
    const Resolver none = [](const std::string&) {
        return ResolveResult(text::Failure{"Name or service not known"});
    };
    // Addresses go to standard output and the IP service hint to standard error, with status 0.
    auto [status, out, err] = run({"ip", "http://localhost/"}, systemResolver());
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("127.0.0.1\n"), std::string::npos);
    EXPECT_NE(err.find("IP查询接口"), std::string::npos);
    // A name that does not resolve gives status 1 and writes only to standard error.
    std::tie(status, out, err) = run({"ip", "nowhere.invalid"}, none);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("未能解析 nowhere.invalid"), std::string::npos);
    // A typed address is echoed as a single line without asking the resolver.
    std::tie(status, out, err) = run({"ip", "192.0.2.7"}, none);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "192.0.2.7\n");
    EXPECT_EQ(std::get<0>(run({"weight", "localhost"}, none)), 1);  // other services still need theirs
}

}  // namespace tavrin::web

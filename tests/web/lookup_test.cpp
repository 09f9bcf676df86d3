#include "web/lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "local_server.h"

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
    noKey.scanKey = " ";
    EXPECT_FALSE(lookupRequest(LookupService::Scan, "a.cn", noKey));
    EXPECT_TRUE(lookupRequest(LookupService::Ip, "a.cn", noKey));
    LookupSettings noHost = s;
    noHost.weightHost.clear();
    EXPECT_FALSE(lookupRequest(LookupService::Weight, "a.cn", noHost));
    EXPECT_NE(lookupSetupHint(LookupService::Weight, "/p").find("权重查询KEY"), std::string::npos);
}

TEST(LookupSettings, ReadFromTheDataFolder) {
    const auto folder = std::filesystem::temp_directory_path() / "tavrin_lookup_settings";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "dat");
    std::ofstream(folder / "dat" / "config.ini")
        << "[皮肤]\r\n皮肤地址=x\r\n[查询接口]\r\nIP查询地址=http://h1\r\n"
           "权重查询地址=http://h2\r\nIP查询KEY=k1\r\n权重查询KEY=k2\r\n"
           "安全检测KEY=k3\r\n";
    const LookupSettings s = LookupSettings::load(folder);
    EXPECT_EQ(s.ipHost, "http://h1");
    EXPECT_EQ(s.weightHost, "http://h2");
    EXPECT_EQ(s.ipKey + s.weightKey + s.scanKey, "k1k2k3");
    EXPECT_TRUE(LookupSettings::load(folder / "missing").ipKey.empty());
    std::filesystem::remove_all(folder);
}

TEST(LookupReply, PostsTheBodyAndShowsTheReplyAsItCame) {
    using testing::LocalServer;
    struct Case {
        std::string reply;
        std::string shown;
    };
    const Case cases[] = {
        {testing::httpResponse(200, "", "{\"reason\":\"查询成功\"}"), "{\"reason\":\"查询成功\"}"},
        {testing::httpResponse(500, "", "错误"), "错误"},
        {testing::httpResponse(200, "", "ok\xFF"), "ok\xEF\xBF\xBD"},
        {testing::httpResponse(200, "", ""), ""},
    };
    for (const Case& c : cases) {
        LocalServer server([&](const testing::ReceivedRequest&) { return c.reply; });
        const LookupReply reply =
            sendLookup(lookupClient(), {server.url("/ip/ip2addr"), "ip=1.2.3.4&dtype=&key=k"});
        EXPECT_EQ(reply.text, c.shown);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].requestLine(), "POST /ip/ip2addr HTTP/1.1");
        EXPECT_EQ(requests[0].body, "ip=1.2.3.4&dtype=&key=k");
        EXPECT_EQ(requests[0].header("User-Agent"), std::string(kLookupUserAgent));
    }
    const LookupReply none = sendLookup(
        lookupClient(), {"http://127.0.0.1:" + std::to_string(LocalServer::closedPort()) + "/", "ip="});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.text, "");
}

}  // namespace
}  // namespace tavrin::web

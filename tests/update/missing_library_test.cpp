// Run with stand-ins for libcurl and libcrypto first on the library path (empty libraries of the same
// names): every tool that needs them says which library is missing, and nothing crashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "support/files.h"
#include "texttools/password.h"
#include "update/downloader.h"
#include "update/envelope.h"
#include "update/release.h"
#include "web/lookup.h"

namespace tavrin {
namespace {

// With libcurl absent the request returns "" with status 0 and a failure naming libcurl.so.4, and
// sendLookup passes on exactly that message. The download fails with the same name and leaves the
// folder empty, with neither target nor part file.
TEST(MissingLibrary, RequestsAndDownloadsFailNamingLibcurl) {
    // Nothing is sent anywhere: the library is never loaded.
    web::HttpExchange x;
    x.url = "http://127.0.0.1:9/";
    x.cookies = "a=1";
    EXPECT_EQ(web::lookupClient().request(x), "");
    EXPECT_EQ(x.status, 0);
    EXPECT_NE(x.failure.find("libcurl.so.4"), std::string::npos) << x.failure;
    const auto reply = web::sendLookup(web::lookupClient(), {"http://127.0.0.1:9/", "ip="});
    EXPECT_FALSE(reply);
    EXPECT_EQ(reply.message(), x.failure);

    const testsupport::TempFolder dir("tavrin-missing");
    update::Downloader d;
    std::promise<update::DownloadResult> finished;
    d.start("http://127.0.0.1:9/a.exe", dir.path / "a.exe", 0, {},
            [&](const update::DownloadResult& r) { finished.set_value(r); });
    const update::DownloadResult result = finished.get_future().get();
    d.wait();
    EXPECT_FALSE(result);
    EXPECT_NE(result.message().find("libcurl.so.4"), std::string::npos) << result.message();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// Without libcrypto the release check returns CannotVerify, and its text names libcrypto.so.3. Key
// generation and verification fail, and md5HexUpper gives "". Because of that, encoding gives ""
// under the key from envelopeKey, and decoding any reply also gives "".
TEST(MissingLibrary, ReleasesAreNotCheckedOrSignedWithoutLibcrypto) {
    update::UpdateInfo info;
    info.latestVersion = "2.0";
    info.sha256 = std::string(64, 'a');
    info.length = "1";
    info.signature = std::string(128, 'b');
    const auto check = update::checkReleaseFields(info, std::string(64, 'c'));
    EXPECT_EQ(check, update::ReleaseCheck::CannotVerify);
    EXPECT_NE(update::releaseCheckText(check).find("libcrypto.so.3"), std::string::npos);
    EXPECT_FALSE(update::generateKeyPair());
    EXPECT_FALSE(update::verifyText(std::string(64, 'c'), "x", std::string(128, 'b')));
    EXPECT_EQ(update::md5HexUpper("abc"), "");
    const std::string key = update::envelopeKey("secret");
    EXPECT_EQ(update::encodeEnvelope("plain", key, {}), "");
    EXPECT_EQ(update::decodeEnvelope(std::string(40, 'A'), key), "");
}

TEST(MissingLibrary, PasswordsNeedNoLibrary) {
    // Password generation works with neither library present; generatePassword(8, 16) gives 16
    // characters here.
    const auto password = texttools::generatePassword(8, 16);
    ASSERT_TRUE(password);
    EXPECT_EQ(password->size(), 16u);
}

}  // namespace
}  // namespace tavrin

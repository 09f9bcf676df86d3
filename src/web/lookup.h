#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/setting.h"
#include "text/result.h"
#include "web/http_request.h"

// Site look-ups over a public web API: where an IP address is located, a site's search-engine weight and a
// security scan. The API hosts and keys are the user's settings in dat/config.ini.
namespace tavrin::web {

enum class LookupService { Ip, Weight, Scan };

// The look-up API's settings: hosts and keys, section [查询接口] of dat/config.ini.
inline constexpr settings::Setting kIpHostSetting{.name = "lookup.ip-host",  // also serves the security scan
                                                  .file = settings::File::Main,
                                                  .section = "查询接口",
                                                  .key = "IP查询地址",
                                                  .defaultValue = "",
                                                  .kind = settings::Kind::Address,
                                                  .label = "IP查询地址",
                                                  .hint = "https://...",
                                                  .inSettingsWindow = true};
inline constexpr settings::Setting kWeightHostSetting{.name = "lookup.weight-host",
                                                      .file = settings::File::Main,
                                                      .section = "查询接口",
                                                      .key = "权重查询地址",
                                                      .defaultValue = "",
                                                      .kind = settings::Kind::Address,
                                                      .label = "权重查询地址",
                                                      .hint = "https://...",
                                                      .inSettingsWindow = true};
inline constexpr settings::Setting kIpKeySetting{.name = "lookup.ip-key",
                                                 .file = settings::File::Main,
                                                 .section = "查询接口",
                                                 .key = "IP查询KEY",
                                                 .defaultValue = "",
                                                 .kind = settings::Kind::Secret,
                                                 .label = "IP查询KEY",
                                                 .rule = settings::hexDigits<32>,
                                                 .hint = "32 位十六进制数字",
                                                 .inSettingsWindow = true};
inline constexpr settings::Setting kWeightKeySetting{.name = "lookup.weight-key",
                                                     .file = settings::File::Main,
                                                     .section = "查询接口",
                                                     .key = "权重查询KEY",
                                                     .defaultValue = "",
                                                     .kind = settings::Kind::Secret,
                                                     .label = "权重查询KEY",
                                                     .rule = settings::hexDigits<32>,
                                                     .hint = "32 位十六进制数字",
                                                     .inSettingsWindow = true};
inline constexpr settings::Setting kScanKeySetting{.name = "lookup.scan-key",
                                                   .file = settings::File::Main,
                                                   .section = "查询接口",
                                                   .key = "安全检测KEY",
                                                   .defaultValue = "",
                                                   .kind = settings::Kind::Secret,
                                                   .label = "安全检测KEY",
                                                   .rule = settings::hexDigits<32>,
                                                   .hint = "32 位十六进制数字",
                                                   .inSettingsWindow = true};
inline constexpr const settings::Setting* kLookupSettings[] = {
    &kIpHostSetting, &kWeightHostSetting, &kIpKeySetting, &kWeightKeySetting, &kScanKeySetting};

// The section and keys as the messages name them.
inline constexpr std::string_view kLookupSection = kIpHostSetting.section;
inline constexpr std::string_view kIpHostKey = kIpHostSetting.key;
inline constexpr std::string_view kWeightHostKey = kWeightHostSetting.key;
inline constexpr std::string_view kIpApiKey = kIpKeySetting.key;
inline constexpr std::string_view kWeightApiKey = kWeightKeySetting.key;
inline constexpr std::string_view kScanApiKey = kScanKeySetting.key;

std::filesystem::path lookupSettingsFile(const std::filesystem::path& programFolder);

struct LookupSettings {
    std::string ipHost;  // e.g. "http://api.example.com"; the IP look-up and the scan share it
    std::string weightHost;
    std::string ipKey, weightKey, scanKey;

    static LookupSettings load(const std::filesystem::path& programFolder);
};

// The address box's two rewrites, each written back before the next: every "http://" in any letter case
// goes, then every "/". The value sent is the result trimmed of half- and full-width spaces.
std::string withoutHttpScheme(std::string_view address);
std::string withoutSlashes(std::string_view address);
std::string lookupValue(std::string_view address);  // all three steps

struct LookupRequest {
    std::string url;
    std::string body;
};

// The request of a service for a value, or nullopt when its host or key is not configured.
std::optional<LookupRequest> lookupRequest(LookupService service, std::string_view value,
                                           const LookupSettings& settings);

// What to tell the user when lookupRequest gave nothing: which settings to fill in, and where.
std::string lookupSetupHint(LookupService service, const std::filesystem::path& programFolder);

struct LookupReply {
    int status = 0;    // 0: no response
    std::string text;  // the reply as it came, as UTF-8 text
};

// Sends the request (POST, default headers and time-outs) and decodes the reply; a failure when nothing
// could be sent (the HTTP library is missing).
text::Result<LookupReply> sendLookup(const HttpClient& client, const LookupRequest& request);

// Without a configured IP service the IP look-up still finds a host's addresses, from the system resolver:
// IPv4 and IPv6, each once, in the resolver's order, or why there are none.
using ResolveResult = text::Result<std::vector<std::string>>;
using Resolver = std::function<ResolveResult(const std::string& host)>;

// getaddrinfo, both address families.
Resolver systemResolver();

// Runs `resolver` on a thread of its own and gives up after `limit` (the system resolver cannot be
// cancelled; its thread ends on its own).
ResolveResult resolveWithin(const Resolver& resolver, const std::string& host,
                            std::chrono::milliseconds limit);
inline constexpr std::chrono::seconds kResolveLimit{5};

// Whether the value is an IPv4 or IPv6 address as typed.
bool isIpAddress(std::string_view value);

// The answer of the IP look-up without a service: the addresses, or the typed IP address, or why there are
// none; then a line saying that the location needs a configured service.
std::string localLookupText(std::string_view value, const ResolveResult& result,
                            const std::filesystem::path& programFolder);
// The same, resolving first (within kResolveLimit) unless the value is an IP address.
std::string localLookup(std::string_view value, const Resolver& resolver,
                        const std::filesystem::path& programFolder);

// Reply bytes as UTF-8 text; a byte that is not part of valid UTF-8 becomes U+FFFD.
std::string replyText(std::string_view bytes);

}  // namespace tavrin::web

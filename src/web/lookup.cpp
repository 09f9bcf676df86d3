/*
 * Builds and sends the requests of the three look-up services, and answers the IP look-up locally
 * when no service is set up. The address box text goes through lookupValue. lookupRequest then
 * joins the service's row of kServices with the host and key from LookupSettings, or gives
 * nullopt, and lookupSetupHint says what to fill in. sendLookup posts the request through
 * HttpClient and turns the reply bytes into UTF-8 with replyText. Without a service, localLookup
 * resolves the host on a detached thread through resolveWithin and phrases the result with
 * localLookupText.
 */
#include "web/lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <memory>
#include <thread>

#include "text/codec.h"
#include "text/system_error.h"
#include "text/text_between.h"
#include "text/trim.h"

namespace tavrin::web {

namespace {

// One service's fixed parts; lookupRequest builds the POST body as field, encoded value, tail,
// then encoded key.
struct ServiceRow {
    LookupService service;
    const char* caption;
    const char* path;
    const char* field;  // the body's first key
    const char* tail;   // what follows the value, up to the key
};

constexpr ServiceRow kServices[] = {
    {LookupService::Ip, "IP地址查询", "/ip/ip2addr", "ip=", "&dtype=&key="},
    {LookupService::Weight, "百度权重查询", "/baiduWeight/index", "domain=", "&dtype=&key="},
    {LookupService::Scan, "网站安全检测", "/webscan/", "domain=", "&dtype=&callback=&key="},
};

const ServiceRow& row(LookupService s) {
    for (const ServiceRow& r : kServices) {
        if (r.service == s) return r;
    }
    // Unreachable for the three listed services; any other enum value gets the IP row.
    return kServices[0];
}

// Form-encodes everything but the characters an address or key is made of, so a value holding "&", "=",
// "#" or "+" stays one value instead of adding or changing fields of the form.
std::string formEncode(std::string_view value) {
    // Each byte outside the plain set becomes two upper-case hex digits, high nibble first. For
    // example, "&" (0x26) gives "%26" and a space gives "%20", not "+". ":" stays plain, so an
    // IPv6 value such as "::1" is sent unchanged.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == ':';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string hostUrl(std::string_view host) {
    std::string h(text::trimSpaces(host));
    while (!h.empty() && h.back() == '/') h.pop_back();
    if (h.empty()) return h;
    if (h.find("://") == std::string::npos) h = "http://" + h;
    return h;
}

const std::string& hostOf(LookupService s, const LookupSettings& st) {
    // The security scan has no host setting of its own and uses the IP host.
    return s == LookupService::Weight ? st.weightHost : st.ipHost;
}

const std::string& keyOf(LookupService s, const LookupSettings& st) {
    switch (s) {
        case LookupService::Weight:
            return st.weightKey;
        case LookupService::Scan:
            return st.scanKey;
        case LookupService::Ip:
            break;
    }
    // Also reached for any value outside the enum, giving the IP key.
    return st.ipKey;
}

}  // namespace

std::filesystem::path lookupSettingsFile(const std::filesystem::path& programFolder) {
    return settings::filePath(programFolder, kIpHostSetting.file);
}

LookupSettings LookupSettings::load(const std::filesystem::path& programFolder) {
    // All five settings are read from the file of kIpHostSetting.
    const auto values = settings::Values::load(programFolder, kIpHostSetting.file);
    LookupSettings s;
    s.ipHost = values.text(kIpHostSetting);
    s.weightHost = values.text(kWeightHostSetting);
    s.ipKey = values.text(kIpKeySetting);
    s.weightKey = values.text(kWeightKeySetting);
    s.scanKey = values.text(kScanKeySetting);
    return s;
}

std::string withoutHttpScheme(std::string_view address) {
    constexpr std::string_view kScheme = "http://";
    std::string out;
    std::size_t pos = 0;
    for (std::size_t at = text::findIgnoreCase(address, kScheme); at != std::string_view::npos;
         at = text::findIgnoreCase(address, kScheme, pos)) {
        out.append(address.substr(pos, at - pos));
        pos = at + kScheme.size();
    }
    out.append(address.substr(pos));
    return out;
}

std::string withoutSlashes(std::string_view address) {
    std::string out;
    for (char c : address) {
        if (c != '/') out += c;
    }
    return out;
}

std::string lookupValue(std::string_view address) {
    return std::string(text::trimSpaces(withoutSlashes(withoutHttpScheme(address))));
}

std::optional<LookupRequest> lookupRequest(LookupService service, std::string_view value,
                                           const LookupSettings& settings) {
    const std::string host = hostUrl(hostOf(service, settings));
    const std::string key(text::trimSpaces(keyOf(service, settings)));
    // A blank host or key sends nothing; the caller shows lookupSetupHint instead.
    if (host.empty() || key.empty()) return std::nullopt;
    const ServiceRow& r = row(service);
    return LookupRequest{host + r.path, r.field + formEncode(value) + r.tail + formEncode(key)};
}

std::string lookupSetupHint(LookupService service, const std::filesystem::path& programFolder) {
    const ServiceRow& r = row(service);
    // The scan names the IP host key, since it shares that host, but its own API key.
    const std::string_view hostKey = service == LookupService::Weight ? kWeightHostKey : kIpHostKey;
    const std::string_view apiKey = service == LookupService::Weight ? kWeightApiKey
                                    : service == LookupService::Scan ? kScanApiKey
                                                                     : kIpApiKey;
    return std::string(r.caption) + "的接口还没有设置，未发送查询。\n请在 " +
           lookupSettingsFile(programFolder).string() + " 的 [" + std::string(kLookupSection) +
           "] 节中填写：\n" + std::string(hostKey) + "=接口网址（如 http://api.example.com）\n" +
           std::string(apiKey) + "=向接口服务商申请的KEY";
}

text::Result<LookupReply> sendLookup(const HttpClient& client, const LookupRequest& request) {
    HttpExchange x;
    x.url = request.url;
    x.method = HttpMethod::Post;
    x.bodyText = request.body;
    const std::string bytes = client.request(x);
    // failure is set only when no request could be made at all; a request without a response still
    // returns a reply with status 0.
    if (!x.failure.empty()) return text::Failure{x.failure};
    return LookupReply{x.status, replyText(bytes)};
}

namespace {

// getaddrinfo's reasons, in the language of the rest of the line.
std::string resolverErrorText(int rc) {
    switch (rc) {
        case EAI_NONAME:
            return "找不到这个主机名";
        case EAI_AGAIN:
            return "域名服务器暂时没有回答";
        case EAI_FAIL:
            return "域名解析失败";
        case EAI_NODATA:
            return "这个主机名没有地址";
        case EAI_FAMILY:
            return "不支持的地址类型";
        case EAI_MEMORY:
            return "内存不足";
        case EAI_SYSTEM:
            // errno is read straight after getaddrinfo returns, before any other call can change
            // it.
            return text::systemErrorText(errno);
        default:
            return "域名解析错误 " + std::to_string(rc);
    }
}

}  // namespace

Resolver systemResolver() {
    return [](const std::string& host) -> ResolveResult {
        std::vector<std::string> addresses;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
        hints.ai_flags = AI_IDN;          // Chinese domain names
        addrinfo* list = nullptr;
        // On failure the function returns before the loop, and list is not freed on that path.
        const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
        if (rc != 0) return text::Failure{resolverErrorText(rc)};
        for (const addrinfo* a = list; a; a = a->ai_next) {
            // INET6_ADDRSTRLEN also fits any IPv4 text.
            char text[INET6_ADDRSTRLEN] = {};
            const void* where =
                a->ai_family == AF_INET
                    ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
                    : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
            // Entries of other families are skipped, as are addresses inet_ntop cannot format.
            if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) ||
                !::inet_ntop(a->ai_family, where, text, sizeof text))
                continue;
            // Linear search keeps the first occurrence and the resolver's order.
            if (std::find(addresses.begin(), addresses.end(), text) == addresses.end())
                addresses.emplace_back(text);
        }
        ::freeaddrinfo(list);
        // Reached when every entry was skipped.
        if (addresses.empty()) return text::Failure{"没有地址"};
        return addresses;
    };
}

ResolveResult resolveWithin(const Resolver& resolver, const std::string& host,
                            std::chrono::milliseconds limit) {
    // The promise is shared, so a resolver that answers after the limit writes into it harmlessly.
    auto promise = std::make_shared<std::promise<ResolveResult>>();
    std::future<ResolveResult> answer = promise->get_future();
    // The thread holds its own copies of resolver, host and the promise. It can therefore finish
    // and set the value after this function has returned.
    std::thread([resolver, host, promise] { promise->set_value(resolver(host)); }).detach();
    if (answer.wait_for(limit) != std::future_status::ready)
        return text::Failure{"超过 " +
                             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                             " 秒没有结果"};
    return answer.get();
}

bool isIpAddress(std::string_view value) {
    const std::string s(value);
    // Sized for an IPv6 address, which also holds the smaller IPv4 result.
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, s.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, s.c_str(), buffer) == 1;
}

std::string localLookupText(std::string_view value, const ResolveResult& result,
                            const std::filesystem::path& programFolder) {
    std::string text;
    // The checks run in order, so for an empty or IP value the result is never read.
    if (value.empty())
        text = "请输入网址或IP地址。\n";
    else if (isIpAddress(value))
        text = std::string(value) + " 是IP地址。\n";
    else if (!result)
        text = "未能解析 " + std::string(value) + "：" + result.message() + "\n";
    else {
        text = std::string(value) + " 的IP地址：\n";
        for (const auto& a : *result) text += a + "\n";
    }
    // The setup line is added whatever the outcome above.
    return text + "\n查询所在地需要设置IP查询接口：" + lookupSettingsFile(programFolder).string() + " 的 [" +
           std::string(kLookupSection) + "] 节中的 " + std::string(kIpHostKey) + " 和 " +
           std::string(kIpApiKey) + "。";
}

std::string localLookup(std::string_view value, const Resolver& resolver,
                        const std::filesystem::path& programFolder) {
    if (value.empty() || isIpAddress(value))
        return localLookupText(value, std::vector<std::string>(), programFolder);
    return localLookupText(value, resolveWithin(resolver, std::string(value), kResolveLimit), programFolder);
}

std::string replyText(std::string_view bytes) {
    // Valid input is returned unchanged without the byte-by-byte pass.
    if (text::isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Longest valid sequence (1 to 4 bytes) starting here, else one replacement character.
        std::size_t len = 0;
        // The loop stops at the first n that validates. A truncated multi-byte sequence fails, so
        // this is the whole character. Near the end, n is capped by the bytes left.
        for (std::size_t n = 1; n <= 4 && i + n <= bytes.size(); ++n) {
            if (text::isValidUtf8(bytes.substr(i, n))) {
                len = n;
                break;
            }
        }
        // Only one byte is skipped. A bad three-byte sequence therefore gives one replacement per
        // byte that starts no valid sequence. For example, an ASCII letter followed by a lone byte
        // that starts no sequence gives the letter and then one replacement character.
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace tavrin::web

#include "web/lookup.h"

#include "text/codec.h"
#include "text/ini_file.h"
#include "text/text_between.h"
#include "text/trim.h"

namespace tavrin::web {

namespace {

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
    return kServices[0];
}

// Form-encodes everything but the characters an address or key is made of, so a value holding "&", "=",
// "#" or "+" stays one value instead of adding or changing fields of the form.
std::string formEncode(std::string_view value) {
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
    return st.ipKey;
}

}  // namespace

std::filesystem::path lookupSettingsFile(const std::filesystem::path& programFolder) {
    return programFolder / "dat" / "config.ini";
}

LookupSettings LookupSettings::load(const std::filesystem::path& programFolder) {
    const text::IniFile ini = text::IniFile::load(lookupSettingsFile(programFolder));
    LookupSettings s;
    s.ipHost = ini.value(kLookupSection, kIpHostKey, "");
    s.weightHost = ini.value(kLookupSection, kWeightHostKey, "");
    s.ipKey = ini.value(kLookupSection, kIpApiKey, "");
    s.weightKey = ini.value(kLookupSection, kWeightApiKey, "");
    s.scanKey = ini.value(kLookupSection, kScanApiKey, "");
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
    if (host.empty() || key.empty()) return std::nullopt;
    const ServiceRow& r = row(service);
    return LookupRequest{host + r.path, r.field + formEncode(value) + r.tail + formEncode(key)};
}

std::string lookupSetupHint(LookupService service, const std::filesystem::path& programFolder) {
    const ServiceRow& r = row(service);
    const std::string_view hostKey = service == LookupService::Weight ? kWeightHostKey : kIpHostKey;
    const std::string_view apiKey = service == LookupService::Weight ? kWeightApiKey
                                    : service == LookupService::Scan ? kScanApiKey
                                                                     : kIpApiKey;
    return std::string(r.caption) + "的接口还没有设置，未发送查询。\n请在 " +
           lookupSettingsFile(programFolder).string() + " 的 [" + std::string(kLookupSection) +
           "] 节中填写：\n" + std::string(hostKey) + "=接口网址（如 http://api.example.com）\n" +
           std::string(apiKey) + "=向接口服务商申请的KEY";
}

LookupReply sendLookup(const HttpClient& client, const LookupRequest& request) {
    HttpExchange x;
    x.url = request.url;
    x.method = 1;
    x.bodyText = request.body;
    const std::string bytes = client.request(x);
    return {x.status, replyText(bytes)};
}

std::string replyText(std::string_view bytes) {
    if (text::isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Longest valid sequence (1 to 4 bytes) starting here, else one replacement character.
        std::size_t len = 0;
        for (std::size_t n = 1; n <= 4 && i + n <= bytes.size(); ++n) {
            if (text::isValidUtf8(bytes.substr(i, n))) {
                len = n;
                break;
            }
        }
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

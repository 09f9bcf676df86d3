/*
 * Loads per-site check settings, works out where a template sits in its site, and runs the
 * template check with site-level extras. Settings come from the nearest settings file at or above
 * the template and can be layered with overlay. siteContextFor turns them into a SiteContext.
 * checkInSite runs checkTemplate on the template. It then adds a missing-include finding for each
 * top-level {dede:include} whose file exists under neither templets/ nor templets/STYLE/. Last, it
 * drops the findings switched off by the context's rule list or by tavrin-disable comments that
 * silences collects.
 */
#include "dedecms/site_check.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "dedecms/template_files.h"

namespace tavrin::dedecms {

namespace fs = std::filesystem;

namespace {

constexpr auto npos = std::string_view::npos;

// Lowers ASCII letters only; bytes of multibyte characters pass through unchanged.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A rule switched off from `offset` on (to the end) or for one line.
struct Silence {
    std::vector<std::string> rules;  // empty: every rule
    std::size_t from = 0;            // byte offset where it starts
    std::size_t line = 0;            // for one line: that line (1-based); 0: to the end
    // Line mode matches the finding's line exactly; offset mode matches any finding at or after
    // `from`. Either way the rule list must name the finding's rule, unless the list is empty.
    bool covers(const Finding& f) const {
        if (line ? f.place.line != line : f.offset < from) return false;
        return rules.empty() || std::find(rules.begin(), rules.end(), f.rule) != rules.end();
    }
};

// Collects every tavrin-disable directive in the page, in the order they appear. A LineIndex is
// built at most once, and only when a next-line directive needs a line number.
std::vector<Silence> silences(std::string_view bytes, Encoding enc) {
    std::vector<Silence> out;
    constexpr std::string_view kOpen = "<!--", kWord = "tavrin-disable";
    std::optional<LineIndex> lines;
    // A directive is "<!--", blanks, then the word. Comments are few in a page and "!" is rare outside
    // them, so the comments are found by their "!" and the word looked for right after each.
    const char* const data = bytes.data();
    for (std::size_t bang = 0; bang < bytes.size(); ++bang) {
        const void* hit = std::memchr(data + bang, '!', bytes.size() - bang);
        if (!hit) break;
        bang = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        // The "!" must be the second character of "<!--", so a "!" at offset 0 can never open a
        // comment.
        if (bang == 0 || bytes.compare(bang - 1, kOpen.size(), kOpen) != 0) continue;
        const std::size_t p = bang - 1;
        std::size_t w = p + kOpen.size();
        while (w < bytes.size() && (bytes[w] == ' ' || bytes[w] == '\t')) ++w;
        // Since "tavrin-disable" is a prefix of "tavrin-disable-next-line", both forms pass here
        // and are told apart below.
        if (bytes.compare(w, kWord.size(), kWord) != 0) continue;
        const std::size_t close = bytes.find("-->", w);
        // Without a "-->" here, no later comment can be closed either, so the scan ends.
        if (close == npos) break;
        // The text between "<!--" and "-->", which holds the directive word and its rule names.
        std::string_view body = bytes.substr(p + kOpen.size(), close - p - kOpen.size());
        while (!body.empty() && (body.front() == ' ' || body.front() == '\t')) body.remove_prefix(1);
        constexpr std::string_view kNextLine = "tavrin-disable-next-line", kRest = "tavrin-disable";
        Silence s;
        if (body.starts_with(kNextLine)) {
            body.remove_prefix(kNextLine.size());
            if (!lines) lines.emplace(bytes, enc);
            s.line = lines->place(close).line + 1;
        } else if (body.starts_with(kRest)) {
            body.remove_prefix(kRest.size());
            // Starts at the "<" of the comment, so findings inside the directive itself are also
            // silenced.
            s.from = p;
        } else {
            continue;
        }
        // The directive must end its word: "tavrin-disabled" is no directive.
        if (!body.empty() && body.front() != ' ' && body.front() != '\t' && body.front() != '\r' &&
            body.front() != '\n')
            continue;
        std::string word;
        // Running one step past the end with a blank flushes the last word. For " a, b  " this
        // gives the rules {a, b}, while an empty body leaves the list empty, which means every
        // rule.
        for (std::size_t i = 0; i <= body.size(); ++i) {
            const char c = i < body.size() ? body[i] : ' ';
            if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
                if (!word.empty()) s.rules.push_back(std::move(word));
                word.clear();
            } else {
                word.push_back(c);
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

// Starts from `lower` and copies each value `higher` sets. Disabled rules keep lower's order, then
// add higher's ones not yet present; duplicates already in lower stay.
CheckSettings overlay(const CheckSettings& higher, const CheckSettings& lower) {
    CheckSettings s = lower;
    if (higher.encoding) s.encoding = higher.encoding;
    if (higher.dedecms) s.dedecms = higher.dedecms;
    if (higher.root) s.root = higher.root;
    if (higher.style) s.style = higher.style;
    for (const auto& r : higher.disabled)
        if (std::find(s.disabled.begin(), s.disabled.end(), r) == s.disabled.end()) s.disabled.push_back(r);
    return s;
}

namespace {

// Fills a local copy and assigns `out` only when every key is valid, so a failure leaves `out`
// untouched and sets `error`.
bool parseSettings(std::string_view json, const fs::path& base, CheckSettings& out, std::string& error) {
    // Parses with exceptions off; a syntax error gives a discarded value instead of throwing.
    const auto j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "不是有效的 JSON 对象";
        return false;
    }
    CheckSettings s;
    for (const auto& item : j.items()) {
        // Named copies rather than structured bindings: clang 14 cannot capture those in the lambda below.
        const std::string& key = item.key();
        const nlohmann::json& value = item.value();
        // Sets `error` naming the current key when the value is not a string.
        const auto wantString = [&](std::string& v) {
            if (!value.is_string()) {
                error = "“" + key + "”应是字符串";
                return false;
            }
            v = value.get<std::string>();
            return true;
        };
        std::string v;
        if (key == "dedecms") {
            if (!wantString(v)) return false;
            const auto version = parseDedeVersion(v);
            if (!version) {
                error = "未知的 DedeCMS 版本“" + v + "”(可用 5.7, 5.7sp2, 5.7.8x)";
                return false;
            }
            // Stores the canonical id, so "5.7SP2" is kept as "5.7sp2".
            s.dedecms = std::string(dedeVersionId(*version));
        } else if (key == "encoding") {
            if (!wantString(v)) return false;
            if (!parseEncodingName(v, s.encoding)) {
                error = "未知的编码“" + v + "”(可用 auto, gbk, utf-8)";
                return false;
            }
        } else if (key == "root") {
            if (!wantString(v)) return false;
            if (v.empty()) {
                error = "“root”不能为空";
                return false;
            }
            const fs::path p = fs::path(v);
            s.root = (p.is_absolute() ? p : base / p).lexically_normal();
        } else if (key == "style") {
            if (!wantString(v)) return false;
            // The style must be a single folder name: no separators, not "." or "..".
            if (v.empty() || v.find('/') != std::string::npos || v.find('\\') != std::string::npos ||
                v == "." || v == "..") {
                error = "“style”应是 templets 下的一个文件夹名";
                return false;
            }
            s.style = v;
        } else if (key == "disable") {
            if (!value.is_array()) {
                error = "“disable”应是规则名的数组";
                return false;
            }
            // Every name is appended as given; repeats are not removed here.
            for (const auto& r : value) {
                if (!r.is_string()) {
                    error = "“disable”应是规则名的数组";
                    return false;
                }
                s.disabled.push_back(r.get<std::string>());
            }
        } else {
            error = "未知的设置项“" + key + "”(可用 dedecms, encoding, root, style, disable)";
            return false;
        }
    }
    out = std::move(s);
    return true;
}

}  // namespace

// Wraps parseSettings, turning its error text into a Failure.
text::Result<CheckSettings> parseCheckSettings(std::string_view json, const fs::path& base) {
    CheckSettings settings;
    std::string error;
    if (!parseSettings(json, base, settings, error)) return text::Failure{std::move(error)};
    return settings;
}

// Walks from the template's folder upward and returns the first settings file met, which is
// therefore the nearest.
fs::path findSettingsFile(const fs::path& templateFile) {
    std::error_code ec;
    fs::path dir = fs::absolute(templateFile, ec).parent_path();
    if (ec) return {};
    // Caps the walk at 256 levels.
    for (int guard = 0; guard < 256; ++guard) {
        const fs::path candidate = dir / kSettingsFileName;
        if (fs::is_regular_file(candidate, ec)) return candidate;
        const fs::path up = dir.parent_path();
        // A root directory is its own parent, which ends the walk.
        if (up == dir || up.empty()) break;
        dir = up;
    }
    return {};
}

// A relative root in the file is taken from the settings file's own folder, not from the
// template's.
text::Result<CheckSettings> loadSettingsFor(const fs::path& templateFile) {
    const fs::path found = findSettingsFile(templateFile);
    // No settings file is not an error: default settings are returned.
    if (found.empty()) return CheckSettings();
    std::string bytes;
    if (!readBytes(found, bytes)) return text::Failure{found.string() + ": 无法读取"};
    auto parsed = parseCheckSettings(bytes, found.parent_path());
    if (!parsed) return text::Failure{found.string() + ": " + parsed.message()};
    return parsed;
}

// Takes root and style from the settings when set, else from the template's path; otherwise root
// stays unknown and style stays "default".
SiteContext siteContextFor(const fs::path& templateFile, const CheckSettings& settings) {
    SiteContext site;
    site.disabled = settings.disabled;
    // An unparseable version name is ignored and the default build is kept.
    if (settings.dedecms)
        if (const auto version = parseDedeVersion(*settings.dedecms)) site.check.version = *version;
    std::error_code ec;
    const fs::path abs = fs::absolute(templateFile, ec).lexically_normal();
    std::optional<std::string> styleFromPath;
    if (!ec) {
        // The innermost templets/ folder above the template.
        const std::vector<fs::path> parts(abs.begin(), abs.end());
        // Scans from the end, so the innermost templets folder wins, compared case-insensitively.
        // For /srv/site/templets/blue/index.htm, parts[3] matches, root becomes /srv/site and
        // style "blue". A template directly in templets/ leaves the style unset.
        for (std::size_t i = parts.size(); i-- > 1;) {
            if (lower(parts[i - 1].string()) != "templets") continue;
            fs::path root;
            for (std::size_t k = 0; k + 1 < i; ++k) root /= parts[k];
            if (!settings.root) site.root = root;
            if (i + 1 < parts.size()) styleFromPath = parts[i].string();
            break;
        }
    }
    // A configured root overrides the one found from the path.
    if (settings.root) site.root = *settings.root;
    if (settings.style)
        site.style = *settings.style;
    else if (styleFromPath)
        site.style = *styleFromPath;
    return site;
}

// A file= that is present but empty falls through to filename=.
const Attribute* includeFileAttr(const Tag& tag) {
    if (const Attribute* f = tag.attr("file"); f && !f->value.empty()) return f;
    if (const Attribute* f = tag.attr("filename"); f && !f->value.empty()) return f;
    return nullptr;
}

// Empty when the root is unknown or no file is named. Both paths are normalised so they can be
// compared and shown.
std::vector<fs::path> includeCandidates(const SiteContext& site, std::string_view file) {
    if (!site.root || file.empty()) return {};
    const fs::path templets = *site.root / "templets";
    return {(templets / fs::path(file)).lexically_normal(),
            (templets / site.style / fs::path(file)).lexically_normal()};
}

// The error_code form is used, so a filesystem error counts as "does not exist" instead of
// throwing.
fs::path includeTarget(const SiteContext& site, std::string_view file) {
    std::error_code ec;
    for (const auto& c : includeCandidates(site, file))
        if (fs::is_regular_file(c, ec)) return c;
    return {};
}

// checkTemplate also fills `top`, whose top-level tags are searched for includes.
std::vector<Finding> checkInSite(std::string_view bytes, Encoding enc, const SiteContext& site) {
    ReadResult top;
    std::vector<Finding> found = checkTemplate(bytes, enc, site.check, top);
    if (site.root) {
        std::vector<Finding> missing;
        for (const Tag& t : top.tags) {
            if (t.name != "include") continue;
            const Attribute* a = includeFileAttr(t);
            // Skips includes that name no file and those whose file exists.
            if (!a || !includeTarget(site, a->value).empty()) continue;
            const std::string name = toUtf8(a->value, enc);
            // The finding points at the attribute value; its place is left empty and filled below.
            missing.push_back({"missing-include",
                               Severity::Error,
                               a->valuePos,
                               {},
                               "找不到要包含的文件 " + name + "：DedeCMS 在 templets/ 和 templets/" +
                                   site.style + "/ 下都找不到它，页面上会显示“无法在这个位置找到： " + name +
                                   "”"});
        }
        if (!missing.empty()) {
            // The line index is built only when there are missing includes to place.
            const LineIndex lines(bytes, enc);
            for (auto& f : missing) f.place = lines.place(f.offset);
            found.insert(found.end(), missing.begin(), missing.end());
            // Stable, so findings at the same offset keep checkTemplate's order ahead of the added
            // ones.
            std::stable_sort(found.begin(), found.end(),
                             [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
        }
    }
    // Nothing to filter, so the page is not scanned for directives.
    if (found.empty()) return found;
    const std::vector<Silence> quiet = silences(bytes, enc);
    // A finding goes when the site disables its rule or any directive covers it.
    std::erase_if(found, [&](const Finding& f) {
        if (std::find(site.disabled.begin(), site.disabled.end(), f.rule) != site.disabled.end()) return true;
        return std::any_of(quiet.begin(), quiet.end(), [&](const Silence& s) { return s.covers(f); });
    });
    return found;
}

}  // namespace tavrin::dedecms

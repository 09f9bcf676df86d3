/*
 * Implements the language server for {dede:...} templates. handle parses a JSON-RPC message and
 * routes it to request or notification. Open documents live in m_docs keyed by URI; edits mark a
 * URI in m_pending, and publishPending later runs the checker and emits diagnostics. Every
 * outgoing message is only queued in m_out until takeOutput hands it over. Completion, hover and
 * definition lex the tag around the cursor with lastOpening and lexTag. Symbols and folding walk
 * readTags results, recursing into the bodies of block tags.
 */
#include "lsp/server.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "dedecms/tag_knowledge.h"
#include "dedecms/template_files.h"
#include "lsp/tag_docs.h"
#include "tags/catalogue.h"
#include "text/codec.h"

namespace tavrin::lsp {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace dedecms;

namespace {

constexpr auto npos = std::string_view::npos;
constexpr std::size_t kLookBack = 4096;  // how far back a tag that holds the cursor may start
// Limits how deep documentSymbols and foldingRanges recurse into nested tag bodies. Tags deeper
// than this are neither listed nor folded.
constexpr int kMaxDepth = 8;

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700, kInvalidRequest = -32600, kMethodNotFound = -32601,
              kInvalidParams = -32602, kInternalError = -32603, kNotInitialized = -32002;

// These values are the protocol's window/showMessage types.
enum MessageType { kError = 1, kWarning = 2, kInfo = 3 };

// Compact output with non-ASCII kept as is. Invalid UTF-8 from a document is replaced with U+FFFD
// instead of throwing, so sending never fails on bad text.
std::string dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// ASCII only, so the bytes of multi-byte characters are unchanged and byte offsets stay the same.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// ---- What the text around the cursor is: a tag being written, read the way an editor needs it (a tag
// may be unfinished; a brace inside a quoted value does not end it here).

struct LexAttr {
    // nameEnd stays npos while the name is unfinished. valueBegin and valueEnd stay npos when
    // there is no value, or the value is unfinished. quote is 0 with no value, ' ' for a bare
    // value, otherwise the quote character.
    std::string name;
    std::size_t nameBegin = 0, nameEnd = npos;
    std::size_t valueBegin = npos, valueEnd = npos;
    char quote = 0;
};

// All offsets are absolute in the document. end stays npos when the closing bracket was not
// reached before the lexing limit. state records where lexing stopped, which completion uses to
// choose what to offer.
struct LexTag {
    std::size_t open = 0;
    bool closing = false, field = false;
    std::size_t nameBegin = 0, nameEnd = 0;
    std::string name;  // lower-case, the part after a dot included
    std::vector<LexAttr> attrs;
    std::size_t end = npos;  // offset of the closing brace
    enum State { InName, Between, InAttrName, AfterEq, InValue } state = InName;
    // The name up to its first dot: "global.cfg_webname" gives "global".
    std::string_view base() const { return std::string_view(name).substr(0, name.find('.')); }
};

// at is npos when no opening was found. prefix is the length of the matched opening string (6 to 8
// bytes).
struct Opening {
    std::size_t at = npos;
    bool closing = false, field = false;
    std::size_t prefix = 0;
};

// The last "{dede:", "{/dede:", "[field:" or "[/field:" that starts at or before `offset`.
Opening lastOpening(std::string_view text, std::size_t offset) {
    // The window runs from up to kLookBack bytes before the offset through the byte at it.
    const std::size_t from = offset > kLookBack ? offset - kLookBack : 0;
    const std::size_t upto = std::min(text.size(), offset + 1);
    const std::string_view window = text.substr(from, upto - from);
    Opening best;
    struct P {
        std::string_view s;
        bool closing, field;
    };
    for (const P& p : {P{"{dede:", false, false}, P{"{/dede:", true, false}, P{"[field:", false, true},
                       P{"[/field:", true, true}}) {
        // The prefix may run past the cursor when the cursor sits inside it.
        std::size_t end = std::min(window.size() + p.s.size() - 1, text.size() - from);
        // The range reaches p.s.size() - 1 bytes past the window, so an opening that begins at or
        // before the cursor but ends after it still matches.
        const std::size_t hit = text.substr(from, end).rfind(p.s);
        if (hit == npos || from + hit > offset) continue;
        // The latest-starting of the four openings wins.
        if (best.at == npos || from + hit > best.at) best = {from + hit, p.closing, p.field, p.s.size()};
    }
    return best;
}

// Lexes a tag from its opening up to `limit`, tolerating an unfinished tag. Completion passes the
// cursor as the limit, so `state` describes the text before the cursor. Hover, definition and code
// actions pass o.at + kLookBack to see the whole tag. A name ends at whitespace, '/' or the
// closing bracket.
LexTag lexTag(std::string_view text, const Opening& o, std::size_t limit) {
    LexTag t;
    t.open = o.at;
    t.closing = o.closing;
    t.field = o.field;
    const char close = o.field ? ']' : '}';
    limit = std::min(limit, text.size());
    std::size_t i = o.at + o.prefix;
    t.nameBegin = i;
    while (i < limit && !isSpace(text[i]) && text[i] != '/' && text[i] != close) ++i;
    t.nameEnd = i;
    t.name = lower(text.substr(t.nameBegin, t.nameEnd - t.nameBegin));
    if (i >= limit) return t;
    t.state = LexTag::Between;
    while (i < limit) {
        const char c = text[i];
        switch (t.state) {
            case LexTag::Between:
                if (c == close) {
                    t.end = i;
                    return t;
                }
                // '=' joins the last attribute only while it has no value, so "row = 5" with
                // spaces still lexes as one attribute.
                if (c == '=' && !t.attrs.empty() && t.attrs.back().valueBegin == npos) {
                    t.state = LexTag::AfterEq;
                } else if (!isSpace(c) && c != '/') {
                    t.attrs.push_back({});
                    t.attrs.back().nameBegin = i;
                    t.state = LexTag::InAttrName;
                }
                ++i;
                break;
            case LexTag::InAttrName: {
                LexAttr& a = t.attrs.back();
                if (c == '=' || isSpace(c) || c == close) {
                    a.nameEnd = i;
                    a.name = lower(text.substr(a.nameBegin, i - a.nameBegin));
                    if (c == close) {
                        t.end = i;
                        return t;
                    }
                    t.state = c == '=' ? LexTag::AfterEq : LexTag::Between;
                }
                ++i;
                break;
            }
            case LexTag::AfterEq: {
                LexAttr& a = t.attrs.back();
                if (isSpace(c)) {
                    ++i;
                } else if (c == '\'' || c == '"') {
                    a.quote = c;
                    a.valueBegin = ++i;
                    t.state = LexTag::InValue;
                } else if (c == close) {
                    t.end = i;
                    return t;
                } else {
                    a.quote = ' ';
                    a.valueBegin = i;
                    t.state = LexTag::InValue;
                }
                break;
            }
            case LexTag::InValue: {
                LexAttr& a = t.attrs.back();
                if (a.quote == ' ') {
                    // A bare value ends at whitespace, at the closing bracket, or at a "/" right
                    // before it (row=5/}). The bracket is not consumed, so the Between state then
                    // sees it and records the tag's end.
                    if (isSpace(c) || c == close ||
                        (c == '/' && i + 1 < text.size() && text[i + 1] == close)) {
                        a.valueEnd = i;
                        t.state = LexTag::Between;
                        if (c != close) ++i;
                    } else {
                        ++i;
                    }
                } else if (c == a.quote && text[i - 1] != '\\') {
                    a.valueEnd = i++;
                    t.state = LexTag::Between;
                } else {
                    ++i;
                }
                break;
            }
            case LexTag::InName:
                ++i;
                break;
        }
    }
    if (t.state == LexTag::InAttrName) t.attrs.back().name = lower(text.substr(t.attrs.back().nameBegin));
    return t;
}

// The loop tag whose inner text holds `offset`: the nearest earlier opening of a loop tag whose closing tag
// does not come before `offset`.
std::string enclosingTag(std::string_view text, std::size_t offset, bool loopsOnly) {
    constexpr std::size_t kScan = 256 * 1024;
    const std::size_t from = offset > kScan ? offset - kScan : 0;
    const std::string_view before = text.substr(0, offset);
    // Each candidate costs a search up to the cursor: a bounded number of them keeps a long page quick.
    int candidates = 0;
    for (std::size_t p = before.rfind("{dede:"); p != npos && p >= from && candidates < 64;
         p = p ? before.rfind("{dede:", p - 1) : npos) {
        std::size_t e = p + 6;
        while (e < before.size() && !isSpace(before[e]) && before[e] != '/' && before[e] != '}' &&
               before[e] != '.')
            ++e;
        const std::string name = lower(before.substr(p + 6, e - p - 6));
        const TagInfo* info = tagInfo(name);
        const bool block = info && (info->fieldLoop || info->ownTemplate);
        if (loopsOnly ? !(info && info->fieldLoop) : !block) continue;
        ++candidates;
        if (before.find("{/dede:" + name + "}", p) != npos) continue;
        return name;
    }
    return {};
}

// Gives the end of the range a diagnostic underlines. At '{' or '[' the range runs to the end of
// the tag name, capped at 80 bytes, plus a closing bracket directly after it. Otherwise it covers
// a run of word characters, '-' and '.', capped at 200 bytes. Example: "{dede:arclist row=5}"
// gives "{dede:arclist". With no such run it covers one whole UTF-8 character, so the range is
// empty only at the end of the text.
std::size_t tokenEnd(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    std::size_t j = at;
    if (text[at] == '{' || text[at] == '[') {
        ++j;
        while (j < text.size() && j - at < 80 && !isSpace(text[j]) && text[j] != '/' && text[j] != '}' &&
               text[j] != ']')
            ++j;
        if (j < text.size() && (text[j] == '}' || text[j] == ']')) ++j;
        return j;
    }
    while (j < text.size() && j - at < 200 && (isWordChar(text[j]) || text[j] == '-' || text[j] == '.')) ++j;
    if (j == at) j = std::min(text.size(), at + utf8SequenceLength(static_cast<unsigned char>(text[at])));
    return j;
}

// Offsets into the bytes the checker read (GB18030) mapped to offsets into the editor's UTF-8 text.
std::vector<std::size_t> mapOffsets(std::string_view utf8, std::string_view gb,
                                    std::vector<std::size_t> want) {
    std::vector<std::size_t> sorted = want;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<std::size_t> mapped(sorted.size());
    std::size_t u = 0, g = 0;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        while (g < sorted[k] && g < gb.size() && u < utf8.size()) {
            // At least one byte per step, so the walk always advances.
            g += std::max<std::size_t>(1, text::gbCharLength(gb, g));
            u += utf8SequenceLength(static_cast<unsigned char>(utf8[u]));
        }
        mapped[k] = std::min(u, utf8.size());
    }
    // Results come back in the caller's order, duplicates included, found by binary search in the
    // sorted list.
    for (auto& w : want)
        w = mapped[static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), w) -
                                            sorted.begin())];
    return want;
}

std::string uriDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // "%XX" is decoded only when both digits are hex, otherwise '%' stays literal. A decoded
        // byte may be NUL, which uriToPath rejects.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

json markup(bool markdown, const std::string& text) {
    return {{"kind", markdown ? "markdown" : "plaintext"}, {"value", text}};
}

// Where a tag or an attribute exists when not in every build, and whether the chosen build has it.
std::string versionNote(VersionSet set, DedeVersion chosen, const char* missing) {
    // Empty when every build has it. Otherwise the builds that have it are listed in parentheses,
    // with `missing` appended when the chosen build is not among them.
    if (set == kAllVersions) return {};
    std::string s = "（" + versionsPhrase(set);
    if (!(set & versionBit(chosen))) s += std::string("，") + missing;
    return s + "）";
}

// Empty for a tag that has neither tag info nor docs, which makes hover return null. The text
// lists the tag name, any alias, the summary, or else its handler, then notes for loop and
// template bodies. For tags with an attribute list it adds each attribute with its default,
// meaning and build note.
std::string tagHoverText(std::string_view name, bool markdown, DedeVersion version) {
    const TagInfo* info = tagInfo(name);
    const TagDoc* doc = tagDoc(name);
    if (!info && !doc) return {};
    const std::string b = markdown ? "**" : "", code = markdown ? "`" : "";
    std::string s = b + "{dede:" + std::string(name) + "}" + b;
    if (const std::string_view alias = aliasOf(name); !alias.empty())
        s += "（" + std::string(alias) + " 的旧名字，作用相同）";
    if (info) s += versionNote(info->versions, version, "所选版本没有这个标签");
    s += "\n\n";
    if (doc) {
        s += std::string(doc->summary) + "\n\n用在：" + std::string(doc->where) + "\n";
    } else if (info) {
        s += "DedeCMS 的标签，由 " + info->handler + " 处理。\n";
    }
    if (info && info->fieldLoop) s += "内容是循环模板：每条记录用 [field:名字/] 输出。\n";
    if (info && info->ownTemplate) s += "内容是一段模板：可以再写 {dede:...} 标签。\n";
    if (info && info->hasAttrList && !info->attrs.empty()) {
        s += "\n属性：\n";
        for (auto a : info->attrs) {
            const AttrDoc* d = attrDoc(name, a);
            s += "- " + code + std::string(a) + code;
            if (d && !d->defaultValue.empty()) s += "（默认 " + std::string(d->defaultValue) + "）";
            if (d) s += "：" + std::string(d->meaning);
            s += versionNote(info->attrVersionSet(a), version, "所选版本不读") + "\n";
        }
    }
    return s;
}

// The text comes from the attribute's docs, or else from the common-attribute list, or else from
// whether the tag's attribute list contains it. It is empty when none of these apply and the tag
// is unknown or has no attribute list. The builds that read the attribute and its known values
// follow.
std::string attrHoverText(std::string_view tag, std::string_view attr, bool markdown, DedeVersion version) {
    const AttrDoc* d = attrDoc(tag, attr);
    const TagInfo* info = tagInfo(tag);
    const std::string b = markdown ? "**" : "";
    std::string s = b + std::string(attr) + b + "（" + std::string(tag) + " 的属性）\n\n";
    if (d) {
        s += std::string(d->meaning) + "\n";
        if (!d->defaultValue.empty()) s += "\n默认值：" + std::string(d->defaultValue) + "\n";
    } else if (isCommonAttr(attr)) {
        s += "所有标签都读的属性。\n";
    } else {
        if (!info || !info->hasAttrList) return {};
        if (std::find(info->attrs.begin(), info->attrs.end(), attr) == info->attrs.end())
            s += "这个标签不读它。\n";
        else
            s += "这个标签读取它。\n";
    }
    const VersionSet set = info ? info->attrVersionSet(attr) : kAllVersions;
    s += "\n读取它的版本：" + (set == kAllVersions ? std::string("所有 5.7 版本") : versionsPhrase(set));
    if (!(set & versionBit(version))) s += "（所选版本不读）";
    s += "\n";
    const auto values = attrValues(tag, attr);
    if (!values.empty()) {
        s += "\n可用的值：\n";
        for (const auto& v : values) s += "- " + std::string(v.value) + "：" + std::string(v.meaning) + "\n";
    }
    return s;
}

const std::vector<json>& catalogueSnippets() {
    // Built once, on first use. Only rows starting with "{dede:" are kept, with CRs removed so
    // inserted text has plain line ends. The "2" sort prefix places these after tag names ("0")
    // and old names ("1"). newText is a carrier key that completion moves into a textEdit. Format
    // 1 inserts the text plainly, so a '$' in it is not read as a snippet placeholder.
    static const std::vector<json> items = [] {
        std::vector<json> out;
        for (const auto& row : tags::catalogueRows()) {
            if (!row.text.starts_with("{dede:")) continue;
            std::string text(row.text);
            std::erase(text, '\r');
            std::string page;
            if (auto pg = tags::pageOfPanel(row.panel))
                if (const auto* info = tags::findPage(*pg)) page = std::string(info->caption);
            out.push_back({{"label", std::string(row.label)},
                           {"kind", 15},
                           {"detail", page.empty() ? std::string("标签目录") : "标签目录 · " + page},
                           {"documentation", text},
                           {"filterText", text},
                           {"sortText", "2" + text},
                           {"insertTextFormat", 1},
                           {"newText", text}});
        }
        return out;
    }();
    return items;
}

}  // namespace

fs::path uriToPath(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.size() < kScheme.size() || lower(uri.substr(0, kScheme.size())) != kScheme) return {};
    std::string_view rest = uri.substr(kScheme.size());
    // file://host/path: only the local host is a path here.
    const std::size_t slash = rest.find('/');
    if (slash == npos) return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    const std::string path = uriDecode(rest.substr(slash));
    if (path.find('\0') != std::string::npos) return {};
    return fs::path(path);
}

// Every byte except word characters, '/', '-', '.' and '~' becomes %XX with upper-case hex, so a
// space becomes "%20".
std::string pathToUri(const fs::path& path) {
    std::string out = "file://";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path.string()) {
        if (isWordChar(static_cast<char>(c)) || c == '/' || c == '-' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

Server::Server(ServerOptions options) : m_options(std::move(options)) {}

// Returns the queued messages and leaves the queue empty. Nothing is written anywhere else.
std::vector<std::string> Server::takeOutput() {
    return std::exchange(m_out, {});
}

void Server::send(const json& message) {
    m_out.push_back(dump(message));
}

void Server::reply(const json& id, json result) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Server::replyError(const json& id, int code, const std::string& message) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Server::showMessage(int type, const std::string& text) {
    send({{"jsonrpc", "2.0"},
          {"method", "window/showMessage"},
          {"params", {{"type", type}, {"message", text}}}});
}

void Server::framingFault(std::string_view what) {
    showMessage(kError, "tavrin: " + std::string(what));
}

// Parses without exceptions, so bad JSON gives a parse error with a null id. The id must be a
// string, an integer or null.
void Server::handle(std::string_view body) {
    json msg = json::parse(body, nullptr, false);
    if (msg.is_discarded()) {
        replyError(nullptr, kParseError, "JSON 无法解析");
        return;
    }
    if (!msg.is_object()) {
        replyError(nullptr, kInvalidRequest, "消息应是 JSON 对象");
        return;
    }
    const auto idIt = msg.find("id");
    const bool hasId = idIt != msg.end();
    json id = hasId ? *idIt : json();
    if (hasId && !id.is_string() && !id.is_number_integer() && !id.is_null()) {
        replyError(nullptr, kInvalidRequest, "id 应是数字或字符串");
        return;
    }
    const auto methodIt = msg.find("method");
    if (methodIt == msg.end() || !methodIt->is_string()) {
        // A response to something we sent (we send no requests) or nonsense: a request gets an error.
        if (hasId && msg.find("result") == msg.end() && msg.find("error") == msg.end())
            replyError(id, kInvalidRequest, "缺少 method");
        return;
    }
    const std::string method = methodIt->get<std::string>();
    json params = msg.value("params", json::object());
    // Params that are neither object nor array are replaced by an empty object.
    if (!params.is_object() && !params.is_array()) params = json::object();
    try {
        if (hasId)
            request(id, method, params);
        else
            notification(method, params);
    } catch (const json::exception& e) {
        if (hasId) replyError(id, kInvalidParams, std::string("参数不正确: ") + e.what());
    } catch (const std::exception& e) {
        if (hasId) replyError(id, kInternalError, std::string("内部错误: ") + e.what());
    }
}

void Server::request(const json& id, const std::string& method, const json& params) {
    // initialize is the one request allowed before initialization, and a second initialize is
    // refused. After shutdown every request gets an error.
    if (method == "initialize") {
        if (m_initialized) return replyError(id, kInvalidRequest, "已经初始化过了");
        return reply(id, initialize(params));
    }
    if (!m_initialized) return replyError(id, kNotInitialized, "服务器尚未初始化");
    if (m_shutdown) return replyError(id, kInvalidRequest, "服务器正在关闭");
    if (method == "shutdown") {
        m_shutdown = true;
        return reply(id, nullptr);
    }
    const bool known = method == "textDocument/completion" || method == "textDocument/hover" ||
                       method == "textDocument/definition" || method == "textDocument/documentSymbol" ||
                       method == "textDocument/foldingRange" || method == "textDocument/codeAction";
    // Unknown methods are rejected before docFor runs, so their params are never read. A document
    // that is not open gives a null result, not an error.
    if (!known) return replyError(id, kMethodNotFound, "不支持的方法: " + method);
    const Doc* d = docFor(params);
    if (!d) return reply(id, nullptr);
    if (method == "textDocument/documentSymbol") return reply(id, documentSymbols(*d));
    if (method == "textDocument/foldingRange") return reply(id, foldingRanges(*d));
    if (method == "textDocument/codeAction")
        return reply(id, codeActions(params.at("textDocument").at("uri").get<std::string>(), *d, params));
    const auto offset = offsetOf(*d, params.at("position"));
    if (!offset) return replyError(id, kInvalidParams, "位置超出了文档");
    if (method == "textDocument/completion") return reply(id, completion(*d, *offset));
    if (method == "textDocument/hover") return reply(id, hover(*d, *offset));
    return reply(id, definition(*d, *offset));
}

// exit is honoured in every state. Every other notification is ignored before initialize or after
// shutdown.
void Server::notification(const std::string& method, const json& params) {
    if (method == "exit") {
        m_finished = true;
        return;
    }
    if (!m_initialized || m_shutdown) return;
    if (method == "textDocument/didOpen") return didOpen(params);
    if (method == "textDocument/didChange") return didChange(params);
    if (method == "textDocument/didClose") return didClose(params);
    if (method == "textDocument/didSave") {
        if (Doc* d = docFor(params)) {
            // Saving reloads the document's settings file and queues a new check.
            loadFileSettings(*d);
            m_pending.insert(params.at("textDocument").at("uri").get<std::string>());
        }
        return;
    }
    if (method == "workspace/didChangeConfiguration") {
        // New editor settings can change any result, so every open document is rechecked.
        readEditorSettings(params.value("settings", json()));
        for (auto& [uri, d] : m_docs) m_pending.insert(uri);
        return;
    }
    if (method == "workspace/didChangeWatchedFiles") {
        for (auto& [uri, d] : m_docs) {
            loadFileSettings(d);
            m_pending.insert(uri);
        }
        return;
    }
    if (method == "workspace/didChangeWorkspaceFolders") {
        const json& ev = params.at("event");
        // Removals are applied before additions. URIs that give no local path are not added.
        for (const auto& f : ev.value("removed", json::array())) {
            const fs::path p = uriToPath(f.at("uri").get<std::string>());
            std::erase(m_folders, p);
        }
        for (const auto& f : ev.value("added", json::array())) {
            const fs::path p = uriToPath(f.at("uri").get<std::string>());
            if (!p.empty()) m_folders.push_back(p);
        }
        return;
    }
    if (method == "$/setTrace") {
        m_traceVerbose = params.value("value", "") == "verbose";
        return;
    }
    // initialized, $/cancelRequest and anything unknown: nothing to do.
}

json Server::initialize(const json& params) {
    // The `at` helper walks nested keys and returns null at the first missing key or non-object,
    // so an odd capabilities object never throws. UTF-8 is chosen when offered. UTF-32 is chosen
    // only when UTF-16 is not offered, and otherwise UTF-16 stays, the protocol's default.
    m_initialized = true;
    const json caps = params.value("capabilities", json::object());
    const auto at = [](const json& j, std::initializer_list<const char*> path) -> json {
        const json* cur = &j;
        for (const char* k : path) {
            if (!cur->is_object()) return json();
            const auto it = cur->find(k);
            if (it == cur->end()) return json();
            cur = &*it;
        }
        return *cur;
    };
    std::string chosen = "utf-16";
    const json encodings = at(caps, {"general", "positionEncodings"});
    if (encodings.is_array()) {
        const auto offered = [&](const char* e) {
            return std::any_of(encodings.begin(), encodings.end(), [&](const json& v) { return v == e; });
        };
        if (offered("utf-8"))
            chosen = "utf-8";
        else if (!offered("utf-16") && offered("utf-32"))
            chosen = "utf-32";
    }
    m_enc = chosen == "utf-8"    ? PositionEncoding::Utf8
            : chosen == "utf-32" ? PositionEncoding::Utf32
                                 : PositionEncoding::Utf16;
    const json formats = at(caps, {"textDocument", "hover", "contentFormat"});
    // Markdown is used only when the client lists it first.
    m_markdown = formats.is_array() && !formats.empty() && formats[0] == "markdown";
    m_snippets = at(caps, {"textDocument", "completion", "completionItem", "snippetSupport"}) == true;
    const json related = at(caps, {"textDocument", "publishDiagnostics", "relatedInformation"});
    // Related information is assumed supported unless the client sends a boolean false.
    m_related = !related.is_boolean() || related.get<bool>();

    // workspaceFolders takes precedence over rootUri. The folders are set before
    // readEditorSettings, which resolves relative paths against the first folder.
    if (const json folders = params.value("workspaceFolders", json()); folders.is_array()) {
        for (const auto& f : folders)
            if (f.is_object() && f.contains("uri") && f["uri"].is_string())
                if (fs::path p = uriToPath(f["uri"].get<std::string>()); !p.empty()) m_folders.push_back(p);
    } else if (const json root = params.value("rootUri", json()); root.is_string()) {
        if (fs::path p = uriToPath(root.get<std::string>()); !p.empty()) m_folders.push_back(p);
    }
    readEditorSettings(params.value("initializationOptions", json()));
    m_traceVerbose = params.value("trace", json()) == "verbose";

    // A change value of 2 asks for incremental edits, so didChange receives ranges.
    return {{"capabilities",
             {{"positionEncoding", chosen},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
              {"completionProvider",
               {{"triggerCharacters", {":", " ", "'", "\"", ".", "/", ","}}, {"resolveProvider", false}}},
              {"hoverProvider", true},
              {"definitionProvider", true},
              {"documentSymbolProvider", true},
              {"foldingRangeProvider", true},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
              {"workspace", {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}}}}},
            {"serverInfo", {{"name", "tavrin"}}}};
}

// The editor's settings: {"tavrin": {...}} or the same object directly, with the keys of .tavrin.json.
void Server::readEditorSettings(const json& settings) {
    if (!settings.is_object()) return;
    const json& s =
        settings.contains("tavrin") && settings["tavrin"].is_object() ? settings["tavrin"] : settings;
    const fs::path base = m_folders.empty() ? fs::current_path() : m_folders.front();
    auto parsed = parseCheckSettings(s.dump(), base);
    // On a parse failure the previous editor settings are kept, and a warning is shown.
    if (!parsed) {
        showMessage(kWarning, "tavrin: 编辑器中的设置有误: " + parsed.message());
        return;
    }
    m_editorSettings = std::move(*parsed);
}

void Server::loadFileSettings(Doc& d) {
    // Cleared first, so a failed load leaves the document with no file settings. A warning repeats
    // only when the error text differs from the last one recorded for this document, so repeated
    // saves of a broken file do not repeat it.
    d.fileSettings = {};
    if (d.path.empty()) return;
    auto loaded = loadSettingsFor(d.path);
    if (!loaded) {
        if (loaded.message() != d.settingsError)
            showMessage(kWarning, "tavrin: 设置文件有误: " + loaded.message());
        d.settingsError = loaded.message();
        return;
    }
    d.fileSettings = std::move(*loaded);
    d.settingsError.clear();
}

Server::Doc* Server::docFor(const json& params) {
    // A missing textDocument or uri throws, and handle turns that into InvalidParams.
    const auto it = m_docs.find(params.at("textDocument").at("uri").get<std::string>());
    return it == m_docs.end() ? nullptr : &it->second;
}

void Server::didOpen(const json& params) {
    const json& td = params.at("textDocument");
    const std::string uri = td.at("uri").get<std::string>();
    std::string text = td.at("text").get<std::string>();
    // An over-large document is not tracked, and any earlier copy under the same URI is removed,
    // so later changes to it are ignored. The size is shown in whole MiB, rounded down.
    if (text.size() > m_options.maxDocumentBytes) {
        showMessage(kWarning, "tavrin: " + uri + " 超过 " + std::to_string(m_options.maxDocumentBytes >> 20) +
                                  " MB, 不检查");
        m_docs.erase(uri);
        return;
    }
    Doc d;
    d.doc.setText(std::move(text));
    d.version = td.value("version", 0LL);
    d.path = uriToPath(uri);
    if (!d.path.empty()) {
        std::string bytes;
        // The encoding detected on disk is used only when the settings name none.
        if (readBytes(d.path, bytes)) d.diskEncoding = detectEncoding(bytes);
    }
    loadFileSettings(d);
    m_docs[uri] = std::move(d);
    m_pending.insert(uri);
}

void Server::didChange(const json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    Doc* d = docFor(params);
    if (!d) return;
    const json& changes = params.at("contentChanges");
    if (!changes.is_array()) return;
    // Changes are applied to a copy, so a bad range leaves the stored text unchanged. Each
    // change's positions are resolved against the text left by the changes before it, in array
    // order.
    Document next = d->doc;
    for (const auto& c : changes) {
        const std::string& text = c.at("text").get_ref<const std::string&>();
        if (!c.contains("range")) {
            next.setText(text);
        } else {
            const json& range = c.at("range");
            const auto pos = [&](const json& p) -> std::optional<std::size_t> {
                const json& line = p.at("line");
                const json& ch = p.at("character");
                if (!line.is_number_integer() || !ch.is_number_integer() || line.get<long long>() < 0 ||
                    ch.get<long long>() < 0)
                    return std::nullopt;
                return next.offsetAt({line.get<std::size_t>(), ch.get<std::size_t>()}, m_enc);
            };
            const auto b = pos(range.at("start"));
            const auto e = pos(range.at("end"));
            // Negative, non-integer, or past-the-last-line positions, or a start after the end,
            // abandon the whole batch.
            if (!b || !e || *b > *e) {
                showMessage(kError, "tavrin: " + uri + " 的修改范围超出了文档, 请重新打开这个文件");
                return;
            }
            next.replace(*b, *e, text);
        }
        // A document that grows too large stops being tracked. Its diagnostics are cleared and it
        // is removed from the pending set.
        if (next.text().size() > m_options.maxDocumentBytes) {
            showMessage(kWarning, "tavrin: " + uri + " 超过 " +
                                      std::to_string(m_options.maxDocumentBytes >> 20) + " MB, 不再检查");
            m_docs.erase(uri);
            send({{"jsonrpc", "2.0"},
                  {"method", "textDocument/publishDiagnostics"},
                  {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
            m_pending.erase(uri);
            return;
        }
    }
    d->doc = std::move(next);
    // Without a version, the previous version plus one is used.
    d->version = params.at("textDocument").value("version", d->version + 1);
    m_pending.insert(uri);
}

void Server::didClose(const json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    if (m_docs.erase(uri)) {
        m_pending.erase(uri);
        send({{"jsonrpc", "2.0"},
              {"method", "textDocument/publishDiagnostics"},
              {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    }
}

std::optional<std::size_t> Server::offsetOf(const Doc& d, const json& position) const {
    const json& line = position.at("line");
    const json& ch = position.at("character");
    // A position accepts unsigned or non-negative integers. Floats and negatives give nullopt,
    // which callers report as out of the document.
    if (!line.is_number_unsigned() && !(line.is_number_integer() && line.get<long long>() >= 0))
        return std::nullopt;
    if (!ch.is_number_unsigned() && !(ch.is_number_integer() && ch.get<long long>() >= 0))
        return std::nullopt;
    return d.doc.offsetAt({line.get<std::size_t>(), ch.get<std::size_t>()}, m_enc);
}

json Server::positionJson(const Doc& d, std::size_t offset) const {
    const Position p = d.doc.positionAt(offset, m_enc);
    return {{"line", p.line}, {"character", p.character}};
}

json Server::rangeJson(const Doc& d, std::size_t begin, std::size_t end) const {
    return {{"start", positionJson(d, begin)}, {"end", positionJson(d, end)}};
}

CheckSettings Server::settingsOf(const Doc& d) const {
    // The program settings are obtained once, on first use, and kept. The layers are nested in
    // this order: command line, file settings, editor settings, program.
    if (!m_program) m_program = m_options.loadProgram ? m_options.loadProgram() : m_options.program;
    return overlay(m_options.commandLine, overlay(d.fileSettings, overlay(m_editorSettings, *m_program)));
}

SiteContext Server::siteOf(const Doc& d) const {
    // An untitled document is checked as "untitled.htm" so site rules have a file name to work
    // with.
    return siteContextFor(d.path.empty() ? fs::path("untitled.htm") : d.path, settingsOf(d));
}

json Server::diagnostics(const std::string& uri, Doc& d) {
    const CheckSettings settings = settingsOf(d);
    // Settings that name an encoding win, then the encoding detected on disk, then UTF-8. If the
    // text cannot be converted to GB18030, it is checked as UTF-8.
    const Encoding enc = settings.encoding ? *settings.encoding : d.diskEncoding.value_or(Encoding::Utf8);
    const std::string& text = d.doc.text();
    SiteContext site = siteOf(d);
    std::string gb;
    bool asGb = enc == Encoding::Gb18030;
    if (asGb) {
        auto r = text::utf8ToGb18030Checked(text);
        if (r.ok())
            gb = std::move(r.text);
        else
            asGb = false;
    }
    const auto started = std::chrono::steady_clock::now();
    const std::vector<Finding> found = checkInSite(asGb ? std::string_view(gb) : std::string_view(text),
                                                   asGb ? Encoding::Gb18030 : Encoding::Utf8, site);
    m_lastCheckUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();

    // Each finding's offset is followed by its related offset when it has one. The loop below
    // reads them back in the same order through k.
    std::vector<std::size_t> offsets;
    for (const auto& f : found) {
        offsets.push_back(f.offset);
        if (f.relatedOffset != npos) offsets.push_back(f.relatedOffset);
    }
    if (asGb) offsets = mapOffsets(text, gb, offsets);
    json list = json::array();
    std::size_t k = 0;
    for (const auto& f : found) {
        const std::size_t at = std::min(offsets[k++], text.size());
        json diag = {{"range", rangeJson(d, at, tokenEnd(text, at))},
                     {"severity", f.severity == Severity::Error ? 1 : 2},
                     {"code", f.rule},
                     {"source", "tavrin"},
                     {"message", f.message}};
        // k advances even when the client takes no related information, so later findings stay
        // aligned with their offsets.
        if (f.relatedOffset != npos) {
            const std::size_t rel = std::min(offsets[k++], text.size());
            if (m_related)
                diag["relatedInformation"] = json::array(
                    {{{"location", {{"uri", uri}, {"range", rangeJson(d, rel, tokenEnd(text, rel))}}},
                      {"message", f.relatedMessage}}});
        }
        list.push_back(std::move(diag));
    }
    return list;
}

void Server::publishPending() {
    // Taking the set leaves it empty. A URI closed since it was queued is passed over.
    for (const auto& uri : std::exchange(m_pending, {})) {
        const auto it = m_docs.find(uri);
        if (it == m_docs.end()) continue;
        json params = {
            {"uri", uri}, {"version", it->second.version}, {"diagnostics", diagnostics(uri, it->second)}};
        send({{"jsonrpc", "2.0"},
              {"method", "textDocument/publishDiagnostics"},
              {"params", std::move(params)}});
        if (m_traceVerbose)
            send({{"jsonrpc", "2.0"},
                  {"method", "$/logTrace"},
                  {"params",
                   {{"message", "checked " + uri + " version " + std::to_string(it->second.version)},
                    {"verbose", "parse and check: " + std::to_string(m_lastCheckUs) + " us"}}}});
    }
}

// ---- completion

json Server::completion(const Doc& d, std::size_t offset) const {
    const std::string_view text = d.doc.text();
    json items = json::array();
    const Opening o = lastOpening(text, offset);
    // The cursor must be past the whole opening prefix, and the tag must not have closed before
    // the cursor. Example: "{dede:arc|" lexes to state InName with name "arc". Every edit replaces
    // the text from `begin` up to the cursor.
    if (o.at == npos || o.at + o.prefix > offset) return items;
    const LexTag t = lexTag(text, o, offset);
    if (t.end != npos) return items;
    const DedeVersion version = siteOf(d).check.version;
    const auto edit = [&](std::size_t begin, const std::string& newText) {
        return json{{"range", rangeJson(d, begin, offset)}, {"newText", newText}};
    };
    const auto add = [&](const std::string& label, int kind, const std::string& detail, std::size_t begin,
                         const std::string& newText, const std::string& doc = {}, bool snippet = false) {
        json item = {{"label", label}, {"kind", kind}, {"textEdit", edit(begin, newText)}};
        if (!detail.empty()) item["detail"] = detail;
        if (!doc.empty()) item["documentation"] = markup(m_markdown, doc);
        if (snippet) item["insertTextFormat"] = 2;
        items.push_back(std::move(item));
    };
    const char close = t.field ? ']' : '}';

    if (t.state == LexTag::InName) {
        const std::size_t dot = t.name.find('.');
        // Inside "[field:" the choices come from the name after the dot in "[field:global.",
        // otherwise from the fields of the enclosing loop tag. "array" is offered when that loop
        // is unknown or has no fields.
        if (t.field) {
            if (t.closing) return items;
            if (dot != npos) {
                if (t.base() == "global")
                    for (const auto& g : globalNames())
                        add(std::string(g.name), 6, std::string(g.meaning), t.nameBegin + dot + 1,
                            std::string(g.name));
                return items;
            }
            const std::string loop = enclosingTag(text, o.at, true);
            for (const auto& f : loopFields(loop))
                add(std::string(f.name), 5, std::string(f.meaning), t.nameBegin, std::string(f.name));
            if (loop.empty() || loopFields(loop).empty())
                add("array", 5, "这一行的全部字段（配合 runphp）", t.nameBegin, "array");
            return items;
        }
        // A closing tag completes the nearest unclosed block tag and appends "}".
        if (t.closing) {
            const std::string open = enclosingTag(text, o.at, false);
            if (!open.empty()) add(open, 7, "结束 {dede:" + open + "}", t.nameBegin, open + "}");
            return items;
        }
        // For "{dede:global." and "{dede:field.", names are inserted after the dot and finished
        // with "/}".
        if (dot != npos) {
            const std::string base(t.base());
            const auto names = base == "global"  ? globalNames()
                               : base == "field" ? pageFields()
                                                 : std::span<const FieldName>{};
            for (const auto& g : names)
                add(std::string(g.name), 6, std::string(g.meaning), t.nameBegin + dot + 1,
                    std::string(g.name) + "/}");
            return items;
        }
        for (const std::string_view nameView : knownTagNames()) {
            const std::string name(nameView);
            const TagInfo* info = tagInfo(name);
            // Tags the chosen build lacks are left out.
            if (info && !(info->versions & versionBit(version))) continue;
            const std::string_view alias = aliasOf(name);
            std::string detail = alias.empty() ? "DedeCMS 标签" : "旧名字，同 " + std::string(alias);
            const TagDoc* doc = tagDoc(name);
            // The detail keeps the summary up to its first full-width colon.
            if (doc) detail += " · " + std::string(doc->summary.substr(0, doc->summary.find("：")));
            const bool block = info && (info->fieldLoop || info->ownTemplate);
            std::string insert = name;
            // With snippets, block tags get a body and closing tag with tab stops, and other tags
            // are closed with "/}".
            if (m_snippets) insert += block ? " $1}$0{/dede:" + name + "}" : "$0/}";
            json item = {{"label", name},
                         {"kind", 14},
                         {"detail", detail},
                         {"sortText", (alias.empty() ? "0" : "1") + name},
                         {"textEdit", edit(t.nameBegin, insert)},
                         {"documentation", markup(m_markdown, tagHoverText(name, m_markdown, version))}};
            if (m_snippets) item["insertTextFormat"] = 2;
            if (!alias.empty()) item["tags"] = json::array({1});  // shown as an old name
            items.push_back(std::move(item));
        }
        for (const json& s : catalogueSnippets()) {
            json item = s;
            // Catalogue text starts with "{dede:", so it replaces from the opening itself, not
            // from the name.
            item["textEdit"] = edit(o.at, s["newText"].get<std::string>());
            item.erase("newText");
            item["documentation"] = markup(false, s["documentation"].get<std::string>());
            items.push_back(std::move(item));
        }
        return items;
    }
    if (t.closing) return items;
    const std::string tag(t.base());

    if (t.state == LexTag::Between || t.state == LexTag::InAttrName) {
        // While an attribute name is being typed it is replaced. Otherwise text is inserted at the
        // cursor.
        const std::size_t begin = t.state == LexTag::InAttrName ? t.attrs.back().nameBegin : offset;
        const TagInfo* info = tagInfo(tag);
        if (!info) return items;
        std::vector<std::string> names(info->attrs.begin(), info->attrs.end());
        for (const char* common : {"function", "runphp"}) names.emplace_back(common);
        // Attributes written before and after the cursor, less the one being typed.
        std::vector<std::string> written;
        // A second lex to a larger limit also sees attributes after the cursor. The attribute
        // being typed is identified by its start and left out.
        for (const auto& a : lexTag(text, o, o.at + kLookBack).attrs)
            if (t.state != LexTag::InAttrName || a.nameBegin != begin) written.push_back(a.name);
        for (const auto& n : names) {
            if (std::find(written.begin(), written.end(), n) != written.end()) continue;
            if (isDeadAttr(info->handler, n)) continue;
            // Attributes the chosen build does not read are left out.
            if (!(info->attrVersionSet(n) & versionBit(version))) continue;
            const AttrDoc* doc = attrDoc(tag, n);
            const std::string def = doc ? std::string(doc->defaultValue) : "";
            // The default value fills the quotes, and with snippets it is a first tab stop the
            // user can type over.
            const std::string insert = m_snippets ? n + "='${1:" + def + "}'" : n + "='" + def + "'";
            std::string detail = def.empty() ? "属性" : "属性，默认 " + def;
            add(n, 10, detail, begin, insert, attrHoverText(tag, n, m_markdown, version), m_snippets);
        }
        return items;
    }
    // In a value (or right after "=").
    const LexAttr& a = t.attrs.back();
    const bool afterEq = t.state == LexTag::AfterEq;
    // Right after "=" the value is empty and begins at the cursor.
    const std::size_t valueBegin = afterEq ? offset : a.valueBegin;
    const std::string_view written = text.substr(valueBegin, offset - valueBegin);
    if (a.name == "function") {
        // Only the word before the cursor is replaced, so earlier functions in the value are kept.
        std::size_t b = offset;
        while (b > valueBegin && isWordChar(text[b - 1])) --b;
        for (const auto& f : templateFunctions())
            add(std::string(f.name), 3, std::string(f.meaning), b, std::string(f.name));
        return items;
    }
    if ((tag == "global" || tag == "field") && a.name == "name") {
        for (const auto& g : tag == "global" ? globalNames() : pageFields())
            add(std::string(g.name), 6, std::string(g.meaning), valueBegin, std::string(g.name));
        return items;
    }
    const auto values = attrValues(tag, a.name);
    const bool letters = a.name == "flag" || a.name == "noflag" || a.name == "att" || a.name == "listitem";
    std::size_t begin = valueBegin;
    // These values are comma-separated letter lists, so only the part after the last comma is
    // replaced, and single-letter values already written are left out. Example: flag='h,|'
    // replaces from after the comma and leaves out "h".
    if (letters)
        if (const std::size_t comma = written.rfind(','); comma != npos) begin = valueBegin + comma + 1;
    for (const auto& v : values) {
        if (letters && written.find(v.value) != npos && v.value.size() == 1) continue;
        add(std::string(v.value), 12, std::string(v.meaning), begin, std::string(v.value));
    }
    (void)close;
    return items;
}

// ---- hover

json Server::hover(const Doc& d, std::size_t offset) const {
    const std::string_view text = d.doc.text();
    const Opening o = lastOpening(text, offset);
    if (o.at == npos) return nullptr;
    // The whole tag is lexed, and a tag that closed before the cursor gives no hover. The range
    // defaults to the opening through the end of the tag name.
    const LexTag t = lexTag(text, o, o.at + kLookBack);
    if (t.end != npos && t.end < offset) return nullptr;
    std::string value;
    std::size_t begin = t.open, end = t.nameEnd;
    const std::string tag(t.base());
    const DedeVersion version = siteOf(d).check.version;
    // The cursor counts as on the name when it is before the name's end, or at the end of a tag
    // with no attributes.
    if (offset < t.nameEnd || (offset == t.nameEnd && t.attrs.empty())) {
        if (t.field) {
            const std::string loop = enclosingTag(text, o.at, true);
            for (const auto& f : loopFields(loop))
                if (f.name == t.name) value = "[field:" + t.name + "/]：" + std::string(f.meaning);
            if (value.empty() && !t.name.empty())
                value = "[field:" + t.name + "/]：" + (loop.empty() ? "循环" : loop) + " 每条记录的字段 " +
                        t.name;
        } else if (const std::size_t dot = t.name.find('.'); dot != npos && offset > t.nameBegin + dot) {
            // Any base other than "global" is looked up among the page fields.
            const auto names = tag == "global" ? globalNames() : pageFields();
            for (const auto& g : names)
                if (g.name == std::string_view(t.name).substr(dot + 1))
                    value = "{dede:" + t.name + "/}：" + std::string(g.meaning);
        } else {
            value = tagHoverText(tag, m_markdown, version);
        }
    } else if (!t.field) {
        for (const auto& a : t.attrs) {
            // An attribute's span runs from its name through its closing quote, or to its name end
            // when it has no value. The hover range covers only the name. Attributes of [field:]
            // tags get no hover.
            const std::size_t aEnd = a.valueEnd != npos ? a.valueEnd + 1 : a.nameEnd;
            if (offset >= a.nameBegin && offset <= aEnd && !a.name.empty()) {
                value = attrHoverText(tag, a.name, m_markdown, version);
                begin = a.nameBegin;
                end = a.nameEnd == npos ? a.nameBegin + a.name.size() : a.nameEnd;
                break;
            }
        }
    }
    if (value.empty()) return nullptr;
    return {{"contents", markup(m_markdown, value)}, {"range", rangeJson(d, begin, end)}};
}

// ---- definition

json Server::definition(const Doc& d, std::size_t offset) const {
    const std::string_view text = d.doc.text();
    const Opening o = lastOpening(text, offset);
    // Only an "{dede:include" opening holding the cursor qualifies.
    if (o.at == npos || o.field || o.closing) return nullptr;
    const LexTag t = lexTag(text, o, o.at + kLookBack);
    if (t.base() != "include" || (t.end != npos && t.end < offset)) return nullptr;
    const LexAttr* file = nullptr;
    // "file" is preferred over "filename". Within one key the last matching attribute wins, and
    // its value must be non-empty and finished.
    for (const char* key : {"file", "filename"}) {
        for (const auto& a : t.attrs)
            if (a.name == key && a.valueBegin != npos && a.valueEnd != npos && a.valueEnd > a.valueBegin)
                file = &a;
        if (file) break;
    }
    if (!file) return nullptr;
    const std::string name(text.substr(file->valueBegin, file->valueEnd - file->valueBegin));
    const SiteContext site = siteOf(d);
    fs::path target = includeTarget(site, name);
    std::error_code ec;
    // Without a known site root, the file beside the template is the likeliest meaning.
    if (target.empty() && !site.root && !d.path.empty() &&
        fs::is_regular_file(d.path.parent_path() / name, ec))
        target = (d.path.parent_path() / name).lexically_normal();
    if (target.empty()) return nullptr;
    const json zero = {{"line", 0}, {"character", 0}};
    // The location points at the start of the target file.
    return {{"uri", pathToUri(target)}, {"range", {{"start", zero}, {"end", zero}}}};
}

// ---- symbols and folding

json Server::documentSymbols(const Doc& d) const {
    const std::string_view text = d.doc.text();
    // Recursion goes through std::function so the lambda can call itself. readTags sees a
    // substring, so its offsets are shifted by `begin`.
    std::function<void(std::size_t, std::size_t, const Syntax&, int, json&)> level;
    level = [&](std::size_t begin, std::size_t end, const Syntax& syn, int depth, json& out) {
        const ReadResult r = readTags(text.substr(begin, end - begin), syn);
        for (const Tag& t : r.tags) {
            std::string detail;
            for (const auto& a : t.attrs)
                if (a.name != "tagname")
                    detail +=
                        (detail.empty() ? "" : " ") + std::string(a.name) + "='" + std::string(a.value) + "'";
            const std::size_t s = begin + t.start, e = begin + t.end;
            // The opening bracket, the space name, the colon and the name. Example:
            // "{dede:arclist" for the tag "arclist", which is what selectionRange covers.
            const std::size_t nameEnd = s + 1 + syn.space.size() + 1 + t.searchName.size();
            json sym = {{"name", std::string(1, syn.open) + std::string(syn.space) + ":" +
                                     std::string(t.searchName) + syn.close},
                        {"kind", syn.open == '{' ? 23 : 8},
                        {"range", rangeJson(d, s, e)},
                        {"selectionRange", rangeJson(d, s, std::min(e, nameEnd))},
                        {"children", json::array()}};
            if (!detail.empty()) sym["detail"] = detail;
            const TagInfo* info = syn.open == '{' ? tagInfo(t.name) : nullptr;
            // A runphp='yes' body is PHP code, so it is not read for tags.
            const bool php = t.attr("runphp") && t.attr("runphp")->value == "yes";
            if (info && !php && depth < kMaxDepth && t.innerEnd > t.innerBegin) {
                // Template bodies are read as {dede:} tags and loop bodies as [field:] tags, until
                // kMaxDepth.
                if (info->ownTemplate)
                    level(begin + t.innerBegin, begin + t.innerEnd, kDedeSyntax, depth + 1, sym["children"]);
                else if (info->fieldLoop)
                    level(begin + t.innerBegin, begin + t.innerEnd, kFieldSyntax, depth + 1, sym["children"]);
            }
            out.push_back(std::move(sym));
        }
    };
    json out = json::array();
    level(0, text.size(), kDedeSyntax, 0, out);
    return out;
}

json Server::foldingRanges(const Doc& d) const {
    const std::string_view text = d.doc.text();
    json out = json::array();
    std::function<void(std::size_t, std::size_t, const Syntax&, int)> level;
    level = [&](std::size_t begin, std::size_t end, const Syntax& syn, int depth) {
        const ReadResult r = readTags(text.substr(begin, end - begin), syn);
        for (const Tag& t : r.tags) {
            const std::size_t startLine = d.doc.positionAt(begin + t.start, m_enc).line;
            std::size_t endLine = d.doc.positionAt(begin + t.endMark, m_enc).line;
            // Keep the closing tag's line visible when it starts its own line.
            if (t.endedBy == TagEnd::CloseTag && endLine > startLine) --endLine;
            if (endLine > startLine)
                out.push_back({{"startLine", startLine}, {"endLine", endLine}, {"kind", "region"}});
            const TagInfo* info = syn.open == '{' ? tagInfo(t.name) : nullptr;
            const bool php = t.attr("runphp") && t.attr("runphp")->value == "yes";
            if (info && !php && depth < kMaxDepth && t.innerEnd > t.innerBegin) {
                if (info->ownTemplate)
                    level(begin + t.innerBegin, begin + t.innerEnd, kDedeSyntax, depth + 1);
                else if (info->fieldLoop)
                    level(begin + t.innerBegin, begin + t.innerEnd, kFieldSyntax, depth + 1);
            }
        }
    };
    level(0, text.size(), kDedeSyntax, 0);
    return out;
}

// ---- code actions

json Server::codeActions(const std::string& uri, const Doc& d, const json& params) const {
    const std::string_view text = d.doc.text();
    json actions = json::array();
    const json diags = params.value("context", json::object()).value("diagnostics", json::array());
    if (!diags.is_array()) return actions;
    const auto action = [&](const std::string& title, const json& diag, json edits) {
        actions.push_back({{"title", title},
                           {"kind", "quickfix"},
                           {"isPreferred", true},
                           {"diagnostics", json::array({diag})},
                           {"edit", {{"changes", {{uri, std::move(edits)}}}}}});
    };
    const auto textEdit = [&](std::size_t b, std::size_t e, const std::string& s) {
        return json{{"range", rangeJson(d, b, e)}, {"newText", s}};
    };
    for (const auto& diag : diags) {
        // A diagnostic without a source counts as this server's own. Only string codes whose start
        // lies inside the text are used.
        if (!diag.is_object() || diag.value("source", "tavrin") != "tavrin") continue;
        const json code = diag.value("code", json());
        if (!code.is_string()) continue;
        const std::string rule = code.get<std::string>();
        const auto at = offsetOf(d, diag.at("range").at("start"));
        if (!at || *at >= text.size()) continue;
        const std::string message = diag.value("message", "");

        if (rule == "unknown-attr") {
            // The suggested name is taken from the message, between the marker and the full-width
            // question mark. It replaces the attribute name at the diagnostic's start.
            const std::size_t mark = message.find("是不是 ");
            if (mark == npos) continue;
            const std::size_t b = mark + std::string_view("是不是 ").size();
            const std::size_t e = message.find("？", b);
            if (e == npos) continue;
            const std::string nearest = message.substr(b, e - b);
            std::size_t end = *at;
            while (end < text.size() && (isWordChar(text[end]) || text[end] == '-')) ++end;
            if (end == *at) continue;
            action("改为 " + nearest, diag, json::array({textEdit(*at, end, nearest)}));
        } else if (rule == "ended-by-later-tag" || rule == "no-end") {
            // The diagnostic must start at a "{dede:" or "[field:" opening whose tag closes.
            // Messages about a nested tag of the same name are passed over.
            if (text[*at] != '{' && text[*at] != '[') continue;
            const bool field = text[*at] == '[';
            const Opening o{*at, false, field, std::string_view(field ? "[field:" : "{dede:").size()};
            if (text.substr(*at, o.prefix) != (field ? "[field:" : "{dede:")) continue;
            const LexTag t = lexTag(text, o, o.at + kLookBack);
            const std::string searchName(text.substr(t.nameBegin, t.nameEnd - t.nameBegin));
            if (t.end == npos || searchName.empty()) continue;
            if (message.find("里面又有同名标签") != npos) continue;  // no single clear fix
            const TagInfo* info = field ? nullptr : tagInfo(t.base());
            const bool block = info && (info->fieldLoop || info->ownTemplate);
            const std::string closeTag = field ? "[/field:" + searchName + "]" : "{/dede:" + searchName + "}";
            // [field:] tags have no tag info, so they always get the self-closing fix.
            if (block) {
                // The inner text most likely ends where the next tag begins.
                std::size_t next = text.find(field ? "[field:" : "{dede:", t.end);
                const std::size_t nextClose = text.find(field ? "[/field:" : "{/dede:", t.end);
                if (nextClose != npos && (next == npos || nextClose < next)) next = nextClose;
                // The insertion backs up over whitespace, but never to or before the opening tag's
                // closing bracket. Example: "{dede:arclist}<li>a</li>\n{dede:x}" gets
                // "{/dede:arclist}" right after "</li>".
                std::size_t pos = next == npos ? text.size() : next;
                while (pos > t.end + 1 && isSpace(text[pos - 1])) --pos;
                action("加上结束标签 " + closeTag, diag, json::array({textEdit(pos, pos, closeTag)}));
            } else if (t.end > 0 && text[t.end - 1] != '/') {
                action("改成自闭合 /" + std::string(1, field ? ']' : '}'), diag,
                       json::array({textEdit(t.end, t.end, "/")}));
            }
        } else if (rule == "unknown-function" || rule == "bad-function") {
            const Position p = d.doc.positionAt(*at, m_enc);
            // The line runs from its start to the next '\n'. lower keeps byte offsets, so each
            // case-insensitive "clearhtml" (9 bytes) on that line is replaced in the original
            // text.
            const std::size_t lineBegin = *d.doc.offsetAt({p.line, 0}, m_enc);
            std::size_t lineEnd = text.find('\n', *at);
            if (lineEnd == npos) lineEnd = text.size();
            const std::string line = lower(text.substr(lineBegin, lineEnd - lineBegin));
            json edits = json::array();
            for (std::size_t k = line.find("clearhtml"); k != npos; k = line.find("clearhtml", k + 1))
                edits.push_back(textEdit(lineBegin + k, lineBegin + k + 9, "Html2Text"));
            if (!edits.empty()) action("ClearHtml 改为 Html2Text", diag, std::move(edits));
        } else if (rule == "unbalanced-quote") {
            // A bare value with a quote in it: quote the whole value.
            if (*at == 0 || text[*at - 1] == '\'' || text[*at - 1] == '"') continue;
            std::size_t end = *at;
            while (end < text.size() && !isSpace(text[end]) && text[end] != '}' &&
                   !(text[end] == '/' && end + 1 < text.size() && text[end + 1] == '}'))
                ++end;
            const std::string_view value = text.substr(*at, end - *at);
            // The quote character the value lacks is chosen: double when it holds a single quote.
            // A value holding both gets no fix.
            const char q = value.find('\'') != npos ? '"' : '\'';
            if (value.find(q) != npos) continue;
            action(
                "给值加上引号", diag,
                json::array({textEdit(*at, *at, std::string(1, q)), textEdit(end, end, std::string(1, q))}));
        }
    }
    return actions;
}

}  // namespace tavrin::lsp

/*
 * Checks a DedeCMS template for tag mistakes that make DedeCMS print tags as plain text, ignore
 * attributes, or fail when the page runs. A Checker reads one level of tags with readTags. It
 * reports skipped tags, parse stops and stray closing tags, then checks each tag's attributes,
 * function calls, runphp code, name, build and SQL. It then recurses into the inner text:
 * own-template tags are read again as {dede:...}, field loops as [field:...], for up to kMaxDepth
 * levels. Findings keep byte offsets during the walk and get line places from one LineIndex at the
 * end. The overload taking a ReadResult also returns the top level's read.
 */
#include "dedecms/template_checker.h"

#include <algorithm>
#include <cstring>

#include "dedecms/sql_check.h"
#include "dedecms/tag_knowledge.h"
#include "dedecms/template_reader.h"

namespace tavrin::dedecms {

namespace {

constexpr auto npos = std::string_view::npos;
// Templates nest loop texts a few levels at most; deeper text is left unchecked rather than recursed into.
constexpr int kMaxDepth = 8;

// PHP code or a function call: quotes closed and brackets balanced.
bool codeBalanced(std::string_view code) {
    // Parentheses and brackets share one counter, so only the total nesting is checked. Inside
    // quotes a backslash skips the next byte: "f('a)\'')" ignores the quoted ) and returns true.
    int depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"')
            quote = c;
        else if (c == '(' || c == '[')
            ++depth;
        else if (c == ')' || c == ']') {
            // A closer with no opener before it fails at once, so ")(" returns false even though
            // the counts match.
            if (--depth < 0) return false;
        }
    }
    // An open quote at the end also fails: "f('x)" leaves quote set.
    return depth == 0 && quote == 0;
}

// Whether `inner` opens another tag searched under the same name.
bool opensSameName(std::string_view inner, const Syntax& syn, std::string_view name) {
    // Put together on the stack: a search name is at most kNameSearchBytes long.
    char buffer[2 + 8 + kNameSearchBytes];
    // The buffer holds the open char, up to 8 bytes of namespace, ':' and the name. Anything
    // longer counts as no match and is never copied.
    if (2 + syn.space.size() + name.size() > sizeof buffer) return false;
    buffer[0] = syn.open;
    std::memcpy(buffer + 1, syn.space.data(), syn.space.size());
    buffer[1 + syn.space.size()] = ':';
    std::memcpy(buffer + 2 + syn.space.size(), name.data(), name.size());
    // With the {dede: prefix and the name arclist, this is "{dede:arclist".
    const std::string_view word(buffer, 2 + syn.space.size() + name.size());
    for (std::size_t p = inner.find(word); p != npos; p = inner.find(word, p + 1)) {
        const std::size_t after = p + word.size();
        // A match at the very end of inner has no byte after it to judge, so the search ends with
        // false.
        if (after >= inner.size()) return false;
        const char c = inner[after];
        // The byte after the name must end the name, so "{dede:arclistsg" does not count as a
        // nested arclist.
        if (c == ' ' || c == '/' || c == '\t' || c == '\r' || c == '\n' || c == syn.close) return true;
    }
    return false;
}

// True when either quote kind appears an odd number of times. It is only applied to values written
// without quotes.
bool oddQuotes(std::string_view v) {
    return std::count(v.begin(), v.end(), '\'') % 2 || std::count(v.begin(), v.end(), '"') % 2;
}

// An empty name, or one holding a space, quote or '=', shows the attribute area was split in the
// wrong place.
bool malformedName(std::string_view name) {
    if (name.empty()) return true;
    for (const char c : name)
        if (c == ' ' || c == '\'' || c == '"' || c == '=') return true;
    return false;
}

// Bytes of 0x80 and above count as word bytes, so multibyte names stay whole in either encoding.
bool wordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// PHP words that take parentheses but are no functions.
bool languageWord(std::string_view w) {
    static constexpr std::string_view kWords[] = {
        "and",    "array",  "declare", "die",     "echo",     "elseif", "empty",   "eval",
        "exit",   "fn",     "for",     "foreach", "function", "if",     "include", "include_once",
        "isset",  "list",   "match",   "new",     "or",       "print",  "require", "require_once",
        "return", "switch", "unset",   "while",   "xor"};
    // Only w is lower-cased, and only ASCII letters, then compared with the lower-case list, so
    // "ISSET" matches.
    const auto sameIgnoringCase = [w](std::string_view word) {
        if (word.size() != w.size()) return false;
        for (std::size_t i = 0; i < w.size(); ++i) {
            const char c = w[i] >= 'A' && w[i] <= 'Z' ? static_cast<char>(w[i] - 'A' + 'a') : w[i];
            if (c != word[i]) return false;
        }
        return true;
    };
    return std::any_of(std::begin(kWords), std::end(kWords), sameIgnoringCase);
}

// One check of one text. m_found collects findings from every level in the order they are found.
// m_top, when not null, receives the top level's ReadResult.
class Checker {
public:
    Checker(std::string_view text, Encoding enc, const CheckOptions& options, ReadResult* top)
        : m_text(text), m_enc(enc), m_options(options), m_top(top) {}

    std::vector<Finding> run() {
        checkLevel(0, m_text.size(), kDedeSyntax, 0);
        // With nothing found, the LineIndex is never built.
        if (m_found.empty()) return {};
        const LineIndex lines(m_text, m_enc);
        for (auto& f : m_found) {
            f.place = lines.place(f.offset);
            if (f.relatedOffset != npos) f.relatedPlace = lines.place(f.relatedOffset);
        }
        // A stable sort keeps findings at the same offset in the order they were added.
        std::stable_sort(m_found.begin(), m_found.end(),
                         [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
        return std::move(m_found);
    }

private:
    void add(const char* rule, Severity sev, std::size_t offset, std::string message) {
        // The place is left empty here; run fills it once every level is done.
        m_found.push_back({rule, sev, offset, {}, std::move(message)});
    }
    void relate(std::size_t offset, std::string message) {
        // This amends the finding added last, so it must directly follow an add call.
        m_found.back().relatedOffset = offset;
        m_found.back().relatedMessage = std::move(message);
    }
    std::string u8(std::string_view bytes) const { return toUtf8(bytes, m_enc); }

    static std::string openTag(const Syntax& syn, std::string_view name) {
        return std::string(1, syn.open) + std::string(syn.space) + ":" + std::string(name) + syn.close;
    }
    static std::string closeTag(const Syntax& syn, std::string_view name) {
        return std::string(1, syn.open) + "/" + std::string(syn.space) + ":" + std::string(name) + syn.close;
    }

    // begin and end are offsets into m_text. readTags sees only that slice, so every position in r
    // is local and is shifted by begin when reported. top is true only at {dede:} levels, never at
    // [field:...] levels.
    void checkLevel(std::size_t begin, std::size_t end, const Syntax& syn, int depth) {
        const std::string_view text = m_text.substr(begin, end - begin);
        ReadResult r = readTags(text, syn);
        const bool top = syn.open == kDedeSyntax.open;

        // These are the spans of every read or skipped tag. A closing mark inside one of them
        // belongs to that tag and is not stray.
        std::vector<std::pair<std::size_t, std::size_t>> covered;
        covered.reserve(r.tags.size() + r.skipped.size());
        for (const auto& t : r.skipped) {
            covered.emplace_back(t.start, t.end);
            // A skipped tag is either too long, when its area exceeds kAttributeAreaLimit, or else
            // has an empty name.
            if (t.areaBytes > kAttributeAreaLimit)
                add("attr-too-long", Severity::Error, begin + t.start,
                    "属性区有 " + std::to_string(t.areaBytes) + " 字节（合并空白后），超过 " +
                        std::to_string(kAttributeAreaLimit) + " 字节：DedeCMS 不读这个标签，原样输出到页面");
            else
                add("empty-name", Severity::Error, begin + t.start,
                    "标签名为空：DedeCMS 不读这个标签，原样输出到页面");
        }
        // After a stop the rest of the slice is not parsed, so one error at the stop position
        // stands for everything after it.
        if (r.stop == Stop::NoEnd) {
            std::string msg = u8(openTag(syn, r.stopName)) + " 既没有 /" + syn.close + " 也没有 " +
                              u8(closeTag(syn, r.stopName)) +
                              "：DedeCMS 在这里停止解析，后面的标签都原样输出";
            add("no-end", Severity::Error, begin + r.stopPos, std::move(msg));
        } else if (r.stop == Stop::EmptyName) {
            add("empty-name", Severity::Error, begin + r.stopPos,
                "标签名为空：DedeCMS 在这里停止解析，后面的标签都原样输出");
        }

        for (const auto& t : r.tags) {
            covered.emplace_back(t.start, t.end);
            checkTag(text, begin, t, syn, top, depth);
        }

        // Closing tags outside every tag close nothing and stay in the page.
        const std::size_t limit = r.stop == Stop::None ? text.size() : r.stopPos;
        const std::size_t closePrefixSize = 2 + syn.space.size() + 1;  // "{/dede:"
        // Spans are sorted and the closing marks are walked in ascending order, as the early break
        // relies on. This lets ci only move forward: it skips spans that end at or before p. If
        // the next span starts at or before p, then p lies inside a tag.
        std::sort(covered.begin(), covered.end());
        std::size_t ci = 0;
        for (const std::size_t p : r.closeMarks) {
            if (p >= limit) break;
            while (ci < covered.size() && covered[ci].second <= p) ++ci;
            if (ci < covered.size() && covered[ci].first <= p) continue;
            std::size_t e = text.find(syn.close, p);
            // The message quotes the mark up to its closer. With no closer within 80 bytes it
            // quotes the prefix plus 16 bytes instead: for p=100 with "{/dede:" (7 bytes), e =
            // 100+7+16-1 = 122, clamped to the text end.
            if (e == npos || e - p > 80) e = std::min(text.size(), p + closePrefixSize + 16) - 1;
            add("stray-close", Severity::Warning, begin + p,
                "结束标签 " + u8(text.substr(p, e + 1 - p)) + " 没有对应的开始标签，原样输出到页面");
        }
        // Only depth 0 hands its read out. r is moved, so it must not be used after this line.
        if (depth == 0 && m_top) *m_top = std::move(r);
    }

    void checkTag(std::string_view text, std::size_t base, const Tag& t, const Syntax& syn, bool top,
                  int depth) {
        const std::size_t at = base + t.start;
        const auto shown = [&] { return u8(openTag(syn, t.searchName)); };
        // A self-closing tag whose /} was found only after a later tag swallowed all the text in
        // between.
        if (t.endedBy == TagEnd::SelfClose && t.laterTagBeforeEnd) {
            add("ended-by-later-tag", Severity::Warning, at,
                shown() + " 没有对应的 " + u8(closeTag(syn, t.searchName)) + "：它在后面另一个标签的 /" +
                    syn.close + " 处才结束，中间的文字都成了它的内容");
            relate(base + t.endMark, "它在这里结束");
        }
        // A tag ended by a closing tag that holds an opener of the same name was closed by the
        // inner tag's closer.
        if (t.endedBy == TagEnd::CloseTag && opensSameName(innerText(text, t), syn, t.searchName)) {
            add("ended-by-later-tag", Severity::Warning, at,
                shown() + " 里面又有同名标签：它在第一个 " + u8(closeTag(syn, t.searchName)) +
                    " 处结束，那是里面那个标签的结束标签（是不是少了它自己的结束标签？）");
            relate(base + t.endMark, "它在这里结束");
        }
        // The '/' sat right at the end of the attribute area, because attrEnd is selfCloseMark+1.
        // The closer cut the area, and a later closing tag ended the tag instead.
        if (t.endedBy == TagEnd::CloseTag && t.selfCloseMark != npos && t.selfCloseMark < t.endMark &&
            t.areaCutByClose && t.attrEnd == t.selfCloseMark + 1) {
            add("self-close-ignored", Severity::Warning, at,
                shown() + " 写成了自闭合，但后面没有别的标签，于是后面的 " + u8(closeTag(syn, t.searchName)) +
                    " 结束了它：中间的文字成了它的内容，/ 并入了最后一个属性值");
            relate(base + t.endMark, "结束它的标签");
        }

        const Attribute* function = nullptr;
        const Attribute* runphp = nullptr;
        // function and runphp are remembered but still go through the name and quote checks below;
        // only tagname skips them.
        for (const auto& a : t.attrs) {
            if (a.name == "function")
                function = &a;
            else if (a.name == "runphp")
                runphp = &a;
            else if (a.name == "tagname")
                continue;
            if (malformedName(a.name)) {
                add("bad-attr-name", Severity::Error, base + a.namePos,
                    "属性名“" + u8(a.name) + "”不正确（缺少 = 或引号不成对），这个属性读不到");
                continue;
            }
            // A quote of ' ' marks a value written without quotes.
            if (a.quote == ' ' && oddQuotes(a.value)) {
                add("unbalanced-quote", Severity::Error, base + a.valuePos,
                    "属性 " + u8(a.name) + " 的值“" + u8(a.value) + "”里的引号不成对");
                continue;
            }
            if (!a.unterminated) continue;
            const std::string_view after = text.substr(t.attrEnd, t.end - t.attrEnd);
            // An unterminated value has three possible causes. The close char cut the area and the
            // quote turns up after it. The tag ended at a /close inside the value. Otherwise it is
            // a plain missing quote, reported at the opening quote, at valuePos-1.
            if (t.areaCutByClose && after.find(a.quote) != npos)
                add("brace-in-value", Severity::Error, base + t.attrEnd,
                    std::string("属性 ") + u8(a.name) + " 的引号值里有 " + syn.close +
                        "：属性区在这里截断，后面的文字成了标签内容");
            else if (!t.areaCutByClose && t.endedBy == TagEnd::SelfClose)
                add("slash-brace-in-value", Severity::Error, base + t.endMark,
                    std::string("属性 ") + u8(a.name) + " 的引号值里有 /" + syn.close +
                        "（或缺少结束引号）：标签在这里就结束了");
            else
                add("unbalanced-quote", Severity::Error, base + a.valuePos - 1,
                    "属性 " + u8(a.name) + " 的引号没有闭合");
        }

        // An unterminated function value was already reported above, so its code is not checked.
        if (const Attribute* f = function; f && !f->unterminated) {
            if (!codeBalanced(f->value))
                add("bad-function", Severity::Warning, base + f->valuePos, "function 里的括号或引号不成对");
            checkFunctions(base + f->valuePos, f->value);
        }
        // Only the exact value "yes" counts. The inner text is then PHP, so name, attribute and
        // nesting checks are all skipped.
        if (const Attribute* rp = runphp; rp && rp->value == "yes") {
            if (!codeBalanced(innerText(text, t)))
                add("bad-function", Severity::Warning, base + t.innerBegin,
                    "runphp 代码里的括号或引号不成对");
            return;  // the inner text is PHP code
        }
        // At [field:...] levels the checks end here: handler knowledge applies only to {dede:}
        // tags.
        if (!top) return;

        const TagInfo* info = tagInfo(t.name);
        // php is checked before the lookup and returns, so its build and attributes are never
        // checked.
        if (t.name == "php") {
            add("php-tag", Severity::Warning, at,
                "{dede:php} 在多数网站默认是禁用的（需在后台开启 PHP 标签支持）");
            return;
        }
        if (!info) {
            add("unknown-tag", Severity::Warning, at, "DedeCMS 没有名为 " + u8(t.name) + " 的标签");
            return;
        }
        if (!(info->versions & versionBit(m_options.version))) {
            add("not-in-version", Severity::Warning, at,
                u8(t.name) + " 标签" + versionsPhrase(info->versions) + "，" +
                    std::string(dedeVersionLabel(m_options.version)) + " 没有这个标签");
            return;
        }
        checkAttributes(base, t, *info);

        if (t.name == "sql")
            if (const Attribute* q = t.attr("sql"))
                if (auto why = sqlRefusal(q->value); !why.empty())
                    add("sql-refused", Severity::Warning, base + q->valuePos,
                        "SQL 语句含有 " + why +
                            "，DedeCMS 的查询检查会拒绝它：生成的静态页正常，动态页面会显示 Safe Alert "
                            "并停止");

        // With no inner text, or at depth kMaxDepth (8), nothing is recursed into. Tags that are
        // neither ownTemplate nor fieldLoop are never entered.
        if (t.innerEnd <= t.innerBegin || depth >= kMaxDepth) return;
        if (info->ownTemplate) {
            checkLevel(base + t.innerBegin, base + t.innerEnd, kDedeSyntax, depth + 1);
        } else if (info->fieldLoop) {
            const std::string_view inner = innerText(text, t);
            // No dede-in-loop warning is given when the tag only ended at a later tag's /close. In
            // that case its inner text runs into following tags that ended-by-later-tag already
            // covers.
            if (!(t.endedBy == TagEnd::SelfClose && t.laterTagBeforeEnd))
                for (std::size_t p = inner.find("{dede:"); p != npos; p = inner.find("{dede:", p + 1))
                    add("dede-in-loop", Severity::Warning, base + t.innerBegin + p,
                        u8(t.name) + " 的循环内容只解析 [field:...]，这里的 {dede:...} 会原样输出到页面");
            checkLevel(base + t.innerBegin, base + t.innerEnd, kFieldSyntax, depth + 1);
        }
    }

    void checkAttributes(std::size_t base, const Tag& t, const TagInfo& info) {
        for (const auto& a : t.attrs) {
            // Each branch below ends with continue, so an attribute gets at most one finding. The
            // checks run in order: dead, build, list's row, then unknown.
            if (a.name == "tagname" || malformedName(a.name)) continue;
            if (isDeadAttr(info.handler, a.name)) {
                add("dead-attr", Severity::Warning, base + a.namePos,
                    u8(t.name) + " 标签的属性 " + u8(a.name) + " 在使用前就被覆盖了，不起作用");
                continue;
            }
            if (const VersionSet set = info.attrVersionSet(a.name); !(set & versionBit(m_options.version))) {
                add("not-in-version", Severity::Warning, base + a.namePos,
                    u8(a.name) + " " + versionsPhrase(set) + "效，" +
                        std::string(dedeVersionLabel(m_options.version)) + " 的 " + u8(t.name) +
                        " 标签不读这个属性");
                continue;
            }
            if (info.handler == "list" && a.name == "row") {
                add("list-row", Severity::Warning, base + a.namePos,
                    "list 标签不读 row，每页条数请用 pagesize");
                continue;
            }
            // Tags without a list, and attributes the engine reads for every tag, are never
            // reported as unknown.
            if (!info.hasAttrList || isCommonAttr(a.name)) continue;
            if (std::find(info.attrs.begin(), info.attrs.end(), a.name) != info.attrs.end()) continue;
            std::string_view nearest;
            std::size_t best = npos;
            // This keeps the nearest known name; on ties the first in the list wins.
            for (auto known : info.attrs)
                if (const std::size_t d = editDistance(a.name, known); d < best) best = d, nearest = known;
            // "orderby" is the usual slip where a handler sorts by "sort".
            if (a.name == "orderby" &&
                std::find(info.attrs.begin(), info.attrs.end(), "sort") != info.attrs.end())
                best = 1, nearest = "sort";
            // A near miss needs a distance of at most 2 that is also below the name's length.
            // "tittlelen" against "titlelen" gives d=1, and 1<9, so it counts. A 2-letter name 2
            // edits away does not.
            const bool close = best <= 2 && best < a.name.size();
            // A list derived without reading the handler may miss a name: only a near miss is worth a word.
            if (!info.verified && !close) continue;
            std::string msg = u8(t.name) + " 标签不读属性 " + u8(a.name);
            if (close) msg += "，是不是 " + std::string(nearest) + "？";
            add("unknown-attr", Severity::Warning, base + a.namePos, std::move(msg));
        }
    }

    // Every function the expression calls must exist where the page runs.
    void checkFunctions(std::size_t at, std::string_view code) {
        // pos is an offset within the function value, and at is the value's offset in the text.
        for (const auto& [name, pos] : calledFunctions(code)) {
            const FunctionInfo* fn = findFunction(name);
            // A function that needs no optional package and is not deprecated is fine. Otherwise
            // it may get both a package warning and a deprecation warning.
            if (fn && fn->optionalPackage().empty() && fn->deprecated.empty()) continue;
            const std::string shown = u8(name);
            if (!fn) {
                add("unknown-function", Severity::Error, at + pos,
                    shown + " 不是 PHP 或 DedeCMS 的函数，页面会出错");
                continue;
            }
            if (const std::string_view package = fn->optionalPackage(); !package.empty())
                add("unknown-function", Severity::Warning, at + pos,
                    shown + " 来自 PHP 的 " + std::string(fn->extension) + " 扩展（Debian 的 " +
                        std::string(package) + " 包），没有装这个扩展的主机上页面会出错");
            if (!fn->deprecated.empty())
                add("unknown-function", Severity::Warning, at + pos,
                    shown + " 从 PHP " + std::string(fn->deprecated) +
                        " 起已弃用，新版 PHP 会给出警告或不再提供");
        }
    }

    std::string_view m_text;
    Encoding m_enc;
    CheckOptions m_options;
    ReadResult* m_top;
    std::vector<Finding> m_found;
};

}  // namespace

// Finds every name( call in PHP code outside quoted strings. It leaves out methods, variables,
// new, function and fn declarations, and language words. Each call is returned with the byte
// offset of its name.
std::vector<std::pair<std::string_view, std::size_t>> calledFunctions(std::string_view code) {
    std::vector<std::pair<std::string_view, std::size_t>> out;
    char quote = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        // A word cannot start with a digit; such a start is skipped one byte at a time.
        if (!wordChar(c) || (c >= '0' && c <= '9')) continue;
        std::size_t end = i;
        while (end < code.size() && wordChar(code[end])) ++end;
        const std::string_view word = code.substr(i, end - i);
        std::size_t next = end;
        while (next < code.size() && (code[next] == ' ' || code[next] == '\t')) ++next;
        // What stands before the name: a method ("->", "::"), a variable ("$"), or "new".
        std::size_t before = i;
        while (before > 0 && (code[before - 1] == ' ' || code[before - 1] == '\t')) --before;
        const std::string_view head = code.substr(0, before);
        // Spaces or tabs may stand between the name and "->" or "::". The '$' must touch the name.
        const bool member = (i > 0 && code[i - 1] == '$') || head.ends_with("->") || head.ends_with("::") ||
                            head.ends_with("?->");
        std::size_t wordStart = before;
        while (wordStart > 0 && wordChar(code[wordStart - 1])) --wordStart;
        const std::string_view prevWord = code.substr(wordStart, before - wordStart);
        const bool constructed = prevWord == "new" || prevWord == "function" || prevWord == "fn";
        // Spaces or tabs may stand between the name and '('.
        if (next < code.size() && code[next] == '(' && !member && !constructed && !languageWord(word))
            out.emplace_back(word, i);
        // This jumps past the word so its tail is not scanned as a new word; the loop's ++i then
        // lands on end.
        i = end - 1;
    }
    return out;
}

std::vector<Finding> checkTemplate(std::string_view bytes, Encoding enc, const CheckOptions& options) {
    return Checker(bytes, enc, options, nullptr).run();
}

std::vector<Finding> checkTemplate(std::string_view bytes, Encoding enc, const CheckOptions& options,
                                   ReadResult& top) {
    // top is cleared first; checkLevel at depth 0 then moves the top level's read into it.
    top = ReadResult();
    return Checker(bytes, enc, options, &top).run();
}

const char* severityName(Severity s) {
    return s == Severity::Error ? "error" : "warning";
}

Tally tally(const std::vector<Finding>& findings) {
    Tally t;
    // Each finding counts as an error or otherwise as a warning.
    for (const auto& f : findings) (f.severity == Severity::Error ? t.errors : t.warnings)++;
    return t;
}

}  // namespace tavrin::dedecms

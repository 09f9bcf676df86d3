#include "site/dump_convert.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "site/php_serialized.h"
#include "text/system_error.h"

namespace tavrin::site {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPiece = 1 << 20;        // output gathered before it is written
constexpr std::size_t kHeadLimit = 4096;       // statement text read before its kind is known
constexpr std::size_t kCreateLimit = 4 << 20;  // longest CREATE TABLE statement taken in
constexpr std::size_t kMaxNotes = 200;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether an escape in a quoted value takes a byte of a non-ASCII character. The server's escape takes that
// one byte, splitting the character, so such a value cannot be decoded as it stands. Walked as the value
// was scanned: a character whole, an escape with the one byte after it.
bool escapesAHighByte(SiteEncoding site, std::string_view literal) {
    bool suspect = false;  // most values have no backslash before a high byte at all
    for (std::size_t k = literal.find('\\'); k != std::string_view::npos && k + 1 < literal.size();
         k = literal.find('\\', k + 1)) {
        if (static_cast<unsigned char>(literal[k + 1]) >= 0x80) {
            suspect = true;
            break;
        }
    }
    if (!suspect) return false;
    for (std::size_t k = 0; k < literal.size();) {
        const auto b = static_cast<unsigned char>(literal[k]);
        if (b == '\\') {
            if (k + 1 < literal.size() && static_cast<unsigned char>(literal[k + 1]) >= 0x80) return true;
            k += 2;
        } else if (b >= 0x80) {
            k += std::max<std::size_t>(1, siteCharLength(site, literal, k));
        } else {
            ++k;
        }
    }
    return false;
}

// How a dump's string values are escaped and what their bytes are.
enum class Connection { Site, Utf8, Binary };

// The charset names the converter turns into utf8 where they stand as words outside quotes.
std::optional<std::string_view> utf8NameFor(std::string_view lowerWord, bool afterNames) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"gbk", "utf8"},
        {"gb2312", "utf8"},
        {"big5", "utf8"},
        {"latin1", "utf8"},
        {"gbk_chinese_ci", "utf8_general_ci"},
        {"gb2312_chinese_ci", "utf8_general_ci"},
        {"big5_chinese_ci", "utf8_general_ci"},
        {"latin1_swedish_ci", "utf8_general_ci"},
        {"latin1_general_ci", "utf8_general_ci"},
        {"gbk_bin", "utf8_bin"},
        {"gb2312_bin", "utf8_bin"},
        {"big5_bin", "utf8_bin"},
        {"latin1_bin", "utf8_bin"},
    };
    for (const auto& [from, to] : kNames)
        if (lowerWord == from) return to;
    if (afterNames && (lowerWord == "binary" || lowerWord == "utf8mb4" || lowerWord == "utf8mb3"))
        return "utf8";
    return std::nullopt;
}

// Splits `body` at commas outside parentheses.
std::vector<std::string_view> splitTopLevel(std::string_view body) {
    std::vector<std::string_view> parts;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t k = 0; k < body.size(); ++k) {
        const char c = body[k];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && depth == 0) {
            parts.push_back(body.substr(start, k - start));
            start = k + 1;
        }
    }
    parts.push_back(body.substr(start));
    return parts;
}

std::string_view trimView(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The next word or quoted name at `pos` (skipping white space), without its quotes.
std::string nextName(std::string_view s, std::size_t& pos) {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
    if (pos >= s.size()) return {};
    if (s[pos] == '`') {
        const std::size_t end = s.find('`', pos + 1);
        if (end == std::string_view::npos) {  // a quote left open: the name runs to the end
            std::string name(s.substr(pos + 1));
            pos = s.size();
            return name;
        }
        std::string name(s.substr(pos + 1, end - pos - 1));
        pos = end + 1;
        return name;
    }
    const std::size_t start = pos;
    while (pos < s.size() &&
           (isWordChar(s[pos]) || s[pos] == '.' || static_cast<unsigned char>(s[pos]) >= 0x80))
        ++pos;
    return std::string(s.substr(start, pos - start));
}

// Every valid character decoded, each byte that starts none written as U+FFFD.
std::string decodeSiteLossy(SiteEncoding encoding, std::string_view bytes) {
    if (encoding == SiteEncoding::Gbk) return text::gb18030ToUtf8Lossy(bytes);
    std::string out;
    while (!bytes.empty()) {
        text::ConvertResult r = decodeSite(encoding, bytes);
        out += r.text;
        if (r.ok()) break;
        out += "\xEF\xBF\xBD";
        bytes.remove_prefix(*r.badOffset + 1);
    }
    return out;
}

// The value after a word such as CHARSET or COLLATE in `lowerText`, from `from` on.
std::string valueAfter(std::string_view lowerText, std::string_view word) {
    std::size_t at = 0;
    while ((at = lowerText.find(word, at)) != std::string_view::npos) {
        const bool startOk = at == 0 || !isWordChar(lowerText[at - 1]);
        std::size_t pos = at + word.size();
        at = pos;
        if (!startOk || (pos < lowerText.size() && isWordChar(lowerText[pos]))) continue;
        while (pos < lowerText.size() &&
               (std::isspace(static_cast<unsigned char>(lowerText[pos])) || lowerText[pos] == '='))
            ++pos;
        std::string v = nextName(lowerText, pos);
        if (!v.empty()) return v;
    }
    return {};
}

std::string charsetOf(std::string_view lowerText) {
    std::string cs = valueAfter(lowerText, "character set");
    if (cs.empty()) cs = valueAfter(lowerText, "charset");
    if (cs.empty()) {
        const std::string collation = valueAfter(lowerText, "collate");
        cs = collation.substr(0, collation.find('_'));
    }
    return cs;
}

std::size_t bytesPerChar(const std::string& charset) {
    if (charset == "utf8mb4") return 4;
    if (charset == "latin1" || charset == "binary" || charset == "ascii") return 1;
    if (charset == "gbk" || charset == "gb2312" || charset == "big5") return 2;
    return 3;
}

bool isSerializedColumn(const std::string& table, const std::string& column);

struct ColumnDef {
    ColumnInfo info;
    std::size_t chars = 0;       // declared length of char/varchar
    std::size_t fixedBytes = 0;  // key bytes of a number or date column
};

}  // namespace

namespace {

class DumpConverter {
public:
    DumpConverter(text::AtomicFile* sink, const DumpOptions& options, TableMap& tables, DumpResult& result)
        : m_sink(sink), m_options(options), m_tables(tables), m_result(result) {
        m_connection = options.verify ? Connection::Utf8 : Connection::Binary;
        m_explicitConnection = false;
        // A dump read back without the connection named would be taken in the server's default.
        if (!options.verify && !options.dedeBackup) put("SET NAMES utf8;\n");
    }

    // Reads what it can of `piece` and returns how many bytes it used; the rest (a character or escape cut
    // off at the end) comes again with the next piece.
    std::size_t feed(std::string_view piece, bool last);
    bool failed() const { return m_failed; }
    void finish();

private:
    enum class State { Normal, Literal, Identifier, LineComment, BlockComment };
    enum class Kind { Unknown, Insert, CreateTable, SetNames, Other };

    void put(std::string_view bytes);
    void putNormal(std::string_view bytes);
    void flushNormal();
    enum class CharsetNames { Replace, Keep };
    void flushPending(CharsetNames names);
    void endStatement();
    void classify();
    void parseCreateTable();
    void startValues(std::string_view afterValues);
    void literalDone();
    std::size_t scanGbLiteral(std::string_view piece, std::size_t from, bool last, bool& closed) const;
    std::string decodeValue(std::string_view raw, const ColumnInfo* column, std::size_t columnIndex);
    std::string unescape(std::string_view raw) const;
    std::string escape(std::string_view text) const;
    void note(std::string text);
    bool byteWise() const { return m_connection == Connection::Binary || m_options.dedeBackup; }
    // The plan's reading of a mysqldump file: the quoted values are passed over (see literalDone).
    bool discardsValues() const { return !m_sink && !m_options.verify && !m_options.dedeBackup; }

    text::AtomicFile* m_sink;
    const DumpOptions& m_options;
    TableMap& m_tables;
    DumpResult& m_result;
    Connection m_connection;
    bool m_explicitConnection;

    State m_state = State::Normal;
    Kind m_kind = Kind::Unknown;
    char m_quote = 0;
    std::string m_head;     // the statement's text outside quotes, while its kind matters
    std::string m_pending;  // text outside quotes not yet written (charset names are replaced in it)
    std::string m_literal;  // the current quoted value, still escaped
    std::string m_out;      // output not yet handed to the sink
    text::StreamConverter m_gbDecoder{text::StreamConverter::Direction::Gb18030ToUtf8};
    std::string m_table;           // the INSERT's table
    std::vector<int> m_columnMap;  // INSERT column positions -> table columns (empty: in order)
    bool m_inValues = false;
    int m_depth = 0;
    std::size_t m_column = 0;
    std::size_t m_row = 0;
    std::uint64_t m_lineBytes = 0, m_line = 1;
    bool m_sawDumpHeader = false, m_sawDumpEnd = false;
    std::string m_commentHead;  // the start of the line comment being read, however the reads cut it
    std::uint64_t m_statementStart = 0, m_offset = 0;
    bool m_failed = false;
};

void DumpConverter::note(std::string text) {
    if (m_result.notes.size() < kMaxNotes)
        m_result.notes.push_back(std::move(text));
    else if (m_result.notes.size() == kMaxNotes)
        m_result.notes.push_back("……（更多说明从略）");
}

void DumpConverter::put(std::string_view bytes) {
    // Lines are counted on the output, as DedeCMS reads it back.
    for (std::size_t k = 0; m_options.dedeBackup && k < bytes.size();) {
        const void* nl = std::memchr(bytes.data() + k, '\n', bytes.size() - k);
        const std::size_t end =
            nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data()) : bytes.size();
        m_lineBytes += end - k;
        if (!nl) break;
        if (m_options.dedeBackup && m_lineBytes + 1 > kDedeLineLimit)
            m_result.problems.push_back("第 " + std::to_string(m_line) + " 行转换后有 " +
                                        std::to_string(m_lineBytes + 1) +
                                        " 字节, 超过 DedeCMS 还原时每行 512 KB 的上限");
        m_lineBytes = 0;
        ++m_line;
        k = end + 1;
    }
    m_result.bytesOut += bytes.size();
    if (m_options.verify) return;
    m_out.append(bytes);
    if (m_out.size() >= kPiece) {
        if (!m_sink) {
            m_out.clear();
            return;
        }
        if (m_sink && !m_sink->write(m_out)) m_failed = true;
        m_out.clear();
    }
}

// Text outside quotes: decoded (a name or comment may hold the site's characters) and with the charset
// names of the source replaced by utf8.
void DumpConverter::putNormal(std::string_view bytes) {
    m_pending.append(bytes);
}

void DumpConverter::flushNormal() {
    flushPending(CharsetNames::Replace);
}

void DumpConverter::flushPending(CharsetNames names) {
    if (m_pending.empty()) return;
    std::string decoded;
    const bool plainAscii = std::all_of(m_pending.begin(), m_pending.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plainAscii || m_connection == Connection::Utf8) {
        decoded = std::move(m_pending);
    } else {
        text::ConvertResult r = decodeSite(m_options.site, m_pending);
        if (!r.ok()) {
            note("第 " + std::to_string(m_line) + " 行: 语句中有不是有效 " + encodingName(m_options.site) +
                 " 的字节, 以替换字符写出");
            decoded = decodeSiteLossy(m_options.site, m_pending);
        } else {
            decoded = std::move(r.text);
        }
    }
    m_pending.clear();
    if (m_options.verify || names == CharsetNames::Keep) {
        put(decoded);
        return;
    }
    // Replace charset names standing as words.
    std::string out;
    out.reserve(decoded.size());
    std::size_t k = 0;
    while (k < decoded.size()) {
        if (!isWordChar(decoded[k])) {
            out += decoded[k++];
            continue;
        }
        const std::size_t start = k;
        while (k < decoded.size() && isWordChar(decoded[k])) ++k;
        const std::string_view word(decoded.data() + start, k - start);
        if (word.size() > 20 || !std::isalpha(static_cast<unsigned char>(word[0]))) {
            out.append(word);
            continue;
        }
        // "SET NAMES x": x becomes utf8 whatever it was.
        std::size_t back = out.size();
        while (back > 0 && out[back - 1] == ' ') --back;
        const bool afterNames = back >= 5 && lower(std::string_view(out).substr(back - 5, 5)) == "names";
        const auto replacement = utf8NameFor(lower(word), afterNames);
        out.append(replacement ? *replacement : word);
    }
    put(out);
}

void DumpConverter::classify() {
    if (m_kind != Kind::Unknown) return;
    const std::string text = lower(trimView(m_head));
    // Executable comments (/*!40101 ... */) carry statements too.
    std::string_view s = text;
    if (s.substr(0, 3) == "/*!") {
        std::size_t p = 3;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
        s = trimView(s.substr(p));
    }
    auto startsWord = [&](std::string_view w) {
        return s.substr(0, w.size()) == w && (s.size() == w.size() || !isWordChar(s[w.size()]));
    };
    if (startsWord("insert") || startsWord("replace")) {
        m_kind = Kind::Insert;
    } else if (startsWord("create") && s.find("table") != std::string_view::npos && s.find("table") < 40) {
        m_kind = Kind::CreateTable;
    } else if (const std::string_view rest = startsWord("set") ? trimView(s.substr(3)) : std::string_view();
               rest.substr(0, 5) == "names" && (rest.size() == 5 || !isWordChar(rest[5]))) {
        m_kind = Kind::SetNames;
    } else if ((s.size() > 12 && !(startsWord("create") && s.size() < 45)) ||
               text.find(';') != std::string::npos) {
        // Not before the head is long enough that more of it cannot change the answer: "table" may still
        // come within the first 40 characters of a CREATE.
        m_kind = Kind::Other;
    }
}

void DumpConverter::startValues(std::string_view afterValues) {
    // The INSERT's table and its column list.
    const std::string headLower = lower(m_head);
    std::size_t pos = headLower.find("into");
    pos = pos == std::string::npos ? 0 : pos + 4;
    m_table = nextName(m_head, pos);
    m_columnMap.clear();
    const std::size_t valuesAt = m_head.size() - afterValues.size();
    const std::size_t open = m_head.find('(', pos);
    const auto table = m_tables.find(m_table);
    if (open != std::string::npos && open < valuesAt && table != m_tables.end()) {
        const std::size_t close = m_head.find(')', open);
        for (std::string_view name :
             splitTopLevel(std::string_view(m_head).substr(open + 1, close - open - 1))) {
            std::size_t p = 0;
            const std::string n = lower(nextName(trimView(name), p));
            int index = -1;
            for (std::size_t c = 0; c < table->second.columns.size(); ++c)
                if (table->second.columns[c].name == n) index = static_cast<int>(c);
            m_columnMap.push_back(index);
        }
    }
    m_inValues = true;
    m_depth = 0;
    m_column = 0;
    for (char c : afterValues) {
        if (c == '(' && ++m_depth == 1)
            m_column = 0, ++m_row;
        else if (c == ')')
            --m_depth;
        else if (c == ',' && m_depth == 1)
            ++m_column;
    }
}

void DumpConverter::parseCreateTable() {
    const std::string_view head = m_head;
    const std::string headLower = lower(head);
    std::size_t pos = headLower.find("table");
    if (pos == std::string::npos) return;
    pos += 5;
    std::string name = nextName(head, pos);
    if (lower(name) == "if") {  // IF NOT EXISTS
        pos = headLower.find("exists", pos);
        if (pos == std::string::npos) return;
        pos += 6;
        name = nextName(head, pos);
    }
    const std::size_t open = head.find('(', pos);
    if (open == std::string_view::npos) return;
    int depth = 0;
    std::size_t close = open;
    for (std::size_t k = open; k < head.size(); ++k) {
        if (head[k] == '(')
            ++depth;
        else if (head[k] == ')' && --depth == 0) {
            close = k;
            break;
        }
    }
    const std::string options = lower(head.substr(close + 1));
    const std::string tableCharset = charsetOf(options);
    const bool myIsam = valueAfter(options, "engine") == "myisam" || valueAfter(options, "type") == "myisam";
    ++m_result.createTables;

    std::vector<ColumnDef> defs;
    std::vector<std::string_view> keys;
    for (std::string_view item : splitTopLevel(head.substr(open + 1, close - open - 1))) {
        item = trimView(item);
        if (item.empty()) continue;
        std::size_t w = 0;
        const std::string first = lower(nextName(item, w));
        if (item[0] != '`' && item[0] != '"' &&
            (first == "primary" || first == "key" || first == "index" || first == "unique" ||
             first == "fulltext" || first == "spatial" || first == "constraint" || first == "foreign" ||
             first == "check")) {
            keys.push_back(item);
            continue;
        }
        std::size_t p = 0;
        ColumnDef def;
        def.info.name = lower(nextName(item, p));
        const std::string rest = lower(trimView(item.substr(p)));
        std::size_t q = 0;
        const std::string type = nextName(rest, q);
        const bool textType = type == "char" || type == "varchar" || type.find("text") != std::string::npos ||
                              type == "enum" || type == "set";
        def.info.binary = type.find("blob") != std::string::npos || type == "binary" || type == "varbinary";
        if (textType) {
            const std::string cs = charsetOf(rest);
            def.info.charset = cs.empty() ? tableCharset : cs;
            if (rest.find(" binary") != std::string::npos && cs.empty() && def.info.charset.empty())
                def.info.binary = true;
        }
        if (const std::size_t paren = rest.find('('); paren != std::string::npos && paren < rest.find(' '))
            def.chars = std::strtoul(rest.c_str() + paren + 1, nullptr, 10);
        if (type == "tinyint")
            def.fixedBytes = 1;
        else if (type == "smallint")
            def.fixedBytes = 2;
        else if (type == "mediumint" || type == "date")
            def.fixedBytes = 3;
        else if (type == "int" || type == "integer" || type == "float" || type == "timestamp")
            def.fixedBytes = 4;
        else if (type == "bigint" || type == "double" || type == "datetime")
            def.fixedBytes = 8;
        else if (type == "char" || type == "varchar" || type == "binary" || type == "varbinary")
            def.fixedBytes = 0;
        if (def.info.charset == "latin1" && m_connection == Connection::Utf8 && !m_options.verify)
            note("表 " + name + " 的列 " + def.info.name + " 是 latin1: 其中的字节按 " +
                 encodingName(m_options.site) + " 读出");
        defs.push_back(std::move(def));
    }

    // Keys that will not fit once each character may take three bytes.
    const std::size_t limit = myIsam ? kMyIsamKeyLimit : 3072;
    for (std::string_view key : keys) {
        const std::string k = lower(key);
        if (k.rfind("fulltext", 0) == 0 || k.rfind("spatial", 0) == 0 || k.rfind("constraint", 0) == 0 ||
            k.rfind("foreign", 0) == 0)
            continue;
        const std::size_t kOpen = key.find('(');
        const std::size_t kClose = key.rfind(')');
        if (kOpen == std::string_view::npos || kClose == std::string_view::npos || kClose < kOpen) continue;
        std::size_t bytes = 0;
        for (std::string_view part : splitTopLevel(key.substr(kOpen + 1, kClose - kOpen - 1))) {
            part = trimView(part);
            std::size_t p = 0;
            const std::string col = lower(nextName(part, p));
            std::size_t prefix = 0;
            if (const std::size_t paren = part.find('(', p); paren != std::string_view::npos)
                prefix = std::strtoul(std::string(part.substr(paren + 1)).c_str(), nullptr, 10);
            for (const ColumnDef& d : defs) {
                if (d.info.name != col) continue;
                if (!d.info.charset.empty()) {
                    const std::size_t per =
                        bytesPerChar(d.info.charset) >= 3 ? bytesPerChar(d.info.charset) : 3;
                    bytes += (prefix ? prefix : d.chars) * per;
                } else {
                    bytes += prefix ? prefix : (d.fixedBytes ? d.fixedBytes : d.chars);
                }
            }
        }
        if (bytes > limit)
            m_result.problems.push_back("表 " + name + " 的索引 " +
                                        std::string(trimView(key.substr(0, kOpen))) + " 转为 utf8 后长 " +
                                        std::to_string(bytes) + " 字节, 超过 " +
                                        (myIsam ? "MyISAM" : "InnoDB") + " 的上限 " + std::to_string(limit));
    }
    TableInfo info;
    for (ColumnDef& d : defs) info.columns.push_back(std::move(d.info));
    m_tables[name] = std::move(info);
}

void DumpConverter::endStatement() {
    classify();
    if (m_kind == Kind::SetNames) {
        std::string t = lower(m_head);
        std::size_t pos = t.find("names") + 5;
        std::string names = nextName(t, pos);
        if (!names.empty() && (names[0] == '\'' || names[0] == '"')) names = names.substr(1);
        m_result.connection = names;
        m_explicitConnection = true;
        if (names == "utf8" || names == "utf8mb4" || names == "utf8mb3") {
            m_connection = Connection::Utf8;
        } else if (names == "binary") {
            m_connection = Connection::Binary;
        } else if ((m_options.site == SiteEncoding::Gbk &&
                    (names == "gbk" || names == "gb2312" || names == "gb18030")) ||
                   (m_options.site == SiteEncoding::Big5 && names == "big5")) {
            m_connection = Connection::Site;
        } else if (!m_options.verify) {
            m_result.error = "数据库备份的连接字符集 “" + names +
                             "” 无法处理 (可处理: " + (m_options.site == SiteEncoding::Gbk ? "gbk" : "big5") +
                             ", utf8, utf8mb4, binary)";
            m_failed = true;
        }
    } else if (m_kind == Kind::CreateTable) {
        parseCreateTable();
    }
    if (m_kind == Kind::Insert) ++m_result.inserts;
    ++m_result.statements;
    m_head.clear();
    m_kind = Kind::Unknown;
    m_inValues = false;
    m_statementStart = m_offset;
}

std::string DumpConverter::unescape(std::string_view raw) const {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
        char c = raw[k];
        if (m_connection == Connection::Site && !byteWise() && static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t len = siteCharLength(m_options.site, raw, k);
            out.append(raw, k, len);
            k += len - 1;
            continue;
        }
        if (c == m_quote && k + 1 < raw.size() && raw[k + 1] == m_quote) {
            out += c;
            ++k;
            continue;
        }
        if (c != '\\' || k + 1 >= raw.size()) {
            out += c;
            continue;
        }
        c = raw[++k];
        switch (c) {
            case '0':
                out += '\0';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'Z':
                out += '\x1A';
                break;
            case '%':
            case '_':
                out += '\\';
                out += c;
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string DumpConverter::escape(std::string_view text) const {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\0':
                out += "\\0";
                break;
            // Line breaks are escaped in DedeCMS's backups too, so that each statement keeps to its line.
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\x1A':
                out += "\\Z";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string DumpConverter::decodeValue(std::string_view raw, const ColumnInfo* column,
                                       std::size_t columnIndex) {
    const std::string where =
        "表 " + m_table + " 第 " + std::to_string(m_row) + " 行" +
        (column ? " 列 " + column->name : " 第 " + std::to_string(columnIndex + 1) + " 个值");
    const bool serialized = column && isSerializedColumn(m_table, column->name);
    std::string bytes = unescape(raw);
    std::string utf8;
    if (column && column->binary) {
        return escape(bytes);
    }
    const bool latin1 = column && column->charset == "latin1";
    if (m_connection == Connection::Utf8) {
        if (!text::isValidUtf8(bytes)) {
            note(where + ": 不是有效的 UTF-8");
            return escape(text::gb18030ToUtf8Lossy(bytes));
        }
        if (latin1 && !m_options.verify) {
            const auto original = latin1Bytes(bytes);
            if (!original) {
                note(where + ": latin1 列中有 latin1 以外的字符, 原样保留");
                utf8 = std::move(bytes);
            } else {
                bytes = *original;
            }
        } else {
            utf8 = std::move(bytes);
        }
    }
    if (utf8.empty() && !bytes.empty()) {
        if (m_connection == Connection::Site && latin1) {
            // The site's bytes of a latin1 column came through the site's encoding as the characters
            // latin1 gave them: back to those bytes first.
            text::ConvertResult r = decodeSite(m_options.site, bytes);
            const auto original = r.ok() ? latin1Bytes(r.text) : std::nullopt;
            if (original) bytes = *original;
        }
        text::ConvertResult r = decodeSite(m_options.site, bytes);
        if (!r.ok()) {
            note(where + ": 第 " + std::to_string(*r.badOffset) + " 字节处不是有效的 " +
                 encodingName(m_options.site) + ", 该处以替换字符写出");
            utf8 = decodeSiteLossy(m_options.site, bytes);
        } else {
            utf8 = std::move(r.text);
        }
    }
    if (serialized && !utf8.empty()) {
        const auto recounted = reserializeUtf8(
            utf8, m_options.verify ? std::nullopt : std::optional<SiteEncoding>(m_options.site));
        if (recounted) {
            utf8 = *recounted;
            ++m_result.serializedRecounted;
        } else {
            note(where + ": 序列化的值无法读取" + (m_options.verify ? "" : ", 按文字转换"));
        }
    }
    return escape(utf8);
}

bool isSerializedColumn(const std::string& table, const std::string& column) {
    auto endsWith = [&](std::string_view tail) {
        return table.size() >= tail.size() &&
               table.compare(table.size() - tail.size(), tail.size(), tail) == 0;
    };
    return (endsWith("arcmulti") && column == "attstr") ||
           (endsWith("multiserv_config") && column == "rminfo");
}

void DumpConverter::literalDone() {
    if (m_kind == Kind::Unknown) classify();
    if (m_kind == Kind::CreateTable) m_head += "''";
    // A quoted value parts the words around it: SET NAMES b'…'ig5 does not name big5.
    if (m_kind == Kind::SetNames) m_head += ' ';
    const bool value = m_kind == Kind::Insert && m_inValues && m_depth >= 1;
    const ColumnInfo* column = nullptr;
    if (value) {
        ++m_result.values;
        const auto table = m_tables.find(m_table);
        if (table != m_tables.end()) {
            std::size_t index = m_column;
            if (!m_columnMap.empty())
                index = m_column < m_columnMap.size() && m_columnMap[m_column] >= 0
                            ? static_cast<std::size_t>(m_columnMap[m_column])
                            : SIZE_MAX;
            if (index < table->second.columns.size()) column = &table->second.columns[index];
        }
    }
    const bool special = column && (column->binary || column->charset == "latin1" ||
                                    isSerializedColumn(m_table, column->name));
    std::string converted;
    if (discardsValues()) {
        // The plan's reading of a mysqldump file: what matters before writing is the dump's structure (its
        // encoding, its end, its keys); the values are converted, and any trouble with them noted, by the
        // run.
        m_literal.clear();
        return;
    }
    if (!special && m_connection == Connection::Site && !m_options.dedeBackup &&
        m_options.site == SiteEncoding::Gbk && !m_options.verify &&
        !escapesAHighByte(m_options.site, m_literal)) {
        // The common case, straight into the output: escapes are ASCII and the site's characters were kept
        // whole, so the quoted text decodes as it stands.
        const std::size_t mark = m_out.size();
        bool invalid = false;
        m_out += m_quote;
        const std::size_t used = m_gbDecoder.convert(m_literal, m_out, true, invalid);
        if (!invalid && used == m_literal.size()) {
            m_out += m_quote;
            m_result.bytesOut += m_out.size() - mark;
            m_literal.clear();
            if (m_out.size() >= kPiece) put({});
            return;
        }
        m_out.resize(mark);
    }
    if (m_options.verify) {
        if (special)
            converted = decodeValue(m_literal, column, m_column);
        else if (!text::isValidUtf8(m_literal))
            note("第 " + std::to_string(m_line) + " 行: 不是有效的 UTF-8");
    } else if (!special && m_connection == Connection::Utf8 && text::isValidUtf8(m_literal)) {
        converted = std::move(m_literal);
    } else if (!special && m_connection == Connection::Site && !m_options.dedeBackup &&
               !escapesAHighByte(m_options.site, m_literal)) {
        // Escapes are ASCII and the site's characters were kept whole: the quoted text decodes as it stands.
        text::ConvertResult r = decodeSite(m_options.site, m_literal);
        converted = r.ok() ? std::move(r.text) : decodeValue(m_literal, column, m_column);
    } else {
        converted = decodeValue(m_literal, column, m_column);
    }
    if (!m_options.verify) {
        put(std::string_view(&m_quote, 1));
        put(converted);
        put(std::string_view(&m_quote, 1));
    }
    m_literal.clear();
}

// The quoted text of a GBK dump from `from` (a character's start) on, the site's characters taken whole:
// where it stops (at the closing quote with `closed` set, or where the piece ends or cuts a character or an
// escape off). A quote is never a GBK trail byte, a backslash may be: one that follows an odd number of bytes
// 0x81-0xFE (counted back to a byte outside that range or to a character's start) is the second byte of a
// character, one that follows an even number starts an escape. So only the bytes before a backslash are
// looked at, not every character.
std::size_t DumpConverter::scanGbLiteral(std::string_view piece, std::size_t from, bool last,
                                         bool& closed) const {
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t n = piece.size();
    const auto quote = static_cast<unsigned char>(m_quote);
    auto isLead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    // Whether the byte at `at` ends a character that started before it, `start` being a character's start
    // and nothing between holding a backslash or a quote.
    auto secondByte = [&](std::size_t start, std::size_t at) {
        std::size_t run = 0;
        while (at - run > start && isLead(p[at - run - 1])) ++run;
        return run % 2 == 1;
    };
    std::size_t end = from, quoteAt = from;
    bool quoteKnown = false;
    while (end < n) {
        if (!quoteKnown || quoteAt < end) {
            quoteKnown = true;
            const void* q = std::memchr(p + end, quote, n - end);
            quoteAt = q ? static_cast<std::size_t>(static_cast<const unsigned char*>(q) - p) : n;
        }
        const void* e = std::memchr(p + end, '\\', quoteAt - end);
        if (e) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char*>(e) - p);
            if (secondByte(end, at)) {
                end = at + 1;
                continue;
            }
            if (at + 1 >= n) return at;  // an escape cut off
            end = at + 2;
            continue;
        }
        if (quoteAt == n) {
            // No quote in the rest of the piece: stop before a lead byte whose second byte is still to come.
            if (n > end && p[n - 1] >= 0x80 && !secondByte(end, n - 1)) return n - 1;
            return n;
        }
        if (quoteAt + 1 >= n && !last) return quoteAt;  // a doubled quote may follow
        if (quoteAt + 1 < n && p[quoteAt + 1] == quote) {
            end = quoteAt + 2;
            continue;
        }
        closed = true;
        return quoteAt;
    }
    return end;
}

std::size_t DumpConverter::feed(std::string_view piece, bool last) {
    std::size_t k = 0;
    const std::size_t n = piece.size();
    while (k < n && !m_failed) {
        const char c = piece[k];
        switch (m_state) {
            case State::Normal: {
                if ((c == '-' || c == '/') && k + 2 >= n && !last) return k;  // may start a comment
                if (c == '\'' || c == '"') {
                    flushNormal();
                    if (m_kind == Kind::Unknown) classify();
                    // A statement's kind is told by its words before the first quoted value: words after it
                    // (SET NA'...'MES binary) do not make it one the conversion acts on.
                    if (m_kind == Kind::Unknown) m_kind = Kind::Other;
                    if (m_kind == Kind::Insert && !m_inValues) {
                        const std::string l = lower(m_head);
                        std::size_t v = l.find("values");
                        if (v == std::string::npos) v = l.find("value");
                        if (v != std::string::npos)
                            startValues(std::string_view(m_head).substr(
                                v + (l.compare(v, 6, "values") == 0 ? 6 : 5)));
                    }
                    m_state = State::Literal;
                    m_quote = c;
                    ++k;
                    continue;
                }
                if (c == '`') {
                    flushNormal();
                    m_state = State::Identifier;
                    if (!m_inValues) m_head += c;
                } else if (c == '#' || (c == '-' && k + 1 < n && piece[k + 1] == '-' &&
                                        m_head.find_first_not_of(" \t\r\n") == std::string::npos)) {
                    m_state = State::LineComment;
                    m_commentHead.clear();
                } else if (c == '/' && k + 1 < n && piece[k + 1] == '*' &&
                           !(k + 2 < n && piece[k + 2] == '!')) {
                    m_state = State::BlockComment;
                    putNormal("/*");
                    k += 2;
                    continue;
                } else if (c == ';') {
                    putNormal(";");
                    flushNormal();
                    m_offset += 1;
                    endStatement();
                    ++k;
                    continue;
                }
                if (m_state != State::Normal) {
                    putNormal(std::string_view(&c, 1));
                    ++k;
                    continue;
                }
                // A run of plain statement text.
                std::size_t end = k;
                while (end < n) {
                    const char d = piece[end];
                    if (d == '\'' || d == '"' || d == '`' || d == '#' || d == ';' || d == '-' || d == '/')
                        break;
                    if (m_inValues) {
                        if (d == '(' && ++m_depth == 1)
                            m_column = 0, ++m_row;
                        else if (d == ')')
                            --m_depth;
                        else if (d == ',' && m_depth == 1)
                            ++m_column;
                    }
                    ++end;
                }
                if (end == k) end = k + 1;  // the stop character itself is plain text here
                const std::string_view run = piece.substr(k, end - k);
                putNormal(run);
                if (!m_inValues) {
                    if (m_kind == Kind::CreateTable ? m_head.size() < kCreateLimit
                                                    : m_head.size() < kHeadLimit)
                        m_head.append(run);
                    // Told early only at the end of a word: a word cut by the read is not yet the word.
                    if (m_kind == Kind::Unknown && m_head.size() >= 64 && !isWordChar(m_head.back()))
                        classify();
                    if (m_kind == Kind::Insert && m_head.size() >= kHeadLimit) {
                        const std::string l = lower(m_head);
                        if (const std::size_t v = l.find("values"); v != std::string::npos)
                            startValues(std::string_view(m_head).substr(v + 6));
                    }
                }
                if (m_pending.size() >= kPiece) flushNormal();
                m_offset += end - k;
                k = end;
                continue;
            }
            case State::Literal: {
                // Up to the closing quote; an escape takes the next byte, and outside a byte-wise dump a
                // double-byte character is taken whole (its trail byte may be a backslash or a quote).
                std::size_t end = k, quoteAt = 0;
                bool closed = false, quoteKnown = false;
                const bool whole = !byteWise() && m_connection == Connection::Site;
                const bool big5 = m_options.site == SiteEncoding::Big5;
                const bool fast = whole && !big5;
                if (fast) end = scanGbLiteral(piece, k, last, closed);
                while (!fast && end < n) {
                    if (!whole) {
                        // Bytes stand for themselves: straight to the next quote or backslash.
                        if (!quoteKnown || quoteAt < end) {
                            const void* q = std::memchr(piece.data() + end, m_quote, n - end);
                            quoteAt =
                                q ? static_cast<std::size_t>(static_cast<const char*>(q) - piece.data()) : n;
                            quoteKnown = true;
                        }
                        const void* e = std::memchr(piece.data() + end, '\\', quoteAt - end);
                        end = e ? static_cast<std::size_t>(static_cast<const char*>(e) - piece.data())
                                : quoteAt;
                        if (end >= n) break;
                    }
                    const auto b = static_cast<unsigned char>(piece[end]);
                    if (b != '\\' && b != static_cast<unsigned char>(m_quote) && (b < 0x80 || !whole)) {
                        ++end;
                        continue;
                    }
                    if (b == '\\') {
                        if (end + 1 >= n) break;
                        end += 2;
                        continue;
                    }
                    if (b >= 0x80) {
                        // A lead byte takes its trail byte along, whatever that is: a backslash or a quote
                        // there is part of the character.
                        if (end + 1 >= n) break;
                        const auto t = static_cast<unsigned char>(piece[end + 1]);
                        const bool pair =
                            b >= 0x81 && b <= 0xFE &&
                            (big5 ? (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE)
                                  : (t >= 0x40 && t <= 0xFE && t != 0x7F) || (t >= 0x30 && t <= 0x39));
                        end += pair ? 2 : 1;
                        continue;
                    }
                    if (b == static_cast<unsigned char>(m_quote)) {
                        if (end + 1 >= n && !last) break;
                        if (end + 1 < n && piece[end + 1] == m_quote) {
                            end += 2;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    ++end;
                }
                if (!discardsValues()) m_literal.append(piece, k, end - k);
                m_offset += end - k;
                if (closed) {
                    literalDone();
                    m_state = State::Normal;
                    m_offset += 1;
                    k = end + 1;
                    continue;
                }
                if (end < n && !last) return end;  // a character cut at the end of the piece
                k = end;
                if (end < n) {  // the last piece ends inside an escape or a character
                    if (!discardsValues()) m_literal.append(piece, end, n - end);
                    return n;
                }
                continue;
            }
            case State::Identifier: {
                const std::size_t end = piece.find('`', k);
                const std::size_t stop = end == std::string_view::npos ? n : end + 1;
                if (end == std::string_view::npos) {
                    putNormal(piece.substr(k));
                } else {
                    // A name is decoded on its own: a lead byte at its end must not take the closing quote
                    // as its trail byte.
                    // A quoted name is a name, never a charset: a column called `gbk` keeps its name.
                    putNormal(piece.substr(k, end - k));
                    flushPending(CharsetNames::Keep);
                    putNormal("`");
                }
                if (m_head.size() < kCreateLimit && !m_inValues) m_head.append(piece.substr(k, stop - k));
                m_offset += stop - k;
                if (end != std::string_view::npos) m_state = State::Normal;
                k = stop;
                continue;
            }
            case State::LineComment: {
                const std::size_t end = piece.find('\n', k);
                const std::size_t stop = end == std::string_view::npos ? n : end + 1;
                const std::string_view text = piece.substr(k, stop - k);
                if (m_commentHead.size() < 32)
                    m_commentHead.append(text.substr(0, 32 - m_commentHead.size()));
                const std::string l = lower(m_commentHead);
                if (l.rfind("- dump completed", 0) == 0) m_sawDumpEnd = true;
                if (l.rfind("- mysql dump", 0) == 0 || l.rfind("- mariadb dump", 0) == 0)
                    m_sawDumpHeader = true;
                putNormal(text);
                m_offset += stop - k;
                if (end != std::string_view::npos) m_state = State::Normal;
                k = stop;
                continue;
            }
            case State::BlockComment: {
                const std::size_t end = piece.find("*/", k);
                if (end == std::string_view::npos && !last && piece.back() == '*') {
                    // The end may be cut between its two characters: the star waits for the next read.
                    putNormal(piece.substr(k, n - 1 - k));
                    m_offset += n - 1 - k;
                    return n - 1;
                }
                const std::size_t stop = end == std::string_view::npos ? n : end + 2;
                putNormal(piece.substr(k, stop - k));
                m_offset += stop - k;
                if (end != std::string_view::npos) m_state = State::Normal;
                k = stop;
                continue;
            }
        }
    }
    return n;
}

void DumpConverter::finish() {
    if (m_failed) return;
    flushNormal();
    if (m_state == State::Literal || m_state == State::Identifier || m_state == State::BlockComment) {
        m_result.error = "数据库备份不完整: 在一个未结束的" +
                         std::string(m_state == State::Literal      ? "字符串"
                                     : m_state == State::Identifier ? "名字"
                                                                    : "注释") +
                         "中结束 (约第 " + std::to_string(m_line) + " 行)";
        return;
    }
    if (!std::all_of(m_head.begin(), m_head.end(),
                     [](char c) { return std::isspace(static_cast<unsigned char>(c)); })) {
        m_result.error = "数据库备份不完整: 最后一条语句没有结束 (第 " + std::to_string(m_line) + " 行)";
        return;
    }
    if (m_sawDumpHeader && !m_sawDumpEnd) {
        m_result.error = "数据库备份不完整: 缺少 mysqldump 结尾的 “Dump completed” 行";
        return;
    }
    if (!m_out.empty() && m_sink && !m_sink->write(m_out)) m_failed = true;
    m_out.clear();
}

}  // namespace

DumpResult convertDump(const fs::path& in, text::AtomicFile* sink, const DumpOptions& options,
                       TableMap& tables) {
    DumpResult result;
    const int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = "无法打开 " + in.string() + ": " + text::systemErrorText(errno);
        return result;
    }
    DumpConverter converter(sink, options, tables, result);
    std::string buffer;
    std::size_t carried = 0;  // bytes at the start of `buffer` left from the last piece
    const std::size_t piece = std::max<std::size_t>(options.readSize, 1);
    for (;;) {
        buffer.resize(carried + piece);
        ssize_t got;
        do got = ::read(fd, buffer.data() + carried, piece);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            result.error = "无法读取 " + in.string() + ": " + text::systemErrorText(errno);
            break;
        }
        result.bytesIn += static_cast<std::uint64_t>(got);
        buffer.resize(carried + static_cast<std::size_t>(got));
        const bool last = got == 0;
        const std::size_t used = converter.feed(buffer, last);
        if (converter.failed()) break;
        if (last) {
            converter.finish();
            break;
        }
        carried = buffer.size() - used;
        buffer.erase(0, used);
    }
    ::close(fd);
    if (result.error.empty() && sink && !sink->error().empty()) result.error = sink->error();
    return result;
}

bool looksLikeDedeBackup(const fs::path& path) {
    if (path.parent_path().filename() == "backupdata") return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char head[512];
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got <= 0) return false;
    const std::string start = lower(std::string_view(head, static_cast<std::size_t>(got)));
    // DedeCMS's files begin straight with a statement; mysqldump's with its comment header.
    return start.rfind("drop table if exists", 0) == 0 || start.rfind("insert into", 0) == 0;
}

}  // namespace tavrin::site

/*
 * Compiles Find, Filter and Sort text into structures that are checked against rows held in
 * memory. tokenize turns the text into a token list that always ends with an End token. The
 * recursive-descent Parser builds a tree of Node values in which OR binds looser than AND and
 * parentheses group; each leaf compares one column with one constant. Column names are resolved to
 * indices against the column list passed to parse, so a Criteria fits only rows whose columns are
 * in that order. matches walks the tree for each row, and parseSort and compareValues supply the
 * keys and the order for sorting.
 */
#include "customtags/db_criteria.h"

#include <charconv>
#include <cmath>

namespace tavrin::customtags::detail {

namespace {

// Folds ASCII letters only; bytes of multi-byte UTF-8 characters pass through unchanged, so
// non-ASCII names must match byte for byte.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Like comes only from the word LIKE; comparison-sign tokens carry the other six.
enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };

// `op` matters only for Compare and Like tokens. `text` holds the word as written, the unquoted
// literal, or the comparison characters.
struct Token {
    enum Kind {
        End,
        Name,
        Text,
        Number,
        Date,
        Null,
        And,
        Or,
        Asc,
        Desc,
        Like,
        Compare,
        Open,
        Close,
        Comma
    } kind;
    std::string text;
    Op op = Op::Eq;
};

// Any byte at or above 0x80 counts, so a UTF-8 name such as 标签名字 is one Name token without being
// decoded. '.' is allowed so that "t.col" stays one token. A word that starts with a digit is
// taken earlier by the number branch.
bool isNameByte(unsigned char c) {
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '.';
}

// Splits criteria text into tokens; false with `error` on a bad character or an unclosed quote.
bool tokenize(std::string_view s, std::vector<Token>& out, std::string& error) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '(' || c == ')' || c == ',') {
            out.push_back({c == '(' ? Token::Open : c == ')' ? Token::Close : Token::Comma, {}});
            ++i;
        } else if (c == '\'' || c == '#' || c == '[') {
            const char close = c == '[' ? ']' : static_cast<char>(c);
            std::string v;
            size_t j = i + 1;
            bool closed = false;
            while (j < s.size()) {
                if (s[j] == close) {
                    if (c == '\'' && j + 1 < s.size() && s[j + 1] == '\'') {
                        v += '\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                v += s[j++];
            }
            if (!closed) {
                error = "条件中的引号或括号没有闭合：" + std::string(s.substr(i));
                return false;
            }
            out.push_back({c == '\'' ? Token::Text : c == '#' ? Token::Date : Token::Name, std::move(v)});
            // Skips the closing quote, '#' or ']'.
            i = j + 1;
        } else if (c == '<' || c == '>' || c == '=') {
            // '=' keeps the default Eq with length 1. "<>", "<=" and ">=" are read as one token of
            // length 2.
            Op op = Op::Eq;
            size_t len = 1;
            const char next = i + 1 < s.size() ? s[i + 1] : '\0';
            if (c == '<' && next == '>')
                op = Op::Ne, len = 2;
            else if (c == '<' && next == '=')
                op = Op::Le, len = 2;
            else if (c == '>' && next == '=')
                op = Op::Ge, len = 2;
            else if (c == '<')
                op = Op::Lt;
            else if (c == '>')
                op = Op::Gt;
            out.push_back({Token::Compare, std::string(s.substr(i, len)), op});
            i += len;
        } else if ((c >= '0' && c <= '9') ||
                   ((c == '-' || c == '+') && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9')) {
            size_t j = i + 1;
            while (j < s.size() &&
                   ((s[j] >= '0' && s[j] <= '9') || s[j] == '.' || s[j] == 'e' || s[j] == 'E'))
                ++j;
            out.push_back({Token::Number, std::string(s.substr(i, j - i))});
            i = j;
        } else if (isNameByte(c)) {
            size_t j = i;
            while (j < s.size() && isNameByte(s[j])) ++j;
            const std::string_view word = s.substr(i, j - i);
            Token t{Token::Name, std::string(word)};
            // Keywords are matched without case, and the token keeps the spelling it was written
            // with.
            if (equalsNoCase(word, "and"))
                t.kind = Token::And;
            else if (equalsNoCase(word, "or"))
                t.kind = Token::Or;
            else if (equalsNoCase(word, "like"))
                t.kind = Token::Like, t.op = Op::Like;
            else if (equalsNoCase(word, "null"))
                t.kind = Token::Null;
            else if (equalsNoCase(word, "asc"))
                t.kind = Token::Asc;
            else if (equalsNoCase(word, "desc"))
                t.kind = Token::Desc;
            out.push_back(std::move(t));
            i = j;
        } else {
            error = "条件中有无法识别的字符：" + std::string(s.substr(i, 1));
            return false;
        }
    }
    // The End sentinel lets the parser and parseSort look one token ahead without checking bounds.
    out.push_back({Token::End, {}});
    return true;
}

// Bool joins Integer and Real here, so evaluate compares it by its number value.
bool isNumeric(const Variant& v) {
    return v.type() == Variant::Type::Integer || v.type() == Variant::Type::Real ||
           v.type() == Variant::Type::Bool;
}

// One UTF-8 character at `i`.
size_t charLength(std::string_view s, size_t i) {
    // The length comes from the lead byte; continuation or invalid bytes count as one. The result
    // is clamped so a truncated sequence at the end never runs past the text.
    const unsigned char c = s[i];
    size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return std::min(n, s.size() - i);
}

// LIKE: '*' or '%' any run, '?' or '_' one character; ASCII letters without case.
bool like(std::string_view text, std::string_view pattern) {
    // Plain pattern characters are compared byte by byte with ASCII case folded, while wildcards
    // step over whole UTF-8 characters. Example: like("Abc", "a*") matches 'A' against 'a', then
    // '*' tries "bc", "c" and "" against the empty rest and succeeds on "".
    if (pattern.empty()) return text.empty();
    const char p = pattern[0];
    if (p == '*' || p == '%') {
        // The loop includes i == text.size(), so '*' can also match an empty remainder.
        for (size_t i = 0; i <= text.size(); i += (i < text.size() ? charLength(text, i) : 1))
            if (like(text.substr(i), pattern.substr(1))) return true;
        return false;
    }
    if (text.empty()) return false;
    if (p == '?' || p == '_') return like(text.substr(charLength(text, 0)), pattern.substr(1));
    return lower(text[0]) == lower(p) && like(text.substr(1), pattern.substr(1));
}

int sign(double d) {
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

}  // namespace

// Clause nodes use column, op and value; And and Or nodes use only left and right. The tree is
// shared and const, so copies of a Criteria share one tree.
struct Criteria::Node {
    enum Kind { Clause, And, Or } kind = Clause;
    int column = -1;
    Op op = Op::Eq;
    Variant value;  // empty: NULL
    std::shared_ptr<const Node> left, right;
};

namespace {

using NodePtr = std::shared_ptr<const Criteria::Node>;

// Holds references to the column list and to the caller's error string, so both must outlive the
// parser. Through fail, only the first failure message is kept.
class Parser {
public:
    Parser(std::vector<Token> tokens, const std::vector<std::string>& columns, std::string& error)
        : m_tokens(std::move(tokens)), m_columns(columns), m_error(error) {}

    // OR level, left-associative: "a=1 OR b=2 AND c=3" becomes Or(a=1, And(b=2, c=3)).
    NodePtr expression() {
        NodePtr left = term();
        while (left && peek().kind == Token::Or) {
            ++m_pos;
            NodePtr right = term();
            if (!right) return nullptr;
            left = join(Criteria::Node::Or, left, right);
        }
        return left;
    }

    // Expects exactly name, comparison, value; an unknown column fails here, at parse time, rather
    // than when rows are matched.
    NodePtr clause() {
        const Token& name = next();
        if (name.kind != Token::Name) return fail("条件应以字段名开头");
        const int column = findColumn(m_columns, name.text);
        if (column < 0) return fail("找不到字段：" + name.text);
        const Token& op = next();
        if (op.kind != Token::Compare && op.kind != Token::Like)
            return fail("字段 " + name.text + " 后缺少比较符");
        const Token& value = next();
        auto node = std::make_shared<Criteria::Node>();
        node->column = column;
        node->op = op.op;
        switch (value.kind) {
            case Token::Text:
                node->value = value.text;
                break;
            case Token::Null:
                // The value stays empty, which evaluate reads as IS NULL for = and IS NOT NULL for
                // <>.
                if (op.op != Op::Eq && op.op != Op::Ne) return fail("NULL 只能用 = 或 <> 比较");
                break;
            case Token::Date: {
                DbDate d;
                if (!DbDate::parse(value.text, d)) return fail("日期写法不对：#" + value.text + "#");
                node->value = d;
                break;
            }
            case Token::Number: {
                double d = 0;
                // A leading '+' is skipped because from_chars does not accept it. The whole token
                // must be consumed, so "1.2.3" fails.
                const char* b = value.text.data() + (value.text[0] == '+' ? 1 : 0);
                auto r = std::from_chars(b, value.text.data() + value.text.size(), d);
                if (r.ec != std::errc() || r.ptr != value.text.data() + value.text.size() ||
                    !std::isfinite(d))
                    return fail("数字写法不对：" + value.text);
                // Whole numbers below 9e15 in magnitude are stored as integers: "3.0" gives the
                // integer 3, and "2.5" stays a real.
                if (d == std::trunc(d) && std::fabs(d) < 9e15)
                    node->value = static_cast<std::int64_t>(d);
                else
                    node->value = d;
                break;
            }
            default:
                return fail("比较符 " + op.text + " 后缺少值");
        }
        // Checked after the value was read, so "x LIKE 5" fails here. "x LIKE NULL" has already
        // failed at the NULL check.
        if (op.op == Op::Like && value.kind != Token::Text) return fail("LIKE 后应是带引号的文本");
        return node;
    }

    bool atEnd() const { return peek().kind == Token::End; }
    NodePtr fail(std::string message) {
        if (m_error.empty()) m_error = std::move(message);
        return nullptr;
    }

private:
    // AND level, one step tighter than OR.
    NodePtr term() {
        NodePtr left = factor();
        while (left && peek().kind == Token::And) {
            ++m_pos;
            NodePtr right = factor();
            if (!right) return nullptr;
            left = join(Criteria::Node::And, left, right);
        }
        return left;
    }
    NodePtr factor() {
        if (peek().kind == Token::Open) {
            ++m_pos;
            NodePtr inner = expression();
            if (!inner) return nullptr;
            if (next().kind != Token::Close) return fail("括号没有闭合");
            return inner;
        }
        return clause();
    }
    static NodePtr join(Criteria::Node::Kind kind, NodePtr l, NodePtr r) {
        auto n = std::make_shared<Criteria::Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }
    const Token& peek() const { return m_tokens[m_pos]; }
    // Never moves past the final End token, so reading on at the end keeps returning End.
    const Token& next() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    const std::vector<std::string>& m_columns;
    std::string& m_error;
};

// And and Or short-circuit. In a clause, an empty (NULL) cell fails every comparison except "=
// NULL", so "x <> 'a'" also drops rows where x is NULL.
bool evaluate(const Criteria::Node& n, const std::vector<Variant>& row) {
    if (n.kind == Criteria::Node::And) return evaluate(*n.left, row) && evaluate(*n.right, row);
    if (n.kind == Criteria::Node::Or) return evaluate(*n.left, row) || evaluate(*n.right, row);
    const Variant& v = row[n.column];
    if (n.value.isEmpty()) return n.op == Op::Eq ? v.isEmpty() : !v.isEmpty();
    if (v.isEmpty()) return false;
    if (n.op == Op::Like) return like(v.toText(), n.value.toText());
    int c;
    // The comparison kind is chosen in this order: numeric when both sides are numbers, date when
    // either side is a date, otherwise text. So "id = '3'" compares the text of id with "3", byte
    // by byte and with case.
    if (isNumeric(v) && isNumeric(n.value))
        c = sign(v.toNumber() - n.value.toNumber());
    else if (v.type() == Variant::Type::Date || n.value.type() == Variant::Type::Date) {
        const DbDate a = v.toDate(), b = n.value.toDate();
        c = a < b ? -1 : a > b ? 1 : 0;
    } else {
        const std::string a = v.toText(), b = n.value.toText();
        c = a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
    }
    switch (n.op) {
        case Op::Eq:
            return c == 0;
        case Op::Ne:
            return c != 0;
        case Op::Lt:
            return c < 0;
        case Op::Gt:
            return c > 0;
        case Op::Le:
            return c <= 0;
        case Op::Ge:
            return c >= 0;
        // LIKE has already been answered above; it only reaches this point to satisfy the switch.
        case Op::Like:
            break;
    }
    return false;
}

}  // namespace

bool sameColumnName(std::string_view a, std::string_view b) {
    return equalsNoCase(a, b);
}

// When two columns share a name up to case, the first one wins.
int findColumn(const std::vector<std::string>& columns, std::string_view name) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (equalsNoCase(columns[i], name)) return static_cast<int>(i);
    return -1;
}

// error is cleared first. With singleClause the parser starts at clause, so parentheses, AND and
// OR are not accepted.
std::optional<Criteria> Criteria::parse(std::string_view text, const std::vector<std::string>& columns,
                                        bool singleClause, std::string& error) {
    error.clear();
    std::vector<Token> tokens;
    if (!tokenize(text, tokens, error)) return std::nullopt;
    Parser p(std::move(tokens), columns, error);
    NodePtr root = singleClause ? p.clause() : p.expression();
    // Tokens left after a complete parse are an error, for example "a=1 b=2".
    if (root && !p.atEnd()) root = p.fail(singleClause ? "查找条件只能有一个比较" : "条件后有多余的内容");
    if (!root) return std::nullopt;
    Criteria c;
    c.m_root = std::move(root);
    return c;
}

bool Criteria::matches(const std::vector<Variant>& row) const {
    // A Criteria is made only by parse, which never leaves m_root null. The check still makes a
    // default-constructed one match nothing.
    return m_root && evaluate(*m_root, row);
}

// Empty text gives no keys and returns true. "id DESC, name" gives {id, descending} and then
// {name, ascending}. `error` is not cleared on success.
bool parseSort(std::string_view text, const std::vector<std::string>& columns, std::vector<SortKey>& out,
               std::string& error) {
    out.clear();
    std::vector<Token> tokens;
    if (!tokenize(text, tokens, error)) return false;
    size_t i = 0;
    while (tokens[i].kind != Token::End) {
        if (tokens[i].kind != Token::Name) {
            error = "排序条件应是字段名";
            return false;
        }
        const int column = findColumn(columns, tokens[i].text);
        if (column < 0) {
            error = "找不到字段：" + tokens[i].text;
            return false;
        }
        ++i;
        bool descending = false;
        // Reading tokens[i] is always in bounds, because the End sentinel stops every path before
        // the end of the list.
        if (tokens[i].kind == Token::Asc || tokens[i].kind == Token::Desc)
            descending = tokens[i++].kind == Token::Desc;
        out.push_back({column, descending});
        if (tokens[i].kind == Token::Comma) {
            ++i;
            if (tokens[i].kind == Token::End) {
                error = "排序条件以逗号结尾";
                return false;
            }
        } else if (tokens[i].kind != Token::End) {
            error = "排序条件中字段之间应以逗号分隔";
            return false;
        }
    }
    return true;
}

// Values of different ranks order by rank alone: empty < 5 < #2024-01-31# < "a". Within a rank,
// numbers compare by their difference and dates by DbDate order. Text, blobs and any other type
// compare byte by byte as text, and the result is reduced to -1, 0 or 1.
int compareValues(const Variant& a, const Variant& b) {
    auto rank = [](const Variant& v) {
        switch (v.type()) {
            case Variant::Type::Empty:
                return 0;
            case Variant::Type::Integer:
            case Variant::Type::Real:
            case Variant::Type::Bool:
                return 1;
            case Variant::Type::Date:
                return 2;
            case Variant::Type::Text:
                return 3;
            case Variant::Type::Blob:
                return 4;
        }
        return 5;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
        case 0:
            return 0;
        case 1:
            return sign(a.toNumber() - b.toNumber());
        case 2: {
            const DbDate x = a.toDate(), y = b.toDate();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        default: {
            const int c = a.toText().compare(b.toText());
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
    }
}

}  // namespace tavrin::customtags::detail

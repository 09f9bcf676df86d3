/*
 * Converts field values of the tag database between the kinds they are stored in. A Variant holds
 * one of seven alternatives, and each to… method turns it into the kind the caller asks for.
 * DbDate reads and writes the "YYYY-MM-DD HH:MM:SS" text form. Parsing walks a string_view forward
 * with small digit readers that consume only what they accept, and it checks the finished date
 * before handing it out. No conversion reports an error: a value that cannot be read gives zero,
 * false, empty text or the default date.
 */
#include "customtags/db_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/numbers.h"

namespace tavrin::customtags {

namespace {

// Merges the lambdas' call operators into one visitor, so std::visit picks the lambda that matches
// the held alternative. All lambdas in one visit must return the same type.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang 14, used for the fuzz build).
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Reads exactly `digits` characters as a decimal number. On failure `s` is left untouched. Callers
// ask for at most four digits, so `v` cannot overflow.
bool readInt(std::string_view& s, int digits, int& out) {
    if (s.size() < static_cast<size_t>(digits)) return false;
    int v = 0;
    for (int i = 0; i < digits; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    s.remove_prefix(digits);
    out = v;
    return true;
}

// One or more digits, at most `most`.
bool readNumber(std::string_view& s, int most, int& out) {
    // Counts the run of leading digits, capped at `most`, and then reads exactly that run. With
    // "12345" and most 4, it stores 1234 and leaves "5".
    int n = 0;
    while (n < static_cast<int>(s.size()) && n < most && s[n] >= '0' && s[n] <= '9') ++n;
    return n > 0 && readInt(s, n, out);
}

// Feb is listed with 29 days so that the table covers leap years; the next check rejects Feb 29
// when the year is not leap. For example, 2000 is leap because it divides by 400, while 1900 is
// not because it divides by 100. The year range 1..9999 matches the four-digit %04d form that
// toText writes.
bool validDate(const DbDate& d) {
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    if (d.day > days[d.month - 1] || (d.month == 2 && d.day == 29 && !leap)) return false;
    return d.hour < 24 && d.minute < 60 && d.second < 60;
}

}  // namespace

std::string DbDate::toText() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

bool DbDate::parse(std::string_view s, DbDate& out) {
    // Starts from all zeros, so a text with no time part gives 00:00:00, and one with no seconds
    // gives :00.
    DbDate d{0, 0, 0, 0, 0, 0};
    // The year takes up to four digits. A fifth digit stays in `s` and fails the separator test.
    if (!readNumber(s, 4, d.year) || s.empty() || (s[0] != '-' && s[0] != '/')) return false;
    // The separator after the year must be repeated after the month, so a '-' followed later by a
    // '/' is rejected.
    const char sep = s[0];
    s.remove_prefix(1);
    if (!readNumber(s, 2, d.month) || s.empty() || s[0] != sep) return false;
    s.remove_prefix(1);
    if (!readNumber(s, 2, d.day)) return false;
    // A date-only text ends here. Otherwise one ' ' or 'T' must introduce the time.
    if (!s.empty()) {
        if (s[0] != ' ' && s[0] != 'T') return false;
        s.remove_prefix(1);
        if (!readNumber(s, 2, d.hour) || s.empty() || s[0] != ':') return false;
        s.remove_prefix(1);
        if (!readNumber(s, 2, d.minute)) return false;
        if (!s.empty()) {
            if (s[0] != ':') return false;
            s.remove_prefix(1);
            if (!readNumber(s, 2, d.second)) return false;
            if (!s.empty() && s[0] == '.') {  // fractions of a second are dropped
                s.remove_prefix(1);
                while (!s.empty() && s[0] >= '0' && s[0] <= '9') s.remove_prefix(1);
            }
        }
        // Anything left after the minutes, or after the seconds and their dropped fraction, makes
        // the whole text no date.
        if (!s.empty()) return false;
    }
    // `out` is written only after the date passes validation, so on any failure the caller keeps
    // whatever it held before.
    if (!validDate(d)) return false;
    out = d;
    return true;
}

std::string Variant::toText() const {
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          [](std::int64_t v) { return std::to_string(v); },
                          [](double v) {
                              char buf[64];
                              // to_chars without a format gives the shortest text that reads back
                              // as the same double, e.g. 0.1 becomes "0.1".
                              auto r = std::to_chars(buf, buf + sizeof buf, v);
                              return std::string(buf, r.ptr);
                          },
                          [](const std::string& v) { return v; },
                          [](bool v) { return std::string(v ? "True" : "False"); },
                          [](const Bytes& v) { return std::string(v.begin(), v.end()); },
                          [](const DbDate& v) { return v.toText(); },
                      },
                      m_value);
}

double Variant::toNumber() const {
    return std::visit(Overloaded{
                          [](std::monostate) { return 0.0; },
                          [](std::int64_t v) { return static_cast<double>(v); },
                          [](double v) { return v; },
                          [](const std::string& v) {
                              double d = 0;
                              const char* b = v.data();
                              while (b < v.data() + v.size() && *b == ' ') ++b;
                              // Leading spaces are skipped because from_chars accepts none. A
                              // numeric prefix still counts, so "3x" gives 3, while "abc" or an
                              // out-of-range number gives 0.
                              auto r = std::from_chars(b, v.data() + v.size(), d);
                              return r.ec == std::errc() ? d : 0.0;
                          },
                          [](bool v) { return v ? -1.0 : 0.0; },  // true is -1 as a number, as in Basic
                          [](const Bytes&) { return 0.0; },
                          [](const DbDate&) { return 0.0; },
                      },
                      m_value);
}

std::int64_t Variant::toInt() const {
    // Integers and text skip the trip through double. For integers this keeps exact values beyond
    // 2^53.
    if (auto* i = std::get_if<std::int64_t>(&m_value)) return *i;
    if (auto* s = std::get_if<std::string>(&m_value)) return text::leadingNumber(*s);
    const double d = toNumber();
    if (!std::isfinite(d)) return 0;
    // Casting a double outside the int64_t range (about ±9.22e18) is undefined, so values at or
    // beyond ±9.2e18 are clamped first. A bool true arrives here as -1.0 and gives -1.
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(d);  // truncates toward zero
}

bool Variant::toBool() const {
    if (auto* b = std::get_if<bool>(&m_value)) return *b;
    if (auto* s = std::get_if<std::string>(&m_value)) {
        if (*s == "True" || *s == "true") return true;
        if (*s == "False" || *s == "false") return false;
    }
    // Any other text goes through toNumber: "0" and "yes" give false, and "2" gives true. Blobs
    // and dates always give false.
    return toNumber() != 0;
}

Bytes Variant::toBytes() const {
    // Every kind other than a blob or empty is turned into bytes through its text form, so true
    // becomes the bytes of "True".
    if (auto* b = std::get_if<Bytes>(&m_value)) return *b;
    if (isEmpty()) return {};
    const std::string t = toText();
    return Bytes(t.begin(), t.end());
}

DbDate Variant::toDate() const {
    if (auto* d = std::get_if<DbDate>(&m_value)) return *d;
    DbDate d;
    // Parse leaves `d` untouched on failure, so a string that is no date, and any kind other than
    // a date or text, gives the default DbDate.
    if (auto* s = std::get_if<std::string>(&m_value)) DbDate::parse(*s, d);
    return d;
}

}  // namespace tavrin::customtags

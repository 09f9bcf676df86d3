#pragma once
// Field values of the tag database as they travel between the program and a recordset: a tagged value
// that is empty, a number, a text, a boolean, a byte string or a date.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrin::customtags {

using Bytes = std::vector<std::uint8_t>;

struct DbDate {
    int year = 100, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    auto operator<=>(const DbDate&) const = default;

    // "YYYY-MM-DD HH:MM:SS", the form dates are stored in.
    std::string toText() const;
    // Accepts "YYYY-MM-DD", "YYYY/MM/DD" and either followed by " HH:MM[:SS]"; false when it is no date.
    static bool parse(std::string_view text, DbDate& out);
};

class Variant {
public:
    enum class Type { Empty, Integer, Real, Text, Bool, Blob, Date };

    Variant() = default;
    Variant(int v) : m_value(static_cast<std::int64_t>(v)) {}
    Variant(long v) : m_value(static_cast<std::int64_t>(v)) {}
    Variant(long long v) : m_value(static_cast<std::int64_t>(v)) {}
    Variant(double v) : m_value(v) {}
    Variant(std::string v) : m_value(std::move(v)) {}
    Variant(std::string_view v) : m_value(std::string(v)) {}
    Variant(const char* v) : m_value(std::string(v)) {}
    Variant(bool v) : m_value(v) {}
    Variant(Bytes v) : m_value(std::move(v)) {}
    Variant(DbDate v) : m_value(v) {}

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isEmpty() const { return type() == Type::Empty; }

    // Conversions; an empty value gives "", 0, false, no bytes. A value that is no date gives 100-01-01.
    std::string toText() const;
    double toNumber() const;
    std::int64_t toInt() const;  // fraction dropped
    bool toBool() const;
    Bytes toBytes() const;
    DbDate toDate() const;

    bool operator==(const Variant&) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, bool, Bytes, DbDate> m_value;
};

}  // namespace tavrin::customtags

#pragma once
// Connection strings ("Provider=...; Data Source=\"a;b.dat\""): split into their parts, and values
// quoted to stand in one.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::customtags::detail {

// The parts of a connection string: keys without case, values unquoted.
struct ConnectionString {
    std::vector<std::pair<std::string, std::string>> parts;
    const std::string* find(std::string_view key) const;
    static std::optional<ConnectionString> parse(std::string_view text, std::string& error);
};

// A value fit to stand in a connection string: as it is, or in double quotes when it holds ';' or quotes.
std::string connectionValue(const std::string& value);

// Keys, provider and driver names compare without case of their ASCII letters.
std::string lowerAscii(std::string_view s);

}  // namespace tavrin::customtags::detail

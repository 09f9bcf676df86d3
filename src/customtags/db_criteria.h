#pragma once
// Criteria of a recordset's Find and Filter ("标签名字 = 'a''b' AND id > 3", LIKE with * or % wildcards,
// #2024-01-31# dates, NULL) and its sort orders ("id DESC, 标签名字"), evaluated over rows in memory.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "customtags/db_value.h"

namespace tavrin::customtags::detail {

class Criteria {
public:
    // `singleClause`: one comparison only (Find); otherwise clauses joined by AND / OR with parentheses.
    // Returns nothing and sets `error` when the text is not valid criteria over these columns.
    static std::optional<Criteria> parse(std::string_view text, const std::vector<std::string>& columns,
                                         bool singleClause, std::string& error);
    bool matches(const std::vector<Variant>& row) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
};

struct SortKey {
    int column;
    bool descending;
};

// "name [ASC|DESC], ..."; false and `error` set on an unknown column or a bad word.
bool parseSort(std::string_view text, const std::vector<std::string>& columns, std::vector<SortKey>& out,
               std::string& error);

// A total order over values for sorting: empty first, then numbers, dates, texts, bytes.
int compareValues(const Variant& a, const Variant& b);

// Column names are the same when they differ at most in the case of ASCII letters.
bool sameColumnName(std::string_view a, std::string_view b);

// Index of the column named `name`, -1 when there is none.
int findColumn(const std::vector<std::string>& columns, std::string_view name);

}  // namespace tavrin::customtags::detail

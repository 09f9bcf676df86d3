#pragma once
// The statements a result set writes its rows back with: one table, rows found by their integer key,
// every value a "?" mark bound in order.

#include <string>
#include <vector>

#include "customtags/db_backend.h"

namespace tavrin::customtags::detail {

// SELECT of `columns` (NULL for a computed one) of the row whose key column `keyColumn` is the one mark.
std::string selectRowByKey(const StatementBackend& db, const std::string& table,
                           const std::vector<Column>& columns, int keyColumn);
// INSERT of `changed` columns, marks in that order; with none, a row of defaults.
std::string insertRow(const StatementBackend& db, const std::string& table,
                      const std::vector<Column>& columns, const std::vector<int>& changed);
// UPDATE of `changed` columns, marks in that order, then the key's mark.
std::string updateRow(const StatementBackend& db, const std::string& table,
                      const std::vector<Column>& columns, const std::vector<int>& changed, int keyColumn);
// DELETE of the row whose key is the one mark.
std::string deleteRowByKey(const StatementBackend& db, const std::string& table, const Column& key);

}  // namespace tavrin::customtags::detail

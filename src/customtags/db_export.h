#pragma once
// A result set's rows saved as a file of their own (XML).

#include <string>
#include <vector>

#include "customtags/db_backend.h"
#include "customtags/db_value.h"

namespace tavrin::customtags::detail {

// The fields, then the rows `order` names (indexes into `rows`), in that order. Empty values are left
// out; bytes are written in hexadecimal.
std::string recordsetXml(const std::vector<Column>& columns, const std::vector<std::vector<Variant>>& rows,
                         const std::vector<size_t>& order);

}  // namespace tavrin::customtags::detail

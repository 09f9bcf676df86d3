/*
 * Builds the SQL text the recordset uses to read back, insert, update and delete single rows.
 * Names are quoted by the back end, and values are left to ? marks that the caller binds in order:
 * changed values first, then the key last.
 */
#include "customtags/db_statements.h"

namespace tavrin::customtags::detail {

namespace {

std::string whereKey(const StatementBackend& db, const Column& key) {
    return " WHERE " + db.quoteName(key.origin) + " = ?";
}

}  // namespace

std::string selectRowByKey(const StatementBackend& db, const std::string& table,
                           const std::vector<Column>& columns, int keyColumn) {
    std::string sql = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i) sql += ", ";
        // Computed columns get NULL so that column positions still match the cached row.
        sql += columns[i].origin.empty() ? std::string("NULL") : db.quoteName(columns[i].origin);
    }
    return sql + " FROM " + db.quoteName(table) + whereKey(db, columns[keyColumn]);
}

std::string insertRow(const StatementBackend& db, const std::string& table,
                      const std::vector<Column>& columns, const std::vector<int>& changed) {
    const std::string quoted = db.quoteName(table);
    // With no changed column, the back end's default-values insert is used.
    if (changed.empty()) return db.insertDefaults(quoted);
    std::string names, marks;
    for (int i : changed) {
        names += (names.empty() ? "" : ", ") + db.quoteName(columns[i].origin);
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + quoted + " (" + names + ") VALUES (" + marks + ")";
}

std::string updateRow(const StatementBackend& db, const std::string& table,
                      const std::vector<Column>& columns, const std::vector<int>& changed, int keyColumn) {
    std::string sql = "UPDATE " + db.quoteName(table) + " SET ";
    for (size_t k = 0; k < changed.size(); ++k)
        sql += (k ? ", " : "") + db.quoteName(columns[changed[k]].origin) + " = ?";
    // The key's ? comes after every SET mark.
    return sql + whereKey(db, columns[keyColumn]);
}

std::string deleteRowByKey(const StatementBackend& db, const std::string& table, const Column& key) {
    return "DELETE FROM " + db.quoteName(table) + whereKey(db, key);
}

}  // namespace tavrin::customtags::detail

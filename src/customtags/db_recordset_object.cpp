/*
 * Keeps a statement's rows in memory and shows them through a view. m_rows holds every row read,
 * m_gone marks rows deleted from the table, and m_view lists the indices of the rows that pass the
 * filter, in sort order; m_pos points into m_view. After open or load comes rebuildView, and later
 * moves, searches and paging only change m_pos. Edits collect in m_edit and m_dirty until
 * commitPending writes them with the statement helpers; ready runs it before each move or change.
 * Rows can be written back only when load finds one base table with a single integer key.
 */
#include "customtags/db_recordset_object.h"

#include <algorithm>

#include "customtags/db_export.h"
#include "customtags/db_statements.h"
#include "text/atomic_file.h"

namespace tavrin::customtags::detail {

namespace {

constexpr const char* kNoCurrentRecord = "BOF 或 EOF 为真，或者当前记录已被删除，此操作需要一个当前记录";
constexpr const char* kConnectionClosed = "连接已经关闭，不能写入";
constexpr const char* kNotUpdatable = "记录集不能更新：它的行不是来自一张带整数主键的表";

}  // namespace

bool RecordsetObject::requireOpen() {
    return m_open || fail(kClosedObject);
}

bool RecordsetObject::ready() {
    clearError();
    // Short-circuits, so commitPending runs only on an open set and a closed set never touches the
    // connection.
    return requireOpen() && commitPending();
}

bool RecordsetObject::hasCurrent() const {
    // A deleted current record counts as none, even though m_pos still names a valid view slot,
    // because the next record has moved into that slot.
    return !m_currentDeleted && m_pos >= 0 && m_pos < size();
}

bool RecordsetObject::open(const std::string& statement, const std::shared_ptr<ConnectionObject>& connection,
                           const std::vector<Variant>& params) {
    clearError();
    // Reopening is refused, so a caller must close first.
    if (m_open) return fail("对象打开时，不允许此操作");
    if (!connection || !connection->backend()) return fail("连接无效或者没有打开");
    StatementResult r;
    if (!connection->backend()->run(statement, params, r, m_error)) return false;
    // A statement without result columns, such as an UPDATE, succeeds here but leaves m_open
    // false, so isOpen tells the caller whether rows came back.
    if (!r.hasRows) return true;  // the statement ran and returned no rows: stays closed
    return load(std::move(r), connection);
}

bool RecordsetObject::load(StatementResult&& result, const std::shared_ptr<ConnectionObject>& connection) {
    StatementBackend* db = connection->backend();
    std::vector<Column> columns = std::move(result.columns);
    const int n = static_cast<int>(columns.size());
    std::string table;
    bool oneTable = true;
    // The table counts only if every column names the same non-empty table. With columns from t, t
    // and an expression, oneTable turns false at the third.
    for (int i = 0; i < n; ++i) {
        const std::string& t = result.tables[i];
        if (t.empty() || (!table.empty() && table != t))
            oneTable = false;
        else
            table = t;
    }
    std::vector<std::vector<Variant>> rows = std::move(result.rows);

    // Rows can be written back when they come from one table with an integer key among them.
    int keyColumn = -1;
    if (oneTable && !table.empty()) {
        std::vector<TableColumn> info;
        std::string ignored;
        // The error text is discarded; if no key column is found, the set simply stays read-only.
        db->describeTable(table, info, ignored);
        std::string key;
        int keys = 0;
        std::vector<std::string> notNull;
        for (const TableColumn& c : info) {
            if (c.notNull) notNull.push_back(c.name);
            if (c.key) {
                ++keys;
                if (c.integerKey) key = c.name;
            }
        }
        // The set is writable only when the table has exactly one key column, that key is an
        // integer key and the result includes it. A two-column key or a text key leaves keyColumn
        // at -1.
        for (int i = 0; keys == 1 && !key.empty() && i < n; ++i)
            if (sameColumnName(columns[i].origin, key)) keyColumn = i;
        for (int i = 0; i < n; ++i) {
            Column& c = columns[i];
            // Expression columns get no attribute flags.
            if (c.origin.empty()) continue;
            if (keyColumn >= 0) c.attributes |= 0x4;  // updatable
            if (i == keyColumn)
                c.attributes |= 0x8000 | 0x10;  // key, fixed length
            else if (std::find(notNull.begin(), notNull.end(), c.origin) == notNull.end())
                c.attributes |= 0x20 | 0x40;  // may be null, is nullable
            if (c.type == 203 || c.type == 205)
                c.attributes |= 0x80;  // long
            else if (c.type != 202 && c.type != 12)
                c.attributes |= 0x10;
        }
    }

    m_connection = connection;
    m_columns = std::move(columns);
    m_names.clear();
    for (const Column& c : m_columns) m_names.push_back(c.name);
    m_rows = std::move(rows);
    m_gone.assign(m_rows.size(), false);
    // m_table stays empty for read-only sets, and the write paths check keyColumn < 0.
    m_table = keyColumn >= 0 ? table : std::string();
    m_keyColumn = keyColumn;
    m_editMode = kEditNone;
    m_currentDeleted = false;
    // m_open is set before the sort and filter are parsed because close below refuses a set that
    // is not open.
    m_open = true;
    // A sort or filter set before opening applies to the rows just read.
    if (!m_filter.empty() || !m_sort.empty()) {
        std::string error;
        // m_filter and m_sort survive a parse failure here, since close does not clear them, so
        // the next open tries them again.
        if (!m_filter.empty() && !(m_criteria = Criteria::parse(m_filter, m_names, false, error)))
            return close(), fail(error);
        if (!m_sort.empty() && !parseSort(m_sort, m_names, m_sortKeys, error)) return close(), fail(error);
    }
    rebuildView();
    return true;
}

void RecordsetObject::close() {
    clearError();
    if (!m_open) {
        fail(kClosedObject);
        return;
    }
    // close keeps m_sort, m_filter and m_pageSize, so they carry over to the next open.
    m_open = false;  // a pending, not yet updated edit is dropped
    m_connection.reset();
    m_columns.clear();
    m_names.clear();
    m_rows.clear();
    m_gone.clear();
    m_view.clear();
    m_pos = -1;
    m_editMode = kEditNone;
    m_edit.clear();
    m_dirty.clear();
    m_criteria.reset();
    m_sortKeys.clear();
}

// Filters first, then sorts the kept indices, and stable_sort keeps read order among equal keys.
// For ages 30, 20, 30 sorted descending, the view is 0, 2, 1. The position always goes back to the
// first record, so a change of sort or filter loses the current record.
bool RecordsetObject::rebuildView() {
    m_view.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_gone[i] && (!m_criteria || m_criteria->matches(m_rows[i]))) m_view.push_back(i);
    if (!m_sortKeys.empty())
        std::stable_sort(m_view.begin(), m_view.end(), [this](size_t a, size_t b) {
            for (const SortKey& k : m_sortKeys) {
                const int c = compareValues(m_rows[a][k.column], m_rows[b][k.column]);
                // The first key that differs decides, and a descending key flips the comparison.
                if (c != 0) return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    m_pos = m_view.empty() ? -1 : 0;
    m_currentDeleted = false;
    return true;
}

bool RecordsetObject::setSort(const std::string& sort) {
    clearError();
    if (!m_open) {
        m_sort = sort;  // applies when the rows are read
        return true;
    }
    if (!commitPending()) return false;
    std::vector<SortKey> keys;
    // Parsing into a local means a bad sort leaves the old sort and view in place.
    if (!sort.empty() && !parseSort(sort, m_names, keys, m_error)) return false;
    m_sort = sort;
    m_sortKeys = std::move(keys);
    return rebuildView();
}

bool RecordsetObject::setFilter(const std::string& filter) {
    clearError();
    // An empty string and "0" both clear the filter.
    const bool none = filter.empty() || filter == "0";
    if (!m_open) {
        m_filter = none ? std::string() : filter;
        return true;
    }
    if (!commitPending()) return false;
    std::optional<Criteria> criteria;
    // A bad filter returns before anything is assigned, so the old filter and view stay in place.
    if (!none && !(criteria = Criteria::parse(filter, m_names, false, m_error))) return false;
    m_filter = none ? std::string() : filter;
    m_criteria = std::move(criteria);
    return rebuildView();
}

bool RecordsetObject::addNew() {
    if (!ready()) return false;
    if (m_keyColumn < 0) return fail(kNotUpdatable);
    // Starts a blank row with every column Empty and none dirty, and nothing is written until
    // commitPending.
    m_edit.assign(m_columns.size(), Variant());
    m_dirty.assign(m_columns.size(), false);
    m_editMode = kEditAdd;
    return true;
}

// Reads back a just-inserted row by its key, so values the table fills in, such as the key itself,
// appear in the cached row.
bool RecordsetObject::reloadRow(std::int64_t key, std::vector<Variant>& row) {
    StatementBackend* db = m_connection->backend();
    const std::string sql = selectRowByKey(*db, m_table, m_columns, m_keyColumn);
    StatementResult r;
    if (!db->run(sql, {Variant(static_cast<long long>(key))}, r, m_error)) return false;
    if (r.rows.empty()) return fail("找不到刚写入的记录");
    row = std::move(r.rows.front());
    // The row is resized to the column count, so later reads by column index stay in range.
    row.resize(m_columns.size());
    // The stored row read back through the engine keeps the types this result set reads its values as.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].type == 11 && row[i].type() == Variant::Type::Integer)
            row[i] = Variant(row[i].toInt() != 0);
    return true;
}

bool RecordsetObject::commitPending() {
    if (m_editMode == kEditNone) return true;
    if (!m_connection || !m_connection->backend()) return fail(kConnectionClosed);
    StatementBackend* db = m_connection->backend();
    std::vector<int> changed;
    for (size_t i = 0; i < m_dirty.size(); ++i)
        if (m_dirty[i]) {
            // A dirty computed column stops the write before any SQL runs.
            if (m_columns[i].origin.empty())
                return fail("字段 " + m_columns[i].name + " 是计算出来的，不能写入");
            changed.push_back(static_cast<int>(i));
        }
    // An edit that changed nothing writes nothing. An add with nothing changed still inserts, and
    // insertRow then uses the table's defaults.
    if (m_editMode == kEditInProgress && changed.empty()) {
        m_editMode = kEditNone;
        return true;
    }
    std::vector<Variant> params;
    for (int i : changed) params.push_back(m_edit[i]);
    std::string sql;
    if (m_editMode == kEditAdd) {
        sql = insertRow(*db, m_table, m_columns, changed);
    } else {
        sql = updateRow(*db, m_table, m_columns, changed, m_keyColumn);
        // This check comes before the key is read, because the key comes from the current row.
        if (!hasCurrent()) return fail(kNoCurrentRecord);
        // The key goes last, matching the final ? of the WHERE clause that updateRow builds.
        params.push_back(m_rows[m_view[m_pos]][m_keyColumn]);
    }
    StatementResult r;
    if (!db->run(sql, params, r, m_error)) return false;

    if (m_editMode == kEditAdd) {
        std::vector<Variant> row;
        // insertId serves as the key because only a single integer key makes a set writable.
        if (!reloadRow(r.insertId, row)) {
            m_editMode = kEditNone;  // the row is stored; only the read-back failed
            return false;
        }
        m_rows.push_back(std::move(row));
        m_gone.push_back(false);
        // The new row joins the end of the view and becomes current, whatever the sort or filter,
        // until the next rebuild.
        m_view.push_back(m_rows.size() - 1);
        m_pos = size() - 1;
        m_currentDeleted = false;
    } else {
        // Zero affected rows means no row with that key remained in the table.
        if (r.affected == 0) return fail("找不到要更新的记录，它可能已被删除");
        // The whole cached row is replaced, which is correct because m_edit began as a copy of the
        // current row.
        m_rows[m_view[m_pos]] = m_edit;
    }
    m_editMode = kEditNone;
    return true;
}

bool RecordsetObject::update() {
    // All writing happens in ready's commitPending; with no edit pending, this only checks that
    // the set is open.
    return ready();
}

bool RecordsetObject::deleteRows(const std::vector<size_t>& viewIndices) {
    if (m_keyColumn < 0) return fail(kNotUpdatable);
    if (!m_connection || !m_connection->backend()) return fail(kConnectionClosed);
    StatementBackend* db = m_connection->backend();
    StatementResult r;
    std::string ignored;
    // A single delete runs alone. Several deletes are grouped only when no transaction is already
    // open, so a caller's own transaction is joined and not committed early.
    const bool ownTransaction = viewIndices.size() > 1 && db->autocommit();
    if (ownTransaction && !db->run("BEGIN", {}, r, m_error)) return false;
    const std::string sql = deleteRowByKey(*db, m_table, m_columns[m_keyColumn]);
    bool ok = true;
    int missing = 0;
    // Stops at the first failing statement, and counts keys the table no longer had.
    for (size_t k = 0; ok && k < viewIndices.size(); ++k) {
        ok = db->run(sql, {m_rows[m_view[viewIndices[k]]][m_keyColumn]}, r, m_error);
        if (ok && r.affected == 0) ++missing;
    }
    if (ok && ownTransaction) ok = db->run("COMMIT", {}, r, m_error);
    if (!ok) {
        // The rollback's own error is dropped so that m_error keeps the first failure.
        if (ownTransaction) db->run("ROLLBACK", {}, r, ignored);
        return false;
    }
    // Rows are marked through the old view before the view is rebuilt. m_pos is left alone, so the
    // following record slides into the deleted one's slot.
    for (size_t v : viewIndices) m_gone[m_view[v]] = true;
    std::vector<size_t> kept;
    for (size_t i = 0; i < m_view.size(); ++i)
        if (!m_gone[m_view[i]]) kept.push_back(m_view[i]);
    m_view = std::move(kept);
    // Rows missing from the table are still dropped from the view, and the failure is reported
    // afterwards.
    if (missing > 0) return fail("找不到要删除的记录，它可能已被删除");
    return true;
}

bool RecordsetObject::remove(DeleteScope scope) {
    if (!ready()) return false;
    if (scope == DeleteScope::Current) {
        if (!hasCurrent()) return fail(kNoCurrentRecord);
        const std::int64_t at = m_pos;
        const bool ok = deleteRows({static_cast<size_t>(at)});
        // The deleted record stays current (without values) until the next move.
        if (ok) m_currentDeleted = true;
        return ok;
    }
    // Every scope past this point deletes all rows in the view; Filtered also requires a filter to
    // be set.
    if (scope == DeleteScope::Filtered && !m_criteria) return fail("删除一组记录需要先设置过滤条件");
    std::vector<size_t> all(m_view.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    // An empty view has nothing to delete and succeeds.
    const bool ok = all.empty() || deleteRows(all);
    m_pos = m_view.empty() ? -1 : 0;
    m_currentDeleted = false;
    return ok;
}

int RecordsetObject::fieldCount() {
    clearError();
    return m_open ? static_cast<int>(m_columns.size()) : 0;
}

int RecordsetObject::fieldIndex(const std::string& name) const {
    return findColumn(m_names, name);
}

const Column* RecordsetObject::column(int index) const {
    return index >= 0 && index < static_cast<int>(m_columns.size()) ? &m_columns[index] : nullptr;
}

std::optional<Variant> RecordsetObject::value(int index) {
    clearError();
    if (!requireOpen()) return std::nullopt;
    if (!column(index)) return fail("找不到字段"), std::nullopt;
    // While an edit is open, reads come from m_edit, so a field that is set but not yet written
    // reads back its new value, even after addNew.
    if (m_editMode != kEditNone) return m_edit[index];
    if (!hasCurrent()) return fail(kNoCurrentRecord), std::nullopt;
    return m_rows[m_view[m_pos]][index];
}

bool RecordsetObject::setValue(int index, const Variant& v) {
    clearError();
    if (!requireOpen()) return false;
    if (!column(index)) return fail("找不到字段");
    if (m_keyColumn < 0) return fail(kNotUpdatable);
    if (m_columns[index].origin.empty())
        return fail("字段 " + m_columns[index].name + " 是计算出来的，不能写入");
    if (m_editMode == kEditNone) {
        if (!hasCurrent()) return fail(kNoCurrentRecord);
        // The first setValue copies the current row, so untouched columns keep their values and
        // only dirty ones go into the UPDATE.
        m_edit = m_rows[m_view[m_pos]];
        m_dirty.assign(m_columns.size(), false);
        m_editMode = kEditInProgress;
    }
    m_edit[index] = v;
    m_dirty[index] = true;
    return true;
}

bool RecordsetObject::goTo(std::int64_t index) {
    // With 5 records, index 7 becomes 5 (EOF) and index -3 becomes -1 (BOF).
    m_pos = std::clamp<std::int64_t>(index, -1, size());
    m_currentDeleted = false;
    return true;
}

bool RecordsetObject::moveFirst() {
    return ready() && goTo(m_view.empty() ? -1 : 0);
}

bool RecordsetObject::moveLast() {
    return ready() && goTo(size() - 1);
}

bool RecordsetObject::moveNext() {
    if (!ready()) return false;
    // After a delete the view shrank, so m_pos already holds the following record. In a view of 3,
    // deleting at 1 moves the old record 2 to slot 1.
    if (m_currentDeleted) return goTo(m_pos);  // the next record already took the deleted one's place
    if (eof()) return fail(kNoCurrentRecord);
    return goTo(m_pos + 1);
}

bool RecordsetObject::movePrevious() {
    if (!ready()) return false;
    if (bof()) return fail(kNoCurrentRecord);
    return goTo(m_pos - 1);
}

bool RecordsetObject::move(std::int64_t count, MoveStart start) {
    if (!ready()) return false;
    std::int64_t base = m_pos;
    if (start == MoveStart::First) base = 0;
    if (start == MoveStart::Last) base = size() - 1;
    const bool fromCurrent = start == MoveStart::Current;
    // Moving further out from BOF or EOF in the same direction fails, but moving back in is
    // allowed.
    if (fromCurrent && count != 0 && ((m_pos < 0 && count < 0) || (m_pos >= size() && count > 0)))
        return fail(kNoCurrentRecord);
    // The record after a deleted one already sits at m_pos, so one forward step has already been
    // taken.
    if (fromCurrent && m_currentDeleted && count > 0) --count;
    return goTo(base + count);
}

bool RecordsetObject::find(const std::string& criteria, int direction) {
    if (!ready()) return false;
    auto c = Criteria::parse(criteria, m_names, true, m_error);
    if (!c) return false;
    std::int64_t i = m_pos;
    // Searches forward from the current record inclusive, starting at 0 from BOF. A miss lands on
    // EOF; a backward miss lands on BOF.
    if (direction >= 0) {
        for (i = std::max<std::int64_t>(i, 0); i < size(); ++i)
            if (c->matches(m_rows[m_view[i]])) break;
        return goTo(i);
    }
    for (i = std::min<std::int64_t>(i, size() - 1); i >= 0; --i)
        if (c->matches(m_rows[m_view[i]])) break;
    return goTo(i);
}

int RecordsetObject::recordCount() {
    clearError();
    return requireOpen() ? static_cast<int>(m_view.size()) : -1;
}

bool RecordsetObject::bof() {
    clearError();
    return requireOpen() && (m_view.empty() || m_pos < 0);
}

bool RecordsetObject::eof() {
    clearError();
    return requireOpen() && (m_view.empty() || m_pos >= size());
}

int RecordsetObject::pageCount() {
    clearError();
    if (!requireOpen()) return -1;
    // Ceiling division: 23 records at 10 per page gives (23+9)/10 = 3, and an empty view gives 0.
    return static_cast<int>((size() + m_pageSize - 1) / m_pageSize);
}

int RecordsetObject::pageSize() {
    return property(m_pageSize);
}

bool RecordsetObject::setPageSize(int size) {
    return setProperty(m_pageSize, size, size >= 1, "每页的记录数必须大于0");
}

int RecordsetObject::absolutePage() {
    clearError();
    if (!requireOpen()) return kPosUnknown;
    if (m_view.empty()) return kPosUnknown;
    if (m_pos < 0) return kPosBof;
    if (m_pos >= size()) return kPosEof;
    // With m_pos 25 and 10 per page, this gives page 3.
    return static_cast<int>(m_pos / m_pageSize + 1);
}

bool RecordsetObject::setAbsolutePage(int page) {
    if (!ready()) return false;
    // An empty view has 0 pages, so every page number fails.
    if (page < 1 || page > pageCount()) return fail("页号超出范围");
    return goTo(static_cast<std::int64_t>(page - 1) * m_pageSize);
}

int RecordsetObject::editMode() {
    clearError();
    return requireOpen() ? m_editMode : kEditNone;
}

bool RecordsetObject::saveXml(const std::string& path) {
    clearError();
    if (!requireOpen()) return false;
    // A file of that name is never replaced.
    m_error =
        text::writeFileAtomically(path, recordsetXml(m_columns, m_rows, m_view), text::AtomicMode::CreateNew);
    // The atomic writer returns error text, and an empty text means the file was written.
    return m_error.empty();
}

bool RecordsetObject::saveAdtg(const std::string& path) {
    clearError();
    if (!requireOpen()) return false;
    // An open set always refuses this format.
    return fail("不支持 ADTG 格式，请保存为 XML");
}

}  // namespace tavrin::customtags::detail

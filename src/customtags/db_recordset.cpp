/*
 * Implements DbRecordset as a checked layer over a shared detail::RecordsetObject. Each call
 * checks its arguments and stores an error text through failWith when they are wrong. Otherwise it
 * forwards to the object through the run and read helpers, or calls the object directly and then
 * checkError. Opening goes through openStatement, and table opens build a SELECT * statement,
 * optionally after setting a sort or filter. Field access goes through lookup, which resolves an
 * index or a name to a column index or -1, and findNext depends on the m_criteria and m_backward
 * that a successful find leaves behind.
 */
#include "customtags/db_recordset.h"

namespace tavrin::customtags {

namespace {
constexpr const char* kNotCreated = "记录集对象没有创建";
}

using Object = detail::RecordsetObject;

// Starts with a fresh object, so calls made before open or attach still reach an object;
// kNotCreated is the error text handed to EngineHandle.
DbRecordset::DbRecordset() : EngineHandle(std::make_shared<Object>(), kNotCreated) {}

void DbRecordset::attach(RecordsetHandle recordset) {
    // The current rows are closed before the handle is swapped out.
    if (isOpen()) close();
    m_object = std::move(recordset);
    // Clears any error left from the previous recordset so it is not reported against the new one.
    m_error.clear();
}

bool DbRecordset::openStatement(const std::string& statement, DbConnection& connection,
                                const std::vector<Variant>& params) {
    if (!usable()) return false;
    m_object->open(statement, connection.handle(), params);
    // The error text is recorded, but success is judged by whether rows are open rather than by
    // checkError's result.
    checkError();
    return m_object->isOpen();
}

bool DbRecordset::open(const std::string& source, DbConnection& connection, bool isStatement) {
    // A table name becomes a full-table query: "Orders" gives "SELECT * FROM Orders", with the
    // name inserted as is.
    return openStatement(isStatement ? source : "SELECT * FROM " + source, connection);
}

bool DbRecordset::open(const std::string& statement, const std::vector<Variant>& params,
                       DbConnection& connection) {
    return openStatement(statement, connection, params);
}

bool DbRecordset::openSorted(DbConnection& connection, const std::string& table, const std::string& sort) {
    return openTableWith(connection, table, &Object::setSort, sort, kNoTableOrSort);
}

bool DbRecordset::openFiltered(DbConnection& connection, const std::string& table,
                               const std::string& filter) {
    return openTableWith(connection, table, &Object::setFilter, filter, kNoTableOrFilter);
}

bool DbRecordset::openTableWith(DbConnection& connection, const std::string& table,
                                bool (Object::*set)(const std::string&), const std::string& value,
                                const char* missing) {
    // Both the table and the sort or filter value must be non-empty; otherwise `missing` is stored
    // as the error.
    if (table.empty() || value.empty()) return failWith(missing);
    // The sort or filter is set before the statement is opened, so it applies to the rows that
    // open.
    if (!run(set, value)) return false;
    openStatement("SELECT * FROM " + table, connection);
    // Unlike open, success here is the absence of an error, not whether rows are open.
    return checkError();
}

void DbRecordset::close() {
    // m_object can be empty after attach with an empty handle, hence the check.
    if (m_object) m_object->close();
}

bool DbRecordset::addNew() {
    return run(&Object::addNew);
}

bool DbRecordset::update() {
    return run(&Object::update);
}

bool DbRecordset::deleteRecords(DeleteScope scope) {
    return deleteRecords(static_cast<int>(scope));
}

bool DbRecordset::deleteRecords(int option) {
    // Accepts 0 to 4: 0 maps to DeleteScope::Current, and 1 to 4 are cast straight to DeleteScope;
    // 5 or -1 fails with kBadDeleteOption.
    if (option < 0 || option > 4) return failWith(kBadDeleteOption);
    return run(&Object::remove, option == 0 ? DeleteScope::Current : static_cast<DeleteScope>(option));
}

int DbRecordset::lookup(std::optional<int> index, std::string_view name) {
    if (!usable()) return -1;
    // The comma expression stores the error and yields -1.
    if (!m_object->isOpen()) return failWith(kNoRecord), -1;
    // With an empty name the index is used, so callers must pass an index whenever the name is
    // empty.
    const int i = name.empty() ? *index : m_object->fieldIndex(std::string(name));
    // A missing column, from a bad index or an unknown name, is reported as kNoField.
    if (!m_object->column(i)) return failWith(kNoField), -1;
    return i;
}

int DbRecordset::infoLookup(std::optional<int> index, std::string_view name) {
    // Adds the checks lookup lacks: at least one of index and name must be given, and the index
    // must not be negative.
    if (!index && name.empty()) return failWith(kNoFieldIndexOrName), -1;
    if (index && *index < 0) return failWith(kFieldIndexBelowZero), -1;
    return lookup(index, name);
}

bool DbRecordset::setFieldByIndex(int index, const Variant& value) {
    // Negative indexes are refused before lookup, with the record-index error text.
    if (index < 0) return failWith(kRecordIndexBelowZero);
    const int i = lookup(index, {});
    if (i < 0) return false;
    m_object->setValue(i, value);
    return checkError();
}

bool DbRecordset::setFieldByName(std::string_view name, const Variant& value) {
    if (name.empty()) return failWith(kEmptyFieldName);
    const int i = lookup(std::nullopt, name);
    if (i < 0) return false;
    m_object->setValue(i, value);
    return checkError();
}

Variant DbRecordset::getFieldByIndex(int index) {
    if (index < 0) return failWith(kRecordIndexBelowZero), Variant();
    const int i = lookup(index, {});
    if (i < 0) return {};
    std::optional<Variant> v = m_object->value(i);
    // Parsed as (checkError() && v) ? *v : Variant(), so the value is returned only when no error
    // occurred and the object produced a value.
    return checkError() && v ? *v : Variant();
}

Variant DbRecordset::getFieldByName(std::string_view name) {
    if (name.empty()) return failWith(kEmptyFieldName), Variant();
    const int i = lookup(std::nullopt, name);
    if (i < 0) return {};
    std::optional<Variant> v = m_object->value(i);
    return checkError() && v ? *v : Variant();
}

std::string DbRecordset::getTextByName(std::string_view name) {
    return getFieldByName(name).toText();
}
std::int64_t DbRecordset::getIntByName(std::string_view name) {
    return getFieldByName(name).toInt();
}
double DbRecordset::getNumberByName(std::string_view name) {
    return getFieldByName(name).toNumber();
}
bool DbRecordset::getBoolByName(std::string_view name) {
    return getFieldByName(name).toBool();
}
Bytes DbRecordset::getBytesByName(std::string_view name) {
    return getFieldByName(name).toBytes();
}
DbDate DbRecordset::getDateByName(std::string_view name) {
    return getFieldByName(name).toDate();
}

bool DbRecordset::setTextByName(std::string_view name, const std::string& value) {
    return setFieldByName(name, Variant(value));
}
bool DbRecordset::setIntByName(std::string_view name, std::int64_t value) {
    // The cast selects Variant's long long constructor for the 64-bit value.
    return setFieldByName(name, Variant(static_cast<long long>(value)));
}
bool DbRecordset::setBoolByName(std::string_view name, bool value) {
    return setFieldByName(name, Variant(value));
}
bool DbRecordset::setBytesByName(std::string_view name, const Bytes& value) {
    return setFieldByName(name, Variant(value));
}
bool DbRecordset::setDateByName(std::string_view name, const DbDate& value) {
    return setFieldByName(name, Variant(value));
}

bool DbRecordset::moveFirst() {
    return run(&Object::moveFirst);
}
bool DbRecordset::moveLast() {
    return run(&Object::moveLast);
}
bool DbRecordset::moveNext() {
    return run(&Object::moveNext);
}
bool DbRecordset::movePrevious() {
    return run(&Object::movePrevious);
}

bool DbRecordset::move(std::int64_t count, MoveStart start) {
    return move(count, static_cast<int>(start));
}

bool DbRecordset::move(std::int64_t count, int start) {
    // Only 0 to 2 are accepted and cast to MoveStart; 3 fails with kBadMoveStart.
    if (start < 0 || start > 2) return failWith(kBadMoveStart);
    return run(&Object::move, count, static_cast<MoveStart>(start));
}

int DbRecordset::pageCount() {
    // The first argument, 0, is the default returned when the value cannot be read.
    return read(0, &Object::pageCount);
}

int DbRecordset::pageSize() {
    return read(0, &Object::pageSize);
}

bool DbRecordset::setPageSize(int size) {
    // Zero reaches the object; only negatives are refused here.
    if (size < 0) return failWith(kPageSizeBelowZero);
    return run(&Object::setPageSize, size);
}

int DbRecordset::absolutePage() {
    return read(0, &Object::absolutePage);
}

bool DbRecordset::setAbsolutePage(int page) {
    return run(&Object::setAbsolutePage, page);
}

std::string DbRecordset::fieldName(int index) {
    if (index < 0) return failWith(kFieldIndexBelowZero), std::string();
    const int i = lookup(index, {});
    // After a successful lookup the column exists, so its name is read directly.
    return i < 0 ? std::string() : m_object->column(i)->name;
}

int DbRecordset::fieldAttributes(std::optional<int> index, std::string_view name) {
    const int i = infoLookup(index, name);
    return i < 0 ? 0 : m_object->column(i)->attributes;
}

int DbRecordset::fieldDefinedSize(std::optional<int> index, std::string_view name) {
    const int i = infoLookup(index, name);
    return i < 0 ? 0 : m_object->column(i)->definedSize;
}

int DbRecordset::fieldAttributes2(std::optional<int> index, std::string_view name) {
    // Returns exactly what fieldAttributes returns.
    return fieldAttributes(index, name);
}

int DbRecordset::fieldType(std::optional<int> index, std::string_view name) {
    const int i = infoLookup(index, name);
    return i < 0 ? 0 : m_object->column(i)->type;
}

bool DbRecordset::fieldIsEmpty(std::optional<int> index, std::string_view name) {
    const int i = infoLookup(index, name);
    // A failed lookup counts as empty, as do a read error, a missing value or an empty value.
    if (i < 0) return true;
    std::optional<Variant> v = m_object->value(i);
    return !checkError() || !v || v->isEmpty();
}

bool DbRecordset::find(const std::string& criteria, bool backward) {
    if (!usable()) return false;
    // The direction is passed as -1 for backward and 1 for forward.
    m_object->find(criteria, backward ? -1 : 1);
    // The criteria are cleared before the result is checked, so a failed find leaves findNext
    // nothing to repeat.
    m_criteria.clear();
    m_backward = backward;
    const bool ok = checkError();
    if (ok) m_criteria = criteria;
    return ok;
}

bool DbRecordset::findNext() {
    // Without a stored successful search there is nothing to repeat.
    if (m_criteria.empty()) return false;
    // Past the last (or before the first) record there is nothing further to find.
    if (!(m_backward ? movePrevious() : moveNext())) return false;
    // m_criteria is copied first because find clears m_criteria while it still holds the criteria
    // reference; passing m_criteria directly would store an empty string.
    return find(std::string(m_criteria), m_backward);
}

bool DbRecordset::setFilter(const std::string& filter) {
    return run(&Object::setFilter, filter);
}

bool DbRecordset::isOpen() {
    return m_object && m_object->isOpen();
}

int DbRecordset::editMode() {
    return read(0, &Object::editMode);
}

int DbRecordset::recordCount() {
    return read(0, &Object::recordCount);
}

int DbRecordset::fieldCount() {
    // Unlike the read-based getters, this calls the object directly and guards only against a
    // missing object.
    return m_object ? m_object->fieldCount() : 0;
}

bool DbRecordset::isBOF() {
    // false is the default when the flag cannot be read.
    return read(false, &Object::bof);
}

bool DbRecordset::isEOF() {
    return read(false, &Object::eof);
}

bool DbRecordset::saveXml(const std::string& path) {
    return run(&Object::saveXml, path);
}
bool DbRecordset::saveAdtg(const std::string& path) {
    return run(&Object::saveAdtg, path);
}

}  // namespace tavrin::customtags

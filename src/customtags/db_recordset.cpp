#include "customtags/db_recordset.h"

namespace tavrin::customtags {

namespace {
constexpr const char* kNotCreated = "记录集对象没有创建";
}

DbRecordset::DbRecordset() : m_object(std::make_shared<detail::RecordsetObject>()) {}

bool DbRecordset::usable() {
    if (m_object) return true;
    m_error = kNotCreated;
    return false;
}

bool DbRecordset::failWith(const char* message) {
    m_error = message;
    return false;
}

bool DbRecordset::checkError() {
    m_error = m_object ? m_object->error() : std::string(kNotCreated);
    return m_error.empty();
}

void DbRecordset::attach(RecordsetHandle recordset) {
    if (isOpen()) close();
    m_object = std::move(recordset);
    m_error.clear();
}

bool DbRecordset::openStatement(const std::string& statement, DbConnection& connection,
                                const std::vector<Variant>& params) {
    if (!usable()) return false;
    m_object->open(statement, connection.handle(), params);
    checkError();
    return m_object->isOpen();
}

bool DbRecordset::open(const std::string& source, DbConnection& connection, bool isStatement) {
    return openStatement(isStatement ? source : "SELECT * FROM " + source, connection);
}

bool DbRecordset::open(const std::string& statement, const std::vector<Variant>& params,
                       DbConnection& connection) {
    return openStatement(statement, connection, params);
}

bool DbRecordset::openSorted(DbConnection& connection, const std::string& table, const std::string& sort) {
    if (table.empty() || sort.empty()) return failWith(kNoTableOrSort);
    if (!usable()) return false;
    m_object->setSort(sort);
    if (!checkError()) return false;
    openStatement("SELECT * FROM " + table, connection);
    return checkError();
}

bool DbRecordset::openFiltered(DbConnection& connection, const std::string& table,
                               const std::string& filter) {
    if (table.empty() || filter.empty()) return failWith(kNoTableOrFilter);
    if (!usable()) return false;
    m_object->setFilter(filter);
    if (!checkError()) return false;
    openStatement("SELECT * FROM " + table, connection);
    return checkError();
}

void DbRecordset::close() {
    if (m_object) m_object->close();
}

bool DbRecordset::addNew() {
    if (!usable()) return false;
    m_object->addNew();
    return checkError();
}

bool DbRecordset::update() {
    if (!usable()) return false;
    m_object->update();
    return checkError();
}

bool DbRecordset::deleteRecords(int option) {
    if (option < 0 || option > 4) return failWith(kBadDeleteOption);
    if (!usable()) return false;
    m_object->remove(option == 0 ? 1 : option);
    return checkError();
}

int DbRecordset::lookup(std::optional<int> index, std::string_view name) {
    if (!usable()) return -1;
    if (!m_object->isOpen()) return failWith(kNoRecord), -1;
    const int i = name.empty() ? *index : m_object->fieldIndex(std::string(name));
    if (!m_object->column(i)) return failWith(kNoField), -1;
    return i;
}

int DbRecordset::infoLookup(std::optional<int> index, std::string_view name) {
    if (!index && name.empty()) return failWith(kNoFieldIndexOrName), -1;
    if (index && *index < 0) return failWith(kFieldIndexBelowZero), -1;
    return lookup(index, name);
}

bool DbRecordset::setFieldByIndex(int index, const Variant& value) {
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
    return usable() && (m_object->moveFirst(), checkError());
}
bool DbRecordset::moveLast() {
    return usable() && (m_object->moveLast(), checkError());
}
bool DbRecordset::moveNext() {
    return usable() && (m_object->moveNext(), checkError());
}
bool DbRecordset::movePrevious() {
    return usable() && (m_object->movePrevious(), checkError());
}

bool DbRecordset::move(std::int64_t count, int start) {
    if (start < 0 || start > 2) return failWith(kBadMoveStart);
    return usable() && (m_object->move(count, start), checkError());
}

int DbRecordset::pageCount() {
    if (!usable()) return 0;
    const int n = m_object->pageCount();
    return checkError() ? n : 0;
}

int DbRecordset::pageSize() {
    if (!usable()) return 0;
    const int n = m_object->pageSize();
    return checkError() ? n : 0;
}

bool DbRecordset::setPageSize(int size) {
    if (size < 0) return failWith(kPageSizeBelowZero);
    return usable() && (m_object->setPageSize(size), checkError());
}

int DbRecordset::absolutePage() {
    if (!usable()) return 0;
    const int n = m_object->absolutePage();
    return checkError() ? n : 0;
}

bool DbRecordset::setAbsolutePage(int page) {
    return usable() && (m_object->setAbsolutePage(page), checkError());
}

std::string DbRecordset::fieldName(int index) {
    if (index < 0) return failWith(kFieldIndexBelowZero), std::string();
    const int i = lookup(index, {});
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
    return fieldAttributes(index, name);
}

int DbRecordset::fieldType(std::optional<int> index, std::string_view name) {
    const int i = infoLookup(index, name);
    return i < 0 ? 0 : m_object->column(i)->type;
}

bool DbRecordset::fieldIsEmpty(std::optional<int> index, std::string_view name) {
    const int i = infoLookup(index, name);
    if (i < 0) return true;
    std::optional<Variant> v = m_object->value(i);
    return !checkError() || !v || v->isEmpty();
}

bool DbRecordset::find(const std::string& criteria, bool backward) {
    if (!usable()) return false;
    m_object->find(criteria, backward ? -1 : 1);
    m_criteria.clear();
    m_backward = backward;
    const bool ok = checkError();
    if (ok) m_criteria = criteria;
    return ok;
}

bool DbRecordset::findNext() {
    if (m_criteria.empty()) return false;
    // Past the last (or before the first) record there is nothing further to find.
    if (!(m_backward ? movePrevious() : moveNext())) return false;
    return find(std::string(m_criteria), m_backward);
}

bool DbRecordset::setFilter(const std::string& filter) {
    return usable() && (m_object->setFilter(filter), checkError());
}

bool DbRecordset::isOpen() {
    return m_object && m_object->isOpen();
}

int DbRecordset::editMode() {
    if (!usable()) return 0;
    const int m = m_object->editMode();
    return checkError() ? m : 0;
}

int DbRecordset::recordCount() {
    if (!usable()) return 0;
    const int n = m_object->recordCount();
    return checkError() ? n : 0;
}

int DbRecordset::fieldCount() {
    return m_object ? m_object->fieldCount() : 0;
}

bool DbRecordset::isBOF() {
    if (!usable()) return false;
    const bool b = m_object->bof();
    return checkError() && b;
}

bool DbRecordset::isEOF() {
    if (!usable()) return false;
    const bool e = m_object->eof();
    return checkError() && e;
}

bool DbRecordset::saveXml(const std::string& path) {
    return usable() && (m_object->saveXml(path), checkError());
}
bool DbRecordset::saveAdtg(const std::string& path) {
    return usable() && (m_object->saveAdtg(path), checkError());
}

}  // namespace tavrin::customtags

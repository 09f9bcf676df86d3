#pragma once
// Rows read through a DbConnection: a static cursor over every row of a table or statement, with
// moving, searching, sorting, filtering and paging, and writing rows back (add, change, delete).
// Nothing throws. Operations that return ok keep the error text of their call and return true exactly
// when it is empty; readers return their type's default on failure (empty value, "", 0, false, no
// bytes, the date 100-01-01).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "customtags/db_connection.h"

namespace tavrin::customtags {

// Texts of the argument checks, stored as the last error text.
inline constexpr const char* kEmptyFieldName = "字段名为空";
inline constexpr const char* kNoRecord = "找不到记录";
inline constexpr const char* kNoField = "找不到字段";
inline constexpr const char* kRecordIndexBelowZero = "记录序号小于零";
inline constexpr const char* kFieldIndexBelowZero = "字段序号小于0";
inline constexpr const char* kNoFieldIndexOrName = "字段序号和字段名都为空";
inline constexpr const char* kBadDeleteOption = "删除选项值不在1-4之间";
inline constexpr const char* kBadMoveStart = "移动方式值不在0-2之间";
inline constexpr const char* kPageSizeBelowZero = "每页的记录数小于0";
inline constexpr const char* kNoTableOrSort = "表名或者排序条件为空";
inline constexpr const char* kNoTableOrFilter = "表名或者过滤条件为空";

class DbRecordset : public detail::EngineHandle<detail::RecordsetObject> {
public:
    DbRecordset();

    // Takes over a result set (for example one returned by DbConnection::execute).
    void attach(RecordsetHandle recordset);

    // `source` is a table name, or a statement when `isStatement`. True when the rows are open.
    bool open(const std::string& source, DbConnection& connection, bool isStatement = false);
    // A statement with `params` bound to its "?" marks in order.
    bool open(const std::string& statement, const std::vector<Variant>& params, DbConnection& connection);
    bool openSorted(DbConnection& connection, const std::string& table, const std::string& sort);
    bool openFiltered(DbConnection& connection, const std::string& table, const std::string& filter);
    void close();

    bool addNew();
    bool update();
    bool deleteRecords(DeleteScope scope = DeleteScope::Current);
    // The same by the scope's number: 0 also means the current record; another number fails.
    bool deleteRecords(int option);

    bool setFieldByIndex(int index, const Variant& value);
    bool setFieldByName(std::string_view name, const Variant& value);
    Variant getFieldByIndex(int index);
    Variant getFieldByName(std::string_view name);
    std::string getTextByName(std::string_view name);
    std::int64_t getIntByName(std::string_view name);
    double getNumberByName(std::string_view name);
    bool getBoolByName(std::string_view name);
    Bytes getBytesByName(std::string_view name);
    DbDate getDateByName(std::string_view name);
    bool setTextByName(std::string_view name, const std::string& value);
    bool setIntByName(std::string_view name, std::int64_t value);
    bool setBoolByName(std::string_view name, bool value);
    bool setBytesByName(std::string_view name, const Bytes& value);
    bool setDateByName(std::string_view name, const DbDate& value);

    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();
    bool move(std::int64_t count, MoveStart start = MoveStart::First);
    // The same by the start's number; another number fails.
    bool move(std::int64_t count, int start);

    int pageCount();
    int pageSize();
    bool setPageSize(int size);
    int absolutePage();
    bool setAbsolutePage(int page);

    std::string fieldName(int index);
    // Field information by index or, when a name is given, by name.
    int fieldAttributes(std::optional<int> index, std::string_view name = {});
    int fieldDefinedSize(std::optional<int> index, std::string_view name = {});
    int fieldAttributes2(std::optional<int> index, std::string_view name = {});
    int fieldType(std::optional<int> index, std::string_view name = {});
    bool fieldIsEmpty(std::optional<int> index, std::string_view name = {});

    // Searches from the current record ("标签名字 = 'x'"); not found leaves the position after the last
    // (before the first when backward). findNext repeats the last successful search from the next record.
    bool find(const std::string& criteria, bool backward = false);
    bool findNext();
    bool setFilter(const std::string& filter);

    bool isOpen();
    int editMode();
    int recordCount();
    int fieldCount();
    bool isBOF();
    bool isEOF();
    bool saveXml(const std::string& path);
    bool saveAdtg(const std::string& path);

private:
    // The field lookup: its index, or -1 with the error stored.
    int lookup(std::optional<int> index, std::string_view name);
    int infoLookup(std::optional<int> index, std::string_view name);
    bool openStatement(const std::string& statement, DbConnection& connection,
                       const std::vector<Variant>& params = {});
    // A table's rows with a sort or filter set first; `missing`: the error when table or value is empty.
    bool openTableWith(DbConnection& connection, const std::string& table,
                       bool (detail::RecordsetObject::*set)(const std::string&), const std::string& value,
                       const char* missing);

    std::string m_criteria;
    bool m_backward = false;
};

}  // namespace tavrin::customtags

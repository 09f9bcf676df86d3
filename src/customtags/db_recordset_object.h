#pragma once
// The engine's result set under DbRecordset: a static, in-memory copy of a statement's rows that can be
// walked, searched, sorted, filtered, paged and written back, the same over either back end.
// Every call first forgets the error of the previous call and leaves its own error text (empty on
// success) for the wrapper's error check; nothing throws.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "customtags/db_backend.h"
#include "customtags/db_call_error.h"
#include "customtags/db_connection_object.h"
#include "customtags/db_criteria.h"
#include "customtags/db_engine.h"
#include "customtags/db_value.h"

namespace tavrin::customtags::detail {

class RecordsetObject : public CallError {
public:
    // `params` are bound to the statement's "?" marks in order.
    bool open(const std::string& statement, const std::shared_ptr<ConnectionObject>& connection,
              const std::vector<Variant>& params = {});
    // Takes the rows of a statement that ran (used by execute).
    bool load(StatementResult&& result, const std::shared_ptr<ConnectionObject>& connection);
    void close();
    bool isOpen() const { return m_open; }

    bool setSort(const std::string& sort);
    bool setFilter(const std::string& filter);

    bool addNew();
    bool update();
    bool remove(DeleteScope scope);

    int fieldCount();
    int fieldIndex(const std::string& name) const;  // -1 when there is none
    const Column* column(int index) const;
    std::optional<Variant> value(int index);
    bool setValue(int index, const Variant& v);

    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();
    bool move(std::int64_t count, MoveStart start);
    bool find(const std::string& criteria, int direction);

    int recordCount();
    bool bof();
    bool eof();
    int pageCount();
    int pageSize();
    bool setPageSize(int size);
    int absolutePage();
    bool setAbsolutePage(int page);
    int editMode();

    bool saveXml(const std::string& path);
    bool saveAdtg(const std::string& path);

private:
    bool requireOpen();
    // The start of a call that moves or changes rows: forgets the last error, needs the rows open and
    // writes a pending edit first.
    bool ready();
    bool hasCurrent() const;
    bool commitPending();
    bool goTo(std::int64_t index);
    bool rebuildView();
    bool reloadRow(std::int64_t key, std::vector<Variant>& row);
    bool deleteRows(const std::vector<size_t>& viewIndices);
    std::int64_t size() const { return static_cast<std::int64_t>(m_view.size()); }

    bool m_open = false;
    std::shared_ptr<ConnectionObject> m_connection;
    std::vector<Column> m_columns;
    std::vector<std::string> m_names;
    std::vector<std::vector<Variant>> m_rows;
    std::vector<bool> m_gone;
    std::vector<size_t> m_view;
    std::int64_t m_pos = -1;  // in m_view; -1 before the first, size() after the last
    bool m_currentDeleted = false;
    std::string m_table;  // base table when the rows can be written back
    int m_keyColumn = -1;
    std::string m_sort, m_filter;
    std::optional<Criteria> m_criteria;
    std::vector<SortKey> m_sortKeys;
    int m_pageSize = 10;
    int m_editMode = kEditNone;
    std::vector<Variant> m_edit;
    std::vector<bool> m_dirty;
};

}  // namespace tavrin::customtags::detail

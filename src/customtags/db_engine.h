#pragma once
// Codes shared by the database engine (ConnectionObject, RecordsetObject) and the wrappers over it
// (DbConnection, DbRecordset): the numbers are those the callers of the data-access layer know.

namespace tavrin::customtags {

// Which records DbRecordset::deleteRecords removes.
enum class DeleteScope {
    Current = 1,      // the current record
    Filtered = 2,     // the records the current filter lets through
    All = 3,          // every visible record
    AllChapters = 4,  // the same as All: a result set here has no chapters
};

// Where DbRecordset::move counts from.
enum class MoveStart { Current = 0, First = 1, Last = 2 };

}  // namespace tavrin::customtags

namespace tavrin::customtags::detail {

inline constexpr int kStateClosed = 0, kStateOpen = 1;
inline constexpr int kUseServer = 2, kUseClient = 3;
inline constexpr int kModeRead = 1;
inline constexpr int kEditNone = 0, kEditInProgress = 1, kEditAdd = 2;
inline constexpr int kPosUnknown = -1, kPosBof = -2, kPosEof = -3;
inline constexpr int kDefaultConnectionTimeoutSeconds = 15;
// How long a statement waits for another program's lock before it fails.
inline constexpr int kBusyTimeoutMs = 2000;

inline constexpr const char* kClosedObject = "对象已关闭，不允许此操作";

}  // namespace tavrin::customtags::detail

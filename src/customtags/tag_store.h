#pragma once
// The tag database file and the custom tag operations on it, shared by the custom tag page and the
// command line: list, recall, add, change, delete, with the user-facing messages of each outcome.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "customtags/db_connection.h"
#include "text/result.h"

namespace tavrin::customtags {

inline constexpr const char* kMsgDamaged = "文件损坏不可用！致命错误！";
inline constexpr const char* kMsgDuplicate = "标签名字已存在，请勿重名！";
inline constexpr const char* kMsgAdded = "添加标签成功！";
inline constexpr const char* kMsgAddFailed = "添加标签失败！原因：";
inline constexpr const char* kMsgChanged = "恭喜，修改成功！";
inline constexpr const char* kMsgChangeFailed = "恭喜，修改失败！";
inline constexpr const char* kMsgNothingPicked = "请先在“调用自定义标签”中选择一个标签！";
inline constexpr const char* kMsgRecallFailed = "连接数据失败！";
inline constexpr const char* kMsgRecallFailedTitle = "致命错误！";
// Failures of the tag database other than a damaged file.
inline constexpr const char* kMsgNoTagTable = "标签数据库中没有标签表（tag），它不是本程序的标签数据库！";
inline constexpr const char* kMsgLocked = "标签数据库正被其他程序使用（已锁定），请稍后再试！";
inline constexpr const char* kMsgReadOnly = "标签数据库是只读的，不能写入！";
inline constexpr const char* kMsgCannotOpen = "无法打开标签数据库：";
inline constexpr const char* kMsgServerFailure = "标签库服务器出错：";
inline constexpr const char* kMsgBadPrefix = "表前缀只能由字母、数字和下划线组成";
// A shared library changes under the user's hands: what the page says then.
inline constexpr const char* kMsgTagGone =
    "这个标签已被他人删除，列表已刷新。编辑框中的内容没有改动，可以用“增加标签”重新保存。";
inline constexpr const char* kMsgTagChangedMeanwhile =
    "这个标签在你调出之后已被他人修改，你的修改没有保存，编辑框中的内容保持不变。"
    "再按一次“修改标签”会用你的内容替换他人的修改；要先看他人的内容，请先复制你的内容，再重新选择这个标签。";

// dat/tavrin.dat under the program folder.
std::filesystem::path tagDatabasePath(const std::filesystem::path& programFolder);

// The empty tag database: an SQLite file holding the table `tag` (id assigned by the database and never
// reused, 标签名字, 标签内容), as bytes to ship in the main image pack.
std::string emptyTagDatabaseBytes();

// When `file` is missing: creates its folder and writes `entry` (the image pack's copy of the empty
// database; an empty database made here when that is empty). An existing file, even a damaged one, is
// never touched. A failure when the file could not be written.
text::Status writeTagDatabaseIfMissing(const std::filesystem::path& file, const std::string& entry);

// What showing the tools page does before the lists are refreshed: write the file when missing, open the
// connection when it is not open. A failure says what failed; the window shows nothing here, the failure
// surfaces in the tag operations.
text::Status prepareTagDatabase(DbConnection& connection, const std::filesystem::path& file,
                                const std::function<std::string()>& entry);

// What the last failed call on `connection` means for the user: the tag table missing, the file locked,
// read-only, not openable, or damaged. `engineText` is the engine's error text of that call.
std::string tagDatabaseFailure(DbConnection& connection, const std::string& engineText);

// A table prefix the program accepts: letters, digits and '_' only (it becomes part of SQL names).
bool isTablePrefix(std::string_view prefix);

// On a server: creates the table `<prefix>tag` when it is missing (id, unique 标签名字, 标签内容, utf8mb4)
// and never touches another table. On either engine: checks that the table is a tag table and makes the
// tag operations on `connection` use it. A failure when not.
text::Status ensureTagTable(DbConnection& connection, const std::string& prefix);

// The tag table of `connection`, quoted for SQL: `tag` in the local file, `<prefix>tag` on a server.
std::string tagTable(DbConnection& connection);

// Whether an engine's error text says a unique index refused a row.
bool isDuplicateKey(const std::string& engineText);

struct TagItem {
    std::int64_t id = 0;
    std::string name;
    bool operator==(const TagItem&) const = default;
};

// Every tag in ascending id, its id and name only (the contents stay on the disk or the server, so reading
// the list again to see whether others changed it is cheap). `afterRow` runs after each row read (the window
// keeps its events flowing). A failure when the list cannot be read.
text::Result<std::vector<TagItem>> readTagList(DbConnection& connection,
                                               const std::function<void()>& afterRow = {});

// The content of tag `id`; nothing when the query cannot run (database missing or damaged, bad id).
// "" when no tag has that id; then `exists`, when given, is false.
std::optional<std::string> readTagContent(DbConnection& connection, const std::string& id,
                                          bool* exists = nullptr);

struct TagOutcome {
    bool stored = false;     // the database changed
    std::string message;     // what to tell the user; empty: nothing
    bool focusName = false;  // put the keyboard focus into the name box
    std::int64_t newId = 0;  // the id of an added tag
    bool gone = false;       // the tag is no longer there
    bool conflict = false;   // someone else changed the tag since it was read: nothing was saved
    std::string current;     // with conflict: the content the tag has now
};

// Adds a tag. The name is stored as typed; the duplicate check compares names with half- and
// full-width spaces trimmed, so a blank name is refused too.
TagOutcome addTag(DbConnection& connection, const std::string& name, const std::string& content);
// Replaces the content of tag `id`; nothing happens when it is unchanged. With `recalled` (the content the
// user started from), a tag that someone else changed meanwhile is left as it is and the outcome says so
// (conflict), and a tag deleted meanwhile is told as such (gone).
TagOutcome changeTag(DbConnection& connection, const std::string& id, const std::string& content,
                     const std::string* recalled = nullptr);
// Deletes tag `id`; `shownName` names it in the messages.
TagOutcome deleteTag(DbConnection& connection, const std::string& id, const std::string& shownName);

// An id as the program writes it: decimal digits only.
bool isTagId(std::string_view id);

}  // namespace tavrin::customtags

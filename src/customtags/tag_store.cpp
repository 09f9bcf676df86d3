/*
 * Carries out the tag operations over one DbConnection, which is either the local SQLite file (the
 * connection object has a db()) or a server (db() is null and onServer() is true).
 * prepareTagDatabase writes the file when it is missing and opens it. ensureTagTable checks the
 * prefix and stores it on the connection object, and tagTable reads it from there, so it must run
 * before the other operations for them to reach `<prefix>tag`. The list, read, add, change and
 * delete calls all bind their values as parameters. When one fails, tagDatabaseFailure and
 * diskFailure turn the engine's code and text into a message for the user.
 */
#include "customtags/tag_store.h"

#include <sqlite3.h>

#include <cerrno>

#include "customtags/db_recordset.h"
#include "text/atomic_file.h"
#include "text/system_error.h"
#include "text/trim.h"

namespace tavrin::customtags {

namespace {

// The table put into a new empty local file. AUTOINCREMENT keeps SQLite from reusing the id of a
// deleted row, and it has no unique index on the name, so there addTag's own check keeps names
// apart.
constexpr const char* kSchema =
    "CREATE TABLE tag (id INTEGER PRIMARY KEY AUTOINCREMENT, 标签名字 TEXT, 标签内容 TEXT);";

// A LIKE pattern (escape character '!') matching every text that contains `text`.
std::string containing(std::string_view text) {
    // '%', '_' and the escape '!' itself get a '!' in front, so they match only themselves:
    // "50%_a" becomes "%50!%!_a%". An empty text gives "%%", which matches every name.
    std::string r = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '!') r += '!';
        r += c;
    }
    return r + "%";
}

// A local library that the disk failed: its file and the cause, as every writer tells it; empty otherwise.
std::string diskFailure(DbConnection& connection) {
    // Only a local connection is looked at; a server connection or a null handle gives "". The low
    // byte of the extended code is the primary code, so every IOERR variant counts.
    const detail::ConnectionObject* c = connection.handle().get();
    sqlite3* db = c && !c->onServer() ? c->db() : nullptr;
    if (!db) return {};
    const int code = sqlite3_extended_errcode(db);
    if ((code & 0xFF) != SQLITE_FULL && (code & 0xFF) != SQLITE_IOERR) return {};
    const char* file = sqlite3_db_filename(db, "main");
    const std::string name = file && *file ? file : "标签数据库";
    // The cause is ENOSPC for a full disk; for an I/O error it is the OS errno SQLite recorded, or
    // EIO when that is 0.
    const int cause = (code & 0xFF) == SQLITE_FULL ? ENOSPC
                      : sqlite3_system_errno(db)   ? sqlite3_system_errno(db)
                                                   : EIO;
    if (code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ)
        return "读取失败：" + name + "（" + text::systemErrorText(cause) + "）";
    return text::writeFailureText(name, cause);
}

}  // namespace

// Backtick quoting is accepted by both engines. The prefix passed isTablePrefix before
// ensureTagTable stored it, so it cannot close the quote.
std::string tagTable(DbConnection& connection) {
    const ConnectionHandle c = connection.handle();
    return "`" + (c ? c->tablePrefix() : std::string()) + "tag`";
}

// An empty prefix passes (the loop never runs) and gives `tag`. The explicit ASCII ranges keep the
// result independent of the locale.
bool isTablePrefix(std::string_view prefix) {
    if (prefix.size() > 40) return false;
    for (char c : prefix)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The prefix is checked before it is stored on the connection, and it is stored before tagTable
// builds the name, so the name includes it.
text::Status ensureTagTable(DbConnection& connection, const std::string& prefix) {
    if (!isTablePrefix(prefix)) return text::Failure{kMsgBadPrefix};
    const ConnectionHandle c = connection.handle();
    if (!c || !connection.isOpen()) return text::Failure{connection.lastErrorText()};
    c->setTablePrefix(prefix);
    const std::string table = tagTable(connection);
    // Only a server gets a table created; a local file lacking one fails the probe below.
    if (c->db() == nullptr) {
        // Binary names without padding: "Head" and "head " are other names than "head", as in the local file.
        const std::string create =
            "CREATE TABLE IF NOT EXISTS " + table +
            " (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, 标签名字 VARCHAR(255) "
            "CHARACTER SET utf8mb4 COLLATE %s NOT NULL, 标签内容 LONGTEXT CHARACTER SET "
            "utf8mb4, UNIQUE KEY 标签名字 (标签名字)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
        // Puts the collation into the single "%s" of the statement. When both tries fail, the text
        // reported is the second try's.
        auto with = [&](const char* collation) {
            std::string sql = create;
            sql.replace(sql.find("%s"), 2, collation);
            return connection.execute(sql) != nullptr;
        };
        // Servers without the no-pad collation (MySQL) have utf8mb4_bin.
        if (!with("utf8mb4_nopad_bin") && !with("utf8mb4_bin"))
            return text::Failure{"无法创建标签表 " + table + "：" + connection.lastErrorText()};
    }
    // WHERE 1 = 0 returns no rows but still fails when the table or any of the three columns is
    // missing, so a table of another shape is refused and left unchanged.
    if (!connection.execute("SELECT id, 标签名字, 标签内容 FROM " + table + " WHERE 1 = 0"))
        return text::Failure{"表 " + table + " 不是标签表：" + connection.lastErrorText()};
    return {};
}

// MySQL and MariaDB texts begin with "Duplicate entry" (rfind at 0 tests only the start); SQLite's
// text contains "UNIQUE constraint failed".
bool isDuplicateKey(const std::string& engineText) {
    return engineText.rfind("Duplicate entry", 0) == 0 ||
           engineText.find("UNIQUE constraint failed") != std::string::npos;
}

std::filesystem::path tagDatabasePath(const std::filesystem::path& programFolder) {
    return programFolder / "dat" / "tavrin.dat";
}

// The table is built in memory and serialized to bytes. Any failure gives "", which
// writeTagDatabaseIfMissing treats as a failure. The buffer from sqlite3_serialize must be freed
// with sqlite3_free.
std::string emptyTagDatabaseBytes() {
    sqlite3* db = nullptr;
    std::string bytes;
    detail::setUpSqlite();
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite3_int64 size = 0;
        if (unsigned char* data = sqlite3_serialize(db, "main", &size, 0)) {
            bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
            sqlite3_free(data);
        }
    }
    // Needed even when the open failed, since sqlite3_open_v2 may still hand back a handle;
    // closing null does nothing.
    sqlite3_close(db);
    return bytes;
}

text::Status writeTagDatabaseIfMissing(const std::filesystem::path& file, const std::string& entry) {
    std::error_code ec;
    // symlink_status makes a dangling link count as existing, so nothing is written through it. A
    // denied check cannot tell whether the file exists, so it is left alone and success is
    // returned.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)) ||
        ec == std::errc::permission_denied)
        return {};
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
        return text::Failure{"无法创建文件夹：" + file.parent_path().string() + "（" +
                             text::systemErrorText(ec) + "）"};
    const std::string bytes = entry.empty() ? emptyTagDatabaseBytes() : entry;
    if (bytes.empty()) return text::Failure{"无法生成空的标签数据库"};
    // CreateNew is used so that a file which appeared meanwhile is not overwritten.
    std::string failure = text::writeFileAtomically(file, bytes, text::AtomicMode::CreateNew);
    // Someone else may have written it in the meantime: theirs stays.
    if (!failure.empty() && !std::filesystem::exists(file, ec)) return text::Failure{std::move(failure)};
    return {};
}

// The connection is opened even after a failed write, since an existing file can still open. The
// write's own failure is returned first, and only without one is the open failure translated.
text::Status prepareTagDatabase(DbConnection& connection, const std::filesystem::path& file,
                                const std::function<std::string()>& entry) {
    std::error_code ec;
    text::Status written;
    if (!std::filesystem::exists(file, ec))
        written = writeTagDatabaseIfMissing(file, entry ? entry() : std::string());
    if (connection.isOpen() || connection.openAccess(file.string())) return {};
    if (!written) return written;
    return text::Failure{tagDatabaseFailure(connection, connection.lastErrorText())};
}

// The checks run in order: server, disk, missing table, then the engine code. When the open itself
// failed there is no db, so the code kept from the open is used. A null handle gives 0, which
// falls to "damaged" like SQLITE_CORRUPT, SQLITE_NOTADB and every code not listed.
std::string tagDatabaseFailure(DbConnection& connection, const std::string& engineText) {
    const detail::ConnectionObject* c = connection.handle().get();
    if (c && c->onServer()) return kMsgServerFailure + engineText;
    if (std::string failure = diskFailure(connection); !failure.empty()) return failure;
    if (engineText.rfind("no such table", 0) == 0) return kMsgNoTagTable;
    const int code = !c ? 0 : c->db() ? sqlite3_extended_errcode(c->db()) : c->openFailureCode();
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return kMsgLocked;
        case SQLITE_READONLY:
            return kMsgReadOnly;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return kMsgCannotOpen + engineText;
        default:
            return kMsgDamaged;
    }
}

// At most 18 digits keeps std::stoll from overflowing, since 999999999999999999 is below the int64
// limit of about 9.22e18. Leading zeros pass: "007" is read as 7.
bool isTagId(std::string_view id) {
    if (id.empty() || id.size() > 18) return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

text::Result<std::vector<TagItem>> readTagList(DbConnection& connection,
                                               const std::function<void()>& afterRow) {
    std::vector<TagItem> items;
    DbRecordset rs;
    if (!rs.open("select id, 标签名字 from " + tagTable(connection) + " order by ID Asc", connection, true))
        return text::Failure{tagDatabaseFailure(connection, rs.lastErrorText())};
    const int n = rs.recordCount();
    items.reserve(static_cast<size_t>(n));
    // The loop is driven by recordCount and moveNext. afterRow runs once per row, after the move.
    for (int i = 1; i <= n; ++i) {
        items.push_back({rs.getFieldByName("id").toInt(), rs.getTextByName("标签名字")});
        rs.moveNext();
        if (afterRow) afterRow();
    }
    rs.close();
    return items;
}

std::optional<std::string> readTagContent(DbConnection& connection, const std::string& id, bool* exists) {
    // An id that is not all digits gives nullopt, the same as a query that cannot run.
    if (!isTagId(id)) return std::nullopt;
    DbRecordset rs;
    if (!rs.open("SELECT * FROM " + tagTable(connection) + " WHERE id = ?", {std::stoll(id)}, connection))
        return std::nullopt;
    // exists comes from the row count, so a caller can tell a missing tag from one whose content
    // is empty.
    if (exists) *exists = rs.recordCount() > 0;
    std::string content = rs.getTextByName("标签内容");
    rs.close();
    return content;
}

TagOutcome addTag(DbConnection& connection, const std::string& name, const std::string& content) {
    TagOutcome out;
    DbRecordset rs;
    // The LIKE only narrows the candidates. For example, a stored " Head" and a typed "Head" both
    // trim to "Head", so "%Head%" finds the row and the comparison below marks the name as taken.
    const std::string wanted(text::trimSpaces(name));
    // The engines trim differently, so candidates come by LIKE and are compared here.
    if (!rs.open("SELECT * FROM " + tagTable(connection) + " WHERE 标签名字 LIKE ? ESCAPE '!'",
                 {Variant(containing(wanted))}, connection)) {
        out.message = tagDatabaseFailure(connection, rs.lastErrorText());
        return out;
    }
    bool taken = wanted.empty();  // a blank name is refused as well
    // Counts down over the rows and stops at the first name that matches.
    for (int i = rs.recordCount(); i > 0 && !taken; --i, rs.moveNext())
        taken = text::trimSpaces(rs.getTextByName("标签名字")) == wanted;
    rs.close();
    if (taken) {
        out.message = kMsgDuplicate;
        out.focusName = true;
        return out;
    }
    // The new row needs the table's columns, not its rows.
    bool ok = rs.open("SELECT * FROM " + tagTable(connection) + " WHERE 1 = 0", connection, true) &&
              rs.addNew() && rs.setFieldByName("标签名字", Variant(name)) &&
              rs.setFieldByName("标签内容", Variant(content)) && rs.update();
    if (ok) {
        out.stored = true;
        out.newId = rs.getFieldByName("id").toInt();
        out.message = kMsgAdded;
    } else if (isDuplicateKey(rs.lastErrorText())) {
        // Someone else added the name in the meantime: the table's unique index decided.
        out.message = kMsgDuplicate;
        out.focusName = true;
    } else {
        const std::string failure = diskFailure(connection);
        // A disk failure is preferred over the engine's raw text.
        out.message = kMsgAddFailed + (failure.empty() ? rs.lastErrorText() : failure);
    }
    rs.close();
    return out;
}

// Steps in order: empty id, malformed id, read the stored content, return an empty outcome when it
// is unchanged, then the recalled checks, then the update.
TagOutcome changeTag(DbConnection& connection, const std::string& id, const std::string& content,
                     const std::string* recalled) {
    TagOutcome out;
    if (id.empty()) {
        out.message = kMsgNothingPicked;
        return out;
    }
    if (!isTagId(id)) {
        out.message = kMsgDamaged;
        return out;
    }
    const Variant key(std::stoll(id));
    DbRecordset rs;
    if (!rs.open("SELECT * FROM " + tagTable(connection) + " WHERE id = ?", {key}, connection)) {
        out.message = tagDatabaseFailure(connection, rs.lastErrorText());
        return out;
    }
    const bool exists = rs.recordCount() > 0;
    const std::string stored = rs.getTextByName("标签内容");
    rs.close();
    // An empty outcome means nothing to save. This is checked before the recalled comparison, so
    // content that already equals the stored text returns quietly even when others changed it.
    if (exists && content == stored) return out;
    if (recalled && !exists) {
        out.gone = true;
        out.message = std::string(kMsgChangeFailed) + "原因：" + kMsgTagGone;
        return out;
    }
    // Sets the conflict fields and returns a copy of the outcome.
    const auto changedMeanwhile = [&](const std::string& now) {
        out.conflict = true;
        out.current = now;
        out.message = kMsgTagChangedMeanwhile;
        return out;
    };
    if (recalled && stored != *recalled) return changedMeanwhile(stored);
    std::int64_t affected = 0;
    // With `recalled`, the row is changed only while it still holds what was read just now, so a change
    // made between the read and this statement is not overwritten either.
    RecordsetHandle result =
        recalled ? connection.execute(
                       "UPDATE " + tagTable(connection) + " SET 标签内容 = ? WHERE id = ? AND 标签内容 = ?",
                       {Variant(content), key, Variant(stored)}, &affected)
                 : connection.execute("UPDATE " + tagTable(connection) + " SET 标签内容 = ? WHERE id = ?",
                                      {Variant(content), key}, &affected);
    // A statement that found no row (the tag was deleted meanwhile) saved nothing.
    if (result && affected > 0) {
        out.stored = true;
        out.message = kMsgChanged;
    } else if (result && recalled) {
        // With no row updated, a re-read tells a changed tag from a deleted one. A failed re-read
        // is also reported as gone.
        bool still = false;
        const std::optional<std::string> now = readTagContent(connection, id, &still);
        if (now && still) return changedMeanwhile(*now);
        out.gone = true;
        out.message = std::string(kMsgChangeFailed) + "原因：" + kMsgTagGone;
    } else {
        // Without recalled, an update that matched no row gives the bare failure message. A reason
        // is added only when the statement itself failed.
        out.message = kMsgChangeFailed;
        if (!result)
            out.message += std::string("原因：") + tagDatabaseFailure(connection, connection.lastErrorText());
    }
    return out;
}

TagOutcome deleteTag(DbConnection& connection, const std::string& id, const std::string& shownName) {
    TagOutcome out;
    if (id.empty()) {
        out.message = kMsgNothingPicked;
        return out;
    }
    std::int64_t affected = 0;
    // A malformed id runs no statement and leads to the failure message.
    RecordsetHandle result = isTagId(id)
                                 ? connection.execute("DELETE FROM " + tagTable(connection) + " WHERE id = ?",
                                                      {Variant(std::stoll(id))}, &affected)
                                 : nullptr;
    if (result && affected > 0) {
        out.stored = true;
        out.message = "成功删除：" + shownName + "！";
    } else {
        out.message = "删除：" + shownName + " 失败！";
        const std::string engineText = connection.lastErrorText();
        // A reason is added only when a well-formed id's statement failed on an open connection. A
        // tag that was already gone (0 rows affected) gets the bare message.
        if (!result && isTagId(id) && connection.isOpen())
            out.message += std::string("原因：") + tagDatabaseFailure(connection, engineText);
    }
    return out;
}

}  // namespace tavrin::customtags

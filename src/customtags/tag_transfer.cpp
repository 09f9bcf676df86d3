/*
 * Moves tags between the library and a JSON file holding an array of {"name", "content"} objects,
 * and finds a tag by name or by id. Each function builds on the tag_store calls. Export reads
 * every row with its content. Import checks the whole file first and then adds each entry through
 * addTag, so it gets the same trimmed duplicate check and messages as typing a tag. Results come
 * back as counts or as a Failure carrying the user-facing message.
 */
#include "customtags/tag_transfer.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "customtags/db_recordset.h"
#include "customtags/tag_store.h"
#include "text/atomic_file.h"
#include "text/trim.h"

namespace tavrin::customtags {

namespace {

using Tags = std::vector<std::pair<std::string, std::string>>;

// Every tag as name and content, in ascending id.
text::Result<Tags> readAllTags(DbConnection& connection) {
    // Unlike readTagList, this reads each content as well.
    DbRecordset rs;
    if (!rs.open("SELECT 标签名字, 标签内容 FROM " + tagTable(connection) + " ORDER BY id", connection, true))
        return text::Failure{tagDatabaseFailure(connection, rs.lastErrorText())};
    Tags tags;
    for (int i = rs.recordCount(); i > 0; --i, rs.moveNext())
        tags.emplace_back(rs.getTextByName("标签名字"), rs.getTextByName("标签内容"));
    rs.close();
    return tags;
}

}  // namespace

// The list is scanned in ascending id, and the first name that matches either exactly or after
// trimming wins. For example, " a" and "a" both trim to "a". An empty optional inside a success
// means no name matched.
text::Result<std::optional<std::string>> tagContentByName(DbConnection& connection, const std::string& name) {
    const std::string wanted(text::trimSpaces(name));
    const auto items = readTagList(connection);
    if (!items) return text::Failure{items.message()};
    for (const TagItem& item : *items) {
        if (item.name != name && std::string(text::trimSpaces(item.name)) != wanted) continue;
        std::optional<std::string> content = readTagContent(connection, std::to_string(item.id));
        if (!content) return text::Failure{tagDatabaseFailure(connection, connection.lastErrorText())};
        return content;
    }
    return std::optional<std::string>();
}

std::string tagNameById(DbConnection& connection, const std::string& id) {
    // "" is returned for a malformed id or a query that cannot run.
    DbRecordset rs;
    if (!isTagId(id) ||
        !rs.open("SELECT * FROM " + tagTable(connection) + " WHERE id = ?", {std::stoll(id)}, connection))
        return {};
    std::string name = rs.getTextByName("标签名字");
    rs.close();
    return name;
}

text::Result<std::size_t> exportTagsToFile(DbConnection& connection, const std::string& file) {
    const text::Result<Tags> tags = readAllTags(connection);
    if (!tags) return text::Failure{tags.message()};
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, content] : *tags) list.push_back({{"name", name}, {"content", content}});
    std::string text;
    try {
        // dump throws on a string that is not valid UTF-8 and writes nothing; here that becomes a
        // failure. The output uses two-space indent and ends with a newline.
        text = list.dump(2) + "\n";
    } catch (const nlohmann::json::exception&) {
        return text::Failure{"有标签的名字或内容不是有效的 UTF-8，无法导出"};
    }
    if (std::string failure = text::writeFileAtomically(file, text); !failure.empty())
        return text::Failure{failure};
    return tags->size();
}

text::Result<ImportReport> importTagsFromFile(DbConnection& connection, const std::string& file) {
    ImportReport report;
    // The file is opened in binary mode, so nothing is translated before parsing.
    std::ifstream in(file, std::ios::binary);
    if (!in) return text::Failure{"无法读取文件：" + file};
    nlohmann::json list;
    try {
        list = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception&) {
        return text::Failure{"文件不是有效的 JSON：" + file};
    }
    const auto isTag = [](const nlohmann::json& t) {
        return t.is_object() && t.contains("name") && t["name"].is_string() && t.contains("content") &&
               t["content"].is_string();
    };
    // Every entry is checked before any is added, so a malformed file adds nothing. An empty array
    // passes and adds nothing.
    if (!list.is_array() || !std::all_of(list.begin(), list.end(), isTag))
        return text::Failure{"文件应是 [{\"name\": ..., \"content\": ...}] 形式的列表：" + file};
    // Entries are added one at a time, with no enclosing transaction, so a failure partway leaves
    // the earlier ones stored.
    for (const nlohmann::json& t : list) {
        const std::string name = t["name"].get<std::string>();
        const TagOutcome r = addTag(connection, name, t["content"].get<std::string>());
        if (r.stored) {
            ++report.added;
        } else if (r.message == kMsgDuplicate) {
            ++report.skipped;
            report.notes.push_back("已存在，跳过：" + name);
        } else {
            ++report.failed;
            report.notes.push_back(name + "：" + r.message);
        }
    }
    return report;
}

}  // namespace tavrin::customtags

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

// Every tag as name and content, in ascending id.
bool readAllTags(DbConnection& connection, std::vector<std::pair<std::string, std::string>>& tags,
                 std::string& error) {
    DbRecordset rs;
    if (!rs.open("SELECT 标签名字, 标签内容 FROM " + tagTable(connection) + " ORDER BY id", connection,
                 true)) {
        error = tagDatabaseFailure(connection, rs.lastErrorText());
        return false;
    }
    for (int i = rs.recordCount(); i > 0; --i, rs.moveNext())
        tags.emplace_back(rs.getTextByName("标签名字"), rs.getTextByName("标签内容"));
    rs.close();
    return true;
}

}  // namespace

std::optional<std::string> tagContentByName(DbConnection& connection, const std::string& name,
                                            std::string& error) {
    const std::string wanted(text::trimSpaces(name));
    for (const TagItem& item : readTagList(connection, {}, &error)) {
        if (item.name == name || std::string(text::trimSpaces(item.name)) == wanted)
            return readTagContent(connection, std::to_string(item.id));
    }
    return std::nullopt;
}

std::string tagNameById(DbConnection& connection, const std::string& id) {
    DbRecordset rs;
    if (!isTagId(id) ||
        !rs.open("SELECT * FROM " + tagTable(connection) + " WHERE id = ?", {std::stoll(id)}, connection))
        return {};
    std::string name = rs.getTextByName("标签名字");
    rs.close();
    return name;
}

std::string exportTagsToFile(DbConnection& connection, const std::string& file, std::size_t& count) {
    std::vector<std::pair<std::string, std::string>> tags;
    std::string error;
    if (!readAllTags(connection, tags, error)) return error;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, content] : tags) list.push_back({{"name", name}, {"content", content}});
    std::string text;
    try {
        text = list.dump(2) + "\n";
    } catch (const nlohmann::json::exception&) {
        return "有标签的名字或内容不是有效的 UTF-8，无法导出";
    }
    if (std::string failure = text::writeFileAtomically(file, text); !failure.empty()) return failure;
    count = tags.size();
    return {};
}

ImportReport importTagsFromFile(DbConnection& connection, const std::string& file) {
    ImportReport report;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        report.error = "无法读取文件：" + file;
        return report;
    }
    nlohmann::json list;
    try {
        list = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception&) {
        report.error = "文件不是有效的 JSON：" + file;
        return report;
    }
    const auto isTag = [](const nlohmann::json& t) {
        return t.is_object() && t.contains("name") && t["name"].is_string() && t.contains("content") &&
               t["content"].is_string();
    };
    if (!list.is_array() || !std::all_of(list.begin(), list.end(), isTag)) {
        report.error = "文件应是 [{\"name\": ..., \"content\": ...}] 形式的列表：" + file;
        return report;
    }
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

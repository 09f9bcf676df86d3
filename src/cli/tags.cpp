#include "customtags/tags_cli.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "customtags/db_recordset.h"
#include "customtags/tag_library.h"
#include "customtags/tag_store.h"
#include "text/atomic_file.h"
#include "text/trim.h"

namespace tavrin::customtags {

namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "用法: tavrin-cli tags COMMAND\n"
    "  list          每个自定义标签一行: id<TAB>名字 (按 id 升序)\n"
    "  show NAME     输出名字为 NAME 的标签内容 (名字两端的空格不计)\n"
    "  add NAME      增加标签, 内容从标准输入读取; 输出新标签的 id\n"
    "  set ID        把标签 ID 的内容改为标准输入的内容\n"
    "  delete ID     删除标签 ID\n"
    "  export FILE   把全部标签写入 FILE (UTF-8 JSON: [{\"name\": ..., \"content\": ...}], 按 id 升序)\n"
    "  import FILE   从 FILE 增加标签; 已有的名字跳过并说明\n"
    "  library       显示标签库的位置\n"
    "  library local 使用本地文件 (默认)\n"
    "  library server HOST DATABASE USER [--port N] [--socket PATH] [--prefix P] [--tls yes|no]\n"
    "                [--password-stdin]\n"
    "                使用 MySQL/MariaDB 服务器上的表 P+tag (前缀默认 tavrin_, 默认要求加密连接);\n"
    "                --password-stdin 从标准输入读取密码 (保存在系统密钥环, 或仅用户可读的文件中)\n"
    "标签库: 默认是程序文件夹下的 dat/tavrin.dat, 不存在时自动创建。\n";

std::string readAll(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The content of the tag called `name`, compared as the duplicate check does. Nothing, with `error` set,
// when the tags cannot be read; nothing alone when there is no such tag.
std::optional<std::string> contentByName(DbConnection& connection, const std::string& name,
                                         std::string& error) {
    const std::string wanted(text::trimSpaces(name));
    for (const TagItem& item : readTagList(connection, {}, &error)) {
        if (item.name == name || std::string(text::trimSpaces(item.name)) == wanted)
            return readTagContent(connection, std::to_string(item.id));
    }
    return std::nullopt;
}

std::string nameById(DbConnection& connection, const std::string& id) {
    DbRecordset rs;
    if (!isTagId(id) ||
        !rs.open("SELECT * FROM " + tagTable(connection) + " WHERE id = ?", {std::stoll(id)}, connection))
        return {};
    std::string name = rs.getTextByName("标签名字");
    rs.close();
    return name;
}

int report(const TagOutcome& outcome, std::ostream& err) {
    if (!outcome.message.empty()) err << outcome.message << "\n";
    return outcome.stored || outcome.message.empty() ? 0 : kFailed;
}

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

int exportTags(DbConnection& connection, const std::string& file, CliContext& ctx) {
    std::vector<std::pair<std::string, std::string>> tags;
    std::string error;
    if (!readAllTags(connection, tags, error)) {
        ctx.err << error << "\n";
        return kFailed;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, content] : tags) list.push_back({{"name", name}, {"content", content}});
    std::string text;
    try {
        text = list.dump(2) + "\n";
    } catch (const nlohmann::json::exception&) {
        ctx.err << "有标签的名字或内容不是有效的 UTF-8，无法导出\n";
        return kFailed;
    }
    if (const std::string failure = text::writeFileAtomically(file, text); !failure.empty()) {
        ctx.err << failure << "\n";
        return kFailed;
    }
    ctx.err << "已导出 " << tags.size() << " 个标签\n";
    return 0;
}

int importTags(DbConnection& connection, const std::string& file, CliContext& ctx) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ctx.err << "无法读取文件：" << file << "\n";
        return kFailed;
    }
    nlohmann::json list;
    try {
        list = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        ctx.err << "文件不是有效的 JSON：" << file << "\n";
        return kFailed;
    }
    const auto isTag = [](const nlohmann::json& t) {
        return t.is_object() && t.contains("name") && t["name"].is_string() && t.contains("content") &&
               t["content"].is_string();
    };
    if (!list.is_array() || !std::all_of(list.begin(), list.end(), isTag)) {
        ctx.err << "文件应是 [{\"name\": ..., \"content\": ...}] 形式的列表：" << file << "\n";
        return kFailed;
    }
    int added = 0, skipped = 0, failed = 0;
    for (const nlohmann::json& t : list) {
        const std::string name = t["name"].get<std::string>();
        const TagOutcome r = addTag(connection, name, t["content"].get<std::string>());
        if (r.stored) {
            ++added;
        } else if (r.message == kMsgDuplicate) {
            ++skipped;
            ctx.err << "已存在，跳过：" << name << "\n";
        } else {
            ++failed;
            ctx.err << name << "：" << r.message << "\n";
        }
    }
    ctx.err << "导入 " << added << " 个，跳过 " << skipped << " 个" << (failed ? "，失败 " : "")
            << (failed ? std::to_string(failed) + " 个" : "") << "\n";
    return failed ? kFailed : 0;
}

int libraryCommand(const CliArgs& args, CliContext& ctx) {
    TagLibrarySettings s = loadTagLibrarySettings(ctx.programFolder);
    if (args.size() == 1) {
        if (!s.onServer) {
            ctx.out << "本地文件\t" << tagDatabasePath(ctx.programFolder).string() << "\n";
        } else {
            ctx.out << "服务器\t" << (s.socket.empty() ? s.host + ":" + std::to_string(s.port) : s.socket)
                    << "\t" << s.database << "\t" << s.user << "\t" << s.prefix << "tag\t"
                    << (s.requireTls ? "要求加密" : "不要求加密") << "\n";
        }
        return 0;
    }
    const std::string& where = args[1];
    bool readPassword = false;
    if (where == "local" && args.size() == 2) {
        s.onServer = false;
    } else if (where == "server" && args.size() >= 5) {
        s.onServer = true;
        s.host = args[2];
        s.database = args[3];
        s.user = args[4];
        s.socket.clear();
        for (size_t i = 5; i < args.size(); ++i) {
            const std::string& o = args[i];
            const bool hasValue = i + 1 < args.size();
            if (o == "--password-stdin") {
                readPassword = true;
            } else if (o == "--port" && hasValue) {
                const std::string& v = args[++i];
                s.port = v.find_first_not_of("0123456789") == std::string::npos && v.size() <= 5 && !v.empty()
                             ? std::stoi(v)
                             : -1;
            } else if (o == "--socket" && hasValue) {
                s.socket = args[++i];
            } else if (o == "--prefix" && hasValue) {
                s.prefix = args[++i];
            } else if (o == "--tls" && hasValue && (args[i + 1] == "yes" || args[i + 1] == "no")) {
                s.requireTls = args[++i] == "yes";
            } else {
                ctx.err << "tavrin-cli tags library: 选项不对: " << o << "\n" << kUsage;
                return kUsageError;
            }
        }
    } else {
        ctx.err << kUsage;
        return kUsageError;
    }
    if (const std::string error = saveTagLibrarySettings(ctx.programFolder, s); !error.empty()) {
        ctx.err << error << "\n";
        return kUsageError;
    }
    if (readPassword) {
        std::string password;
        std::getline(ctx.in, password);
        if (!password.empty() && password.back() == '\r') password.pop_back();
        if (const std::string error = storeTagLibraryPassword(ctx.programFolder, s, password);
            !error.empty()) {
            ctx.err << error << "\n";
            return kFailed;
        }
    }
    return 0;
}

}  // namespace

int runTagsVerb(const CliArgs& args, CliContext& ctx) {
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
        ctx.out << kUsage;
        return 0;
    }
    const std::string command = args.empty() ? std::string() : args[0];
    if (command == "library") return libraryCommand(args, ctx);
    const size_t wanted = command == "list" ? 1
                          : (command == "show" || command == "add" || command == "set" ||
                             command == "delete" || command == "export" || command == "import")
                              ? 2
                              : 0;
    if (wanted == 0 || args.size() != wanted) {
        if (!command.empty() && wanted == 0) ctx.err << "tavrin-cli tags: 未知命令: " << command << "\n";
        ctx.err << kUsage;
        return kUsageError;
    }
    if ((command == "set" || command == "delete") && !isTagId(args[1])) {
        ctx.err << "tavrin-cli tags: 标签 id 应是数字: " << args[1] << "\n";
        return kUsageError;
    }

    DbConnection connection;
    if (const std::string failure = openTagLibrary(connection, ctx.programFolder, emptyTagDatabaseBytes);
        !failure.empty()) {
        ctx.err << failure << "\n";
        if (failure == kMsgDamaged) ctx.err << connection.lastErrorText() << "\n";
        return kFailed;
    }

    int status = 0;
    std::string error;
    if (command == "list") {
        const std::vector<TagItem> items = readTagList(connection, {}, &error);
        for (const TagItem& item : items) ctx.out << item.id << '\t' << item.name << '\n';
        if (!error.empty()) {
            ctx.err << error << "\n";
            status = kFailed;
        }
    } else if (command == "show") {
        if (auto content = contentByName(connection, args[1], error)) {
            ctx.out << *content;
        } else {
            ctx.err << (error.empty() ? "找不到标签：" + args[1] : error) << "\n";
            status = kFailed;
        }
    } else if (command == "add") {
        const TagOutcome outcome = addTag(connection, args[1], readAll(ctx.in));
        if (outcome.stored) ctx.out << outcome.newId << '\n';
        status = report(outcome, ctx.err);
    } else if (command == "export") {
        status = exportTags(connection, args[1], ctx);
    } else if (command == "import") {
        status = importTags(connection, args[1], ctx);
    } else if (command == "set") {
        status = report(changeTag(connection, args[1], readAll(ctx.in)), ctx.err);
    } else {
        const std::string name = nameById(connection, args[1]);
        status = report(deleteTag(connection, args[1], name.empty() ? "id " + args[1] : name), ctx.err);
    }
    connection.close();
    return status;
}

}  // namespace tavrin::customtags

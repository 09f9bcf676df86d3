// tavrin-cli tags: the custom tag library from the command line.

#include <iostream>
#include <iterator>

#include "cli/command.h"
#include "cli/verbs.h"
#include "customtags/tag_library.h"
#include "customtags/tag_store.h"
#include "customtags/tag_transfer.h"

namespace tavrin::cli {

using namespace customtags;

namespace {

// A single placeholder form; kDetails spells out each sub-command instead.
constexpr std::string_view kForms[] = {"子命令"};
constexpr std::string_view kWords[] = {"list", "show", "add", "set", "delete", "export", "import", "library"};
constexpr std::string_view kWhere[] = {"local", "server"};
// Completion offers local and server only after the word "library".
constexpr FollowSpec kFollow[] = {{"library", kWhere}};
// All of these configure a server library; runTagsVerb rejects any of them with another
// sub-command.
constexpr OptionSpec kOptions[] = {
    {"--port", "端口"},  {"--socket", "路径"},     {"--prefix", "前缀"},
    {"--tls", "yes|no"}, {"--password-stdin", ""},
};
constexpr std::string_view kDetails =
    "  list          每个自定义标签一行: id<TAB>名字 (按 id 升序)\n"
    "  show 名字     输出该名字的标签内容 (名字两端的空格不计)\n"
    "  add 名字      增加标签, 内容从标准输入读取; 输出新标签的 id\n"
    "  set ID        把标签 ID 的内容改为标准输入的内容\n"
    "  delete ID     删除标签 ID\n"
    "  export 文件   把全部标签写入文件 (UTF-8 JSON: [{\"name\": ..., \"content\": ...}], 按 id 升序)\n"
    "  import 文件   从文件增加标签; 已有的名字跳过并说明\n"
    "  library       显示标签库的位置\n"
    "  library local 使用本地文件 (默认)\n"
    "  library server 主机 数据库 用户 [--port 端口] [--socket 路径] [--prefix 前缀] [--tls yes|no]\n"
    "                [--password-stdin]\n"
    "                使用 MySQL/MariaDB 服务器上的表 前缀+tag (前缀默认 tavrin_, 默认要求加密连接);\n"
    "                --password-stdin 从标准输入读取密码 (保存在系统密钥环, 或仅用户可读的文件中)\n"
    "标签库: 默认是程序文件夹下的 dat/tavrin.dat, 不存在时自动创建。\n";

// Reads stdin to its end with nothing trimmed, so a tag's content keeps its final newline; add and
// set use it.
std::string readAll(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A change's outcome: a notice when it was stored, a failure when it was refused.
int report(const TagOutcome& outcome, Command& command) {
    // An empty message means the change needed no word. A stored change with a message is only a
    // notice on stderr and still succeeds.
    if (outcome.message.empty()) return kOk;
    if (!outcome.stored) return command.fail(outcome.message);
    command.err() << outcome.message << "\n";
    return kOk;
}

// The count goes to stderr, so stdout stays empty.
int exportTags(DbConnection& connection, const std::string& file, Command& command) {
    const text::Result<std::size_t> count = exportTagsToFile(connection, file);
    if (!count) return command.fail(count.message());
    command.err() << "已导出 " << *count << " 个标签\n";
    return kOk;
}

// Each skipped name gets its own note. Any failure makes the status kFailed even when other tags
// were added; added 3, skipped 1, failed 0 prints "导入 3 个，跳过 1 个" and returns kOk.
int importTags(DbConnection& connection, const std::string& file, Command& command) {
    const text::Result<ImportReport> imported = importTagsFromFile(connection, file);
    if (!imported) return command.fail(imported.message());
    const ImportReport& r = *imported;
    for (const std::string& note : r.notes) command.err() << note << "\n";
    command.err() << "导入 " << r.added << " 个，跳过 " << r.skipped << " 个"
                  << (r.failed ? "，失败 " + std::to_string(r.failed) + " 个" : "") << "\n";
    return r.failed ? kFailed : kOk;
}

// Loads the saved settings, changes only what the arguments give and saves them again. A bare
// "library" with no options only prints where the library is.
int libraryCommand(const ParsedArgs& parsed, Command& command, CliContext& ctx) {
    const CliArgs& args = parsed.arguments;
    TagLibrarySettings s = loadTagLibrarySettings(ctx.programFolder());
    const bool serverOptions = !parsed.options.empty();
    if (args.size() == 1 && !serverOptions) {
        if (!s.onServer) {
            ctx.out << "本地文件\t" << tagDatabasePath(ctx.programFolder()).string() << "\n";
        } else {
            // A socket, when set, is shown in place of host:port.
            ctx.out << "服务器\t" << (s.socket.empty() ? s.host + ":" + std::to_string(s.port) : s.socket)
                    << "\t" << s.database << "\t" << s.user << "\t" << s.prefix << "tag\t"
                    << (s.requireTls ? "要求加密" : "不要求加密") << "\n";
        }
        return kOk;
    }
    const std::string where = args.size() > 1 ? args[1] : std::string();
    const bool readPassword = parsed.has("--password-stdin");
    // "local" must stand alone; any server option with it falls to the usage error below.
    if (where == "local" && args.size() == 2 && !serverOptions) {
        s.onServer = false;
    } else if (where == "server" && args.size() == 5) {
        s.onServer = true;
        s.host = args[2];
        s.database = args[3];
        s.user = args[4];
        s.socket = parsed.value("--socket").value_or(std::string());
        if (const auto v = parsed.value("--port"))
            s.port = v->find_first_not_of("0123456789") == std::string::npos && v->size() <= 5 && !v->empty()
                         ? std::stoi(*v)
                         : -1;
        if (const auto v = parsed.value("--prefix")) s.prefix = *v;
        if (const auto v = parsed.value("--tls")) {
            if (*v != "yes" && *v != "no") return command.usage("--tls 的值只能是 yes 或 no: " + *v);
            s.requireTls = *v == "yes";
        }
    } else if (where == "server" || where == "local") {
        return command.usage(where == "local" ? "library local 不带其他参数"
                                              : "library server 需要 主机 数据库 用户 三项");
    } else {
        return command.usage();
    }
    // Settings are saved before the password is read, so a failed save reads nothing from stdin.
    if (const text::Status saved = saveTagLibrarySettings(ctx.programFolder(), s); !saved)
        return command.usage(saved.message(), false);
    if (readPassword) {
        std::string password;
        // Reads one line only; a trailing carriage return from a CRLF line end is dropped before
        // storing. The password is stored against the settings just saved.
        std::getline(ctx.in, password);
        if (!password.empty() && password.back() == '\r') password.pop_back();
        if (const text::Status stored = storeTagLibraryPassword(ctx.programFolder(), s, password); !stored)
            return command.fail(stored.message());
    }
    return kOk;
}

}  // namespace

// dataFolder marks that the verb uses the program folder, where the library settings and the
// default file live.
constinit const VerbSpec kTagsVerb{
    .name = "tags",
    .summary = "自定义标签库 (list, show, add, set, delete, export, import, library)",
    .forms = kForms,
    .details = kDetails,
    .options = kOptions,
    .words = kWords,
    .rest = Offer::Files,
    .follow = kFollow,
    .dataFolder = true,
    .looseArgs = true,  // a tag's name may start with "-"
    .run = runTagsVerb,
};

int runTagsVerb(const CliArgs& cliArgs, CliContext& ctx) {
    Command verb(ctx, kTagsVerb);
    ParsedArgs parsed;
    if (const auto done = verb.parse(cliArgs, parsed)) return *done;
    // onlyWith returns a status when option o is given to a sub-command other than library.
    for (const OptionSpec& o : kOptions)
        if (const auto wrong = verb.onlyWith(parsed, o.name, "library")) return *wrong;
    const CliArgs& args = parsed.arguments;
    const std::string command = args.empty() ? std::string() : args[0];
    if (command == "library") return libraryCommand(parsed, verb, ctx);
    // The expected argument count, sub-command included: "list" takes 1 and "show 首页" takes 2.
    // Unknown or missing words get 0.
    const size_t wanted = command == "list" ? 1
                          : (command == "show" || command == "add" || command == "set" ||
                             command == "delete" || command == "export" || command == "import")
                              ? 2
                              : 0;
    // A missing sub-command gets the plain usage; an unknown one is named.
    if (wanted == 0 || args.size() != wanted)
        return verb.usage(!command.empty() && wanted == 0 ? "未知命令: " + command : std::string());
    // The id is checked before the library is opened, so a bad id touches no database.
    if ((command == "set" || command == "delete") && !isTagId(args[1]))
        return verb.usage("标签 id 应是数字: " + args[1], false);

    DbConnection connection;
    if (const text::Status opened = openTagLibrary(connection, ctx.programFolder(), emptyTagDatabaseBytes);
        !opened) {
        // A damaged file: what the database engine said tells which part.
        const std::string& failure = opened.message();
        return verb.fail(failure == kMsgDamaged ? failure + "\n" + connection.lastErrorText() : failure);
    }

    // The status is kept rather than returned at once, so the connection is closed on every path.
    int status = 0;
    if (command == "list") {
        const auto items = readTagList(connection);
        if (items) {
            for (const TagItem& item : *items) ctx.out << item.id << '\t' << item.name << '\n';
        } else {
            status = verb.fail(items.message());
        }
    } else if (command == "show") {
        const text::Result<std::optional<std::string>> content = tagContentByName(connection, args[1]);
        // An error and a missing name are told apart: the outer Result fails on an error, and an
        // empty optional means no tag has that name.
        if (!content)
            status = verb.fail(content.message());
        else if (!content->has_value())
            status = verb.fail("找不到标签：" + args[1]);
        else
            ctx.out << **content;
    } else if (command == "add") {
        const TagOutcome outcome = addTag(connection, args[1], readAll(ctx.in));
        // The new id goes to stdout before report may print a notice to stderr.
        if (outcome.stored) ctx.out << outcome.newId << '\n';
        status = report(outcome, verb);
    } else if (command == "export") {
        status = exportTags(connection, args[1], verb);
    } else if (command == "import") {
        status = importTags(connection, args[1], verb);
    } else if (command == "set") {
        status = report(changeTag(connection, args[1], readAll(ctx.in)), verb);
    } else {
        // The name is looked up before deleting so the message can name the tag; an unknown id
        // falls back to "id N".
        const std::string name = tagNameById(connection, args[1]);
        status = report(deleteTag(connection, args[1], name.empty() ? "id " + args[1] : name), verb);
    }
    connection.close();
    return status;
}

}  // namespace tavrin::cli

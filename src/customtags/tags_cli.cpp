/*
 * Runs the `tags` verb of the command line. It checks the command word and its argument count,
 * opens or creates the tag database under the program folder, then lists, shows, adds, changes or
 * deletes one tag. Content for add and set is read whole from standard input, and report turns the
 * tag store's outcomes into a status plus a message on the error stream. The result is 0 on
 * success, 1 when the database or the command fails, and 2 for wrong usage.
 */
#include "customtags/tags_cli.h"

#include <iostream>
#include <iterator>

#include "customtags/db_recordset.h"
#include "customtags/tag_store.h"
#include "text/trim.h"

namespace tavrin::customtags {

namespace {

// Exit statuses of the verb, besides 0 for success: kFailed when the database or the command
// fails, kUsageError for a wrong command word, a wrong argument count or a non-numeric id.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "用法: tavrin-cli tags COMMAND\n"
    "  list          每个自定义标签一行: id<TAB>名字 (按 id 升序)\n"
    "  show NAME     输出名字为 NAME 的标签内容 (名字两端的空格不计)\n"
    "  add NAME      增加标签, 内容从标准输入读取; 输出新标签的 id\n"
    "  set ID        把标签 ID 的内容改为标准输入的内容\n"
    "  delete ID     删除标签 ID\n"
    "数据库: 程序文件夹下的 dat/tavrin.dat, 不存在时自动创建。\n";

// Reads to the end of the stream and keeps every byte, trailing newline included; empty input
// gives empty content.
std::string readAll(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The content of the tag called `name`, compared as the duplicate check does. Nothing, with `error` set,
// when the tags cannot be read; nothing alone when there is no such tag.
std::optional<std::string> contentByName(DbConnection& connection, const std::string& name,
                                         std::string& error) {
    // An exact match of the untrimmed name also counts. The first matching item, in the order
    // readTagList returns, is the one read.
    const std::string wanted(text::trimSpaces(name));
    for (const TagItem& item : readTagList(connection, {}, &error)) {
        if (item.name == name || std::string(text::trimSpaces(item.name)) == wanted)
            return readTagContent(connection, std::to_string(item.id));
    }
    return std::nullopt;
}

// Returns empty both for an id that fails isTagId and for a query that cannot be opened. isTagId
// is tested first, so stoll only sees ids that passed it.
std::string nameById(DbConnection& connection, const std::string& id) {
    DbRecordset rs;
    if (!isTagId(id) ||
        !rs.open("SELECT * FROM " + tagTable(connection) + " WHERE id = ?", {std::stoll(id)}, connection))
        return {};
    std::string name = rs.getTextByName("标签名字");
    rs.close();
    return name;
}

// A stored outcome, or one with no message, gives 0. A message without a stored tag gives kFailed;
// a message on a stored tag is still printed but gives 0.
int report(const TagOutcome& outcome, std::ostream& err) {
    if (!outcome.message.empty()) err << outcome.message << "\n";
    return outcome.stored || outcome.message.empty() ? 0 : kFailed;
}

}  // namespace

int runTagsVerb(const CliArgs& args, CliContext& ctx) {
    // Help is recognised before the argument count is checked, so "-h" prints usage to standard
    // output and succeeds even with extra arguments.
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
        ctx.out << kUsage;
        return 0;
    }
    const std::string command = args.empty() ? std::string() : args[0];
    // Expected argument count including the command word: "list" takes 1 and "show NAME" takes 2.
    // The value 0 marks an unknown command.
    const size_t wanted = command == "list" ? 1
                          : (command == "show" || command == "add" || command == "set" || command == "delete")
                              ? 2
                              : 0;
    if (wanted == 0 || args.size() != wanted) {
        // The unknown-command line appears only when a word was given. With no arguments, or with
        // a known command and the wrong count, only the usage text is printed.
        if (!command.empty() && wanted == 0) ctx.err << "tavrin-cli tags: 未知命令: " << command << "\n";
        ctx.err << kUsage;
        return kUsageError;
    }
    // Ids are validated before the database is prepared, so a bad id fails without touching the
    // file.
    if ((command == "set" || command == "delete") && !isTagId(args[1])) {
        ctx.err << "tavrin-cli tags: 标签 id 应是数字: " << args[1] << "\n";
        return kUsageError;
    }

    const std::filesystem::path file = tagDatabasePath(ctx.programFolder);
    DbConnection connection;
    // An empty string means the database is ready; anything else is the message to print.
    if (const std::string failure = prepareTagDatabase(connection, file, emptyTagDatabaseBytes);
        !failure.empty()) {
        ctx.err << failure << "\n";
        if (failure == kMsgDamaged) ctx.err << connection.lastErrorText() << "\n";
        return kFailed;
    }

    int status = 0;
    std::string error;
    if (command == "list") {
        // Items that did come back are printed even when error is set; the error then makes the
        // status kFailed.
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
            // A set error means the tags could not be read; an empty one means no tag has that
            // name.
            ctx.err << (error.empty() ? "找不到标签：" + args[1] : error) << "\n";
            status = kFailed;
        }
    } else if (command == "add") {
        const TagOutcome outcome = addTag(connection, args[1], readAll(ctx.in));
        if (outcome.stored) ctx.out << outcome.newId << '\n';
        status = report(outcome, ctx.err);
    } else if (command == "set") {
        status = report(changeTag(connection, args[1], readAll(ctx.in)), ctx.err);
    } else {
        // The name is looked up before deleting so the message can name the tag. A tag without a
        // name found falls back to "id N".
        const std::string name = nameById(connection, args[1]);
        status = report(deleteTag(connection, args[1], name.empty() ? "id " + args[1] : name), ctx.err);
    }
    connection.close();
    return status;
}

}  // namespace tavrin::customtags

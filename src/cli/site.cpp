// tavrin-cli site: moves a whole DedeCMS site to UTF-8, and checks the result.

#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"
#include "site/site_convert.h"

namespace tavrin::cli {

namespace fs = std::filesystem;

namespace {

// Each string is one way to call the verb after "tavrin-cli site"; kSiteVerb hands them to the
// help and the man synopsis, so they must list the same options as kOptions.
constexpr std::string_view kForms[] = {
    "convert gbk2utf8|big52utf8 网站文件夹 输出文件夹 [--dump 文件 ...] "
    "[--plain-lengths]",
    "verify 输出文件夹"};
constexpr std::string_view kWords[] = {"convert", "verify"};
constexpr std::string_view kEncodings[] = {"gbk2utf8", "big52utf8"};
// Lets the shell completions offer gbk2utf8 and big52utf8 as the second argument, but only after
// the word "convert".
constexpr FollowSpec kFollow[] = {{"convert", kEncodings}};
constexpr OptionSpec kOptions[] = {{"--dump", "文件"}, {"--plain-lengths", ""}};
constexpr std::string_view kDetails =
    "convert 把 GBK 或 BIG5 的 DedeCMS 网站整个转为 UTF-8, 写入新的“输出文件夹” (不存在或为空),\n"
    "从不写入源文件夹。文本文件转码, 编码声明、cfg_soft_lang、cfg_db_language、cfg_version 改为\n"
    "UTF-8 版的值, 其他文件原样复制, data/tplcache 和 data/cache 不复制。\n"
    "数据库备份 (mysqldump 的输出, DedeCMS 的备份文件, 包括网站 data/backupdata 中的) 转换后写在\n"
    "输出文件夹旁边, 名为 名字.utf8.sql; 报告写在输出文件夹旁边, 名为 输出文件夹名.report.txt。\n"
    "先读一遍并列出计划, 有无法转换的内容时什么也不写; 全部写好后才放到位。\n"
    "  --dump 文件      要一起转换的数据库备份, 可给多次\n"
    "  --plain-lengths  模板中的标题和简介长度保持原值 (默认按 UTF-8 换算, 使显示的字数不变)\n"
    "verify 按报告找到源文件夹和数据库备份, 检查转换结果: 文本文件都是有效的 UTF-8, 没有留下\n"
    "gb2312/gbk/big5 声明, 序列化的值都能读取, 模板登记的标签与源文件相同 (长度除外)。\n"
    "发现问题时退出状态为 1。\n";

// Runs in a fixed order: plan, print the plan, convert, then verify the written output against the
// same plan. A failure at any stage ends the command with its own message. arguments[0] is always
// "convert" here, so positional drops it; "site convert gbk2utf8 a b" gives {gbk2utf8, a, b}.
int convert(const ParsedArgs& args, Command& command) {
    site::SiteOptions options;
    const CliArgs positional(args.arguments.begin() + 1, args.arguments.end());
    // Options are gathered before the count check, so repeated --dump values all land in
    // options.dumps.
    for (const std::string& dump : args.values("--dump")) options.dumps.emplace_back(dump);
    options.scaleLengths = !args.has("--plain-lengths");
    if (positional.size() != 3) return command.usage();
    if (positional[0] == "gbk2utf8")
        options.encoding = site::SiteEncoding::Gbk;
    else if (positional[0] == "big52utf8")
        options.encoding = site::SiteEncoding::Big5;
    else
        return command.usage("未知的转换: " + positional[0] + " (gbk2utf8 或 big52utf8)");
    options.site = positional[1];
    options.out = positional[2];

    // Planning reads everything first, so a site with content that cannot be converted is refused
    // before any file is written.
    site::SitePlan plan = site::planSiteConversion(options);
    if (!plan.ok()) return command.fail(plan.error + "\n未写入任何文件。");
    command.out() << planText(plan);
    // Flushed so the plan is on screen before the run, which may take long or fail.
    command.out().flush();
    const text::Status run = site::runSiteConversion(plan);
    if (!run) return command.fail(run.message() + "\n已写入的部分已删除, 源文件夹未改动。");
    command.out() << "已完成。报告: " << plan.report.string() << "\n";
    // Verifies right after the run with the plan just used, rather than finding the source again
    // from the report as the verify sub-command does.
    const site::VerifyResult verified = site::verifyConversion(plan);
    if (!verified.ok()) {
        for (const std::string& p : verified.problems) command.tell(p);
        // A non-empty error means the check itself could not run; otherwise the failure counts the
        // problems already told.
        return command.fail(verified.error.empty()
                                ? "检查发现 " + std::to_string(verified.problems.size()) + " 个问题"
                                : verified.error);
    }
    command.out() << "检查通过: " << verified.files << " 个文本文件, " << verified.templates << " 个模板, "
                  << verified.dumps << " 个数据库备份, " << verified.serialized << " 个序列化值\n";
    return kOk;
}

// Takes exactly "verify" and the output folder; the source folder and dumps come from the report
// beside it.
int verify(const ParsedArgs& args, Command& command) {
    if (args.arguments.size() != 2) return command.usage();
    const site::VerifyResult r = site::verifySite(args.arguments[1]);
    if (!r.error.empty()) return command.fail(r.error);
    for (const std::string& p : r.problems) command.out() << p << "\n";
    command.out() << "检查了 " << r.files << " 个文本文件, " << r.templates << " 个模板, " << r.dumps
                  << " 个数据库备份, " << r.serialized << " 个序列化值; 发现 " << r.problems.size()
                  << " 个问题\n";
    // Problems still give the counts above, but the exit status becomes kFailed.
    return r.ok() ? kOk : kFailed;
}

}  // namespace

constinit const VerbSpec kSiteVerb{
    .name = "site",
    .summary = "把 GBK 或 BIG5 的 DedeCMS 网站整个转为 UTF-8",
    .forms = kForms,
    .details = kDetails,
    .options = kOptions,
    .words = kWords,
    .rest = Offer::Files,
    .follow = kFollow,
    .run = runSiteVerb,
};

// parse returns a status when it has already finished the command, as for -h or a bad option.
// verify takes no options, because --dump and --plain-lengths only shape a conversion.
int runSiteVerb(const CliArgs& cliArgs, CliContext& ctx) {
    Command command(ctx, kSiteVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(cliArgs, parsed)) return *done;
    const CliArgs& args = parsed.arguments;
    if (args.empty()) return command.usage();
    if (args[0] == "convert") return convert(parsed, command);
    if (args[0] == "verify") return parsed.options.empty() ? verify(parsed, command) : command.usage();
    return command.usage("未知的子命令: " + args[0]);
}

}  // namespace tavrin::cli

// tavrin-cli lookup: the site look-ups of the tools page.

#include "web/lookup.h"

#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"

namespace tavrin::cli {

using namespace web;

namespace {

// Maps the words ip, weight and scan to a LookupService, normalizes the address with lookupValue,
// and builds a request from the settings loaded from the program folder. When no request can be
// built for ip, it resolves the host itself through the given Resolver (or echoes a literal IP
// address). It prints one address per line and notes on the error stream that finding the location
// needs the interface. Otherwise it sends the request and prints the reply body. It fails when no
// reply arrives or the status is HTTP 400 or above.
constexpr std::string_view kForms[] = {"ip|weight|scan 网址"};
constexpr std::string_view kWords[] = {"ip", "weight", "scan"};
constexpr std::string_view kDetails =
    "  ip      IP 地址或网站所在地\n"
    "  weight  网站的百度权重\n"
    "  scan    网站安全检测\n"
    "网址去掉每个 \"http://\" 和每个 \"/\" 并去掉两端空白, 与窗口中相同。\n"
    "原样输出查询服务的回复。查询接口的地址和 KEY 从 dat/config.ini 的 [查询接口] 节读取。\n"
    "没有 IP 查询接口时, ip 输出系统解析器给出的该主机的 IPv4 和 IPv6 地址, 每行一个\n"
    "(IP 地址原样输出), 并在标准错误说明查询所在地需要该接口。\n";

}  // namespace

constinit const VerbSpec kLookupVerb{
    .name = "lookup",
    .summary = "网站查询",
    .forms = kForms,
    .details = kDetails,
    .words = kWords,
    .dataFolder = true,
    .looseArgs = true,  // an address is never an option
    .run = [](const CliArgs& args, CliContext& ctx) { return runLookupVerb(args, ctx); },
};

// Binds the system resolver. The three-argument form accepts any Resolver, so the name resolution
// can be swapped out.
int runLookupVerb(const CliArgs& args, CliContext& ctx) {
    return runLookupVerb(args, ctx, systemResolver());
}

int runLookupVerb(const CliArgs& cliArgs, CliContext& ctx, const Resolver& resolver) {
    Command command(ctx, kLookupVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(cliArgs, parsed)) return *done;
    const CliArgs& args = parsed.arguments;
    if (args.size() != 2) return command.usage("需要一个查询服务和一个网址");
    LookupService service;
    if (args[0] == "ip") {
        service = LookupService::Ip;
    } else if (args[0] == "weight") {
        service = LookupService::Weight;
    } else if (args[0] == "scan") {
        service = LookupService::Scan;
    } else {
        return command.usage("没有这个查询服务: \"" + args[0] + "\" (ip, weight 或 scan)", false);
    }

    const auto request =
        lookupRequest(service, lookupValue(args[1]), LookupSettings::load(ctx.programFolder()));
    // The fallback applies only to ip. The other services have nothing to show without a request
    // and end in the setup hint below.
    if (!request && service == LookupService::Ip) {
        const std::string value = lookupValue(args[1]);
        if (value.empty()) {
            return command.usage("没有给出网址", false);
        }
        // A literal IP address is printed as given without resolving. A host name is resolved
        // within kResolveLimit.
        const ResolveResult found = isIpAddress(value) ? ResolveResult(std::vector<std::string>{value})
                                                       : resolveWithin(resolver, value, kResolveLimit);
        if (!found) return command.fail("未能解析 " + value + "：" + found.message());
        for (const auto& a : *found) ctx.out << a << "\n";
        ctx.out.flush();
        ctx.err << "查询所在地需要设置IP查询接口（" << lookupSettingsFile(ctx.programFolder()).string()
                << " 的 [" << kLookupSection << "] 节）。\n";
        return kOk;
    }
    if (!request) return command.fail(lookupSetupHint(service, ctx.programFolder()));
    const text::Result<LookupReply> sent = sendLookup(lookupClient(), *request);
    if (!sent) return command.fail(request->url + " 没有回复：" + sent.message());
    const LookupReply& reply = *sent;
    // A status of 0 counts as no reply even though sending reported success.
    if (reply.status == 0) return command.fail(request->url + " 没有回复");
    // The body is written before the status check, so an error page from the service still reaches
    // the output while the exit status reports failure.
    ctx.out << reply.text;
    if (reply.status >= 400) {
        return command.fail("查询服务回复了 HTTP 状态 " + std::to_string(reply.status));
    }
    return kOk;
}

}  // namespace tavrin::cli

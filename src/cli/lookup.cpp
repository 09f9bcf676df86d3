#include "web/lookup_cli.h"

#include <ostream>

#include "web/lookup.h"

namespace tavrin::web {

namespace {

constexpr const char* kHelp =
    "usage: tavrin-cli lookup ip|weight|scan ADDRESS\n"
    "  ip      where an IP address or site is located\n"
    "  weight  the site's Baidu weight\n"
    "  scan    security scan of the site\n"
    "ADDRESS loses every \"http://\" and every \"/\" and is trimmed, as in the window.\n"
    "Prints the service's reply as it came. The API hosts and keys are read from dat/config.ini,\n"
    "section [查询接口].\n"
    "Without an IP service, ip prints the host's IPv4 and IPv6 addresses from the system resolver, one a\n"
    "line (an IP address is printed as it is), and says on stderr that the location needs the service.\n";

}  // namespace

int runLookupVerb(const CliArgs& args, CliContext& ctx) {
    return runLookupVerb(args, ctx, systemResolver());
}

int runLookupVerb(const CliArgs& args, CliContext& ctx, const Resolver& resolver) {
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
        ctx.out << kHelp;
        return 0;
    }
    if (args.size() != 2) {
        ctx.err << "tavrin-cli lookup: expected a service and an address\n" << kHelp;
        return 2;
    }
    LookupService service;
    if (args[0] == "ip") {
        service = LookupService::Ip;
    } else if (args[0] == "weight") {
        service = LookupService::Weight;
    } else if (args[0] == "scan") {
        service = LookupService::Scan;
    } else {
        ctx.err << "tavrin-cli lookup: unknown service \"" << args[0] << "\" (ip, weight or scan)\n";
        return 2;
    }

    const auto request =
        lookupRequest(service, lookupValue(args[1]), LookupSettings::load(ctx.programFolder));
    if (!request && service == LookupService::Ip) {
        const std::string value = lookupValue(args[1]);
        if (value.empty()) {
            ctx.err << "tavrin-cli lookup: no address given\n";
            return 2;
        }
        ResolveResult found;
        if (isIpAddress(value))
            found.addresses.push_back(value);
        else
            found = resolveWithin(resolver, value, kResolveLimit);
        if (!found.error.empty()) {
            ctx.err << "tavrin-cli lookup: 未能解析 " << value << "：" << found.error << "\n";
            return 1;
        }
        for (const auto& a : found.addresses) ctx.out << a << "\n";
        ctx.out.flush();
        ctx.err << "查询所在地需要设置IP查询接口（" << lookupSettingsFile(ctx.programFolder).string()
                << " 的 [" << kLookupSection << "] 节）。\n";
        return 0;
    }
    if (!request) {
        ctx.err << lookupSetupHint(service, ctx.programFolder) << "\n";
        return 1;
    }
    const LookupReply reply = sendLookup(lookupClient(), *request);
    if (reply.status == 0) {
        ctx.err << "tavrin-cli lookup: no reply from " << request->url << "\n";
        return 1;
    }
    ctx.out << reply.text;
    if (reply.status >= 400) {
        ctx.err << "tavrin-cli lookup: the service answered with HTTP status " << reply.status << "\n";
        return 1;
    }
    return 0;
}

}  // namespace tavrin::web

#include "web/qt/lookup_page.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>
#include <thread>

#include "web/lookup.h"

namespace tavrin::web {

namespace {

constexpr const char* kAddress = "检测地址";
constexpr const char* kResult = "检测结果";
constexpr const char* kPanel = "网站查询框";

ui::Layout lookupLayout() {
    const std::string page = ui::toolPageName(ui::ToolPage::SiteLookup);
    using ui::Kind;
    return {
        {Kind::Panel, kPanel, page, 10, 6, 750, 332, "网站相关查询"},
        {Kind::Label, "检测地址说明", kPanel, 16, 30, 120, 24, "输入网址或IP地址"},
        {Kind::Edit, kAddress, kPanel, 140, 30, 380, 24, "www.baidu.com"},
        {Kind::Radio, "ip地址查询", kPanel, 140, 64, 110, 22, "IP地址查询"},
        {Kind::Radio, "百度权重", kPanel, 270, 64, 120, 22, "百度权重查询"},
        {Kind::Radio, "网站安全检测", kPanel, 410, 64, 120, 22, "网站安全检测"},
        {Kind::Label, "检测结果说明", kPanel, 16, 96, 120, 22, "查询结果"},
        {Kind::ScrollBox, kResult, kPanel, 16, 120, 718, 198, "*"},
    };
}

// What the handlers keep: the context itself is gone once the page is set up.
struct Page {
    ui::WidgetForm* form;
    ui::Platform* platform;
    std::filesystem::path programFolder;
    Resolver resolver;
    int latest = 0;  // number of the last look-up started; older replies are dropped
};

void lookUp(const std::shared_ptr<Page>& page, LookupService service) {
    ui::WidgetForm& form = *page->form;
    // Each rewrite goes back into the box before the next reads it; the trimmed value is only sent.
    form.setText(kAddress, withoutHttpScheme(form.text(kAddress)));
    form.setText(kAddress, withoutSlashes(form.text(kAddress)));
    const std::string value = lookupValue(form.text(kAddress));

    const auto request = lookupRequest(service, value, LookupSettings::load(page->programFolder));
    const int run = ++page->latest;
    if (!request && service != LookupService::Ip) {
        form.setText(kResult, lookupSetupHint(service, page->programFolder));
        return;
    }

    QPointer<QWidget> result = form.widget(kResult);
    page->platform->setWaitCursor(true);
    auto show = [page, run, result](std::string text) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [=] {
                if (!result) return;  // the page is gone
                page->platform->setWaitCursor(false);
                if (run == page->latest) page->form->setText(kResult, text);
            },
            Qt::QueuedConnection);
    };
    if (!request) {
        // No IP service: the addresses at least need none; the resolver may take its time, off this thread.
        std::thread([value, resolver = page->resolver, folder = page->programFolder, show] {
            show(localLookup(value, resolver, folder));
        }).detach();
        return;
    }
    std::thread([request = *request, show] {
        // A failed exchange leaves the box empty; a broken installation says what is missing.
        const text::Result<LookupReply> reply = sendLookup(lookupClient(), request);
        show(reply ? reply->text : reply.message());
    }).detach();
}

}  // namespace

void setUpLookupPage(ui::ToolPageContext& ctx, Resolver resolver) {
    ctx.form.build(lookupLayout());
    auto page =
        std::make_shared<Page>(Page{&ctx.form, &ctx.platform, ctx.programFolder, std::move(resolver)});
    const std::pair<const char*, LookupService> radios[] = {
        {"ip地址查询", LookupService::Ip},
        {"百度权重", LookupService::Weight},
        {"网站安全检测", LookupService::Scan},
    };
    for (const auto& [name, service] : radios) {
        const LookupService s = service;
        ctx.form.onClicked(name, [page, s] { lookUp(page, s); });
    }
}

}  // namespace tavrin::web

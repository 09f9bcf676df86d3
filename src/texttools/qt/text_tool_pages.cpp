/*
 * Sets up the four text tool pages. setUpTextToolPages calls setUpTextToolPage for SiteCloner,
 * Transcode, Password and Rewriter in that order, and each call hands one page to that page's own
 * setup function.
 */
#include "texttools/qt/text_tool_pages.h"

#include "texttools/qt/password_page.h"
#include "texttools/qt/rewriter_page.h"
#include "texttools/qt/site_cloner_page.h"
#include "texttools/qt/transcode_page.h"

namespace tavrin::texttools {

void setUpTextToolPages(ui::ToolPageContext& ctx) {
    for (auto page :
         {ui::ToolPage::SiteCloner, ui::ToolPage::Transcode, ui::ToolPage::Password, ui::ToolPage::Rewriter})
        setUpTextToolPage(ctx, page);
}

void setUpTextToolPage(ui::ToolPageContext& ctx, ui::ToolPage page) {
    switch (page) {
        case ui::ToolPage::SiteCloner:
            setUpSiteClonerPage(ctx);
            break;
        case ui::ToolPage::Transcode:
            setUpTranscodePage(ctx);
            break;
        case ui::ToolPage::Password:
            setUpPasswordPage(ctx);
            break;
        case ui::ToolPage::Rewriter:
            setUpRewriterPage(ctx);
            break;
        // Any other ToolPage is ignored, so passing a page from another group builds nothing.
        default:
            break;
    }
}

}  // namespace tavrin::texttools

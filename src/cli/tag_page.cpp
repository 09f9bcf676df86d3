#include "cli/tag_page.h"

#include <ostream>

#include "cli/command.h"
#include "tags/tag_page_run.h"
#include "ui/recording_platform.h"

namespace tavrin::cli {
namespace {

// Messages go to stderr; the clipboard is not touched.
class CliPlatform : public ui::RecordingPlatform {
public:
    explicit CliPlatform(std::ostream& err) : m_err(err) {}
    void showMessage(const std::string& title, const std::string& text, int, bool) override {
        if (!title.empty()) m_err << title << ": ";
        m_err << text << "\n";
    }

private:
    std::ostream& m_err;
};

}  // namespace

int runOnTagPage(tags::TagPage page, const std::vector<std::string>& steps, CliContext& ctx) {
    CliPlatform platform(ctx.err);
    const tags::TagPageRun run = tags::runTagPage(page, steps, platform);
    if (!run.ok) {
        ctx.err << "tavrin-cli: " << run.error << "\n";
        return kUsage;
    }
    ctx.out.write(run.output.data(), static_cast<std::streamsize>(run.output.size()));
    ctx.out.flush();
    return 0;
}

}  // namespace tavrin::cli

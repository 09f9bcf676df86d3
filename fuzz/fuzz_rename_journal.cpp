// The rename journal and the record of the last batch, as found on disk: any bytes are read without harm
// (only looked at, never acted on), and any plan the renamer writes reads back step for step.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "renamer/rename_journal.h"

using namespace tavrin::renamer;
namespace fs = std::filesystem;

namespace {

fs::path scratchFolder() {
    static const fs::path folder = [] {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path f = base / ("tavrin-fuzz-journal-" + std::to_string(::getpid()));
        fs::create_directories(f, ec);
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    const unsigned mode = in.byte() % 3;
    const fs::path folder = scratchFolder();
    std::error_code ec;
    fs::remove(folder / "rename-journal.txt", ec);
    fs::remove(folder / "rename-undo.txt", ec);
    if (mode == 0 || mode == 1) {
        std::ofstream(folder / (mode == 0 ? "rename-journal.txt" : "rename-undo.txt"), std::ios::binary)
            << in.rest();
        const auto found = findInterruptedBatch(folder);
        if (found && *found) {
            const InterruptedBatch& left = **found;
            FUZZ_CHECK(left.done + left.failed + left.pending == left.total);
        }
        (void)lastBatch(folder);
        return 0;
    }
    // A plan of steps with any names: written, then read back as the next start would.
    std::vector<JournalStep> plan;
    while (!in.empty() && plan.size() < 16) {
        JournalStep s;
        s.folder = std::string("/nonexistent/") + std::string(in.piece());
        s.from = std::string(in.piece());
        s.to = std::string(in.piece());
        plan.push_back(std::move(s));
    }
    if (plan.empty()) return 0;
    {
        auto journal = RenameJournal::begin(folder, BatchKind::Rename, plan);
        FUZZ_CHECK(journal && *journal != nullptr);
        static_cast<void>((*journal)->record(0, StepState::Failed));
    }
    auto resumed = RenameJournal::resume(folder);
    FUZZ_CHECK(resumed && *resumed != nullptr);
    const std::unique_ptr<RenameJournal>& again = *resumed;
    FUZZ_CHECK(again->steps().size() == plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        FUZZ_CHECK(again->steps()[i].folder == plan[i].folder);
        FUZZ_CHECK(again->steps()[i].from == plan[i].from);
        FUZZ_CHECK(again->steps()[i].to == plan[i].to);
    }
    FUZZ_CHECK(again->state(0) == StepState::Failed);
    return 0;
}

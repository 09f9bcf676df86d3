#pragma once
// The two image packs of the run, filled from the blobs built into the program.

#include <future>
#include <mutex>

#include "ui/image_pack.h"

namespace tavrin::shell {

// The main pack: loaded on the event thread while the main window is set up. A failed load leaves it
// empty and the buttons bare.
ui::pack::ImagePack loadMainPack();

// The dialog pack loads on a thread of its own at start; readers wait for the end of that load, so it
// is never seen half-filled.
class DialogPack {
public:
    void startLoading();
    const ui::pack::ImagePack& get();

private:
    std::once_flag m_started;
    std::shared_future<ui::pack::ImagePack> m_pack;
};

}  // namespace tavrin::shell

#include "shell/qt/packs.h"

#include "shell/built_in_packs.h"

namespace tavrin::shell {

ui::pack::ImagePack loadMainPack() {
    ui::pack::ImagePack pack;
    pack.loadPack(builtInMainPack(), kMainPackKey);
    return pack;
}

void DialogPack::startLoading() {
    std::call_once(m_started, [this] {
        m_pack = std::async(std::launch::async, [] {
                     ui::pack::ImagePack pack;
                     pack.loadPack(builtInDialogPack(), kDialogPackKey);
                     return pack;
                 }).share();
    });
}

const ui::pack::ImagePack& DialogPack::get() {
    startLoading();
    return m_pack.get();
}

}  // namespace tavrin::shell

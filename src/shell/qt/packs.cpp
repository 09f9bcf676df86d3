#include "shell/qt/packs.h"

#include <QGuiApplication>

#include "shell/built_in_packs.h"

namespace tavrin::shell {

namespace {

// Pictures drawn at twice their size stand in for the plain ones on a screen scaled above 100 %.
bool wantsDensePictures() {
    return qGuiApp && qGuiApp->devicePixelRatio() > 1.0;
}

ui::pack::ImagePack loaded(std::string_view blob, std::string_view key) {
    ui::pack::ImagePack pack;
    pack.loadPack(blob, key);
    return pack;
}

}  // namespace

ui::pack::ImagePack loadMainPack() {
    ui::pack::ImagePack pack;
    pack.loadPack(builtInMainPack(), kMainPackKey);
    if (wantsDensePictures()) pack.overlay(loaded(builtInMainPackDense(), kMainPackKey));
    return pack;
}

void DialogPack::startLoading() {
    std::call_once(m_started, [this] {
        // Screens are asked here, on the event thread.
        m_pack = std::async(std::launch::async, [dense = wantsDensePictures()] {
                     ui::pack::ImagePack pack;
                     pack.loadPack(builtInDialogPack(), kDialogPackKey);
                     if (dense) pack.overlay(loaded(builtInDialogPackDense(), kDialogPackKey));
                     return pack;
                 }).share();
    });
}

const ui::pack::ImagePack& DialogPack::get() {
    startLoading();
    return m_pack.get();
}

}  // namespace tavrin::shell

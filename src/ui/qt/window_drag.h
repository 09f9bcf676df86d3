#pragma once
// Moving a frameless window: a left-button drag on its handle (the window itself or a strip of it) moves
// the whole window. The desktop's own move is used where it offers one, so the window manager may snap.

class QWidget;

namespace tavrin::ui {

// Lets a left-button drag on `handle` move `handle`'s window. Installed once per handle; the helper is a
// child of `handle`. Presses still reach the handle's own handlers.
void dragWindowBy(QWidget* handle);

}  // namespace tavrin::ui

#pragma once
// What the shell asks of an X11 desktop that Qt has no call for: whether a compositor runs, and keeping
// helper windows out of task lists. On other platforms these answer for the usual case.

#include <optional>

class QWidget;

namespace tavrin::ui {

// Whether see-through windows are blended: on X11 a program owns the selection _NET_WM_CM_S<screen>;
// Wayland always composites. Asked each time, since a compositor may start or stop while we run.
bool desktopComposites();
// Tests set the answer (nullopt: ask the desktop again).
void setDesktopCompositesForTests(std::optional<bool> answer);

// Marks a top-level helper window (not yet shown) to be left out of task lists and pagers.
void keepOutOfTaskList(QWidget* window);

}  // namespace tavrin::ui

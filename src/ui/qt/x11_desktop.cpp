/*
 * Answers desktop questions directly over the X connection that Qt already holds, when built with
 * XCB and running on the xcb platform. desktopComposites checks whether the compositing-manager
 * selection for the current screen has an owner, unless tests have fixed the answer.
 * keepOutOfTaskList writes window-state atoms onto a helper window.
 */
#include "ui/qt/x11_desktop.h"

#include <QGuiApplication>
#include <QWidget>
#include <string>

#ifdef TAVRIN_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace tavrin::ui {

namespace {

// Set only by tests; while it is empty, every call asks the desktop.
std::optional<bool> g_compositesOverride;

#ifdef TAVRIN_HAVE_XCB
// Returns nullptr on any platform other than xcb, so callers fall back to the non-X11 answer.
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Interns the atom with only_if_exists set to 0, so the server creates the name if it lacks it. A
// failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The screen number of DISPLAY ("host:display.screen"), 0 when it names none.
int screenNumber() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    const std::string d = display;
    const auto colon = d.rfind(':');
    // Looks for the dot after the last colon. "host:0.1" gives 1, while ":0" has no dot and gives
    // 0.
    const auto dot = d.find('.', colon == std::string::npos ? 0 : colon);
    return dot == std::string::npos ? 0 : std::atoi(d.c_str() + dot + 1);
}
#endif

}  // namespace

bool desktopComposites() {
    if (g_compositesOverride) return *g_compositesOverride;
#ifdef TAVRIN_HAVE_XCB
    if (xcb_connection_t* c = x11Connection()) {
        const xcb_atom_t selection = atom(c, "_NET_WM_CM_S" + std::to_string(screenNumber()));
        if (selection == XCB_ATOM_NONE) return false;
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
        return owner && owner->owner != XCB_WINDOW_NONE;
    }
#endif
    // Wayland always composites; off-screen rendering blends by itself.
    return QGuiApplication::platformName() != QLatin1String("xcb");
}

void setDesktopCompositesForTests(std::optional<bool> answer) {
    g_compositesOverride = answer;
}

void keepOutOfTaskList(QWidget* window) {
#ifdef TAVRIN_HAVE_XCB
    xcb_connection_t* c = x11Connection();
    if (!c || !window) return;
    // Set before the window is mapped: the window manager reads the initial state at map time.
    const xcb_atom_t states[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    // Replaces the whole _NET_WM_STATE property with these two 32-bit atoms. The flush sends the
    // request at once rather than waiting for Qt's next request.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
    xcb_flush(c);
#else
    (void)window;
#endif
}

}  // namespace tavrin::ui

// Owns the compositor selection of screen 0 until killed, so the program sees a compositing desktop.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    // A 1x1 input-only window on the root gives the selection an owner that never appears on
    // screen.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char* name = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    if (!a) return 1;
    // Holding this selection is how a compositing manager announces itself for screen 0.
    xcb_set_selection_owner(c, w, a->atom, XCB_CURRENT_TIME);
    std::free(a);
    xcb_flush(c);
    // "ready" tells the launching test that the selection is held; pause keeps the connection, and
    // with it the ownership, alive until the process is killed.
    std::puts("ready");
    std::fflush(stdout);
    for (;;) pause();
}

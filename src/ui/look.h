#pragma once
// Rules of the shared window look that need no window.

namespace tavrin::ui {

// Alpha added per ring of a shadow of `size` rings with darkness `darkness`.
inline int shadowAlphaStep(int size, int darkness) {
    if (size <= 0) return 0;
    return size > 8 ? 150 / size : darkness / size;
}

}  // namespace tavrin::ui

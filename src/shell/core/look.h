#pragma once
// Small rules of the shell's look that need no window: which dropped files are skins, the opacity steps
// of the skin button.

#include <string_view>

namespace tavrin::shell {

// A dropped file is a skin when its path ends in "jpg", "png", "gif", "bmp" or "jpeg", exactly as
// written: "JPG" is refused.
bool isSkinPicture(std::string_view path);

// Opacity (0-255) after a click on the skin button, and the click counter it leaves: 150, 210, 235, 245,
// 255 and then again from 150. The counter starts at 0.
int nextOpacityStep(int& counter);

}  // namespace tavrin::shell

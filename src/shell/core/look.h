#pragma once
// Small rules of the shell's look that need no window: the opacity steps of the skin button.

#include <string_view>

namespace tavrin::shell {

// Opacity (0-255) after a click on the skin button, and the click counter it leaves: 150, 210, 235, 245,
// 255 and then again from 150. The counter starts at 0.
int nextOpacityStep(int& counter);

}  // namespace tavrin::shell

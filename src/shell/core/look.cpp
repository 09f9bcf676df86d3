/*
 * Cycles the skin button's opacity through five steps, keeping the click counter within 0..4.
 */
#include "shell/core/look.h"

namespace tavrin::shell {

int nextOpacityStep(int& counter) {
    static constexpr int kSteps[] = {150, 210, 235, 245, 255};
    counter = counter % 5 + 1;
    const int opacity = kSteps[counter - 1];
    if (counter == 5) counter = 0;
    return opacity;
}

}  // namespace tavrin::shell

#include "shell/core/look.h"

namespace tavrin::shell {

bool isSkinPicture(std::string_view path) {
    for (std::string_view end : {"jpg", "png", "gif", "bmp", "jpeg"})
        if (path.size() >= end.size() && path.substr(path.size() - end.size()) == end) return true;
    return false;
}

int nextOpacityStep(int& counter) {
    static constexpr int kSteps[] = {150, 210, 235, 245, 255};
    counter = counter % 5 + 1;
    const int opacity = kSteps[counter - 1];
    if (counter == 5) counter = 0;
    return opacity;
}

}  // namespace tavrin::shell

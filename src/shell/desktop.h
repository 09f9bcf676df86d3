#pragma once
// How the programs present themselves to the desktop: name, version, icon, and the options that are
// answered before any window (or display) exists.

#include <optional>
#include <string>

class QApplication;
class QPoint;
class QRect;
class QWidget;

namespace tavrin::shell {

inline constexpr const char* kAppId = "app.tavrin.Tavrin";

// The answer to `tavrin --help` or `tavrin --version` (print it to stdout and exit 0), or nothing when
// the window should open. Other arguments are left to Qt.
std::optional<std::string> windowOptionsAnswer(int argc, const char* const* argv);

// Qt's own Chinese texts (file dialogs, standard buttons), from the system's Qt translations. Returns
// whether they were found.
bool loadQtTranslations(QApplication& app);

// Where a window goes so that it lies on `screen`; one larger than the screen keeps its top strip and its
// window buttons (top right) on it.
QPoint placeOnScreen(const QRect& window, const QRect& screen);
void placeOnScreen(QWidget& window);

// Application name, version and desktop file name.
void setUpDesktopIdentity(QApplication& app);
// The icon every window carries. Eight pictures to decode and hand to the X server per window: the start
// sets it once the first frame is up, windows already shown take it then.
void setUpWindowIcon();

}  // namespace tavrin::shell

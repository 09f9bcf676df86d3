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

// Application name, version, desktop file name and the icon every window carries.
void setUpDesktopIdentity(QApplication& app);

}  // namespace tavrin::shell

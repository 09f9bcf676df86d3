#pragma once
// What keyboard and screen-reader users need from a window built from a layout table: a name for every
// control and no focus stop that cannot be seen.

class QWidget;
class QTabWidget;

namespace tavrin::shell {

// Gives every input control under `root` that has no accessible name the text of the label written before
// it on its line (or, when there is none, of the label just above it); buttons without readable text are
// named by their tool tips.
void nameControlsForScreenReaders(QWidget* root);

// Controls placed outside their parent's area can never be seen: they keep their shortcuts but take no
// focus from Tab.
void dropHiddenFocusStops(QWidget* root);

// The tab control holding `w`, or nullptr.
QTabWidget* tabControlOf(QWidget* w);
// The next (step 1) or previous (step -1) enabled page of `tabs`, wrapping around.
void stepTabPage(QTabWidget* tabs, int step);

}  // namespace tavrin::shell

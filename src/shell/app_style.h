#pragma once
class QApplication;

namespace tavrin::shell {
// Style and font shared by the window and the command line (layouts are measured with this font).
void applyAppStyle(QApplication& app);
}  // namespace tavrin::shell

#pragma once
// Checks the text a tag page emits into its output box the way DedeCMS would read it. A finding shows as
// the box's tool tip and a small mark at its corner; the text itself is never touched.

class QLabel;
class QPlainTextEdit;

namespace tavrin::dedecms {

// Watches `box` from now on; returns the mark (hidden while the text has no finding).
QLabel* watchOutputBox(QPlainTextEdit* box);

}  // namespace tavrin::dedecms

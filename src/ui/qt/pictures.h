#pragma once
// Pictures and cursors decoded from pack bytes.

#include <QCursor>
#include <QPixmap>
#include <optional>
#include <string>

namespace tavrin::ui {

// The first frame of an image file held in `bytes`; a null pixmap when empty or not decodable.
QPixmap decodePicture(const std::string& bytes);

// A Windows cursor file (its first image and hot spot); nothing when the bytes are not one.
std::optional<QCursor> decodeCursor(const std::string& bytes);

}  // namespace tavrin::ui

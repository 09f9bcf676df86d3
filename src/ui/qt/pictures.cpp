#include "ui/qt/pictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace tavrin::ui {

QPixmap decodePicture(const std::string& bytes) {
    if (bytes.empty()) return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image)) return {};
    // Built-in pictures drawn for scaled screens say so; they then take their plain size on screen.
    if (const int scale = image.text(QStringLiteral("Tavrin-Scale")).toInt(); scale > 1)
        image.setDevicePixelRatio(scale);
    return QPixmap::fromImage(std::move(image));
}

std::optional<QCursor> decodeCursor(const std::string& bytes) {
    // Header: reserved 0, type 2 (cursor), count; first directory entry holds the hot spot.
    if (bytes.size() < 22) return std::nullopt;
    auto u16 = [&bytes](std::size_t at) {
        return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    if (u16(0) != 0 || u16(2) != 2 || u16(4) == 0) return std::nullopt;
    const int hotX = u16(10), hotY = u16(12);
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QImage image;
    if (!image.loadFromData(data, "CUR") || image.isNull()) return std::nullopt;
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

}  // namespace tavrin::ui

#include "ui/qt/pictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <string_view>

namespace tavrin::ui {

namespace {

// The format a picture's first bytes name, for the formats pictures come in; empty for any other.
QByteArray formatBySignature(std::string_view bytes) {
    struct Signature {
        std::string_view start;
        const char* format;
    };
    static constexpr Signature kSignatures[] = {{"\x89PNG\r\n\x1a\n", "png"},
                                                {"GIF87a", "gif"},
                                                {"GIF89a", "gif"},
                                                {"\xFF\xD8\xFF", "jpeg"},
                                                {"BM", "bmp"}};
    for (const Signature& s : kSignatures)
        if (bytes.starts_with(s.start)) return s.format;
    return {};
}

// Reads the picture as the given format, or as whatever the image readers recognise when it is empty. With
// a format, only its reader is opened: left to detect, Qt loads every image format plugin to ask it.
bool readPicture(QByteArray& data, const QByteArray& format, QImage& image) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    if (!format.isEmpty()) reader.setAutoDetectImageFormat(false);
    return reader.read(&image);
}

}  // namespace

QPixmap decodePicture(const std::string& bytes) {
    if (bytes.empty()) return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QImage image;
    // Bytes that only start like a format are still read if another reader knows them.
    const QByteArray format = formatBySignature(bytes);
    if (!readPicture(data, format, image) && (format.isEmpty() || !readPicture(data, {}, image))) return {};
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
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QImage image;
    if (!readPicture(data, "cur", image) || image.isNull()) return std::nullopt;
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

}  // namespace tavrin::ui

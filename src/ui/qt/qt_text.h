#pragma once
// Text between the logic (UTF-8 in std::string) and Qt (QString).

#include <QString>
#include <string>
#include <string_view>

namespace tavrin::ui {

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string str(const QString& s) {
    return s.toStdString();
}

}  // namespace tavrin::ui

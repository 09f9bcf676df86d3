#include "shell/program_folder.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <system_error>

namespace tavrin::shell {

std::filesystem::path programFolder() {
    const std::filesystem::path exeFolder = QCoreApplication::applicationDirPath().toStdString();
    if (::access(exeFolder.c_str(), W_OK) == 0) return exeFolder;
    std::filesystem::path data =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    return data;
}

}  // namespace tavrin::shell

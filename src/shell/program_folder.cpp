#include "shell/program_folder.h"

#include <QCoreApplication>

#include "shell/core/settings.h"

namespace tavrin::shell {

std::filesystem::path programFolder() {
    return chooseProgramFolder(QCoreApplication::applicationDirPath().toStdString());
}

}  // namespace tavrin::shell

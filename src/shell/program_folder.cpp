/*
 * Resolves the program folder by passing the executable's directory to
 * program::chooseProgramFolder.
 */
#include "shell/program_folder.h"

#include <QCoreApplication>

#include "program/settings.h"

namespace tavrin::shell {

std::filesystem::path programFolder() {
    return program::chooseProgramFolder(QCoreApplication::applicationDirPath().toStdString());
}

}  // namespace tavrin::shell

// Opens the main window the way the program does (its folder chosen from where this executable lies),
// shows the tools page and prints the folder and then the names in the custom tag list, one a line.
#include <QApplication>
#include <QComboBox>
#include <iostream>

#include "program/settings.h"
#include "shell/main_window.h"
#include "shell/program_folder.h"
#include "ui/recording_platform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folder = tavrin::shell::programFolder();
    tavrin::program::ensureSettingsFiles(folder);
    tavrin::ui::RecordingPlatform platform;
    tavrin::shell::MainWindow window(platform, folder);
    window.show();
    window.selectPage("辅助工具");
    std::cout << folder.string() << "\n";
    auto* list = window.form().as<QComboBox>("调用自定义标签");
    for (int i = 0; i < list->count(); ++i) std::cout << list->itemText(i).toStdString() << "\n";
    return 0;
}

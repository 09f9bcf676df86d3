#pragma once
// The main window in a window test: on a platform that records every call, with a new temporary program
// folder, removed after the window.

#include <QTemporaryDir>
#include <filesystem>

#include "shell/main_window.h"
#include "ui/recording_platform.h"

namespace tavrin::testsupport {

class MainWindowHost {
public:
    MainWindowHost() : m_window(m_platform, m_folder.path().toStdString()) {}

    shell::MainWindow* window() { return &m_window; }
    ui::WidgetForm& form() { return m_window.form(); }
    ui::RecordingPlatform& platform() { return m_platform; }
    std::filesystem::path programFolder() const { return m_folder.path().toStdString(); }

private:
    QTemporaryDir m_folder;
    ui::RecordingPlatform m_platform;
    shell::MainWindow m_window;
};

}  // namespace tavrin::testsupport

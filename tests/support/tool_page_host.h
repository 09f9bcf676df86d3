#pragma once
// One tools page in a window test, without the main window: the tab control `vipjj` built on a root
// widget as the main window builds it, a platform that records every call, and the program folder.

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "ui/qt/widget_form.h"
#include "ui/recording_platform.h"
#include "ui/tool_page.h"

namespace tavrin::testsupport {

class ToolPageHost {
public:
    // An empty `programFolder` makes a temporary one, removed with the host.
    explicit ToolPageHost(std::filesystem::path programFolder = {})
        : m_folder(std::move(programFolder)), m_root(std::make_unique<QWidget>()), m_form(m_root.get()) {
        if (m_folder.empty()) {
            m_temporary = std::make_unique<QTemporaryDir>();
            m_folder = m_temporary->path().toStdString();
        }
        m_root->setObjectName("root");
        m_root->resize(786, 405);  // the size of the main window's page area
        m_form.build(ui::toolTabsLayout("", 4, 4, 778, 389));
    }
    // The pages go before the form they were set up on.
    ~ToolPageHost() { m_root.reset(); }
    ToolPageHost(const ToolPageHost&) = delete;
    ToolPageHost& operator=(const ToolPageHost&) = delete;

    QWidget* root() { return m_root.get(); }
    ui::WidgetForm& form() { return m_form; }
    ui::RecordingPlatform& platform() { return m_platform; }
    const std::filesystem::path& programFolder() const { return m_folder; }
    // What the main window hands to a page's set-up.
    ui::ToolPageContext context() { return {m_form, m_platform, m_folder}; }
    // Brings `page` to the front as a click on its tab does.
    void show(ui::ToolPage page) { m_form.setCurrentIndex("vipjj", static_cast<int>(page)); }
    // Shows the window with `page` in front, as the user sees it, so that tests press what is visible.
    bool showOnScreen(ui::ToolPage page) {
        show(page);
        m_root->show();
        return QTest::qWaitForWindowExposed(m_root.get());
    }

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
    std::filesystem::path m_folder;
    ui::RecordingPlatform m_platform;
    std::unique_ptr<QWidget> m_root;
    ui::WidgetForm m_form;
};

}  // namespace tavrin::testsupport

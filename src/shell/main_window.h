#pragma once
// The main window: top strip with the navigation and window buttons, the page host `bg` with the
// five tag pages and the tools page, and the bottom strip.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/form.h"
#include "ui/platform.h"

class QMenu;

namespace tavrin::shell {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(ui::Platform& platform, std::filesystem::path programFolder, QWidget* parent = nullptr);
    ~MainWindow() override;

    ui::Form& form() { return *m_form; }

    // Clicked handler of the six page buttons.
    void selectPage(std::string_view button);
    int currentPage() const;

    // Steps run when the window closes, before the process ends (for example closing the database).
    void addClosingStep(std::function<void()> step) { m_closingSteps.push_back(std::move(step)); }
    // Steps run each time the tools page is selected.
    void addToolsPageStep(std::function<void()> step) { m_toolsPageSteps.push_back(std::move(step)); }

    QMenu* menu() const { return m_menu; }
    void runMenuItem(int index);  // 0 官方网站, 1 问题反馈, 2 联系我们, 3 关于我们

    // The closing steps, then the end of the process with exit code 0.
    void closeProgram();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildFrame();
    void setUpToolPages();
    void connectHandlers();
    void showAboutBox();

    ui::Platform& m_platform;
    std::filesystem::path m_programFolder;
    std::unique_ptr<ui::Form> m_form;
    QMenu* m_menu = nullptr;
    std::vector<std::function<void()>> m_closingSteps;
    std::vector<std::function<void()>> m_toolsPageSteps;
    bool m_closing = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

// The six page buttons in page order, then the About button.
inline constexpr const char* kPageButtons[] = {"首页标签", "系统标签", "列表标签",
                                               "内容标签", "其他标签", "辅助工具"};

}  // namespace tavrin::shell

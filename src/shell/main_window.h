#pragma once
// The main window: top strip with the navigation and window buttons, the page host `bg` with the
// five tag pages and the tools page, and the bottom strip.

#include <QPointer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tags/catalogue.h"
#include "ui/image_pack.h"
#include "ui/platform.h"
#include "ui/qt/widget_form.h"
#include "ui/tool_page.h"

class QMenu;

namespace tavrin::shell {

class AboutWindow;
class SettingsWindow;
class Ticker;

// Pages of the page host `bg`: the five tag pages (in the order of tags::TagPage), the tools, and the page of
// the custom tag link. The first six have a page button each.
enum class MainPage : int { Home, System, List, Content, Other, Tools, CustomTagLink };
inline constexpr int kMainPageCount = 7;
inline constexpr int kPageButtonCount = 6;

constexpr MainPage mainPageOf(tags::TagPage page) {
    return static_cast<MainPage>(tags::pageIndex(page));
}
// The name of a page of `bg`; its controls are its children.
inline std::string mainPageName(MainPage page) {
    return "bgpage" + std::to_string(static_cast<int>(page));
}

// The items of the menu behind the 下拉 button, in their order.
enum class MenuItem : int { OfficialSite, Feedback, ContactUs, AboutUs, Settings };

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Whole: every page is built before the constructor returns. HomePageFirst: the frame and the home
    // page only; each other page, and each tab of the tools, is built when first shown. Once another page
    // than the home page has been shown, the rest follow while the event loop is idle, one per pass.
    enum class Start { Whole, HomePageFirst };
    MainWindow(ui::Platform& platform, std::filesystem::path programFolder, QWidget* parent = nullptr,
               Start start = Start::Whole);
    ~MainWindow() override;

    ui::WidgetForm& form() { return *m_form; }

    // Clicked handler of the six page buttons.
    void selectPage(std::string_view button);
    MainPage currentPage() const;

    // Steps run when the window closes, before the process ends (for example closing the database).
    void addClosingStep(std::function<void()> step) { m_closingSteps.push_back(std::move(step)); }
    // Steps run each time the tools page is selected.
    void addToolsPageStep(std::function<void()> step) { m_toolsPageSteps.push_back(std::move(step)); }

    QMenu* menu() const { return m_menu; }
    void runMenuItem(MenuItem item);
    // The settings window (one at a time, not waiting for it to close).
    SettingsWindow* openSettings();

    // The closing steps, then the end of the process with exit code 0.
    void closeProgram();

    const ui::pack::ImagePack& mainPack() const { return m_pack; }
    // The pictures of every top-strip button as at start: page buttons unselected.
    void setTopStripPictures();
    // One dropped file: a skin picture is shown on `top` and remembered in dat/config.ini; any other file
    // is ignored. Returns whether it was taken.
    bool dropSkin(const std::filesystem::path& file);
    // The skin button: steps the window's opacity.
    void stepOpacity();
    // Opens the About card (not waiting for it to close) with the addresses of its four buttons.
    void showAbout(std::array<std::string, 4> addresses);
    AboutWindow* aboutWindow() const;
    // The announcement ticker on `跳转地址`, started by the update check.
    Ticker& ticker() { return *m_ticker; }

signals:
    // The saved skin has been read by the start-up loader and handed to the window.
    void skinLoaded();
    // The first frame has been painted and handed to the display (one turn of the event loop after it was
    // exposed): the moment a start is timed by.
    void firstFramePainted();
    // The first frame is on screen and what was queued with it has run: work that can wait may start now.
    void firstFrameDrawn();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildFrame();
    void buildTagPage(tags::TagPage page);
    // The controls and handlers of one page of `vipjj`.
    void buildToolTabControls(int tab);
    // Pages HomePageFirst left out, built later (once each).
    void buildLateTagPage(tags::TagPage page);
    void buildLateToolTab(int tab);
    void buildRestWhenIdle();
    void finishLatePage(QWidget* root);
    void connectHandlers();
    void decorate();
    void setUpKeyboard();
    void stepPage(int step);
    void showPageByKeyboard(MainPage page);
    void startSkinLoader();
    bool takesDropAsSkin(QWidget* target) const;
    void showSkin(const std::string& bytes);
    void setPageButtonPictures(int selectedPage);
    void setButtonPictures(const char* button, const std::string& normal, const std::string& hot,
                           const std::string& pressed, const std::string& disabled = {});

    ui::Platform& m_platform;
    std::filesystem::path m_programFolder;
    std::unique_ptr<ui::WidgetForm> m_form;
    QMenu* m_menu = nullptr;
    std::vector<std::function<void()>> m_closingSteps;
    std::vector<std::function<void()>> m_toolsPageSteps;
    bool m_closing = false;
    ui::pack::ImagePack m_pack;
    std::thread m_skinLoader;
    int m_opacityCounter = 0;
    QPointer<AboutWindow> m_about;
    QPointer<SettingsWindow> m_settings;
    Ticker* m_ticker = nullptr;
    std::array<bool, tags::kTagPages.size()> m_builtTagPages{};
    std::array<bool, ui::kToolPageCount> m_builtToolTabs{};
    // The tools page has been shown: its tabs are built as they are shown.
    bool m_toolsShown = false;
    bool m_idleBuilding = false;
    bool m_drawn = false;
    QWidget* m_top = nullptr;
};

// The six page buttons in page order (MainPage::Home to MainPage::Tools).
inline constexpr const char* kPageButtons[kPageButtonCount] = {"首页标签", "系统标签", "列表标签",
                                                               "内容标签", "其他标签", "辅助工具"};

}  // namespace tavrin::shell

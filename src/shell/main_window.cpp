#include "shell/main_window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "customtags/qt/custom_tag_page.h"
#include "dedecms/qt/output_check.h"
#include "dedecms/qt/template_check_page.h"
#include "program/settings.h"
#include "renamer/qt/renamer_page.h"
#include "settings/setting.h"
#include "shell/branding.h"
#include "shell/core/look.h"
#include "shell/qt/about_window.h"
#include "shell/qt/keyboard.h"
#include "shell/qt/packs.h"
#include "shell/qt/ticker.h"
#include "shell/settings_window.h"
#include "site/qt/site_convert_window.h"
#include "tags/catalogue.h"
#include "tags/qt/tag_page_widgets.h"
#include "tags/tag_pages.h"
#include "text/codec.h"
#include "texttools/qt/text_tool_pages.h"
#include "ui/qt/image_button.h"
#include "ui/qt/look_style.h"
#include "ui/qt/pictures.h"
#include "ui/qt/shadow.h"
#include "ui/qt/window_drag.h"
#include "ui/tool_page.h"
#include "ui/widgets.h"
#include "web/qt/lookup_page.h"

namespace tavrin::shell {

using program::isSkinPicture;
using ui::Kind;

namespace {

ui::Layout frameLayout() {
    ui::Layout l{
        {Kind::Picture, "top", "", -1, 0, 807, 95},
        {Kind::Button, "logo", "", 4, 2, 178, 18, "Tavrin · DedeCMS 标签生成器"},
        {Kind::Button, "首页标签", "", 6, 22, 78, 72, "首页标签"},
        {Kind::Button, "系统标签", "", 88, 22, 78, 72, "系统标签"},
        {Kind::Button, "列表标签", "", 170, 22, 78, 72, "列表标签"},
        {Kind::Button, "内容标签", "", 252, 22, 78, 72, "内容标签"},
        {Kind::Button, "其他标签", "", 334, 22, 78, 72, "其他标签"},
        {Kind::Button, "辅助工具", "", 416, 22, 78, 72, "辅助工具"},
        {Kind::Button, "关于软件", "", 498, 22, 78, 72, "关于软件"},
        {Kind::Button, "分享", "", 630, 1, 29, 24, "⇪"},
        {Kind::Button, "皮肤", "", 664, 1, 29, 24, "◐"},
        {Kind::Button, "反馈", "", 697, 0, 27, 25, "✉"},
        {Kind::Button, "下拉", "", 724, 0, 27, 25, "▾"},
        {Kind::Button, "最小", "", 751, 0, 27, 25, "–"},
        {Kind::Button, "关闭", "", 778, 0, 27, 25, "×"},
        {Kind::Stack, "bg", "", 9, 99, 786, 405},
    };
    const char* pages[] = {"首页标签", "系统标签", "列表页标签", "内容页标签", "其他标签", "辅助工具", ""};
    for (int i = 0; i < kMainPageCount; ++i)
        l.push_back({Kind::Page, mainPageName(static_cast<MainPage>(i)), "bg", 0, 0, 0, 0, pages[i]});
    // Ends above the bottom strip, which lies over the page host.
    const std::vector<std::string> toolCaptions = {"自定义标签",   "网站克隆",       "文件转码",
                                                   "随机密码生成", "文章伪原创",     "文件批量更名",
                                                   "网站相关",     "更多功能开发中", "模板检查"};
    for (auto& row : ui::toolTabsLayout(mainPageName(MainPage::Tools), 4, 4, 778, 389, toolCaptions))
        l.push_back(std::move(row));
    l.push_back({Kind::Link, "vipmoer", ui::toolPageName(ui::ToolPage::More), 20, 20, 600, 20,
                 "更多功能正在开发中，敬请期待，有好的意见请联系我们反馈！"});
    l.push_back({Kind::Link, "tag", mainPageName(MainPage::CustomTagLink), 20, 20, 200, 20, "自定义标签"});
    l.push_back({Kind::Frame, "底部", "", -1, 493, 852, 59});
    l.push_back({Kind::Link, "跳转地址", "底部", 5, 6, 638, 18});
    l.push_back({Kind::Surface, "连接框宽度", "底部", 655, 5, 7, 16});
    l.push_back({Kind::Link, "ver", "底部", 667, 6, 140, 18});
    return l;
}

constexpr QColor kWindowBackground{0xf4, 0xf7, 0xfb};
constexpr QColor kBottomStripBackground{0xe9, 0xee, 0xf5};
constexpr QColor kBottomStripLine{0xd3, 0xdb, 0xe6};
constexpr QColor kVersionText{0x55, 0x55, 0x55};

// The top strip's blue, from its top left to its bottom right corner; a skin picture covers it.
QBrush topStripBrush() {
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(0x3a, 0x8e, 0xe6));
    gradient.setColorAt(0.6, QColor(0x1f, 0x68, 0xc0));
    gradient.setColorAt(1, QColor(0x17, 0x54, 0x9e));
    return QBrush(gradient);
}

// Page buttons and the About button with the prefix of their pictures in the main pack.
constexpr std::pair<const char*, const char*> kNavigationPictures[] = {
    {"首页标签", "首页"}, {"系统标签", "系统"}, {"列表标签", "列表"}, {"内容标签", "内容"},
    {"其他标签", "其他"}, {"辅助工具", "工具"}, {"关于软件", "关于"}};

// Tips of the style pictures on the tag pages.
constexpr std::pair<const char*, const char*> kStyleTips[] = {
    {"默认样式", "默认样式：文章标题"},
    {"选择样式一", "样式一：[栏目]文章标题"},
    {"选择样式二", "样式二：缩略图在上，文章标题在下"},
    {"选择样式三", "样式三：缩略图在左，文章标题及描述在右"},
    {"选择样式四", "样式四：文章标题在上，描述在下"},
};

// Skin pictures larger than this are not read: a picture for a 807 x 95 strip never comes near it.
constexpr std::uintmax_t kMaxSkinBytes = 64u * 1024 * 1024;

std::string readSkinFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxSkinBytes) return {};
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

MainWindow::MainWindow(ui::Platform& platform, std::filesystem::path programFolder, QWidget* parent,
                       Start start)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_platform(platform),
      m_programFolder(std::move(programFolder)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(ui::qs(kWindowCaption));
    m_form = std::make_unique<ui::WidgetForm>(this);
    startSkinLoader();
    m_pack = loadMainPack();
    buildFrame();
    buildTagPage(tags::TagPage::Home);
    if (start == Start::Whole) {
        for (tags::TagPage page : tags::kTagPages)
            if (page != tags::TagPage::Home) buildTagPage(page);
        for (int tab = 0; tab < ui::kToolPageCount; ++tab) buildToolTabControls(tab);
        m_toolsShown = true;
    }
    connectHandlers();
    decorate();
    setUpKeyboard();
    m_form->setFocus("显示结果");
}

void MainWindow::setUpKeyboard() {
    auto addKey = [this](const QKeySequence& key, std::function<void()> action) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    addKey(QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { stepPage(1); });
    addKey(QKeySequence(Qt::CTRL | Qt::Key_Backtab), [this] { stepPage(-1); });
    addKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [this] { stepPage(-1); });
    addKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [this] { stepPage(-1); });
    for (int i = 0; i < kPageButtonCount; ++i)
        addKey(QKeySequence(Qt::ALT | (Qt::Key_1 + i)),
               [this, i] { showPageByKeyboard(static_cast<MainPage>(i)); });
    // Pages of the tab control that holds the focus (the tools on page 5).
    addKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown),
           [] { stepTabPage(tabControlOf(QApplication::focusWidget()), 1); });
    addKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp),
           [] { stepTabPage(tabControlOf(QApplication::focusWidget()), -1); });

    for (tags::TagPage page : tags::kTagPages)
        if (m_builtTagPages[tags::pageIndex(page)])
            m_form->widget(tags::findPage(page)->outputBox)->setAccessibleName(QStringLiteral("输出"));
    // Tab leaves a multi-line box instead of typing a TAB (tag texts bring their own), so no box is a trap.
    for (auto* box : findChildren<QPlainTextEdit*>()) box->setTabChangesFocus(true);
    nameControlsForScreenReaders(this);
    dropHiddenFocusStops(this);
}

void MainWindow::stepPage(int step) {
    const int current = std::clamp(static_cast<int>(currentPage()), 0, kPageButtonCount - 1);
    showPageByKeyboard(static_cast<MainPage>((current + step + kPageButtonCount) % kPageButtonCount));
}

void MainWindow::showPageByKeyboard(MainPage page) {
    selectPage(kPageButtons[static_cast<int>(page)]);
    // The focus moves onto the page shown: its output box, or the tool pages' tabs.
    if (page < MainPage::Tools)
        m_form->setFocus(tags::findPage(static_cast<tags::TagPage>(page))->outputBox);
    else
        m_form->widget("vipjj")->setFocus();
}

void MainWindow::buildTagPage(tags::TagPage page) {
    ui::WidgetForm& f = *m_form;
    tags::buildTagPage(page, f, mainPageName(mainPageOf(page)), QFontMetrics(font()), m_platform);
    for (const auto& [name, tip] : kStyleTips)
        if (f.has(name)) f.setToolTip(name, tip);
    dedecms::watchOutputBox(qobject_cast<QPlainTextEdit*>(f.widget(tags::findPage(page)->outputBox)));
    m_builtTagPages[tags::pageIndex(page)] = true;
}

void MainWindow::buildLateTagPage(tags::TagPage page) {
    if (m_builtTagPages[tags::pageIndex(page)]) return;
    QWidget* root = m_form->widget(mainPageName(mainPageOf(page)));
    buildTagPage(page);
    m_form->widget(tags::findPage(page)->outputBox)->setAccessibleName(QStringLiteral("输出"));
    finishLatePage(root);
}

// What the constructor does for the whole window, done for a page built later.
void MainWindow::finishLatePage(QWidget* root) {
    ui::attachEditBorders(root);
    for (auto* box : root->findChildren<QPlainTextEdit*>()) box->setTabChangesFocus(true);
    nameControlsForScreenReaders(root);
    dropHiddenFocusStops(root);
    root->ensurePolished();
}

void MainWindow::buildLateToolTab(int tab) {
    if (m_builtToolTabs[tab]) return;
    QWidget* page = m_form->widget(ui::toolPageName(static_cast<ui::ToolPage>(tab)));
    // Controls made inside a page already on screen would stay hidden: the page is shown again after, as
    // a page is shown for the first time.
    const bool onScreen = page->isVisible();
    // The tab control hands the focus to the empty page when it had it on the page before; it goes on to the
    // first control of the page once there is one, as on a page built before.
    QWidget* focus = focusWidget();
    const bool focusOnPage = focus && (focus == page || page->isAncestorOf(focus));
    if (onScreen) page->hide();
    const size_t stepsBefore = m_toolsPageSteps.size();
    buildToolTabControls(tab);
    finishLatePage(page);
    if (onScreen) page->show();
    if (focusOnPage) {
        QWidget* first = page;
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() &&
                page->isAncestorOf(w) && w->isVisibleTo(page)) {
                first = w;
                break;
            }
        first->setFocus();
    }
    // Steps a tab adds for the showing of the tools page are due now if that page is already shown.
    if (currentPage() == MainPage::Tools)
        for (size_t i = stepsBefore; i < m_toolsPageSteps.size(); ++i) m_toolsPageSteps[i]();
}

void MainWindow::buildRestWhenIdle() {
    if (m_idleBuilding) return;
    m_idleBuilding = true;
    QTimer::singleShot(0, this, [this] {
        m_idleBuilding = false;
        // One page per pass: the tag pages, then the tool tabs once the tools page has been shown.
        for (tags::TagPage page : tags::kTagPages)
            if (!m_builtTagPages[tags::pageIndex(page)]) {
                buildLateTagPage(page);
                buildRestWhenIdle();
                return;
            }
        if (!m_toolsShown) return;
        for (int tab = 0; tab < ui::kToolPageCount; ++tab)
            if (!m_builtToolTabs[tab]) {
                buildLateToolTab(tab);
                buildRestWhenIdle();
                return;
            }
    });
}

void MainWindow::buildToolTabControls(int tab) {
    m_builtToolTabs[tab] = true;
    ui::ToolPageContext ctx{*m_form, m_platform, m_programFolder,
                            [this](std::function<void()> step) { addToolsPageStep(std::move(step)); },
                            [this](std::function<void()> step) { addClosingStep(std::move(step)); }};
    switch (static_cast<ui::ToolPage>(tab)) {
        case ui::ToolPage::CustomTags:
            // The empty tag database is the main pack's entry "tavrin".
            customtags::setUpCustomTagPage(ctx, [this] { return m_pack.getImage("tavrin"); });
            break;
        case ui::ToolPage::SiteCloner:
        case ui::ToolPage::Transcode:
        case ui::ToolPage::Password:
        case ui::ToolPage::Rewriter:
            texttools::setUpTextToolPage(ctx, static_cast<ui::ToolPage>(tab));
            if (static_cast<ui::ToolPage>(tab) == ui::ToolPage::Transcode) site::setUpSiteConversion(ctx);
            break;
        case ui::ToolPage::Renamer:
            renamer::setUpRenamerPage(ctx);
            break;
        case ui::ToolPage::SiteLookup:
            web::setUpLookupPage(ctx);
            break;
        case ui::ToolPage::TemplateCheck:
            dedecms::setUpTemplateCheckPage(ctx);
            break;
        case ui::ToolPage::More:
            break;
    }
}

MainWindow::~MainWindow() {
    if (m_skinLoader.joinable()) m_skinLoader.join();
}

void MainWindow::buildFrame() {
    ui::WidgetForm& f = *m_form;
    // The look comes from the program's style and the palettes set here; no style sheet, whose engine
    // would cost megabytes and time at start.
    ui::setPanelLook(this);
    ui::paintBackground(this, kWindowBackground);
    f.build(frameLayout());
    ui::paintBackground(f.widget("top"), topStripBrush());
    // The page host: white, its pages 1 px in from its edges.
    ui::paintBackground(f.widget("bg"), Qt::white);
    f.widget("bg")->setContentsMargins(1, 1, 1, 1);
    ui::paintBackground(f.widget("底部"), kBottomStripBackground, {}, kBottomStripLine);
    ui::setTextColour(f.widget("ver"), kVersionText);
    for (const char* link : {"vipmoer", "tag"}) ui::setTextColour(f.widget(link), ui::kAccentTextColour);

    // The strips lie above the page host where they overlap it.
    f.widget("top")->raise();
    for (const char* name : {"logo", "首页标签", "系统标签", "列表标签", "内容标签", "其他标签", "辅助工具",
                             "关于软件", "分享", "皮肤", "反馈", "下拉", "最小", "关闭"})
        f.widget(name)->raise();
    f.widget("底部")->raise();
    resize(805, 521);
    setFixedSize(805, 521);

    // The logo does nothing: no focus stop. Page and window buttons are reached by Tab like any button.
    f.widget("logo")->setFocusPolicy(Qt::NoFocus);

    m_menu = new QMenu(QStringLiteral("菜单"), this);
    const std::pair<MenuItem, const char*> items[] = {{MenuItem::OfficialSite, "官方网站"},
                                                      {MenuItem::Feedback, "问题反馈"},
                                                      {MenuItem::ContactUs, "联系我们"},
                                                      {MenuItem::AboutUs, "关于我们"},
                                                      {MenuItem::Settings, "设置"}};
    for (const auto& [item, caption] : items)
        connect(m_menu->addAction(ui::qs(caption)), &QAction::triggered, this,
                [this, which = item] { runMenuItem(which); });

    const std::pair<const char*, const char*> tips[] = {
        {"关闭", "关闭"},     {"最小", "最小化"},   {"下拉", "下拉菜单"}, {"皮肤", "换肤"},
        {"反馈", "问题反馈"}, {"分享", "分享软件"}, {"logo", kLogoTip},
    };
    for (const auto& [name, tip] : tips) f.setToolTip(name, tip);

    f.setText("ver", std::string("当前版本:") + kVersion);
    m_top = f.widget("top");
    // The window has no system frame: the top strip drags it.
    ui::dragWindowBy(m_top);
    QPalette link = f.widget("跳转地址")->palette();
    link.setColor(QPalette::WindowText, QColor(0x1a, 0x5f, 0xb4));
    f.widget("跳转地址")->setPalette(link);
    m_ticker = new Ticker(f.as<ui::LinkLabel>("跳转地址"), f.widget("连接框宽度"), m_platform, this);
    // Before any tool's own handler of the page change, so the tab shown is built when they run.
    f.onPageChanged("vipjj", [this](int tab) {
        if (m_toolsShown && tab >= 0) buildLateToolTab(tab);
    });
}

void MainWindow::decorate() {
    ui::attachShadow(this, 0, 3, 35);
    ui::attachEditBorders(this);
    setTopStripPictures();
    setAcceptDrops(true);
    // Pictures dropped on any control, text boxes included, reach the skin handler.
    qApp->installEventFilter(this);
    if (auto cursor = ui::decodeCursor(m_pack.getImage("默认鼠标"))) setCursor(*cursor);
}

void MainWindow::setButtonPictures(const char* button, const std::string& normal, const std::string& hot,
                                   const std::string& pressed, const std::string& disabled) {
    ui::setButtonImages(m_form->as<QAbstractButton>(button), normal, hot, pressed, disabled);
}

void MainWindow::setPageButtonPictures(int selectedPage) {
    for (int i = 0; i < kPageButtonCount; ++i) {
        const std::string prefix = kNavigationPictures[i].second;
        const std::string pressed = m_pack.getImage(prefix + "按下");
        const bool selected = i == selectedPage;
        setButtonPictures(kPageButtons[i], selected ? pressed : m_pack.getImage(prefix + "通常"),
                          m_pack.getImage(prefix + "点燃"), pressed);
        m_form->widget(kPageButtons[i])->setProperty("selected", selected);
    }
}

void MainWindow::setTopStripPictures() {
    const std::pair<const char*, const char*> windowButtons[] = {{"关闭", "关闭"}, {"最小", "最小化"},
                                                                 {"下拉", "下拉"}, {"反馈", "反馈"},
                                                                 {"分享", "分享"}, {"皮肤", "皮肤"}};
    for (const auto& [button, picture] : windowButtons) {
        const std::string base = picture;
        setButtonPictures(button, m_pack.getImage(base + "_01"), m_pack.getImage(base + "_02"),
                          m_pack.getImage(base + "_03"));
    }
    const std::string logo = m_pack.getImage("logo");
    setButtonPictures("logo", logo, logo, logo, logo);
    setPageButtonPictures(-1);
    const std::string about = kNavigationPictures[6].second;
    setButtonPictures("关于软件", m_pack.getImage(about + "通常"), m_pack.getImage(about + "点燃"),
                      m_pack.getImage(about + "按下"));
}

void MainWindow::startSkinLoader() {
    // Reading the setting and the picture stays off the event thread; only the picture is handed back.
    m_skinLoader = std::thread([this, folder = m_programFolder] {
        const std::string path = settings::read(folder, program::kSkinSetting);
        if (path.empty()) return;
        std::string bytes = readSkinFile(std::filesystem::path(path));
        QMetaObject::invokeMethod(
            this,
            [this, bytes = std::move(bytes)] {
                showSkin(bytes);
                emit skinLoaded();
            },
            Qt::QueuedConnection);
    });
}

void MainWindow::showSkin(const std::string& bytes) {
    auto* top = m_form->as<QLabel>("top");
    const QPixmap picture = ui::decodePicture(bytes);
    if (picture.isNull()) {
        top->clear();
        return;
    }
    // Cover the whole strip, keeping the picture's proportions; the middle of the picture stays.
    const QSize strip = top->size();
    const QPixmap scaled = picture.scaled(strip, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    top->setPixmap(scaled.copy((scaled.width() - strip.width()) / 2, (scaled.height() - strip.height()) / 2,
                               strip.width(), strip.height()));
}

bool MainWindow::dropSkin(const std::filesystem::path& file) {
    const std::string path = file.string();
    // A path with a line break, or one that is not UTF-8, could not be stored as an INI value.
    if (!isSkinPicture(path) || path.find_first_of("\r\n") != std::string::npos || !text::isValidUtf8(path))
        return false;
    showSkin(readSkinFile(file));
    setTopStripPictures();
    if (const std::string error = settings::write(m_programFolder, program::kSkinSetting, path);
        !error.empty())
        m_platform.showMessage("皮肤", error);
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) dropSkin(std::filesystem::path(url.toLocalFile().toStdString()));
    e->acceptProposedAction();
}

void MainWindow::stepOpacity() {
    setWindowOpacity(nextOpacityStep(m_opacityCounter) / 255.0);
}

void MainWindow::showAbout(std::array<std::string, 4> addresses) {
    if (m_about) m_about->close();
    AboutArt art;
    art.background = m_pack.getImage("about");
    art.foreground = m_pack.getImage("about_front");
    art.slow = {m_pack.getImage("about_slow1"), m_pack.getImage("about_slow2")};
    art.fast = {m_pack.getImage("about_fast1"), m_pack.getImage("about_fast2")};
    for (int i = 0; i < 8; ++i) art.buttons[i] = m_pack.getImage("about_btn" + std::to_string(i));
    auto* about = new AboutWindow(
        art, std::move(addresses), [this](const std::string& url) { m_platform.openUrl(url); }, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    ui::attachShadow(about, 0, 3, 30);
    m_about = about;
    about->open();
}

SettingsWindow* MainWindow::openSettings() {
    if (m_settings) {
        m_settings->raise();
        m_settings->activateWindow();
        return m_settings;
    }
    auto* settings = new SettingsWindow(
        m_platform, m_programFolder, [this](const std::filesystem::path& skin) { dropSkin(skin); }, this);
    settings->setAttribute(Qt::WA_DeleteOnClose);
    m_settings = settings;
    settings->open();
    return settings;
}

AboutWindow* MainWindow::aboutWindow() const {
    return m_about;
}

void MainWindow::connectHandlers() {
    ui::WidgetForm& f = *m_form;
    for (const char* button : kPageButtons) f.onClicked(button, [this, button] { selectPage(button); });
    f.onClicked("关于软件", [this] {
        setPageButtonPictures(-1);
        showAbout({kOfficialSite, kFeedbackAddress, kFeedbackAddress, kOfficialSite});
    });
    f.onClicked("反馈", [this] { m_platform.openUrl(kFeedbackAddress); });
    f.onClicked("下拉", [this] { m_menu->popup(QCursor::pos()); });
    f.onClicked("皮肤", [this] { stepOpacity(); });
    f.onClicked("最小", [this] { showMinimized(); });
    f.onClicked("关闭", [this] { closeProgram(); });
    f.onClicked("vipmoer", [this] { m_platform.openUrl(kFeedbackAddress); });
}

void MainWindow::selectPage(std::string_view button) {
    int index = -1;
    for (int i = 0; i < kPageButtonCount; ++i)
        if (button == kPageButtons[i]) index = i;
    if (index < 0) return;
    const auto page = static_cast<MainPage>(index);
    // A page left out at start is built when first shown; once the user has moved on from the home page,
    // the others follow while the loop is idle, so that later first shows find them built.
    if (page < MainPage::Tools) {
        buildLateTagPage(static_cast<tags::TagPage>(page));
    } else {
        m_toolsShown = true;
        buildLateToolTab(m_form->currentIndex("vipjj"));
    }
    if (page != MainPage::Home) buildRestWhenIdle();
    setPageButtonPictures(index);
    m_form->setCurrentIndex("bg", index);
    if (page == MainPage::Tools)
        for (auto& step : m_toolsPageSteps) step();
}

MainPage MainWindow::currentPage() const {
    return static_cast<MainPage>(m_form->currentIndex("bg"));
}

void MainWindow::runMenuItem(MenuItem item) {
    switch (item) {
        case MenuItem::OfficialSite:
            m_platform.openUrl(kOfficialSite);
            break;
        case MenuItem::Feedback:
        case MenuItem::ContactUs:
            m_platform.openUrl(kFeedbackAddress);
            break;
        case MenuItem::AboutUs:
            showAbout({kOfficialSite, kFeedbackAddress, kFeedbackAddress, kFeedbackAddress});
            break;
        case MenuItem::Settings:
            openSettings();
            break;
    }
}

void MainWindow::closeProgram() {
    if (m_closing) return;
    m_closing = true;
    for (auto& step : m_closingSteps) step();
    m_platform.endProcess(0);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    closeProgram();
    e->accept();
}

namespace {

bool isTextBox(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
        qobject_cast<const QTextEdit*>(w))
        return true;
    const auto* area =
        w->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w && isTextBox(area);
}

bool hasLocalFiles(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return false;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return true;
    return false;
}

}  // namespace

bool MainWindow::takesDropAsSkin(QWidget* target) const {
    if (!target || target->window() != this) return false;
    // A drop target with a job of its own (the transcoding panel, the renamer, the template checker) keeps
    // its drops; text boxes only take dropped files as text, so there the skin wins.
    for (QWidget* w = target; w && w != this; w = w->parentWidget())
        if (w->acceptDrops() && !isTextBox(w)) return false;
    return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Expose && !m_drawn && watched == windowHandle()) {
        m_drawn = true;
        // The frame is painted and flushed once this event is through; a turn of the loop later, what it
        // queued itself has gone first.
        QTimer::singleShot(0, this, [this] {
            emit firstFramePainted();
            QTimer::singleShot(0, this, [this] { emit firstFrameDrawn(); });
        });
    }
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(e);
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && target != this && hasLocalFiles(drop->mimeData()) && takesDropAsSkin(target)) {
            drop->acceptProposedAction();
            if (e->type() == QEvent::Drop)
                for (const QUrl& url : drop->mimeData()->urls())
                    if (url.isLocalFile()) dropSkin(std::filesystem::path(url.toLocalFile().toStdString()));
            return true;
        }
        return false;
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace tavrin::shell

#include "shell/main_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QWindow>

#include "customtags/qt/custom_tag_page.h"
#include "renamer/qt/renamer_page.h"
#include "shell/branding.h"
#include "tags/catalogue.h"
#include "tags/qt/tag_pages.h"
#include "texttools/qt/text_tool_pages.h"
#include "web/qt/lookup_page.h"

namespace tavrin::shell {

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
    for (int i = 0; i < 7; ++i)
        l.push_back({Kind::Page, "bgpage" + std::to_string(i), "bg", 0, 0, 0, 0, pages[i]});
    l.push_back({Kind::Tabs, "vipjj", "bgpage5", 4, 4, 778, 397});
    const char* tools[] = {"自定义标签", "网站克隆",     "文件转码", "随机密码生成",
                           "文章伪原创", "文件批量更名", "网站相关", "更多功能开发中"};
    for (int i = 0; i < 8; ++i)
        l.push_back({Kind::Page, "vippage" + std::to_string(i), "vipjj", 0, 0, 0, 0, tools[i]});
    l.push_back({Kind::Link, "vipmoer", "vippage7", 20, 20, 600, 20,
                 "更多功能正在开发中，敬请期待，有好的意见请联系我们反馈！"});
    l.push_back({Kind::Link, "tag", "bgpage6", 20, 20, 200, 20, "自定义标签"});
    l.push_back({Kind::Frame, "底部", "", -1, 493, 852, 59});
    l.push_back({Kind::Link, "跳转地址", "底部", 5, 6, 638, 18});
    l.push_back({Kind::Surface, "连接框宽度", "底部", 655, 5, 7, 16});
    l.push_back({Kind::Link, "ver", "底部", 667, 6, 140, 18});
    return l;
}

const char* const kStyleSheet = R"(
#mainWindow { background: #f4f7fb; }
#top { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2f7fd8, stop:1 #1a5fb4); }
#logo { color: white; font-weight: bold; text-align: left; border: none; background: transparent; }
QPushButton#首页标签, QPushButton#系统标签, QPushButton#列表标签, QPushButton#内容标签,
QPushButton#其他标签, QPushButton#辅助工具, QPushButton#关于软件 {
    color: white; font-size: 13px; border: 1px solid transparent; border-radius: 4px; background: transparent; }
QPushButton#首页标签:hover, QPushButton#系统标签:hover, QPushButton#列表标签:hover, QPushButton#内容标签:hover,
QPushButton#其他标签:hover, QPushButton#辅助工具:hover, QPushButton#关于软件:hover {
    background: rgba(255,255,255,40); border-color: rgba(255,255,255,90); }
QPushButton[selected="true"] { background: rgba(255,255,255,70); border-color: rgba(255,255,255,140); }
QPushButton#分享, QPushButton#皮肤, QPushButton#反馈, QPushButton#下拉, QPushButton#最小, QPushButton#关闭 {
    color: white; font-size: 14px; border: none; background: transparent; }
QPushButton#分享:hover, QPushButton#皮肤:hover, QPushButton#反馈:hover, QPushButton#下拉:hover,
QPushButton#最小:hover { background: rgba(255,255,255,50); }
QPushButton#关闭:hover { background: #e04343; }
#bg { background: white; border: 1px solid white; }
#底部 { background: #e9eef5; border-top: 1px solid #d3dbe6; }
#跳转地址 { color: #1a5fb4; }
#ver { color: #555; }
#vipmoer, #tag { color: #1a5fb4; }
QGroupBox { border: 1px solid #c9d3df; border-radius: 3px; margin-top: 7px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #1a5fb4; }
QPlainTextEdit { border: 1px solid #aeb0b6; background: #fcfdff; }
QPlainTextEdit:focus { border-color: #569de5; }
)";

}  // namespace

MainWindow::MainWindow(ui::Platform& platform, std::filesystem::path programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_platform(platform),
      m_programFolder(std::move(programFolder)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(ui::qs(kWindowCaption));
    m_form = std::make_unique<ui::Form>(this);
    buildFrame();
    setUpToolPages();
    connectHandlers();
    m_form->setFocus("显示结果");
}

void MainWindow::setUpToolPages() {
    ui::ToolPageContext ctx{*m_form, m_platform, m_programFolder,
                            [this](std::function<void()> step) { addToolsPageStep(std::move(step)); },
                            [this](std::function<void()> step) { addClosingStep(std::move(step)); }};
    customtags::setUpCustomTagPage(ctx);
    texttools::setUpTextToolPages(ctx);
    renamer::setUpRenamerPage(ctx);
    web::setUpLookupPage(ctx);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildFrame() {
    ui::Form& f = *m_form;
    f.build(frameLayout());
    const QFontMetrics metrics(font());
    for (int page = 0; page < 5; ++page) {
        f.build(tags::tagPageLayout(page, "bgpage" + std::to_string(page), metrics));
        tags::wireTagPage(page, f, m_platform);
    }

    // The strips lie above the page host where they overlap it.
    f.widget("top")->raise();
    for (const char* name : {"logo", "首页标签", "系统标签", "列表标签", "内容标签", "其他标签", "辅助工具",
                             "关于软件", "分享", "皮肤", "反馈", "下拉", "最小", "关闭"})
        f.widget(name)->raise();
    f.widget("底部")->raise();
    resize(805, 521);
    setFixedSize(805, 521);

    for (const char* name : {"logo", "首页标签", "系统标签", "列表标签", "内容标签", "其他标签", "辅助工具",
                             "关于软件", "分享", "皮肤", "反馈", "下拉", "最小", "关闭"})
        f.widget(name)->setFocusPolicy(Qt::NoFocus);

    m_menu = new QMenu(QStringLiteral("菜单"), this);
    const char* items[] = {"官方网站", "问题反馈", "联系我们", "关于我们"};
    for (int i = 0; i < 4; ++i)
        connect(m_menu->addAction(ui::qs(items[i])), &QAction::triggered, this,
                [this, i] { runMenuItem(i); });

    const std::pair<const char*, const char*> tips[] = {
        {"关闭", "关闭"},
        {"最小", "最小化"},
        {"下拉", "下拉菜单"},
        {"皮肤", "换肤"},
        {"反馈", "问题反馈"},
        {"分享", "分享软件"},
        {"logo", kLogoTip},
        {"默认样式", "默认样式：文章标题"},
        {"选择样式一", "样式一：[栏目]文章标题"},
        {"选择样式二", "样式二：缩略图在上，文章标题在下"},
        {"选择样式三", "样式三：缩略图在左，文章标题及描述在右"},
        {"选择样式四", "样式四：文章标题在上，描述在下"},
    };
    for (const auto& [name, tip] : tips) f.setToolTip(name, tip);

    f.setText("ver", std::string("当前版本:") + kVersion);
    f.widget("top")->installEventFilter(this);
    setStyleSheet(QString::fromUtf8(kStyleSheet));
}

void MainWindow::connectHandlers() {
    ui::Form& f = *m_form;
    for (const char* button : kPageButtons) f.onClicked(button, [this, button] { selectPage(button); });
    f.onClicked("关于软件", [this] {
        for (const char* button : kPageButtons) {
            QWidget* w = m_form->widget(button);
            w->setProperty("selected", false);
            w->style()->polish(w);
        }
        showAboutBox();
    });
    f.onClicked("反馈", [this] { m_platform.openUrl(kFeedbackAddress); });
    f.onClicked("下拉", [this] { m_menu->popup(QCursor::pos()); });
    f.onClicked("最小", [this] { showMinimized(); });
    f.onClicked("关闭", [this] { closeProgram(); });
    f.onClicked("vipmoer", [this] { m_platform.openUrl(kFeedbackAddress); });
}

void MainWindow::selectPage(std::string_view button) {
    int page = -1;
    for (int i = 0; i < 6; ++i) {
        QWidget* w = m_form->widget(kPageButtons[i]);
        const bool selected = button == kPageButtons[i];
        if (selected) page = i;
        w->setProperty("selected", selected);
        w->style()->polish(w);
    }
    if (page < 0) return;
    m_form->setCurrentIndex("bg", page);
    if (page == 5)
        for (auto& step : m_toolsPageSteps) step();
}

int MainWindow::currentPage() const {
    return m_form->currentIndex("bg");
}

void MainWindow::runMenuItem(int index) {
    switch (index) {
        case 0:
            m_platform.openUrl(kOfficialSite);
            break;
        case 1:
        case 2:
            m_platform.openUrl(kFeedbackAddress);
            break;
        case 3:
            showAboutBox();
            break;
        default:
            break;
    }
}

void MainWindow::showAboutBox() {
    m_platform.showMessage(
        std::string("关于 ") + kProductName,
        std::string(kWindowCaption) + "\n版本 " + kVersion + "\n\n官方网站：" + kOfficialSite);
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

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    // The window has no system frame: the top strip drags it.
    if (watched == m_form->widget("top")) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton) {
                if (windowHandle() && windowHandle()->startSystemMove()) return true;
                m_dragging = true;
                m_dragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
                return true;
            }
        } else if (e->type() == QEvent::MouseMove && m_dragging) {
            move(static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - m_dragOffset);
            return true;
        } else if (e->type() == QEvent::MouseButtonRelease) {
            m_dragging = false;
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace tavrin::shell

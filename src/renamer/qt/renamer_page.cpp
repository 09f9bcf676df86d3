/*
 * Drives the batch-renaming tab. It builds the rule pages into the shared widget form from a
 * layout table, then adds a toolbar, a four-column list, status panes and a context menu to the
 * same page. m_rows and the list's top-level items are kept index for index, and adding, deleting
 * and clearing change both together. Every rule control leads to refreshPreview, which reads the
 * form into a PreparedRule, writes new names and then checks every row for clashes. renameRun and
 * undoRun pass the rows and the program folder to the rename and journal code, then write each
 * row's outcome into the status column.
 */
#include "renamer/qt/renamer_page.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <optional>

#include "renamer/rename_journal.h"
#include "renamer/rename_plan.h"
#include "text/codec.h"
#include "ui/qt/colour.h"
#include "ui/qt/deferred_icon.h"
#include "ui/qt/look_style.h"
#include "ui/qt/status_panes.h"

namespace tavrin::renamer {

using ui::Kind;

namespace {

// Passed to setTextColor to dim labels; 0 is passed to restore their normal colour.
constexpr int kGrey = 8421504;
// These column positions are used for both reading and writing list cells.
constexpr int kColumnOld = 0, kColumnNew = 1, kColumnFolder = 2, kColumnStatus = 3;

// Each array is in the order prefix, main part, digits, suffix. Index i must name the same kind of
// box in kNameBoxes, kExtBoxes and the two label arrays. currentSettings reads index 0 as prefix
// through index 3 as suffix.
const char* const kNameBoxes[] = {"文件名前缀编辑框", "文件名编辑框", "文件名位数调节编辑框",
                                  "文件名后缀编辑框"};
const char* const kExtBoxes[] = {"扩展名前缀编辑框", "新扩展名编辑框", "扩展名位数调节编辑框",
                                 "扩展名后缀编辑框"};
const char* const kNameLabels[] = {"前缀1标签", "文件名标签", "文件名位数调节标签", "后缀1标签"};
const char* const kExtLabels[] = {"前缀2标签", "新扩展名标签", "扩展名位数标签", "后缀2标签"};

// Names on disk are UTF-8 or, from old archives, raw GBK bytes; both are shown readably.
QString shown(const std::string& onDisk) {
    // This is for display only: m_rows keeps the bytes as found on disk, so renames work on the
    // real names.
    return ui::qs(text::isValidUtf8(onDisk) ? onDisk : text::gb18030ToUtf8Lossy(onDisk));
}

QString shownFolder(const std::filesystem::path& folder) {
    std::string s = folder.string();
    // A trailing slash is added unless one is there, e.g. "/home/a" is shown as "/home/a/"; an
    // empty path is shown as "/".
    if (s.empty() || s.back() != '/') s += '/';
    return shown(s);
}

QColor fromBgr(int bgr) {
    return ui::toQColor(ui::Colour::fromBgr(bgr));
}

QIcon statusIcon(bool ok) {
    // Draws a 16x16 disc, green with a white tick or red with a white cross. setStatus builds both
    // icons once and reuses them.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ok ? QColor(0x2e, 0x9d, 0x44) : QColor(0xd9, 0x3a, 0x3a));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QPen pen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    if (ok) {
        p.drawPolyline(QPolygonF({QPointF(4.5, 8.2), QPointF(7, 10.8), QPointF(11.5, 5.2)}));
    } else {
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    }
    return QIcon(pm);
}

// Each entry names its parent by its name string: tabs inside the page, pages inside the tabs,
// controls inside a page, group or frame. Renaming any container therefore means changing every
// entry that refers to it. The same strings are the keys that wireRules and currentSettings pass
// to the form.
ui::Layout rulePagesLayout(const std::string& page) {
    const std::string p0 = "常规页", p1 = "替换删除页", p2 = "插入页", p3 = "大小写页";
    ui::Layout l{
        {Kind::Tabs, "文件重命名选择", page, 4, 2, 766, 146},
        {Kind::Page, p0, "文件重命名选择", 0, 0, 0, 0, "常规"},
        {Kind::Page, p1, "文件重命名选择", 0, 0, 0, 0, "替换/删除"},
        {Kind::Page, p2, "文件重命名选择", 0, 0, 0, 0, "插入"},
        {Kind::Page, p3, "文件重命名选择", 0, 0, 0, 0, "大小写"},

        {Kind::Label, "作用于标签", p0, 10, 10, 56, 20, "作用于："},
        {Kind::Radio, "常规文件名单选框", p0, 66, 9, 70, 22, "文件名", {}, true},
        {Kind::Radio, "常规扩展名单选框", p0, 140, 9, 70, 22, "扩展名"},
        {Kind::Radio, "常规全部单选框", p0, 214, 9, 60, 22, "全部"},
        {Kind::Label, "起始量标签", p0, 300, 10, 52, 20, "起始量："},
        {Kind::Edit, "起始量编辑框", p0, 352, 8, 70, 24, "0"},
        {Kind::Label, "增量标签", p0, 436, 10, 34, 20, "增量"},
        {Kind::Edit, "增量编辑框", p0, 470, 8, 70, 24, "1"},
        {Kind::Button, "常规清空按钮", p0, 672, 7, 78, 26, "清空"},
        {Kind::Panel, "文件名分组框", p0, 6, 38, 372, 78, "文件名"},
        {Kind::Panel, "扩展名分组框", p0, 384, 38, 372, 78, "扩展名"},

        {Kind::Label, "查找内容标签", p1, 12, 12, 60, 20, "查找内容"},
        {Kind::Edit, "查找内容编辑框", p1, 76, 10, 260, 24},
        {Kind::Check, "区分大小写选择框", p1, 352, 10, 110, 24, "区分大小写"},
        {Kind::Label, "替换为标签", p1, 12, 46, 60, 20, "替换为"},
        {Kind::Edit, "替换为编辑框", p1, 76, 44, 260, 24},
        {Kind::Label, "替换说明标签", p1, 346, 46, 320, 20, "（为空时表示删除‘查找内容’的内容）"},
        {Kind::Label, "应用于标签", p1, 12, 82, 60, 20, "应用于："},
        {Kind::Radio, "替换删除全部单选框", p1, 76, 81, 70, 22, "全部"},
        {Kind::Radio, "仅扩展名单选框", p1, 150, 81, 90, 22, "仅扩展名"},
        {Kind::Radio, "仅文件名单选框", p1, 244, 81, 90, 22, "仅文件名", {}, true},

        {Kind::Label, "欲插入标签", p2, 12, 12, 100, 20, "欲插入的字符："},
        {Kind::Label, "插入文件名标签", p2, 112, 12, 52, 20, "文件名："},
        {Kind::Edit, "插入到文件名的字符编辑框", p2, 164, 10, 200, 24},
        {Kind::Label, "插入扩展名标签", p2, 384, 12, 52, 20, "扩展名："},
        {Kind::Edit, "插入到扩展名的字符编辑框", p2, 436, 10, 200, 24},
        {Kind::Check, "保持一致选择框", p2, 652, 10, 96, 24, "保持一致"},
        {Kind::Frame, "插入文件名框", p2, 6, 44, 740, 30},
        {Kind::Label, "插入到文件名标签", "插入文件名框", 6, 5, 100, 20, "插入到文件名："},
        {Kind::Radio, "插入文件名位置单选框", "插入文件名框", 106, 4, 80, 22, "插入到第", {}, true},
        {Kind::Edit, "插入文件名位置编辑框", "插入文件名框", 188, 3, 50, 24, "1"},
        {Kind::Label, "文件名个位置标签", "插入文件名框", 244, 5, 50, 20, "个位置"},
        {Kind::Radio, "插入文件名尾单选框", "插入文件名框", 310, 4, 100, 22, "文件名尾"},
        {Kind::Frame, "插入扩展名框", p2, 6, 80, 740, 30},
        {Kind::Label, "插入到扩展名标签", "插入扩展名框", 6, 5, 100, 20, "插入到扩展名："},
        {Kind::Radio, "插入扩展名位置单选框", "插入扩展名框", 106, 4, 80, 22, "插入到第", {}, true},
        {Kind::Edit, "插入扩展名位置编辑框", "插入扩展名框", 188, 3, 50, 24, "1"},
        {Kind::Label, "扩展名个位置标签", "插入扩展名框", 244, 5, 50, 20, "个位置"},
        {Kind::Radio, "插入扩展名尾单选框", "插入扩展名框", 310, 4, 100, 22, "扩展名尾"},

        {Kind::Panel, "文件名大小写分组框", p3, 6, 8, 372, 104, "文件名"},
        {Kind::Panel, "扩展名大小写分组框", p3, 384, 8, 372, 104, "扩展名"},
    };
    // Boxes of the two groups of page 0: label above, box below.
    const int xs[] = {12, 98, 224, 280}, ws[] = {80, 120, 50, 82};
    // captions and starts are indexed [group][position]. Only the name-digits box starts with a
    // value, "1".
    const char* captions[][4] = {{"前缀", "主文件名", "位数", "后缀"}, {"前缀", "新扩展名", "位数", "后缀"}};
    const char* starts[][4] = {{"", "", "1", ""}, {"", "", "", ""}};
    // In each group, a label sits at y 20 with its box at y 40, sharing x and width. For example,
    // the main-name pair uses x 98 and width 120.
    for (int g = 0; g < 2; ++g) {
        const std::string group = g == 0 ? "文件名分组框" : "扩展名分组框";
        for (int i = 0; i < 4; ++i) {
            l.push_back({Kind::Label, g == 0 ? kNameLabels[i] : kExtLabels[i], group, xs[i], 20, ws[i], 18,
                         captions[g][i]});
            l.push_back({Kind::Edit, g == 0 ? kNameBoxes[i] : kExtBoxes[i], group, xs[i], 40, ws[i], 24,
                         starts[g][i]});
        }
    }
    const char* choices[] = {"首字母小写", "首字母大写", "全部小写", "全部大写"};
    const char* suffixes[] = {"首字母小写单选框", "首字母大写单选框", "全部小写单选框", "全部大写单选框"};
    for (int g = 0; g < 2; ++g) {
        const std::string group = g == 0 ? "文件名大小写分组框" : "扩展名大小写分组框";
        const std::string part = g == 0 ? "文件名" : "扩展名";
        // The four case radios form a 2x2 grid: i % 2 picks the column and i / 2 the row, so i = 3
        // lands at x 190, y 62. Only i == 3 gets the true flag, which is the same choice caseOf
        // returns when none of the first three is checked.
        for (int i = 0; i < 4; ++i)
            l.push_back({Kind::Radio,
                         part + suffixes[i],
                         group,
                         20 + (i % 2) * 170,
                         28 + (i / 2) * 34,
                         150,
                         24,
                         choices[i],
                         {},
                         i == 3});
    }
    return l;
}

// The radios are tested in order, and AllUpper is the fallback when none of the other three is
// checked.
LetterCase caseOf(const ui::WidgetForm& f, const std::string& part) {
    if (f.checked(part + "首字母小写单选框")) return LetterCase::FirstLower;
    if (f.checked(part + "首字母大写单选框")) return LetterCase::FirstUpper;
    if (f.checked(part + "全部小写单选框")) return LetterCase::AllLower;
    return LetterCase::AllUpper;
}

}  // namespace

// The QObject parent is the renamer page widget, so Qt deletes this object along with the page.
RenamerPage::RenamerPage(ui::ToolPageContext& ctx)
    : QObject(ctx.form.widget(ui::toolPageName(ui::ToolPage::Renamer))),
      m_form(ctx.form),
      m_platform(ctx.platform),
      m_programFolder(ctx.programFolder) {
    setObjectName(QStringLiteral("renamerPage"));
    // The order matters: the widgets must exist before wireRules connects to them. The settings
    // must be loaded before applySettingsToList uses them.
    buildRulePages();
    buildList();
    wireRules();
    updateGeneralStates();
    updateInsertStates();
    m_settings = loadRenamerSettings(m_programFolder);
    applySettingsToList();
    refreshStatus();
    setRunButtons(false, false);
    updateUndo();
    // setUpPage runs each time the tab switcher changes page and returns early for any other tab.
    m_form.onPageChanged("vipjj", [this](int page) { setUpPage(page); });
    // Built while it is being shown: the offer to recover an interrupted batch comes once the page is up.
    if (m_form.currentIndex("vipjj") == static_cast<int>(ui::ToolPage::Renamer))
        QTimer::singleShot(0, this, [this] { offerRecovery(); });
}

void RenamerPage::buildRulePages() {
    m_form.build(rulePagesLayout(ui::toolPageName(ui::ToolPage::Renamer)));
}

void RenamerPage::buildList() {
    QWidget* page = m_form.widget(ui::toolPageName(ui::ToolPage::Renamer));
    // Kept so that eventFilter can tell drag and drop events on the page from key events on the
    // list.
    m_pageWidget = page;
    page->setAcceptDrops(true);
    page->installEventFilter(this);

    m_toolBar = new QToolBar(page);
    m_toolBar->setObjectName(QStringLiteral("工具条"));
    m_toolBar->setGeometry(4, 150, 766, 28);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* st = page->style();
    // A nullptr caption makes a separator; its pixmap is never used. toolClicked(i) and
    // m_tools[Undo] and the like look actions up by position in this array, so the order here must
    // agree with those enumerators.
    const std::pair<const char*, QStyle::StandardPixmap> tools[] = {
        {"选择目录", QStyle::SP_DirOpenIcon},
        {"加入多个文件", QStyle::SP_FileIcon},
        {nullptr, QStyle::SP_CustomBase},
        {"撤消", QStyle::SP_ArrowBack},
        {"预览", QStyle::SP_FileDialogContentsView},
        {"开始命名", QStyle::SP_DialogApplyButton},
        {nullptr, QStyle::SP_CustomBase},
        {"帮助", QStyle::SP_DialogHelpButton},
    };
    for (int i = 0; i < kToolCount; ++i) {
        const auto& [caption, icon] = tools[i];
        QAction* a = caption ? m_toolBar->addAction(ui::deferredStandardIcon(st, icon), ui::qs(caption))
                             : m_toolBar->addSeparator();
        // Separators get no connection; their slots in m_tools still hold the separator actions.
        if (caption) connect(a, &QAction::triggered, this, [this, i] { toolClicked(i); });
        m_tools[static_cast<std::size_t>(i)] = a;
    }
    m_form.registerWidget(m_toolBar);

    m_list = new QTreeWidget(page);
    m_list->setObjectName(QStringLiteral("显示超级列表框"));
    m_list->setGeometry(4, 179, 766, 153);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setHeaderLabels({QStringLiteral("旧文件名"), QStringLiteral("新文件名"), QStringLiteral("路径"),
                             QStringLiteral("命名状态")});
    const int widths[] = {150, 150, 300, 100};
    for (int c = 0; c < 4; ++c) m_list->setColumnWidth(c, widths[c]);
    m_list->installEventFilter(this);
    m_form.registerWidget(m_list);

    // Pane 1 shows the progress bar during runs and is cleared after each toolbar action. Pane 2
    // shows whether auto preview is on.
    m_status = new ui::StatusPanes(page, {190, 0, 120});  // pane 0 also counts name conflicts
    ui::setTextColour(m_status->pane(1), ui::kAccentTextColour);
    m_status->setObjectName(QStringLiteral("状态条"));
    m_status->setGeometry(4, 334, 766, 22);
    m_form.registerWidget(m_status);

    m_menu = new QMenu(page);
    m_menu->setObjectName(QStringLiteral("右键菜单"));
    m_menuPreview = m_menu->addAction(QStringLiteral("预览(&V)"), this, [this] { refreshPreview(true); });
    m_menu->addSeparator();
    m_menuAddFolder = m_menu->addAction(QStringLiteral("添加整个目录(&O)"), this, [this] { addFolder(); });
    m_menuAddFiles = m_menu->addAction(QStringLiteral("加入文件(&F)"), this, [this] { addFiles(); });
    m_menu->addSeparator();
    m_menuFilter = m_menu->addAction(QStringLiteral("过滤(&L)..."));
    m_menu->addSeparator();
    m_menuDelete =
        m_menu->addAction(QStringLiteral("删除选择的项目(&D)"), this, [this] { deleteSelectedRows(); });
    m_menuClear = m_menu->addAction(QStringLiteral("清空列表(&E)"), this, [this] { clearList(); });
    m_menu->addSeparator();
    m_menuSelectAll = m_menu->addAction(QStringLiteral("全选"), this, [this] { selectAll(); });
    m_form.registerWidget(m_menu);
    // The position arrives in viewport coordinates, so it is mapped from the viewport.
    // prepareContextMenu sets which actions are enabled just before each popup.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { prepareContextMenu()->popup(m_list->viewport()->mapToGlobal(at)); });
}

void RenamerPage::wireRules() {
    ui::WidgetForm& f = m_form;
    // Most controls share this handler, which previews only as many rows as previewRowCount allows
    // when allRows is false.
    auto refresh = [this] { refreshPreview(false); };
    for (const char* box : {"起始量编辑框", "增量编辑框", "查找内容编辑框", "替换为编辑框",
                            "插入到扩展名的字符编辑框", "插入文件名位置编辑框", "插入扩展名位置编辑框"})
        f.onTextChanged(box, refresh);
    for (int i = 0; i < 4; ++i) {
        f.onTextChanged(kNameBoxes[i], refresh);
        f.onTextChanged(kExtBoxes[i], refresh);
    }
    f.onTextChanged("插入到文件名的字符编辑框", [this] {
        // While the two texts are kept equal the copy comes first, so the preview sees both.
        if (m_form.checked("保持一致选择框"))
            m_form.setText("插入到扩展名的字符编辑框", m_form.text("插入到文件名的字符编辑框"));
        refreshPreview(false);
    });
    // The scope radios first enable or disable the two groups, so the preview reads the form as
    // the user now sees it.
    for (const char* radio : {"常规文件名单选框", "常规扩展名单选框", "常规全部单选框"})
        f.onClicked(radio, [this] {
            updateGeneralStates();
            refreshPreview(false);
        });
    for (const char* c : {"替换删除全部单选框", "仅扩展名单选框", "仅文件名单选框", "区分大小写选择框"})
        f.onClicked(c, refresh);
    // Choosing 'at position' or 'at end' enables or disables the matching position box before the
    // preview.
    for (const char* radio :
         {"插入文件名位置单选框", "插入文件名尾单选框", "插入扩展名位置单选框", "插入扩展名尾单选框"})
        f.onClicked(radio, [this] {
            updateInsertStates();
            refreshPreview(false);
        });
    for (const char* part : {"文件名", "扩展名"})
        for (const char* choice :
             {"首字母小写单选框", "首字母大写单选框", "全部小写单选框", "全部大写单选框"})
            f.onClicked(std::string(part) + choice, refresh);
    // The clear button empties the eight group boxes and the start box; the increment keeps its
    // value.
    f.onClicked("常规清空按钮", [this] {
        for (int i = 0; i < 4; ++i) {
            m_form.setText(kNameBoxes[i], "");
            m_form.setText(kExtBoxes[i], "");
        }
        m_form.setText("起始量编辑框", "");
        refreshPreview(false);
    });
    // While the keep-same box is checked, the extension text box is disabled and its label dimmed,
    // and it is overwritten with the file-name text. Unchecking it re-enables the box but leaves
    // the copied text.
    f.onClicked("保持一致选择框", [this] {
        const bool same = m_form.checked("保持一致选择框");
        m_form.setTextColor("插入扩展名标签", same ? kGrey : 0);
        m_form.setEnabled("插入到扩展名的字符编辑框", !same);
        if (same) m_form.setText("插入到扩展名的字符编辑框", m_form.text("插入到文件名的字符编辑框"));
    });
}

void RenamerPage::updateGeneralStates() {
    // A group is enabled unless the other part alone is chosen. With 'all' checked both stay on;
    // with 'file name' checked only the extension group is turned off.
    const bool name = !m_form.checked("常规扩展名单选框");
    const bool ext = !m_form.checked("常规文件名单选框");
    auto paint = [this](const char* group, const char* const* labels, const char* const* boxes, bool on) {
        ui::setPanelTitleColour(m_form.widget(group), on ? QColor() : QColor(0x80, 0x80, 0x80));
        for (int i = 0; i < 4; ++i) {
            m_form.setTextColor(labels[i], on ? 0 : kGrey);
            m_form.setEnabled(boxes[i], on);
        }
    };
    paint("文件名分组框", kNameLabels, kNameBoxes, name);
    paint("扩展名分组框", kExtLabels, kExtBoxes, ext);
}

void RenamerPage::updateInsertStates() {
    m_form.setEnabled("插入文件名位置编辑框", m_form.checked("插入文件名位置单选框"));
    m_form.setEnabled("插入扩展名位置编辑框", m_form.checked("插入扩展名位置单选框"));
}

RuleSettings RenamerPage::currentSettings() const {
    const ui::WidgetForm& f = m_form;
    RuleSettings s;
    // The tab index is cast to Rule in tab order. It is clamped so that an out-of-range index,
    // such as -1 with no current page, still gives a valid value (0).
    s.rule = static_cast<Rule>(std::clamp(f.currentIndex("文件重命名选择"), 0, 3));
    auto& g = s.general;
    // 'all' is tested first, then 'extension'; any other state counts as Name, the scope checked
    // at build time.
    g.scope = f.checked("常规全部单选框")     ? Scope::Both
              : f.checked("常规扩展名单选框") ? Scope::Extension
                                              : Scope::Name;
    g.start = f.text("起始量编辑框");
    g.increment = f.text("增量编辑框");
    g.namePrefix = f.text(kNameBoxes[0]);
    g.mainName = f.text(kNameBoxes[1]);
    g.nameDigits = f.text(kNameBoxes[2]);
    g.nameSuffix = f.text(kNameBoxes[3]);
    g.extPrefix = f.text(kExtBoxes[0]);
    g.newExt = f.text(kExtBoxes[1]);
    g.extDigits = f.text(kExtBoxes[2]);
    g.extSuffix = f.text(kExtBoxes[3]);
    auto& r = s.replace;
    r.find = f.text("查找内容编辑框");
    r.replacement = f.text("替换为编辑框");
    r.caseSensitive = f.checked("区分大小写选择框");
    r.scope = f.checked("替换删除全部单选框") ? Scope::Both
              : f.checked("仅扩展名单选框")   ? Scope::Extension
                                              : Scope::Name;
    auto& in = s.insert;
    in.nameText = f.text("插入到文件名的字符编辑框");
    in.extText = f.text("插入到扩展名的字符编辑框");
    in.nameAtEnd = f.checked("插入文件名尾单选框");
    in.namePosition = f.text("插入文件名位置编辑框");
    in.extAtEnd = f.checked("插入扩展名尾单选框");
    in.extPosition = f.text("插入扩展名位置编辑框");
    s.letterCase.name = caseOf(f, "文件名");
    s.letterCase.ext = caseOf(f, "扩展名");
    return s;
}

// The settings are reread from file each time the tab is shown, so values written meanwhile take
// effect on the list and the preview.
void RenamerPage::setUpPage(int vipjjPage) {
    if (vipjjPage != static_cast<int>(ui::ToolPage::Renamer)) return;
    m_settings = loadRenamerSettings(m_programFolder);
    applySettingsToList();
    refreshPreview(false);
    refreshStatus();
    setRunButtons(false, false);
    // The last batch can be undone by its file names as long as it is recorded, after a restart too.
    updateUndo();
    updateGeneralStates();
    // offerRecovery asks only once per page object, even though this runs on every visit.
    offerRecovery();
}

void RenamerPage::updateUndo() {
    // Undo depends only on the journal in the program folder, not on the rows in the list.
    m_tools[Undo]->setEnabled(!lastBatch(m_programFolder).empty());
}

void RenamerPage::offerRecovery() {
    if (m_recoveryOffered) return;
    m_recoveryOffered = true;
    // left carries either an error message (false) or a possibly empty batch. An error is reported
    // in red; an empty batch means nothing was interrupted, and nothing is shown.
    const auto left = findInterruptedBatch(m_programFolder);
    if (!left || !*left) {
        if (!left) m_platform.showMessage("", left.message(), ui::kFailureRed.bgr());
        return;
    }
    // Yes finishes the interrupted batch and No rolls it back; there is no option to leave it as
    // it is.
    const bool finish =
        m_platform.systemMessageBox("询问：", (*left)->recoveryQuestion(), ui::MessageIcon::Question,
                                    ui::MessageButtons::YesNo) == ui::MessageAnswer::Yes;
    m_platform.setWaitCursor(true);
    const RecoveryResult r = recoverBatch(m_programFolder, finish ? Recovery::Finish : Recovery::RollBack);
    m_platform.setWaitCursor(false);
    updateUndo();
    // The summary is shown in red when recovery returned an error or any file failed.
    m_platform.showMessage("", (finish ? "完成中断的更名：" : "改回中断的更名：") + r.summary(),
                           r.error.empty() && r.failed == 0 ? 0 : ui::kFailureRed.bgr());
}

void RenamerPage::applySettingsToList() {
    QPalette palette = m_list->palette();
    // Both Base and Window are set so the rows and the empty area below them share the background.
    for (auto role : {QPalette::Base, QPalette::Window})
        palette.setColor(role, fromBgr(m_settings.background));
    for (auto role : {QPalette::Text, QPalette::WindowText})
        palette.setColor(role, fromBgr(m_settings.textColour));
    m_list->setPalette(palette);
    QFont font(ui::qs(m_settings.fontName));
    // A size of 0 or less keeps the default size for the chosen family.
    if (m_settings.fontSize > 0) font.setPointSize(m_settings.fontSize);
    m_list->setFont(font);
    // The chosen font is for the rows; the column captions keep the program's font.
    QFont captions = m_list->parentWidget()->font();
    captions.setFamilies(captions.families());  // set, not inherited from the list
    // The size is copied in whichever unit the parent font was given, so the header font holds its
    // own size too.
    if (captions.pixelSize() > 0)
        captions.setPixelSize(captions.pixelSize());
    else
        captions.setPointSizeF(captions.pointSizeF());
    m_list->header()->setFont(captions);
}

void RenamerPage::refreshStatus() {
    QString files = QString::number(m_rows.size()) + QStringLiteral("个文件");
    // The conflict count appears only when it is non-zero, e.g. "12个文件，2个名称冲突".
    if (m_conflicts) files += QStringLiteral("，%1个名称冲突").arg(m_conflicts);
    m_status->setText(0, files);
    m_status->setText(
        2, m_settings.autoPreview ? QStringLiteral("自动预览－开") : QStringLiteral("自动预览－关"));
}

QString RenamerPage::paneText(int pane) const {
    return m_status->text(pane);
}

void RenamerPage::setRunButtons(bool preview, bool start) {
    // Only the preview and start actions are switched here; the other tools are left as they are.
    m_tools[Preview]->setEnabled(preview);
    m_tools[StartRename]->setEnabled(start);
}

void RenamerPage::clearStatusCells() {
    QTreeWidgetItem* first = m_list->topLevelItem(0);
    // The first row's status decides whether the sweep over every row runs at all, and an empty
    // list returns at once.
    if (!first || (first->text(kColumnStatus).isEmpty() && first->icon(kColumnStatus).isNull())) return;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        item->setText(kColumnStatus, QString());
        item->setIcon(kColumnStatus, QIcon());
        item->setToolTip(kColumnStatus, QString());
    }
}

void RenamerPage::setStatus(QTreeWidgetItem* item, const char* text, bool ok, const std::string& why) {
    // Function-local statics build the two icons on the first call and reuse them for every row
    // after that.
    static const QIcon okIcon = statusIcon(true), failIcon = statusIcon(false);
    item->setText(kColumnStatus, ui::qs(text));
    item->setIcon(kColumnStatus, ok ? okIcon : failIcon);
    item->setToolTip(kColumnStatus, ui::qs(why));
}

void RenamerPage::refreshPreview(bool allRows) {
    // An empty list skips both the preview and the conflict check.
    if (m_rows.empty()) return;
    const std::size_t n = previewRowCount(m_rows.size(), allRows, m_settings);
    const PreparedRule rule(currentSettings());
    // The row index i goes to newName, so any numbering follows list order from the first row.
    for (std::size_t i = 0; i < n; ++i) m_rows[i].newName = rule.newName(m_rows[i].oldName, i);
    clearStatusCells();
    for (std::size_t i = 0; i < n; ++i)
        m_list->topLevelItem(static_cast<int>(i))->setText(kColumnNew, shown(m_rows[i].newName));
    // Names left from a longer preview are stale; they end at the first empty cell.
    for (int i = static_cast<int>(n); i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->text(kColumnNew).isEmpty()) break;
        item->setText(kColumnNew, QString());
    }
    // Conflicts are recounted over all rows even when only n rows were previewed.
    markConflicts();
}

void RenamerPage::markConflicts() {
    // Every row counts, not only the previewed ones: a clash further down would otherwise show only in the
    // run.
    std::vector<FileRow> planned = m_rows;
    const PreparedRule rule(currentSettings());
    for (std::size_t i = 0; i < planned.size(); ++i) planned[i].newName = rule.newName(planned[i].oldName, i);
    const std::vector<bool> conflicts = findConflicts(planned);
    const QString conflictText = ui::qs(kConflictStatus);
    m_conflicts = 0;
    // Rows that no longer clash lose only the conflict mark; other statuses, such as a rename
    // result, stay.
    for (std::size_t i = 0; i < conflicts.size(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(i));
        if (conflicts[i]) {
            setStatus(item, kConflictStatus, false);
            ++m_conflicts;
        } else if (item->text(kColumnStatus) == conflictText) {
            item->setText(kColumnStatus, QString());
            item->setIcon(kColumnStatus, QIcon());
        }
    }
    refreshStatus();
}

// Each row is pushed to m_rows in the same order its item is built, and the items go in with one
// call. This keeps index i aligned in both.
void RenamerPage::appendRows(std::vector<FileRow> rows) {
    clearStatusCells();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (auto& r : rows) {
        auto* item = new QTreeWidgetItem;
        item->setText(kColumnOld, shown(r.oldName));
        item->setText(kColumnFolder, shownFolder(r.folder));
        items.push_back(item);
        m_rows.push_back(std::move(r));
    }
    m_list->addTopLevelItems(items);
}

void RenamerPage::addFiles() {
    const std::vector<ui::FileFilter> filters = {
        {"所有文件(*.*)", "*.*"},
        {"音乐文件(*.mp3;wav;wma)", "*.mp3;*.wav;*.wma"},
        {"图片文件(*.gif;*.jpg;*.jpeg;*.bmp;*.png)", "*.gif;*.jpg;*.jpeg;*.bmp;*.png"},
        {"文本文件(*.txt)", "*.txt"},
    };
    const auto paths =
        m_platform.openFilesDialog("请选择文件(可多选)：", readLastFolder(m_programFolder), filters);
    if (paths.empty()) return;
    m_platform.setWaitCursor(true);
    // The folder of the first chosen file is remembered as the starting folder for the next
    // dialog.
    writeLastFolder(m_programFolder, paths.front().parent_path());
    std::vector<FileRow> rows;
    for (const auto& p : paths) rows.push_back({p.parent_path(), p.filename().string(), {}, {}});
    appendRows(std::move(rows));
    refreshPreview(false);
    setRunButtons(true, true);
    refreshStatus();
    m_platform.setWaitCursor(false);
}

void RenamerPage::addFolder(const std::filesystem::path& given) {
    // An empty given path opens the folder dialog; cancelling it returns an empty path and nothing
    // changes.
    const std::filesystem::path folder = given.empty() ? m_platform.folderDialog("请选择一个目录") : given;
    if (folder.empty()) return;
    m_platform.setWaitCursor(true);
    std::vector<FileRow> rows;
    for (auto& name : filesInFolder(folder)) rows.push_back({folder, std::move(name), {}, {}});
    appendRows(std::move(rows));
    // Unlike addFiles, an empty folder on an empty list leaves the run buttons as they were.
    if (!m_rows.empty()) setRunButtons(true, true);
    refreshPreview(false);
    refreshStatus();
    m_platform.setWaitCursor(false);
}

void RenamerPage::dropPaths(const std::vector<std::filesystem::path>& paths) {
    m_platform.setWaitCursor(true);
    std::vector<FileRow> files;
    std::vector<std::filesystem::path> folders;
    for (const auto& p : paths) {
        std::error_code ec;
        const auto st = std::filesystem::status(p, ec);
        // Paths that no longer exist, or whose status cannot be read, are skipped without a
        // message.
        if (ec || !std::filesystem::exists(st)) continue;
        if (std::filesystem::is_directory(st))
            folders.push_back(p);
        else
            files.push_back({p.parent_path(), p.filename().string(), {}, {}});  // each in its own folder
    }
    // Dropped files go in as one batch first; each dropped folder then goes through addFolder,
    // which previews and updates the status itself.
    if (!files.empty()) {
        appendRows(std::move(files));
        refreshPreview(false);
        setRunButtons(true, true);
        refreshStatus();
    }
    for (const auto& f : folders) addFolder(f);
    m_platform.setWaitCursor(false);
}

void RenamerPage::deleteSelectedRows() {
    m_platform.setWaitCursor(true);
    std::vector<int> selected;
    for (QTreeWidgetItem* item : m_list->selectedItems())
        selected.push_back(m_list->indexOfTopLevelItem(item));
    // Rows are erased from the highest index down, so removing one does not shift the ones still
    // to go. For selected rows 2 and 5, row 5 is erased first, then row 2.
    std::sort(selected.rbegin(), selected.rend());
    for (int r : selected) {
        // Each row takes its undo entry with it, so the rest stay aligned.
        m_rows.erase(m_rows.begin() + r);
        delete m_list->takeTopLevelItem(r);
    }
    markConflicts();  // a deleted row may have held the other half of a clash
    // The run buttons are turned off only when nothing is left; otherwise their state stays as it
    // was.
    if (m_rows.empty()) setRunButtons(false, false);
    m_platform.setWaitCursor(false);
}

void RenamerPage::clearList() {
    // The list, the rows and the conflict count are reset together, so a later preview starts from
    // nothing.
    m_list->clear();
    m_rows.clear();
    m_conflicts = 0;
    refreshStatus();
    setRunButtons(false, false);
}

void RenamerPage::selectAll() {
    m_list->selectAll();
}

QMenu* RenamerPage::prepareContextMenu() {
    const bool any = !m_rows.empty();
    // These actions need rows; adding is always possible, and deleting needs a selection.
    for (QAction* a : {m_menuPreview, m_menuFilter, m_menuClear, m_menuSelectAll}) a->setEnabled(any);
    m_menuAddFolder->setEnabled(true);
    m_menuAddFiles->setEnabled(true);
    m_menuDelete->setEnabled(!m_list->selectedItems().isEmpty());
    return m_menu;
}

void RenamerPage::toolClicked(int index) {
    switch (index) {
        case SelectFolder:
            addFolder();
            break;
        case AddFiles:
            addFiles();
            break;
        case Undo:
            undoRun();
            break;
        case Preview:
            refreshPreview(true);
            break;
        case StartRename:
            renameRun();
            break;
        case Help:
            m_platform.showMessage("", "文件批量更名由 Tavrin 出品，更多工具请访问官方网站 www.tavrin.app");
            break;
        default:
            break;
    }
    // After any tool, pane 1 is cleared of leftover progress text.
    m_status->setText(1, QString());
}

void RenamerPage::showProgress(std::size_t done, std::size_t total) {
    const std::string bar = progressBar(done, total);
    const int blocks = static_cast<int>(bar.size());
    // The pane is updated only when the bar's length changes, so long runs do not set the same
    // text for every row. Setting m_lastProgressBlocks to -1 forces the first update.
    if (blocks == m_lastProgressBlocks) return;
    m_lastProgressBlocks = blocks;
    m_status->setText(1, ui::qs(bar));
}

void RenamerPage::renameRun() {
    m_tools[Preview]->setEnabled(false);
    m_platform.setWaitCursor(true);
    m_lastProgressBlocks = -1;
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    const std::size_t n = m_rows.size();
    std::size_t reported = 0;
    const RunCount count = runRename(
        m_rows, currentSettings(),
        [&](std::size_t i, bool ok) {
            ++reported;
            QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(i));
            if (ok) {
                item->setText(kColumnOld, shown(m_rows[i].oldName));
                setStatus(item, "更名成功", true);
            } else {
                item->setText(kColumnNew, shown(m_rows[i].newName));
                setStatus(item, "更名失败", false, m_rows[i].failure);
            }
            showProgress(i + 1, n);
            // Repaint now and then, not for every row; the user cannot change the list meanwhile.
            if (sinceRepaint.elapsed() >= 50) {
                // Excluding user input keeps clicks from reaching the page while the batch is
                // still running.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                sinceRepaint.restart();
            }
        },
        m_programFolder);
    m_platform.setWaitCursor(false);
    m_tools[Preview]->setEnabled(true);
    updateUndo();
    m_status->setText(1, QString());
    // If no row was reported and there is an error, the batch was refused before the first rename.
    // Only the error is shown, and the rows keep their statuses.
    if (reported == 0 && !count.error.empty()) {  // refused before the first rename
        m_platform.showMessage("", count.error, ui::kFailureRed.bgr());
        return;
    }
    m_conflicts = 0;  // the status column now tells how each row went
    refreshStatus();
    m_platform.showMessage("", renameSummary(count) + (count.error.empty() ? "" : "\r\n\r\n" + count.error));
}

void RenamerPage::undoRun() {
    // Nothing happens unless the user answers Yes.
    if (m_platform.systemMessageBox("询问：", "是否真的撤消上一次操作？", ui::MessageIcon::Information,
                                    ui::MessageButtons::YesNo) != ui::MessageAnswer::Yes)
        return;
    m_platform.setWaitCursor(true);
    m_lastProgressBlocks = -1;
    // By the file names of the last batch, not by the rows: the list may have changed, or the program
    // started again, since.
    const UndoResult result = undoLastBatch(m_programFolder);
    // Each restored step is matched to rows by folder and current name, and a match takes back the
    // name in s.to. Its undoName and failure are cleared, so the next loop does not count it as
    // failed.
    for (const JournalStep& s : result.restored) {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            FileRow& r = m_rows[i];
            if (r.folder != s.folder || r.oldName != s.from) continue;
            r.oldName = s.to;
            r.undoName.clear();
            r.failure.clear();
            QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(i));
            item->setText(kColumnOld, shown(r.oldName));
            setStatus(item, "撤消成功", true);
        }
    }
    // Rows the last batch renamed that did not go back.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        FileRow& r = m_rows[i];
        if (r.undoName.empty()) continue;
        // Rows still holding an undoName did not go back. Each shows the journal's error if there
        // was one, else the generic failure reason.
        r.failure = result.error.empty() ? renameFailureReason(RenameOutcome::Failed) : result.error;
        setStatus(m_list->topLevelItem(static_cast<int>(i)), "撤消失败", false, r.failure);
        r.undoName.clear();
    }
    m_conflicts = 0;
    refreshStatus();
    m_status->setText(1, QString());
    m_platform.setWaitCursor(false);
    updateUndo();
    // The undo result is packed into a RunCount, so undoSummary formats it like a rename run.
    const RunCount count{result.total, result.undone, result.error};
    m_platform.showMessage("", undoSummary(count) + (result.error.empty() ? "" : "\r\n\r\n" + result.error));
}

bool RenamerPage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_list && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Only Ctrl alone selects all; Ctrl+Shift+A and similar combinations pass through to the
        // list.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            selectAll();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteSelectedRows();
            return true;
        }
    }
    if (watched == m_pageWidget) {
        if (e->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(e);
            // A drag is accepted only when it carries URLs; anything else falls through to the
            // default handling.
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(e);
            std::vector<std::filesystem::path> paths;
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
            drop->acceptProposedAction();
            dropPaths(paths);
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

RenamerPage* setUpRenamerPage(ui::ToolPageContext& ctx) {
    // The returned object is owned through its Qt parent, the renamer page widget.
    return new RenamerPage(ctx);
}

}  // namespace tavrin::renamer

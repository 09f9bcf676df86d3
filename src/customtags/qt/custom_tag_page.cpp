#include "customtags/qt/custom_tag_page.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <memory>

#include "customtags/tag_library.h"
#include "customtags/tag_store.h"
#include "ui/qt/look_style.h"

namespace tavrin::customtags {

namespace {

using ui::Kind;

constexpr const char* kNameBox = "自定义标签名称";
constexpr const char* kContentBox = "自定义标签内容";
constexpr const char* kNameList = "调用自定义标签";
constexpr const char* kIdList = "标签id";
constexpr const char* kPlace = "标签库位置";

ui::Layout pageLayout(const std::string& page) {
    return {
        {Kind::Label, "自定义标签名称标签", page, 18, 20, 64, 24, "标签名称"},
        {Kind::Edit, kNameBox, page, 84, 20, 250, 24},
        {Kind::Label, "调用自定义标签标签", page, 360, 20, 98, 24, "调用自定义标签"},
        {Kind::Combo, kNameList, page, 460, 20, 200, 24},
        {Kind::Combo, kIdList, page, 668, 20, 86, 24},
        {Kind::Label, "自定义标签内容标签", page, 18, 56, 64, 22, "标签内容"},
        {Kind::Label, kPlace, page, 300, 56, 454, 22},
        {Kind::ScrollBox, kContentBox, page, 18, 80, 736, 226},
        {Kind::Label, "自定义标签提示", page, 18, 318, 400, 30,
         "选择已保存的标签即可调出内容；修改只改内容，不改名字。"},
        {Kind::Button, "增加自定义标签", page, 448, 316, 96, 32, "增加标签"},
        {Kind::Button, "修改自定义标签", page, 553, 316, 96, 32, "修改标签"},
        {Kind::Button, "删除自定义标签", page, 658, 316, 96, 32, "删除标签"},
    };
}

class CustomTagPage {
public:
    CustomTagPage(ui::WidgetForm& form, ui::Platform& platform, std::filesystem::path programFolder,
                  std::function<std::string()> databaseEntry)
        : m_form(form),
          m_platform(platform),
          m_folder(std::move(programFolder)),
          m_entry(std::move(databaseEntry)) {}

    // Showing the page opens the library (the local file or the server) when it is not open and reads the
    // lists again, so tags that others added meanwhile appear.
    void prepare() {
        showPlace();
        m_openFailure = openTagLibrary(m_db, m_folder, m_entry).message();
        refreshTagLists();
    }

    // The custom tag tab comes to the front, or a list is about to open: the lists follow what others
    // changed in a shared library. Only ids and names are read, and the lists are rebuilt only when these
    // differ; what the user typed stays as it is.
    void catchUp() {
        if (showPlace() || !m_db.isOpen()) {
            prepare();
            return;
        }
        const auto items = readTagList(m_db);
        if (items && *items != m_shown) fillLists(*items);
    }

    // The refresh the user asks for: as showing the page, and it says when the library cannot be reached.
    void refreshOnRequest() {
        prepare();
        if (!m_openFailure.empty()) m_platform.showMessage("", m_openFailure);
    }

    void closeConnection() { m_db.close(); }

    // A list that cannot be read shows empty; the tag operations say why.
    void refreshTagLists() {
        const auto items = readTagList(m_db);
        fillLists(items ? *items : std::vector<TagItem>());
    }

    void fillLists(const std::vector<TagItem>& items) {
        m_shown = items;
        auto* names = m_form.as<QComboBox>(kNameList);
        auto* ids = m_form.as<QComboBox>(kIdList);
        names->clear();
        ids->clear();
        int picked = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            const QVariant position(static_cast<int>(i + 1));
            names->addItem(ui::qs(items[i].name), position);
            const std::string id = std::to_string(items[i].id);
            ids->addItem(ui::qs(id), position);
            if (id == m_rememberedId) picked = static_cast<int>(i);
        }
        // The picked tag stays shown while it exists; otherwise the lists show their prompts.
        names->setCurrentIndex(picked);
        ids->setCurrentIndex(picked);
    }

    void recall(int index) {
        m_form.setCurrentIndex(kIdList, index);
        const std::string id = m_form.text(kIdList);
        bool exists = true;
        const std::optional<std::string> content = readTagContent(m_db, id, &exists);
        if (content && !exists) {
            // Deleted by someone else since the list was read: the boxes keep what the user typed.
            m_platform.showMessage("", kMsgTagGone);
            m_rememberedId.clear();
            m_rememberedName.clear();
            refreshTagLists();
            return;
        }
        m_form.setText(kNameBox, m_form.text(kNameList));
        m_rememberedId = id;
        m_rememberedName = m_form.text(kNameList);
        if (content) {
            m_form.setText(kContentBox, *content);
            m_recalled = *content;
        } else {
            m_platform.systemMessageBox(kMsgRecallFailedTitle, kMsgRecallFailed, ui::MessageIcon::Warning,
                                        ui::MessageButtons::Ok);
        }
    }

    void add() {
        const TagOutcome r = addTag(m_db, m_form.text(kNameBox), m_form.text(kContentBox));
        if (r.stored) {
            m_form.setText(kNameBox, "");
            m_form.setText(kContentBox, "");
        }
        show(r);
        if (r.focusName) m_form.setFocus(kNameBox);
        if (r.stored) refreshTagLists();
    }

    void change() {
        const std::string content = m_form.text(kContentBox);
        const TagOutcome r = changeTag(m_db, m_rememberedId, content, &m_recalled);
        show(r);
        // After a warning about someone else's change, a second press replaces it knowingly.
        if (r.conflict) m_recalled = r.current;
        if (r.stored) m_recalled = content;
        if (r.stored || r.gone) refreshTagLists();
    }

    void remove() {
        const std::string shown = m_rememberedName.empty() ? m_form.text(kNameList) : m_rememberedName;
        const TagOutcome r = deleteTag(m_db, m_rememberedId, shown);
        show(r);
        if (r.stored) refreshTagLists();
    }

private:
    void show(const TagOutcome& r) {
        if (!r.message.empty()) m_platform.showMessage("", r.message);
    }

    // Says where the library lives; true when that changed since the connection was opened (the
    // settings window moved it), and then the connection is closed so that the next open follows.
    bool showPlace() {
        const TagLibrarySettings s = loadTagLibrarySettings(m_folder);
        std::string place = "标签库：本地文件";
        if (s.onServer) {
            const std::string host = !s.host.empty() ? s.host : "本机";
            place = "标签库：服务器 " + host + "，数据库 " + s.database;
        }
        m_form.setText(kPlace, place);
        const bool moved = m_db.isOpen() && !m_openedPlace.empty() && place != m_openedPlace;
        if (moved) m_db.close();
        if (!m_db.isOpen()) m_openedPlace = place;
        return moved;
    }

    ui::WidgetForm& m_form;
    ui::Platform& m_platform;
    std::filesystem::path m_folder;
    std::function<std::string()> m_entry;
    std::string m_openFailure;
    DbConnection m_db;
    std::string m_openedPlace;     // where the library was when the connection was opened
    std::vector<TagItem> m_shown;  // what the lists show
    std::string m_recalled;        // the content of the picked tag as it was read
    std::string m_rememberedId;    // the tag last picked in the name list; change and delete act on it
    std::string m_rememberedName;  // its name, for the messages
};

// Runs a step when the watched widget is shown (the page) or is about to open its list (a drop-down).
class CatchUpFilter : public QObject {
public:
    CatchUpFilter(QObject* parent, std::function<void()> step) : QObject(parent), m_step(std::move(step)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        bool opens = false;
        if (event->type() == QEvent::Show) {
            opens = !qobject_cast<QComboBox*>(watched);
        } else if (event->type() == QEvent::MouseButtonPress) {
            opens = true;
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            opens = key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space ||
                    ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
                     (key->modifiers() & Qt::AltModifier));
        }
        if (opens) m_step();
        return false;
    }

private:
    std::function<void()> m_step;
};

}  // namespace

void setUpCustomTagPage(ui::ToolPageContext& ctx, std::function<std::string()> databaseEntry) {
    ui::WidgetForm& f = ctx.form;
    f.build(pageLayout(ui::toolPageName(ui::ToolPage::CustomTags)));
    f.as<QComboBox>(kNameList)->setPlaceholderText(QStringLiteral("选择你要调用的标签"));
    f.as<QComboBox>(kIdList)->setPlaceholderText(QStringLiteral("id"));
    f.as<QComboBox>(kNameList)->setMaxVisibleItems(20);
    ui::setTextColour(f.widget("自定义标签提示"), ui::kGreyTextColour);
    f.as<QLabel>("自定义标签提示")->setWordWrap(true);

    auto page = std::make_shared<CustomTagPage>(f, ctx.platform, ctx.programFolder, std::move(databaseEntry));
    // A colleague's new tag on a shared library appears on request, without leaving the page.
    for (const char* list : {kNameList, kIdList}) {
        auto* combo = f.as<QComboBox>(list);
        auto* refresh = new QAction(QStringLiteral("刷新标签列表(&R)"), combo);
        refresh->setObjectName(QStringLiteral("刷新标签列表"));
        QObject::connect(refresh, &QAction::triggered, combo, [page] { page->refreshOnRequest(); });
        combo->addAction(refresh);
        combo->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    auto* pageWidget = f.as<QWidget>(ui::toolPageName(ui::ToolPage::CustomTags));
    pageWidget->installEventFilter(new CatchUpFilter(pageWidget, [page] { page->catchUp(); }));
    for (const char* list : {kNameList, kIdList}) {
        auto* combo = f.as<QComboBox>(list);
        combo->installEventFilter(new CatchUpFilter(combo, [page] { page->catchUp(); }));
    }
    f.as<QLabel>(kPlace)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setTextColour(f.widget(kPlace), ui::kGreyTextColour);
    f.onItemSelected(kNameList, [page](int index) { page->recall(index); });
    f.onClicked("增加自定义标签", [page] { page->add(); });
    f.onClicked("修改自定义标签", [page] { page->change(); });
    f.onClicked("删除自定义标签", [page] { page->remove(); });
    ctx.whenToolsPageShown([page] { page->prepare(); });
    ctx.whenClosing([page] { page->closeConnection(); });
}

void setUpCustomTagPage(ui::ToolPageContext& ctx) {
    setUpCustomTagPage(ctx, emptyTagDatabaseBytes);
}

}  // namespace tavrin::customtags

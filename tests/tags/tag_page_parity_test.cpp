// The tag pages on the widget form (the window) and on the model form (the command line) must behave
// alike: the same steps give the same output box, clipboard, messages, focus and control states.

#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "tags/catalogue.h"
#include "tags/qt/tag_page_widgets.h"
#include "tags/tag_page_run.h"
#include "tags/tag_pages.h"
#include "ui/model_form.h"
#include "ui/qt/widget_form.h"
#include "ui/recording_platform.h"

using namespace tavrin;
using tags::TagPage;

namespace {

// These are the kinds that carry a ticked or unticked state; difference compares the checked flag
// only on rows of these kinds.
bool isButton(ui::Kind k) {
    return k == ui::Kind::Button || k == ui::Kind::Radio || k == ui::Kind::Check;
}

// One tag page built twice, driven step by step.
class PagePair {
public:
    // Builds the page twice. One copy is widgets under a root named "page", measured with the root
    // font's metrics. The other is a model form built from a layout measured with the nominal text
    // width and wired by wireTagPage. Each form records into its own RecordingPlatform, so
    // clipboards and messages can be compared side by side.
    explicit PagePair(TagPage page) : m_page(page) {
        m_root.setObjectName("page");
        m_widgets = std::make_unique<ui::WidgetForm>(&m_root);
        tags::buildTagPage(page, *m_widgets, "page", QFontMetrics(m_root.font()), m_widgetPlatform);
        m_layout = tags::tagPageLayout(page, "page", tags::nominalTextWidth);
        m_model.build(m_layout);
        tags::wireTagPage(page, m_model, m_modelPlatform);
    }

    const ui::Layout& layout() const { return m_layout; }

    // Applies one step on both forms; returns the first difference, empty when there is none.
    std::string step(const std::string& s) {
        // Both forms get the same step text. If one form refuses the step and the other takes it,
        // that is reported before any state is compared; a step both refuse alike still has its
        // aftermath compared.
        const std::string a = tags::applyStep(*m_widgets, s);
        const std::string b = tags::applyStep(m_model, s);
        if (a != b) return s + ": step refused differently: [" + a + "] vs [" + b + "]";
        return difference(s);
    }

    // Types `text` key by key: real key presses on the widget, each accepted prefix on the model.
    std::string typeKeys(const std::string& name, const std::string& text) {
        QTest::keyClicks(m_widgets->widget(name), QString::fromUtf8(text.data(), qsizetype(text.size())));
        // The model stands in for key presses by appending each accepted character to the text it
        // already holds and setting the whole prefix, so its change handling runs once per
        // accepted key. For example, if acceptsTyping refuses 'a' and '-' in a count field,
        // "1a2-3" sets "1", "12", then "123".
        std::string typed = m_model.text(name);
        for (char c : text) {
            if (!ui::acceptsTyping(m_model.kind(name), std::string(1, c))) continue;
            typed += c;
            m_model.setText(name, typed);
        }
        // Only the state after the last key is compared, but earlier clipboard copies and messages
        // still count because whole histories are compared.
        return difference("typing " + text + " into " + name);
    }

    std::string run(const std::vector<std::string>& steps) {
        // Stops at the first step whose result differs and returns that report, so later steps
        // never run on forms already out of step.
        for (const auto& s : steps)
            if (auto d = step(s); !d.empty()) return d;
        return {};
    }

private:
    std::string difference(const std::string& after) const {
        // Checks start at the page's output box and return on the first mismatch, so each report
        // names a single difference.
        const std::string box(tags::findPage(m_page)->outputBox);
        if (m_widgets->text(box) != m_model.text(box))
            return after + ": output box differs:\n[" + m_widgets->text(box) + "]\n[" + m_model.text(box) +
                   "]";
        // The whole clipboard history is compared, not just the latest entry. A copy made by one
        // form alone is caught even when a later copy makes the final contents agree.
        if (m_widgetPlatform.clipboardHistory != m_modelPlatform.clipboardHistory)
            return after + ": clipboard differs: [" + m_widgetPlatform.clipboard() + "] vs [" +
                   m_modelPlatform.clipboard() + "]";
        // Messages are compared by count first, then by text and title in the order they were
        // shown.
        if (m_widgetPlatform.messages.size() != m_modelPlatform.messages.size())
            return after + ": a message shown on one form only";
        for (size_t i = 0; i < m_widgetPlatform.messages.size(); ++i)
            if (m_widgetPlatform.messages[i].text != m_modelPlatform.messages[i].text ||
                m_widgetPlatform.messages[i].title != m_modelPlatform.messages[i].title)
                return after + ": message differs: " + m_widgetPlatform.messages[i].text;
        for (const auto& row : m_layout) {
            // Rows without a name cannot be looked up on either form, so they are skipped.
            if (row.name.empty()) continue;
            const std::string& n = row.name;
            if (m_widgets->hasFocus(n) != m_model.hasFocus(n)) return after + ": focus differs on " + n;
            if (m_widgets->text(n) != m_model.text(n))
                return after + ": text of " + n + " differs: [" + m_widgets->text(n) + "] vs [" +
                       m_model.text(n) + "]";
            if (m_widgets->enabled(n) != m_model.enabled(n) || m_widgets->visible(n) != m_model.visible(n))
                return after + ": state of " + n + " differs";
            // The checked flag is read only on clickable kinds, and the current index and item
            // count only on combos.
            if (isButton(row.kind) && m_widgets->checked(n) != m_model.checked(n))
                return after + ": checked state of " + n + " differs";
            if (row.kind == ui::Kind::Combo && (m_widgets->currentIndex(n) != m_model.currentIndex(n) ||
                                                m_widgets->count(n) != m_model.count(n)))
                return after + ": item of " + n + " differs";
        }
        return {};
    }

    TagPage m_page;
    QWidget m_root;
    std::unique_ptr<ui::WidgetForm> m_widgets;
    ui::RecordingPlatform m_widgetPlatform;
    ui::Layout m_layout;
    // The model form takes the same "page" name as the root widget, so a control name refers to
    // the same control on either form.
    ui::ModelForm m_model{"page"};
    ui::RecordingPlatform m_modelPlatform;
};

}  // namespace

class TagPageParityTest : public QObject {
    Q_OBJECT

private slots:
    void bothFormsHoldTheSameControls() {
        for (TagPage page : tags::kTagPages) {
            PagePair pair(page);
            QWidget root;
            ui::WidgetForm widgets(&root);
            // The layout measured with the real font must agree with the nominal one row by row in
            // name, kind and parent. The model form, built from the nominal layout, therefore
            // holds the same controls as the widget form.
            const auto font =
                tags::tagPageLayout(page, "page", tags::fontTextWidth(QFontMetrics(root.font())));
            const auto& nominal = pair.layout();
            QCOMPARE(font.size(), nominal.size());
            for (size_t i = 0; i < font.size(); ++i) {
                QCOMPARE(font[i].name, nominal[i].name);
                QVERIFY(font[i].kind == nominal[i].kind);
                QCOMPARE(font[i].parent, nominal[i].parent);
            }
        }
    }

    void everyCatalogueRow() {
        // One pair serves each page and the steps pile up on it, so each catalogue control is
        // clicked in whatever state the earlier ones left.
        for (TagPage page : tags::kTagPages) {
            PagePair pair(page);
            for (const auto& row : tags::catalogueRows()) {
                if (tags::pageOfPanel(row.panel) != page) continue;
                // A control name on its own is a bare step, that is, a click on that control.
                const std::string d = pair.step(std::string(row.control));
                QVERIFY2(d.empty(), d.c_str());
            }
        }
    }

    void everyDropDownItem() {
        PagePair pair(TagPage::Other);
        for (const char* list : {"常用sql", "调用sql", "一些经验"}) {
            // Choosing item 0 of each of these lists first compares both forms on that item while
            // no other item has been chosen.
            const std::string d = pair.step(std::string(list) + "=0");
            QVERIFY2(d.empty(), d.c_str());
        }
        for (const auto& row : tags::comboRows()) {
            // A step of the form name=number picks that item index in the named list.
            const std::string d = pair.step(std::string(row.list) + "=" + std::to_string(row.item));
            QVERIFY2(d.empty(), d.c_str());
        }
    }

    void builderExamples() {
        struct Script {
            TagPage page;
            std::vector<std::string> steps;
        };
        // A step of the form name=value sets a field's text or a list's item, and a bare name
        // clicks the control. Each script starts on a fresh pair.
        const std::vector<Script> scripts = {
            // The article list's worked example, then the button variant, then 清空.
            {TagPage::Home,
             {"调用条数数量=10", "栏目id=5", "标题字数数量=30", "文章属性选择=2", "排列方式选择=1", "升序",
              "降序", "图片高=90", "图片宽=120", "时间风格=2", "选择样式一", "生成首页", "清空",
              "调用条数数量=3"}},
            {TagPage::Home,
             {"内容频道选择=2",  "文章属性选择=1", "排列方式选择=2", "内容频道选择=4", "文章属性选择=3",
              "排列方式选择=3",  "文章属性选择=4", "排列方式选择=4", "生成首页",       "文章属性选择=5",
              "生成首页",        "文章属性选择=7", "文章属性选择=8", "选择样式二",     "选择样式三",
              "选择样式四",      "默认样式",       "缩略图",         "时间风格=1",     "时间风格=8",
              "关键词文本=it's", "升序",           "升序",           "文档筛选选择",   "摘要字数数量=60",
              "天数数量=7",      "列数数量=2"}},
            {TagPage::Home,
             {"导航类型=2", "栏目个数=8", "样式=thisclass", "导航类型=1", "上级ID=3", "显示列数=4",
              "样式=", "生成导航", "清空", "生成导航"}},
            {TagPage::System,
             {"指定栏目名及连接", "栏目条用id=5", "Channelartlist", "栏目条用条数=8", "Channelartlist",
              "栏目条用id=", "Channelartlist", "指定栏目名及连接", "栏目条用id=12", "指定栏目名及连接"}},
            {TagPage::List,
             {"选末页", "选首页", "选页码", "设置多少页码=5", "列表条数=1", "列表文章标题字数=30",
              "分页大小=20", "选上一页", "选下一页", "显示有多少条", "下拉跳转框", "设置多少页码=10",
              "选首页", "选末页"}},
            {TagPage::Other,
             {"常用sql=8", "常用sql=0", "幻灯片宽=", "幻灯片宽=100%", "幻灯片条数=8", "更改内容=a",
              "选择替换类型=2", "更改内容=论坛", "新内容=社区", "新内容=it's", "选择替换类型=1",
              "更改内容=C:\\dir", "新内容='", "选择替换类型=3", "选择替换类型=0"}},
            // Refused steps leave both forms alone.
            {TagPage::Home, {"栏目id=abc", "导航类型=9", "nothing", "显示结果", "显示结果=x", "升序=1"}},
        };
        for (const auto& s : scripts) {
            PagePair pair(s.page);
            const std::string d = pair.run(s.steps);
            QVERIFY2(d.empty(), d.c_str());
        }
    }

    // Every control of every page touched in layout order: each field typed, each item chosen, each
    // button clicked; twice, so every box is unticked again; then 清空.
    void sweepOfEveryControl() {
        for (TagPage page : tags::kTagPages) {
            PagePair pair(page);
            std::vector<std::string> steps;
            // Round 0 types "7" then "70" into each field and round 1 types "7" then "71", so
            // every set differs from the one before it. Each combo gets every item index in turn,
            // starting from 0.
            for (int round = 0; round < 2; ++round) {
                for (const auto& row : pair.layout()) {
                    switch (row.kind) {
                        case ui::Kind::Edit:
                        case ui::Kind::IntEdit:
                            steps.push_back(row.name + "=7");
                            steps.push_back(row.name + "=7" + std::to_string(round));
                            break;
                        case ui::Kind::Combo:
                            for (size_t i = 0; i < row.items.size(); ++i)
                                steps.push_back(row.name + "=" + std::to_string(i));
                            break;
                        case ui::Kind::Radio:
                        case ui::Kind::Check:
                        case ui::Kind::Button:
                            // 清空 is left out of both rounds so it runs once, after every other
                            // control, and only on the Home page.
                            if (row.name != "清空") steps.push_back(row.name);
                            break;
                        default:
                            break;
                    }
                }
            }
            if (page == TagPage::Home) steps.push_back("清空");
            const std::string d = pair.run(steps);
            QVERIFY2(d.empty(), d.c_str());
        }
    }

    void typingKeyByKey() {
        PagePair pair(TagPage::Home);
        // Each text mixes characters a field may refuse or must quote: a letter and a minus sign
        // in a count field, an apostrophe in the keyword text, and a space in the style field.
        for (auto [name, text] :
             {std::pair{"调用条数数量", "1a2-3"}, {"关键词文本", "ab'c"}, {"样式", "x y"}}) {
            const std::string d = pair.typeKeys(name, text);
            QVERIFY2(d.empty(), d.c_str());
        }
        PagePair other(TagPage::Other);
        const std::string d = other.typeKeys("更改内容", "ab");  // no type chosen: prompt and focus each key
        QVERIFY2(d.empty(), d.c_str());
    }
};

QTEST_MAIN(TagPageParityTest)
#include "tag_page_parity_test.moc"

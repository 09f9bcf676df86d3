/*
 * Runs the widget form alone against real Qt widgets. Each test gets a new root widget and a form
 * built from one shared layout, so nothing one test does reaches the next. The tests check
 * refusals of unknown names and of wrong kinds, radio grouping per parent panel, and which calls
 * fire handlers and which do not. They also cover input filtering, exact text round trips, tab
 * captions and colour values, reading each result back through the form or through the Qt widget
 * underneath.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "ui/output_box.h"
#include "ui/qt/widget_form.h"

using namespace tavrin::ui;

class FormTest : public QObject {
    Q_OBJECT

private:
    // The root is declared before the form, so on destruction the form goes first while the
    // widgets it built under this root still exist.
    std::unique_ptr<QWidget> m_root;
    std::unique_ptr<WidgetForm> m_form;

private slots:
    // QtTest calls init before every test slot, so each test starts from this freshly built
    // layout.
    void init() {
        m_root = std::make_unique<QWidget>();
        m_root->setObjectName("root");
        m_form = std::make_unique<WidgetForm>(m_root.get());
        // Two panels hold radio buttons so grouping can be seen to follow the parent; the combo's
        // first item sits at index 0, ahead of the two choices.
        m_form->build({
            {Kind::Panel, "p1", "", 0, 0, 300, 60, "一"},
            {Kind::Radio, "a", "p1", 5, 20, 60, 20, "A"},
            {Kind::Radio, "b", "p1", 70, 20, 60, 20, "B"},
            {Kind::Panel, "p2", "", 0, 70, 300, 60, "二"},
            {Kind::Radio, "c", "p2", 5, 20, 60, 20, "C"},
            {Kind::Edit, "free", "", 0, 140, 100, 22},
            {Kind::IntEdit, "digits", "", 0, 170, 100, 22},
            {Kind::OutputBox, "out", "", 0, 200, 300, 80},
            {Kind::Combo, "list", "", 0, 290, 100, 22, {}, {"请选择", "一", "二"}},
        });
    }

    void unknownNamesAreErrors() {
        QVERIFY_THROWS_EXCEPTION(UnknownControl, m_form->text("missing"));
        QVERIFY_THROWS_EXCEPTION(UnknownControl, m_form->onClicked("missing", [] {}));
        QVERIFY_THROWS_EXCEPTION(UnknownControl, m_form->checked("free"));  // wrong kind
        QVERIFY(m_form->has("p1"));
        // Geometry is the layout row's own numbers, taken relative to the parent panel p1.
        QCOMPARE(m_form->widget("a")->geometry(), QRect(5, 20, 60, 20));
    }

    // Trace of the count: the handler sits on "a" only; it fires on the first click of "a", on the
    // click after "b" took the check, and on the repeat click, giving 3.
    void radioButtonsAreGroupedPerPanel() {
        int clicks = 0;
        m_form->onClicked("a", [&] { ++clicks; });
        m_form->click("a");
        m_form->click("c");
        QVERIFY(m_form->checked("a"));
        QVERIFY(m_form->checked("c"));
        // "b" shares p1 with "a", so it clears "a"; "c" in p2 is untouched.
        m_form->click("b");
        QVERIFY(!m_form->checked("a"));
        QVERIFY(m_form->checked("c"));
        m_form->click("a");
        m_form->click("a");  // an already selected radio button reports the click again
        QCOMPARE(clicks, 3);
    }

    // Setting the text from code fires once, and each typed character fires again, so "de" brings
    // the count from 1 to 3.
    void textFromCodeFiresTextChanged() {
        int changes = 0;
        m_form->onTextChanged("free", [&] { ++changes; });
        m_form->setText("free", "abc");
        QCOMPARE(changes, 1);
        QTest::keyClicks(m_form->widget("free"), "de");
        QCOMPARE(changes, 3);
        QCOMPARE(m_form->text("free"), std::string("abcde"));
        const std::string longValue(100000, 'x');  // far past Qt's default cap of 32,767
        m_form->setText("free", longValue);
        QCOMPARE(m_form->text("free"), longValue);
    }

    void integerFieldsTakeDigitsOnly() {
        // Of "1a2-3." only the digits are accepted, giving "123".
        QTest::keyClicks(m_form->widget("digits"), "1a2-3.");
        QCOMPARE(m_form->text("digits"), std::string("123"));
    }

    void outputBoxGivesBackExactBytes() {
        // Line breaks, a tab, trailing and doubled spaces and quotes must all come back unchanged.
        const std::string text = "a\r\n\tb  \r\n\r\nc \"q\" ";
        m_form->setText("out", text);
        QCOMPARE(m_form->text("out"), text);
        // After a hand edit, line breaks come back as CR LF.
        auto* box = m_form->as<OutputBox>("out");
        // A plain "\n" typed into the box comes back from text() as "\r\n".
        box->setPlainText("x\ny");
        QCOMPARE(m_form->text("out"), std::string("x\r\ny"));
    }

    void listItemsAreChosenLikeAUser() {
        QList<int> seen;
        m_form->onItemSelected("list", [&](int i) { seen << i; });
        // Index 2 is the item "二"; setting it from code fires no handler.
        m_form->setCurrentIndex("list", 2);  // from code: no event
        QVERIFY(seen.isEmpty());
        m_form->selectItem("list", 1);
        // Choosing the same item again still fires the handler, so 1 is logged twice.
        m_form->selectItem("list", 1);
        QCOMPARE(seen, (QList<int>{1, 1}));
        QCOMPARE(m_form->text("list"), std::string("一"));
        // Valid indexes are 0 to 2, so 3 throws std::out_of_range.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, m_form->selectItem("list", 3));
    }

    void aTabPageTextIsTheCaptionOnItsTab() {
        // build runs again here on the form that init already built, adding a tab control with two
        // pages.
        m_form->build({{Kind::Tabs, "tabs", "", 0, 300, 200, 100},
                       {Kind::Page, "first", "tabs", 0, 0, 0, 0, "第一页"},
                       {Kind::Page, "second", "tabs", 0, 0, 0, 0, "第二页"}});
        QCOMPARE(m_form->text("second"), std::string("第二页"));
        m_form->setText("second", "改名");
        // Renaming the page "second" changes the caption of the tab at index 1.
        QCOMPARE(m_form->as<QTabWidget>("tabs")->tabText(1), QStringLiteral("改名"));
        QCOMPARE(m_form->text("second"), std::string("改名"));
    }

    void textColourFollowsWindowsColourValues() {
        m_form->setTextColor("free", 0x0000FF);  // 0x00BBGGRR: red
        QCOMPARE(m_form->widget("free")->palette().color(QPalette::Text), QColor(255, 0, 0));
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because a Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(FormTest)
#include "form_test.moc"

// The real libGlowmix.so with the real Dialog and Comm libraries: its phosphor
// page docked in a plain host widget and driven by its controls' names.

#include "outside/dialog/DialogExports.h"
#include "phosphor/module/GlowmixExports.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <qcustomplot.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One captured dialog call, held as UTF-8 so that the tests can compare it with plain string
// literals.
struct Box {
    std::string entry, text, caption;
};

// A null pointer becomes an empty string here, since a std::u16string cannot be built from null.
std::string U8(const char16_t *text) { return QString::fromStdU16String(text ? text : u"").toStdString(); }

// The context is the fixture's boxes vector, as SetUp registers it. The texts are copied, so the
// caller's pointers need to live only for the call.
std::int32_t CaptureBox(void *context, const char16_t *entry, const char16_t *text, const char16_t *caption) {
    static_cast<std::vector<Box> *>(context)->push_back({U8(entry), U8(text), U8(caption)});
    return 0;
}

// Answers the next modal name input with the text.
void AnswerNameInput(const QString &name) {
    // The zero timer fires once an event loop runs, which is the modal dialog's own loop. The name
    // is captured by value because this function has returned by then. A failed ASSERT leaves only
    // the lambda, not the test.
    QTimer::singleShot(0, [name] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>("EditName")->setText(name);
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
    });
}

// The two libraries and the host live for the whole suite, while gtest builds a new fixture object
// for each test. Phosphors left in the library by one test would therefore reach the next, were it
// not for LmClear in SetUp.
class PhosphorPage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(library().LoadFromFolder(platform::ExecutableFolder(), "Glowmix", &error)) << error;
        ASSERT_TRUE(dialog().LoadFromFolder(platform::ExecutableFolder(), "Dialog", &error)) << error;
    }
    // A function-local static is built on first use and then shared, so the library stays loaded
    // between tests and the page's code remains in place.
    static platform::SharedLibrary &library() {
        static platform::SharedLibrary lib;
        return lib;
    }
    static platform::SharedLibrary &dialog() {
        static platform::SharedLibrary lib;
        return lib;
    }
    // One host for the suite, as the hub keeps its page windows: the page lives
    // inside it from the first show on.
    static QWidget &Host() {
        // Never deleted, so no widget destructor runs during static destruction, when the
        // QApplication may already be gone.
        static QWidget *host = new QWidget;
        return *host;
    }
    // Nothing here checks that Fn fits the name: a wrong pair compiles and fails only at the call.
    template <typename Fn> Fn Lm(const char *name) { return library().Function<Fn>(name); }

    // The capture goes in first, so that a box raised while clearing or showing already lands in
    // boxes. The host is shown and made active before the page is docked in it.
    void SetUp() override {
        dialog().Function<DlgSetCaptureFn>("DlgSetCapture")(&CaptureBox, &boxes);
        Lm<LmClearFn>("LmClear")();
        host.resize(1100, 720);
        host.show();
        QApplication::setActiveWindow(&host);
        Lm<LmShowPhosphorFn>("LmShowPhosphor")(&host, &host);
        page = host.findChild<QWidget *>("Form_Phosphor");
        ASSERT_NE(page, nullptr);
    }
    // The capture is taken out last, to cover boxes raised on closing, but it must go: boxes dies
    // with this fixture object and the library would keep a dangling pointer.
    void TearDown() override {
        Lm<LmCloseEditorsFn>("LmCloseEditors")();
        dialog().Function<DlgSetCaptureFn>("DlgSetCapture")(nullptr, nullptr);
    }

    // A missing control is reported by name, yet null is still returned, and callers that
    // dereference it crash right after the message.
    template <typename W> W *Find(const char *name) const {
        W *widget = page->findChild<W *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void Click(const char *button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    // The item counts from 0 in the order findChildren returns and is not range-checked. The click
    // lands 5 pixels from the left edge, because a radio button reacts only on its indicator and
    // label, and the centre of a wide one may miss both.
    void ChooseDescription(const char *group, int item) {
        QRadioButton *button = Find<QWidget>(group)->findChildren<QRadioButton *>()[item];
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
    }
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself. The row must exist, as item() gives null beyond the end.
    void Navigate(const char *list, int row) {
        auto *widget = Find<QListWidget>(list);
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(widget->item(row)).center());
    }
    // The answer is queued before the click, since the click does not return until the modal input
    // has closed.
    void NewPhosphor(const QString &name) {
        AnswerNameInput(name);
        Click("BitBtnPhosphNew");
    }
    int Changes() { return Lm<LmGetNChangesFn>("LmGetNChanges")(); }

    // Starts empty in each test and keeps the boxes in the order they were raised.
    std::vector<Box> boxes;
    QWidget &host = Host();
    QWidget *page = nullptr;
};

// Builds the size distribution once, then edits one field to see the built curve marked as out of
// date.
TEST_F(PhosphorPage, SizeDistributionAppliesAndGoesStaleOnAnEdit) {
    NewPhosphor("Garnet");
    ASSERT_EQ(Find<QListWidget>("ListBoxPhosphNames")->count(), 1);
    EXPECT_TRUE(Find<QGroupBox>("GroupBoxPhosphor")->isVisible());
    EXPECT_EQ(Find<QGroupBox>("GroupBoxPhosphor")->title(), "\"Garnet\" Phosphor");
    EXPECT_EQ(Changes(), 1);

    Navigate("ListBoxParameters", 0);
    QTest::keyClicks(Find<QLineEdit>("Conc"), "1e8");
    Navigate("ListBoxParameters", 1);
    EXPECT_TRUE(Find<QWidget>("PanelSizeDistr")->isVisible());
    ChooseDescription("SDstrType", 0);
    QTest::keyClicks(Find<QLineEdit>("SDstrM"), "5");
    // The comma stands for the decimal point; the empty boxes after Apply show that the page takes
    // it.
    QTest::keyClicks(Find<QLineEdit>("SDstrW"), "1,5");
    auto *apply = Find<QPushButton>("BitBtnApplySizeDistr");
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;

    // The same graph pointer is read again after the edit, so the curve must be recoloured in
    // place: red when built, grey when stale.
    QCPGraph *series = Find<QCustomPlot>("ChartSizeDistr")->graph(0);
    EXPECT_GT(series->data()->size(), 10);
    EXPECT_EQ(series->pen().color(), QColor(255, 0, 0));
    EXPECT_FALSE(apply->isEnabled());
    const QString fraction = Find<QLineEdit>("EditVolumeFraction")->text();
    EXPECT_FALSE(fraction.isEmpty());
    // Counts digits alone, without sign, point or "e", but with those of the exponent: 1.5e-05 has
    // four.
    EXPECT_LE(fraction.count(QRegularExpression("[0-9]")), 6) << fraction.toStdString();

    // The count is taken afresh because the steps above added changes of their own; one key press
    // must add exactly one.
    const int before = Changes();
    QTest::keyClicks(Find<QLineEdit>("SDstrM"), "1");
    EXPECT_EQ(series->pen().color(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(Changes(), before + 1);
}

// Only SDstrM is filled in, so the distribution cannot be built. Apply stays enabled for another
// try and the graph stays empty.
TEST_F(PhosphorPage, ModelErrorsAreShownAndKeepApplyEnabled) {
    NewPhosphor("Broken");
    Navigate("ListBoxParameters", 1);
    QTest::keyClicks(Find<QLineEdit>("SDstrM"), "5");
    Click("BitBtnApplySizeDistr");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].entry, "DlgExclamation");
    EXPECT_EQ(boxes[0].caption, "Phosphor");
    EXPECT_TRUE(Find<QPushButton>("BitBtnApplySizeDistr")->isEnabled());
    EXPECT_EQ(Find<QCustomPlot>("ChartSizeDistr")->graph(0)->data()->size(), 0);
}

TEST_F(PhosphorPage, CrossSectionDescriptionsMirrorEachOther) {
    NewPhosphor("Garnet");
    Navigate("ListBoxScattering", 0);
    ChooseDescription("SctSctType", 2);
    // Gives -1 when no button is checked, which tells a missing choice from a wrong one.
    auto radioIndex = [&](const char *name) {
        const QList<QRadioButton *> buttons = Find<QWidget>(name)->findChildren<QRadioButton *>();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                return i;
        return -1;
    };
    EXPECT_EQ(radioIndex("AbsSctType"), 2);
    // Rayleigh theory needs the effective index, the particles and the matrix.
    EXPECT_EQ(Find<QListWidget>("ListBoxConversion")->item(1)->text(), "Effective Refractive Index");
    EXPECT_EQ(Find<QListWidget>("ListBoxParameters")->item(1)->text(), "Size Distribution");
    EXPECT_FALSE(Find<QPushButton>("BitBtnApplySctSect")->isEnabled());
}

// The duplicate name must be refused first: had a second Garnet been added, one Delete would leave
// an entry in the list.
TEST_F(PhosphorPage, DeletingTheOnlyPhosphorHidesItsGroup) {
    NewPhosphor("Garnet");
    AnswerNameInput("Garnet");
    Click("BitBtnPhosphNew");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Phosphor with name Garnet already exists.");
    EXPECT_EQ(boxes[0].caption, "New Phosphor");
    EXPECT_EQ(Find<QListWidget>("ListBoxPhosphNames")->count(), 1);

    Click("BitBtnPhosphDelete");
    EXPECT_EQ(Find<QListWidget>("ListBoxPhosphNames")->count(), 0);
    EXPECT_FALSE(Find<QGroupBox>("GroupBoxPhosphor")->isVisible());
    EXPECT_FALSE(Find<QPushButton>("BitBtnPhosphDelete")->isEnabled());
}

TEST_F(PhosphorPage, TabRingsFollowTheAbsorptionDescription) {
    NewPhosphor("Garnet");
    Navigate("ListBoxOptical", 1);
    host.activateWindow();
    // Without an active window focusWidget() gives null, and each case below would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    struct Case {
        int description;
        const char *from, *to;
    };
    // From AbsCfWl, Tab leads to AbsCfMax under description 0 but to AbsCfF under 1; both ways
    // come back to AbsCfC.
    const Case cases[] = {{0, "AbsCfWl", "AbsCfMax"}, {1, "AbsCfWl", "AbsCfF"}, {0, "AbsCfC", "AbsCfWl"},
                          {0, "AbsCfG", "AbsCfC"},    {1, "AbsCfF", "AbsCfC"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        ChooseDescription("AbsCfType", c.description);
        QWidget *from = Find<QWidget>(c.from);
        // Focus is set after the description is chosen, as the click on the radio button can move
        // it.
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Tab);
        // An editable combo box's line edit holds the focus on its behalf.
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        EXPECT_EQ(focus ? focus->objectName().toStdString() : "", c.to);
    }
}

// Closing hides the page without destroying it, so the pointer from SetUp stays valid and a second
// show must not add another form.
TEST_F(PhosphorPage, ReopeningAfterCloseReusesTheRegisteredPage) {
    NewPhosphor("Garnet");
    Lm<LmCloseEditorsFn>("LmCloseEditors")();
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(Changes(), 0);
    Lm<LmShowPhosphorFn>("LmShowPhosphor")(&host, &host);
    EXPECT_EQ(host.findChildren<QWidget *>("Form_Phosphor").size(), 1);
    EXPECT_TRUE(page->isVisible());
    // Its controls still take part: the next phosphor stores what they show.
    NewPhosphor("Second");
    Navigate("ListBoxParameters", 0);
    QTest::keyClicks(Find<QLineEdit>("Conc"), "3e8");
    // Row 0 is Garnet, which outlived the close and never got a concentration; row 1 is Second.
    // Going to one and back shows that each keeps its own value.
    Navigate("ListBoxPhosphNames", 0);
    EXPECT_EQ(Find<QLineEdit>("Conc")->text(), "");
    Navigate("ListBoxPhosphNames", 1);
    EXPECT_EQ(Find<QLineEdit>("Conc")->text(), "3e8");
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
}

TEST_F(PhosphorPage, CalculateAllBuildsTheExampleGarnet) {
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // is valid throughout the call.
    ASSERT_EQ(Lm<LmLoadFromFileFn>("LmLoadFromFile")(QString(EXAMPLE_LAMP).toStdU16String().c_str(), u"%Glowmix"), 1);
    ASSERT_EQ(Find<QListWidget>("ListBoxPhosphNames")->count(), 1);
    EXPECT_TRUE(Find<QWidget>("PanelConcentration")->isVisible());
    Click("BitBtnApplyPhosphor");
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    for (const char *chart : {"ChartEmissSpectrum", "ChartQuantEff", "ChartSctSect", "ChartAbsSect", "ChartGFactor",
                              "ChartRefIndMatrix", "ChartSizeDistr", "ChartRefIndPart", "ChartAbsIndPart",
                              "ChartEffRefInd"}) {
        SCOPED_TRACE(chart);
        EXPECT_GT(Find<QCustomPlot>(chart)->graph(0)->data()->size(), 1);
    }
    // Mie theory gives the pattern 9 wavelength intervals: ten curves with a legend.
    auto *general = Find<QCustomPlot>("ChartRadPatt");
    // Graphs that are hidden or hold no data are not counted, so graphCount() may exceed the ten
    // expected.
    int drawn = 0;
    for (int g = 0; g < general->graphCount(); ++g)
        drawn += general->graph(g)->visible() && !general->graph(g)->data()->isEmpty();
    EXPECT_EQ(drawn, 10);
    EXPECT_TRUE(general->legend->visible());
    EXPECT_FALSE(Find<QLineEdit>("EditVolumeFraction")->text().isEmpty());
    for (const char *apply : {"BitBtnApplyEmissSpectrum", "BitBtnApplySizeDistr", "BitBtnApplySctSect"})
        EXPECT_FALSE(Find<QPushButton>(apply)->isEnabled()) << apply;
    // The built tables are what Save writes next.
    EXPECT_EQ(Changes(), 1);
}

} // namespace

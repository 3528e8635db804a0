// The real libGlowmix.so's conversion page beside its phosphor page, with the
// real Dialog and Comm libraries: the slab test on the example's garnet.

#include "outside/comm/CommExports.h"
#include "outside/dialog/DialogExports.h"
#include "phosphor/module/GlowmixExports.h"
#include "phosphor/pages/FormConversion.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <qcustomplot.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes the fixture's list through the untyped context pointer, so whoever registers it must pass
// a QStringList that outlives the registration. Only the box text is kept; title and caption
// arguments are ignored.
std::int32_t CaptureBox(void *context, const char16_t *, const char16_t *text, const char16_t *) {
    static_cast<QStringList *>(context)->append(QString::fromStdU16String(text));
    return 0;
}

// Each test gets a fresh fixture object, but the libraries and the two host widgets are static and
// carry over from test to test. SetUp therefore reloads the example lamp, and TearDown closes the
// editors and detaches the fixture's own list.
class ConversionPage : public ::testing::Test {
  protected:
    static platform::SharedLibrary &Library(const char *name) {
        // A map element keeps its address when others are added, so the returned reference stays
        // valid. A library is loaded on its first request; after a failed load the next request
        // tries again.
        static std::map<std::string, platform::SharedLibrary> libraries;
        platform::SharedLibrary &library = libraries[name];
        if (!library.IsLoaded())
            library.LoadFromFolder(platform::ExecutableFolder(), name);
        return library;
    }
    template <typename Fn> Fn Lm(const char *name) { return Library("Glowmix").Function<Fn>(name); }
    static QWidget &Host(int page) {
        // Index 0 hosts the phosphor page and index 1 the conversion page. The widgets are created
        // on the first call, which needs a QApplication to exist already.
        static QWidget *hosts[2] = {new QWidget, new QWidget};
        return *hosts[page];
    }

    void SetUp() override {
        ASSERT_TRUE(Library("Glowmix").IsLoaded());
        // Registered before the pages and the load, so that boxes raised by those steps are
        // recorded too.
        Library("Dialog").Function<DlgSetCaptureFn>("DlgSetCapture")(&CaptureBox, &boxes);
        for (int i = 0; i < 2; ++i) {
            Host(i).resize(1100, 700);
            Host(i).show();
        }
        Lm<LmShowPhosphorFn>("LmShowPhosphor")(&Host(0), &Host(0));
        Lm<LmShowConversionFn>("LmShowConversion")(&Host(1), &Host(1));
        // The load answers 1 when it went through; during a running test the same call is expected
        // to answer 0.
        ASSERT_EQ(Lm<LmLoadFromFileFn>("LmLoadFromFile")(QString(EXAMPLE_LAMP).toStdU16String().c_str(), u"%Glowmix"), 1);
        page = Host(1).findChild<QWidget *>("Form_Conversion");
        phosphorPage = Host(0).findChild<QWidget *>("Form_Phosphor");
        ASSERT_NE(page, nullptr);
        ASSERT_NE(phosphorPage, nullptr);
    }
    void TearDown() override {
        Lm<LmCloseEditorsFn>("LmCloseEditors")();
        // The list belongs to this fixture object, which is destroyed after the test; a capture
        // left in place would write through a dangling pointer.
        Library("Dialog").Function<DlgSetCaptureFn>("DlgSetCapture")(nullptr, nullptr);
    }
    template <typename W> W *Find(const char *name) const {
        W *widget = page->findChild<W *>(name);
        // ASSERT macros need a function returning void, so a missing widget is only recorded here
        // and null still goes back to the caller.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Runs the test; during runs once from inside it, through its progress.
    void Run(const std::function<void()> &during) {
        // Queued before the click because the click returns only once the test has ended. The
        // callback fires when the run processes events, while the caller's captured locals are
        // still alive.
        QTimer::singleShot(0, during);
        QTest::mouseClick(Find<QPushButton>("BitBtnTestRun"), Qt::LeftButton);
    }

    QStringList boxes;
    QWidget *page = nullptr;
    QWidget *phosphorPage = nullptr;
};

TEST_F(ConversionPage, RunShowsProgressThenTheResults) {
    ASSERT_EQ(Find<QListWidget>("ListBoxConvNames")->count(), 1);
    // The name dialog is modal and holds up the click that opens it, so its answer must be queued
    // first. The ASSERT inside leaves only the lambda, not the test.
    QTimer::singleShot(0, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>("EditName")->setText("Slab");
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QPushButton>("BitBtnConvNew"), Qt::LeftButton);
    ASSERT_EQ(Find<QListWidget>("ListBoxConvNames")->count(), 2);
    EXPECT_EQ(Find<QListWidget>("ListBoxConvNames")->currentItem()->text(), "Slab");
    auto *ticks = Find<QListWidget>("CheckListBoxPhosphors");
    ASSERT_EQ(ticks->count(), 1);
    EXPECT_EQ(ticks->item(0)->checkState(), Qt::Unchecked);
    ticks->item(0)->setCheckState(Qt::Checked);
    Find<QLineEdit>("NRays")->setText("1e4");
    // Read after the edits above, so the later comparison counts only changes made by the run
    // itself.
    const int changes = Lm<LmGetNChangesFn>("LmGetNChanges")();

    // These states exist only while the test runs, so they are noted inside the callback and
    // checked after it returns.
    bool stripShown = false, runHidden = false, deleteDisabled = false, closeRefused = false;
    Run([&] {
        stripShown = Find<QWidget>("PanelProgress")->isVisible();
        runHidden = !Find<QPushButton>("BitBtnTestRun")->isVisible();
        deleteDisabled = !phosphorPage->findChild<QPushButton *>("BitBtnPhosphDelete")->isEnabled();
        closeRefused = Library("Comm").Function<CmCanCloseFn>("CmCanClose")() == 0;
        // Loads and clears wait for the test.
        EXPECT_EQ(Lm<LmLoadFromFileFn>("LmLoadFromFile")(QString(EXAMPLE_LAMP).toStdU16String().c_str(), u"%Glowmix"), 0);
    });
    // Covers the refused load as well: it must answer 0 without raising a box.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_TRUE(stripShown);
    EXPECT_TRUE(runHidden);
    EXPECT_TRUE(deleteDisabled);
    EXPECT_TRUE(closeRefused);
    EXPECT_FALSE(Find<QWidget>("PanelProgress")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("BitBtnTestRun")->isVisible());
    EXPECT_TRUE(phosphorPage->findChild<QPushButton *>("BitBtnPhosphDelete")->isEnabled());
    EXPECT_EQ(Library("Comm").Function<CmCanCloseFn>("CmCanClose")(), 1);
    EXPECT_GT(Lm<LmGetNChangesFn>("LmGetNChanges")(), changes);

    EXPECT_GT(Find<QCustomPlot>("ChartTestSpectrum")->graph(0)->data()->size(), 100);
    EXPECT_GT(Find<QCustomPlot>("ChartSctLength")->graph(2)->data()->size(), 10);
    auto *pattern = Find<QCustomPlot>("ChartTestPattern");
    // Stays 0 if no plottable has the name, which fails the check below. The leading space is part
    // of the name.
    int patternPoints = 0;
    for (int i = 0; i < pattern->plottableCount(); ++i)
        if (pattern->plottable(i)->name() == " Final Pattern")
            patternPoints = static_cast<QCPCurve *>(pattern->plottable(i))->data()->size();
    EXPECT_GT(patternPoints, 10);
    // Each smoothing list floats one pixel above its chart's legend.
    for (const char *chart : {"ChartTestSpectrum", "ChartTestPattern"}) {
        SCOPED_TRACE(chart);
        auto *plot = Find<QCustomPlot>(chart);
        plot->replot();
        // Converting to std::string compares the characters; two bare char pointers would compare
        // addresses.
        auto *panel = plot->findChild<QWidget *>(chart == std::string("ChartTestSpectrum") ? "PanelSmoothSpectrum"
                                                                                            : "PanelSmoothPattern");
        ASSERT_NE(panel, nullptr);
        // QRect's bottom is the last row inside the rectangle. A panel at top 10 with height 20
        // has bottom 29, so a legend starting at 31 leaves just row 30 free.
        EXPECT_EQ(panel->geometry().bottom() + 2, plot->legend->outerRect().top());
        EXPECT_EQ(panel->geometry().right(), plot->legend->outerRect().right());
    }
    const QString report = Find<QPlainTextEdit>("MemoReport")->toPlainText();
    EXPECT_TRUE(report.contains(QRegularExpression("Rays Forward +[0-9.]+ %"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QRegularExpression("Date: \\d{4}-\\d\\d-\\d\\d,  \\d\\d:\\d\\d:\\d\\d\\.")))
        << report.toStdString();
}

TEST_F(ConversionPage, StopEndsALongTest) {
    // A thousand times the rays of the test above, so that the run is still going when the stop
    // click arrives.
    Find<QLineEdit>("NRays")->setText("1e7");
    Run([&] { QTest::mouseClick(Find<QPushButton>("BitBtnTestStop"), Qt::LeftButton); });
    EXPECT_FALSE(Find<QWidget>("PanelProgress")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("BitBtnTestRun")->isVisible());
}

TEST_F(ConversionPage, CurrentFieldOnlyForSpectraOfCurrent) {
    auto *spectrum = Find<QComboBox>("Spectrum");
    // The field shows for the first text and must hide again for the second, whose ending lacks J,
    // and for the plain number.
    for (const char *text : {"Led(wl,T,J)", "Led(wl,T)", "450"}) {
        SCOPED_TRACE(text);
        spectrum->setEditText(text);
        EXPECT_EQ(Find<QLineEdit>("Current")->isVisible(), QString(text).endsWith("(wl,T,J)"));
    }
}

TEST_F(ConversionPage, TabRingOfTheTestSettings) {
    Host(1).activateWindow();
    // Qt gives keyboard focus only within the active window, so the key clicks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Host(1)));
    auto focusName = [] {
        QWidget *focus = QApplication::focusWidget();
        // An unnamed inner widget holding the focus is reported under its parent's name; the
        // search goes up one level only.
        if (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        return focus ? focus->objectName().toStdString() : std::string();
    };
    for (bool current : {false, true}) {
        SCOPED_TRACE(current ? "with current" : "without current");
        Find<QComboBox>("Spectrum")->setEditText(current ? "#Led(wl,T,J)" : "450");
        Find<QLineEdit>("NRays")->setFocus();
        std::vector<std::string> ring;
        // Eight steps close the longer ring: five fields, Current, the run button and NRays again.
        // Without Current the ring closes after seven, and the resize below cuts off the extra
        // step. A further field needs a higher count here.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ring.push_back(focusName());
        }
        std::vector<std::string> expected = {"Length", "AbsCoef", "Distr", "Spectrum", "Temp"};
        if (current)
            expected.push_back("Current");
        expected.push_back("BitBtnTestRun");
        expected.push_back("NRays");
        ring.resize(expected.size());
        EXPECT_EQ(ring, expected);
    }
}

TEST_F(ConversionPage, RenamingAPhosphorRenamesItsTick) {
    QTimer::singleShot(0, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>("EditName")->setText("YAG");
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(phosphorPage->findChild<QPushButton *>("BitBtnPhosphRename"), Qt::LeftButton);
    auto *ticks = Find<QListWidget>("CheckListBoxPhosphors");
    ASSERT_EQ(ticks->count(), 1);
    EXPECT_EQ(ticks->item(0)->text(), "YAG");
    // The tick comes from the loaded example, as this test sets none. A newly made conversion
    // starts unticked, so removing and re-adding the phosphor under its new name would show up
    // here.
    EXPECT_EQ(ticks->item(0)->checkState(), Qt::Checked);
}

// With 100 bins in threes, 33 whole groups use indices 0 to 98. Index 99 is left over, and index
// 100 lies beyond the bin count, so neither is summed.
TEST(RebinValues, SumsWholeBinsAndDropsTheRest) {
    std::vector<double> values(101, 1.0);
    const std::vector<double> three = RebinValues(values, 100, 3);
    ASSERT_EQ(three.size(), 33u);
    EXPECT_DOUBLE_EQ(three[32], 3);
    EXPECT_EQ(RebinValues(values, 100, 1).size(), 100u);
    // More smoothing than bins leaves none, so nothing is drawn.
    EXPECT_TRUE(RebinValues(values, 4, 5).empty());
    // Asking for 200 bins from 101 values gives an empty result, not a shorter one.
    EXPECT_TRUE(RebinValues(values, 200, 2).empty());
}

} // namespace

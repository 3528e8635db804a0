// The phosphor page in this process, over the module of this test program, for
// what the exports cannot reach: pattern tables of chosen shapes and the module's
// guard while long work runs.

#include "phosphor/module/GlowmixModule.h"
#include "phosphor/pages/FormPhosphor.h"
#include "phosphor/pages/PageFactory.h"

#include "outside/dialog/DialogExports.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"

#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every test works on the one module of the process, so what a test adds stays there until SetUp
// clears it. The form pointer is fetched anew each time, because TearDown closes the editors.
class PhosphorForm : public ::testing::Test {
  protected:
    void SetUp() override {
        // Static, so the same parent widget serves all tests; ShowEditor must run before the
        // search below, which finds the page among its children.
        static QWidget *host = new QWidget;
        InstallPageFactory();
        module.Clear();
        module.ShowEditor(PhosphorPage, host, host);
        form = host->findChild<TForm_Phosphor *>("Form_Phosphor");
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override { module.CloseEditors(); }

    // A phosphor whose pattern has n angle and m wavelength intervals over 400..700 nm.
    void ShowPattern(int m) {
        TPhosphor &p = module.phosphors.Add();
        p.Name.Assign(u"P");
        p.pattern.SetXRange(0, M_PI);
        p.pattern.SetPRange(400, 700);
        // The sizes count intervals, not points: 18 intervals give 19 angles 10° apart, and m
        // intervals give m + 1 wavelength rows, hence the inclusive loop bounds.
        ASSERT_TRUE(p.pattern.SetSize(18, m));
        for (int r = 0; r <= m; ++r)
            for (int j = 0; j <= 18; ++j)
                p.pattern.At(r, j) = 1 + r + std::cos(j * M_PI / 18);
        // The table is filled by hand instead of being calculated, so it has to be marked as valid
        // here.
        p.pattern.IsOk = true;
        form->FillPhosphorList(0);
        form->SelectPhosphor(0);
        ASSERT_TRUE(form->ShowTables(0, 5));
    }
    // Counts the series that hold points, since Count() also includes those left empty.
    int Drawn() {
        int n = 0;
        for (int i = 0; i < form->GeneralPattern().Count(); ++i)
            n += !form->GeneralPattern().Series(i)->data()->isEmpty();
        return n;
    }

    TGlowmixModule &module = GlowmixModule();
    TForm_Phosphor *form = nullptr;
};

TEST_F(PhosphorForm, PatternRowsFillTheSeriesTitledWithTheirWavelengths) {
    ShowPattern(30);
    // 30 intervals make 31 rows 10 nm apart; ten series are drawn from every third row, 400 to 670
    // nm.
    EXPECT_EQ(Drawn(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        QCPGraph *series = form->GeneralPattern().Series(i);
        EXPECT_EQ(series->name(), QString::fromUtf8("λ=%1").arg(400 + 30 * i));
        // Row 3i: its value at 0° is 1 + 3i + 1.
        EXPECT_DOUBLE_EQ(series->data()->at(0)->value, 2 + 3 * i);
        EXPECT_GT(form->PolarPattern().Curve(i).Count(), 0);
    }
    module.phosphors.Clear();
    ShowPattern(5);
    // Six rows all fit, and the series left over from the ten drawn before must have been emptied.
    EXPECT_EQ(Drawn(), 6);
}

TEST_F(PhosphorForm, PolarToggleSwitchesBetweenLogarithmicAndLinear) {
    ShowPattern(1);
    EXPECT_EQ(Drawn(), 1);
    // The text names the scale the next toggle switches to, not the one in use.
    EXPECT_EQ(form->PolarToggleText(), "Logarithmic");
    form->TogglePolarScale();
    EXPECT_TRUE(form->PolarPattern().IsLogarithmic());
    EXPECT_EQ(form->PolarToggleText(), "Linear");
    form->TogglePolarScale();
    EXPECT_EQ(form->PolarToggleText(), "Logarithmic");
}

// Long work lets events through; meanwhile nothing may replace or free the sets.
TEST_F(PhosphorForm, WhileBusyThePagesAreDisabledAndTheProjectStays) {
    module.phosphors.Add().Name.Assign(u"Kept");
    form->FillPhosphorList(0);
    {
        ModuleBusyScope busy(module);
        EXPECT_FALSE(form->findChild<QGroupBox *>("GroupBoxPhosphors")->isEnabled());
        EXPECT_FALSE(module.LoadFromFile(u"/nonexistent/project.kvr", u"%Glowmix"));
        // Neither call reports a refusal, so the phosphor count and the editor pointer below show
        // that both were ignored.
        module.Clear();
        module.CloseEditors();
        EXPECT_EQ(module.phosphors.Count(), 1);
        EXPECT_NE(module.PhosphorEditor(), nullptr);
    }
    EXPECT_TRUE(form->findChild<QGroupBox *>("GroupBoxPhosphors")->isEnabled());
    // The same call takes effect once the busy scope has ended.
    module.Clear();
    EXPECT_EQ(module.phosphors.Count(), 0);
}

// Stands in for the message box: context is the test's string list, and each box becomes one "text
// | caption" entry.
std::int32_t CaptureBox(void *context, const char16_t *, const char16_t *text, const char16_t *caption) {
    static_cast<QStringList *>(context)->append(QString::fromStdU16String(text) + " | " +
                                                QString::fromStdU16String(caption));
    return 0;
}

TEST_F(PhosphorForm, ChartTablesGetTheirExtensionAndAFailedWriteIsReported) {
    platform::SharedLibrary dialog;
    ASSERT_TRUE(dialog.LoadFromFolder(platform::ExecutableFolder(), "Dialog"));
    QStringList boxes;
    dialog.Function<DlgSetCaptureFn>("DlgSetCapture")(&CaptureBox, &boxes);
    ShowPattern(2);
    form->ShowProperty(5);
    QTemporaryDir dir;
    // A name without an extension gets .txt, while the .dat given below is kept.
    form->SaveChartTo(dir.filePath("pattern"));
    EXPECT_TRUE(QFile::exists(dir.filePath("pattern.txt")));
    form->SaveChartTo(dir.filePath("pattern.dat"));
    EXPECT_TRUE(QFile::exists(dir.filePath("pattern.dat")));
    EXPECT_TRUE(boxes.isEmpty());

    // The folder "missing" is never created, so opening the file fails and exactly one box must
    // appear.
    const QString blocked = dir.filePath("missing/pattern.txt");
    form->SaveChartTo(blocked);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "Can not write file " + blocked + ": No such file or directory. | Phosphor");
    // The list is local to this test, so the capture is removed before the list goes out of scope;
    // a later box would otherwise write to a destroyed object.
    dialog.Function<DlgSetCaptureFn>("DlgSetCapture")(nullptr, nullptr);
}

} // namespace

// The driving circuit of the example lamp drawn, linked and run on the Circuit
// page as a user does, saved through the shell, then a heat run of beamrun on
// the saved file driven by that circuit.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "circuit/ElectricExports.h"
#include "platform/SectionText.h"
#include "platform/SharedLibrary.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

using namespace shell_testing;

namespace {

// Pixels of model points on the circuit canvas, learned as a user would: from
// the position label at two points of the canvas.
class CanvasPixels {
  public:
    explicit CanvasPixels(QWidget *page) : box(Find<QWidget>(page, "PaintBox1")), label(Find<QLabel>(page, "LabelXY")) {
        const QPoint a(box->width() / 10, box->height() / 10);
        const QPoint b(box->width() * 9 / 10, box->height() * 9 / 10);
        const QPointF ma = ModelAt(a), mb = ModelAt(b);
        sx = (b.x() - a.x()) / (mb.x() - ma.x());
        sy = (b.y() - a.y()) / (mb.y() - ma.y());
        ox = a.x() - sx * ma.x();
        oy = a.y() - sy * ma.y();
    }
    QPoint Pixel(double x, double y) const { return QPoint(qRound(ox + sx * x), qRound(oy + sy * y)); }
    void Click(double x, double y) const { QTest::mouseClick(box, Qt::LeftButton, {}, Pixel(x, y)); }

  private:
    QPointF ModelAt(QPoint pixel) const {
        QTest::mouseMove(box, pixel);
        const QRegularExpressionMatch match =
            QRegularExpression(R"(X: (\S+)\s+Y: (\S+))").match(label->text());
        EXPECT_TRUE(match.hasMatch()) << label->text().toStdString();
        return {match.captured(1).toDouble(), match.captured(2).toDouble()};
    }
    QWidget *box;
    QLabel *label;
    double sx = 1, sy = 1, ox = 0, oy = 0;
};

QListWidgetItem *Entry(QWidget *page, const QString &text) {
    const auto items = Find<QListWidget>(page, "ListBox1")->findItems(text, Qt::MatchContains);
    EXPECT_EQ(items.size(), 1) << text.toStdString();
    return items.isEmpty() ? nullptr : items[0];
}

void ClickEntry(QWidget *page, const QString &text) {
    auto *list = Find<QListWidget>(page, "ListBox1");
    QListWidgetItem *item = Entry(page, text);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// The element dialog of an entry: its value chosen or typed, then OK.
void EditEntry(QWidget *page, const QString &entry, const QString &value) {
    ASSERT_NO_FATAL_FAILURE(ClickEntry(page, entry));
    WhenModal([value](QWidget *dialog) {
        auto *combo = Find<QComboBox>(dialog, "ComboBoxValue");
        if (combo->isEditable())
            TypeInto(dialog, "ComboBoxValue", value);
        else
            combo->setCurrentIndex(combo->findText(value));
        ClickButton(dialog, "BitBtn5");
    });
    ClickButton(page, "BitBtnEdit");
}

// The next file question picks file.
void AnswerFileQuestion(const std::string &file) {
    QTimer::singleShot(0, [file] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ChooseInFileDialog(dialog, QString::fromStdString(file));
    });
}

void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A copy of the example open in a shown casedeck with its Circuit tab current;
// the shell's boxes and the libraries' boxes are recorded.
template <class Casedeck>
class CircuitTabsOf : public Casedeck {
  protected:
    void SetUp() override {
        this->window.resize(1250, 800);
        this->window.show();
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&this->window));
        ASSERT_TRUE(this->window.OpenProjectFile(QString::fromStdString(this->project)));
        page = ShowPage(this->window, 9, "TFormTest");
        ASSERT_NE(page, nullptr);
    }
    QWidget *page = nullptr;
};
using CircuitTabs = CircuitTabsOf<ExampleCasedeck>;
// The same, made with the application's font at the test's point size.
using CircuitTabsAtFontSize = CircuitTabsOf<ExampleCasedeckAtFontSize>;

}  // namespace

TEST(CircuitRoad, DrawLinkRunSaveAndHeatRun) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    const std::string project = folder.ExampleCopy();
    std::string ledId;
    {
        CasedeckWindow window(libraries);
        window.resize(1250, 800);
        window.show();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        QWidget *page = ShowPage(window, 9, "TFormTest");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->size(), window.Tabs()->currentWidget()->size());
        QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
        ASSERT_TRUE(Find<QRadioButton>(page, "RadioButtonCircuit")->isChecked());

        // The shipped resistor and LED go; the supply and the three nodes stay.
        for (const char *entry : {"R=", "Diode="}) {
            ASSERT_NO_FATAL_FAILURE(ClickEntry(page, entry));
            QTest::mouseClick(Find<QWidget>(page, "BitBtnDelete"), Qt::LeftButton);
        }
        ASSERT_EQ(Find<QListWidget>(page, "ListBox1")->count(), 1);

        // Drawn again between the nodes (0.2, 0.4), (0.2, 0.6) and (0.8, 0.6).
        const CanvasPixels canvas(page);
        QTest::mouseClick(Find<QWidget>(page, "BitBtnRes"), Qt::LeftButton);
        canvas.Click(0.2, 0.6);
        canvas.Click(0.8, 0.6);
        QTest::mouseClick(Find<QWidget>(page, "BitBtnDiod"), Qt::LeftButton);
        canvas.Click(0.2, 0.4);
        canvas.Click(0.8, 0.6);
        QTest::mouseClick(Find<QWidget>(page, "BitBtnSelect"), Qt::LeftButton);
        ASSERT_EQ(Find<QListWidget>(page, "ListBox1")->count(), 3);
        ASSERT_NO_FATAL_FAILURE(EditEntry(page, "R=", "5.6"));
        ASSERT_NO_FATAL_FAILURE(EditEntry(page, "Diode=", "RoyalBlue"));
        EXPECT_NE(Entry(page, "R=5.6"), nullptr);
        ASSERT_NE(Entry(page, "Diode=RoyalBlue"), nullptr);
        ledId = Entry(page, "Diode=RoyalBlue")->text().section(':', 0, 0).trimmed().toStdString();

        // The LED drives "Die 1".
        ClickButton(page, "BitBtnLink");
        auto *link = page->findChild<QWidget *>("TFormLink");
        ASSERT_NE(link, nullptr);
        auto *dice = Find<QListWidget>(link, "ListBox1");
        ASSERT_EQ(dice->count(), 1);
        EXPECT_TRUE(dice->item(0)->text().contains("\"Die 1\"(ID  1)")) << dice->item(0)->text().toStdString();
        QTest::mouseClick(dice->viewport(), Qt::LeftButton, {}, dice->visualItemRect(dice->item(0)).center());
        auto *choices = Find<QComboBox>(link, "ComboBox1");
        ASSERT_EQ(choices->count(), 1);
        if (choices->currentIndex() != 0) {
            choices->setFocus();
            QTest::keyClick(choices, Qt::Key_Down);
        }
        EXPECT_FALSE(dice->item(0)->text().endsWith("none;")) << dice->item(0)->text().toStdString();
        ClickButton(link, "BitBtn1");

        // The run: its temperature dialog, the timing box, the curves.
        WhenModal([](QWidget *dialog) { ClickButton(dialog, "BitBtn3"); });
        ClickButton(page, "BitBtn10");
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].rfind("Calculation time: ", 0), 0u) << messages.boxes[0];
        // A tool window of the shell's window.
        QWidget *results = window.findChild<QWidget *>("TForm1");
        ASSERT_NE(results, nullptr);
        EXPECT_TRUE(results->isVisible());

        EXPECT_TRUE(window.IsModified());
        ASSERT_TRUE(window.SaveProject());
        EXPECT_TRUE(window.close());
    }
    const std::string saved = ReadFile(project);
    EXPECT_NE(saved.find("CurrentSettings=1;"), std::string::npos);
    EXPECT_NE(saved.find("c=5.6"), std::string::npos);
    EXPECT_NE(saved.find("Name=Die 1;N=" + ledId + ";"), std::string::npos) << "linked to the LED drawn";
    EXPECT_TRUE(dialogs.boxes.empty());

    const beamrun_testing::Run run =
        beamrun_testing::RunBeamrun({"--no-progress", "--heat=1", "--Nray=20000", "--threads=1", project});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Mode: Simulation of the Driving Circuit."), std::string::npos) << run.output;
    // The example's I-V data are one table at 300 K: the warmed die lies beyond
    // them, which the run says; it warns of nothing else.
    std::string output = run.output;
    const std::size_t beyond = output.find("\nWarning: Extrapolated beyond the I-V data: \"RoyalBlue\" - \"Die 1\"");
    ASSERT_NE(beyond, std::string::npos) << output;
    output.erase(beyond, output.find('\n', beyond + 1) - beyond);
    EXPECT_EQ(output.find("Warning"), std::string::npos) << output;
}

// On the shell's Circuit page: a resistor drawn by two clicks on empty canvas,
// its value set through a double click on it, undone and redone; the library
// counts each edit, and its count is 0 after the load and after New.
TEST(CircuitRoad, DrawEditUndoRedoAndCount) {
    ScriptedDialogs dialogs;
    dialogs.answer = MrNo;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    platform::SharedLibrary electric;
    ASSERT_TRUE(electric.Load(LUCIDRA_BIN_DIR "/libElectric.so"));
    auto changes = electric.Function<ElGetNChangesFn>("ElGetNChanges");
    CasedeckWindow window(libraries);
    window.resize(1250, 800);
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(folder.ExampleCopy())));
    QWidget *page = ShowPage(window, 9, "TFormTest");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(changes(), 0) << "after the load";
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(changes(), 1);

    const CanvasPixels canvas(page);
    auto *list = Find<QListWidget>(page, "ListBox1");
    QTest::mouseClick(Find<QWidget>(page, "BitBtnRes"), Qt::LeftButton);
    canvas.Click(0.5, 0.2);
    EXPECT_EQ(changes(), 2) << "the first node";
    canvas.Click(0.5, 0.9);
    EXPECT_EQ(changes(), 3) << "the second node with the resistor";
    ASSERT_EQ(list->count(), 4);
    ASSERT_EQ(list->findItems("R=", Qt::MatchContains).size(), 2);

    QTest::mouseClick(Find<QWidget>(page, "BitBtnSelect"), Qt::LeftButton);
    WhenModal([](QWidget *dialog) {
        TypeInto(dialog, "ComboBoxValue", "100");
        ClickButton(dialog, "BitBtn5");
    });
    QTest::mouseDClick(Find<QWidget>(page, "PaintBox1"), Qt::LeftButton, {}, canvas.Pixel(0.5, 0.55));
    EXPECT_NE(Entry(page, "R=100"), nullptr);
    EXPECT_EQ(changes(), 4);

    QTest::mouseClick(Find<QWidget>(page, "BitBtnUndo"), Qt::LeftButton);
    EXPECT_TRUE(list->findItems("R=100", Qt::MatchContains).isEmpty());
    QTest::mouseClick(Find<QWidget>(page, "BitBtnRedo"), Qt::LeftButton);
    EXPECT_NE(Entry(page, "R=100"), nullptr);
    EXPECT_EQ(changes(), 6);

    ASSERT_TRUE(window.NewProject());
    EXPECT_EQ(changes(), 0) << "after New";
    EXPECT_EQ(list->count(), 1);
    EXPECT_FALSE(Find<QWidget>(page, "BitBtnUndo")->isEnabled());
    EXPECT_TRUE(messages.boxes.empty());
}

// "Load " takes the circuit of another project: an edit, so Exit asks, and the
// save keeps it. A file without a circuit is refused and changes nothing.
TEST_F(CircuitTabs, LoadButtonReplacesTheCircuitAsAnEdit) {
    std::string other = ReadFile(project);
    other.replace(other.find("c=5.6"), 5, "c=8.2");
    WriteFile(folder.File("other.kvr"), other);
    WriteFile(folder.File("none.kvr"), "no circuit here\n");
    ASSERT_FALSE(window.IsModified());

    AnswerFileQuestion(folder.File("none.kvr"));
    ClickButton(page, "BitBtnLoad");
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0], "Failed to load the circuit from " + folder.File("none.kvr") + ".");
    EXPECT_NE(Entry(page, "R=5.6"), nullptr);
    EXPECT_FALSE(window.IsModified());

    AnswerFileQuestion(folder.File("other.kvr"));
    ClickButton(page, "BitBtnLoad");
    EXPECT_NE(Entry(page, "R=8.2"), nullptr);
    EXPECT_TRUE(window.IsModified());
    dialogs.answer = MrCancel;
    EXPECT_FALSE(window.close());
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{"Save changes to " + project + "?"});
    ASSERT_TRUE(window.SaveProject());
    EXPECT_TRUE(window.close());
    EXPECT_NE(ReadFile(project).find("c=8.2"), std::string::npos);
    EXPECT_EQ(messages.boxes.size(), 1u);
}

// "Full Time" typed and saved with Ctrl+S at once is the value saved; every change
// of a run time counts, a text that is no number is refused, and New brings back
// the default times.
TEST_F(CircuitTabs, RunTimesAreSavedAsTypedAndCounted) {
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(window.SaveProject());
    ASSERT_FALSE(window.IsModified());
    auto *full = Find<QLineEdit>(page, "EditTime");
    auto *step = Find<QLineEdit>(page, "EditStep");
    EXPECT_EQ(full->text(), "10") << "the example's run time";

    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, full));
    TypeInto(page, "EditTime", "50");
    EXPECT_TRUE(window.IsModified());
    ASSERT_EQ(QApplication::focusWidget(), full);
    KeyToFocus(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window.IsModified()) << "Ctrl+S saved";
    EXPECT_NE(ReadFile(project).find("MaxTime=5.0000e+01;"), std::string::npos);

    TypeInto(page, "EditStep", "0,5");
    EXPECT_TRUE(window.IsModified());
    TypeInto(page, "EditTime", "abc");
    ASSERT_TRUE(window.SaveProject());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0], "Full Time, ms: must be a number.");
    EXPECT_EQ(full->text(), "50");
    const std::string saved = ReadFile(project);
    EXPECT_NE(saved.find("MaxTime=5.0000e+01;"), std::string::npos);
    EXPECT_NE(saved.find("TimeStep=5.0000e-01;"), std::string::npos);

    ASSERT_TRUE(window.NewProject());
    EXPECT_EQ(full->text(), "100");
    EXPECT_EQ(step->text(), "0.01");
    EXPECT_EQ(messages.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A click on the current mode already chosen changes nothing; choosing the other
// mode is one change.
TEST_F(CircuitTabs, OnlyAClickThatChangesTheCurrentModeIsAChange) {
    auto *current = Find<QRadioButton>(page, "RadioButtonCurrent");
    auto *circuit = Find<QRadioButton>(page, "RadioButtonCircuit");
    QRadioButton *chosen = current->isChecked() ? current : circuit;
    QRadioButton *other = chosen == current ? circuit : current;
    const int before = libraries.getNChanges();
    QTest::mouseClick(chosen, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(chosen->isChecked());
    EXPECT_EQ(libraries.getNChanges(), before);
    EXPECT_FALSE(window.IsModified());
    for (int click = 1; click <= 2; ++click) {
        QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(8, 8));
        EXPECT_TRUE(other->isChecked());
        EXPECT_EQ(libraries.getNChanges(), before + 1) << "click " << click;
    }
    EXPECT_TRUE(window.IsModified());
}

// A run that ends while another tab is shown leaves its results window hidden
// until the Circuit tab is shown again; it goes with the tab.
TEST_F(CircuitTabs, ResultsWindowGoesWithTheCircuitTab) {
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    QTabWidget *tabs = window.Tabs();
    const int circuitTab = tabs->currentIndex();
    // The temperature answered, the user turns to the first tab while the run goes on.
    auto *run = Find<QPushButton>(page, "BitBtn10");
    bool turnedDuringRun = false;
    WhenModal([&](QWidget *dialog) {
        ClickButton(dialog, "BitBtn3");
        QTimer::singleShot(0, [&] {
            turnedDuringRun = !run->isEnabled();
            tabs->setCurrentIndex(0);
        });
    });
    ClickButton(page, "BitBtn10");
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].rfind("Calculation time: ", 0), 0u) << messages.boxes[0];
    ASSERT_TRUE(turnedDuringRun);
    QWidget *results = window.findChild<QWidget *>("TForm1");
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->isVisible());

    tabs->setCurrentIndex(circuitTab);
    QApplication::processEvents();
    EXPECT_TRUE(results->isVisible());
    tabs->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_FALSE(results->isVisible());
    tabs->setCurrentIndex(circuitTab);
    QApplication::processEvents();
    EXPECT_TRUE(results->isVisible());
}

// Stop on the wait panel, pressed as soon as it shows, ends the run early: the
// run's box and the report in its results window say, in the solver's words,
// that the figures are of the time computed only. Pressed at "Completed: 100%",
// the last step, it ends nothing: the results are the whole run's, said so by
// no word of a stop.
TEST_F(CircuitTabs, StopEndsTheRunAndItsResultsSaySo) {
    const std::string stopped =
        "Warning: The run was stopped before its full time: the results cover only the time computed.";
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    for (const bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd ? "at 100%" : "at once");
        messages.boxes.clear();
        // The user looks once at every pass of the run's event processing (a
        // posted call is delivered at each), and presses Stop on the text sought.
        QObject user;
        bool pressed = false, over = false;
        QStringList seen;
        std::function<void()> look = [&] {
            auto *stop = Find<QWidget>(page, "PanelWait")->findChild<QPushButton *>("BitBtn1");
            const QString shown = Find<QLabel>(page, "LabelWait")->text();
            seen << shown;
            if (stop != nullptr && stop->isVisible() && (!atTheEnd || shown == "Completed: 100%")) {
                pressed = true;
                QTest::mouseClick(stop, Qt::LeftButton);
            } else if (!over) {
                QMetaObject::invokeMethod(&user, look, Qt::QueuedConnection);
            }
        };
        WhenModal([&](QWidget *dialog) {
            ClickButton(dialog, "BitBtn3");
            QMetaObject::invokeMethod(&user, look, Qt::QueuedConnection);
        });
        ClickButton(page, "BitBtn10");
        over = true;
        ASSERT_TRUE(pressed) << seen.join(",").toStdString();
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].rfind("Calculation time: ", 0), 0u) << messages.boxes[0];
        EXPECT_EQ(messages.boxes[0].find("\n" + stopped) != std::string::npos, !atTheEnd) << messages.boxes[0];
        QWidget *results = window.findChild<QWidget *>("TForm1");
        ASSERT_NE(results, nullptr);
        EXPECT_TRUE(results->isVisible());
        const QString report = Find<QPlainTextEdit>(results, "Memo1")->toPlainText();
        EXPECT_TRUE(report.startsWith(QString::fromStdString(atTheEnd ? "Integral Result of Last Period:" : stopped)))
            << report.toStdString();
        EXPECT_TRUE(Find<QPushButton>(page, "BitBtn10")->isEnabled());
    }
}

// The temperature typed and cancelled starts no run and changes nothing the
// project saves, but the next opening of the dialog offers it; OK then runs.
TEST_F(CircuitTabs, ACancelledTemperatureRunsNothingAndIsOfferedAgain) {
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(window.SaveProject());
    QString offered;
    WhenModal([&](QWidget *dialog) {
        offered = Find<QLineEdit>(dialog, "EditTemperature")->text();
        TypeInto(dialog, "EditTemperature", "350");
        ClickButton(dialog, "BitBtn1");
    });
    ClickButton(page, "BitBtn10");
    EXPECT_EQ(offered, "300");
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes[0];
    const QWidget *results = window.findChild<QWidget *>("TForm1");
    EXPECT_TRUE(results == nullptr || !results->isVisible());
    EXPECT_FALSE(window.IsModified());

    WhenModal([&](QWidget *dialog) {
        offered = Find<QLineEdit>(dialog, "EditTemperature")->text();
        ClickButton(dialog, "BitBtn3");
    });
    ClickButton(page, "BitBtn10");
    EXPECT_EQ(offered, "350");
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].rfind("Calculation time: ", 0), 0u) << messages.boxes[0];
}

// A circuit the solver refuses is said in the run's stop box with the id the
// element list shows for the element at fault; no results window opens.
TEST_F(CircuitTabs, TheSolversRefusalNamesTheElementAsTheListShowsIt) {
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_NO_FATAL_FAILURE(EditEntry(page, "R=", "0"));
    QListWidgetItem *resistor = Entry(page, "R=0");
    ASSERT_NE(resistor, nullptr);
    const std::string id = resistor->text().section(':', 0, 0).trimmed().toStdString();
    messages.boxes.clear();
    WhenModal([](QWidget *dialog) { ClickButton(dialog, "BitBtn3"); });
    ClickButton(page, "BitBtn10");
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0], "Error: Resistance is zero (ID=" + id + ").");
    const QWidget *results = window.findChild<QWidget *>("TForm1");
    EXPECT_TRUE(results == nullptr || !results->isVisible());
    EXPECT_TRUE(Find<QPushButton>(page, "BitBtn10")->isEnabled());
}

// The pressed tool button and the canvas cursor follow the canvas's mode also
// when the Link dialog or the delete tool changes it.
TEST_F(CircuitTabs, ToolButtonsAndCursorShowTheMode) {
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    QWidget *box = Find<QWidget>(page, "PaintBox1");
    const auto cursor = [box] { return box->cursor().pixmap().toImage(); };
    const auto pressed = [this](const char *name) { return Find<QToolButton>(page, name)->isChecked(); };
    QTest::mouseClick(Find<QWidget>(page, "BitBtnSelect"), Qt::LeftButton);
    const QImage selecting = cursor();

    QTest::mouseClick(Find<QWidget>(page, "BitBtnRes"), Qt::LeftButton);
    ASSERT_TRUE(pressed("BitBtnRes"));
    ASSERT_NE(cursor(), selecting);
    ClickButton(page, "BitBtnLink");
    auto *link = page->findChild<QWidget *>("TFormLink");
    ASSERT_NE(link, nullptr);
    ClickButton(link, "BitBtn1");
    QApplication::processEvents();
    EXPECT_TRUE(pressed("BitBtnSelect"));
    EXPECT_FALSE(pressed("BitBtnRes"));
    EXPECT_EQ(cursor(), selecting);

    ASSERT_NO_FATAL_FAILURE(ClickEntry(page, "R="));
    QTest::mouseClick(Find<QWidget>(page, "BitBtnDelete"), Qt::LeftButton);
    EXPECT_TRUE(Find<QListWidget>(page, "ListBox1")->findItems("R=", Qt::MatchContains).isEmpty());
    EXPECT_TRUE(pressed("BitBtnSelect"));
    EXPECT_FALSE(pressed("BitBtnDelete"));
    EXPECT_EQ(cursor(), selecting);
    EXPECT_TRUE(messages.boxes.empty());
}

// Letters typed for the current of a die or an element's value are refused with a
// box naming the field; the project keeps its numbers.
TEST_F(CircuitTabs, LettersInNumberFieldsAreRefused) {
    ASSERT_TRUE(Find<QRadioButton>(page, "RadioButtonCurrent")->isChecked());
    ASSERT_EQ(Find<QLabel>(page, "Label7")->text(), "Current, mA");
    ASSERT_EQ(Find<QLineEdit>(page, "Edit2")->text(), "350");
    TypeInto(page, "Edit2", "abc");
    ASSERT_TRUE(window.SaveProject());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0], "Invalid value of Current, mA: a number expected.");
    const std::string saved = ReadFile(project);
    EXPECT_NE(saved.find("a=350;"), std::string::npos);
    EXPECT_EQ(saved.find("a=abc"), std::string::npos);

    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_NO_FATAL_FAILURE(ClickEntry(page, "R=5.6"));
    WhenModal([](QWidget *dialog) {
        TypeInto(dialog, "ComboBoxValue", "five");
        ClickButton(dialog, "BitBtn5");
        ClickButton(dialog, "BitBtn4");
    });
    ClickButton(page, "BitBtnEdit");
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1], "Invalid value of Resistance, Ohm: a number expected.");
    EXPECT_NE(Entry(page, "R=5.6"), nullptr);
}

// A value typed on the Circuit page is stored when its field is left (Return,
// Tab) or at Ctrl+S, or refused there with a box, the stored value shown again
// and its typing no change: the page and the saved file always agree, and a
// later Save says nothing more. A negative direct current, a wave without
// frequency, a pulse whose duty cycle is none or more than a period and times
// that are not above 0 are each refused where they are typed, one case after
// another in one window.
TEST_F(CircuitTabs, TypedValuesAreStoredOrRefusedWhenTheFieldIsLeft) {
    const char *direct = "Invalid value of Current, mA: a direct current of 0 mA or more expected.";
    const char *frequency = "Invalid value of Frequency, Hz: a frequency of 1e-6 Hz or more expected.";
    const char *duty = "Invalid value of Duty Cycle, %: a duty cycle above 0.01 and up to 100 % expected.";
    const char *chartTime = "Invalid value of Time, ms: a time above 0 ms expected.";
    enum Leave { Return, Tab, CtrlS };
    constexpr int CircuitMode = -1;
    const struct {
        const char *name;
        int type;  // the waveform type chosen first, or the circuit's mode
        const char *edit, *typed;
        Leave leave;
        const char *box;  // nullptr: taken
        const char *shown, *saved;
    } cases[] = {
        {"negative current, Return", 0, "Edit2", "-100", Return, direct, "350", "a=350;"},
        {"negative current, Tab", 0, "Edit2", "-100", Tab, direct, "350", "a=350;"},
        {"negative current, Ctrl+S", 0, "Edit2", "-100", CtrlS, direct, "350", "a=350;"},
        {"no current", 0, "Edit2", "0", Tab, nullptr, "0", "|c=0;a=0;"},
        {"just below no current", 0, "Edit2", "-0.5", Return, direct, "0", "|c=0;a=0;"},
        {"current again", 0, "Edit2", "350", Return, nullptr, "350", "a=350;"},
        {"no frequency", 1, "Edit3", "0", Tab, frequency, "50", "w=50;"},
        {"negative frequency, Ctrl+S", 1, "Edit3", "-50", CtrlS, frequency, "50", "w=50;"},
        {"negative steady part of a wave", 1, "Edit1", "-100", Return, nullptr, "-100", "|c=-100;"},
        {"negative amplitude of a wave", 1, "Edit2", "-100", Return, nullptr, "-100", "a=-100;"},
        {"no duty", 2, "Edit8", "0", Return, duty, "50", "r=50;"},
        {"duty over a period", 2, "Edit8", "150", Tab, duty, "50", "r=50;"},
        {"a whole period", 2, "Edit8", "100", Return, nullptr, "100", "r=100;"},
        {"letters", 2, "Edit8", "abc", Return, "Invalid value of Duty Cycle, %: a number expected.", "100", "r=100;"},
        {"no chart time", 2, "Edit9", "0", Return, chartTime, "1", "ChartTime=1.0000e+00;"},
        {"negative chart time, Ctrl+S", 2, "Edit9", "-5", CtrlS, chartTime, "1", "ChartTime=1.0000e+00;"},
        {"no time step", CircuitMode, "EditStep", "0", Return, "Time step, ms: must be above 0.", "1", "TimeStep=1.0000e+00;"},
        {"negative full time", CircuitMode, "EditTime", "-10", Tab, "Full Time, ms: must be above 0.", "10",
         "MaxTime=1.0000e+01;"},
        {"letters for the full time, Ctrl+S", CircuitMode, "EditTime", "x", CtrlS, "Full Time, ms: must be a number.",
         "10", "MaxTime=1.0000e+01;"},
        {"a full time", CircuitMode, "EditTime", "20", Tab, nullptr, "20", "MaxTime=2.0000e+01;"},
    };
    ASSERT_EQ(Find<QLabel>(page, "Label7")->text(), "Current, mA");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type == CircuitMode)
            QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
        else
            QTest::mouseClick(Find<QRadioButton>(Find<QWidget>(page, "RadioGroup1"), ("Item" + std::to_string(c.type)).c_str()),
                              Qt::LeftButton, {}, QPoint(8, 8));
        ASSERT_TRUE(window.SaveProject());
        messages.boxes.clear();
        ASSERT_FALSE(window.IsModified());

        auto *edit = Find<QLineEdit>(page, c.edit);
        ASSERT_TRUE(edit->isVisible());
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, edit));
        TypeInto(page, c.edit, c.typed);
        EXPECT_TRUE(window.IsModified()) << "typing is a change";
        switch (c.leave) {
        case Return:
            QTest::keyClick(edit, Qt::Key_Return);
            break;
        case Tab:
            ASSERT_NO_FATAL_FAILURE(KeyToFocus(Qt::Key_Tab));
            ASSERT_FALSE(edit->hasFocus());
            break;
        case CtrlS:
            QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
            break;
        }
        EXPECT_EQ(messages.boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        if (c.box) {
            EXPECT_FALSE(window.IsModified()) << "a refused text changed nothing";
        }
        // The type's click drew the preview: a stored value waits for Apply, a
        // refused one leaves the chart as the page shows it.
        const auto applyWaits = [&] { return Find<QPushButton>(page, "BitBtnChart")->isEnabled(); };
        if (c.type != CircuitMode) {
            EXPECT_EQ(applyWaits(), c.box == nullptr) << "Apply after leaving the field";
        }
        // The next save writes what the page shows and says nothing more.
        ASSERT_TRUE(window.SaveProject());
        EXPECT_EQ(messages.boxes.size(), c.box ? 1u : 0u);
        EXPECT_FALSE(window.IsModified());
        if (c.type != CircuitMode) {
            EXPECT_EQ(applyWaits(), c.box == nullptr) << "Apply after the save";
        }
        const std::string saved = ReadFile(project);
        EXPECT_NE(saved.find(c.saved), std::string::npos) << saved.substr(saved.find("%LedLinking"));
    }
    // A save from another page says nothing of the Circuit page either.
    messages.boxes.clear();
    ASSERT_NE(ShowPage(window, 6, "TFormLED"), nullptr);
    ASSERT_TRUE(window.SaveProject());
    EXPECT_TRUE(messages.boxes.empty());
}

// A negative amplitude of a wave is no direct current: choosing DC then is
// refused and the wave keeps its type, as the file does.
TEST_F(CircuitTabs, ADirectCurrentIsNotMadeOfANegativeAmplitude) {
    auto *group = Find<QWidget>(page, "RadioGroup1");
    const auto choose = [group](int type) {
        QTest::mouseClick(Find<QRadioButton>(group, ("Item" + std::to_string(type)).c_str()), Qt::LeftButton, {}, QPoint(8, 8));
    };
    choose(1);
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QLineEdit>(page, "Edit2")));
    TypeInto(page, "Edit2", "-100");
    QTest::keyClick(Find<QLineEdit>(page, "Edit2"), Qt::Key_Return);
    ASSERT_TRUE(window.SaveProject());
    ASSERT_TRUE(messages.boxes.empty());
    choose(0);
    EXPECT_EQ(messages.boxes,
              std::vector<std::string>{"Invalid value of Current, mA: a direct current of 0 mA or more expected."});
    EXPECT_TRUE(Find<QRadioButton>(group, "Item1")->isChecked());
    EXPECT_EQ(Find<QLabel>(page, "Label7")->text(), "Amplitude, mA");
    EXPECT_FALSE(window.IsModified());
    ASSERT_TRUE(window.SaveProject());
    EXPECT_NE(ReadFile(project).find("a=-100;w=50;phi=0;r=50;type=1;"), std::string::npos);
}

// The canvas's mode hint shows under the canvas while the pointer is over the
// circuit sheet and goes when it leaves; the element column is as wide as its
// splitter is dragged, and the canvas gives way.
TEST_F(CircuitTabs, ModeHintFollowsThePointerAndTheElementColumnWidens) {
    auto *radio = Find<QRadioButton>(page, "RadioButtonCircuit");
    // The pointer rests on the button it clicks, wherever an earlier window left it:
    // a sheet that shows under the pointer gets it, hint and all.
    QTest::mouseMove(radio, QPoint(8, 8));
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, 8));
    auto *hint = Find<QLabel>(page, "LabelComment");
    auto *position = Find<QLabel>(page, "LabelXY");
    QWidget *box = Find<QWidget>(page, "PaintBox1");
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(position->isVisible());

    QTest::mouseMove(box, box->rect().center());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Click - select object.");
    EXPECT_TRUE(position->isVisible());
    QTest::mouseClick(Find<QWidget>(page, "BitBtnNewNode"), Qt::LeftButton);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Click - add new node.");
    QTest::mouseMove(radio, QPoint(8, 8));
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(position->isVisible());
    QTest::mouseMove(box, box->rect().center());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Click - add new node.");

    auto *splitter = Find<QSplitter>(Find<QWidget>(page, "TabSheet1"), "Splitter1");
    ASSERT_NE(splitter, nullptr);
    auto *list = Find<QListWidget>(page, "ListBox1");
    const int listWidth = list->width(), boxWidth = box->width();
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(150, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(150, 0));
    EXPECT_EQ(list->width(), listWidth + 150);
    EXPECT_EQ(box->width(), boxWidth - 150);
    QListWidgetItem *led = Entry(page, "Diode=RoyalBlue");
    ASSERT_NE(led, nullptr);
    EXPECT_LT(list->visualItemRect(led).left() + list->fontMetrics().horizontalAdvance(led->text()),
              list->viewport()->width());
    EXPECT_TRUE(messages.boxes.empty());
}

// A circuit whose node id lies just below the bound above which the reader gives
// ids anew (the built-in element's nodes then get ids above it): an edit and its
// undo give back the circuit as it was loaded. The element's values and an empty
// source list complete the section, so that the project opens.
TEST_F(CircuitTabs, UndoGivesBackTheLoadedCircuitWhateverItsIds) {
    std::string text = ReadFile(project);
    const std::size_t begin = text.find("%Electric"), end = text.find("%END", begin);
    text.replace(begin, end - begin,
                 "%Electric\r\nVersion=3\r\n3\r\n999999999 0 1\r\n2 0 0\r\n3 0 2\r\n2\r\n"
                 "999999998 1 2  6 1 1 c=\r\nA=5 W=50 F= R=2\r\n2 2 3  1 -1 2 c=9\r\nA= W= F= R=\r\n0\r\n");
    const std::string high = folder.File("high.kvr");
    WriteFile(high, text);
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(high)));
    page = ShowPage(window, 9, "TFormTest");
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    const auto circuit = [](const std::string &saved) {
        const std::size_t at = saved.find("%Electric");
        return saved.substr(at, saved.find("%END", at) - at);
    };
    const auto entries = [this] {
        std::vector<std::string> texts;
        auto *list = Find<QListWidget>(page, "ListBox1");
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->item(i)->text().toStdString());
        return texts;
    };
    ASSERT_TRUE(window.SaveProject());
    const std::string loaded = circuit(ReadFile(high));
    ASSERT_NE(loaded.find("\n999999999 "), std::string::npos) << loaded;
    const std::vector<std::string> loadedEntries = entries();

    const CanvasPixels canvas(page);
    QTest::mouseClick(Find<QWidget>(page, "BitBtnNewNode"), Qt::LeftButton);
    canvas.Click(0.5, 0.5);
    ASSERT_TRUE(Find<QWidget>(page, "BitBtnUndo")->isEnabled());
    QTest::mouseClick(Find<QWidget>(page, "BitBtnUndo"), Qt::LeftButton);
    EXPECT_EQ(entries(), loadedEntries);
    ASSERT_TRUE(window.SaveProject());
    EXPECT_EQ(circuit(ReadFile(high)), loaded);
    EXPECT_TRUE(messages.boxes.empty());
}

namespace {

// The counts of the saved circuit: nodes, elements (the built-in one too) and
// node sources, and the node lines.
struct SavedCircuit {
    int nodes = -1, elements = -1, sources = -1;
    std::vector<std::string> nodeLines;
};

SavedCircuit ReadSavedCircuit(const std::string &saved) {
    SavedCircuit circuit;
    std::istringstream in(saved.substr(saved.find("%Electric")));
    std::string line;
    std::getline(in, line);  // the section name
    std::getline(in, line);  // the version
    in >> circuit.nodes;
    std::getline(in, line);
    for (int i = 0; i < circuit.nodes && std::getline(in, line); ++i)
        circuit.nodeLines.push_back(line.substr(0, line.find('\r')));
    in >> circuit.elements;
    std::getline(in, line);
    for (int i = 0; i < 2 * circuit.elements; ++i)
        std::getline(in, line);
    in >> circuit.sources;
    return circuit;
}

}  // namespace

// Nodes merged with the merge tool move an element's end: a diode or a source
// whose moved end falls below its other end keeps its way round, so the saved
// circuit runs as the circuit drawn. Beamrun's circuit run on the saved file
// gives the report of the merged circuit written by hand, which beamrun takes
// end for end as written.
TEST_F(CircuitTabs, MergedNodesKeepADiodeOrASourceTheWayRound) {
    const std::string four = "1 0.2 0.4 0\n2 0.2 0.6 0\n3 0.8 0.6 0\n4 0.5 0.2 0\n";
    const std::string head = "1 1 2  6 1 2 0 1 c=\nA=5 W=50 F= R=2\n2 2 3  1 1 2 0 1 c=5.6\nA= W= F= R=\n";
    const std::string ground = "1\n1 1 0 A=0.0 F=50 R=2 T=0.0\n";
    const struct {
        const char *name;
        std::string before;  // the elements after the supply and the resistance, node 5 a free end
        std::string merged;  // the moved element as saved
        std::string byHand;  // the merged elements as written by hand, end for end
    } cases[] = {
        {"a diode", "3 4 5  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n4 1 4  0 1 2 0 1 c=\nA= W= F= R=\n",
         "3 3 4  3 -1 2 1 1 c=RoyalBlue\nA= W= F= R=",
         "3 4 3  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n4 1 4  0 1 2 0 1 c=\nA= W= F= R=\n"},
        {"a source", "3 1 4  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n4 4 5  5 1 1 0 1 c=10\nA=2 W=50 F= R=2\n",
         "4 3 4  5 -1 1 0 1 c=10\nA=2 W=50 F= R=2",
         "3 1 4  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n4 4 3  5 1 1 0 1 c=10\nA=2 W=50 F= R=2\n"},
    };
    const auto section = [](const std::string &text, const char *name) {
        const std::size_t at = text.find(name);
        return at == std::string::npos ? std::string() : text.substr(at, text.find("#End", at) - at);
    };
    const auto report = [&](const std::string &file) {
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--circuit", file});
        EXPECT_EQ(run.status, 0) << run.output;
        return section(ReadFile(file.substr(0, file.size() - 4) + "_circuit.txt"), "#Report");
    };
    std::string example = ReadFile(project);
    const std::size_t begin = example.find("%Electric"), end = example.find("%END", begin);
    ASSERT_NE(end, std::string::npos);
    const auto withCircuit = [&](const std::string &circuit) {
        return std::string(example).replace(begin, end - begin, "%Electric\nVersion=6\n" + circuit);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drawn = folder.File("drawn.kvr"), byHand = folder.File("by hand.kvr");
        WriteFile(drawn, withCircuit("5\n" + four + "5 0.8 0.2 0\n4\n" + head + c.before + ground));
        WriteFile(byHand, withCircuit("4\n" + four + "4\n" + head + c.byHand + ground));
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(drawn)));
        page = ShowPage(window, 9, "TFormTest");
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
        const CanvasPixels canvas(page);
        QTest::mouseClick(Find<QWidget>(page, "BitBtnUnion"), Qt::LeftButton);
        canvas.Click(0.8, 0.6);
        canvas.Click(0.8, 0.2);
        // Undone and done again, the merge is the same.
        QTest::mouseClick(Find<QWidget>(page, "BitBtnUndo"), Qt::LeftButton);
        QTest::mouseClick(Find<QWidget>(page, "BitBtnRedo"), Qt::LeftButton);
        ASSERT_TRUE(window.SaveProject());
        const std::string saved = ReadFile(drawn);
        const std::string circuit(platform::SectionStretch(saved, "%Electric"));
        EXPECT_EQ(ReadSavedCircuit(saved).nodes, 4) << circuit;
        EXPECT_NE(circuit.find("\n" + c.merged + "\n"), std::string::npos) << circuit;
        const std::string merged = report(drawn), written = report(byHand);
        EXPECT_NE(merged.find("Light Power: "), std::string::npos) << merged;
        EXPECT_EQ(merged, written);
        EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    }
}

// Every tool button and display setting of the Circuit sheet once: each tool
// makes in the saved circuit what it names, each setting changes the drawing,
// the zoom buttons the scale; the display settings are put back at the end, as
// they belong to the library, not to the project.
TEST_F(CircuitTabs, EveryToolAndSettingOfTheCircuitSheetDoesWhatItNames) {
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(Find<QWidget>(page, "TabSheet1")->isVisible());
    QWidget *box = Find<QWidget>(page, "PaintBox1");
    const auto drawing = [box] { return box->grab().toImage(); };
    const auto saved = [this] {
        EXPECT_TRUE(window.SaveProject());
        return ReadSavedCircuit(ReadFile(project));
    };
    const auto tool = [this](const char *name) { QTest::mouseClick(Find<QWidget>(page, name), Qt::LeftButton); };
    auto *list = Find<QListWidget>(page, "ListBox1");

    // Zoom in and out about the centre: the position label at a corner pixel.
    auto *label = Find<QLabel>(page, "LabelXY");
    const QPoint corner(box->width() / 10, box->height() / 10);
    const auto modelAt = [&] {
        QTest::mouseMove(box, corner + QPoint(1, 1));
        QTest::mouseMove(box, corner);
        return label->text();
    };
    const QString home = modelAt();
    ClickButton(page, "BitBtnPlus");
    EXPECT_NE(modelAt(), home);
    ClickButton(page, "BitBtnMinus");
    EXPECT_EQ(modelAt(), home);

    // The settings group and each of its controls.
    auto *settings = Find<QWidget>(page, "GroupBoxSettings");
    EXPECT_FALSE(settings->isVisible());
    QTest::mouseClick(Find<QWidget>(page, "BitBtn3"), Qt::LeftButton);
    ASSERT_TRUE(settings->isVisible());
    const auto tick = [this](const char *name) {
        auto *check = Find<QCheckBox>(page, name);
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    };
    const auto stepUp = [this](const char *name) {
        auto *spin = Find<QSpinBox>(page, name);
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Up);
    };
    const auto stepDown = [this](const char *name) {
        auto *spin = Find<QSpinBox>(page, name);
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Down);
    };
    const auto ticked = [this](const char *name) { return Find<QCheckBox>(page, name)->isChecked(); };
    const bool initially[] = {ticked("CheckBox1"), ticked("CheckBox2"), ticked("CheckBox3"), ticked("CheckBox4")};
    if (!ticked("CheckBox1"))
        tick("CheckBox1");
    const int gridAt = Find<QSpinBox>(page, "UpDown2")->value();
    ASSERT_LT(gridAt, 5);
    const QString grids[] = {"5", "10", "20", "40", "80"};
    const struct {
        const char *name;
        std::function<void()> act;
        const char *edit;
        QString shown;
    } controls[] = {
        {"Grid Mesh", [&] { stepUp("UpDown2"); }, "Edit5", grids[gridAt]},
        {"Show Grid", [&] { tick("CheckBox1"); }, nullptr, {}},
        {"Line Thickness", [&] { stepUp("UpDown1"); }, "Edit4",
         QString::number(Find<QSpinBox>(page, "UpDown1")->value() + 1)},
        {"Picture Size", [&] { stepUp("UpDown3"); }, "Edit6",
         QString::number(2 * (Find<QSpinBox>(page, "UpDown3")->value() + 1))},
        {"Show Node ID", [&] { tick("CheckBox3"); }, nullptr, {}},
        {"Show Contact ID", [&] { tick("CheckBox4"); }, nullptr, {}},
    };
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        const QImage before = drawing();
        c.act();
        if (c.edit) {
            EXPECT_EQ(Find<QLineEdit>(page, c.edit)->text(), c.shown);
        }
        EXPECT_NE(drawing(), before);
    }
    // Bound to the grid, a node clicked between grid points lands on one.
    if (!ticked("CheckBox2"))
        tick("CheckBox2");
    const CanvasPixels canvas(page);
    const double step = 1.0 / Find<QLineEdit>(page, "Edit5")->text().toDouble();
    SavedCircuit before = saved();
    tool("BitBtnNewNode");
    canvas.Click(0.5 + 0.37 * step, 0.15 + 0.41 * step);
    SavedCircuit after = saved();
    ASSERT_EQ(after.nodes, before.nodes + 1);
    double boundX = 0, boundY = 0;
    {
        std::istringstream node(after.nodeLines.back());
        int id = 0;
        node >> id >> boundX >> boundY;
        EXPECT_NEAR(boundX / step, std::round(boundX / step), 1e-3) << after.nodeLines.back();
        EXPECT_NEAR(boundY / step, std::round(boundY / step), 1e-3) << after.nodeLines.back();
    }
    // The settings put back as they were.
    const char *boxes[] = {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"};
    for (int i = 0; i < 4; ++i)
        if (ticked(boxes[i]) != initially[i])
            tick(boxes[i]);
    for (const char *name : {"UpDown2", "UpDown1", "UpDown3"})
        stepDown(name);
    QTest::mouseClick(Find<QWidget>(page, "BitBtn2"), Qt::LeftButton);
    EXPECT_FALSE(settings->isVisible());

    // Each element tool: two clicks on empty canvas make its element.
    const struct {
        const char *button, *entry;
    } elements[] = {{"BitBtnRes", "R="},    {"BitBtnCap", "C="},     {"BitBtnDiod", "Diode="},
                    {"BitBtnInd", "L="},    {"BitBtnSourse", "V="},  {"BitBtnLock", "T="},
                    {"BitBtnNewElement", nullptr}};
    double x = 0.1;
    for (const auto &e : elements) {
        SCOPED_TRACE(e.button);
        before = saved();
        const int entries = list->count();
        tool(e.button);
        canvas.Click(x, 0.3);
        canvas.Click(x, 0.5);
        x += 0.12;
        after = saved();
        EXPECT_EQ(after.elements, before.elements + 1);
        EXPECT_EQ(after.nodes, before.nodes + 2);
        if (e.entry) {
            ASSERT_EQ(list->count(), entries + 1);
            EXPECT_TRUE(list->item(list->count() - 1)->text().contains(e.entry))
                << list->item(list->count() - 1)->text().toStdString();
        } else {
            EXPECT_EQ(list->count(), entries) << "a wire is no entry";
        }
    }
    // Ground on the upper node of the wire; a break in the middle of the
    // inductance; the lower node of the capacitor merged into a free node; the
    // free node moved.
    const double wireX = x - 0.12;
    const struct {
        const char *what, *button;
        std::function<void()> clicks;
        int nodes, elements, sources;
    } edits[] = {
        {"ground", "BitBtnZero", [&] { canvas.Click(wireX, 0.3); }, 0, 0, 1},
        {"break", "BitBtnBreak", [&] { canvas.Click(0.46, 0.42); }, 1, 1, 0},
        {"merge", "BitBtnUnion", [&] { canvas.Click(boundX, boundY); canvas.Click(0.22, 0.5); },
         -1, 0, 0},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.what);
        before = saved();
        tool(e.button);
        e.clicks();
        after = saved();
        EXPECT_EQ(after.nodes, before.nodes + e.nodes);
        EXPECT_EQ(after.elements, before.elements + e.elements);
        EXPECT_EQ(after.sources, before.sources + e.sources);
    }
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();

    // Move: the node of the wire's lower end dragged to the right.
    before = saved();
    tool("BitBtnMove");
    const QPoint from = canvas.Pixel(wireX, 0.5), to = canvas.Pixel(wireX + 0.05, 0.55);
    QTest::mouseClick(box, Qt::LeftButton, {}, from);
    QMouseEvent press(QEvent::MouseButtonPress, from, box->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    QMouseEvent move(QEvent::MouseMove, to, box->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, box->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(box, &release);
    after = saved();
    EXPECT_EQ(after.nodes, before.nodes);
    EXPECT_NE(after.nodeLines, before.nodeLines);
    tool("BitBtnSelect");
}

// The Current page's controls the other tests leave: the phase, the rectifier
// and the preview's Apply; each reaches the die's saved settings or the chart.
TEST_F(CircuitTabs, PhaseRectifierAndPreviewOfTheCurrentPage) {
    ASSERT_TRUE(Find<QWidget>(page, "TabSheet2")->isVisible());
    auto *chart = Find<QCustomPlot>(page, "ChartCurrent");
    ASSERT_NE(chart, nullptr);
    QCPGraph *current = chart->graph(chart->graphCount() - 1);
    QTest::mouseClick(Find<QRadioButton>(Find<QWidget>(page, "RadioGroup1"), "Item1"), Qt::LeftButton, {},
                      QPoint(8, 8));
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QLineEdit>(page, "Edit2")));
    TypeInto(page, "Edit2", "100");
    KeyToFocus(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QLineEdit>(page, "Edit7")));
    TypeInto(page, "Edit7", "90");
    KeyToFocus(Qt::Key_Return);
    // Two periods of the 50 Hz wave.
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QLineEdit>(page, "Edit9")));
    TypeInto(page, "Edit9", "40");
    KeyToFocus(Qt::Key_Return);
    const auto drawn = [current] {
        std::vector<double> values;
        for (auto it = current->data()->constBegin(); it != current->data()->constEnd(); ++it)
            values.push_back(it->value);
        return values;
    };
    ClickButton(page, "BitBtnChart");
    const std::vector<double> wave = drawn();
    ASSERT_GT(wave.size(), 50u);
    const auto zeros = [](const std::vector<double> &values) {
        return std::count_if(values.begin(), values.end(), [](double v) { return std::abs(v) < 1e-9; });
    };
    EXPECT_GT(zeros(wave), static_cast<long>(wave.size() / 3)) << "half-waves with gaps of no current";
    EXPECT_NEAR(wave.front(), 100, 1e-6) << "a phase of 90 degrees starts at the top";

    auto *rectifier = Find<QCheckBox>(page, "CheckBox5");
    ASSERT_TRUE(rectifier->isVisible());
    const int before = libraries.getNChanges();
    QTest::mouseClick(rectifier, Qt::LeftButton, {}, QPoint(6, rectifier->height() / 2));
    EXPECT_GT(libraries.getNChanges(), before);
    const std::vector<double> rectified = drawn();
    EXPECT_LT(zeros(rectified), static_cast<long>(rectified.size() / 10)) << "the negative half-waves mirrored";

    ASSERT_TRUE(window.SaveProject());
    const std::string saved = ReadFile(project);
    const std::string linking = saved.substr(saved.find("%LedLinking"));
    for (const char *piece : {"ChartTime=4.0000e+01;", "a=100;", "phi=90;", "type=1;", "abs=Y;"})
        EXPECT_NE(linking.find(piece), std::string::npos) << piece << " in " << linking;
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
}

// The element dialog's controls from the page's Edit button: a diode's
// direction, LED flag and number in series, a resistor turned into a capacity,
// the supply's waveform and values; then the colour dialog's background. Each
// reaches the list, the drawing or the saved circuit.
TEST_F(CircuitTabs, ElementDialogAndColoursDoWhatTheyName) {
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    const auto editEntry = [this](const QString &entry, std::function<void(QWidget *)> steps) {
        ASSERT_NO_FATAL_FAILURE(ClickEntry(page, entry));
        WhenModal(std::move(steps));
        ClickButton(page, "BitBtnEdit");
    };
    editEntry("Diode=", [](QWidget *dialog) {
        const QList<QRadioButton *> directions = Find<QWidget>(dialog, "RadioGroup1")->findChildren<QRadioButton *>();
        ASSERT_EQ(directions.size(), 2);
        ASSERT_TRUE(directions[1]->isChecked()) << "the example's direction 1 is Backward";
        QTest::mouseClick(directions[0], Qt::LeftButton, {}, QPoint(6, directions[0]->height() / 2));
        auto *led = Find<QCheckBox>(dialog, "CheckBox5");
        ASSERT_TRUE(led->isChecked());
        QTest::mouseClick(led, Qt::LeftButton, {}, QPoint(6, led->height() / 2));
        TypeInto(dialog, "EditValue", "2");
        auto *apply = Find<QPushButton>(dialog, "BitBtn1");
        ASSERT_TRUE(apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_FALSE(apply->isEnabled());
        ClickButton(dialog, "BitBtn5");
    });
    editEntry("R=", [](QWidget *dialog) {
        auto *type = Find<QComboBox>(dialog, "ComboBoxType");
        type->setFocus();
        QTest::keyClick(type, Qt::Key_Down);
        ASSERT_EQ(type->currentText(), "capacity");
        EXPECT_EQ(Find<QLabel>(dialog, "LabelCaption")->text(), "Capacity, uF:");
        TypeInto(dialog, "ComboBoxValue", "4.7");
        ClickButton(dialog, "BitBtn5");
    });
    EXPECT_NE(Entry(page, "C=4.7"), nullptr);
    editEntry("V=", [](QWidget *dialog) {
        auto *waveform = Find<QComboBox>(dialog, "ComboBoxSourse");
        ASSERT_TRUE(waveform->isVisible());
        waveform->setFocus();
        QTest::keyClick(waveform, Qt::Key_Down);
        ASSERT_EQ(waveform->currentText(), "AC");
        EXPECT_TRUE(Find<QWidget>(dialog, "Edit2")->isVisible());
        EXPECT_FALSE(Find<QWidget>(dialog, "Edit3")->isVisible());
        TypeInto(dialog, "Edit1", "12");
        TypeInto(dialog, "Edit2", "100");
        ClickButton(dialog, "BitBtn6");
    });
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    ASSERT_TRUE(window.SaveProject());
    const std::string saved = ReadFile(project);
    for (const char *line : {"3 1 3  3 -1 2 0 2 c=RoyalBlue", "2 2 3  2 1 2 0 1 c=4.7", "1 1 2  6 1 2 0 1 c=",
                             "A=12 W=100 F= R=2"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in " << saved.substr(saved.find("%Electric"), 300);

    // The background colour, applied, then kept by Cancel; put back at the end,
    // as the colours belong to the library.
    QWidget *box = Find<QWidget>(page, "PaintBox1");
    const auto background = [box] { return box->grab().toImage().pixelColor(3, 3); };
    const QColor before = background();
    const auto colours = [this](const QString &colour, const char *button) {
        // The dialog closed last goes at the next pass of the event loop.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window.findChildren<QWidget *>("TFormColor").isEmpty(); }));
        ClickButton(page, "BitBtn8");
        QWidget *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget *shown : window.findChildren<QWidget *>("TFormColor"))
                if (shown->isVisible())
                    dialog = shown;
            return dialog != nullptr;
        }));
        Choose(dialog, "ColorBoxBackGround", colour);
        ClickButton(dialog, "BitBtn3");
        ClickButton(dialog, button);
    };
    colours("White", "BitBtn2");
    EXPECT_EQ(background(), QColor(Qt::white));
    colours(before == QColor(0xC0, 0xC0, 0xC0) ? "Silver" : "Gray", "BitBtn1");
    EXPECT_EQ(background(), before);
}

// A source's voltage written by hand into the file is read by Check as the run
// reads it: one number, so both pass or both refuse in one wording. A comma is
// a decimal point; what is no decimal number ("0x10") reads as its leading
// digits in both.
TEST_F(CircuitTabs, ASourceVoltageWrittenByHandIsReadByCheckAsTheRunReadsIt) {
    const std::string shipped = ReadFile(project);
    const std::string supply = "1 1 2  6 1 1 0 1 c=\nA=5 W=50 F= R=2\n";
    ASSERT_NE(shipped.find(supply), std::string::npos);
    const std::string zero = "The voltage source of the driving circuit (ID=1) is at 0 V: no current reaches the LED "
                             "dice, so the lamp gives no light and no heat and there is nothing to run. Give the "
                             "source a voltage (A) on the Circuit page.";
    // A die linked to an element the circuit lacks: the links are weighed first.
    const std::string link = "ID=1;Led=RoyalBlue;Name=Die 1;N=3;C=0;|";
    ASSERT_NE(shipped.find(link), std::string::npos);
    const std::string unlinked = "Invalid LED in \"Circuit\" for block ID=1. Section %LedLinking, line " +
                                 std::to_string(platform::LineNumberAt(shipped, shipped.find(link))) +
                                 ": the die is linked to element 7, which the circuit does not hold. Link the die "
                                 "to an LED on the Circuit page.";
    const struct {
        const char *voltage;
        bool unlinked;
        std::string refusal;  // "" when both pass
    } cases[] = {{"5,5", false, ""},     {" 4.5e0", false, ""},   {"0,0", false, zero},
                 {"0x10", false, zero},  {"0x10", true, unlinked}, {"-0", true, unlinked}};
    const std::string file = folder.File("driven.kvr");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.voltage) + (c.unlinked ? ", the die unlinked" : ""));
        std::string text = shipped;
        text.replace(text.find(supply), supply.size(),
                     "1 1 2  6 1 1 0 1 c=\nA=" + std::string(c.voltage) + " W=50 F= R=2\n");
        text.replace(text.find("CurrentSettings=0;"), 18, "CurrentSettings=1;");
        if (c.unlinked)
            text.replace(text.find(link), link.size(), "ID=1;Led=RoyalBlue;Name=Die 1;N=7;C=0;|");
        WriteFile(file, text);
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        window.findChild<QAction *>("ActionCheck")->trigger();
        const std::string status = window.statusBar()->currentMessage().toStdString();
        const beamrun_testing::Run run =
            beamrun_testing::RunBeamrun({"--no-progress", "--Nray=2000", "--threads=1", file});
        if (c.refusal.empty()) {
            EXPECT_EQ(status, "The project passed the check.");
            EXPECT_EQ(run.status, 0) << run.output;
            continue;
        }
        EXPECT_EQ(run.status, 1) << run.output;
        const std::size_t error = run.output.find("\nError: ");
        ASSERT_NE(error, std::string::npos) << run.output;
        const std::string said = run.output.substr(error + 8, run.output.find('\n', error + 1) - error - 8);
        EXPECT_EQ(said, c.refusal);
        EXPECT_EQ(status, said);
    }
    messages.boxes.clear();
}

// The Current page's fields reached by their names: each shows its caption left
// of it, 10 pixels off and centred on it; a value typed with a decimal comma is
// the number it reads as (the preview draws it as with a point), saved as typed,
// and the run takes it.
TEST_F(CircuitTabs, TheCurrentPagesNamedFieldsShowTheirCaptionsAndTakeADecimalComma) {
    ASSERT_TRUE(Find<QWidget>(page, "TabSheet2")->isVisible());
    QTest::mouseClick(Find<QRadioButton>(Find<QWidget>(page, "RadioGroup1"), "Item2"), Qt::LeftButton, {},
                      QPoint(8, 8));
    EXPECT_EQ(Find<QGroupBox>(page, "RadioGroup1")->title(), "Time Dependence");
    EXPECT_EQ(Find<QCheckBox>(page, "CheckBox5")->text(), "Rectifier");
    const struct {
        const char *edit, *label, *caption;
    } fields[] = {{"Edit1", "Label3", "Steady Component, mA"},
                  {"Edit2", "Label7", "Amplitude, mA"},
                  {"Edit3", "Label8", "Frequency, Hz"},
                  {"Edit7", "Label9", "Phase, degree"},
                  {"Edit8", "Label10", "Duty Cycle, %"}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.edit);
        auto *edit = Find<QLineEdit>(page, f.edit);
        auto *label = Find<QLabel>(page, f.label);
        ASSERT_TRUE(edit->isVisible());
        ASSERT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), f.caption);
    }

    // An AC wave of 37.5 Hz over 80 ms, typed with a point and then with a comma.
    QTest::mouseClick(Find<QRadioButton>(Find<QWidget>(page, "RadioGroup1"), "Item1"), Qt::LeftButton, {},
                      QPoint(8, 8));
    const auto type = [&](const char *edit, const char *text) {
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QLineEdit>(page, edit)));
        TypeInto(page, edit, text);
        KeyToFocus(Qt::Key_Return);
    };
    ASSERT_NO_FATAL_FAILURE(type("Edit2", "100"));
    ASSERT_NO_FATAL_FAILURE(type("Edit9", "80"));
    auto *chart = Find<QCustomPlot>(page, "ChartCurrent");
    QCPGraph *current = chart->graph(chart->graphCount() - 1);
    const auto drawn = [&](const char *frequency) {
        type("Edit3", frequency);
        ClickButton(page, "BitBtnChart");
        std::vector<std::pair<double, double>> points;
        for (auto it = current->data()->constBegin(); it != current->data()->constEnd(); ++it)
            points.emplace_back(it->key, it->value);
        return points;
    };
    const auto withPoint = drawn("37.5");
    const auto withComma = drawn("37,5");
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    ASSERT_GT(withPoint.size(), 20u);
    EXPECT_EQ(withComma, withPoint);
    // The die takes the forward half-waves: one hump of current per period.
    int humps = 0;
    for (std::size_t i = 0; i < withComma.size(); ++i)
        humps += withComma[i].second > 1e-9 && (i == 0 || withComma[i - 1].second <= 1e-9) ? 1 : 0;
    EXPECT_EQ(humps, 3) << "three periods of 37.5 Hz in 80 ms";

    ASSERT_TRUE(window.SaveProject());
    const std::string saved = ReadFile(project);
    const std::string linking = saved.substr(saved.find("%LedLinking"));
    EXPECT_NE(linking.find("|c=0;a=100;w=37,5;"), std::string::npos) << linking;
    const beamrun_testing::Run run =
        beamrun_testing::RunBeamrun({"--no-progress", "--Nray=2000", "--threads=1", project});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
}

// At every size of the system font and for every waveform type, each label of
// the Current page is whole and clear of every other control, 10 pixels left of
// its field and on its row; the fields keep their places as the type changes;
// the list of blocks beside them shows each name whole.
TEST_P(CircuitTabsAtFontSize, TheCurrentPagesLabelsStayWholeBesideTheirFields) {
    // A common screen's window.
    window.resize(1920, 1040);
    QApplication::processEvents();
    QWidget *panel = Find<QWidget>(page, "TabSheet2");
    ASSERT_TRUE(panel->isVisible());
    const std::pair<const char *, const char *> fields[] = {
        {"Edit1", "Label3"}, {"Edit2", "Label7"}, {"Edit3", "Label8"}, {"Edit7", "Label9"}, {"Edit8", "Label10"}};
    std::vector<QRect> placed;
    for (const char *type : {"Item0", "Item1", "Item2"}) {
        SCOPED_TRACE(type);
        QTest::mouseClick(Find<QRadioButton>(Find<QWidget>(page, "RadioGroup1"), type), Qt::LeftButton, {},
                          QPoint(8, 8));
        QApplication::processEvents();
        ExpectLabelsWholeAndClear(panel);
        std::vector<QRect> now;
        for (const auto &[editName, labelName] : fields) {
            SCOPED_TRACE(editName);
            auto *edit = Find<QLineEdit>(page, editName);
            auto *label = Find<QLabel>(page, labelName);
            now.push_back(edit->geometry());
            if (!edit->isVisible())
                continue;
            ASSERT_TRUE(label->isVisible());
            ASSERT_EQ(label->parentWidget(), edit->parentWidget());
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << "not clipped";
            EXPECT_EQ(label->geometry().right() + 1, edit->x() - 10);
            EXPECT_LE(std::abs(label->geometry().center().y() - edit->geometry().center().y()), 1);
        }
        if (!placed.empty()) {
            EXPECT_EQ(now, placed);
        }
        placed = now;
    }
    // The list of blocks beside them shows each block's name whole.
    auto *blocks = Find<QListWidget>(page, "ListBoxBlocks");
    ASSERT_TRUE(blocks->isVisible());
    ASSERT_GT(blocks->count(), 0);
    EXPECT_FALSE(blocks->horizontalScrollBar()->isVisible());
    for (int row = 0; row < blocks->count(); ++row)
        EXPECT_GE(blocks->viewport()->width() - blocks->visualItemRect(blocks->item(row)).x(),
                  blocks->fontMetrics().horizontalAdvance(blocks->item(row)->text()))
            << blocks->item(row)->text().toStdString();
}
INSTANTIATE_TEST_SUITE_P(SystemFontPoints, CircuitTabsAtFontSize, ::testing::Values(9, 13, 18));

// The Circuit page's run hands the solver the project's user functions and LED
// types with the circuit: an LED type whose peak wavelength is a user function
// runs, and one the run cannot use is refused in the words Check and the lamp's
// run give, naming the diode that uses it, by the page's run and by beamrun's
// circuit run alike, after the warning of a broken type no diode names (the
// run once ended with no spectrum and no word, or dropped that warning).
TEST_F(CircuitTabs, TheRunTakesTheProjectsFunctionsAndLedTypes) {
    std::string text = ReadFile(project);
    const std::string empty = "Text=7;Spectrum\r\nVariables=wl;T;I;\r\nFunctions=0;\r\n";
    ASSERT_NE(text.find(empty), std::string::npos);
    text.replace(text.find(empty), empty.size(),
                 "Text=7;Spectrum\r\nVariables=wl;T;I;\r\nFunctions=1;\r\n#FUNCTION\r\nName=W\r\nBody=450+0*T\r\n#END\r\n");
    // A second LED type no diode names, its peak wavelength a function the list lacks.
    const std::string list = "%LED\nVersion=3;\nN=1;\n";
    const std::size_t types = text.find(list);
    ASSERT_NE(types, std::string::npos);
    const std::size_t from = text.find("Name=RoyalBlue;", types), to = text.find("%END", types);
    std::string spare = text.substr(from, to - from);
    spare.replace(0, 15, "Name=Spare;");
    spare.replace(spare.find("WlMax=450;"), 10, "WlMax=#Gone;");
    std::string withSpare = text;
    withSpare.insert(to, spare);
    withSpare.replace(types, list.size(), "%LED\nVersion=3;\nN=2;\n");
    const std::string spareWarning =
        "LED Spare: Function with name #Gone not found. No die uses the LED type: the run leaves it out.";
    const struct {
        const char *stored, *edited;
        bool spare;
        std::string refusal;
    } cases[] = {
        {"WlMax=450;", "WlMax=#W;", false, ""},
        {"WlMax=450;", "WlMax=#Nowhere;", false, "LED RoyalBlue: Function with name #Nowhere not found."},
        {"WlMax=450;", "WlMax=#Nowhere;", true, "LED RoyalBlue: Function with name #Nowhere not found."},
        {"IvDesc=2;", "IvDesc=9;", true, "LED RoyalBlue: Invalid type of characteristic description."},
        {"2.95 200 206.5 0.35", "2.95 20 206.5 0.35", true,
         "Diod 'RoyalBlue' iv-characteristic is not monotonic for T=300."},
    };
    const std::string file = folder.File("functions.kvr");
    // Choosing the circuit's mode is an edit: the next open drops it.
    dialogs.answer = MrNo;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.edited) + (c.spare ? " with the spare" : ""));
        std::string edited = c.spare ? withSpare : text;
        const std::size_t at = edited.find(c.stored, types);
        ASSERT_NE(at, std::string::npos);
        edited.replace(at, std::string(c.stored).size(), c.edited);
        WriteFile(file, edited);
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        page = ShowPage(window, 9, "TFormTest");
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
        messages.boxes.clear();
        WhenModal([](QWidget *dialog) { ClickButton(dialog, "BitBtn3"); });
        ClickButton(page, "BitBtn10");
        std::vector<std::string> boxes;
        if (c.spare)
            boxes.push_back(spareWarning);
        // The circuit's own run has no dice: it names the diode that uses the type.
        const std::string circuitRefusal = c.refusal + " The diode (ID=3) of the driving circuit uses the LED type.";
        if (c.refusal.empty()) {
            ASSERT_EQ(messages.boxes.size(), 1u);
            EXPECT_EQ(messages.boxes[0].rfind("Calculation time: ", 0), 0u) << messages.boxes[0];
        } else {
            boxes.push_back("Error: " + circuitRefusal);
            EXPECT_EQ(messages.boxes, boxes);
        }
        const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", "--circuit", file});
        EXPECT_EQ(run.status, c.refusal.empty() ? 0 : 1) << run.output;
        if (!c.refusal.empty()) {
            const std::size_t failed = run.output.find("\nError: " + circuitRefusal + "\n");
            EXPECT_NE(failed, std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Error: ", failed + 1), run.output.find("Error: " + circuitRefusal, failed + 1))
                << "one refusal line\n" << run.output;
            EXPECT_NE(run.output.find("\nThe run failed: " + circuitRefusal + "\n"), std::string::npos)
                << run.output;
            const std::size_t warned = run.output.find("\nWarning: " + spareWarning + "\n");
            EXPECT_EQ(warned != std::string::npos, c.spare) << run.output;
            EXPECT_TRUE(warned == std::string::npos || warned < failed) << run.output;
        }
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        boxes.clear();
        if (c.spare)
            boxes.push_back(spareWarning);
        if (!c.refusal.empty())
            boxes.push_back(c.refusal);
        EXPECT_EQ(messages.boxes, boxes);
    }
    messages.boxes.clear();
}

// An LED type that only a plain diode of the circuit names, no die: the
// circuit takes the diode's curve from it. Where the circuit runs (its own run
// on the page and in beamrun, and the lamp's run when the circuit drives the
// dice) a fault of the type refuses, naming the diode; where it does not (the
// currents set by hand) the lamp's run leaves the type out with a warning that
// names the diode the circuit's own run refuses, and Check says what the
// lamp's run says. A sound type runs everywhere and lights the diode; a type
// missing from the list is refused by Check with a box, and by the page's run
// before the solver could name a line of its private copy.
TEST_F(CircuitTabs, AnLedTypeOnlyADiodeNamesIsUsedWhereverTheCircuitRuns) {
    std::string text = ReadFile(project);
    // The type Spare, a copy of RoyalBlue.
    const std::string list = "%LED\nVersion=3;\nN=1;\n";
    const std::size_t types = text.find(list);
    ASSERT_NE(types, std::string::npos);
    const std::size_t from = text.find("Name=RoyalBlue;", types), to = text.find("%END", types);
    std::string spare = text.substr(from, to - from);
    spare.replace(0, 15, "Name=Spare;");
    text.insert(to, spare);
    text.replace(types, list.size(), "%LED\nVersion=3;\nN=2;\n");
    // A branch of its own across the supply: a resistor and a plain diode
    // (element 4, no LED, forward from the supply's node) through a new node.
    const std::string nodes = "3 8.0000e-01 6.0000e-01 0\n3\n";
    ASSERT_NE(text.find(nodes), std::string::npos);
    text.replace(text.find(nodes), nodes.size(), "3 8.0000e-01 6.0000e-01 0\n4 8.0000e-01 4.0000e-01 0\n5\n");
    text.replace(text.find("%Electric\nVersion=6\n3\n"), 22, "%Electric\nVersion=6\n4\n");
    const std::string led = "3 1 3  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n";
    ASSERT_NE(text.find(led), std::string::npos);
    const std::string diode = "4 4 2  3 1 2 0 1 c=Spare\n";
    text.insert(text.find(led) + led.size(), diode + "A= W= F= R=\n5 1 4  1 1 2 0 1 c=10\nA= W= F= R=\n");

    const std::string fault = "LED Spare: Function with name #Gone not found.";
    const std::string refusal = fault + " The diode (ID=4) of the driving circuit uses the LED type.";
    const std::string warning = fault + " No die uses the LED type: the run leaves it out. The diode (ID=4) of the "
                                        "circuit uses it: the circuit's own run refuses it.";
    const std::string ghost = "Invalid diod (ID=4): its LED type \"Ghost\" is not in section %LED.";
    const struct {
        const char *name;
        bool broken;
        bool missing;
        int currentSettings;
    } cases[] = {{"sound, the circuit drives", false, false, 1},
                 {"broken, the circuit drives", true, false, 1},
                 {"broken, currents by hand", true, false, 0},
                 {"missing, the circuit drives", false, true, 1}};
    const std::string file = folder.File("diode.kvr");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string edited = text;
        edited.replace(edited.find("CurrentSettings=0;"), 18,
                       "CurrentSettings=" + std::to_string(c.currentSettings) + ";");
        if (c.broken) {
            const std::size_t at = edited.find("WlMax=450;", edited.find("Name=Spare;"));
            ASSERT_NE(at, std::string::npos);
            edited.replace(at, 10, "WlMax=#Gone;");
        }
        // The file's own line of the diode, as the runs that read the file name it.
        const std::size_t diodeAt = edited.find(diode);
        const std::string diodeLine = std::to_string(std::count(edited.begin(), edited.begin() + diodeAt, '\n') + 1);
        if (c.missing)
            edited.replace(diodeAt, diode.size(), "4 4 2  3 1 2 0 1 c=Ghost\n");
        const std::string fileGhost =
            "Invalid diod (ID=4). Section %Electric, line " + diodeLine + ": its LED type \"Ghost\" is not in section %LED.";
        WriteFile(file, edited);
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        page = ShowPage(window, 9, "TFormTest");
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(Find<QRadioButton>(page, "RadioButtonCircuit")->isChecked(), c.currentSettings == 1);
        const bool drives = c.currentSettings == 1;
        const bool refused = (c.broken && drives) || c.missing;

        // Check weighs the type as the lamp's run does.
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        std::vector<std::string> boxes;
        if (c.broken)
            boxes.push_back(drives ? refusal : warning);
        if (c.missing)
            boxes.push_back(ghost);
        EXPECT_EQ(messages.boxes, boxes);
        EXPECT_EQ(window.statusBar()->currentMessage(),
                  refused ? "The project did not pass the check." : "The project passed the check.");

        // The page's run: the circuit runs, whatever drives the dice.
        messages.boxes.clear();
        if (!c.missing)
            WhenModal([](QWidget *dialog) { ClickButton(dialog, "BitBtn3"); });
        ClickButton(page, "BitBtn10");
        if (c.broken || c.missing) {
            EXPECT_EQ(messages.boxes, std::vector<std::string>{"Error: " + (c.missing ? ghost : refusal)});
        } else {
            ASSERT_EQ(messages.boxes.size(), 1u);
            EXPECT_EQ(messages.boxes[0].rfind("Calculation time: ", 0), 0u) << messages.boxes[0];
        }
        messages.boxes.clear();

        const beamrun_testing::Run circuit = beamrun_testing::RunBeamrun({"--no-progress", "--circuit", file});
        EXPECT_EQ(circuit.status, c.broken || c.missing ? 1 : 0) << circuit.output;
        if (c.broken || c.missing) {
            EXPECT_NE(circuit.output.find("\nThe run failed: " + (c.missing ? fileGhost : refusal) + "\n"),
                      std::string::npos)
                << circuit.output;
        } else {
            // The diode conducts: its curve from Spare carries current and gives light.
            const std::string report = ReadFile(folder.File("diode_circuit.txt"));
            EXPECT_EQ(report.find("reverse voltage"), std::string::npos) << report;
            const std::size_t power = report.find("ID=  4: Full Power =");
            ASSERT_NE(power, std::string::npos) << report;
            EXPECT_GT(std::stod(report.substr(power + 20, 8)), 0.1) << report;
            const std::size_t light = report.find("ID=  4: Light Power=");
            ASSERT_NE(light, std::string::npos) << report;
            EXPECT_GT(std::stod(report.substr(light + 20, 8)), 0.01) << report;
        }

        const beamrun_testing::Run lamp =
            beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=2000", file});
        if (refused) {
            EXPECT_NE(lamp.status, 0) << lamp.output;
            EXPECT_NE(lamp.output.find("The run failed: " + (c.missing ? fileGhost : refusal)), std::string::npos)
                << lamp.output;
            EXPECT_EQ(lamp.output.find("No die uses the LED type"), std::string::npos) << lamp.output;
        } else {
            EXPECT_EQ(lamp.status, 0) << lamp.output;
            EXPECT_NE(lamp.output.find("Luminous flux:"), std::string::npos) << lamp.output;
            EXPECT_EQ(lamp.output.find("Warning: " + warning) != std::string::npos, c.broken) << lamp.output;
        }
    }
}

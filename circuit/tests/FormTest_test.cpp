/*
 * Works the circuit page with clicks, as a user would, and checks the widgets, the circuit model
 * and the count of changes behind them. The CircuitPage tests open the page with ShowEditor,
 * through the loaded library or on a module of their own; the FormFixture tests build the form
 * directly on a module whose ini file lies in a temporary folder. Widgets are found by object
 * name, so a renamed widget fails at run time, not at compile time. A modal dialog blocks the
 * click that opens it, so its answer is queued before that click; message boxes are read from
 * DialogCapture.
 */
#include "circuit/ElectricExports.h"
#include "circuit/WText.h"
#include "circuit/tests/DialogCapture.h"
#include "outside/comm/CommExports.h"
#include "circuit/ui/ElectricModule.h"
#include "circuit/ui/FormResults.h"
#include "circuit/ui/FormTest.h"
#include "circuit/ui/FormVariables.h"
#include "circuit/ui/Pictures.h"
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <qcustomplot.h>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QToolButton>

namespace {

const std::string BinDir = LUCIDRA_BIN_DIR;
// Adjacent literals join into one, and those without a prefix take the u of the first, so the
// whole path is UTF-16.
const std::u16string Example = u"" LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

// A missing widget is reported by its name and null is returned. EXPECT_NE is used because the
// ASSERT macros return nothing and so do not compile in a function that returns a value.
template <typename W = QWidget>
W *Find(QWidget &root, const char *name) {
    W *widget = root.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Copies the texts out of the list, so a snapshot taken before an edit can still be compared after
// the list has changed.
QStringList Entries(QWidget &root) {
    QStringList entries;
    QListWidget *list = Find<QListWidget>(root, "ListBox1");
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

// fx and fy are fractions of the canvas counted from its top left corner, so a click keeps its
// relative place at any size: 0.8 and 0.2 on a box of 500 by 400 give pixel (400, 80).
void ClickCanvas(QWidget &root, double fx, double fy) {
    QWidget *box = Find(root, "PaintBox1");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(int(box->width() * fx), int(box->height() * fy)));
}

// Answers the temperature dialog that the next run opens.
void AnswerRunDialog(bool run) {
    // The zero timer fires when an event loop next runs, which is meant to be the dialog's own, so
    // this must be called before the click that opens the dialog. Running events in between would
    // fire it with no dialog active. The flag is captured by value because the function has
    // returned by then.
    QTimer::singleShot(0, [run] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton *>(run ? "BitBtn3" : "BitBtn1"), Qt::LeftButton);
    });
}

}  // namespace

// Through the real library in a plain host page: the page docks and fills it, an
// element drawn by two clicks reaches the list, undo and redo step it, and every
// edit counts; closing leaves no window behind.
TEST(CircuitPage, DrawUndoRedoAndCountThroughTheLibrary) {
    platform::SharedLibrary library;
    ASSERT_TRUE(library.Load(BinDir + "/libElectric.so"));
    auto count = library.Function<ElGetNChangesFn>("ElGetNChanges");
    // Clearing the model before the page opens gives the zero count that is expected once the page
    // stands.
    library.Function<ElClearFn>("ElClear")();
    QWidget host;
    host.resize(1000, 650);
    host.show();
    library.Function<ElShowEditorFn>("ElShowEditor")(&host, &host);
    // The symbol is the address of the variable that holds the form, not the form itself. Keeping
    // that address lets the test see the variable change: it equals the form while the page is
    // open and is null after ElCloseEditor.
    void *const *formVariable = static_cast<void *const *>(library.Symbol("_FormTest"));
    QWidget *form = host.findChild<QWidget *>("TFormTest");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(*formVariable, form);
    QApplication::processEvents();
    EXPECT_EQ(form->size(), host.size());
    EXPECT_EQ(count(), 0);
    // The results window floats: a tool window of its own that Comm knows.
    auto *results = static_cast<QWidget *>(*static_cast<void *const *>(library.Symbol("_Form1")));
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isWindow() && (results->windowFlags() & Qt::Tool));
    platform::SharedLibrary comm;
    ASSERT_TRUE(comm.Load(BinDir + "/libComm.so"));
    std::int32_t x = 0, y = 0;
    EXPECT_EQ(comm.Function<CmGetWindowXYFn>("CmGetWindowXY")(results, &x, &y), 1);

    QTest::mouseClick(Find(*form, "RadioButtonCircuit"), Qt::LeftButton);
    EXPECT_EQ(Find<QStackedWidget>(*form, "PageControl1")->currentWidget(), Find(*form, "TabSheet1"));
    // Switching to the circuit tab is counted as a change by itself, so the later checks compare
    // with a count taken after drawing rather than with zero.
    EXPECT_EQ(count(), 1);

    const QStringList before = Entries(*form);
    QTest::mouseClick(Find(*form, "BitBtnRes"), Qt::LeftButton);
    // Both clicks share x = 0.8, so the resistor stands upright, from a fifth of the canvas height
    // down to seven tenths.
    ClickCanvas(*form, 0.8, 0.2);
    ClickCanvas(*form, 0.8, 0.7);
    const QStringList drawn = Entries(*form);
    ASSERT_EQ(drawn.size(), before.size() + 1);
    EXPECT_TRUE(drawn.last().contains("R=")) << drawn.last().toStdString();
    const int afterDrawing = count();
    EXPECT_GT(afterDrawing, 1);

    auto *undo = Find<QToolButton>(*form, "BitBtnUndo");
    auto *redo = Find<QToolButton>(*form, "BitBtnRedo");
    ASSERT_TRUE(undo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_EQ(Entries(*form).size(), before.size());
    ASSERT_TRUE(redo->isEnabled());
    QTest::mouseClick(redo, Qt::LeftButton);
    EXPECT_EQ(Entries(*form), drawn);
    // Undo and redo each add one to the count instead of cancelling out, although the list ends as
    // it was after drawing.
    EXPECT_EQ(count(), afterDrawing + 2);

    library.Function<ElClearFn>("ElClear")();
    EXPECT_EQ(count(), 0);
    // The snapshot was taken before anything was drawn, so it doubles as the list of an empty
    // project.
    EXPECT_EQ(Entries(*form), before);
    EXPECT_FALSE(undo->isEnabled()) << "a new project has no way back";
    EXPECT_TRUE(Find<QRadioButton>(*form, "RadioButtonCurrent")->isChecked());
    EXPECT_EQ(Find<QStackedWidget>(*form, "PageControl1")->currentWidget(), Find(*form, "TabSheet2"));

    library.Function<ElCloseEditorFn>("ElCloseEditor")();
    EXPECT_EQ(*formVariable, nullptr);
    EXPECT_EQ(host.findChild<QWidget *>("TFormTest"), nullptr);
    // The results window is a top-level window and need not be a child of the host, so a search
    // through the host could miss it; hence the walk over all widgets of the application.
    for (QWidget *widget : QApplication::allWidgets())
        EXPECT_NE(widget->objectName(), "TForm1") << "the results go with the page";
    EXPECT_EQ(count(), 0) << "the model outlives the page";
}

// The order of the members matters. The ini path must be set after the module exists and before
// the form is built, because the form reads that file as it opens. Members are destroyed in
// reverse, so the form is closed while the module and the temporary folder still exist, and the
// file it writes then has a place to go.
struct FormFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(capture.Ready());
        form.resize(1000, 650);
        form.show();
    }
    // The settings go to a file of the test's own.
    struct IniInFolder {
        // Holds nothing itself; as a member it only makes an assignment run between the
        // construction of the module and that of the form.
        IniInFolder(ElectricModule &module, const QTemporaryDir &folder) {
            module.iniFile = QDir(folder.path()).filePath("casedeck.ini").toStdString();
        }
    };
    QTemporaryDir folder;
    // The path names a program in the folder of the built libraries. The tests that run without
    // Comm give a path in a temporary folder instead.
    ElectricModule module{BinDir + "/casedeck"};
    IniInFolder ini{module, folder};
    TFormTest form{module};
    DialogCapture capture;
};

// Grid mesh, picture size and zoom as the settings panel shows and reads them;
// a refused value keeps the old one.
TEST_F(FormFixture, SettingsAndZoom) {
    // Set before ShowSettings, which fills the fields from the canvas. A step of 1/40 shows as 4
    // in the spin box and 40 in the field; going to 5 doubles the mesh to 80, so the step becomes
    // 1/80 = 0.0125.
    module.canvas.gridStep = 1.0 / 40;
    form.ShowSettings();
    EXPECT_EQ(Find<QSpinBox>(form, "UpDown2")->value(), 4);
    EXPECT_EQ(Find<QLineEdit>(form, "Edit5")->text(), "40");
    Find<QSpinBox>(form, "UpDown2")->setValue(5);
    EXPECT_EQ(Find<QLineEdit>(form, "Edit5")->text(), "80");
    EXPECT_DOUBLE_EQ(module.canvas.gridStep, 0.0125);
    // The picture size is twice the value of the spin box: 7 gives 14.
    Find<QSpinBox>(form, "UpDown3")->setValue(7);
    EXPECT_EQ(module.canvas.pictureSize, 14);

    // Zero is the nearest value that is not positive. ReadSettings returns false, shows one box
    // that names the field, and leaves the line width at 2.
    Find<QLineEdit>(form, "Edit4")->setText("0");
    EXPECT_FALSE(form.ReadSettings());
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].text, u"Line Width - positive value.");
    EXPECT_EQ(module.canvas.lineWidth, 2);

    const double scale = module.canvas.scale;
    // The model point under the middle pixel is read before zooming in and again after zooming
    // back out. It must come out the same, so a plus and a minus together neither rescale nor
    // shift the view.
    const int cx = module.canvas.canvasWidth / 2, cy = module.canvas.canvasHeight / 2;
    double x0, y0, x1, y1;
    module.canvas.PixelToModel(cx, cy, x0, y0);
    QTest::mouseClick(Find(form, "BitBtnPlus"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(module.canvas.scale, scale * 1.25);
    QTest::mouseClick(Find(form, "BitBtnMinus"), Qt::LeftButton);
    module.canvas.PixelToModel(cx, cy, x1, y1);
    EXPECT_DOUBLE_EQ(module.canvas.scale, scale);
    EXPECT_NEAR(x1, x0, 1e-9);
    EXPECT_NEAR(y1, y0, 1e-9);
}

// While the solver runs only Stop answers, and it sets the circuit's stop flag.
TEST_F(FormFixture, ARunLeavesOnlyStop) {
    QTest::mouseClick(Find(form, "RadioButtonCircuit"), Qt::LeftButton);
    // The run state is switched by hand, without a solver, so the enabled widgets can be checked
    // at leisure. The names sample the tools, the list, the canvas, the mode switch and an input
    // field.
    form.EnableRun(false);
    for (const char *name : {"BitBtnRes", "BitBtnDelete", "BitBtnUndo", "BitBtnLoad", "BitBtn10", "BitBtnLink",
                             "ListBox1", "PaintBox1", "RadioButtonCurrent", "EditStep"})
        EXPECT_FALSE(Find(form, name)->isEnabled()) << name;
    form.ShowWaitPanel(true);
    QWidget *stop = Find(form, "BitBtn1");
    ASSERT_TRUE(stop->isVisible() && stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(module.net.stop);
    form.EnableRun(true);
    EXPECT_TRUE(Find(form, "BitBtnRes")->isEnabled());
}

// The example's circuit through the real solver library: the temperature dialog,
// the timing box and the results; a time field that is no number stops the run
// before its dialog.
TEST_F(FormFixture, RunsTheExampleCircuit) {
    // Two sections of one file are read: the LED types go to the LED library and the circuit to
    // the module.
    ASSERT_TRUE(module.libs.led.LoadFromFile(Example, u"%LED"));
    ASSERT_TRUE(module.LoadFromFile(Example, u"%Electric"));
    QTest::mouseClick(Find(form, "RadioButtonCircuit"), Qt::LeftButton);
    auto *step = Find<QLineEdit>(form, "EditStep");
    Find<QLineEdit>(form, "EditTime")->setText("10");
    step->setText("abc");
    // No answer is queued for this click, so a temperature dialog opened here would block the
    // test. The single box therefore shows that the time fields are checked first.
    QTest::mouseClick(Find(form, "BitBtn10"), Qt::LeftButton);
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].text, u"Time step, ms: must be a number.");
    EXPECT_FALSE(module.net.results.HasSeries());

    // A decimal comma is accepted: "0,1" is stored as 0.1 ms, as the check of timeStepMs below
    // shows.
    step->setText("0,1");
    // Drops the box about the time step, so that the one counted after the run can only be the
    // timing box.
    capture.boxes.clear();
    AnswerRunDialog(true);
    QTest::mouseClick(Find(form, "BitBtn10"), Qt::LeftButton);
    ASSERT_EQ(capture.boxes.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix; the time that follows differs from run to run.
    EXPECT_EQ(capture.boxes[0].text.rfind(u"Calculation time: ", 0), 0u) << ToU8(capture.boxes[0].text);
    EXPECT_TRUE(module.net.results.HasSeries());
    // 10 ms in steps of 0.1 ms make 100 steps, and the starting instant adds one more point,
    // giving 101.
    EXPECT_EQ(module.net.results.T, 101) << "0 to 10 ms by 0.1 ms";
    EXPECT_DOUBLE_EQ(module.canvas.run.timeStepMs, 0.1);
    EXPECT_FALSE(form.Running());
    EXPECT_TRUE(Find(form, "BitBtn10")->isEnabled());
    EXPECT_FALSE(Find(form, "PanelWait")->isVisible());

    // The results window: the report in front, the light and the spectrum filled.
    TForm1 *results = form.Results();
    ASSERT_TRUE(results->isVisible());
    EXPECT_EQ(_Form1, results);
    EXPECT_EQ(results->ActivePage(), TForm1::Result);
    for (int page : {TForm1::LedPower, TForm1::Spectrum, TForm1::Result})
        EXPECT_TRUE(results->PageVisible(page)) << page;
    const QString report = results->findChild<QPlainTextEdit *>("Memo1")->toPlainText();
    // The light power curve ends at the report's figure, in watts.
    const QRegularExpressionMatch light = QRegularExpression(R"(Light Power: (\S+) W)").match(report);
    ASSERT_TRUE(light.hasMatch()) << report.toStdString();
    const QCPGraph *power = results->findChild<QCustomPlot *>("Chart4")->graph(0);
    ASSERT_GT(power->dataCount(), 0);
    // The last point of the curve is compared with the printed figure within 5 percent of that
    // figure: a report of 2 W would allow 1.9 to 2.1.
    EXPECT_NEAR(power->data()->at(power->dataCount() - 1)->value, light.captured(1).toDouble(),
                0.05 * light.captured(1).toDouble());
    // The LED's entry shows its curves: a current through it, a voltage never below zero.
    QListWidget *list = Find<QListWidget>(form, "ListBox1");
    const auto led = list->findItems("Diode=", Qt::MatchContains);
    ASSERT_FALSE(led.isEmpty());
    // visualItemRect answers in the coordinates of the viewport, so the click must go to the
    // viewport and not to the list around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(led[0]).center());
    auto *chart1 = results->findChild<QCustomPlot *>("Chart1");
    const QCPGraph *voltage = chart1->graph(0);
    ASSERT_EQ(voltage->dataCount(), 101);
    for (const QCPGraphData &point : *voltage->data())
        EXPECT_GE(point.value, 0);
    // Point 50 lies halfway through the run, at 50 × 0.1 = 5 ms. The absolute value is taken so
    // that the check holds whichever sign the current has.
    EXPECT_GT(std::abs(results->findChild<QCustomPlot *>("Chart2")->graph(0)->data()->at(50)->value), 100) << "mA";
    EXPECT_EQ(results->ActivePage(), TForm1::Result) << "the page in front stays";

    // Closing only hides; the next run shows it again.
    EXPECT_FALSE(results->close());
    EXPECT_FALSE(results->isVisible());
    // The window object outlives its closing, so both pointers stay usable for the next run.
    EXPECT_EQ(_Form1, results);
    AnswerRunDialog(true);
    QTest::mouseClick(Find(form, "BitBtn10"), Qt::LeftButton);
    EXPECT_TRUE(results->isVisible());
    // A window of its own: it leaves with the page (another tab of the host).
    form.hide();
    EXPECT_FALSE(results->isVisible());
}

// A double click on an element's entry opens its dialog; OK stores the value as
// one history state and one change.
TEST_F(FormFixture, ElementDialogFromTheList) {
    ASSERT_TRUE(module.LoadFromFile(Example, u"%Electric"));
    QTest::mouseClick(Find(form, "RadioButtonCircuit"), Qt::LeftButton);
    auto *list = Find<QListWidget>(form, "ListBox1");
    const QList<QListWidgetItem *> resistors = list->findItems("R=5.6", Qt::MatchContains);
    ASSERT_EQ(resistors.size(), 1);
    // The rectangle is kept rather than the item, so both clicks hit the same row even if the list
    // is refilled between them.
    const QRect row = list->visualItemRect(resistors[0]);
    const int changes = module.NChanges();
    // The timer has to outlast the single click, which only selects and runs no event loop, and
    // fire inside the dialog that the double click opens.
    QTimer::singleShot(0, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "TFormElement");
        dialog->findChild<QComboBox *>("ComboBoxValue")->setEditText("100");
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtn5"), Qt::LeftButton);
    });
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(Entries(form).join(";").contains("R=100")) << Entries(form).join(";").toStdString();
    EXPECT_EQ(module.NChanges(), changes + 1);
    QTest::mouseClick(Find(form, "BitBtnUndo"), Qt::LeftButton);
    EXPECT_TRUE(Entries(form).join(";").contains("R=5.6"));
    QTest::mouseClick(Find(form, "BitBtnRedo"), Qt::LeftButton);
    EXPECT_TRUE(Entries(form).join(";").contains("R=100"));
}

// Colours: Apply repaints the canvas (grid dots stay black), Cancel keeps what was
// applied, and closing the page writes them to a new ini file that the next page
// reads.
TEST_F(FormFixture, ColoursApplyCancelAndSurviveARestart) {
    QTest::mouseClick(Find(form, "RadioButtonCircuit"), Qt::LeftButton);
    QTest::mouseClick(Find(form, "BitBtn8"), Qt::LeftButton);
    // This dialog does not block the click that opens it and is a child of the page, so it is
    // driven directly, without a timer.
    QWidget *dialog = form.findChild<QWidget *>("TFormColor");
    ASSERT_NE(dialog, nullptr);
    auto *background = dialog->findChild<QComboBox *>("ColorBoxBackGround");
    background->setCurrentIndex(background->findText("Navy"));
    QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtn3"), Qt::LeftButton);
    // The canvas keeps colours with blue in the high byte, while QRgb has red there. Navy is
    // therefore 0x800000 in the setting and 0x000080 in the pixels counted below.
    EXPECT_EQ(module.canvas.backgroundColor, 0x800000u);
    const QImage &screen = module.canvas.screen;
    ASSERT_FALSE(screen.isNull());
    int navy = 0, black = 0;
    // Every second row is read, so a quarter of all pixels is half of those looked at: on 600 by
    // 400, 120000 pixels are read and more than 60000 must be navy.
    for (int y = 0; y < screen.height(); y += 2)
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb p = screen.pixel(x, y) & 0xFFFFFF;
            navy += p == 0x000080;
            black += p == 0;
        }
    EXPECT_GT(navy, screen.width() * screen.height() / 4);
    EXPECT_GT(black, 0) << "grid dots";
    QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtn2"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(form.findChild<QWidget *>("TFormColor"), nullptr);
    EXPECT_EQ(module.canvas.backgroundColor, 0x800000u) << "Cancel keeps the applied colour";

    const std::string iniPath = module.iniFile;
    // Neither Apply nor Cancel has written the file; it appears only when a page closes, which the
    // block below brings about.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(iniPath)));
    {
        ElectricModule again(BinDir + "/casedeck");
        again.iniFile = iniPath;
        // Held by pointer so that the page can be destroyed at a chosen moment while its module
        // lives on. The colour is set after construction, since the form reads the ini file then,
        // and must reach the file through the closing.
        auto first = std::make_unique<TFormTest>(again);
        again.canvas.backgroundColor = 0x123456;
        first.reset();
        ASSERT_TRUE(QFile::exists(QString::fromStdString(iniPath)));
        // A module of its own shares no memory with the first, so the colour can have come only
        // from the file.
        ElectricModule restarted(BinDir + "/casedeck");
        restarted.iniFile = iniPath;
        TFormTest second(restarted);
        EXPECT_EQ(restarted.canvas.backgroundColor, 0x123456u);
        EXPECT_EQ(restarted.linkGeometry.width, 650);
    }
}

// Tool-button hints appear at the timer step: the colour button's up and left of
// the pointer, the select button's below and right; leaving hides them.
TEST_F(FormFixture, ToolButtonHints) {
    QTest::mouseClick(Find(form, "RadioButtonCircuit"), Qt::LeftButton);
    struct Case {
        const char *button;
        const char *text;
        bool upLeft;
    };
    for (const Case &c : {Case{"BitBtn8", "  Color Settings ", true}, Case{"BitBtnSelect", "  Select Object ", false}}) {
        SCOPED_TRACE(c.button);
        QWidget *button = Find(form, c.button);
        const QPoint local(5, 6);
        // The event takes the position in the button, in its window and on the screen. Sending it
        // directly spares the test from moving the real pointer, and calling TimerStep spares it
        // the wait for the timer.
        QEnterEvent enter(local, button->mapTo(button->window(), local), button->mapToGlobal(local));
        QApplication::sendEvent(button, &enter);
        form.TimerStep();
        QLabel *hint = form.HintBox();
        ASSERT_TRUE(hint->isVisible());
        EXPECT_EQ(hint->text(), c.text);
        // The pointer is mapped into the form's coordinates to compare with the hint's position.
        // With the pointer at (300, 100) and a hint of 80 by 20, the colour button's hint stands
        // at (215, 75); the select button's would stand at (315, 115).
        const QPoint pointer = button->mapTo(&form, local);
        if (c.upLeft)
            EXPECT_EQ(hint->pos(), pointer - QPoint(hint->width() + 5, hint->height() + 5));
        else
            EXPECT_EQ(hint->pos(), pointer + QPoint(15, 15));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        EXPECT_FALSE(hint->isVisible());
    }
}

// Outside the hub (no Comm beside the program) the page becomes the host's child
// and takes its size again at the next timer step.
TEST(CircuitPage, WithoutCommFollowsItsParent) {
    QTemporaryDir folder;
    ElectricModule module(QDir(folder.path()).filePath("casedeck").toStdString());
    module.iniFile = QDir(folder.path()).filePath("casedeck.ini").toStdString();
    ASSERT_FALSE(module.libs.comm.IsLoaded());
    QWidget host;
    host.resize(900, 600);
    host.show();
    module.ShowEditor(&host, &host);
    TFormTest *form = module.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), &host);
    EXPECT_EQ(form->size(), host.size());
    host.resize(1100, 700);
    form->TimerStep();
    EXPECT_EQ(form->size(), QSize(1100, 700));
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    module.CloseEditor();
    EXPECT_EQ(module.Form(), nullptr);
}

// Outside the hub the first timer step reads the LED types of "multy_led.kvr"
// and the circuit of "AutoSave.txt" from the current folder; a missing or
// unreadable file is named, and a circuit the host gave first is kept.
TEST(CircuitPage, StandAloneStartReadsTheAutoSave) {
    // elements is compared with NContacts: 3 once the example is in, 1 for the circuit the page
    // starts with. An empty box text means that no message may appear.
    struct Case {
        const char *name;
        const char *autoSave;  // "example", "garbage" or nothing
        bool loadedFirst;
        int elements;
        std::u16string box;
    };
    const Case cases[] = {{"read", "example", false, 3, u""},
                          {"missing", nullptr, false, 1, u"File AutoSave.txt not found."},
                          {"no circuit", "garbage", false, 1, u"Failed to load the circuit from AutoSave.txt."},
                          {"host's circuit kept", "garbage", true, 3, u""}};
    DialogCapture capture;
    ASSERT_TRUE(capture.Ready());
    // The current folder belongs to the whole process, so each round goes back to this one before
    // its temporary folder is removed.
    const QString previous = QDir::currentPath();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        // The example project holds LED types too, so a copy under the expected name serves as the
        // LED file.
        ASSERT_TRUE(QFile::copy(QString::fromStdU16String(Example), "multy_led.kvr"));
        ElectricModule module(QDir(folder.path()).filePath("casedeck").toStdString());
        module.iniFile = QDir(folder.path()).filePath("casedeck.ini").toStdString();
        // Dialog, LED and Sectext, but no Comm: a program of its own.
        ASSERT_TRUE(module.libs.dialog.Load(BinDir + "/libDialog.so"));
        ASSERT_TRUE(module.libs.led.Load(BinDir + "/libLED.so"));
        ASSERT_TRUE(module.libs.rw.Load(BinDir + "/libSectext.so"));
        if (c.autoSave && std::string(c.autoSave) == "example") {
            // A second module writes the circuit, so the module under test still starts without
            // one. The bare file name lands in the temporary folder because that was made the
            // current folder above.
            ElectricModule source(QDir(folder.path()).filePath("casedeck").toStdString());
            source.libs.rw.Load(BinDir + "/libSectext.so");
            ASSERT_TRUE(source.LoadFromFile(Example, u"%Electric"));
            ASSERT_TRUE(source.SaveToFile(u"AutoSave.txt", u"%NET"));
        } else if (c.autoSave) {
            QFile garbage("AutoSave.txt");
            ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
            garbage.write("no circuit here\n");
        }
        // Loaded before the page is shown, as a host would do. The garbage file then has to go
        // unmentioned, which shows that a circuit already present keeps AutoSave.txt from being
        // reported.
        if (c.loadedFirst) {
            ASSERT_TRUE(module.LoadFromFile(Example, u"%Electric"));
        }
        QWidget host;
        host.resize(900, 600);
        module.ShowEditor(&host, &host);
        // Anything shown while the page opened is dropped, so the checks see the first timer step
        // alone.
        capture.boxes.clear();
        module.Form()->TimerStep();
        EXPECT_EQ(module.net.NContacts(), c.elements);
        // Reading the files at the start is not an edit, so the count stays at zero even where a
        // circuit was loaded.
        EXPECT_EQ(module.NChanges(), 0);
        EXPECT_FALSE(module.ledTypes.empty()) << "the LED types of multy_led.kvr";
        if (c.box.empty()) {
            EXPECT_TRUE(capture.boxes.empty());
        } else {
            ASSERT_EQ(capture.boxes.size(), 1u);
            EXPECT_EQ(capture.boxes[0].text, c.box);
        }
        capture.boxes.clear();
        module.Form()->TimerStep();
        EXPECT_TRUE(capture.boxes.empty()) << "once";
        module.CloseEditor();
        QDir::setCurrent(previous);
    }
}

namespace {

// button is the one that changed with this event and held are those down after it. A left drag is
// thus a press with left in both, moves with no button but left held, and a release of left with
// nothing held.
void SendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

// Move mode: a click selects a node, a drag with the left button moves it and
// records one state; a right drag pans the view without editing.
TEST_F(FormFixture, DragANodeAndPan) {
    ASSERT_TRUE(module.LoadFromFile(Example, u"%Electric"));
    QTest::mouseClick(Find(form, "RadioButtonCircuit"), Qt::LeftButton);
    QApplication::processEvents();
    OSettings &canvas = module.canvas;
    QWidget *box = Find(form, "PaintBox1");
    // Model y grows upwards and pixel y downwards, so y is taken from the canvas height. With
    // scale 200, offsets of 10 and a height of 400, a node at (0.5, 0.25) falls on pixel (110,
    // 340).
    const auto pixel = [&](int node) {
        const ONode &n = module.net.Node(node);
        return QPoint(int(n.x * canvas.scale + canvas.offsetX), canvas.canvasHeight - int(n.y * canvas.scale + canvas.offsetY));
    };
    QTest::mouseClick(Find(form, "BitBtnMove"), Qt::LeftButton);
    const QPoint start = pixel(3);
    QTest::mouseClick(box, Qt::LeftButton, {}, start);
    ASSERT_EQ(canvas.selectedNode, 3);
    // Taken after the selecting click, so the difference below belongs to the drag alone; its two
    // moves must still leave a single state and a single change.
    const int states = canvas.historyTop, changes = module.NChanges();
    const double x0 = module.net.Node(3).x;
    SendMouse(box, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    SendMouse(box, QEvent::MouseMove, start + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    SendMouse(box, QEvent::MouseMove, start + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    SendMouse(box, QEvent::MouseButtonRelease, start + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_GT(module.net.Node(3).x, x0);
    EXPECT_EQ(canvas.historyTop, states + 1) << "one state for the whole drag";
    EXPECT_EQ(module.NChanges(), changes + 1);

    const double offsetX = canvas.offsetX;
    const QPoint empty(canvas.canvasWidth - 20, 20);
    SendMouse(box, QEvent::MouseButtonPress, empty, Qt::RightButton, Qt::RightButton);
    SendMouse(box, QEvent::MouseMove, empty - QPoint(30, 0), Qt::NoButton, Qt::RightButton);
    SendMouse(box, QEvent::MouseButtonRelease, empty - QPoint(30, 0), Qt::RightButton, Qt::NoButton);
    // Dragging 30 pixels to the left lowers the offset by 30, with one pixel allowed for rounding.
    EXPECT_NEAR(canvas.offsetX, offsetX - 30, 1.0);
    EXPECT_EQ(canvas.historyTop, states + 1) << "panning edits nothing";
    EXPECT_FALSE(canvas.panning);
}

// "Load " reads a project's circuit through the file question (cancel reads
// nothing) and counts it as an edit; the tool buttons carry their glyphs and each mode its cursor.
TEST_F(FormFixture, LoadButtonGlyphsAndCursors) {
    const QStringList before = Entries(form);
    // The file question is a replaceable function, so no file dialog opens; an empty name stands
    // for cancel.
    form.askProjectFile = [] { return QString(); };
    QTest::mouseClick(Find(form, "BitBtnLoad"), Qt::LeftButton);
    EXPECT_EQ(Entries(form), before);
    form.askProjectFile = [] { return QString::fromStdU16String(Example); };
    QTest::mouseClick(Find(form, "BitBtnLoad"), Qt::LeftButton);
    EXPECT_GT(Entries(form).size(), before.size());
    EXPECT_TRUE(Entries(form).filter("R=5.6").size() == 1) << Entries(form).join("|").toStdString();
    // The count is 1 after both clicks, so the cancelled question added nothing and the load added
    // one.
    EXPECT_EQ(module.NChanges(), 1) << "the circuit was replaced";

    for (const char *name : {"BitBtnSelect", "BitBtnRes", "BitBtnDiod", "BitBtnUndo"})
        EXPECT_FALSE(Find<QToolButton>(form, name)->icon().isNull()) << name;
    QTest::mouseClick(Find(form, "RadioButtonCircuit"), Qt::LeftButton);
    QTest::mouseClick(Find(form, "BitBtnDelete"), Qt::LeftButton);
    // The cursors are compared by the pixels of their pictures, the canvas cursor against the one
    // made for the current cursor number.
    const QImage shown = Find(form, "PaintBox1")->cursor().pixmap().toImage();
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown, CircuitCursor(module.canvas.cursorNumber).pixmap().toImage());
    EXPECT_NE(shown, CircuitCursor(0).pixmap().toImage()) << "delete mode has a cursor of its own";
}

// The delete tool with an element chosen in the list deletes it at once: one
// change, one history state, and the list follows.
TEST_F(FormFixture, DeleteToolWithASelection) {
    form.askProjectFile = [] { return QString::fromStdU16String(Example); };
    QTest::mouseClick(Find(form, "BitBtnLoad"), Qt::LeftButton);
    QTest::mouseClick(Find(form, "RadioButtonCircuit"), Qt::LeftButton);
    const QStringList before = Entries(form);
    QListWidget *list = Find<QListWidget>(form, "ListBox1");
    const auto resistor = list->findItems("R=5.6", Qt::MatchContains);
    ASSERT_EQ(resistor.size(), 1);
    // The selection must come before the tool is chosen; that is why no click on the canvas is
    // needed afterwards.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(resistor[0]).center());
    const int changes = module.NChanges();
    QTest::mouseClick(Find(form, "BitBtnDelete"), Qt::LeftButton);
    EXPECT_EQ(Entries(form).size(), before.size() - 1);
    // The example has a single resistor, so after its deletion no entry with "R=" may be left.
    EXPECT_TRUE(Entries(form).filter("R=").isEmpty());
    EXPECT_EQ(module.NChanges(), changes + 1);
    QTest::mouseClick(Find(form, "BitBtnUndo"), Qt::LeftButton);
    EXPECT_EQ(Entries(form), before);
}

// The watch tool waits in a hidden panel; in its mode a click only selects the
// element under the pointer and offers "Edit".
TEST_F(FormFixture, WatchToolInItsHiddenPanel) {
    ASSERT_TRUE(module.LoadFromFile(Example, u"%Electric"));
    QTest::mouseClick(Find(form, "RadioButtonCircuit"), Qt::LeftButton);
    QApplication::processEvents();
    auto *watch = Find<QToolButton>(form, "BitBtnWatch");
    ASSERT_EQ(watch->parentWidget()->objectName(), "PanelWatch");
    EXPECT_FALSE(watch->parentWidget()->isVisible());
    // Triggered from code, since a button in a hidden panel cannot be reached with the mouse.
    watch->click();
    OSettings &canvas = module.canvas;
    EXPECT_EQ(canvas.mode, 6);
    EXPECT_EQ(canvas.cursorNumber, 3);
    EXPECT_EQ(Find<QLabel>(form, "LabelComment")->text(), "Specify first node for watching.");
    const auto pixel = [&](int node) {
        const ONode &n = module.net.Node(node);
        return QPointF(n.x * canvas.scale + canvas.offsetX, canvas.canvasHeight - (n.y * canvas.scale + canvas.offsetY));
    };
    const int states = canvas.historyTop;
    // The point halfway between nodes 2 and 3 lies on element 2 and away from both of its ends.
    // The lambda keeps fractions, so rounding happens only once, at the midpoint.
    QTest::mouseClick(Find(form, "PaintBox1"), Qt::LeftButton, {}, ((pixel(2) + pixel(3)) / 2).toPoint());
    EXPECT_EQ(canvas.selectedElement, 2);
    EXPECT_TRUE(Find(form, "BitBtnEdit")->isEnabled());
    EXPECT_EQ(canvas.historyTop, states) << "watching edits nothing";
}

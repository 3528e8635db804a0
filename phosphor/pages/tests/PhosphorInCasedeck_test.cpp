// The phosphor and conversion pages of the build's libGlowmix.so inside the host
// shell, as a user reaches them: the tabs of the casedeck window, clicks on the
// pages' controls, then the hub's change count, Save and the saved text, Project >
// Check and the settings file the libraries share.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "phosphor/pages/tests/PhosphorPageDriving.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/FileSizeLimit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <qcustomplot.h>

#include <set>

using namespace shell_testing;
using Lines = std::vector<std::string>;

namespace {

// ShowPage takes this number together with the object name of the page's form. In these tests 7
// goes with Form_Phosphor and 8 with Form_Conversion, so the two arguments have to be changed
// together.
constexpr int PhosphorPageType = 7;
constexpr int ConversionPageType = 8;
// Start of the refusal box for the field Conc, up to and including the space after the colon. The
// tests append the reason and compare the whole text, so a changed caption, unit or separator
// fails them here. It is a std::string so that a literal can be added to it.
const std::string ConcRefusal = "Concentration, Np, 1/cm\u00b3: ";

// Looks the item up by its exact text. No match, or two items of the same name, gives
// PartiallyChecked, which equals neither Checked nor Unchecked, so a missing or doubled phosphor
// fails the comparison whichever state the test expects.
Qt::CheckState TickOf(QListWidget *list, const QString &text) {
    const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
    return items.size() == 1 ? items.front()->checkState() : Qt::PartiallyChecked;
}

// Picks a radio button by its position among the group's children, counted from 0 and not checked
// against their number. The click lands 5 pixels from the left edge at half height, on the
// indicator: a radio button ignores clicks beside its indicator and text, so the middle of a wide
// button could miss.
void ChooseDescription(QWidget *page, const char *group, int item) {
    QRadioButton *button = Find<QWidget>(page, group)->findChildren<QRadioButton *>()[item];
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
}

// The lines of a medium's block in a saved project: its name line up to "#End".
std::string MediumBlock(const std::string &saved, const std::string &name) {
    // The closing semicolon makes the whole name match: "Warm white" does not find a medium called
    // "Warm white 2". A name that is not in the file gives an empty block.
    const std::size_t from = saved.find("Name=" + name + ";");
    if (from == std::string::npos)
        return "";
    // The search for "#End" starts at the name, so the end of an earlier block is not taken. Were
    // there no "#End" after it, substr would run to the end of the text.
    return saved.substr(from, saved.find("#End", from) - from);
}

// Puts the same opening and closing around two base fixtures, the plain one and the one that is
// parameterised by font size. The base depends on the template parameter, which is why its members
// are reached through this->.
template <class Casedeck>
class PhosphorIn : public Casedeck {
  protected:
    // The window is shown first, since the tests click on real widgets, and then the example
    // project is opened. If opening fails, the fatal assertion keeps the test body from running,
    // while TearDown still runs.
    void SetUp() override {
        this->window.show();
        ASSERT_TRUE(this->window.OpenProjectFile(QString::fromStdString(this->project)));
    }
    // Many tests end with unsaved changes. The scripted answer is set to No before closing, so
    // that a question about them is answered without saving and replaces whatever answer the test
    // had set.
    void TearDown() override {
        this->dialogs.answer = MrNo;
        this->window.close();
    }
};
using PhosphorInCasedeck = PhosphorIn<ExampleCasedeck>;
using PhosphorInCasedeckAtFontSize = PhosphorIn<ExampleCasedeckAtFontSize>;

// Follows one medium through an untick, a new phosphor and a rename, going back to the conversion
// page after each step. The ticks have to stay with their phosphors while the list is refilled,
// and a new phosphor has to come in unticked.
TEST_F(PhosphorInCasedeck, AMediumsTickIsAChangeAndSurvivesEveryChangeOfThePhosphorList) {
    QWidget *conversion = ShowPage(window, ConversionPageType, "Form_Conversion");
    ASSERT_NE(conversion, nullptr);
    auto *ticks = Find<QListWidget>(conversion, "CheckListBoxPhosphors");
    ASSERT_EQ(Find<QListWidget>(conversion, "ListBoxConvNames")->currentItem()->text(), "Warm white");
    ASSERT_EQ(TickOf(ticks, "Garnet"), Qt::Checked);
    EXPECT_FALSE(window.IsModified());

    // The count is compared with its value just before the click, so the check does not depend on
    // what opening the project added to it. One click on a tick has to count as exactly one
    // change.
    const int before = libraries.getNChanges();
    ClickTick(ticks, "Garnet");
    EXPECT_EQ(TickOf(ticks, "Garnet"), Qt::Unchecked);
    EXPECT_EQ(libraries.getNChanges(), before + 1);
    EXPECT_TRUE(window.IsModified());

    // Every change of the phosphor list refills the ticked list.
    QWidget *phosphor = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(phosphor, nullptr);
    // The answer is queued before the click, because the click opens a modal dialog and does not
    // return until it is closed. The queued call then runs inside the dialog's own event loop.
    AnswerNameInput("Nitride");
    ClickButton(phosphor, "BitBtnPhosphNew");
    ShowPage(window, ConversionPageType, "Form_Conversion");
    EXPECT_EQ(TickOf(ticks, "Garnet"), Qt::Unchecked);
    EXPECT_EQ(TickOf(ticks, "Nitride"), Qt::Unchecked);
    // From here the two phosphors differ, Garnet unticked and Nitride ticked, so the rename below
    // would show a tick that is lost, moved to the other row or set anew.
    ClickTick(ticks, "Nitride");

    ShowPage(window, PhosphorPageType, "Form_Phosphor");
    // Rename works on the chosen phosphor, so row 0, Garnet, is chosen before the button is
    // clicked.
    Navigate(phosphor, "ListBoxPhosphNames", 0);
    AnswerNameInput("Garnet 2");
    ClickButton(phosphor, "BitBtnPhosphRename");
    ShowPage(window, ConversionPageType, "Form_Conversion");
    EXPECT_EQ(TickOf(ticks, "Garnet 2"), Qt::Unchecked);
    EXPECT_EQ(TickOf(ticks, "Nitride"), Qt::Checked);

    ASSERT_TRUE(window.SaveProject());
    EXPECT_FALSE(window.IsModified());
    // The block lists the ticked phosphors by name, one to a line ending in CR LF. "Garnet 2" is
    // unticked and so is absent, and the old name "Garnet" must not turn up either.
    EXPECT_EQ(MediumBlock(ReadFile(project), "Warm white"), "Name=Warm white;\r\nNitride\r\n");
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
}

// The state of Apply and the colour of the curve tell whether the emission table is up to date:
// disabled and red after a build, enabled and grey once an edit has made the table stale. Clicking
// the description that is already checked must move neither of them.
TEST_F(PhosphorInCasedeck, ChoosingTheCheckedDescriptionAgainKeepsTheBuiltTable) {
    QWidget *page = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(page, nullptr);
    // Row 0 of this list brings up the panel with the emission spectrum, whose button and chart
    // the test uses.
    Navigate(page, "ListBoxOptical", 0);
    auto *apply = Find<QPushButton>(page, "BitBtnApplyEmissSpectrum");
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_FALSE(apply->isEnabled());
    EXPECT_TRUE(window.IsModified()) << "the built table is a change";
    // Saving clears the modified mark that the build has set. Without it the later check that the
    // click changed nothing could not hold.
    ASSERT_TRUE(window.SaveProject());
    QCPGraph *series = Find<QCustomPlot>(page, "ChartEmissSpectrum")->graph(0);
    ASSERT_EQ(series->pen().color(), QColor(255, 0, 0));
    const int before = libraries.getNChanges();

    // Button 0 is the one already checked, so the click chooses nothing new: no change is counted
    // and the project stays as saved.
    ChooseDescription(page, "EmSpType", 0);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(series->pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(libraries.getNChanges(), before);
    EXPECT_FALSE(window.IsModified());

    // Another choice is an edit that puts the table out of date.
    ChooseDescription(page, "EmSpType", 1);
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(series->pen().color(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(libraries.getNChanges(), before + 1);
}

// Goes through the life of one chart: empty with its note, filled by Apply, zoomed and reset, then
// given new settings. The steps build on each other, as the reset needs a built table to have a
// range to return to.
TEST_F(PhosphorInCasedeck, ChartsSayHowToFillThemUnzoomOnADoubleClickAndTheirSettingsAreChanges) {
    QWidget *page = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(page, nullptr);
    Navigate(page, "ListBoxOptical", 0);
    auto *chart = Find<QCustomPlot>(page, "ChartEmissSpectrum");
    auto *note = chart->findChild<QCPItemText *>("EmptyChartNote");
    ASSERT_NE(note, nullptr);
    chart->replot();
    EXPECT_TRUE(note->visible());
    EXPECT_EQ(note->text(), "Press Calculate All Properties or Apply to build the tables");
    ClickButton(page, "BitBtnApplyEmissSpectrum");
    chart->replot();
    EXPECT_FALSE(note->visible());

    // The range after the build is what the double click has to bring back. It is read before the
    // zoom to 500..510 overwrites it.
    const QCPRange drawn = chart->xAxis->range();
    chart->xAxis->setRange(500, 510);  // as a wheel zoom leaves it
    chart->replot();
    QTest::mouseDClick(chart, Qt::LeftButton, {}, chart->rect().center());
    EXPECT_DOUBLE_EQ(chart->xAxis->range().lower, drawn.lower);
    EXPECT_DOUBLE_EQ(chart->xAxis->range().upper, drawn.upper);

    // New chart settings are saved with the project; a logarithmic axis is
    // refused while its fixed minimum is 0.
    const int before = libraries.getNChanges();
    // Queued before the menu action is triggered, since the action stays in the modal dialog until
    // it is closed. The first Apply is refused because Min is still 0, and the dialog stays open;
    // with 1e-3 typed, the second is accepted. An ASSERT in here leaves the lambda alone, not the
    // test.
    QTimer::singleShot(0, [this] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QCheckBox *>("CheckBoxYLog"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnApply"), Qt::LeftButton);
        EXPECT_EQ(messages.boxes, Lines{"Y Axis, Min: 0 is out of range for a logarithmic axis (above 0)."});
        dialog->findChild<QLineEdit *>("EditYMin")->setText("1e-3");
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnApply"), Qt::LeftButton);
    });
    page->findChild<QAction *>("PopMemuChartSettings")->trigger();
    // Apply was clicked twice but one change is counted: the refused attempt must leave no trace.
    EXPECT_EQ(libraries.getNChanges(), before + 1);
    EXPECT_EQ(chart->yAxis->scaleType(), QCPAxis::stLogarithmic);
    ASSERT_TRUE(window.SaveProject());
    EXPECT_NE(ReadFile(project).find("YLog=Y"), std::string::npos);
}

// A value that is no number in its range is refused naming the field: read from a
// file, Project > Check refuses it; typed, it never reaches the phosphor, and the
// field shows the stored value again.
TEST_F(PhosphorInCasedeck, ValuesThatAreNoNumbersAreRefusedNamingTheField) {
    std::string text = ReadFile(project);
    // "Conc=2e8;" is 9 characters long, so exactly that entry is replaced. If the example no
    // longer held this text, find would give npos and replace would throw, ending the test here.
    text.replace(text.find("Conc=2e8;"), 9, "Conc=-2e8;");
    const std::string negative = folder.File("negative.kvr");
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // written out and closed before the window opens it.
    std::ofstream(negative, std::ios::binary) << text;
    // A negative concentration does not stop the project from opening. It is stored as read, and
    // the refusal comes later, from the check.
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(negative)));
    QWidget *page = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(page, nullptr);
    Navigate(page, "ListBoxParameters", 0);
    QAction *check = window.findChild<QAction *>("ActionCheck");
    ASSERT_NE(check, nullptr);
    const std::string negativeRefusal = ConcRefusal + "-2e8 is out of range (0 or more).";
    check->trigger();
    // The check covers the whole project, so it puts the phosphor's name before the text that the
    // page uses for the field by itself.
    EXPECT_EQ(messages.boxes, Lines{"Phosphor Garnet: " + negativeRefusal});
    EXPECT_EQ(window.statusBar()->currentMessage(), "The project did not pass the check.");

    // The boxes add up over the test, and the comparisons below are with the complete list, so the
    // earlier refusal is cleared first.
    messages.boxes.clear();
    TypeInto(page, "Conc", "abc");
    // The volume fraction on the same panel follows the concentration while it is typed. With
    // "abc" there is nothing to compute from, so it is empty instead of showing the figure of the
    // previous text.
    EXPECT_TRUE(Find<QLineEdit>(page, "EditVolumeFraction")->text().isEmpty());
    ClickButton(page, "BitBtnApplyPhosphor");
    EXPECT_EQ(messages.boxes, Lines{ConcRefusal + "\"abc\" is not a number."});
    // The field goes back to the stored value even though that value is out of range itself:
    // "-2e8" came from the file, and the refused "abc" did not replace it.
    EXPECT_EQ(Find<QLineEdit>(page, "Conc")->text(), "-2e8");

    // Puts a valid concentration back. Without it the check at the end of the test would still
    // refuse the phosphor.
    TypeInto(page, "Conc", "2e8");
    messages.boxes.clear();
    QWidget *conversion = ShowPage(window, ConversionPageType, "Form_Conversion");
    TypeInto(conversion, "NRays", "many");
    ClickButton(conversion, "BitBtnTestRun");
    EXPECT_EQ(messages.boxes, Lines{"Number of Rays: \"many\" is not a number."});
    EXPECT_EQ(Find<QLineEdit>(conversion, "NRays")->text(), "1e5");
    check->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
}

// Wherever a page puts a field into the phosphor or the media (leaving the field,
// Save, choosing an item), a text that is no value of the field is refused with
// one box naming it; the field, the phosphor and the saved project keep the
// stored value, and the change count is where it was before the typing. A field
// that may name a user function takes one name: keys typed after it reach no
// stored parameter string.
TEST_F(PhosphorInCasedeck, ARefusedFieldKeepsItsStoredValueWhereverThePageStoresIt) {
    // Keyboard focus belongs to the active window. Unless this window is made active, the focus
    // and key steps below would have no field to act on.
    QApplication::setActiveWindow(&window);
    // The three ways by which a typed text gets from its field into the library: moving on with
    // Tab, saving while the cursor is still in the field, and clicking an item in a list.
    enum How { LeftWithTab, SavedWithCtrlS, ItemChosen };
    const struct {
        int pageType;
        const char *pageName, *list;
        int row;
        const char *field, *typed;
        How how;
        std::string refusal;
        // "shown" is what the field displays after the refusal and "saved" a piece of text the
        // file must contain. They can belong to different fields: for "#Peak;EmSpG=9" typed into
        // EmSpMax the field returns to 560, while the file must still hold "EmSpG=2;", since a
        // semicolon ends a value there.
        const char *shown, *saved;
    } cases[] = {
        {PhosphorPageType, "Form_Phosphor", "ListBoxParameters", 0, "Conc", "abc", LeftWithTab,
         ConcRefusal + "\"abc\" is not a number.", "2e8", "Conc=2e8;"},
        {PhosphorPageType, "Form_Phosphor", "ListBoxParameters", 0, "Conc", "-1e8", SavedWithCtrlS,
         ConcRefusal + "-1e8 is out of range (0 or more).", "2e8", "Conc=2e8;"},
        {PhosphorPageType, "Form_Phosphor", "ListBoxOptical", 0, "EmSpMax", "blue", LeftWithTab,
         "Emission Spectrum, \u03bbmax, nm: \"blue\" is neither a number nor a user function.", "560",
         "EmSpMax=560;"},
        {PhosphorPageType, "Form_Phosphor", "ListBoxPhosphNames", 0, "Temperature", "-5", ItemChosen,
         "T, K: -5 is out of range (above 0).", "300", "Temperature=300;"},
        {ConversionPageType, "Form_Conversion", nullptr, 0, "NRays", "many", LeftWithTab,
         "Number of Rays: \"many\" is not a number.", "1e5", "NRays=1e5;"},
        {ConversionPageType, "Form_Conversion", nullptr, 0, "Temp", "5000", SavedWithCtrlS,
         "Temperature, K: 5000 is out of range (between 100 and 800).", "300", "Temp=300;"},
        {ConversionPageType, "Form_Conversion", "ListBoxConvNames", 0, "Spectrum", "blue", ItemChosen,
         "Test Spectrum: \"blue\" is neither a number nor a user function.", "400", "Spectrum=400;"},
        {PhosphorPageType, "Form_Phosphor", "ListBoxOptical", 0, "EmSpMax", "#Peak;EmSpG=9", LeftWithTab,
         "Emission Spectrum, \u03bbmax, nm: \"#Peak;EmSpG=9\" is neither a number nor a user function.", "560",
         "EmSpG=2;"},
        {PhosphorPageType, "Form_Phosphor", "ListBoxOptical", 0, "EmSpMax", "#Peak;Conc=-5", SavedWithCtrlS,
         "Emission Spectrum, \u03bbmax, nm: \"#Peak;Conc=-5\" is neither a number nor a user function.", "560",
         "Conc=2e8;"},
        {ConversionPageType, "Form_Conversion", nullptr, 0, "Spectrum", "#Blue(wl,T);NRays=20", LeftWithTab,
         "Test Spectrum: \"#Blue(wl,T);NRays=20\" is neither a number nor a user function.", "400",
         "NRays=1e5;"},
    };
    // The cases share one open project that is not loaded again. That works because a refused text
    // leaves the project as it was, so a case that did change something can make later ones fail
    // too.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        messages.boxes.clear();
        QWidget *page = ShowPage(window, c.pageType, c.pageName);
        ASSERT_NE(page, nullptr);
        // In the ItemChosen cases the click in the list is the step under test. It is left for
        // after the typing.
        if (c.list && c.how != ItemChosen)
            Navigate(page, c.list, c.row);
        QWidget *field = Find<QWidget>(page, c.field);
        field->setFocus();
        // The field may be a combo box, where the cursor can sit in a child widget, so focus in a
        // descendant counts as well.
        ASSERT_TRUE(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()));
        const int before = libraries.getNChanges();
        TypeInto(page, c.field, c.typed);
        if (c.how == LeftWithTab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        else if (c.how == ItemChosen)
            Navigate(page, c.list, c.row);
        // With Ctrl+S nothing has tried to store the text yet, so these checks are for the two
        // ways that already have.
        if (c.how != SavedWithCtrlS) {
            EXPECT_EQ(libraries.getNChanges(), before);
            EXPECT_FALSE(window.IsModified());
        }
        // Pressed in every case. For the Tab and list cases it is a second chance to store the
        // text, and the comparison with a single refusal below shows that the restored field is
        // not refused again; it also writes the file that is read afterwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(libraries.getNChanges(), before);
        EXPECT_EQ(messages.boxes, Lines{c.refusal});
        auto *edit = qobject_cast<QLineEdit *>(field);
        // An editable combo box keeps its text in a line edit of its own. Taking that one lets
        // both kinds of field be read in the same way.
        if (auto *combo = qobject_cast<QComboBox *>(field))
            edit = combo->lineEdit();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_FALSE(window.IsModified()) << "Ctrl+S saved";
        const std::string saved = ReadFile(project);
        EXPECT_NE(saved.find(c.saved), std::string::npos);
        // Looks for the typed text directly after an equals sign, for example "=abc", so it would
        // be found under whatever key it had been stored.
        EXPECT_EQ(saved.find(std::string("=") + c.typed), std::string::npos);
    }
}

// Looking something up in another window leaves a half-typed value as it is; the
// field is checked when the user comes back and leaves it. Exit then has nothing
// to ask about.
TEST_F(PhosphorInCasedeck, TurningToAnotherWindowKeepsTheTextAsTypedUntilTheFieldIsLeft) {
    // "3e" is the beginning of a number such as 3e8 but not one itself, so a check that came too
    // early would refuse it. One field is a line edit and the other belongs to the conversion
    // page, where the text is read through the combo box if there is one.
    const struct {
        int pageType;
        const char *pageName, *list, *field, *typed;
        std::string refusal;
        const char *stored;
    } cases[] = {
        {PhosphorPageType, "Form_Phosphor", "ListBoxParameters", "Conc", "3e", ConcRefusal + "\"3e\" is not a number.",
         "2e8"},
        {ConversionPageType, "Form_Conversion", nullptr, "Spectrum", "3e",
         "Test Spectrum: \"3e\" is neither a number nor a user function.", "400"},
    };
    // A plain top-level widget plays the other window. Making it active takes the focus from the
    // field without the user having moved on within the page.
    QWidget elsewhere;
    elsewhere.setWindowTitle("another program");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        messages.boxes.clear();
        QApplication::setActiveWindow(&window);
        QWidget *page = ShowPage(window, c.pageType, c.pageName);
        ASSERT_NE(page, nullptr);
        if (c.list)
            Navigate(page, c.list, 0);
        QWidget *field = Find<QWidget>(page, c.field);
        field->setFocus();
        auto *edit = qobject_cast<QLineEdit *>(field);
        if (auto *combo = qobject_cast<QComboBox *>(field))
            edit = combo->lineEdit();
        ASSERT_NE(edit, nullptr);
        const int before = libraries.getNChanges();
        TypeInto(page, c.field, c.typed);

        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        EXPECT_TRUE(messages.boxes.empty());
        EXPECT_EQ(edit->text(), c.typed);
        // Coming back has to return the focus to the same field with its text untouched. The Tab
        // that follows is the first real leaving, and that is when the one refusal appears.
        QApplication::setActiveWindow(&window);
        EXPECT_EQ(edit->text(), c.typed);
        ASSERT_TRUE(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(messages.boxes, Lines{c.refusal});
        EXPECT_EQ(edit->text(), c.stored);
        EXPECT_EQ(libraries.getNChanges(), before);
    }
    // Cancel would keep the window open, so close() returning true also shows that no question was
    // asked. The refused texts must not have left the project modified.
    dialogs.answer = MrCancel;
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front();
}

// A chart's "Save" over a good file that the disk cuts short, early or in its
// last piece, says why and leaves the good file as it was.
TEST_F(PhosphorInCasedeck, ACutChartTableKeepsTheEarlierFileAndSaysWhy) {
    // A folder of its own, so that counting its entries later shows whether a save left an extra
    // file behind.
    const std::string charts = folder.File("charts");
    std::filesystem::create_directory(charts);
    // Holds nothing a chart table would contain, so a partly overwritten file cannot pass for the
    // good one. At 4002 bytes it is also longer than the smaller limit of 100.
    const std::string good = std::string(4000, 'g') + "\r\n";
    // The next file question picks the file, and replaces it when asked.
    auto saveAs = [](const std::string &file) {
        // Two queued steps, one inside the other. The outer runs in the file dialog and chooses
        // the file; before that it queues the inner one, which says Yes to the question about
        // replacing an existing file. When the file is new there is no such box and the inner step
        // does nothing. The name is captured by value because saveAs has returned by then.
        QTimer::singleShot(0, [file] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QTimer::singleShot(0, [] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    box->button(QMessageBox::Yes)->click();
            });
            ChooseInFileDialog(dialog, QString::fromStdString(file));
        });
    };
    const struct {
        int pageType;
        const char *pageName, *saveAction;
    } pages[] = {{PhosphorPageType, "Form_Phosphor", "PopMemuChartSave"},
                 {ConversionPageType, "Form_Conversion", "PopMenuChartSave"}};
    for (const auto &p : pages) {
        SCOPED_TRACE(p.pageName);
        QWidget *page = ShowPage(window, p.pageType, p.pageName);
        ASSERT_NE(page, nullptr);
        // A chart has to hold data before it is saved. The phosphor page builds its emission
        // table; the conversion page makes a test run with 1000 rays in place of the example's 1e5
        // and turns to the first result tab.
        if (p.pageType == PhosphorPageType) {
            Navigate(page, "ListBoxOptical", 0);
            ClickButton(page, "BitBtnApplyEmissSpectrum");
        } else {
            TypeInto(page, "NRays", "1000");
            ClickButton(page, "BitBtnTestRun");
            auto *tabs = Find<QTabWidget>(page, "PageControlTestResult");
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
        }
        QAction *save = Find<QAction>(page, p.saveAction);
        ASSERT_NE(save, nullptr);

        // The whole table, to know where its last piece begins.
        const std::string whole = charts + "/whole.txt";
        saveAs(whole);
        save->trigger();
        // The length decides the second limit below. Requiring more than 1000 bytes keeps the two
        // limits well apart, with 100 cutting near the start of the table.
        const std::size_t size = ReadFile(whole).size();
        ASSERT_GT(size, 1000u);
        // Removed so that the target is the folder's single entry when the entries are counted.
        std::filesystem::remove(whole);

        const std::string target = charts + "/spectrum.txt";
        // The second limit is one byte short. For a table of 5000 bytes it is 4999, so nearly
        // everything can be written and the error may not show until the last buffered piece goes
        // out; a save that checks its earlier writes alone would miss it.
        for (rlim_t limit : {rlim_t(100), rlim_t(size - 1)}) {
            SCOPED_TRACE(limit);
            // Written anew for each limit, before the limit applies, so the second round does not
            // depend on what the first one left.
            std::ofstream(target, std::ios::binary) << good;
            messages.boxes.clear();
            saveAs(target);
            {
                // The inner block keeps the limit to the save itself; it ends before the results
                // are read and before the next good file is written.
                platform::testing::FileSizeLimit cut(limit);
                save->trigger();
            }
            // "File too large" is the system's text for the error EFBIG, which a write past the
            // file size limit gives. The box must pass on the real reason and not just say that
            // saving failed.
            EXPECT_EQ(messages.boxes, Lines{"Can not write file " + target + ": File too large."});
            EXPECT_EQ(ReadFile(target), good);
            // Exactly one entry, the target, so a save that goes through a temporary file has to
            // remove it when it fails. The empty braces stand for the end iterator.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(charts), {}), 1);
        }
        std::filesystem::remove(target);
    }
}

// The previous project is still loaded when the altered one is opened, so lists that were merely
// left alone would show its phosphor and medium. Counts of 0 on both pages prove that they were
// emptied.
TEST_F(PhosphorInCasedeck, AProjectWhosePhosphorsAreRefusedKeepsNoneOfThePrevious) {
    std::string text = ReadFile(project);
    const std::size_t section = text.find("%Glowmix");
    ASSERT_NE(section, std::string::npos);
    // The search starts at the section, so a "Version=2;" further up in the project is not
    // touched. The replaced text is 10 characters long.
    text.replace(text.find("Version=2;", section), 10, "Version=9;");
    const std::string newer = folder.File("newer.kvr");
    std::ofstream(newer, std::ios::binary) << text;

    QWidget *phosphor = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(phosphor, nullptr);
    // Establishes that there is something to lose: with an already empty list the 0 expected below
    // would prove nothing.
    ASSERT_EQ(Find<QListWidget>(phosphor, "ListBoxPhosphNames")->count(), 1);
    // Yes opens the rest of the project with the phosphor library empty.
    messages.answer = DlgResultYes;
    window.OpenProjectFile(QString::fromStdString(newer));
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_NE(messages.boxes[0].find("%Glowmix"), std::string::npos) << messages.boxes[0];
    EXPECT_EQ(Find<QListWidget>(phosphor, "ListBoxPhosphNames")->count(), 0);
    QWidget *conversion = ShowPage(window, ConversionPageType, "Form_Conversion");
    EXPECT_EQ(Find<QListWidget>(conversion, "ListBoxConvNames")->count(), 0);
    EXPECT_EQ(Find<QListWidget>(conversion, "CheckListBoxPhosphors")->count(), 0);
}

// Every named field of the two pages, on each of their panels, shows its
// caption in its label, whole and left of it on its row, at every size of the
// system font: the form lays them out, and the registry that binds the
// captions leaves them there. No label of the pages is clipped or overlaps
// another control.
TEST_P(PhosphorInCasedeckAtFontSize, EveryFieldShowsItsCaptionBesideIt) {
    window.resize(1300, 850);
    // Checks the fields that are visible at the moment. It is called again for each panel with the
    // same set, which collects the labels already checked over both pages.
    const auto checkShown = [](QWidget *page, std::set<QString> &seen) {
        ExpectLabelsWholeAndClear(page);
        for (QLabel *label : page->findChildren<QLabel *>()) {
            // Pairs a label with its field by object name: "LabelConc" loses its first 5
            // characters and gives "Conc".
            auto *field = label->objectName().startsWith("Label")
                              ? page->findChild<QWidget *>(label->objectName().mid(5))
                              : nullptr;
            // Geometry is relative to the parent, so a label and a field with different parents
            // cannot be compared. The insertion into the set comes last on purpose: a field on a
            // hidden panel is skipped without being marked as seen, and is checked when its panel
            // is shown.
            if (!field || field->parentWidget() != label->parentWidget() || !field->isVisible() ||
                !seen.insert(label->objectName()).second)
                continue;
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_FALSE(label->text().isEmpty());
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << "not clipped";
            const QRect l = label->geometry(), f = field->geometry();
            // QRect::right() is x plus width minus 1, so a label that ends exactly where its field
            // begins still passes, and an overlap of one pixel does not.
            EXPECT_LT(l.right(), f.x()) << "left of its field";
            EXPECT_EQ(l.center().y(), f.center().y()) << "on its field's row";
            EXPECT_GE(l.x(), 0);
        }
    };
    std::set<QString> seen;
    QWidget *conversion = ShowPage(window, ConversionPageType, "Form_Conversion");
    ASSERT_NE(conversion, nullptr);
    checkShown(conversion, seen);
    // The phosphor page's panels need more room than that: a common screen's
    // window, and at 18 points one twice as large as 1300 by 850 (the
    // absorption's two groups side by side need it).
    window.resize(GetParam() < 18 ? QSize(1920, 1040) : QSize(2600, 1700));
    QWidget *phosphor = ShowPage(window, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(phosphor, nullptr);
    // The navigation's lists show each row whole, with no scroll bar.
    const auto checkLists = [phosphor] {
        for (QListWidget *list : Find<QWidget>(phosphor, "PanelNavigation")->findChildren<QListWidget *>()) {
            SCOPED_TRACE(list->objectName().toStdString());
            ASSERT_TRUE(list->isVisible());
            EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(list->verticalScrollBar()->isVisible());
            for (int row = 0; row < list->count(); ++row) {
                const QRect at = list->visualItemRect(list->item(row));
                EXPECT_TRUE(list->viewport()->rect().contains(at)) << "row " << row << " cut";
                // An item's rectangle can lie inside the view while its text is cut short, so the
                // width of the text is measured as well, from the item's left edge to the edge of
                // the view.
                EXPECT_GE(list->viewport()->width() - at.x(),
                          list->fontMetrics().horizontalAdvance(list->item(row)->text()))
                    << list->item(row)->text().toStdString();
            }
        }
    };
    // Run once before any choice and again after each one, because changing the panel can change
    // the room that the navigation has.
    checkLists();
    for (const auto &[list, rows] : {std::pair{"ListBoxParameters", 3}, std::pair{"ListBoxOptical", 3},
                                     std::pair{"ListBoxConversion", 2}, std::pair{"ListBoxScattering", 4}})
        for (int row = 0; row < rows; ++row) {
            SCOPED_TRACE(testing::Message() << list << " " << row);
            Navigate(phosphor, list, row);
            checkShown(phosphor, seen);
            checkLists();
        }
    // Guards against a test that checks nothing: if the labels were named differently, no pair
    // would be found and the loops above would pass without comparing a field.
    EXPECT_GE(seen.size(), 10u);
}
// Runs the test at three font sizes in points. The size also selects the window for the phosphor
// page, the larger one from 18 up, so a bigger value added here would use that window too.
INSTANTIATE_TEST_SUITE_P(SystemFontPoints, PhosphorInCasedeckAtFontSize, ::testing::Values(9, 13, 18));

// The pages go with the window that shows them; a later window in the same
// process gets pages of its own, which show its project and whose fields the
// library reads.
TEST(PhosphorInASecondCasedeck, ShowsThePagesAgain) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    const std::string project = folder.ExampleCopy();
    dialogs.answer = MrNo;
    {
        // The block destroys the first window, and with it the pages it shows, before the second
        // is made. Both windows use the same libraries, so a reference to a field of the first
        // page would now be dangling.
        CasedeckWindow first(libraries);
        first.show();
        ASSERT_TRUE(first.OpenProjectFile(QString::fromStdString(project)));
        ASSERT_NE(ShowPage(first, PhosphorPageType, "Form_Phosphor"), nullptr);
        ASSERT_NE(ShowPage(first, ConversionPageType, "Form_Conversion"), nullptr);
        ASSERT_TRUE(first.close());
    }

    CasedeckWindow second(libraries);
    second.show();
    ASSERT_TRUE(second.OpenProjectFile(QString::fromStdString(project)));
    QWidget *phosphor = ShowPage(second, PhosphorPageType, "Form_Phosphor");
    ASSERT_NE(phosphor, nullptr);
    EXPECT_EQ(Find<QListWidget>(phosphor, "ListBoxPhosphNames")->currentItem()->text(), "Garnet");
    Navigate(phosphor, "ListBoxParameters", 0);
    EXPECT_EQ(Find<QLineEdit>(phosphor, "Conc")->text(), "2e8");
    // Having the right text on the screen is not enough. The refusal below quotes "abc", which
    // shows that the library reads the field of the new page.
    TypeInto(phosphor, "Conc", "abc");
    ClickButton(phosphor, "BitBtnApplyPhosphor");
    EXPECT_EQ(messages.boxes, Lines{ConcRefusal + "\"abc\" is not a number."});

    QWidget *conversion = ShowPage(second, ConversionPageType, "Form_Conversion");
    ASSERT_NE(conversion, nullptr);
    EXPECT_EQ(Find<QListWidget>(conversion, "ListBoxConvNames")->currentItem()->text(), "Warm white");
    EXPECT_EQ(Find<QLineEdit>(conversion, "NRays")->text(), "1e5");
    EXPECT_TRUE(second.close());
}

// The libraries of the host share one settings file; each page writes its own
// section into the file as it is when the page closes.
TEST(PhosphorSettings, ClosingTheShellKeepsEveryLibrarysSection) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    const std::string ini = platform::SettingsFileLocation(platform::ExecutablePath() + ".ini");
    // Removed at the start so that the sections found later were written in this run.
    std::filesystem::remove(ini);
    {
        CasedeckWindow window(libraries);
        window.show();
        ASSERT_TRUE(window.NewProject());
        // Four pages are opened in one window, so that closing it makes several libraries write to
        // the same file. One that wrote back an old copy of the whole file would wipe out the
        // sections of the others.
        ShowPage(window, 1, "FormGeomMain");
        ShowPage(window, PhosphorPageType, "Form_Phosphor");
        ShowPage(window, ConversionPageType, "Form_Conversion");
        ShowPage(window, 9, "TFormTest");
        dialogs.answer = MrNo;
        EXPECT_TRUE(window.close());
    }
    const std::string text = ReadFile(ini);
    // "[Draw-" is just the beginning of a section name, so it matches whatever follows it. One hit
    // is enough in this loop; the check after it looks for a second one behind the first.
    for (const char *section : {"[Phosphor Editor]", "[Conversion Medium]", "[Draw-", "[Electric]"})
        EXPECT_NE(text.find(section), std::string::npos) << section << " in\n" << text;
    // Both geometry editors, the lamp's and the dice's.
    EXPECT_NE(text.find("[Draw-", text.find("[Draw-") + 1), std::string::npos) << text;
    std::filesystem::remove(ini);
}

// Each pane a page keeps in the settings file is the width the user dragged it
// to, in the next casedeck too.
TEST(PhosphorSettings, DraggedPaneWidthsComeBackInTheNextShell) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    const std::string ini = platform::SettingsFileLocation(platform::ExecutablePath() + ".ini");
    std::filesystem::remove(ini);
    // "kept" is the index of the pane whose width is stored, and "drag" how far the handle is
    // moved in pixels, to the right when positive.
    const struct {
        int pageType;
        const char *pageName, *splitter;
        int kept, drag;
    } panes[] = {{PhosphorPageType, "Form_Phosphor", "SplitterPhosphors", 0, 70},
                 {PhosphorPageType, "Form_Phosphor", "SplitterNavigation", 1, -50},
                 {ConversionPageType, "Form_Conversion", "SplitterConvers", 0, 90},
                 {ConversionPageType, "Form_Conversion", "SplitterConvNames", 0, -40}};
    std::vector<int> dragged;
    dialogs.answer = MrNo;
    TestFolder folder;
    const std::string project = folder.ExampleCopy();
    // The first round drags and records the widths, the second compares. Both windows have the
    // same size, as a different one would spread the panes differently, and the file is not
    // removed between the rounds.
    for (int shell = 0; shell < 2; ++shell) {
        CasedeckWindow window(libraries);
        window.resize(1300, 850);
        window.show();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        for (std::size_t i = 0; i < std::size(panes); ++i) {
            const auto &pane = panes[i];
            SCOPED_TRACE(pane.splitter);
            QWidget *page = ShowPage(window, pane.pageType, pane.pageName);
            ASSERT_NE(page, nullptr);
            auto *splitter = Find<QSplitter>(page, pane.splitter);
            ASSERT_NE(splitter, nullptr);
            // The widths were recorded in the order of the panes, so the same index finds the
            // matching one.
            if (shell == 1) {
                EXPECT_EQ(splitter->sizes()[pane.kept], dragged[i]);
                continue;
            }
            const int before = splitter->sizes()[pane.kept];
            // Handle 1 lies between pane 0 and pane 1. Qt keeps a handle 0 too, but it is hidden
            // and cannot be dragged.
            QSplitterHandle *handle = splitter->handle(1);
            const QPoint from = handle->rect().center();
            const QPoint to = from + QPoint(pane.drag, 0);
            // The drag is sent as press, move and release straight to the handle. The move names
            // no button of its own but reports the left one as held, which is what makes it a
            // drag.
            QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &press);
            QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &release);
            dragged.push_back(splitter->sizes()[pane.kept]);
            // Moving the handle to the right widens pane 0 and narrows pane 1. Pane 0 dragged by
            // 70 therefore gains 70, and pane 1 dragged by -50 gains 50. Reaching the exact figure
            // also shows that no minimum width stopped the drag.
            EXPECT_EQ(dragged.back(), before + (pane.kept == 0 ? pane.drag : -pane.drag));
        }
        // The close has to succeed in the first round, because the second window takes its widths
        // from what was stored by then.
        EXPECT_TRUE(window.close());
    }
    std::filesystem::remove(ini);
}

}  // namespace

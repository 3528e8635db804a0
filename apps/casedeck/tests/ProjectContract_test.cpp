// What casedeck promises about the project, through the real window and the real
// libraries on copies of the example: an edit made on a page is an unsaved
// change that Save writes; a project opened after another shows nothing of it,
// also when the file is damaged; a project open in another casedeck, or changed
// on disk since, is not overwritten unasked.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "platform/SectionText.h"
#include "project_hub/ProjectLock.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QListWidget>
#include <QRadioButton>
#include <QSet>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <set>
#include <memory>

using namespace shell_testing;
using Lines = std::vector<std::string>;

namespace {

// Where the line holding only text starts at or after from; the libraries end
// their lines in CR LF or LF.
std::size_t LineStart(const std::string &text, const std::string &line, std::size_t from = 0) {
    std::size_t at = text.find("\n" + line + "\r\n", from);
    if (const std::size_t lf = text.find("\n" + line + "\n", from); lf < at)
        at = lf;
    EXPECT_NE(at, std::string::npos) << line;
    return at == std::string::npos ? text.size() : at + 1;
}

// Where the line after the section's "%END" line starts.
std::size_t SectionEnd(const std::string &text, const std::string &section) {
    const std::size_t end = LineStart(text, "%END", LineStart(text, section));
    return text.find('\n', end) + 1;
}

std::string WithoutSection(const std::string &text, const std::string &section) {
    return text.substr(0, LineStart(text, section)) + text.substr(SectionEnd(text, section));
}

// The section's lines after its first one replaced by noise.
std::string Garbled(const std::string &text, const std::string &section) {
    const std::size_t body = text.find('\n', LineStart(text, section)) + 1;
    return text.substr(0, body) + "x9$;;=\r\n\x01\x02 garbled\r\n" +
           text.substr(LineStart(text, "%END", LineStart(text, section)));
}

// The item texts of a list on a page.
QStringList Items(CasedeckWindow &window, int pageType, const char *pageName, const char *list) {
    QWidget *page = ShowPage(window, pageType, pageName);
    QStringList items;
    if (auto *widget = page ? page->findChild<QListWidget *>(list) : nullptr)
        for (int i = 0; i < widget->count(); ++i)
            items << widget->item(i)->text();
    return items;
}

// What a page shows of the example, by the names only the example has.
struct Probe {
    const char *page;
    std::function<bool(CasedeckWindow &)> showsExample;
};
const Probe Probes[] = {
    {"Materials", [](CasedeckWindow &w) { return Items(w, 4, "TFormMaterials", "ListMaterials").contains("Silicone"); }},
    {"LED Characteristics", [](CasedeckWindow &w) { return Items(w, 6, "TFormLED", "ListTypes").contains("RoyalBlue"); }},
    {"Phosphor", [](CasedeckWindow &w) { return Items(w, 7, "Form_Phosphor", "ListBoxPhosphNames").contains("Garnet"); }},
    {"Conversion", [](CasedeckWindow &w) { return Items(w, 8, "Form_Conversion", "ListBoxConvNames").contains("Warm white"); }},
    {"Circuit", [](CasedeckWindow &w) {
         return !Items(w, 9, "TFormTest", "ListBox1").filter("5.6").isEmpty();
     }},
};

QAction *Action(CasedeckWindow &window, const char *name) {
    auto *action = window.findChild<QAction *>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
}

bool TriggerAnsweringFileDialog(QAction *action, const std::string &file) {
    return AnsweringFileDialog([action] { action->trigger(); }, file);
}

void Activate(CasedeckWindow &window) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Ctrl+S pressed in the window once it is active again (a dialog just closed
// gives the activation back later; shortcuts reach the active window only), and
// the file dialog it brings up, if any, answered with the file.
bool CtrlSAnsweringFileDialog(CasedeckWindow &window, const std::string &file, QString *offered = nullptr) {
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window)) {
        ADD_FAILURE() << "the window did not become active";
        return false;
    }
    return AnsweringFileDialog([&window] { QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier); }, file,
                               offered);
}

// File > Save; the file dialog, when it comes up, is answered with the file.
bool SaveThroughMenu(CasedeckWindow &window, const std::string &file) {
    return TriggerAnsweringFileDialog(Action(window, "ActionSave"), file);
}

// A materials edit through the page: a new material.
void AddMaterial(CasedeckWindow &window, const char *name) {
    QWidget *page = ShowPage(window, 4, "TFormMaterials");
    ASSERT_NE(page, nullptr);
    TypeInto(page, "EditName", name);
    ClickButton(page, "ButtonNew");
}

// File > Save As, answered in the file dialog.
void SaveAsThroughMenu(CasedeckWindow &window, const std::string &file) {
    EXPECT_TRUE(TriggerAnsweringFileDialog(Action(window, "ActionSaveAs"), file));
}

// The next modal dialog, once it is up, gets the steps.
void WhenModal(std::function<void(QWidget *)> steps) {
    QTimer::singleShot(0, [steps] {
        if (QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 2000))
            steps(QApplication::activeModalWidget());
    });
}

// A new list entry named in the name dialog a New button opens.
void NewThroughNameDialog(QWidget *page, const char *button, const char *name) {
    WhenModal([name](QWidget *dialog) {
        TypeInto(dialog, "EditName", name);
        ClickButton(dialog, "BitBtnOk");
    });
    ClickButton(page, button);
}

void ClickItem(QWidget *page, const char *list, const QString &text) {
    auto *widget = Find<QListWidget>(page, list);
    ASSERT_NE(widget, nullptr);
    for (int i = 0; i < widget->count(); ++i)
        if (widget->item(i)->text().contains(text)) {
            QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(widget->item(i)).center());
            return;
        }
    ADD_FAILURE() << "no item " << text.toStdString() << " in " << list;
}

// A point typed on the geometry editor's "New object" tab.
void TypePoint(CasedeckWindow &window, int pageType, const char *coordinates) {
    QWidget *editor = ShowPage(window, pageType, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    auto *tabs = Find<QTabBar>(editor, "TabControlEdit");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    auto *kind = Find<QComboBox>(editor, "ComboBoxEdit");
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Home);
    ASSERT_EQ(kind->currentText(), "Point");
    // Point already shown is no new choice: the box is clicked into, as a user would.
    auto *box = Find<QLineEdit>(editor, "EditXY");
    ASSERT_NO_FATAL_FAILURE(FocusOn(&window, box));
    TypeInto(editor, "EditXY", coordinates);
    QTest::keyClick(box, Qt::Key_Return);
}

// The text of a section of a project file, up to the next line starting with '%'
// that is not one of its own blocks.
std::string Section(const std::string &crlfText, const std::string &name) {
    std::string text;
    for (char c : crlfText)
        if (c != '\r')
            text += c;
    const std::size_t begin = text.find(name + "\n");
    if (begin == std::string::npos)
        return std::string();
    const std::size_t end = text.find("\n%END\n", begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The example with a second die beside the first on the dice sheet.
std::string WithSecondDie(std::string text) {
    // The file's lines end in CR LF.
    const auto lines = [](std::string plain) {
        for (std::size_t at = plain.find('\n'); at != std::string::npos; at = plain.find('\n', at + 2))
            plain.insert(at, "\r");
        return plain;
    };
    const auto replace = [&](const std::string &from, const std::string &to) {
        const std::size_t at = text.find(lines(from), text.find("%ActiveGeometry"));
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, lines(from).size(), lines(to));
    };
    replace("Number of points=4\n", "Number of points=8\n");
    replace("Number of lines=4\n",
            "Point#5=9 600.0000000000 0.0000000000 N 1\nPoint#6=10 1165.6854248047 0.0000000000 N 1\n"
            "Point#7=11 1165.6854248047 565.6854248047 N 1\nPoint#8=12 600.0000000000 565.6854248047 N 1\n"
            "Number of lines=8\n");
    replace("Number of arcs=0\n",
            "Line#5=13 5 6 1 0 0 N 0\nLine#6=14 6 7 1 0 0 N 0\nLine#7=15 7 8 1 0 0 N 0\n"
            "Line#8=16 8 5 1 0 0 N 0\nNumber of arcs=0\n");
    replace("Number of contours=1\n", "Number of contours=2\n");
    replace("NBlocksParam=0\n",
            "Contour#2=2 1 0 0 1 '$M=RoyalBlue;$N=Die 2;$P=slvLED;' 0 1 N 'Block 2' Y S Y '1.25' 306914127\n"
            "Face points=12 11 10 9\nNumber of contour objects=4\n"
            "Objects=-16 1 1.0000000000 S 1 1.0000000000 S -15 1 1.0000000000 S 1 1.0000000000 S "
            "-14 1 1.0000000000 S 1 1.0000000000 S -13 1 1.0000000000 S 1 1.0000000000 S\n"
            "NBlocksParam=0\n");
    return text;
}

// The example with Glass in the lamp drawing's own list and the LED type Amber
// in the dice drawing's, neither in "%Materials" or "%LED" nor used by a block.
std::string WithDrawingOnlyNames(std::string text) {
    const std::size_t pmma = text.find("Material#3='PMMA'");
    EXPECT_NE(pmma, std::string::npos);
    if (pmma == std::string::npos)
        return text;
    const std::string end = text[text.find('\n', pmma) - 1] == '\r' ? "\r\n" : "\n";
    text.replace(pmma, 10, "Material#3='Glass' 'Glass' 8421504 '' ''" + end + "Material#4");
    text.replace(text.find("NMaterials=3"), 12, "NMaterials=4");
    const std::size_t dice = text.find("%ActiveGeometry");
    const std::size_t blue = text.find("Material#1='RoyalBlue'", dice);
    EXPECT_NE(blue, std::string::npos);
    if (blue == std::string::npos)
        return text;
    text.replace(blue, 10, "Material#1='Amber' 'Amber' 33023 '' ''" + end + "Material#2");
    text.replace(text.find("NMaterials=1", dice), 12, "NMaterials=2");
    return text;
}

// The drawing of the section lists the material (or LED type) in the saved text.
bool DrawingLists(const std::string &saved, const char *section, const std::string &name) {
    const std::string drawing(platform::SectionStretch(saved, section));
    return drawing.find("'" + name + "' '" + name + "' ") != std::string::npos;
}

// The materials a geometry page's Blocks tab lists, without their use notes.
QStringList DrawingList(CasedeckWindow &window, int page) {
    QStringList names;
    QWidget *editor = ShowPage(window, page, "FormGeomMain");
    auto *tabs = editor ? editor->findChild<QTabWidget *>("PageControl") : nullptr;
    if (!tabs)
        return names;
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    if (auto *list = editor->findChild<QListWidget *>("ListBoxMaterials"))
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text().section(QStringLiteral(" ("), 0, 0);
    return names;
}

// The real casedeck beside a copy of the example.
class ProjectContract : public ExampleCasedeck {};

}  // namespace

TEST_F(ProjectContract, EveryEditOnAPageIsAnUnsavedChangeThatSaveWritesAndOpenReadsBack) {
    struct Case {
        const char *name;
        std::function<void(CasedeckWindow &)> edit;
        // The edit in the saved file: the section holds the text, or no longer does.
        const char *section, *text;
        bool holds = true;
    };
    const auto newEntry = [](int pageType, const char *pageName, const char *name) {
        return [=](CasedeckWindow &w) {
            QWidget *page = ShowPage(w, pageType, pageName);
            TypeInto(page, "EditName", name);
            ClickButton(page, "ButtonNew");
        };
    };
    const auto apply = [](int pageType, const char *pageName, const char *list, const char *item,
                          const char *field, const char *value) {
        return [=](CasedeckWindow &w) {
            QWidget *page = ShowPage(w, pageType, pageName);
            ClickItem(page, list, item);
            TypeInto(page, field, value);
            ClickButton(page, "ButtonApply");
        };
    };
    const auto newNamed = [](int pageType, const char *pageName, const char *button, const char *name) {
        return [=](CasedeckWindow &w) { NewThroughNameDialog(ShowPage(w, pageType, pageName), button, name); };
    };
    const auto circuitMode = [](CasedeckWindow &w) {
        QWidget *page = ShowPage(w, 9, "TFormTest");
        QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
        return page;
    };
    const Case cases[] = {
        {"Lamp: a point typed", [](CasedeckWindow &w) { TypePoint(w, 1, "X=3 Y=3"); }, "%Geometry",
         "Number of points=32\n"},
        {"Dice: a point typed", [](CasedeckWindow &w) { TypePoint(w, 2, "X=300 Y=300"); }, "%ActiveGeometry",
         "Number of points=5\n"},
        {"Materials: a new material", newEntry(4, "TFormMaterials", "Glass"), "%Materials", "NAME=Glass;"},
        {"Materials: a property applied", apply(4, "TFormMaterials", "ListMaterials", "Silicone", "COND", "0.25"),
         "%Materials", "NAME=Silicone;COND=0.25;"},
        {"LED Characteristics: a new type", newEntry(6, "TFormLED", "Amber"), "%LED", "Name=Amber;"},
        {"LED Characteristics: a field applied", apply(6, "TFormLED", "ListTypes", "RoyalBlue", "WlMax", "455"),
         "%LED", "WlMax=455;"},
        {"Phosphor: a new phosphor", newNamed(7, "Form_Phosphor", "BitBtnPhosphNew", "Nitride"), "%Glowmix",
         "Name=Nitride;"},
        {"Conversion: a new medium", newNamed(8, "Form_Conversion", "BitBtnConvNew", "Cool white"), "%Conversion",
         "Name=Cool white;"},
        {"Circuit: an element deleted",
         [circuitMode](CasedeckWindow &w) {
             QWidget *page = circuitMode(w);
             ClickItem(page, "ListBox1", "R=");
             QTest::mouseClick(Find<QWidget>(page, "BitBtnDelete"), Qt::LeftButton);
         },
         "%Electric", "c=5.6", false},
        {"Circuit: the current mode", [circuitMode](CasedeckWindow &w) { circuitMode(w); }, "%LedLinking",
         "CurrentSettings=1;"},
        {"Circuit: the full time typed",
         [](CasedeckWindow &w) { TypeInto(ShowPage(w, 9, "TFormTest"), "EditTime", "50"); }, "%LedLinking",
         "MaxTime=5.0000e+01;"},
        {"Conversion: a phosphor unticked",
         [](CasedeckWindow &w) {
             QWidget *page = ShowPage(w, 8, "Form_Conversion");
             ClickTick(Find<QListWidget>(page, "CheckListBoxPhosphors"), "Garnet");
         },
         "%Conversion", "Name=Warm white;\nGarnet", false},
        {"Solver: a setting applied",
         [](CasedeckWindow &w) {
             QWidget *page = ShowPage(w, 10, "SolverPage");
             TypeInto(page, "Nray", "20000");
             ClickButton(page, "ButtonApply");
         },
         "%Solver", "Nray=20000;"},
    };
    const auto saved = [](const Case &c, const std::string &file) {
        const std::string section = Section(file, c.section);
        return !section.empty() && (section.find(c.text) != std::string::npos) == c.holds;
    };

    window.resize(1200, 800);
    window.show();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const std::string edited = folder.ExampleCopy("edited " + std::to_string(n) + ".kvr");
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(edited)));
        ASSERT_FALSE(window.IsModified());
        ASSERT_FALSE(saved(c, ReadFile(edited)));

        c.edit(window);
        window.grab();  // the title follows the counters on the next paint of the frame at the latest
        EXPECT_TRUE(window.IsModified());
        EXPECT_TRUE(window.windowTitle().contains("[*]"));
        EXPECT_FALSE(SaveThroughMenu(window, edited));
        EXPECT_FALSE(window.IsModified());
        EXPECT_TRUE(saved(c, ReadFile(edited)));

        // Read back by every library and written again from what they read.
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(edited)));
        EXPECT_FALSE(window.IsModified());
        const std::string again = folder.File("again " + std::to_string(n) + ".kvr");
        SaveAsThroughMenu(window, again);
        EXPECT_EQ(window.FileName().toStdString(), again);
        EXPECT_TRUE(saved(c, ReadFile(again)));
    }
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(window.close());
}

TEST_F(ProjectContract, ADamagedProjectOpenedAfterTheExampleShowsNothingOfIt) {
    const std::string &example = project;
    const std::string text = ReadFile(example);
    const std::size_t cut = text.find("Name=Warm white;") + 10;
    struct Case {
        const char *name;
        std::string bytes;
        const char *part;     // named in the box; nullptr: the file opens without one
        Lines emptyPages;     // show nothing of the example once opened
    };
    const Case cases[] = {
        // Cut inside the media: the phosphors before them, whole, stay.
        {"truncated", text.substr(0, cut), "%Conversion: Section %Conversion", {"Conversion", "Circuit"}},
        // The drawings' materials stay on the Materials and LED pages, by name only.
        {"section removed", WithoutSection(text, "%LED"), "Not in the file: %LED.\n", {}},
        {"section garbled", Garbled(text, "%Materials"), "%Materials: ", {}},
    };

    window.resize(1200, 800);
    window.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(example)));
        for (const Probe &probe : Probes)
            ASSERT_TRUE(probe.showsExample(window)) << probe.page;
        const std::string damaged = folder.File(std::string("damaged ") + c.name + ".kvr");
        hub_testing::WriteBytes(damaged, c.bytes);
        messages.boxes.clear();

        if (c.part) {
            // No keeps the example as it was, with the change not saved.
            ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Glass"));
            dialogs.answer = MrNo;
            messages.answer = DlgResultNo;
            EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(damaged)));
            EXPECT_EQ(dialogs.boxes, Lines{"Save changes to " + example + "?"});
            dialogs.boxes.clear();
            ASSERT_EQ(messages.boxes.size(), 1u);
            EXPECT_EQ(messages.boxes[0].rfind("Parts of " + damaged + " could not be read:\n" + c.part, 0), 0u)
                << messages.boxes[0];
            EXPECT_NE(messages.boxes[0].find("No keeps " + example + " as it was."), std::string::npos);
            EXPECT_EQ(window.FileName().toStdString(), example);
            EXPECT_TRUE(window.IsModified());
            EXPECT_TRUE(Items(window, 4, "TFormMaterials", "ListMaterials").contains("Glass"));
            for (const Probe &probe : Probes)
                EXPECT_TRUE(probe.showsExample(window)) << probe.page;
            messages.boxes.clear();
            messages.answer = DlgResultYes;
        }
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(damaged)));
        EXPECT_EQ(messages.boxes.size(), c.part ? 1u : 0u);
        dialogs.boxes.clear();
        for (const Probe &probe : Probes) {
            const bool empty = std::find(c.emptyPages.begin(), c.emptyPages.end(), probe.page) != c.emptyPages.end();
            if (empty) {
                EXPECT_FALSE(probe.showsExample(window)) << probe.page;
            }
        }
        if (!c.part)
            continue;
        // Opened with empty parts: changed, and saved under a new name only.
        EXPECT_TRUE(window.IsModified());
        EXPECT_TRUE(window.windowTitle().contains("[*]"));
        const std::string mended = folder.File(std::string("mended ") + c.name + ".kvr");
        EXPECT_TRUE(SaveThroughMenu(window, mended));
        EXPECT_EQ(ReadFile(damaged), c.bytes);
        EXPECT_FALSE(window.IsModified());
        EXPECT_EQ(window.FileName().toStdString(), mended);
        if (std::string(c.name) == "truncated") {
            EXPECT_EQ(ReadFile(mended).find("Name=Warm white;"), std::string::npos);
        }
    }
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The circuit's node-source count raised by hand beyond its records: the open
// names the section, its line and the cause; No keeps the project shown, Yes
// opens the rest with the circuit empty, as the Circuit page shows and Save
// writes beside the damaged file, which stays as it is.
TEST_F(ProjectContract, ACircuitCountTooHighIsRefusedNamingItsLine) {
    const std::string text = ReadFile(project);
    const std::string record = "\n1\n1 1 0 A=0.0 F=50 R=2 T=0.0\n%END\n";
    const std::size_t at = text.find(record);
    ASSERT_NE(at, std::string::npos);
    std::string bytes = text;
    bytes[at + 1] = '2';
    const std::string damaged = folder.File("damaged.kvr");
    hub_testing::WriteBytes(damaged, bytes);
    // The count's own line is named.
    const long countLine = std::count(bytes.begin(), bytes.begin() + long(at + 1), '\n') + 1;
    const std::string cause = "%Electric: Section %Electric cannot be read: line " + std::to_string(countLine) +
                              ": the node-source count is 2, but 1 source record follows.\n";

    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    messages.boxes.clear();
    messages.answer = DlgResultNo;
    EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(damaged)));
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].rfind("Parts of " + damaged + " could not be read:\n" + cause, 0), 0u)
        << messages.boxes[0];
    EXPECT_EQ(window.FileName().toStdString(), project);
    EXPECT_TRUE(Probes[4].showsExample(window));

    messages.boxes.clear();
    messages.answer = DlgResultYes;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(damaged)));
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].rfind("Parts of " + damaged + " could not be read:\n" + cause, 0), 0u)
        << messages.boxes[0];
    for (const Probe &probe : Probes)
        EXPECT_EQ(probe.showsExample(window), std::string(probe.page) != "Circuit") << probe.page;
    EXPECT_TRUE(window.IsModified());

    QString offered;
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }, 5000))
            return;
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        offered = dialog->selectedFiles().value(0);
        ChooseInFileDialog(dialog, offered);
    });
    Action(window, "ActionSave")->trigger();
    const std::string mended = folder.File("damaged_1.kvr");
    EXPECT_EQ(QFileInfo(offered).absoluteFilePath(), QFileInfo(QString::fromStdString(mended)).absoluteFilePath());
    EXPECT_FALSE(window.IsModified());
    EXPECT_EQ(ReadFile(damaged), bytes);
    const std::string saved = ReadFile(mended);
    EXPECT_EQ(Section(saved, "%Electric").find("c=5.6"), std::string::npos);
    EXPECT_NE(saved.find("Name=Warm white;"), std::string::npos);
    EXPECT_NE(saved.find("Name=RoyalBlue;"), std::string::npos);

    // What was saved opens without a word.
    messages.boxes.clear();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(mended)));
    EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A copy cut inside "%Glowmix": the box names every part after the cut, also
// those a library appends after its own, and Save after Yes offers a new name
// beside the damaged file, which stays as it is.
TEST_F(ProjectContract, ADamagedProjectNamesEveryMissingPartAndIsSavedBesideItself) {
    const std::string text = ReadFile(project);
    const std::string bytes = text.substr(0, text.find("#RefIndMatrix"));
    const std::string damaged = folder.File("damaged.kvr");
    hub_testing::WriteBytes(damaged, bytes);
    window.show();
    messages.answer = DlgResultYes;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(damaged)));
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_NE(messages.boxes[0].find("\nNot in the file: %Conversion, %Electric, %LedLinking, %Solver.\n"),
              std::string::npos)
        << messages.boxes[0];

    QString offered;
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }, 5000))
            return;
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        offered = dialog->selectedFiles().value(0);
        ChooseInFileDialog(dialog, offered);
    });
    Action(window, "ActionSave")->trigger();
    const QString beside = QString::fromStdString(folder.File("damaged_1.kvr"));
    EXPECT_EQ(QFileInfo(offered).absoluteFilePath(), QFileInfo(beside).absoluteFilePath());
    EXPECT_EQ(window.FileName(), QFileInfo(beside).absoluteFilePath());
    EXPECT_FALSE(window.IsModified());
    EXPECT_EQ(ReadFile(damaged), bytes);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Each project's lock file goes when casedeck lets the project go: another
// project opened, a new one, or casedeck closed.
TEST_F(ProjectContract, NoLockFileStaysBehindAProjectLetGo) {
    const auto lockFiles = [] {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(std::getenv("XDG_RUNTIME_DIR")))
            if (entry.path().filename().string().rfind("casedeck-project-", 0) == 0)
                names.push_back(entry.path().string());
        return names;
    };
    const std::string other = folder.ExampleCopy("other.kvr");
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    const std::vector<std::string> first = lockFiles();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(ReadFile(first[0]), hub::CanonicalPath(project) + "\n");

    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(other)));
    const std::vector<std::string> second = lockFiles();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(ReadFile(second[0]), hub::CanonicalPath(other) + "\n");

    Action(window, "ActionNew")->trigger();
    EXPECT_TRUE(lockFiles().empty());

    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    EXPECT_EQ(lockFiles().size(), 1u);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(lockFiles().empty());
    // The file let go is free for the next holder.
    hub::ProjectLock next;
    EXPECT_EQ(next.Acquire(hub::CanonicalPath(project)), hub::ProjectLock::Result::Held);
    EXPECT_EQ(lockFiles().size(), 1u);
}

TEST_F(ProjectContract, TheCircuitPageShownDuringOpenDrawsTheNewDice) {
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(window.NewProject());
    QWidget *page = ShowPage(window, 9, "TFormTest");
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCurrent"), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(Find<QRadioButton>(page, "RadioButtonCurrent")->isChecked());
    QWidget *map = Find<QWidget>(page, "PaintBoxDice");
    ASSERT_NE(map, nullptr);
    const auto colours = [map] {
        const QImage image = map->grab().toImage();
        QSet<QRgb> set;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                set.insert(image.pixel(x, y));
        return set.size();
    };
    // The mode is a change of the new project: not kept.
    dialogs.answer = MrNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    EXPECT_EQ(window.Tabs()->currentWidget()->findChild<QWidget *>("TFormTest"), page);
    EXPECT_TRUE(map->isVisible());
    // The die drawn on the background.
    EXPECT_GT(colours(), 1);
    EXPECT_TRUE(messages.boxes.empty());
}

// No to a damaged project leaves the Circuit page on the die chosen before,
// whether the page was shown during the open or is shown after it.
TEST_F(ProjectContract, NoToADamagedProjectKeepsTheCircuitPagesDie) {
    const std::string twoDice = WithSecondDie(ReadFile(project));
    std::ofstream(project, std::ios::binary | std::ios::trunc) << twoDice;
    const std::string damaged = folder.File("damaged.kvr");
    std::ofstream(damaged, std::ios::binary) << twoDice.substr(0, twoDice.find("%Glowmix") + 20);
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    QWidget *circuit = ShowPage(window, 9, "TFormTest");
    auto *dice = Find<QListWidget>(circuit, "ListBoxBlocks");
    ASSERT_EQ(dice->count(), 2);
    ASSERT_EQ(dice->item(1)->text(), "\"RoyalBlue\"-\"Die 2\"(ID  2)");
    QTest::mouseClick(dice->viewport(), Qt::LeftButton, {}, dice->visualItemRect(dice->item(1)).center());
    ASSERT_EQ(dice->selectedItems(), QList<QListWidgetItem *>{dice->item(1)});

    messages.answer = DlgResultNo;
    for (const auto &[type, name] : {std::pair{9, "TFormTest"}, std::pair{6, "TFormLED"}}) {
        SCOPED_TRACE(name);
        messages.boxes.clear();
        ShowPage(window, type, name);
        EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(damaged)));
        EXPECT_EQ(messages.boxes.size(), 1u);
        ShowPage(window, 9, "TFormTest");
        EXPECT_EQ(dice->currentRow(), 1);
        EXPECT_EQ(dice->selectedItems(), QList<QListWidgetItem *>{dice->item(1)});
        EXPECT_TRUE(Find<QLineEdit>(circuit, "Edit2")->isEnabled());
        EXPECT_FALSE(window.IsModified());
    }
}

TEST_F(ProjectContract, AProjectOpenInAnotherCasedeckIsReadOnlyAndAFileChangedOnDiskIsAskedFor) {
    const std::string original = ReadFile(project);
    window.show();

    // Another casedeck holds the file.
    {
        hub::ProjectLock other;
        ASSERT_EQ(other.Acquire(hub::CanonicalPath(project)), hub::ProjectLock::Result::Held);
        const std::string question = project + " is open in another casedeck.\n\nOpen it read-only? Its "
                                               "changes can then be saved only under another name.";
        messages.answer = DlgResultNo;
        EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(project)));
        EXPECT_EQ(messages.boxes, Lines{question});
        EXPECT_TRUE(window.FileName().isEmpty());

        messages.boxes.clear();
        messages.answer = DlgResultYes;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        EXPECT_EQ(messages.boxes, Lines{question});
        EXPECT_TRUE(window.windowTitle().contains("blue_white.kvr (read-only)"));
        ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Glass"));
        EXPECT_TRUE(window.IsModified());
        const std::string copy = folder.File("mine.kvr");
        EXPECT_TRUE(SaveThroughMenu(window, copy));
        EXPECT_EQ(ReadFile(project), original);
        EXPECT_NE(ReadFile(copy).find("NAME=Glass;"), std::string::npos);
        EXPECT_FALSE(window.windowTitle().contains("read-only"));
    }

    // The file changed on disk after it was opened: Save asks first.
    messages.boxes.clear();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Quartz"));
    hub_testing::WriteBytes(project, original + "\n");
    const std::string question = project + " was changed on disk since this project was opened or last "
                                           "saved, by another program or another casedeck.\n\nReplace it "
                                           "with this project?";
    messages.answer = DlgResultNo;
    EXPECT_FALSE(SaveThroughMenu(window, project));
    EXPECT_EQ(messages.boxes, Lines{question});
    EXPECT_EQ(ReadFile(project), original + "\n");
    EXPECT_TRUE(window.IsModified());

    messages.boxes.clear();
    messages.answer = DlgResultYes;
    EXPECT_FALSE(SaveThroughMenu(window, project));
    EXPECT_EQ(messages.boxes, Lines{question});
    EXPECT_NE(ReadFile(project).find("NAME=Quartz;"), std::string::npos);
    EXPECT_FALSE(window.IsModified());
    EXPECT_TRUE(window.close());
}

// A project opened through a symbolic link is saved into the file the link leads
// to: the link stays a link, and no file is left beside either.
TEST_F(ProjectContract, SaveThroughASymbolicLinkWritesTheFileItLeadsTo) {
    namespace fs = std::filesystem;
    const fs::path shared = folder.File("shared"), work = folder.File("work");
    fs::create_directories(shared);
    fs::create_directories(work);
    fs::rename(project, shared / "lamp.kvr");
    fs::create_symlink(shared / "lamp.kvr", work / "lamp.kvr");
    const std::string link = (work / "lamp.kvr").string();
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(link)));
    ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Glass"));
    EXPECT_FALSE(SaveThroughMenu(window, link)) << "no file dialog";
    EXPECT_FALSE(window.IsModified());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(ReadFile((shared / "lamp.kvr").string()).find("NAME=Glass;"), std::string::npos);
    for (const fs::path &in : {shared, work}) {
        Lines names;
        for (const auto &entry : fs::directory_iterator(in))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, Lines{"lamp.kvr"}) << in;
    }
    EXPECT_TRUE(messages.boxes.empty());
}

// A project opened read-only while another casedeck held it is saved onto itself
// once the other let it go, after the question about a file changed on disk when
// the other saved it meanwhile; until then such a save is refused.
TEST_F(ProjectContract, AProjectOpenedReadOnlyIsSavedOntoItselfOnceTheOtherLetItGo) {
    const struct {
        const char *name;
        bool savedByTheOther;
    } cases[] = {{"let go", false}, {"saved then let go", true}};
    window.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.ExampleCopy(std::string(c.name) + ".kvr");
        const std::string original = ReadFile(file);
        auto other = std::make_unique<hub::ProjectLock>();
        ASSERT_EQ(other->Acquire(hub::CanonicalPath(file)), hub::ProjectLock::Result::Held);
        messages.boxes.clear();
        messages.answer = DlgResultYes;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        ASSERT_EQ(messages.boxes.size(), 1u);
        ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Glass"));

        messages.boxes.clear();
        EXPECT_FALSE(window.SaveProjectAs(QString::fromStdString(file)));
        EXPECT_EQ(messages.boxes, Lines{file + " is open in another casedeck. Save the project under "
                                               "another name (File > Save As)."});
        EXPECT_EQ(ReadFile(file), original);

        if (c.savedByTheOther)
            hub_testing::WriteBytes(file, original + "\n");
        other.reset();
        messages.boxes.clear();
        EXPECT_TRUE(window.SaveProjectAs(QString::fromStdString(file)));
        Lines asked;
        if (c.savedByTheOther)
            asked.push_back(file + " was changed on disk since this project was opened or last saved, by "
                                   "another program or another casedeck.\n\nReplace it with this project?");
        EXPECT_EQ(messages.boxes, asked);
        EXPECT_NE(ReadFile(file).find("NAME=Glass;"), std::string::npos);
        EXPECT_FALSE(window.IsModified());
        EXPECT_FALSE(window.windowTitle().contains("read-only"));
        // The project is held here now.
        hub::ProjectLock next;
        EXPECT_EQ(next.Acquire(hub::CanonicalPath(file)), hub::ProjectLock::Result::HeldElsewhere);
    }
    EXPECT_TRUE(window.close());
}

// A phosphor field refused when the project is saved takes its change back: the
// saved project is unchanged, so opening a damaged file and keeping the project
// leaves it unchanged too, with no question to save it.
TEST_F(ProjectContract, AFieldRefusedOnSaveLeavesTheProjectSaved) {
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    QWidget *page = ShowPage(window, 7, "Form_Phosphor");
    ClickItem(page, "ListBoxPhosphNames", "Garnet");
    TypeInto(page, "Conc", "abc");
    EXPECT_TRUE(window.IsModified());
    messages.boxes.clear();
    EXPECT_FALSE(SaveThroughMenu(window, project));  // saved under its name: no file dialog
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_NE(messages.boxes[0].find("\"abc\" is not a number."), std::string::npos) << messages.boxes[0];
    EXPECT_FALSE(window.IsModified());

    const std::string text = ReadFile(project);
    const std::string damaged = folder.File("damaged.kvr");
    hub_testing::WriteBytes(damaged, text.substr(0, text.find("Name=Warm white;") + 10));
    messages.boxes.clear();
    messages.answer = DlgResultNo;
    EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(damaged)));
    messages.answer = DlgResultYes;
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front();
    EXPECT_EQ(window.FileName().toStdString(), project);
    EXPECT_FALSE(window.IsModified());
}

// A copy cut anywhere inside a section, the solver's sections after a drawing
// included, or just after a section's end, also between two parts, is named
// damaged in the one question; No keeps the project open before.
TEST_F(ProjectContract, AProjectCutInsideAnySectionIsNamedDamaged) {
    const std::string text = ReadFile(project);
    const auto lineAt = [&text](std::size_t at, std::size_t *next) {
        std::size_t end = text.find('\n', at);
        *next = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, *next - at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    };
    // Every 400 bytes, and in the middle of every section line and end line and
    // just after it; not in the first line, without which it is no project file.
    const std::size_t first = text.find('\n') + 1;
    std::set<std::size_t> cuts;
    for (std::size_t at = first; at < text.size(); at += 400)
        cuts.insert(at);
    for (std::size_t at = first, next = 0; at < text.size(); at = next) {
        const std::string line = lineAt(at, &next);
        if (line.size() < 2 || line[0] != '%')
            continue;
        cuts.insert(at + line.size() / 2);
        if (next < text.size())
            cuts.insert(next);
    }
    ASSERT_GT(cuts.size(), 100u);

    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    const std::string damaged = folder.File("cut.kvr");
    messages.answer = DlgResultNo;
    for (std::size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " after \"" + text.substr(cut > 40 ? cut - 40 : 0, 40) + "\"");
        hub_testing::WriteBytes(damaged, text.substr(0, cut));
        messages.boxes.clear();
        EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(damaged)));
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].rfind("Parts of " + damaged + " could not be read:\n", 0), 0u) << messages.boxes[0];
        EXPECT_EQ(window.FileName().toStdString(), project);
    }
    EXPECT_FALSE(window.IsModified());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Cut inside the lamp's grids or blocks and opened with Yes, the project is
// changed, and Ctrl+S offers a new name beside the damaged file, which stays as
// it is.
TEST_F(ProjectContract, ACutProjectOpenedAnywayIsSavedBesideItself) {
    const std::string text = ReadFile(project);
    // The middle of a section of the lamp's drawing, wherever the example puts it.
    const auto middleOf = [&text](const std::string &section) {
        const std::size_t start = text.find("\n" + section + "\r\n");
        const std::size_t end = text.find("\n%END", start + 1);
        EXPECT_NE(start, std::string::npos) << section;
        EXPECT_NE(end, std::string::npos) << section;
        return start + (end - start) / 2;
    };
    const struct {
        std::size_t cut;
        const char *part;
    } cases[] = {{middleOf("%GRIDS"), "\n%Geometry: the file ends inside its %GRIDS section.\n"},
                 {middleOf("%BLOCKS"), "\n%Geometry: the file ends inside its %BLOCKS section.\n"}};
    ASSERT_NO_FATAL_FAILURE(Activate(window));
    messages.answer = DlgResultYes;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cut);
        const std::string damaged = folder.File("cut " + std::to_string(c.cut) + ".kvr");
        const std::string bytes = text.substr(0, c.cut);
        hub_testing::WriteBytes(damaged, bytes);
        messages.boxes.clear();
        dialogs.answer = MrNo;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(damaged)));
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_NE(messages.boxes[0].find(c.part), std::string::npos) << messages.boxes[0];
        EXPECT_NE(messages.boxes[0].find("\nNot in the file: %Functions, %Materials, "), std::string::npos)
            << messages.boxes[0];
        EXPECT_TRUE(window.IsModified());

        QString offered;
        const std::string beside = folder.File("cut " + std::to_string(c.cut) + "_1.kvr");
        EXPECT_TRUE(CtrlSAnsweringFileDialog(window, beside, &offered));
        EXPECT_EQ(QFileInfo(offered).absoluteFilePath().toStdString(), beside);
        EXPECT_EQ(ReadFile(damaged), bytes);
        EXPECT_EQ(window.FileName().toStdString(), beside);
        EXPECT_FALSE(window.IsModified());
        EXPECT_NE(ReadFile(beside).find("%Solver"), std::string::npos);
    }
    EXPECT_EQ(messages.boxes.size(), 1u);
}

// Ctrl+S onto a project made read-only (chmod 444) refuses with the cause and
// offers Save As; the file stays as it was, mode and bytes. Save As onto it is
// refused by the hub with the cause. Root, whom the system lets write it, is
// refused all the same.
TEST_F(ProjectContract, AReadOnlyProjectIsRefusedWithItsCauseAndSaveAsIsOffered) {
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(Activate(window));
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Glass"));
    const std::string original = ReadFile(project);
    fs::permissions(project, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::perms readOnly = fs::status(project).permissions();
    if ((readOnly & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) != fs::perms::none)
        GTEST_SKIP() << "this file system keeps write permissions";
    const std::string question =
        "Can not write file " + project + ": Permission denied. Save the project under another name?";

    dialogs.answer = MrNo;
    EXPECT_FALSE(CtrlSAnsweringFileDialog(window, folder.File("unused.kvr")));
    EXPECT_EQ(dialogs.boxes, Lines{question});
    EXPECT_TRUE(window.IsModified());
    EXPECT_EQ(ReadFile(project), original);

    messages.boxes.clear();
    EXPECT_FALSE(window.SaveProjectAs(QString::fromStdString(project)));
    EXPECT_EQ(messages.boxes,
              Lines{"Can not write file " + project + ": Permission denied. " + project + " is unchanged."});

    dialogs.boxes.clear();
    dialogs.answer = MrYes;
    QString offered;
    const std::string beside = folder.File("blue_white_1.kvr");
    EXPECT_TRUE(CtrlSAnsweringFileDialog(window, beside, &offered));
    EXPECT_EQ(dialogs.boxes, Lines{question});
    EXPECT_EQ(QFileInfo(offered).absoluteFilePath().toStdString(), beside);
    EXPECT_EQ(window.FileName().toStdString(), beside);
    EXPECT_FALSE(window.IsModified());
    EXPECT_NE(ReadFile(beside).find("NAME=Glass;"), std::string::npos);
    EXPECT_EQ(ReadFile(project), original);
    EXPECT_EQ(fs::status(project).permissions(), readOnly);
    fs::permissions(project, fs::perms::owner_read | fs::perms::owner_write);
}

// Save As onto a named pipe that no process reads is refused at once with its
// cause, instead of a window that waits for ever; the project stays changed and
// the pipe a pipe, and a Save As elsewhere then saves (again, twice).
TEST_F(ProjectContract, SaveAsOntoAPipeNoProcessReadsIsRefusedWithItsCause) {
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(Activate(window));
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Glass"));
    const std::string pipe = folder.File("pipe.kvr");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    for (int round = 0; round < 2; ++round) {
        messages.boxes.clear();
        EXPECT_FALSE(window.SaveProjectAs(QString::fromStdString(pipe)));
        EXPECT_EQ(messages.boxes,
                  Lines{"Can not write file " + pipe + ": no process reads the pipe. " + pipe + " is unchanged."});
        EXPECT_TRUE(window.IsModified());
        EXPECT_TRUE(fs::is_fifo(pipe));
    }
    const std::string beside = folder.File("saved.kvr");
    EXPECT_TRUE(window.SaveProjectAs(QString::fromStdString(beside)));
    EXPECT_FALSE(window.IsModified());
    EXPECT_NE(ReadFile(beside).find("NAME=Glass;"), std::string::npos);
    fs::remove(pipe);
}

// Save As onto a symbolic link whose file does not exist yet creates that file
// and keeps the link, whether the link names it by an absolute or a relative path.
TEST_F(ProjectContract, SaveAsOntoALinkThatLeadsNowhereCreatesItsFileAndKeepsTheLink) {
    namespace fs = std::filesystem;
    const fs::path shared = folder.File("shared"), work = folder.File("work");
    fs::create_directories(shared);
    fs::create_directories(work);
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    const struct {
        const char *name;
        fs::path to;
    } cases[] = {{"absolute", shared / "absolute.kvr"}, {"relative", fs::path("../shared/relative.kvr")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path link = work / (std::string(c.name) + ".kvr");
        fs::create_symlink(c.to, link);
        ASSERT_TRUE(fs::is_symlink(link));
        ASSERT_FALSE(fs::exists(link));
        SaveAsThroughMenu(window, link.string());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), c.to);
        EXPECT_NE(ReadFile((shared / (std::string(c.name) + ".kvr")).string()).find("%Geometry"), std::string::npos);
        EXPECT_FALSE(window.IsModified());
    }
    for (const fs::path &in : {shared, work}) {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(in))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"absolute.kvr", "relative.kvr"})) << in;
    }
    EXPECT_TRUE(messages.boxes.empty());
}

// A copy cut exactly between two parts, or without one part, is as damaged as
// one cut inside a section: File > Open asks, naming the parts not in the file,
// and No keeps the example open and unchanged; Yes opens the rest as a changed
// project, and Ctrl+S offers a new name beside the file, which stays as it was.
// One case after another in one window, with a copy cut inside its last line
// and an empty one among them.
TEST_F(ProjectContract, AProjectCutBetweenTwoPartsIsNamedDamagedAndNeverSavedOver) {
    const std::string text = ReadFile(project);
    const auto before = [&text](const char *section) { return text.substr(0, LineStart(text, section)); };
    const struct {
        const char *name;
        std::string bytes;
        const char *box;            // a line of the question
        const char *missing = "";   // a section read with another, not in the file
        const char *readWith = "";  // the section it is read with
    } cases[] = {
        {"before Functions", before("%Functions"),
         "\nNot in the file: %Functions, %Materials, %ActiveGeometry, %LED, %Glowmix, %Conversion, %Electric, "
         "%LedLinking, %Solver.\n"},
        {"before Materials", before("%Materials"),
         "\nNot in the file: %Materials, %ActiveGeometry, %LED, %Glowmix, %Conversion, %Electric, %LedLinking, "
         "%Solver.\n"},
        {"before ActiveGeometry", before("%ActiveGeometry"),
         "\nNot in the file: %ActiveGeometry, %LED, %Glowmix, %Conversion, %Electric, %LedLinking, %Solver.\n"},
        {"before LED", before("%LED"), "\nNot in the file: %LED, %Glowmix, %Conversion, %Electric, %LedLinking, %Solver.\n"},
        {"before Glowmix", before("%Glowmix"), "\nNot in the file: %Glowmix, %Conversion, %Electric, %LedLinking, %Solver.\n"},
        {"before Electric", before("%Electric"), "\nNot in the file: %Electric, %LedLinking, %Solver.\n"},
        {"before Solver", before("%Solver"), "\nNot in the file: %Solver.\n"},
        {"without Functions", WithoutSection(text, "%Functions"), "\nNot in the file: %Functions.\n"},
        {"without Materials", WithoutSection(text, "%Materials"), "\nNot in the file: %Materials.\n"},
        {"without LED", WithoutSection(text, "%LED"), "\nNot in the file: %LED.\n"},
        // The circuit's links stay in the file: left out with the circuit, not missing.
        {"without Electric", WithoutSection(text, "%Electric"),
         "\nNot in the file: %Electric.\n%LedLinking is read only with %Electric: it is left out.\n"},
        {"without Conversion", WithoutSection(text, "%Conversion"), "\nNot in the file: %Conversion.\n",
         "%Conversion", "%Glowmix"},
        {"without LedLinking", WithoutSection(text, "%LedLinking"), "\nNot in the file: %LedLinking.\n",
         "%LedLinking", "%Electric"},
        {"inside the last line", text.substr(0, text.size() - 3), "\n%Solver: "},
    };
    ASSERT_NO_FATAL_FAILURE(Activate(window));
    QAction *open = Action(window, "ActionOpen");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TriggerAnsweringFileDialog(open, project));
        ASSERT_EQ(window.FileName().toStdString(), project);
        const std::string damaged = folder.File(std::string(c.name) + ".kvr");
        hub_testing::WriteBytes(damaged, c.bytes);

        messages.boxes.clear();
        messages.answer = DlgResultNo;
        EXPECT_TRUE(TriggerAnsweringFileDialog(open, damaged));
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].rfind("Parts of " + damaged + " could not be read:\n", 0), 0u) << messages.boxes[0];
        EXPECT_NE(messages.boxes[0].find(c.box), std::string::npos) << messages.boxes[0];
        // beamrun names what is missing and where, as the open does.
        if (*c.missing) {
            const std::string where = std::string(c.readWith) + ": its " + c.missing + " section is not in the file.";
            EXPECT_NE(messages.boxes[0].find("\n" + where + "\n"), std::string::npos) << messages.boxes[0];
            const beamrun_testing::Run run = beamrun_testing::RunBeamrun({"--no-progress", damaged});
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find("\nError: Failed to read section " + std::string(c.missing) + ". Section " +
                                      where + "\n"),
                      std::string::npos)
                << run.output;
        }
        // The drawings' materials are kept by name when their list is gone.
        const bool withoutMaterials = c.bytes.find("\n%Materials\n") == std::string::npos;
        EXPECT_EQ(messages.boxes[0].find("\nThe lamp drawing's materials are kept by name, without their "
                                         "properties: Chip, Silicone, PMMA.\n") != std::string::npos,
                  withoutMaterials)
            << messages.boxes[0];
        const bool withoutLed = c.bytes.find("\n%LED\n") == std::string::npos;
        const bool withDice = c.bytes.find("\n%ActiveGeometry\r\n") != std::string::npos;
        EXPECT_EQ(messages.boxes[0].find("\nThe dice drawing's LED types are kept by name, without their "
                                         "characteristics: RoyalBlue.\n") != std::string::npos,
                  withoutLed && withDice)
            << messages.boxes[0];
        EXPECT_EQ(window.FileName().toStdString(), project);
        EXPECT_FALSE(window.IsModified());

        messages.boxes.clear();
        messages.answer = DlgResultYes;
        EXPECT_TRUE(TriggerAnsweringFileDialog(open, damaged));
        EXPECT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(window.FileName().toStdString(), damaged);
        EXPECT_TRUE(window.IsModified());
        EXPECT_TRUE(window.windowTitle().contains("[*]"));

        if (withoutMaterials) {
            // Listed by name, to be given their properties; a look at one changes nothing.
            EXPECT_EQ(Items(window, 4, "TFormMaterials", "ListMaterials"), (QStringList{"Chip", "Silicone", "PMMA"}));
            ClickItem(ShowPage(window, 4, "TFormMaterials"), "ListMaterials", "PMMA");
        }
        if (withoutLed && withDice) {
            EXPECT_EQ(Items(window, 6, "TFormLED", "ListTypes"), QStringList{"RoyalBlue"});
            ClickItem(ShowPage(window, 6, "TFormLED"), "ListTypes", "RoyalBlue");
        }
        // Both drawings' pages shown: a list they follow is merged there.
        ShowPage(window, 2, "FormGeomMain");
        ShowPage(window, 1, "FormGeomMain");

        QString offered;
        const std::string beside = folder.File(std::string(c.name) + "_1.kvr");
        EXPECT_TRUE(CtrlSAnsweringFileDialog(window, beside, &offered));
        EXPECT_EQ(QFileInfo(offered).absoluteFilePath().toStdString(), beside);
        EXPECT_EQ(ReadFile(damaged), c.bytes);
        EXPECT_EQ(window.FileName().toStdString(), beside);
        EXPECT_FALSE(window.IsModified());
        const std::string saved = "\n" + ReadFile(beside);
        for (const char *part : {"%Geometry", "%Functions", "%Materials", "%ActiveGeometry", "%LED", "%Glowmix",
                                 "%Electric", "%Solver"})
            EXPECT_LT(LineStart(saved, part), saved.size()) << part;
        // The drawing keeps its blocks' materials, by name at least.
        EXPECT_NE(saved.find("\nNMaterials=3"), std::string::npos);
        EXPECT_NE(saved.find("\n#WHAT PMMA"), std::string::npos);
        EXPECT_NE(saved.find("\nNAME=PMMA;"), std::string::npos);
        EXPECT_EQ(saved.find("\n#WHAT RoyalBlue") != std::string::npos, withDice);
        EXPECT_EQ(messages.boxes.size(), 1u);

        // Saved whole, it opens as any project does.
        messages.boxes.clear();
        EXPECT_TRUE(TriggerAnsweringFileDialog(open, beside));
        EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
        EXPECT_EQ(window.FileName().toStdString(), beside);
        EXPECT_FALSE(window.IsModified());
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front();
    }

    // An empty file is no project at all: said, and nothing else happens.
    const std::string empty = folder.File("empty.kvr");
    hub_testing::WriteBytes(empty, "");
    messages.boxes.clear();
    EXPECT_TRUE(TriggerAnsweringFileDialog(open, empty));
    EXPECT_EQ(messages.boxes, Lines{empty + " is not a project file."});
    EXPECT_EQ(ReadFile(empty), "");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Opening a project counts no change: a material added to "%Materials" by hand,
// or on the Materials page and saved, is opened unchanged in a fresh window with
// every page shown, and Save writes the same bytes.
TEST_F(ProjectContract, AnOpenedProjectIsUnchangedWhateverItsMaterialsList) {
    const std::string hand = folder.File("hand.kvr");
    {
        std::string text = ReadFile(project);
        const std::size_t section = text.find("%Materials");
        const std::size_t pmma = text.find("NAME=PMMA;", section);
        ASSERT_NE(pmma, std::string::npos);
        text.insert(text.find('\n', pmma) + 1,
                    "NAME=Glass;COND=1;RHO=2500;CP=800;RERFINDEX=1.5;ABSORINDEX=0.01;OPAQUE=N;\n");
        text.replace(text.find("1 3", section), 3, "1 4");
        hub_testing::WriteBytes(hand, text);
    }
    const auto showEveryPage = [](CasedeckWindow &w) {
        for (const int type : CasedeckWindow::PageTypes) {
            for (int i = 0; i < w.Tabs()->count(); ++i)
                if (CasedeckWindow::PageTypes[i] == type)
                    w.Tabs()->setCurrentIndex(i);
            QApplication::processEvents();
            EXPECT_FALSE(w.IsModified()) << "page " << type;
        }
    };
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(hand)));
    EXPECT_TRUE(messages.boxes.empty()) << testing::PrintToString(messages.boxes);
    EXPECT_FALSE(window.IsModified());
    showEveryPage(window);
    EXPECT_TRUE(Items(window, 4, "TFormMaterials", "ListMaterials").contains("Glass"));

    // Added on the Materials page and saved.
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Quartz"));
    EXPECT_TRUE(window.IsModified());
    EXPECT_FALSE(SaveThroughMenu(window, project));
    EXPECT_FALSE(window.IsModified());
    CloseDiscarding();

    for (const std::string &file : {project, hand}) {
        SCOPED_TRACE(file);
        CapturedDialogs seen{LUCIDRA_BIN_DIR};
        CasedeckWindow fresh{libraries};
        fresh.resize(1200, 800);
        fresh.show();
        ASSERT_TRUE(fresh.OpenProjectFile(QString::fromStdString(file)));
        EXPECT_FALSE(fresh.IsModified());
        showEveryPage(fresh);
        const std::string before = ReadFile(file);
        EXPECT_FALSE(SaveThroughMenu(fresh, file));
        // The same bytes, but for the view the page show fitted.
        const auto withoutView = [](const std::string &text) {
            std::string kept;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
                const std::string line = text.substr(at, end - at);
                if (line.rfind("Scale=", 0) != 0 && line.rfind("XY Offset=", 0) != 0)
                    kept += line;
                at = end;
            }
            return kept;
        };
        if (file == project) {
            EXPECT_EQ(withoutView(ReadFile(file)), withoutView(before));
        } else {
            EXPECT_NE(ReadFile(file).find("NMaterials=4\r\n"), std::string::npos);
        }
        EXPECT_FALSE(fresh.IsModified());
        EXPECT_TRUE(seen.boxes.empty()) << testing::PrintToString(seen.boxes);
        fresh.close();
    }
}

// A material that only the lamp drawing's own list holds, not "%Materials",
// and that no block uses (and an LED type only the dice drawing's holds): the
// user's, so the open says nothing and counts no change, the geometry page
// lists it, Save writes it back whether the page was shown or not, and a
// reopen finds it again. Once the Materials page holds a
// material of its name, it is the project's: a delete there drops it from the
// drawing too, also before the Lamp page is shown again.
TEST_F(ProjectContract, AMaterialOnlyTheDrawingListsIsKeptAsRead) {
    // Glass in the lamp drawing's list, and an LED type in the dice drawing's.
    const std::string file = folder.File("drawing only.kvr");
    hub_testing::WriteBytes(file, WithDrawingOnlyNames(ReadFile(project)));
    const auto drawingLists = DrawingLists;
    const auto drawingList = [this](int page) { return DrawingList(window, page); };
    const auto lampList = [&] { return drawingList(1); };
    const auto projectList = [this] { return Items(window, 4, "TFormMaterials", "ListMaterials"); };
    window.resize(1200, 800);
    window.show();
    // Without a page shown, then with the geometry pages shown, one after the other.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "geometry pages shown" : "no page shown");
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE("open " + std::to_string(round));
            messages.boxes.clear();
            ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
            EXPECT_TRUE(messages.boxes.empty()) << testing::PrintToString(messages.boxes);
            EXPECT_FALSE(window.IsModified());
            if (shown) {
                EXPECT_TRUE(lampList().contains("Glass")) << lampList().join(", ").toStdString();
                EXPECT_FALSE(projectList().contains("Glass"));
                EXPECT_TRUE(drawingList(2).contains("Amber")) << drawingList(2).join(", ").toStdString();
                EXPECT_FALSE(Items(window, 6, "TFormLED", "ListTypes").contains("Amber"));
                EXPECT_FALSE(window.IsModified());
            }
            ASSERT_TRUE(window.SaveProject());
            const std::string saved = ReadFile(file);
            EXPECT_TRUE(drawingLists(saved, "%Geometry", "Glass"));
            EXPECT_TRUE(drawingLists(saved, "%ActiveGeometry", "Amber"));
            EXPECT_NE(saved.find("\nNMaterials=4"), std::string::npos);
            EXPECT_EQ(std::string(platform::SectionStretch(saved, "%Materials")).find("Glass"), std::string::npos);
            EXPECT_EQ(std::string(platform::SectionStretch(saved, "%LED")).find("Amber"), std::string::npos);
            EXPECT_FALSE(window.IsModified());
        }
    }

    // Made the project's on the Materials page, then deleted there after a
    // reopen, with the Lamp page not shown since: Save drops it.
    ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Glass"));
    ASSERT_TRUE(window.SaveProject());
    EXPECT_TRUE(drawingLists(ReadFile(file), "%Geometry", "Glass"));
    EXPECT_NE(std::string(platform::SectionStretch(ReadFile(file), "%Materials")).find("NAME=Glass;"),
              std::string::npos);
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
    QWidget *materials = ShowPage(window, 4, "TFormMaterials");
    ASSERT_NE(materials, nullptr);
    auto *list = materials->findChild<QListWidget *>("ListMaterials");
    ASSERT_NE(list, nullptr);
    const QList<QListWidgetItem *> glass = list->findItems(QStringLiteral("Glass"), Qt::MatchExactly);
    ASSERT_EQ(glass.size(), 1);
    list->setCurrentItem(glass.front());
    ClickButton(materials, "ButtonDelete");
    EXPECT_FALSE(projectList().contains("Glass"));
    EXPECT_TRUE(window.IsModified());
    ASSERT_TRUE(window.SaveProject());
    EXPECT_FALSE(drawingLists(ReadFile(file), "%Geometry", "Glass"));
    EXPECT_NE(ReadFile(file).find("\nNMaterials=3"), std::string::npos);
    EXPECT_FALSE(lampList().contains("Glass"));
    EXPECT_FALSE(window.IsModified());
    CloseDiscarding();
}

// A name the drawing alone listed, made the project's on the Materials (or LED)
// page and taken out there again, with no other page shown and no Save
// between: the drawing loses it as it does with a page shown or a Save between;
// added again, it stays. Another project opened after such edits, not saved,
// keeps its own. The cases one after another in one window, each saved and
// opened again.
TEST_F(ProjectContract, ANameTheProjectHeldAndLostLeavesTheDrawingToo) {
    struct Page {
        int type;
        const char *name, *list, *section, *key, *drawing;
        int drawingPage;
    };
    const Page materialsPage{4, "TFormMaterials", "ListMaterials", "%Materials", "NAME=", "%Geometry", 1};
    const Page ledPage{6, "TFormLED", "ListTypes", "%LED", "Name=", "%ActiveGeometry", 2};
    struct Case {
        const char *name;
        const Page &page;
        // "+X": New X; "-X": Delete X; "X>Y": Rename X to Y; "S": Save; "P": the
        // drawing's page shown; "O": another project opened, the edits not saved.
        std::vector<std::string> steps;
        // In both lists; in neither; in the drawing's alone.
        std::vector<std::string> holds, lacks, own;
    };
    const Case cases[] = {
        {"material added and deleted", materialsPage, {"+Glass", "-Glass"}, {}, {"Glass"}, {}},
        {"LED type added and deleted", ledPage, {"+Amber", "-Amber"}, {}, {"Amber"}, {}},
        {"material added, deleted and added again", materialsPage, {"+Glass", "-Glass", "+Glass"}, {"Glass"}, {}, {}},
        {"LED type added, deleted and added again", ledPage, {"+Amber", "-Amber", "+Amber"}, {"Amber"}, {}, {}},
        {"material added and renamed", materialsPage, {"+Glass", "Glass>Quartz"}, {"Quartz"}, {"Glass"}, {}},
        {"LED type added and renamed", ledPage, {"+Amber", "Amber>Orange"}, {"Orange"}, {"Amber"}, {}},
        {"material added, saved and deleted", materialsPage, {"+Glass", "S", "-Glass"}, {}, {"Glass"}, {}},
        {"LED type added, saved and deleted", ledPage, {"+Amber", "S", "-Amber"}, {}, {"Amber"}, {}},
        {"material added, lamp page shown, deleted", materialsPage, {"+Glass", "P", "-Glass"}, {}, {"Glass"}, {}},
        {"LED type added, dice page shown, deleted", ledPage, {"+Amber", "P", "-Amber"}, {}, {"Amber"}, {}},
        {"material added and deleted, another project opened", materialsPage, {"+Glass", "-Glass", "O"}, {}, {},
         {"Glass"}},
        {"LED type added and deleted, another project opened", ledPage, {"+Amber", "-Amber", "O"}, {}, {}, {"Amber"}},
    };
    const std::string text = WithDrawingOnlyNames(ReadFile(project));
    window.resize(1200, 800);
    window.show();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = folder.File("case " + std::to_string(++n) + ".kvr");
        hub_testing::WriteBytes(file, text);
        messages.boxes.clear();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        EXPECT_FALSE(window.IsModified());
        QWidget *page = ShowPage(window, c.page.type, c.page.name);
        ASSERT_NE(page, nullptr);
        for (const std::string &step : c.steps) {
            SCOPED_TRACE(step);
            const QString name = QString::fromStdString(step.substr(1));
            if (step == "S") {
                ASSERT_TRUE(window.SaveProject());
                EXPECT_FALSE(window.IsModified());
            } else if (step == "P") {
                EXPECT_FALSE(DrawingList(window, c.page.drawingPage).isEmpty());
                page = ShowPage(window, c.page.type, c.page.name);
                ASSERT_NE(page, nullptr);
            } else if (step == "O") {
                // "Save changes?" answered No: the first file stays as it was.
                const std::string other = folder.File("case " + std::to_string(n) + " other.kvr");
                hub_testing::WriteBytes(other, text);
                dialogs.answer = MrNo;
                ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(other)));
                EXPECT_EQ(ReadFile(file), text);
                EXPECT_FALSE(window.IsModified());
                file = other;
            } else if (step[0] == '+') {
                TypeInto(page, "EditName", name);
                ClickButton(page, "ButtonNew");
            } else if (step[0] == '-') {
                ASSERT_NO_FATAL_FAILURE(ClickItem(page, c.page.list, name));
                ClickButton(page, "ButtonDelete");
            } else {
                const std::size_t to = step.find('>');
                ASSERT_NO_FATAL_FAILURE(ClickItem(page, c.page.list, QString::fromStdString(step.substr(0, to))));
                TypeInto(page, "EditName", QString::fromStdString(step.substr(to + 1)));
                ClickButton(page, "ButtonRename");
            }
        }
        EXPECT_EQ(window.IsModified(), c.steps.back() != "O");
        ASSERT_TRUE(window.SaveProject());
        EXPECT_FALSE(window.IsModified());
        const std::string saved = ReadFile(file);
        const std::string listed(platform::SectionStretch(saved, c.page.section));
        for (const std::string &name : c.holds) {
            EXPECT_TRUE(DrawingLists(saved, c.page.drawing, name)) << name;
            EXPECT_NE(listed.find("\n" + std::string(c.page.key) + name + ";"), std::string::npos) << name;
        }
        for (const std::string &name : c.lacks) {
            EXPECT_FALSE(DrawingLists(saved, c.page.drawing, name)) << name;
            EXPECT_EQ(listed.find("\n" + std::string(c.page.key) + name + ";"), std::string::npos) << name;
        }
        for (const std::string &name : c.own) {
            EXPECT_TRUE(DrawingLists(saved, c.page.drawing, name)) << name;
            EXPECT_EQ(listed.find("\n" + std::string(c.page.key) + name + ";"), std::string::npos) << name;
        }
        // The other drawing's own name is untouched.
        if (&c.page == &materialsPage)
            EXPECT_TRUE(DrawingLists(saved, "%ActiveGeometry", "Amber"));
        else
            EXPECT_TRUE(DrawingLists(saved, "%Geometry", "Glass"));

        // Opened again: as saved, and no change.
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        EXPECT_FALSE(window.IsModified());
        const QStringList drawn = DrawingList(window, c.page.drawingPage);
        for (const std::string &name : c.holds)
            EXPECT_TRUE(drawn.contains(QString::fromStdString(name))) << drawn.join(", ").toStdString();
        for (const std::string &name : c.own)
            EXPECT_TRUE(drawn.contains(QString::fromStdString(name))) << drawn.join(", ").toStdString();
        for (const std::string &name : c.lacks)
            EXPECT_FALSE(drawn.contains(QString::fromStdString(name))) << drawn.join(", ").toStdString();
        EXPECT_FALSE(window.IsModified());
        EXPECT_TRUE(messages.boxes.empty()) << testing::PrintToString(messages.boxes);
    }

    // Added and deleted, then a damaged project not opened (No, No): the
    // project kept is the one with the delete, and Save drops it.
    const std::string file = folder.File("kept.kvr");
    hub_testing::WriteBytes(file, text);
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
    ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Glass"));
    QWidget *page = ShowPage(window, 4, "TFormMaterials");
    ASSERT_NO_FATAL_FAILURE(ClickItem(page, "ListMaterials", "Glass"));
    ClickButton(page, "ButtonDelete");
    const std::string damaged = folder.File("damaged.kvr");
    hub_testing::WriteBytes(damaged, Garbled(ReadFile(project), "%Materials"));
    dialogs.answer = MrNo;
    messages.answer = DlgResultNo;
    messages.boxes.clear();
    EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(damaged)));
    EXPECT_EQ(messages.boxes.size(), 1u);
    messages.boxes.clear();
    EXPECT_EQ(window.FileName().toStdString(), file);
    EXPECT_TRUE(window.IsModified());
    ASSERT_TRUE(window.SaveProject());
    EXPECT_FALSE(window.IsModified());
    EXPECT_FALSE(DrawingLists(ReadFile(file), "%Geometry", "Glass"));
    EXPECT_TRUE(DrawingLists(ReadFile(file), "%ActiveGeometry", "Amber"));
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
    EXPECT_FALSE(DrawingList(window, 1).contains("Glass"));
    EXPECT_FALSE(window.IsModified());
    CloseDiscarding();
}

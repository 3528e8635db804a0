// Every control of the block-parameter forms, driven as a user does in casedeck:
// the lamp form docked in the parameter dialog of the Lamp page's Blocks page and
// the dice form of the Dice page; each control's value reaches the saved project
// under its key, and what the form shows of it (the absorption, the resistance)
// follows the values typed.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include <map>
#include <sstream>

using namespace shell_testing;

namespace {

// The parameter texts of the first parameter section of that name after `after`,
// by the id of each block or bound listed under them.
std::map<int, std::string> ParameterTexts(const std::string &saved, const std::string &section,
                                          const std::string &after = "%Geometry") {
    std::map<int, std::string> texts;
    std::istringstream in(saved.substr(saved.find(after)));
    std::string line, text;
    bool found = false;
    while (!found && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        found = line == section;
    }
    if (!found) {
        ADD_FAILURE() << section << " not saved";
        return texts;
    }
    bool inItem = false, textRead = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "%END") break;
        if (line.rfind("#PARAMETER", 0) == 0) {
            inItem = true;
            textRead = false;
        } else if (line == "#END") {
            inItem = false;
        } else if (inItem && !textRead) {
            text = line;
            textRead = true;
        } else if (inItem) {
            texts[std::stoi(line)] = text;
        }
    }
    return texts;
}

void Tick(QWidget *parent, const char *box, bool ticked) {
    auto *check = Find<QAbstractButton>(parent, box);
    ASSERT_TRUE(check && check->isVisible() && check->isEnabled()) << box;
    if (check->isChecked() != ticked) QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    ASSERT_EQ(check->isChecked(), ticked) << box;
}

// "Apply" of the parameter dialog (the selection stays), enabled once its timer
// has seen the form's edit.
void Apply(QWidget *dialog) {
    auto *apply = Find<QAbstractButton>(dialog, "BitBtnApply");
    ASSERT_TRUE(QTest::qWaitFor([apply] { return apply->isEnabled(); }, 5000));
    Press(dialog, "BitBtnApply");
}

QString Shown(QWidget *parent, const char *edit) { return Find<QLineEdit>(parent, edit)->text(); }

class BlockParamControls : public ExampleCasedeck {
  protected:
    void SetUp() override {
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    }
    // The saved project's parameter texts, after a save through the hub.
    std::map<int, std::string> Saved(const std::string &section, const std::string &after = "%Geometry") {
        EXPECT_TRUE(window.SaveProject());
        return ParameterTexts(ReadFile(project), section, after);
    }
    // The Lamp page's Blocks page on the parameter tab, fitted; its drawing.
    QWidget *LampParameters(QWidget *&editor) {
        editor = ShowPage(window, 1, "FormGeomMain");
        QWidget *blocks = EditorPageByClick(editor, 1);
        Find<QTabWidget>(editor, "PageControlMode")->setCurrentIndex(3);
        QApplication::processEvents();
        return blocks;
    }
};

}  // namespace

// The bound form: each optical and thermal kind with every field of its panel,
// on the die's side floor (line 20, no parameters in the example), one after
// another in one dialog, each applied, saved and read back.
TEST_F(BlockParamControls, EveryBoundControlReachesTheSavedProject) {
    QWidget *editor = nullptr;
    QWidget *blocks = LampParameters(editor);
    const DrawingView view(editor, blocks);
    Press(editor, "SpeedButtonParamBounds");
    view.Click(0.7, 0.1);
    QWidget *dialog = ShownTopLevel("FormEditUserParam");
    ASSERT_NE(dialog, nullptr);

    struct Case {
        const char *name;
        std::function<void()> edit;
        std::vector<std::string> saved;  // pieces of line 20's saved text
        std::function<void()> shown;     // what the form shows afterwards
    };
    const Case cases[] = {
        {"a mirror with its three fractions",
         [&] {
             Choose(dialog, "ComboBoxOptic", QStringLiteral("Mirror"));
             TypeInto(dialog, "EditR", QStringLiteral("0.5"));
             TypeInto(dialog, "EditT", QStringLiteral("0.2"));
             TypeInto(dialog, "EditD", QStringLiteral("0.1"));
         },
         {"HEAT=0;OPTIC=Mirror;R=0.5;T=0.2;D=0.1;"},
         [&] {
             EXPECT_NEAR(Shown(dialog, "EditA").toDouble(), 0.2, 1e-9);
             EXPECT_TRUE(Find<QWidget>(dialog, "PanelMirror")->isVisible());
         }},
        {"a comma typed stays a comma",
         [&] { TypeInto(dialog, "EditR", QStringLiteral("0,6")); },
         {"R=0,6;T=0.2;D=0.1;"},
         [&] { EXPECT_NEAR(Shown(dialog, "EditA").toDouble(), 0.1, 1e-9); }},
        {"a heterostructure with its conversion layer",
         [&] {
             Choose(dialog, "ComboBoxOptic", QStringLiteral("Heterostructure"));
             Tick(dialog, "CheckBoxConverse", true);
             Choose(dialog, "ComboBoxConverse", QStringLiteral("Warm white"));
             TypeInto(dialog, "EditConvThick", QStringLiteral("30"));
             TypeInto(dialog, "EditRefInd", QStringLiteral("1.8"));
             TypeInto(dialog, "EditAbsCf", QStringLiteral("5"));
         },
         {"OPTIC=Active;", "CM=Y;Conv=Warm white;CD=30;REFIND=1.8;ABSCF=5;"},
         [&] { EXPECT_FALSE(Find<QWidget>(dialog, "PanelMirror")->isVisible()); }},
        {"the conversion layer ticked off",
         [&] { Tick(dialog, "CheckBoxConverse", false); },
         {"OPTIC=Active;", "CM=N;"},
         [&] { EXPECT_FALSE(Find<QWidget>(dialog, "ComboBoxConverse")->isVisible()); }},
        {"heat exchange",
         [&] {
             Choose(dialog, "ComboBoxHeat", QStringLiteral("Heat Exchange (external boundaries only)"));
             TypeInto(dialog, "EditTo", QStringLiteral("310"));
             TypeInto(dialog, "EditAlpha", QStringLiteral("20"));
             TypeInto(dialog, "EditEps", QStringLiteral("0.9"));
         },
         {"HEAT=1;", "T0=310;ALPHA=20;EPS=0.9;"},
         [&] { EXPECT_TRUE(Find<QWidget>(dialog, "PanelHeat")->isVisible()); }},
        {"a resistance from conductivity and thickness",
         [&] {
             Choose(dialog, "ComboBoxHeat", QStringLiteral("Thermal Resistance (internal boundaries only)"));
             Tick(dialog, "RadioButtonUnRes", true);
             TypeInto(dialog, "EditTC", QStringLiteral("2"));
             TypeInto(dialog, "EditThick", QStringLiteral("100"));
         },
         {"HEAT=2;", "TR=N;COND=2;THICK=100;RES="},
         // 100 um over 2 W/m/K.
         [&] { EXPECT_NEAR(Shown(dialog, "EditTR").toDouble(), 5e-5, 1e-12); }},
        {"a resistance typed",
         [&] {
             Tick(dialog, "RadioButtonRes", true);
             TypeInto(dialog, "EditTR", QStringLiteral("0.001"));
         },
         {"HEAT=2;", "TR=Y;", "RES=0.001;"},
         [] {}},
        {"back to smooth and default",
         [&] {
             Choose(dialog, "ComboBoxOptic", QStringLiteral("Smooth"));
             Choose(dialog, "ComboBoxHeat", QStringLiteral("Default"));
         },
         {"HEAT=0;OPTIC=Smooth;"},
         [&] {
             for (const char *panel : {"PanelMirror", "PanelConversion", "PanelHeat", "PanelResistance"})
                 EXPECT_FALSE(Find<QWidget>(dialog, panel)->isVisible()) << panel;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.edit());
        ASSERT_NO_FATAL_FAILURE(Apply(dialog));
        EXPECT_TRUE(window.IsModified());
        const std::map<int, std::string> saved = Saved("%BOUNDSPARAMETERS");
        ASSERT_EQ(saved.count(20), 1u);
        for (const std::string &piece : c.saved) EXPECT_NE(saved.at(20).find(piece), std::string::npos) << saved.at(20);
        // The example's own bound parameters stay as they were.
        EXPECT_EQ(saved.at(19), "OPTIC=Active;");
        EXPECT_EQ(saved.at(14), "OPTIC=Mirror;R=0.92;T=0;D=0;");
        EXPECT_FALSE(window.IsModified());
        c.shown();
    }
    // Unselect empties the form: no kind chosen, no panel, nothing to apply.
    Press(dialog, "BitBtnUnselect");
    EXPECT_EQ(Find<QComboBox>(dialog, "ComboBoxOptic")->currentIndex(), -1);
    EXPECT_EQ(Find<QComboBox>(dialog, "ComboBoxHeat")->currentIndex(), -1);
    EXPECT_FALSE(Find<QWidget>(dialog, "ComboBoxOptic")->isEnabled());
    EXPECT_FALSE(Find<QWidget>(dialog, "BitBtnApply")->isEnabled());
    EXPECT_FALSE(window.IsModified());
}

// The block form: the conversion medium ticked and chosen for the silicone beside
// the die, then ticked off; the phosphor block keeps its own.
TEST_F(BlockParamControls, TheBlockFormsConversionMediumReachesTheSavedProject) {
    QWidget *editor = nullptr;
    QWidget *blocks = LampParameters(editor);
    const DrawingView view(editor, blocks);
    Press(editor, "SpeedButtonParamBlocks");
    view.Click(0.7, 0.05);
    QWidget *dialog = ShownTopLevel("FormEditUserParam");
    ASSERT_NE(dialog, nullptr);

    Tick(dialog, "CheckBoxConvMed", true);
    ASSERT_NO_FATAL_FAILURE(Choose(dialog, "ComboBoxConvMed", QStringLiteral("Warm white")));
    ASSERT_NO_FATAL_FAILURE(Apply(dialog));
    std::map<int, std::string> saved = Saved("%BLOCKSPARAMETERS");
    EXPECT_EQ(saved[6], "CM=Y;Conv=Warm white;");
    EXPECT_EQ(saved[8], "CM=Y;Conv=Warm white;");

    Tick(dialog, "CheckBoxConvMed", false);
    EXPECT_FALSE(Find<QWidget>(dialog, "ComboBoxConvMed")->isVisible());
    ASSERT_NO_FATAL_FAILURE(Apply(dialog));
    saved = Saved("%BLOCKSPARAMETERS");
    EXPECT_EQ(saved[6].rfind("CM=N;", 0), 0u) << saved[6];
    EXPECT_EQ(saved[8], "CM=Y;Conv=Warm white;");
}

// The dice form: lines typed into its edit are the die block's text, joined by
// bars, trailing blank lines dropped, in the dice geometry's own section.
TEST_F(BlockParamControls, TheDiceFormsLinesReachTheSavedProject) {
    QWidget *editor = ShowPage(window, 2, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    QWidget *blocks = EditorPageByClick(editor, 1);
    Find<QTabWidget>(editor, "PageControlMode")->setCurrentIndex(3);
    QApplication::processEvents();
    const DrawingView view(editor, blocks);
    Press(editor, "SpeedButtonParamBlocks");
    // The middle of the die's drawing.
    const QPoint middle(blocks->width() / 2, blocks->height() / 2);
    SendMouse(blocks, QEvent::MouseMove, middle, Qt::NoButton);
    SendMouse(blocks, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    SendMouse(blocks, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    QApplication::processEvents();
    QWidget *dialog = ShownTopLevel("FormEditUserParam");
    ASSERT_NE(dialog, nullptr);
    auto *memo = dialog->findChild<QPlainTextEdit *>("MemoParam");
    auto *rich = dialog->findChild<QTextEdit *>("MemoParam");
    ASSERT_TRUE(memo || rich);
    QWidget *edit = memo ? static_cast<QWidget *>(memo) : rich;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QStringLiteral("Rth=12;"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("  note"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(Apply(dialog));
    const std::map<int, std::string> saved = Saved("%BLOCKSPARAMETERS", "%ActiveGeometry");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.begin()->second, "Rth=12;|  note");
}

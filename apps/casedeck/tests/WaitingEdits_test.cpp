// Edits that wait on a page (clicks and a typed block name on the Blocks page, a
// matching mark or intervals typed on the Grids page, an I-V cell being typed on the LED page, a
// property typed on the Materials page, a field typed on the phosphor, conversion
// or circuit page, a setting typed on the Solver page) met
// by every command that saves or lets the page or the project go, by mouse and
// by keyboard, one after another in one window: after each, the saved file, what
// the page shows and the change mark agree.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QComboBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

using namespace shell_testing;

namespace {

// A point inside the lens's dome (mm, y up).
constexpr double LensX = 0.3, LensY = 1.6;
const char *RefusedCell = "Invalid number in the I-V table at T=300 K, row 3.";

enum class Road { SaveMenu, SaveKeys, SaveMenuReturn, SaveAs, New, NewKeys, Open, Exit, PageSwitch, Run };

// The command a road gives, whichever way.
Road Base(Road road) {
    switch (road) {
    case Road::SaveKeys:
    case Road::SaveMenuReturn: return Road::SaveMenu;
    case Road::NewKeys: return Road::New;
    default: return road;
    }
}
enum Answer { Apply = 1, Discard = 2, Cancel = 3 };

// One kind of waiting edit: how a user makes it, the file's text for a value,
// whether the page still shows it waiting.
struct Kind {
    const char *name;
    int pageType;
    // The host's question, "" for an edit stored without asking.
    std::string question;
    std::function<void(const std::string &value)> make;
    std::function<std::string(const std::string &value)> token;
    std::function<bool(const std::string &done)> waiting;
    std::vector<std::string> values;  // taken in turn; the first is the file's
    std::string *mirror = nullptr;    // where the other kinds' tokens read the value done
    std::vector<std::string> told = {};  // the page's own boxes when it is settled
};

const char *RoadName(Road road) {
    switch (road) {
    case Road::SaveMenu: return "File > Save";
    case Road::SaveKeys: return "Ctrl+S";
    case Road::SaveMenuReturn: return "Return on File > Save";
    case Road::SaveAs: return "Save as";
    case Road::New: return "New";
    case Road::NewKeys: return "Ctrl+N";
    case Road::Open: return "Open";
    case Road::Exit: return "Exit";
    case Road::PageSwitch: return "page switch";
    case Road::Run: return "Run";
    }
    return "";
}

// Types into a field as a user does: clicked into first, so that it has the focus.
void FocusedTypeInto(QWidget *page, const char *name, const QString &text) {
    QLineEdit *edit = nullptr;
    if (auto *combo = page->findChild<QComboBox *>(name))
        edit = combo->lineEdit();
    else
        edit = page->findChild<QLineEdit *>(name);
    ASSERT_NE(edit, nullptr) << name;
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(edit->window()));
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus()) << name;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

class WaitingEditsTest : public ShownExampleCasedeck {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShownExampleCasedeck::SetUp());
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    }

    QWidget *Editor() { return ShowPage(window, 1, "FormGeomMain"); }
    // The Blocks page on a tab of its modes; returns the drawing.
    QWidget *BlocksTab(int tab) {
        QWidget *editor = Editor();
        QWidget *blocks = EditorPageByClick(editor, 1);
        auto *modes = Find<QTabWidget>(editor, "PageControlMode");
        QTest::mouseClick(modes->tabBar(), Qt::LeftButton, {}, modes->tabBar()->tabRect(tab).center());
        EXPECT_EQ(modes->currentIndex(), tab);
        return blocks;
    }
    // The LED page on the I-V table of the example's type.
    QTableWidget *IvTable() {
        QWidget *page = ShowPage(window, 6, "TFormLED");
        auto *types = Find<QListWidget>(page, "ListTypes");
        const QList<QListWidgetItem *> royal = types->findItems("RoyalBlue", Qt::MatchExactly);
        EXPECT_EQ(royal.size(), 1);
        if (!royal.isEmpty() && types->currentItem() != royal.front())
            QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(royal.front()).center());
        Find<QTabWidget>(page, "TabsCharacteristics")->setCurrentIndex(2);
        return Find<QTableWidget>(page, "TableIv300");
    }
    // Opens the cell's editor with a double click and types into it.
    QLineEdit *TypeIntoCell(QTableWidget *table, int row, int column, const QString &text) {
        QTableWidgetItem *cell = table->item(row, column);
        EXPECT_NE(cell, nullptr);
        if (!cell) return nullptr;
        // The editor takes the focus only in the active window.
        ActivateWindow(&window);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(cell).center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(cell).center());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        EXPECT_NE(editor, nullptr) << "the cell's editor is open";
        if (!editor) return nullptr;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    }
    // The Materials page on PMMA.
    QWidget *MaterialsOnPmma() {
        QWidget *page = ShowPage(window, 4, "TFormMaterials");
        auto *list = Find<QListWidget>(page, "ListMaterials");
        const QList<QListWidgetItem *> pmma = list->findItems("PMMA", Qt::MatchExactly);
        EXPECT_EQ(pmma.size(), 1);
        if (!pmma.isEmpty() && list->currentItem() != pmma.front())
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(pmma.front()).center());
        return page;
    }
    QWidget *PhosphorOnGarnet() {
        QWidget *page = ShowPage(window, 7, "Form_Phosphor");
        auto *list = Find<QListWidget>(page, "ListBoxPhosphNames");
        if (!list->currentItem() || list->currentItem()->text() != "Garnet")
            PickItem(page, "ListBoxPhosphNames", "Garnet");
        return page;
    }
    // The circuit page on the current of the example's die.
    QWidget *CurrentOfDie() {
        QWidget *page = ShowPage(window, 9, "TFormTest");
        auto *current = Find<QRadioButton>(page, "RadioButtonCurrent");
        if (!current->isChecked())
            QTest::mouseClick(current, Qt::LeftButton, {}, QPoint(8, 8));
        auto *dice = Find<QListWidget>(page, "ListBoxBlocks");
        if (dice->count() > 0 && dice->selectedItems().isEmpty())
            QTest::mouseClick(dice->viewport(), Qt::LeftButton, {}, dice->visualItemRect(dice->item(0)).center());
        return page;
    }
    // A key sequence where the application routes it, the focus in the window.
    void Keys(const QKeySequence &keys) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != &window) {
            ASSERT_NO_FATAL_FAILURE(FocusOn(&window, window.Tabs()->currentWidget()));
            focus = QApplication::focusWidget();
        }
        QTest::keySequence(focus, keys);
    }
    bool Waits() const {
        std::int32_t asks = 0;
        return libraries.getPendingEdit && *libraries.getPendingEdit(&asks) != 0;
    }
    int TabOf(int pageType) const {
        for (int i = 0; i < window.Tabs()->count(); ++i)
            if (CasedeckWindow::PageTypes[i] == pageType) return i;
        return -1;
    }

    std::string lensMaterial = "PMMA", lensName = "Lens";
};

}  // namespace

// Each kind of waiting edit meets every command in turn, the answers going round
// Apply, Discard and Cancel where the page has an Apply. Apply (or a page that
// stores without asking) keeps the edit: a save writes it, another command leaves
// it done and marked; Discard drops it from the window and the file; Cancel stops
// the command with the edit waiting, the file untouched and the mark on. A refused
// I-V cell puts back only itself. Before each case the file holds what the window
// shows and nothing is marked.
TEST_F(WaitingEditsTest, EveryCommandSettlesWhatWaitsOnEveryPage) {
    std::vector<Kind> kinds = {
        {"Blocks clicks", 1, "Clicks on the Blocks page wait for Apply.",
         [&](const std::string &material) {
             const DrawingView view(Editor(), BlocksTab(0));
             PickItem(Editor(), "ListBoxMaterials", QString::fromStdString(material));
             view.Click(LensX, LensY);
         },
         [&](const std::string &material) { return "'$M=" + material + ";$N=" + lensName + ";"; },
         [&](const std::string &) { return Find<QAbstractButton>(Editor(), "BitBtnApplyMaterials")->isEnabled(); },
         {"PMMA", "Chip", "Silicone"}, &lensMaterial},
        {"Blocks name", 1, "A block name typed on the Blocks page waits for Apply.",
         [&](const std::string &name) {
             const DrawingView view(Editor(), BlocksTab(2));
             view.Click(LensX, LensY);
             FocusedTypeInto(Editor(), "EditBlocksName", QString::fromStdString(name));
         },
         [&](const std::string &name) { return "'$M=" + lensMaterial + ";$N=" + name + ";"; },
         [&](const std::string &) { return Find<QAbstractButton>(Editor(), "BitBtnCancelBlocksNames")->isEnabled(); },
         {"Lens", "Dome", "Cap"}, &lensName},
        // The line between the lens and the silicone below it; its flag in the file is its mark.
        {"Matching mark", 1, "Matching marks on the Grids page wait for Apply.",
         [&](const std::string &mark) {
             QWidget *editor = Editor();
             const DrawingView view(editor, EditorPageByClick(editor, 2));
             Press(editor, "TabMismatchedEdges");
             view.Click(0.29, 1.0);
             Press(editor, mark == "Y" ? "RadioButtonMatchedRequired" : "RadioButtonMismatchedAllowed");
         },
         [](const std::string &mark) { return "Line#16=29 10 11 1 0 0 " + mark + " "; },
         [&](const std::string &) { return Find<QAbstractButton>(Editor(), "BitBtnApplyMatching")->isEnabled(); },
         {"N", "Y"}},
        // The same line's intervals typed and not applied; both blocks beside it hold them.
        {"Grid intervals", 1, "Grid parameters typed on the Grids page wait for Apply.",
         [&](const std::string &n) {
             QWidget *editor = Editor();
             const DrawingView view(editor, EditorPageByClick(editor, 2));
             Press(editor, "TabGridByEdges");
             view.Click(0.29, 1.0);
             FocusedTypeInto(editor, "EditNParts", QString::fromStdString(n));
         },
         [](const std::string &n) { return " 29 " + n + " 1.0000000000 S " + n + " 1.0000000000 S "; },
         [&](const std::string &done) {
             const QString shown = Find<QLineEdit>(Editor(), "EditNParts")->text();
             return !shown.isEmpty() && shown.toStdString() != done;
         },
         {"4", "17", "5"}},
        // Row 2's current confirmed with Return, row 3 left typed with a text the
        // table refuses.
        {"I-V cell", 6, "",
         [&](const std::string &current) {
             QTableWidget *table = IvTable();
             QLineEdit *cell = TypeIntoCell(table, 1, 1, QString::fromStdString(current));
             if (cell) QTest::keyClick(cell, Qt::Key_Return);
             TypeIntoCell(table, 2, 1, "2x");
         },
         [](const std::string &current) { return "2.75 " + current + " 57.75 0.42\n2.95 200 206.5 0.35\n"; },
         [&](const std::string &done) {
             QTableWidget *table = IvTable();
             return table->indexWidget(table->currentIndex()) != nullptr || table->item(2, 1)->text() != "200" ||
                    table->item(1, 1)->text().toStdString() != done;
         },
         {"50", "105", "106"}, nullptr, {RefusedCell}},
        {"Material property", 4, "",
         [&](const std::string &index) { FocusedTypeInto(MaterialsOnPmma(), "RERFINDEX", QString::fromStdString(index)); },
         [](const std::string &index) { return "NAME=PMMA;COND=0.19;RHO=1180;CP=1470;RERFINDEX=" + index + ";"; },
         [&](const std::string &done) {
             auto *field = MaterialsOnPmma()->findChild<QWidget *>("RERFINDEX");
             auto *edit = qobject_cast<QLineEdit *>(field);
             if (!edit && field) edit = field->findChild<QLineEdit *>();
             return !edit || edit->text().toStdString() != done;
         },
         {"1.49", "1.5", "1.51"}},
        // A field left typed on the phosphor, conversion and circuit pages.
        {"Phosphor field", 7, "",
         [&](const std::string &conc) { FocusedTypeInto(PhosphorOnGarnet(), "Conc", QString::fromStdString(conc)); },
         [](const std::string &conc) { return "Conc=" + conc + ";"; },
         [&](const std::string &done) {
             return Find<QLineEdit>(PhosphorOnGarnet(), "Conc")->text().toStdString() != done;
         },
         {"2e8", "3e8", "4e8"}},
        {"Conversion field", 8, "",
         [&](const std::string &temp) {
             FocusedTypeInto(ShowPage(window, 8, "Form_Conversion"), "Temp", QString::fromStdString(temp));
         },
         [](const std::string &temp) { return ";Temp=" + temp + ";"; },
         [&](const std::string &done) {
             return Find<QLineEdit>(ShowPage(window, 8, "Form_Conversion"), "Temp")->text().toStdString() != done;
         },
         {"300", "310", "320"}},
        {"Circuit current", 9, "",
         [&](const std::string &amplitude) { FocusedTypeInto(CurrentOfDie(), "Edit2", QString::fromStdString(amplitude)); },
         [](const std::string &amplitude) { return ";a=" + amplitude + ";"; },
         [&](const std::string &done) {
             return Find<QLineEdit>(CurrentOfDie(), "Edit2")->text().toStdString() != done;
         },
         {"350", "360", "370"}},
        {"Solver setting", 10, "Settings typed on the Solver page wait for Apply.",
         [&](const std::string &nRay) { FocusedTypeInto(ShowPage(window, 10, "SolverPage"), "Nray", QString::fromStdString(nRay)); },
         [](const std::string &nRay) { return "Nray=" + nRay + ";"; },
         [&](const std::string &done) {
             return Find<QLineEdit>(ShowPage(window, 10, "SolverPage"), "Nray")->text().toStdString() != done;
         },
         {"1000000", "20001", "20002"}},
    };
    // Save as and Exit have no key of their own on every desktop.
    const Road roads[] = {Road::SaveMenu, Road::SaveKeys, Road::SaveMenuReturn, Road::SaveAs, Road::PageSwitch,
                          Road::New,      Road::NewKeys,  Road::Open,           Road::Exit,   Road::Run};
    auto *saveAction = window.findChild<QAction *>("ActionSave");
    auto *fileMenu = window.findChild<QMenu *>("MenuFile");
    ASSERT_TRUE(saveAction && fileMenu);
    const std::string other = folder.ExampleCopy("other.kvr");
    int turn = 0, nSavedAs = 0;
    for (Kind &kind : kinds) {
        std::size_t at = 0;  // the value done
        for (Road road : roads) {
            // A run starts from the Solver page only.
            if (road == Road::Run && kind.pageType != 10) continue;
            SCOPED_TRACE(std::string(kind.name) + ", " + RoadName(road));
            const bool asks = !kind.question.empty() && road != Road::Run;
            int answer = asks ? turn++ % 3 + 1 : Apply;
            // Exit with nothing left to save would end the window: the test's last step.
            const Road base = Base(road);
            if (base == Road::Exit && answer == Discard) answer = Apply;
            SCOPED_TRACE(answer == Apply ? "Apply" : answer == Discard ? "Discard" : "Cancel");
            ASSERT_FALSE(window.IsModified());
            const std::string done = kind.values[at];
            const std::size_t next = (at + 1) % kind.values.size();
            const std::string typed = kind.values[next];

            kind.make(typed);
            ASSERT_TRUE(kind.waiting(done));
            EXPECT_TRUE(window.IsModified()) << "what waits shows the mark";
            const std::string file = window.FileName().toStdString();
            const std::string before = ReadFile(file);
            ASSERT_NE(before.find(kind.token(done)), std::string::npos) << before.substr(before.rfind("%Solver"));
            dialogs.boxes.clear();
            messages.boxes.clear();
            dialogs.buttonAnswer = answer;
            // The save question of New, Open and Exit: Yes, but Exit stays to look.
            dialogs.answer = base == Road::Exit ? MrCancel : MrYes;

            std::string savedAs;
            switch (road) {
            case Road::SaveMenu:
                saveAction->trigger();
                break;
            case Road::SaveKeys:
                ASSERT_NO_FATAL_FAILURE(Keys(QKeySequence::Save));
                break;
            case Road::SaveMenuReturn:
                fileMenu->popup(window.mapToGlobal(QPoint(20, 20)));
                ASSERT_TRUE(QTest::qWaitForWindowExposed(fileMenu));
                fileMenu->setActiveAction(saveAction);
                QTest::keyClick(fileMenu, Qt::Key_Return);
                EXPECT_FALSE(fileMenu->isVisible());
                break;
            case Road::SaveAs:
                savedAs = folder.File("saved as " + std::to_string(++nSavedAs) + ".kvr");
            {
                // The file dialog comes after what waits is settled, which may
                // mesh the drawing first: it is answered whenever it shows.
                QTimer chooser;
                QObject::connect(&chooser, &QTimer::timeout, [&] {
                    if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                        chooser.stop();
                        ChooseInFileDialog(dialog, QString::fromStdString(savedAs));
                    }
                });
                chooser.start(20);
                window.findChild<QAction *>("ActionSaveAs")->trigger();
                break;
            }
            case Road::New:
                window.findChild<QAction *>("ActionNew")->trigger();
                break;
            case Road::NewKeys:
                ASSERT_NO_FATAL_FAILURE(Keys(QKeySequence::New));
                break;
            case Road::Open:
                window.OpenProjectFile(QString::fromStdString(other));
                break;
            case Road::Exit:
                EXPECT_FALSE(window.close());
                EXPECT_TRUE(window.isVisible());
                break;
            case Road::PageSwitch:
                QTest::mouseClick(window.Tabs()->tabBar(), Qt::LeftButton, {},
                                  window.Tabs()->tabBar()->tabRect(TabOf(kind.pageType == 4 ? 6 : 4)).center());
                break;
            case Road::Run: {
                // The run applies the settings, an edit of the project that it
                // asks to save; No runs the file as saved. It is stopped at once.
                QWidget *solver = ShowPage(window, 10, "SolverPage");
                messages.answer = DlgResultNo;
                ClickButton(solver, "ButtonRun");
                messages.answer = DlgResultOk;
                EXPECT_FALSE(Find<QPushButton>(solver, "ButtonRun")->isEnabled()) << "the run started";
                if (Find<QPushButton>(solver, "ButtonStop")->isEnabled()) ClickButton(solver, "ButtonStop");
                ASSERT_TRUE(QTest::qWaitFor([&] { return Find<QPushButton>(solver, "ButtonRun")->isEnabled(); }, 300000));
                break;
            }
            }
            QApplication::processEvents();

            std::vector<std::string> asked;
            if (asks) asked.push_back(kind.question + "\n\nApply them? [Apply|Discard|Cancel]");
            const bool letsGo = base == Road::New || base == Road::Open || base == Road::Exit;
            if (letsGo && answer == Apply) asked.push_back("Save changes to " + file + "?");
            EXPECT_EQ(dialogs.boxes, asked);
            if (road != Road::Run) {
                EXPECT_EQ(messages.boxes, kind.told);
            } else {
                ASSERT_EQ(messages.boxes.size(), 1u);
                EXPECT_EQ(messages.boxes[0].rfind("Save the project before the run?", 0), 0u) << messages.boxes[0];
            }

            if (answer == Cancel) {
                EXPECT_EQ(ReadFile(file), before);
                EXPECT_EQ(window.FileName().toStdString(), file);
                EXPECT_TRUE(kind.waiting(done));
                EXPECT_TRUE(window.IsModified());
                if (road == Road::PageSwitch) {
                    EXPECT_EQ(window.Tabs()->currentIndex(), TabOf(kind.pageType));
                }
                // Dropped as its page's Cancel drops it.
                libraries.settlePendingEdit(0);
                EXPECT_FALSE(Waits());
                EXPECT_FALSE(window.IsModified());
                continue;
            }
            const std::string now = answer == Discard ? done : typed;
            if (answer == Apply) {
                at = next;
                if (kind.mirror) *kind.mirror = now;
            }
            EXPECT_FALSE(Waits());
            if (base == Road::New || base == Road::Open) {
                // Saved when there was something to save; the project then went.
                EXPECT_NE(ReadFile(file).find(kind.token(now)), std::string::npos);
                EXPECT_EQ(ReadFile(file) == before, answer == Discard);
                ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
                EXPECT_FALSE(kind.waiting(now));
                continue;
            }
            EXPECT_FALSE(kind.waiting(now));
            if (base == Road::PageSwitch || base == Road::Exit || base == Road::Run) {
                EXPECT_EQ(ReadFile(file), before);
                EXPECT_EQ(window.IsModified(), answer != Discard);
                ASSERT_TRUE(window.SaveProject());
            }
            const std::string target = savedAs.empty() ? file : savedAs;
            EXPECT_EQ(window.FileName().toStdString(), target);
            EXPECT_NE(ReadFile(target).find(kind.token(now)), std::string::npos);
            EXPECT_FALSE(window.IsModified());
        }
    }

    // Exit dropping the clicks has nothing left to save: the window goes, the file as it was.
    const std::string file = window.FileName().toStdString();
    const std::string before = ReadFile(file);
    kinds[0].make(lensMaterial == "Chip" ? "PMMA" : "Chip");
    dialogs.boxes.clear();
    dialogs.buttonAnswer = Discard;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{kinds[0].question + "\n\nApply them? [Apply|Discard|Cancel]"});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(ReadFile(file), before);
}

// A field typed away from its value and back, then left, changes nothing Save
// writes: no change mark, and nothing to ask at Exit. A new value still is one.
TEST_F(WaitingEditsTest, AFieldTypedBackToItsValueIsNoChange) {
    const struct {
        int pageType;
        const char *field, *other;
    } fields[] = {{7, "Conc", "3e8"}, {8, "Temp", "310"}, {9, "Edit2", "360"}, {9, "Edit9", "2"}, {4, "RERFINDEX", "1.5"}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.field);
        const auto page = [&] {
            return f.pageType == 7   ? PhosphorOnGarnet()
                   : f.pageType == 9 ? CurrentOfDie()
                   : f.pageType == 4 ? MaterialsOnPmma()
                                     : ShowPage(window, f.pageType, "Form_Conversion");
        };
        const auto edit = [&] {
            auto *combo = page()->findChild<QComboBox *>(f.field);
            return combo ? combo->lineEdit() : Find<QLineEdit>(page(), f.field);
        };
        const QString held = edit()->text();
        for (const QString &typed : {QString(f.other), held}) {
            ASSERT_NO_FATAL_FAILURE(FocusedTypeInto(page(), f.field, f.other));
            ASSERT_NO_FATAL_FAILURE(FocusedTypeInto(page(), f.field, typed));
            QTest::keyClick(edit(), Qt::Key_Return);
            EXPECT_EQ(edit()->text(), typed);
            EXPECT_EQ(window.IsModified(), typed != held);
            if (typed != held) {
                ASSERT_NO_FATAL_FAILURE(FocusedTypeInto(page(), f.field, held));
                QTest::keyClick(edit(), Qt::Key_Return);
                ASSERT_TRUE(window.SaveProject());
            }
        }
    }
    EXPECT_TRUE(messages.boxes.empty());

    // A built table that the typing put out of date is a change all the same.
    const std::string file = window.FileName().toStdString();
    const auto emission = [&] {
        const std::string text = ReadFile(file);
        const std::size_t at = text.find("#EmissSpectrum");
        return at == std::string::npos ? std::string() : text.substr(at, 40);
    };
    auto *build = Find<QAbstractButton>(PhosphorOnGarnet(), "BitBtnApplyEmissSpectrum");
    ASSERT_TRUE(build && build->isEnabled());
    build->click();
    ASSERT_TRUE(window.SaveProject());
    ASSERT_NE(emission().find("IsOk=Y;"), std::string::npos) << emission();
    ASSERT_NO_FATAL_FAILURE(FocusedTypeInto(PhosphorOnGarnet(), "EmSpMax", "570"));
    ASSERT_NO_FATAL_FAILURE(FocusedTypeInto(PhosphorOnGarnet(), "EmSpMax", "560"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(window.IsModified());
    ASSERT_TRUE(window.SaveProject());
    EXPECT_NE(emission().find("IsOk=N;"), std::string::npos) << emission();
}

// Building a phosphor's table changes what Save writes: a change, asked for at
// Exit, and written by Save.
TEST_F(WaitingEditsTest, BuildingAPhosphorTableIsAChange) {
    const std::string file = window.FileName().toStdString();
    const auto table = [&](const std::string &name) {
        const std::string text = ReadFile(file);
        const std::size_t at = text.find(name);
        return at == std::string::npos ? std::string() : text.substr(at, name.size() + 20);
    };
    const struct {
        const char *button, *table;
    } builds[] = {{"BitBtnApplyEmissSpectrum", "#EmissSpectrum"},
                  {"BitBtnApplyQuntEff", "#QuantEff"},
                  {"BitBtnApplyPhosphor", "#GFactor"}};
    for (const auto &b : builds) {
        SCOPED_TRACE(b.button);
        ASSERT_FALSE(window.IsModified());
        ASSERT_NE(table(b.table).find("IsOk=N;"), std::string::npos) << table(b.table);
        auto *button = Find<QAbstractButton>(PhosphorOnGarnet(), b.button);
        ASSERT_TRUE(button && button->isEnabled());
        button->click();
        EXPECT_TRUE(window.IsModified());
        dialogs.boxes.clear();
        dialogs.answer = MrCancel;
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(dialogs.boxes, std::vector<std::string>{"Save changes to " + file + "?"});
        ASSERT_TRUE(window.SaveProject());
        EXPECT_NE(table(b.table).find("IsOk=Y;"), std::string::npos) << table(b.table);
    }
    EXPECT_TRUE(messages.boxes.empty());
}

// The geometry editor of the build's libraries inside casedeck, on a copy of the
// example lamp: edits on its Blocks page, its import window and its page tabs,
// seen through the hub's change count and the saved project.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "platform/testing/FileSizeLimit.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QToolTip>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <vector>

#include <sys/stat.h>

using namespace shell_testing;

namespace {

const char *NoteLine = "Lens to be checked";
const char *NoArc = "No arc passes through these points: they lie on one line or the ends meet.";
// A point inside the lens's dome and one inside the die (mm, y up).
constexpr double LensX = 0.3, LensY = 1.6;

class GeometryEditorTest : public ExampleOnLampEditor<> {
  protected:
    // The die's top corner moved onto the phosphor layer's, so that the layer
    // has no thickness: the drawing fails its check, and the four blocks beside
    // it can no longer be meshed.
    void MoveDieCornerOntoLayers() {
        QWidget *drawing = EditorPageByClick(editor, 0);
        const DrawingView view(editor, drawing);
        // The die's side, from (0.4, 0) up to its corner (0.4, 0.1) mm.
        view.Click(0.4, 0.05);
        std::map<std::string, double> edge = EditBoxValues();
        ASSERT_NEAR(edge["X1"], 0.4, 1e-3);
        const bool cornerFirst = std::fabs(edge["Y1"] - 0.1) < 1e-3;
        ASSERT_NEAR(edge[cornerFirst ? "Y1" : "Y2"], 0.1, 1e-3);
        QApplication::setActiveWindow(&window);
        QTest::mouseClick(Find<QLineEdit>(editor, "EditXY"), Qt::LeftButton);
        TypeInto(editor, "EditXY",
                 cornerFirst ? QStringLiteral("X1=0.4 Y1=0.2 X2=0.4 Y2=0") : QStringLiteral("X1=0.4 Y1=0 X2=0.4 Y2=0.2"));
        QTest::keyClick(Find<QLineEdit>(editor, "EditXY"), Qt::Key_Return);
    }

    std::string Saved() {
        EXPECT_TRUE(window.SaveProject());
        return ReadFile(window.FileName().toStdString());
    }
    // Notes: a line typed and saved in the notes box.
    void WriteNote() {
        WhenModal([](QWidget *box) {
            // The box is the active window: the editor's key hook leaves its keys alone.
            QApplication::setActiveWindow(box);
            auto *memo = Find<QPlainTextEdit>(box, "Memo");
            memo->setFocus();
            QTest::keyClicks(memo, QString::fromLatin1(NoteLine));
            QTest::mouseClick(Find<QPushButton>(box, "BitBtnSave"), Qt::LeftButton);
        });
        Press(editor, "SpeedButtonNotes");
        ActivateWindow(&window);
    }
    // The import window on a file, through the drawing's menu and the file dialog.
    void StartImport(const QString &file) {
        QAction *import = nullptr;
        for (QAction *a : editor->findChildren<QAction *>())
            if (a->objectName() == "PopUpMenuImport") import = a;
        ASSERT_NE(import, nullptr);
        WhenModal([file](QWidget *box) {
            if (auto *dialog = qobject_cast<QFileDialog *>(box)) {
                ChooseInFileDialog(dialog, file);
            }
        });
        import->trigger();
    }
    // The drawing's menu item, as a right click at the point opens the menu; the menu
    // is closed again.
    QAction *MenuItemAt(QWidget *drawing, QPoint at, const char *item) {
        SendMouse(drawing, QEvent::MouseMove, at, Qt::NoButton);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(at), QPointF(drawing->mapToGlobal(at)), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(drawing, &e);
        }
        auto *menu = Find<QMenu>(editor, "PopupMenuDraw");
        EXPECT_TRUE(menu->isVisible());
        menu->hide();
        for (QAction *a : menu->actions())
            if (a->objectName() == QLatin1String(item) && a->isVisible()) return a;
        ADD_FAILURE() << "no menu item " << item;
        return nullptr;
    }
    void ChooseMenuItemAt(QWidget *drawing, QPoint at, const char *item) {
        QAction *action = MenuItemAt(drawing, at, item);
        ASSERT_TRUE(action && action->isEnabled()) << item;
        action->trigger();
        QApplication::processEvents();
    }
    // The named numbers of the coordinate box ("X1=0.5 Y1=2 ...").
    std::map<std::string, double> EditBoxValues() {
        std::map<std::string, double> values;
        static const QRegularExpression item(QStringLiteral("([A-Za-z0-9]+)=(-?[0-9.]+)"));
        for (auto it = item.globalMatch(Find<QLineEdit>(editor, "EditXY")->text()); it.hasNext();) {
            const auto m = it.next();
            values[m.captured(1).toStdString()] = m.captured(2).toDouble();
        }
        return values;
    }
    void TypeNewObject(const char *kindName, const char *text) {
        shell_testing::TypeNewObject(&window, editor, kindName, text);
    }
    // Space in the drawing: nothing selected.
    void UnselectAll() { DrawingKey(Qt::Key_Space); }
    // Ctrl+Z and Ctrl+Y with the drawing in focus.
    void UndoKey() { DrawingKey(Qt::Key_Z, Qt::ControlModifier); }
    void RedoKey() { DrawingKey(Qt::Key_Y, Qt::ControlModifier); }
    void DrawingKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, Find<QWidget>(editor, "PaintBoxGeom")));
        KeyToFocus(key, modifiers);
    }
    // A drawing menu item that asks for a file, answered with that file (the user
    // agreed to replace it).
    void ChooseFileItemAt(QWidget *drawing, QPoint at, const char *item, const std::string &file) {
        WhenModal([file](QWidget *box) {
            if (auto *dialog = qobject_cast<QFileDialog *>(box)) {
                dialog->setOption(QFileDialog::DontConfirmOverwrite);
                ChooseInFileDialog(dialog, QString::fromStdString(file));
            }
        });
        ChooseMenuItemAt(drawing, at, item);
    }
    // The palette's cell i (2 (column - 1) + row) and its rectangle inside the frame.
    QRect PaletteCell(int i) {
        auto *palette = Find<QWidget>(editor, "PaintBoxColors");
        const int w = palette->width() / 6, h = palette->height() / 2;
        return QRect((i - 1) / 2 * w, (i - 1) % 2 * h, w, h).adjusted(2, 2, -2, -2);
    }
    void ClickPaletteCell(int i) {
        QTest::mouseClick(Find<QWidget>(editor, "PaintBoxColors"), Qt::LeftButton, {}, PaletteCell(i).center());
    }
    // The cells the palette marks: a dotted frame inside the fill.
    std::vector<int> MarkedPaletteCells() {
        const QImage image = Find<QWidget>(editor, "PaintBoxColors")->grab().toImage();
        std::vector<int> marked;
        for (int i = 1; i <= 12; ++i) {
            const QRect inner = PaletteCell(i);
            const QRgb fill = image.pixel(inner.center());
            bool mark = false;
            for (int x = inner.left() + 3; x < inner.right() - 3 && !mark; ++x)
                mark = image.pixel(x, inner.top() + 2) != fill;
            if (mark) marked.push_back(i);
        }
        return marked;
    }
    QWidget *FilledImportWindow() {
        QWidget *import = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            import = ShownTopLevel("FormImpGeom");
            return import && Find<QAbstractButton>(import, "BitBtnSelectAll")->isEnabled();
        }, 10000));
        return import;
    }
};

}  // namespace

// Clicks on the Blocks page count as one change when applied and none when
// dropped; an edit made while clicks wait (here the notes) stays counted and saved
// whichever way the clicks are dropped.
TEST_F(GeometryEditorTest, DroppedBlockClicksKeepTheEditsMadeMeanwhile) {
    const struct {
        const char *name;
        std::function<void()> drop;
    } ways[] = {
        {"Cancel", [this] { Press(editor, "BitBtnCancelMaterials"); }},
        {"Esc",
         [this] {
             QTest::keyClick(Find<QWidget>(editor, "PaintBoxTransport"), Qt::Key_Escape);
         }},
        {"leaving the page", [this] { EditorPageByClick(editor, 0); }},
        {"Options",
         [this] {
             WhenModal([](QWidget *box) { QTest::mouseClick(Find<QPushButton>(box, "BitBtnOk"), Qt::LeftButton); });
             Press(editor, "SpeedButtonOptions");
             ActivateWindow(&window);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(window.SaveProject());
        QWidget *blocks = EditorPageByClick(editor, 1);
        ASSERT_EQ(Find<QTabWidget>(editor, "PageControl")->currentIndex(), 1);
        const DrawingView view(editor, blocks);
        PickItem(editor, "ListBoxMaterials", "Chip");
        view.Click(LensX, LensY);
        // While the click waits, the list is out of reach and the cursor fills.
        auto *list = Find<QListWidget>(editor, "ListBoxMaterials");
        EXPECT_FALSE(list->isEnabled());
        EXPECT_EQ(list->palette().color(QPalette::Base), QColor(128, 128, 128));
        EXPECT_TRUE(Find<QAbstractButton>(editor, "BitBtnApplyMaterials")->isEnabled());
        EXPECT_EQ(Find<QLabel>(editor, "PanelStatusTransport")->text(), " Click within on the area representing.");
        WriteNote();
        way.drop();
        EXPECT_TRUE(list->isEnabled());
        EXPECT_TRUE(window.IsModified());
        const std::string saved = Saved();
        EXPECT_NE(saved.find(NoteLine), std::string::npos);
        EXPECT_NE(saved.find("'$M=PMMA;$N=Lens;$P=slvLENS;'"), std::string::npos);
        EXPECT_FALSE(window.IsModified());
        // The next way starts from a drawing without the note.
        WhenModal([](QWidget *box) {
            auto *memo = Find<QPlainTextEdit>(box, "Memo");
            memo->setFocus();
            memo->selectAll();
            QTest::keyClick(memo, Qt::Key_Delete);
            QTest::mouseClick(Find<QPushButton>(box, "BitBtnSave"), Qt::LeftButton);
        });
        Press(editor, "SpeedButtonNotes");
        ActivateWindow(&window);
        EditorPageByClick(editor, 0);
    }
}

TEST_F(GeometryEditorTest, AppliedBlockClicksAreOneChangeAndAColourChangeMeanwhileIsKept) {
    QWidget *blocks = EditorPageByClick(editor, 1);
    const DrawingView view(editor, blocks);
    const int before = libraries.getNChanges();
    PickItem(editor, "ListBoxMaterials", "Chip");
    view.Click(LensX, LensY);
    Press(editor, "BitBtnApplyMaterials");
    EXPECT_EQ(libraries.getNChanges(), before + 1);
    EXPECT_NE(Saved().find("'$M=Chip;$N=Lens;$P=slvLENS;'"), std::string::npos);

    // A colour chosen while a click waits is one change of its own.
    PickItem(editor, "ListBoxMaterials", "PMMA");
    view.Click(LensX, LensY);
    WhenModal([](QWidget *box) {
        // The first palette cell that is not the material's colour already.
        auto *cells = Find<QWidget>(box, "PaintBoxColors");
        auto *ok = Find<QPushButton>(box, "BitBtnSave");
        for (int column = 0; column < 3 && !ok->isEnabled(); ++column)
            QTest::mouseClick(cells, Qt::LeftButton, {},
                              QPoint(cells->width() * (2 * column + 1) / 16, cells->height() / 12));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    Press(editor, "BitBtnColors");
    Press(editor, "BitBtnCancelMaterials");
    EXPECT_EQ(libraries.getNChanges(), before + 2);
    EXPECT_NE(Saved().find("'$M=Chip;$N=Lens;$P=slvLENS;'"), std::string::npos);
}

// Save asks about block clicks that wait for Apply, as Exit does, whichever way it
// is given (File > Save, Ctrl+S in the Blocks drawing, Save as): Apply writes them
// and clears the mark, Discard drops them and saves the rest, Cancel writes
// nothing and keeps the mark and the clicks. One after another in one window, each
// over an unsaved note.
TEST_F(GeometryEditorTest, SaveAsksWhetherToApplyWaitingBlockClicks) {
    const std::string question = "Clicks on the Blocks page wait for Apply.\n\nApply them? [Apply|Discard|Cancel]";
    auto *save = window.findChild<QAction *>("ActionSave");
    auto *saveAs = window.findChild<QAction *>("ActionSaveAs");
    ASSERT_TRUE(save && saveAs);
    enum Way { Menu, Key, SaveAs };
    const struct {
        const char *name;
        Way way;
        int button;  // 1 Apply, 2 Discard, 3 Cancel
    } cases[] = {
        {"Save, Apply", Menu, 1},     {"Save, Discard", Menu, 2},     {"Save, Cancel", Menu, 3},
        {"Ctrl+S, Cancel", Key, 3},   {"Ctrl+S, Apply", Key, 1},      {"Ctrl+S, Discard", Key, 2},
        {"Save as, Discard", SaveAs, 2}, {"Save as, Cancel", SaveAs, 3}, {"Save as, Apply", SaveAs, 1},
    };
    QWidget *blocks = EditorPageByClick(editor, 1);
    const DrawingView view(editor, blocks);
    auto *apply = Find<QAbstractButton>(editor, "BitBtnApplyMaterials");
    std::string lens = "PMMA";
    int nSavedAs = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteNote();
        ASSERT_TRUE(window.IsModified());
        // A click that waits would give the lens the other material.
        const std::string other = lens == "PMMA" ? "Chip" : "PMMA";
        PickItem(editor, "ListBoxMaterials", QString::fromStdString(other));
        view.Click(LensX, LensY);
        ASSERT_TRUE(apply->isEnabled());

        const std::string file =
            c.way == SaveAs ? folder.File("saved as " + std::to_string(++nSavedAs) + ".kvr") : window.FileName().toStdString();
        const std::string before = ReadFile(file);
        dialogs.boxes.clear();
        dialogs.buttonAnswer = c.button;
        if (c.way == Menu) {
            save->trigger();
        } else if (c.way == Key) {
            ASSERT_NO_FATAL_FAILURE(FocusOn(&window, blocks));
            KeyToFocus(Qt::Key_S, Qt::ControlModifier);
        } else {
            WhenModal([&file](QWidget *box) {
                if (auto *dialog = qobject_cast<QFileDialog *>(box))
                    ChooseInFileDialog(dialog, QString::fromStdString(file));
            });
            saveAs->trigger();
        }
        EXPECT_EQ(dialogs.boxes, std::vector<std::string>{question});
        const std::string saved = ReadFile(file);
        if (c.button == 3) {
            EXPECT_EQ(saved, before);
            EXPECT_TRUE(window.IsModified());
            EXPECT_TRUE(apply->isEnabled());
            Press(editor, "BitBtnCancelMaterials");
            continue;
        }
        if (c.button == 1) lens = other;
        EXPECT_NE(saved.find("'$M=" + lens + ";$N=Lens;$P=slvLENS;'"), std::string::npos);
        EXPECT_NE(saved.find(NoteLine), std::string::npos);
        EXPECT_EQ(window.FileName().toStdString(), file);
        EXPECT_FALSE(window.IsModified());
        EXPECT_FALSE(window.isWindowModified());
        EXPECT_FALSE(apply->isEnabled());
    }
    EXPECT_TRUE(messages.boxes.empty());
}

// Block clicks that wait for Apply are no change of the drawing yet, but they show
// the change mark, and opening another project and Exit ask what becomes of them. Cancel stays with the clicks waiting; Discard
// drops them and goes on without a save question; Apply makes them a change,
// which the save question then offers to save.
TEST_F(GeometryEditorTest, OpenAndExitAskWhetherToApplyWaitingBlockClicks) {
    const std::string question = "Clicks on the Blocks page wait for Apply.\n\nApply them? [Apply|Discard|Cancel]";
    const std::string applied = "'$M=Chip;$N=Lens;$P=slvLENS;'";
    const std::string other = folder.ExampleCopy("other.kvr");
    const std::function<bool()> open = [&] { return window.OpenProjectFile(QString::fromStdString(other)); };
    const std::function<bool()> exit = [&] { return window.close(); };
    const struct {
        const char *name;
        const std::function<bool()> &letGo;
        int button;  // 1 Apply, 2 Discard
    } cases[] = {{"Open, Discard", open, 2}, {"Open, Apply", open, 1}, {"Exit, Apply", exit, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.ExampleCopy(std::string(c.name) + ".kvr");
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        editor = ShowPage(window, 1, "FormGeomMain");
        const DrawingView view(editor, EditorPageByClick(editor, 1));
        const int before = libraries.getNChanges();
        PickItem(editor, "ListBoxMaterials", "Chip");
        view.Click(LensX, LensY);
        EXPECT_EQ(libraries.getNChanges(), before);
        EXPECT_TRUE(window.IsModified());

        dialogs.boxes.clear();
        dialogs.buttonAnswer = 3;
        ASSERT_FALSE(c.letGo());
        EXPECT_EQ(dialogs.boxes, std::vector<std::string>{question});
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.FileName().toStdString(), file);
        EXPECT_TRUE(Find<QAbstractButton>(editor, "BitBtnApplyMaterials")->isEnabled());
        EXPECT_EQ(libraries.getNChanges(), before);
        EXPECT_TRUE(window.IsModified());

        dialogs.boxes.clear();
        dialogs.buttonAnswer = c.button;
        dialogs.answer = MrYes;
        EXPECT_TRUE(c.letGo());
        std::vector<std::string> asked{question};
        if (c.button == 1)
            asked.push_back("Save changes to " + file + "?");
        EXPECT_EQ(dialogs.boxes, asked);
        EXPECT_EQ(ReadFile(file).find(applied) != std::string::npos, c.button == 1);
        EXPECT_TRUE(messages.boxes.empty());
    }
    EXPECT_FALSE(window.isVisible());
}

// Enter on the Blocks Names tab names the selected blocks: with none selected, or
// with the name they have, it changes nothing and counts nothing. The label and
// the edit are enabled together, while a block is selected.
TEST_F(GeometryEditorTest, EnterOnTheNamesTabCountsOnlyANewName) {
    QWidget *blocks = EditorPageByClick(editor, 1);
    const DrawingView view(editor, blocks);
    auto *modes = Find<QTabWidget>(editor, "PageControlMode");
    QTest::mouseClick(modes->tabBar(), Qt::LeftButton, {}, modes->tabBar()->tabRect(2).center());
    ASSERT_EQ(modes->currentIndex(), 2);
    auto *label = Find<QLabel>(editor, "LabelBlockName");
    auto *edit = Find<QLineEdit>(editor, "EditBlocksName");
    const int before = libraries.getNChanges();
    const auto expectNameShown = [&](bool shown) {
        EXPECT_EQ(label->isEnabled(), shown);
        EXPECT_EQ(edit->isEnabled(), shown);
    };
    expectNameShown(false);
    QTest::keyClick(blocks, Qt::Key_Return);
    EXPECT_EQ(libraries.getNChanges(), before) << "nothing selected";
    expectNameShown(false);

    view.Click(LensX, LensY);
    expectNameShown(true);
    EXPECT_EQ(edit->text(), "Lens");
    QTest::keyClick(blocks, Qt::Key_Return);
    EXPECT_EQ(libraries.getNChanges(), before) << "the name it has";
    EXPECT_EQ(label->isEnabled(), edit->isEnabled());
    EXPECT_FALSE(window.IsModified());

    view.Click(LensX, LensY);
    TypeInto(editor, "EditBlocksName", "Dome");
    Press(editor, "BitBtnApplyBlocksNames");
    EXPECT_EQ(libraries.getNChanges(), before + 1);
    EXPECT_NE(Saved().find("$N=Dome;"), std::string::npos);
}

// The material chosen with the arrow keys is the one a click puts into a block.
TEST_F(GeometryEditorTest, TheMaterialChosenWithTheArrowKeysIsTheOneAClickPuts) {
    QWidget *blocks = EditorPageByClick(editor, 1);
    const DrawingView view(editor, blocks);
    PickItem(editor, "ListBoxMaterials", "PMMA");
    auto *list = Find<QListWidget>(editor, "ListBoxMaterials");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    ASSERT_TRUE(list->currentItem()->text().startsWith("Silicone"));
    view.Click(LensX, LensY);
    Press(editor, "BitBtnApplyMaterials");
    EXPECT_NE(Saved().find("'$M=Silicone;$N=Lens;$P=slvLENS;'"), std::string::npos);
}

// Closing casedeck while the import window reads a long file: the read stops, the
// window outlives its own loop and goes after it, and nothing reads freed memory.
TEST_F(GeometryEditorTest, ClosingCasedeckWhileAnImportReadsEndsTheRead) {
    const std::string outline = folder.File("long.txt");
    {
        std::ofstream out(outline);
        for (int i = 0; i < 300000; ++i) out << i % 100 << ' ' << i / 100 % 100 << ' ' << i % 7 + 100 << " 1\n";
    }
    ASSERT_NO_FATAL_FAILURE(StartImport(QString::fromStdString(outline)));
    // The read starts with the next pass of the loop; the close comes during it.
    bool closed = false;
    QMetaObject::invokeMethod(&window, [&] { closed = window.close(); }, Qt::QueuedConnection);
    QApplication::processEvents();
    EXPECT_TRUE(closed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "FormImpGeom");
    EXPECT_TRUE(messages.boxes.empty());
}

// The import works on what it added since it opened: a page change or the check
// closes its window first.
TEST_F(GeometryEditorTest, ImportWindowClosesBeforeACheckOrAPageChange) {
    const std::string outline = folder.File("outline.txt");
    std::ofstream(outline) << "0 0 0.4 0\n";
    for (const char *action : {"Check", "Blocks tab"}) {
        SCOPED_TRACE(action);
        ASSERT_NO_FATAL_FAILURE(StartImport(QString::fromStdString(outline)));
        ASSERT_NE(FilledImportWindow(), nullptr);
        if (std::string(action) == "Check") {
            Press(editor, "SpeedButtonCheckGeom");
        } else {
            EditorPageByClick(editor, 1);
            EXPECT_EQ(Find<QTabWidget>(editor, "PageControl")->currentIndex(), 1);
            EditorPageByClick(editor, 0);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ShownTopLevel("FormImpGeom"), nullptr);
        messages.boxes.clear();
    }
}

// Leaving the Geometry page needs a passing check by whatever means the tab changes.
TEST_F(GeometryEditorTest, TheCheckCannotBeBypassedFromTheKeyboard) {
    EditorPageByClick(editor, 0);
    // A line outside every contour, typed into the coordinate box.
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=3 Y1=0.5 X2=3.4 Y2=0.5"));
    ASSERT_TRUE(window.IsModified());
    auto *tabs = Find<QTabWidget>(editor, "PageControl");
    messages.boxes.clear();
    const struct {
        const char *name;
        std::function<void()> change;
    } ways[] = {
        {"click", [&] { EditorPageByClick(editor, 1); }},
        {"Ctrl+Tab", [&] { QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier); }},
        {"Right", [&] {
             tabs->tabBar()->setFocus();
             QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        way.change();
        QApplication::processEvents();
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_TRUE(Find<QWidget>(editor, "PaintBoxGeom")->isVisible());
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].rfind("Objects out of contours found.\nSee the marked objects: line Id=", 0), 0u)
            << messages.boxes[0];
        messages.boxes.clear();
    }
}

// The cursor read-out has its room before the mouse enters the drawing: nothing
// above the drawing moves when it shows.
TEST_F(GeometryEditorTest, TheReadOutDoesNotMoveTheTopStrip) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    auto *options = Find<QWidget>(editor, "SpeedButtonOptions");
    SendMouse(drawing, QEvent::MouseMove, QPoint(-50, -50), Qt::NoButton);
    QApplication::processEvents();
    EXPECT_FALSE(Find<QWidget>(editor, "PanelXY")->isVisible());
    const QRect before(options->mapTo(editor, QPoint()), options->size());
    const QPoint drawingAt = drawing->mapTo(editor, QPoint());
    // The screen cursor goes there too: the editor's timer hides the read-out of a
    // cursor that is somewhere else.
    const QPoint middle(drawing->width() / 2, drawing->height() / 2);
    QCursor::setPos(drawing->mapToGlobal(middle));
    SendMouse(drawing, QEvent::MouseMove, middle, Qt::NoButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find<QWidget>(editor, "PanelXY")->isVisible(); }));
    EXPECT_EQ(QRect(options->mapTo(editor, QPoint()), options->size()), before);
    EXPECT_EQ(drawing->mapTo(editor, QPoint()), drawingAt);
}

// A fitted drawing fills a window that grew; a zoomed one keeps its scale.
TEST_F(GeometryEditorTest, AFittedDrawingFollowsTheWindowSize) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const double fitted = DrawingView(editor, drawing).Scale();
    window.resize(1500, 1000);
    QApplication::processEvents();
    const double grown = DrawingView(editor, drawing).Scale();
    EXPECT_GT(grown, fitted * 1.15);

    QTest::mouseClick(Find<QAbstractButton>(editor, "SpeedButtonZoomIn"), Qt::LeftButton);
    const double zoomed = DrawingView(editor, drawing).Scale();
    EXPECT_NEAR(zoomed, grown * 1.2, grown * 0.01);
    window.resize(1800, 1200);
    QApplication::processEvents();
    EXPECT_NEAR(DrawingView(editor, drawing).Scale(), zoomed, zoomed * 0.01);
}

// Ctrl+Z and Ctrl+Y are the toolbox's Undo and Redo wherever the Geometry page
// keeps the focus, with the mouse off the drawing: in the editor's window, where
// every stored step puts the focus back (here the palette's restyle), and in the
// drawing. A restyle is undone like any edit, and an undo or redo after a save is
// an unsaved change.
TEST_F(GeometryEditorTest, UndoAndRedoKeysReachTheDrawing) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    // The lens's cylinder edge, then a colour from the palette.
    view.Click(1.5, 1.1);
    const std::string original = Saved();
    auto *palette = Find<QWidget>(editor, "PaintBoxColors");
    SendMouse(drawing, QEvent::MouseMove, QPoint(-50, -50), Qt::NoButton);
    QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(palette->width() * 11 / 12, palette->height() / 4));
    ASSERT_TRUE(window.IsModified());
    const std::string restyled = Saved();
    ASSERT_NE(restyled, original);
    for (const char *focus : {"the editor's window", "the drawing"}) {
        SCOPED_TRACE(focus);
        if (focus == std::string("the drawing")) {
            ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
        } else {
            ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
            ASSERT_EQ(QApplication::focusWidget(), editor);
        }
        // Each is a change after the last save: the file holds the other state.
        KeyToFocus(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(window.IsModified());
        EXPECT_EQ(Saved(), original);
        KeyToFocus(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(window.IsModified());
        EXPECT_EQ(Saved(), restyled);
    }
}

// "Paste Selected" puts the copy's corner under the mouse whatever the user axes:
// here a Y scale of 2 and the origin moved to (0.9, 0.5) mm, clear of every point.
TEST_F(GeometryEditorTest, PasteLandsUnderTheMouseWithMovedUserAxes) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    WhenModal([](QWidget *box) {
        TypeInto(box, "EditScaleByY", "2");
        QTest::mouseClick(Find<QPushButton>(box, "BitBtnOk"), Qt::LeftButton);
    });
    Press(editor, "SpeedButtonOptions");
    ActivateWindow(&window);
    Press(editor, "SpeedButtonAxis");
    Press(editor, "SpeedButtonSetAxis");
    DrawingView(editor, drawing).Click(0.9, 1);
    QTest::keyClick(drawing, Qt::Key_Escape);
    const DrawingView view(editor, drawing);

    // The lens's cylinder edge, x 1.5 mm from y 1 to 1.2 mm, in the moved axes.
    view.Click(0.6, 1.2);
    auto edge = EditBoxValues();
    ASSERT_NEAR(edge["X1"], 0.6, 0.03);
    ASSERT_NEAR(std::fabs(edge["Y1"] - edge["Y2"]), 0.4, 1e-3);
    ChooseMenuItemAt(drawing, view.At(0.6, 1.2), "PopUpMenuCopySelected");
    // Inside the lens, at (1, 1.6) mm.
    const QPoint target = view.At(0.1, 2.2);
    const QPointF mouse = DrawingView::Read(editor, drawing, target);
    ChooseMenuItemAt(drawing, target, "PopUpMenuPasteSelected");
    // The copy is the selection; its upper end is where the mouse was.
    auto copy = EditBoxValues();
    EXPECT_NEAR(copy["X1"], mouse.x(), 1e-3);
    EXPECT_NEAR(copy["X2"], mouse.x(), 1e-3);
    EXPECT_NEAR(std::max(copy["Y1"], copy["Y2"]), mouse.y(), 1e-3);
    EXPECT_NEAR(std::fabs(copy["Y1"] - copy["Y2"]), 0.4, 1e-3);
}

// An arc that cannot be drawn is refused with the reason, typed or clicked, and
// nothing of it (no point either) reaches the drawing.
TEST_F(GeometryEditorTest, AnArcThatCannotBeDrawnIsRefused) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    const std::string original = Saved();
    const int changes = libraries.getNChanges();
    messages.boxes.clear();
    const struct {
        const char *name;
        std::function<void()> make;
        const char *message;
    } ways[] = {
        {"full turn", [&] { TypeNewObject("Arc", "Xc=0.8 Yc=0.6 R=0.2 A1=0 A2=360"); },
         "Invalid arc angles: A1 and A2 must not be equal or whole turns apart."},
        {"no span", [&] { TypeNewObject("Arc", "Xc=0.8 Yc=0.6 R=0.2 A1=30 A2=30"); },
         "Invalid arc angles: A1 and A2 must not be equal or whole turns apart."},
        {"three points on one line",
         [&] {
             Press(editor, "SpeedButtonToolArc");
             // Start, end and middle inside the encapsulant, clear of its lines.
             view.Click(0.6, 0.6);
             view.Click(1.1, 0.6);
             view.Click(0.85, 0.6);
         },
         "No arc passes through these points: they lie on one line or the ends meet."},
        // On the lens's rim line, from the axis point (0, 1) mm, whose other points
        // are (0.588, 1) and (1.5, 1) mm: the middle clicked between them.
        {"three points on one line, the middle beyond the end",
         [&] {
             view.Click(0, 1);
             view.Click(0.5882, 1);
             view.Click(1, 1);
         },
         "No arc passes through these points: they lie on one line or the ends meet."},
        {"three points on one line, the middle between the ends",
         [&] {
             view.Click(0, 1);
             view.Click(1.5, 1);
             view.Click(1, 1);
         },
         "No arc passes through these points: they lie on one line or the ends meet."},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        way.make();
        EXPECT_EQ(messages.boxes, std::vector<std::string>{way.message});
        messages.boxes.clear();
        EXPECT_FALSE(window.IsModified());
        EXPECT_EQ(libraries.getNChanges(), changes);
    }
    EXPECT_EQ(Saved(), original);
}

// The point that lights up under the mouse is the point a click selects: the one on
// the axis at (0, 0.2) mm, where three lines meet, also while a line through it (the
// die's top edge) is selected. With the die's corner (0.4, 0) mm picked first, two
// points are selected after the click, so "Allign horizontally" is offered.
TEST_F(GeometryEditorTest, APointThatLightsUpIsTheOneAClickSelects) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    auto *readOut = Find<QLabel>(editor, "LabelXY");
    const struct {
        const char *name;
        double x, y;
    } earlier[] = {{"nothing else", -1, -1}, {"a line through it", 0.2, 0.2}};
    for (const auto &e : earlier) {
        SCOPED_TRACE(e.name);
        QTest::keyClick(drawing, Qt::Key_Space);
        if (e.x >= 0) view.Click(e.x, e.y);
        view.Click(0.4, 0);
        // Three pixels off the point, with the screen cursor there for the hover timer;
        // the read-out shows the hovered point's own coordinates.
        const QPoint at = view.At(0, 0.2) + QPoint(3, -2);
        QCursor::setPos(drawing->mapToGlobal(at));
        SendMouse(drawing, QEvent::MouseMove, at, Qt::NoButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return readOut->text().contains("Y=0.2000"); }));
        SendMouse(drawing, QEvent::MouseButtonPress, at, Qt::LeftButton);
        SendMouse(drawing, QEvent::MouseButtonRelease, at, Qt::NoButton);
        QApplication::processEvents();
        QAction *align = MenuItemAt(drawing, view.At(1, 0.6), "PopUpMenuAlignH");
        ASSERT_NE(align, nullptr);
        EXPECT_TRUE(align->isEnabled());
    }
}

// Paste makes one object per copied object that still exists, whatever was
// deleted, drawn or pasted since the copy: a deleted object's id goes to the next
// new one, which is no copied object.
TEST_F(GeometryEditorTest, PasteCopiesOnlyTheCopiedObjectsThatStillExist) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const struct {
        const char *name, *objects;
        std::function<void()> copyAndEdit;
        int firstPaste, secondPaste;  // objects each paste adds
    } cases[] = {
        {"one of two copied lines deleted, then pasted twice", "lines",
         [&] {
             TypeNewObject("Line", "X1=2 Y1=0.4 X2=2.6 Y2=0.4");
             TypeNewObject("Line", "X1=2 Y1=0.8 X2=2.6 Y2=0.8");
             UnselectAll();
             const DrawingView view(editor, drawing);
             view.Click(2.3, 0.4);
             view.Click(2.3, 0.8);
             ChooseMenuItemAt(drawing, view.At(2.3, 0.8), "PopUpMenuCopySelected");
             view.Click(2.3, 0.4);
             Press(editor, "SpeedButtonDelete");
         },
         1, 1},
        {"both copied lines deleted, another line drawn", "lines",
         [&] {
             TypeNewObject("Line", "X1=2 Y1=0.4 X2=2.6 Y2=0.4");
             TypeNewObject("Line", "X1=2 Y1=0.8 X2=2.6 Y2=0.8");
             UnselectAll();
             const DrawingView view(editor, drawing);
             view.Click(2.3, 0.4);
             view.Click(2.3, 0.8);
             ChooseMenuItemAt(drawing, view.At(2.3, 0.8), "PopUpMenuCopySelected");
             Press(editor, "SpeedButtonDelete");
             TypeNewObject("Line", "X1=2 Y1=1.3 X2=2.9 Y2=1.5");
         },
         0, 0},
        {"the copied arc deleted, another arc drawn", "arcs",
         [&] {
             TypeNewObject("Arc", "Xc=2.3 Yc=0.6 R=0.2 A1=0 A2=90");
             UnselectAll();
             const DrawingView view(editor, drawing);
             view.Click(2.3 + 0.2 * std::cos(0.35), 0.6 + 0.2 * std::sin(0.35));
             ChooseMenuItemAt(drawing, view.At(2.3, 0.6), "PopUpMenuCopySelected");
             Press(editor, "SpeedButtonDelete");
             TypeNewObject("Arc", "Xc=2.5 Yc=1.5 R=0.3 A1=90 A2=180");
         },
         0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(folder.ExampleCopy(std::string(c.name) + ".kvr"))));
        editor = ShowPage(window, 1, "FormGeomMain");
        ASSERT_EQ(EditorPageByClick(editor, 0), drawing);
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(c.copyAndEdit());
        const DrawingView view(editor, drawing);
        const auto paste = [&](double x, double y) {
            UnselectAll();
            ChooseMenuItemAt(drawing, view.At(x, y), "PopUpMenuPasteSelected");
        };
        const int before = NumberOf(Saved(), c.objects);
        paste(3, 2);
        EXPECT_EQ(NumberOf(Saved(), c.objects), before + c.firstPaste);
        paste(3.4, 2.6);
        EXPECT_EQ(NumberOf(Saved(), c.objects), before + c.firstPaste + c.secondPaste);
        EXPECT_TRUE(messages.boxes.empty());
    }
}

// After an Undo, an edit ends the redo branch: Redo goes off and Ctrl+Y leaves the
// edit alone; Undo and Redo then go back and forth over that edit.
TEST_F(GeometryEditorTest, AnEditAfterUndoEndsTheRedoBranch) {
    EditorPageByClick(editor, 0);
    auto *redo = Find<QAbstractButton>(editor, "SpeedButtonRedo");
    const int lines = NumberOf(Saved(), "lines");
    // The far end of each typed line, as the saved points give it.
    const std::string second = "2.2000000477 0.8000000119", third = "2.2000000477 1.2000000477";
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.4 X2=2.2 Y2=0.4"));
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.8 X2=2.2 Y2=0.8"));
    UndoKey();
    EXPECT_TRUE(redo->isEnabled());
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=1.2 X2=2.2 Y2=1.2"));
    EXPECT_FALSE(redo->isEnabled());
    RedoKey();
    std::string saved = Saved();
    EXPECT_EQ(NumberOf(saved, "lines"), lines + 2);
    EXPECT_NE(saved.find(third), std::string::npos);
    EXPECT_EQ(saved.find(second), std::string::npos);

    UndoKey();
    saved = Saved();
    EXPECT_EQ(NumberOf(saved, "lines"), lines + 1);
    EXPECT_EQ(saved.find(third), std::string::npos);
    EXPECT_TRUE(redo->isEnabled());
    RedoKey();
    saved = Saved();
    EXPECT_EQ(NumberOf(saved, "lines"), lines + 2);
    EXPECT_NE(saved.find(third), std::string::npos);
    EXPECT_FALSE(redo->isEnabled());
}

// Undo is offered only while there is a state to go back to. At the oldest state
// (here the project as opened) Ctrl+Z and the drawing's "Undo" change nothing and
// count nothing; Redo takes one press per Undo; an edit made there can be undone.
// The cases run one after another in one window, the last past the 50 states the
// store keeps.
TEST_F(GeometryEditorTest, UndoAtTheOldestStateChangesNothing) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    auto *undo = Find<QAbstractButton>(editor, "SpeedButtonUndo");
    auto *redo = Find<QAbstractButton>(editor, "SpeedButtonRedo");
    const std::string original = Saved();
    const int lines = NumberOf(original, "lines");
    EXPECT_FALSE(undo->isEnabled());
    // Undo asked for where nothing is left: by the key, and in the drawing's menu.
    auto undoAtTheOldest = [&](const char *how) {
        SCOPED_TRACE(how);
        const std::string before = Saved();
        const int changes = libraries.getNChanges();
        const bool redoable = redo->isEnabled();
        EXPECT_FALSE(undo->isEnabled());
        if (how == std::string("Ctrl+Z")) {
            UndoKey();
        } else {
            QAction *item = MenuItemAt(drawing, DrawingView(editor, drawing).At(3, 2), "PopUpMenuUndo");
            ASSERT_NE(item, nullptr);
            EXPECT_FALSE(item->isEnabled());
            item->trigger();
            QApplication::processEvents();
        }
        EXPECT_EQ(libraries.getNChanges(), changes);
        EXPECT_FALSE(window.IsModified());
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_EQ(redo->isEnabled(), redoable);
        EXPECT_EQ(Saved(), before);
    };
    {
        SCOPED_TRACE("one object typed, then Ctrl+Z twice");
        ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.4 X2=2.2 Y2=0.4"));
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());
        UndoKey();
        EXPECT_TRUE(window.IsModified());
        EXPECT_EQ(Saved(), original);
        EXPECT_TRUE(redo->isEnabled());
        undoAtTheOldest("Ctrl+Z");
        undoAtTheOldest("the drawing's Undo");
        // One Undo, one Redo.
        RedoKey();
        EXPECT_TRUE(window.IsModified());
        EXPECT_EQ(NumberOf(Saved(), "lines"), lines + 1);
        EXPECT_FALSE(redo->isEnabled());
        EXPECT_TRUE(undo->isEnabled());
    }
    {
        SCOPED_TRACE("back at the oldest state, an edit instead of Redo");
        UndoKey();
        undoAtTheOldest("Ctrl+Z");
        ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.8 X2=2.2 Y2=0.8"));
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());
        const std::string edited = Saved();
        EXPECT_EQ(NumberOf(edited, "lines"), lines + 1);
        UndoKey();
        EXPECT_TRUE(window.IsModified());
        EXPECT_EQ(Saved(), original);
        undoAtTheOldest("Ctrl+Z");
        RedoKey();
        EXPECT_EQ(Saved(), edited);
        EXPECT_FALSE(redo->isEnabled());
    }
    {
        // 52 more lines: the store keeps the last 50 states, so 49 Undos reach the
        // oldest (the line before and three of the new ones) and 49 Redos come back.
        SCOPED_TRACE("past the 50 states kept");
        constexpr int nEdits = 52, nStates = 50;
        for (int i = 1; i <= nEdits; ++i) {
            const QString y = QString::number(0.4 + 0.03 * i, 'f', 2);
            const QString text = QStringLiteral("X1=2 Y1=%1 X2=2.2 Y2=%1").arg(y);
            ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", text.toLatin1().constData()));
        }
        const std::string last = Saved();
        ASSERT_EQ(NumberOf(last, "lines"), lines + 1 + nEdits);
        int undos = 0;
        while (undo->isEnabled() && undos <= nEdits) {
            const int changes = libraries.getNChanges();
            UndoKey();
            ++undos;
            ASSERT_EQ(libraries.getNChanges(), changes + 1) << undos;
        }
        EXPECT_EQ(undos, nStates - 1);
        const std::string oldest = Saved();
        EXPECT_EQ(NumberOf(oldest, "lines"), lines + 1 + nEdits - (nStates - 1));
        undoAtTheOldest("Ctrl+Z");
        int redos = 0;
        while (redo->isEnabled() && redos <= nEdits) {
            const int changes = libraries.getNChanges();
            RedoKey();
            ++redos;
            ASSERT_EQ(libraries.getNChanges(), changes + 1) << redos;
        }
        EXPECT_EQ(redos, undos);
        EXPECT_EQ(Saved(), last);
    }
}

// A paste refused because the copy would lie on the copied line (the mouse on the
// line's own end) and a damaged fragment count no change and keep no undo step:
// Undo after them finds nothing to undo, and closing asks nothing.
TEST_F(GeometryEditorTest, ARefusedPasteOrFragmentCountsNoChange) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    const std::string damaged = folder.File("damaged.frg");
    std::ofstream(damaged, std::ios::binary) << "Number of points=oops\r\n%END\r\n";
    const struct {
        const char *name;
        std::function<void()> refused;
        const char *message;
    } cases[] = {
        {"paste onto the copied line",
         [&] {
             // The lens's cylinder edge, from (1.5, 1) up to (1.5, 1.2) mm: its box's
             // corner is the upper end.
             UnselectAll();
             view.Click(1.5, 1.1);
             ChooseMenuItemAt(drawing, view.At(1.5, 1.1), "PopUpMenuCopySelected");
             UnselectAll();
             const QPoint end = view.At(1.5, 1.2) + QPoint(2, 1);
             ASSERT_NO_FATAL_FAILURE(HoverPoint(editor, drawing, end, "Y=1.2000"));
             ChooseMenuItemAt(drawing, end, "PopUpMenuPasteSelected");
         },
         "This line already exists."},
        {"damaged fragment",
         [&] { ChooseFileItemAt(drawing, view.At(3, 2), "PopUpMenuReadFragment", damaged); },
         "Invalid file format (line 1)"},
    };
    auto *undo = Find<QAbstractButton>(editor, "SpeedButtonUndo");
    auto *redo = Find<QAbstractButton>(editor, "SpeedButtonRedo");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = Saved();
        const int changes = libraries.getNChanges();
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(c.refused());
        EXPECT_EQ(messages.boxes, std::vector<std::string>{c.message});
        EXPECT_EQ(libraries.getNChanges(), changes);
        EXPECT_FALSE(window.IsModified());
        EXPECT_FALSE(undo->isEnabled());
        UndoKey();
        EXPECT_FALSE(window.IsModified());
        EXPECT_FALSE(redo->isEnabled());
        EXPECT_EQ(Saved(), original);
    }
    dialogs.boxes.clear();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// "Write fragment..." writes through a link to the file it names, keeps that
// file's mode, and a write cut short names the file and the cause and leaves the
// earlier fragment byte for byte, with no temporary behind.
TEST_F(GeometryEditorTest, WriteFragmentKeepsLinksAndModesAndNamesAFailedWrite) {
    namespace fs = std::filesystem;
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    const std::string target = folder.File("real.frg"), link = folder.File("part.frg");
    std::ofstream(target) << "earlier\n";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.frg", link);
    messages.boxes.clear();

    // The lens's cylinder edge.
    UnselectAll();
    view.Click(1.5, 1.1);
    ChooseFileItemAt(drawing, view.At(1.5, 1.1), "PopUpMenuWriteFragment", link);
    EXPECT_EQ(messages.boxes, std::vector<std::string>{"Fragment saved."});
    messages.boxes.clear();
    EXPECT_TRUE(fs::is_symlink(link));
    const std::string written = ReadFile(target);
    EXPECT_NE(written.find("Number of lines=1"), std::string::npos);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // The die's top edge too: a longer fragment, cut short.
    view.Click(0.2, 0.2);
    {
        platform::testing::FileSizeLimit cut(64);
        ChooseFileItemAt(drawing, view.At(0.2, 0.2), "PopUpMenuWriteFragment", link);
    }
    EXPECT_EQ(messages.boxes, std::vector<std::string>{"Can not write file " + link + ": File too large."});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), written);
    for (const auto &entry : fs::directory_iterator(fs::path(target).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".saving-"), std::string::npos) << entry.path();
}

// The pen width and the palette's mark show the style of the object selected last,
// also when it is selected again after everything was unselected.
TEST_F(GeometryEditorTest, WidthAndColourShownAreThoseOfTheSelectedObject) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const struct {
        const char *width;
        int colour;
        const char *line;
        double y;
    } lines[] = {{"SpeedButtonPenWidth3", 3, "X1=2 Y1=0.4 X2=2.6 Y2=0.4", 0.4},
                 {"SpeedButtonPenWidth0", 9, "X1=2 Y1=0.8 X2=2.6 Y2=0.8", 0.8}};
    for (const auto &l : lines) {
        UnselectAll();
        Press(editor, l.width);
        ClickPaletteCell(l.colour);
        ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", l.line));
    }
    UnselectAll();
    const DrawingView view(editor, drawing);
    const struct {
        const char *name;
        bool unselectFirst;
        int line;
    } clicks[] = {{"wide", false, 0}, {"thin", false, 1}, {"wide again after Space", true, 0}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.name);
        if (c.unselectFirst) UnselectAll();
        view.Click(2.3, lines[c.line].y);
        EXPECT_TRUE(Find<QAbstractButton>(editor, lines[c.line].width)->isChecked());
        EXPECT_EQ(MarkedPaletteCells(), std::vector<int>{lines[c.line].colour});
    }
}

// An arc edited in the coordinate box so that it cannot be drawn is refused with the
// reason its making gives; nothing changes, so the check keeps it and Undo has no
// step for it.
TEST_F(GeometryEditorTest, AnArcEditedTooSmallToDrawIsRefused) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    const std::string original = Saved();
    // A lens arc about (0.1495, 0.9079) mm from 50 to 61 degrees, clicked between its points.
    const double at = 52.8 * std::numbers::pi / 180;
    view.Click(0.1495 + 1.4598 * std::cos(at), 0.9079 + 1.4598 * std::sin(at));
    const QString shown = Find<QLineEdit>(editor, "EditXY")->text();
    ASSERT_TRUE(shown.contains(QLatin1String("R=1.4598 A1=50 A2=61"))) << shown.toStdString();
    const struct {
        const char *name, *from, *to;
    } edits[] = {{"no span", "A1=50 A2=61", "A1=60 A2=60.00001"}, {"tiny radius", "R=1.4598", "R=0.0000001"}};
    messages.boxes.clear();
    for (const auto &e : edits) {
        SCOPED_TRACE(e.name);
        auto *box = Find<QLineEdit>(editor, "EditXY");
        ActivateWindow(&window);
        QTest::mouseClick(box, Qt::LeftButton);
        TypeInto(editor, "EditXY", QString(shown).replace(QLatin1String(e.from), QLatin1String(e.to)));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(messages.boxes, std::vector<std::string>{NoArc});
        messages.boxes.clear();
        EXPECT_FALSE(window.IsModified());
    }
    EXPECT_FALSE(Find<QAbstractButton>(editor, "SpeedButtonUndo")->isEnabled());
    Press(editor, "SpeedButtonCheckGeom");
    EXPECT_EQ(std::count_if(messages.boxes.begin(), messages.boxes.end(),
                            [](const std::string &box) { return box.rfind("Objects out of contours found.", 0) == 0; }),
              0);
    EXPECT_EQ(Saved(), original);
}

// A refused arc leaves no undo step: Undo right after it changes nothing, and after
// an edit it takes back that edit.
TEST_F(GeometryEditorTest, ARefusedArcLeavesNoUndoStep) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const std::string original = Saved();
    auto *undo = Find<QAbstractButton>(editor, "SpeedButtonUndo");
    auto refusedArc = [&] {
        if (!Find<QAbstractButton>(editor, "SpeedButtonToolArc")->isChecked()) Press(editor, "SpeedButtonToolArc");
        // Start, end and middle on one line inside the encapsulant.
        const DrawingView view(editor, drawing);
        view.Click(0.6, 0.6);
        view.Click(1.1, 0.6);
        view.Click(0.85, 0.6);
        EXPECT_EQ(messages.boxes, std::vector<std::string>{NoArc});
        messages.boxes.clear();
    };
    messages.boxes.clear();
    refusedArc();
    EXPECT_FALSE(undo->isEnabled());
    UndoKey();
    EXPECT_FALSE(window.IsModified());

    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.4 X2=2.6 Y2=0.4"));
    Saved();
    refusedArc();
    UndoKey();
    EXPECT_TRUE(window.IsModified());
    EXPECT_EQ(NumberOf(Saved(), "lines"), NumberOf(original, "lines"));
}

// Other tools that were refused leave no undo step either and count no change.
TEST_F(GeometryEditorTest, RefusedToolsLeaveNoUndoStep) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const struct {
        const char *name;
        std::function<void()> refuse;
        std::vector<std::string> boxes;
    } cases[] = {
        {"arc by centre whose ends meet",
         [&] {
             Press(editor, "SpeedButtonToolArcByCenter");
             const DrawingView view(editor, drawing);
             view.Click(0.85, 0.6);
             view.Click(1.1, 0.6);
             view.Click(1.1, 0.6);
             QTest::keyClick(drawing, Qt::Key_Escape);
         },
         {}},
        {"connecting with no points selected",
         [&] {
             UnselectAll();
             ChooseMenuItemAt(drawing, DrawingView(editor, drawing).At(0.85, 0.6), "PopUpMenuLineByPoints");
         },
         {"Two points required."}},
        {"unlinking with nothing selected",
         [&] {
             UnselectAll();
             Press(editor, "SpeedButtonUnlink");
         },
         {"Select two or more objects with common point before using this tool."}},
    };
    auto *undo = Find<QAbstractButton>(editor, "SpeedButtonUndo");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.boxes.clear();
        c.refuse();
        EXPECT_EQ(messages.boxes, c.boxes);
        EXPECT_FALSE(undo->isEnabled());
        UndoKey();
        EXPECT_FALSE(window.IsModified());
    }
}

namespace {

// The text of a project section, from its line to its "%END".
std::string Section(const std::string &text, const std::string &name) {
    const std::size_t from = text.find(name + "\r\n");
    return from == std::string::npos ? std::string() : text.substr(from, text.find("%END", from) - from);
}

}  // namespace

// A save right after a geometry edit writes the grids the editor shows for the
// blocks the edit touched: the lens's rim corner moved out by 0.05 mm changes
// the lens (block 2) and the encapsulant below it (block 3). The title then
// stays clean, Check passes without a word, and a second save writes the same.
TEST_F(GeometryEditorTest, ASaveRightAfterAnEditHoldsTheGridsTheEditorShows) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    // The lens's cylinder edge, from the rim corner (1.5, 1) mm up to (1.5, 1.2) mm.
    view.Click(1.5, 1.1);
    std::map<std::string, double> edge = EditBoxValues();
    ASSERT_NEAR(edge["X1"], 1.5, 1e-3);
    const char *corner = std::fabs(edge["Y1"] - 1) < 1e-3 ? "1" : "2";
    const char *top = corner[0] == '1' ? "2" : "1";
    ASSERT_NEAR(edge[std::string("Y") + corner], 1, 1e-3);
    // Into the box, as a click there gives it the keys.
    ActivateWindow(&window);
    QTest::mouseClick(Find<QLineEdit>(editor, "EditXY"), Qt::LeftButton);
    TypeInto(editor, "EditXY",
             QStringLiteral("X%1=1.55 Y%1=1 X%2=1.5 Y%2=%3")
                 .arg(QLatin1String(corner), QLatin1String(top))
                 .arg(edge[std::string("Y") + top]));
    QTest::keyClick(Find<QLineEdit>(editor, "EditXY"), Qt::Key_Return);
    ASSERT_NEAR(EditBoxValues()[std::string("X") + corner], 1.55, 1e-3);
    ASSERT_TRUE(window.IsModified());
    const std::string before = ReadFile(project);

    window.findChild<QAction *>("ActionSave")->trigger();
    const std::string saved = ReadFile(project);
    EXPECT_FALSE(window.IsModified());
    const std::string grids = Section(saved, "%GRIDS");
    for (const char *grid : {"%GRID2", "%GRID3"}) {
        // Meshed anew: the moved corner is one of the grid's points.
        EXPECT_NE(Section(grids, grid).find("1.550000 1.000000"), std::string::npos) << grid;
    }
    EXPECT_EQ(Section(saved, "%GRID4"), Section(before, "%GRID4"));

    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_FALSE(window.IsModified());
    EXPECT_TRUE(window.SaveProject());
    EXPECT_TRUE(ReadFile(project) == saved);
}

// Project > Check names every block the solver would find without a grid, and
// says where to mesh it: here the lower encapsulant's edges lost their
// intervals. Like any grid message, it does not fail the check, but the status
// line says what the run would: the block and the cure, not a pass.
TEST_F(GeometryEditorTest, TheCheckNamesTheBlocksWithoutAGrid) {
    std::string text = ReadFile(project);
    ASSERT_TRUE(StripEncapsulantGrid(text));
    const std::string edited = folder.File("edited.kvr");
    std::ofstream(edited, std::ios::binary) << text;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(edited)));
    messages.boxes.clear();

    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(messages.boxes, std::vector<std::string>{"This block has no grid: \"Encapsulant\" (ID=3).\nMesh it on "
                                                       "the Grids page: the solver needs the grid of every block."});
    EXPECT_EQ(window.statusBar()->currentMessage(),
              "Grid in 1 block not found: \"Encapsulant\" (ID=3). Mesh it on the Grids page of the lamp geometry.");
    EXPECT_FALSE(window.IsModified());
}

// Project > Check on a lamp whose every die stands at 0 mA (set by hand,
// over its whole waveform) says that no run can make light, as the solver
// refuses such a run before it starts; a die driven again passes.
TEST_F(GeometryEditorTest, TheCheckNamesALampWhoseDiceAreAllOff) {
    const std::string shipped = "|c=0;a=350;w=50;phi=0;r=50;type=0;abs=N;";
    const struct {
        const char *drive;
        const char *status;
    } cases[] = {
        {"|c=0;a=0;w=50;phi=0;r=50;type=0;abs=N;",
         "Every LED die is switched off (0 mA): the lamp gives no light and no heat, so there is nothing to run. "
         "Give a die a current."},
        {"|c=0;a=-5;w=50;phi=0;r=50;type=2;abs=N;",
         "No LED die gets a current that lights it: \"RoyalBlue\" - \"Die 1\" ID=1: a reverse current (-5.00 mA "
         "at the lowest)."},
        {"|c=0;a=0;w=50;phi=0;r=50;type=2;abs=N;", "Every LED die is switched off (0 mA)"},
        {"|c=-5;a=5;w=50;phi=0;r=50;type=1;abs=N;",
         "No LED die gets a current that lights it: \"RoyalBlue\" - \"Die 1\" ID=1: a reverse current (-10.00 mA "
         "at the lowest)."},
        {"|c=0;a=350;w=50;phi=0;r=50;type=2;abs=N;", "The project passed the check."},
        // Driven again, but below the I-V data's first point, where they break energy.
        {"|c=-5;a=5;w=50;phi=0;r=50;type=1;abs=Y;",
         "The I-V data give \"RoyalBlue\" - \"Die 1\" ID=1 more light than electrical input"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drive);
        std::string text = ReadFile(project);
        const std::size_t at = text.find(shipped);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, shipped.size(), c.drive);
        const std::string edited = folder.File("off " + std::to_string(&c - cases) + ".kvr");
        std::ofstream(edited, std::ios::binary) << text;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(edited)));
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        // A pulse or a sine that never rises above 0 mA is named a reverse current.
        const std::string status = window.statusBar()->currentMessage().toStdString();
        EXPECT_EQ(status.rfind(c.status ? c.status : "Every LED die is switched off (0 mA)", 0), 0u) << status;
        EXPECT_TRUE(messages.boxes.empty());
        EXPECT_FALSE(window.IsModified());
    }
}

// A point moved onto another (the die's top corner onto the layer's) leaves
// the geometry failing its check, so the blocks it touches cannot be meshed
// again. Every save road asks before it writes ("Save without the grids of 4
// blocks?", Save and Cancel): Cancel leaves the file byte for byte, with no
// temporary beside it, and the edit and the change mark in the window; Save
// writes the drawing without their stale grids, and a save after it has no
// grid left to lose and asks nothing.
TEST_F(GeometryEditorTest, ASaveAsksBeforeItDropsGrids) {
    ASSERT_NO_FATAL_FAILURE(MoveDieCornerOntoLayers());
    ASSERT_TRUE(window.IsModified());
    messages.boxes.clear();

    const std::string before = ReadFile(project);
    struct stat was {};
    ASSERT_EQ(::stat(project.c_str(), &was), 0);
    const auto listing = [&] {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(project).parent_path()))
            names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> files = listing();
    const std::string savedAs = folder.File("saved as.kvr");
    const auto asked = [&] {
        EXPECT_EQ(dialogs.boxes.size(), 1u);
        const std::string box = dialogs.boxes.empty() ? std::string() : dialogs.boxes.back();
        EXPECT_EQ(box.rfind("Save without the grids of 4 blocks?\n\"Encapsulant\" (ID=5), \"Encapsulant\" (ID=6), "
                            "\"Die\" (ID=7), \"Phosphor\" (ID=8).\nThe solver needs the grid of every block; ",
                            0),
                  0u)
            << box;
        EXPECT_NE(box.find(" [Save|Cancel]"), std::string::npos) << box;
    };

    // Cancel, on every road that saves.
    const struct {
        const char *name;
        std::function<void()> save;
    } roads[] = {
        {"File > Save", [&] { window.findChild<QAction *>("ActionSave")->trigger(); }},
        {"Ctrl+S",
         [&] {
             ASSERT_NO_FATAL_FAILURE(FocusOn(&window, window.Tabs()->currentWidget()));
             QTest::keySequence(QApplication::focusWidget(), QKeySequence::Save);
         }},
        {"Save as",
         [&] {
             WhenModal([&](QWidget *box) {
                 if (auto *dialog = qobject_cast<QFileDialog *>(box)) ChooseInFileDialog(dialog, QString::fromStdString(savedAs));
             });
             window.findChild<QAction *>("ActionSaveAs")->trigger();
         }},
        {"Exit's save",
         [&] {
             dialogs.answer = MrYes;
             EXPECT_FALSE(window.close());
             EXPECT_TRUE(window.isVisible());
             dialogs.boxes.erase(dialogs.boxes.begin());  // "Save changes to ...?"
         }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        dialogs.boxes.clear();
        dialogs.buttonAnswer = 2;
        road.save();
        QApplication::processEvents();
        asked();
        EXPECT_TRUE(messages.boxes.empty());
        EXPECT_TRUE(ReadFile(project) == before);
        struct stat now {};
        ASSERT_EQ(::stat(project.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, was.st_ino);
        EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
        EXPECT_EQ(listing(), files) << "no temporary and no new file";
        EXPECT_TRUE(window.IsModified());
        EXPECT_EQ(window.FileName().toStdString(), project);
    }

    // Save: the file goes without the four grids, and no box follows.
    dialogs.boxes.clear();
    dialogs.buttonAnswer = 1;
    window.findChild<QAction *>("ActionSave")->trigger();
    asked();
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_FALSE(window.IsModified());
    const std::string saved = ReadFile(project);
    EXPECT_NE(saved, before);
    const std::string grids = Section(saved, "%GRIDS");
    for (const char *id : {"5", "6", "7", "8"}) EXPECT_EQ(grids.find("%GRID" + std::string(id) + "\r\n"), std::string::npos) << id;
    EXPECT_NE(grids.find("%GRID2\r\n"), std::string::npos);

    // The file already lacks them: nothing more to lose, nothing asked.
    dialogs.boxes.clear();
    EXPECT_TRUE(window.SaveProject());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

// The edit that drops the grids, then an Open the user takes back (a damaged
// project, No): the edited project comes back through a copy kept aside, and
// the file on disk still holds the four grids. The next save asks before it
// drops them; Cancel leaves the file as it is.
TEST_F(GeometryEditorTest, AnOpenTakenBackLeavesTheSaveQuestionToTheFileOnDisk) {
    ASSERT_NO_FATAL_FAILURE(MoveDieCornerOntoLayers());
    const std::string before = ReadFile(project);
    const std::string damaged = folder.File("damaged.kvr");
    {
        std::ofstream cut(damaged, std::ios::binary);
        cut << before.substr(0, before.size() / 2);
    }
    dialogs.answer = MrNo;  // "Save changes to ...?"
    messages.answer = DlgResultNo;  // "Open the rest of the project ...?"
    messages.boxes.clear();
    EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(damaged)));
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(window.FileName().toStdString(), project);
    EXPECT_TRUE(window.IsModified());
    EXPECT_TRUE(ReadFile(project) == before);

    dialogs.boxes.clear();
    messages.boxes.clear();
    dialogs.buttonAnswer = 2;
    window.findChild<QAction *>("ActionSave")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].rfind("Save without the grids of 4 blocks?", 0), 0u) << dialogs.boxes[0];
    EXPECT_NE(dialogs.boxes[0].find("does not pass its check"), std::string::npos) << dialogs.boxes[0];
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(ReadFile(project) == before);
    EXPECT_TRUE(window.IsModified());

    // Save: the file goes without them, and the next save has nothing to lose.
    dialogs.boxes.clear();
    dialogs.buttonAnswer = 1;
    window.findChild<QAction *>("ActionSave")->trigger();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    const std::string grids = Section(ReadFile(project), "%GRIDS");
    for (const char *id : {"5", "6", "7", "8"}) EXPECT_EQ(grids.find("%GRID" + std::string(id) + "\r\n"), std::string::npos) << id;
    dialogs.boxes.clear();
    EXPECT_TRUE(window.SaveProject());
    EXPECT_TRUE(dialogs.boxes.empty());
}


// A dome typed to meet the axis, in a new project: its end at 90 degrees lies on
// the axis, so Check finds nothing crossing it; the new block has no grid yet,
// which the first box says, nor a material, which the second says as a run
// would, and the project does not pass.
TEST_F(GeometryEditorTest, ADomeTypedToMeetTheAxisPassesTheCheck) {
    messages.answer = DlgResultNo;
    ASSERT_TRUE(window.NewProject());
    editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Arc", "Xc=0 Yc=0 R=1.5 A1=0 A2=90"));
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=0 Y1=0 X2=1.5 Y2=0"));
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=0 Y1=0 X2=0 Y2=1.5"));
    messages.boxes.clear();
    window.findChild<QAction *>("ActionCheck")->trigger();
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[0], "This block has no grid: \"No Name\" (ID=1).\nMesh it on the Grids "
                                 "page: the solver needs the grid of every block.");
    EXPECT_EQ(messages.boxes[1].rfind("Material of block \"No Name\" is not assigned.\nSee block \"No Name\" (ID=1).", 0),
              0u)
        << messages.boxes[1];
    EXPECT_EQ(window.statusBar()->currentMessage(), "The project did not pass the check.");
}

// "New object": after Enter or Apply the box keeps the keyboard with its text
// selected, so Ctrl+A and the next text typed make the next object: two of each
// kind in a row, and a refused text keeps the box for the mended one.
TEST_F(GeometryEditorTest, TheNewObjectBoxKeepsTheKeyboardForTheNextObject) {
    EditorPageByClick(editor, 0);
    auto *tabs = Find<QTabBar>(editor, "TabControlEdit");
    auto *kind = Find<QComboBox>(editor, "ComboBoxEdit");
    auto *box = Find<QLineEdit>(editor, "EditXY");
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(tabs->currentIndex(), 1);
    // The kind from the list: each kind chosen puts its template into the box and
    // gives the box the keyboard.
    const auto chooseKind = [&](const char *name) {
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, kind));
        QTest::keyClick(kind, Qt::Key_Home);
        while (kind->currentText() != QLatin1String(name) && kind->currentIndex() + 1 < kind->count())
            QTest::keyClick(kind, Qt::Key_Down);
        ASSERT_EQ(kind->currentText(), name);
        ASSERT_EQ(QApplication::focusWidget(), box);
    };
    const auto typeAndApply = [&](const char *text, bool button) {
        KeyToFocus(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
        if (button)
            Press(editor, "BitBtnApplyEdit");
        else
            KeyToFocus(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_EQ(box->selectedText(), box->text());
    };
    const struct {
        const char *kind, *objects, *first, *second;
        bool button;  // Apply, else Enter
    } cases[] = {
        {"Point", "points", "X=2.2 Y=2.6", "X=2.4 Y=2.6", false},
        {"Line", "lines", "X1=2 Y1=0.4 X2=2.6 Y2=0.4", "X1=2 Y1=0.8 X2=2.6 Y2=0.8", false},
        {"Arc", "arcs", "Xc=3.9 Yc=0.4 R=0.2 A1=0 A2=90", "Xc=3.9 Yc=1 R=0.2 A1=0 A2=90", true},
        {"Circle", "arcs", "Xc=2.5 Yc=1.6 R=0.2", "Xc=2.5 Yc=2.2 R=0.2", true},
        {"Splain", "splains", "X1=4.4 Y1=0.2 X2=4.6 Y2=0.4 X3=4.8 Y3=0.2", "X1=4.4 Y1=1 X2=4.6 Y2=1.2 X3=4.8 Y3=1",
         false},
        {"PoliLine", "splains", "X1=3 Y1=0.2 X2=3.4 Y2=0.2 X3=3.4 Y3=0.6", "X1=3 Y1=1 X2=3.4 Y2=1 X3=3.4 Y3=1.4",
         false},
        // A point after the other kinds, with Apply.
        {"Point", "points", "X=2.2 Y=2.8", "X=2.4 Y=2.8", true},
    };
    messages.boxes.clear();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const int before = NumberOf(Saved(), c.objects);
        ASSERT_NO_FATAL_FAILURE(chooseKind(c.kind));
        typeAndApply(c.first, c.button);
        typeAndApply(c.second, c.button);
        EXPECT_EQ(NumberOf(Saved(), c.objects), before + 2);
    }
    EXPECT_TRUE(messages.boxes.empty());

    const int lines = NumberOf(Saved(), "lines");
    ASSERT_NO_FATAL_FAILURE(chooseKind("Line"));
    KeyToFocus(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X1=2 Y1=0.4 X2=2.6 Y2=0.4"));
    KeyToFocus(Qt::Key_Return);
    EXPECT_EQ(messages.boxes, std::vector<std::string>{"Object based on these points already exists."});
    EXPECT_EQ(QApplication::focusWidget(), box);
    typeAndApply("X1=2 Y1=1.2 X2=2.6 Y2=1.2", false);
    EXPECT_EQ(NumberOf(Saved(), "lines"), lines + 1);
}

// Text typed on the "New object" tab and not yet applied comes back with its kind
// when the tab is left and clicked again: by the other tab, by a blank on the kind
// list or in the drawing (the drawing's unselect shows "Selected object"). The
// cases run one after another, the kind already chosen from the second on, and
// each text comes back ready for Enter.
TEST_F(GeometryEditorTest, LeavingTheNewObjectTabKeepsItsKindAndText) {
    EditorPageByClick(editor, 0);
    auto *tabs = Find<QTabBar>(editor, "TabControlEdit");
    auto *kind = Find<QComboBox>(editor, "ComboBoxEdit");
    auto *box = Find<QLineEdit>(editor, "EditXY");
    auto *drawing = Find<QWidget>(editor, "PaintBoxGeom");
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    const struct {
        const char *name, *text;
        std::function<void()> leave;
    } cases[] = {
        {"the other tab", "X=2.2 Y=2.6",
         [&] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center()); }},
        {"a blank on the kind list", "X=2.4 Y=2.6",
         [&] {
             ASSERT_NO_FATAL_FAILURE(FocusOn(&window, kind));
             KeyToFocus(Qt::Key_Space);
         }},
        {"a blank in the drawing", "X=2.6 Y=2.6",
         [&] {
             ASSERT_NO_FATAL_FAILURE(FocusOn(&window, drawing));
             KeyToFocus(Qt::Key_Space);
         }},
    };
    messages.boxes.clear();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int points = NumberOf(Saved(), "points");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_EQ(tabs->currentIndex(), 1);
        if (kind->currentText() != QLatin1String("Point")) {
            ASSERT_NO_FATAL_FAILURE(FocusOn(&window, kind));
            QTest::keyClick(kind, Qt::Key_Home);
            ASSERT_EQ(kind->currentText(), "Point");
        }
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, box));
        KeyToFocus(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(c.text));
        ASSERT_NO_FATAL_FAILURE(c.leave());
        ASSERT_EQ(tabs->currentIndex(), 0);
        EXPECT_FALSE(box->isEnabled());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_EQ(tabs->currentIndex(), 1);
        EXPECT_EQ(kind->currentText(), "Point");
        EXPECT_EQ(box->text().toStdString(), c.text);
        EXPECT_TRUE(box->isEnabled());
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, box));
        KeyToFocus(Qt::Key_Return);
        EXPECT_EQ(NumberOf(Saved(), "points"), points + 1);
        EXPECT_EQ(tabs->currentIndex(), 1);
    }
    EXPECT_TRUE(messages.boxes.empty());
}

// Each copy replaces the paste buffer: a paste brings exactly the objects of the
// last copy. The sequences run one after another in one window: copy, copy,
// paste; an arc copied, then a line; copy, paste, copy the pasted line, paste.
TEST_F(GeometryEditorTest, EachCopyReplacesThePasteBuffer) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.4 X2=2.6 Y2=0.4"));
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.8 X2=2.6 Y2=0.8"));
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Arc", "Xc=2.3 Yc=1.2 R=0.2 A1=0 A2=90"));
    const DrawingView view(editor, drawing);
    const auto shown = [&](double x, double y) { return drawing->rect().contains(view.At(x, y)); };
    // Lines are clicked off their middle, where the hover timer may offer the
    // middle point instead of the line. The menu opened where nothing lies.
    const auto copy = [&](double x, double y) {
        ASSERT_TRUE(shown(x, y));
        UnselectAll();
        view.Click(x, y);
        ChooseMenuItemAt(drawing, view.At(3, 2), "PopUpMenuCopySelected");
    };
    const auto paste = [&](double x, double y) {
        ASSERT_TRUE(shown(x, y));
        UnselectAll();
        ChooseMenuItemAt(drawing, view.At(x, y), "PopUpMenuPasteSelected");
    };
    // On the arc, clear of its ends and of its middle point.
    const double arcX = 2.3 + 0.2 * std::cos(0.35), arcY = 1.2 + 0.2 * std::sin(0.35);
    const struct {
        const char *name;
        std::function<void()> steps;
        int lines, arcs;  // what the pastes add
    } cases[] = {
        {"copy, copy, paste", [&] { copy(2.15, 0.4); copy(2.15, 0.8); paste(2.0, 1.7); }, 1, 0},
        {"an arc copied, then a line", [&] { copy(arcX, arcY); copy(2.15, 0.4); paste(2.0, 2.0); }, 1, 0},
        {"copy, paste, copy the pasted line, paste",
         [&] {
             copy(2.15, 0.8);
             paste(2.0, 2.3);
             copy(2.15, 2.3);
             paste(2.0, 2.6);
         },
         2, 0},
        {"the arc, after lines", [&] { copy(arcX, arcY); paste(1.7, 0.6); }, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string saved = Saved();
        const int lines = NumberOf(saved, "lines"), arcs = NumberOf(saved, "arcs");
        ASSERT_NO_FATAL_FAILURE(c.steps());
        saved = Saved();
        EXPECT_EQ(NumberOf(saved, "lines"), lines + c.lines);
        EXPECT_EQ(NumberOf(saved, "arcs"), arcs + c.arcs);
    }
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

// A paste makes every copy it can, whichever copied objects land on objects of
// their kind already there, and in whatever order they were drawn; the box names
// those left out. Undo takes the whole paste back, Redo brings it again; a paste
// that made nothing counts no change. The copied set lies in x 2..2.6, y 0.4..1.2
// mm with its corner at the top line's left end, (2, 1.2); it is pasted 1 mm up,
// at the end of a line drawn there first, where the copies listed land on their like.
TEST_F(GeometryEditorTest, APasteMakesEveryCopyThatDoesNotLandOnItsLike) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    struct Object {
        const char *kind, *text;
        double clickX, clickY;  // on it, clear of its points
    };
    const double c35 = std::cos(0.35), s35 = std::sin(0.35), c6 = std::cos(0.6), s6 = std::sin(0.6);
    const Object top{"Line", "X1=2 Y1=1.2 X2=2.6 Y2=1.2", 2.45, 1.2},
        low{"Line", "X1=2 Y1=0.4 X2=2.6 Y2=0.4", 2.15, 0.4},
        arc{"Arc", "Xc=2.3 Yc=0.8 R=0.2 A1=0 A2=90", 2.3 + 0.2 * c35, 0.8 + 0.2 * s35},
        circle{"Circle", "Xc=2.3 Yc=0.6 R=0.1", 2.3 + 0.1 * c6, 0.6 - 0.1 * s6},
        polyline{"PoliLine", "X1=2.05 Y1=0.5 X2=2.12 Y2=0.7 X3=2.05 Y3=0.9", 2.0733, 0.5667};
    // The same, 1 mm up.
    const Object topUp{"Line", "X1=2 Y1=2.2 X2=2.6 Y2=2.2", 0, 0}, lowUp{"Line", "X1=2 Y1=1.4 X2=2.6 Y2=1.4", 0, 0},
        arcUp{"Arc", "Xc=2.3 Yc=1.8 R=0.2 A1=0 A2=90", 0, 0}, circleUp{"Circle", "Xc=2.3 Yc=1.6 R=0.1", 0, 0},
        anchor{"Line", "X1=2 Y1=2.2 X2=2 Y2=2.5", 0, 0};
    const struct {
        const char *name;
        std::vector<Object> copied;  // drawn and copied in this order
        std::vector<Object> there;   // drawn where copies land
        int lines, arcs;             // what the paste adds
        const char *message;         // nullptr: none
    } cases[] = {
        {"the last copied line lands on a line", {low, top, arc}, {topUp}, 1, 1,
         "1 of 3 copied objects were not pasted:\nThis line already exists. (1 line)"},
        {"the first copied line lands on a line", {top, low, arc}, {topUp}, 1, 1,
         "1 of 3 copied objects were not pasted:\nThis line already exists. (1 line)"},
        {"both lines land, the arc comes", {arc, top, low}, {lowUp, topUp}, 0, 1,
         "2 of 3 copied objects were not pasted:\nThis line already exists. (2 lines)"},
        {"the arc lands on an arc", {top, arc, circle}, {arcUp}, 1, 1,
         "1 of 3 copied objects were not pasted:\nThis arc already exists. (1 arc)"},
        {"the circle lands on a circle", {circle, top, low}, {circleUp}, 2, 0,
         "1 of 3 copied objects were not pasted:\nThis circle already exists. (1 circle)"},
        {"every copy lands on its like", {top, arc, low, circle}, {topUp, lowUp, arcUp, circleUp}, 0, 0,
         "4 of 4 copied objects were not pasted:\nThis line already exists. (2 lines)\n"
         "This arc already exists. (1 arc)\nThis circle already exists. (1 circle)"},
        {"nothing lands", {top, arc, circle}, {}, 1, 2, nullptr},
        {"a polyline among the copied", {top, polyline}, {}, 1, 0,
         "The copied spline or polyline is not pasted: a paste takes lines, arcs and circles."},
    };
    auto *undo = Find<QAbstractButton>(editor, "SpeedButtonUndo");
    // One window, a fresh copy of the example for each case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(folder.ExampleCopy("paste.kvr"))));
        editor = ShowPage(window, 1, "FormGeomMain");
        ASSERT_EQ(EditorPageByClick(editor, 0), drawing);
        for (const Object &o : c.copied)
            ASSERT_NO_FATAL_FAILURE(TypeNewObject(o.kind, o.text));
        for (const Object &o : c.there)
            ASSERT_NO_FATAL_FAILURE(TypeNewObject(o.kind, o.text));
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(anchor.kind, anchor.text));
        const DrawingView view(editor, drawing);
        UnselectAll();
        for (const Object &o : c.copied)
            view.Click(o.clickX, o.clickY);
        ChooseMenuItemAt(drawing, view.At(3, 2), "PopUpMenuCopySelected");
        UnselectAll();

        const std::string before = Saved();
        const int lines = NumberOf(before, "lines"), arcs = NumberOf(before, "arcs");
        const int splines = NumberOf(before, "splains");
        const int changes = libraries.getNChanges();
        const bool undoable = undo->isEnabled();
        messages.boxes.clear();
        const QPoint corner = view.At(2, 2.2) + QPoint(2, 1);
        ASSERT_NO_FATAL_FAILURE(HoverPoint(editor, drawing, corner, "Y=2.2000"));
        ChooseMenuItemAt(drawing, corner, "PopUpMenuPasteSelected");
        EXPECT_EQ(messages.boxes, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        const bool pasted = c.lines + c.arcs > 0;
        EXPECT_EQ(window.IsModified(), pasted);
        EXPECT_EQ(libraries.getNChanges() != changes, pasted);
        const std::string after = Saved();
        EXPECT_EQ(NumberOf(after, "lines"), lines + c.lines);
        EXPECT_EQ(NumberOf(after, "arcs"), arcs + c.arcs);
        EXPECT_EQ(NumberOf(after, "splains"), splines);
        if (!pasted) {
            // No step kept: Undo stays as it was and the drawing as saved.
            EXPECT_EQ(undo->isEnabled(), undoable);
            EXPECT_EQ(after, before);
            continue;
        }
        // One Undo takes back every copy and the points made for them.
        UndoKey();
        EXPECT_EQ(Saved(), before);
        RedoKey();
        EXPECT_EQ(Saved(), after);
    }
}

// A copy of only a text and a bare point pastes nothing, and the paste says so
// in the words of the other kinds it leaves out; a copy that also holds a line
// pastes the line and names the rest. Neither a paste that made nothing nor the
// same paste again counts a change or keeps an Undo step.
TEST_F(GeometryEditorTest, APasteNamesTheTextsAndPointsItLeavesOut) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Point", "X=2.3 Y=0.5"));
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.2 X2=2.6 Y2=0.2"));
    const DrawingView view(editor, drawing);
    // A text put with the text tool, its words typed into the input box.
    AnswerTextInput(QStringLiteral("Board"));
    Press(editor, "SpeedButtonText");
    view.Click(2.3, 0.9);
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    DrawingKey(Qt::Key_Escape);
    Press(editor, "SpeedButtonSelect");
    std::string saved = Saved();
    ASSERT_EQ(NumberOf(saved, "texts"), 1);
    auto *undo = Find<QAbstractButton>(editor, "SpeedButtonUndo");

    const char *const leftOut = "The copied text and the copied point are not pasted: a paste takes lines, arcs and "
                                "circles.";
    const struct {
        const char *name;
        bool withLine;
        int lines;  // what each paste adds
    } cases[] = {{"a text and a point", false, 0}, {"a text, a point and a line", true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        view.Click(2.3, 0.5);
        view.Click(2.31, 0.92);
        if (c.withLine) view.Click(2.15, 0.2);
        ChooseMenuItemAt(drawing, view.At(3, 2), "PopUpMenuCopySelected");
        // Twice in a row, each at its own place.
        for (double y : {1.8, 2.2}) {
            SCOPED_TRACE(y);
            UnselectAll();
            const std::string before = Saved();
            const int changes = libraries.getNChanges();
            const bool undoable = undo->isEnabled();
            messages.boxes.clear();
            ChooseMenuItemAt(drawing, view.At(2.0, y), "PopUpMenuPasteSelected");
            EXPECT_EQ(messages.boxes, std::vector<std::string>{leftOut});
            EXPECT_EQ(libraries.getNChanges() != changes, c.lines > 0);
            EXPECT_EQ(window.IsModified(), c.lines > 0);
            const std::string after = Saved();
            EXPECT_EQ(NumberOf(after, "lines"), NumberOf(before, "lines") + c.lines);
            EXPECT_EQ(NumberOf(after, "texts"), 1);
            EXPECT_EQ(NumberOf(after, "points"), NumberOf(before, "points") + 2 * c.lines);
            if (c.lines == 0) {
                EXPECT_EQ(after, before);
                EXPECT_EQ(undo->isEnabled(), undoable);
            }
        }
    }
}

// The point lit under the mouse is let go as soon as the mouse leaves it, not at
// the next blink: a paste or a click right after a quick move goes where the mouse
// is, not to the point it left.
TEST_F(GeometryEditorTest, AQuickMoveOffALitPointLetsItGo) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.4 X2=2.6 Y2=0.4"));
    const DrawingView view(editor, drawing);
    const int lines = NumberOf(Saved(), "lines");
    UnselectAll();
    view.Click(2.15, 0.4);
    ChooseMenuItemAt(drawing, view.At(3, 2), "PopUpMenuCopySelected");
    // Twice in a row: off the copied line's start, then off its end.
    const struct {
        double litX;
        const char *shown;
        double pasteY;
    } cases[] = {{2.0, "X=2.0000", 2.0}, {2.6, "X=2.6000", 2.4}};
    int pasted = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        UnselectAll();
        const QPoint lit = view.At(c.litX, 0.4) + QPoint(2, 1);
        ASSERT_NO_FATAL_FAILURE(HoverPoint(editor, drawing, lit, c.shown));
        ChooseMenuItemAt(drawing, view.At(2.0, c.pasteY), "PopUpMenuPasteSelected");
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        EXPECT_EQ(NumberOf(Saved(), "lines"), lines + ++pasted);
        // The copy lies under the mouse: a click there takes it.
        UnselectAll();
        view.Click(2.15, c.pasteY);
        QAction *copy = MenuItemAt(drawing, view.At(3, 2), "PopUpMenuCopySelected");
        EXPECT_TRUE(copy && copy->isEnabled());
    }
}

// A fragment refused after an Undo or a Redo leaves Undo, Redo, the change count
// and the paste buffer as they were: Ctrl+Y still brings the undone lines back,
// also after a paste whose copied line is undone, and a paste brings the copy once
// the line is back.
TEST_F(GeometryEditorTest, ARefusedFragmentLeavesUndoRedoAndTheBufferAsTheyWere) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const int lines = NumberOf(Saved(), "lines");
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.4 X2=2.6 Y2=0.4"));
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.8 X2=2.6 Y2=0.8"));
    const DrawingView view(editor, drawing);
    // Both lines to two.frg; then its second line names a point the fragment lacks.
    UnselectAll();
    view.Click(2.3, 0.4);
    view.Click(2.3, 0.8);
    const std::string fragment = folder.File("two.frg");
    messages.boxes.clear();
    ChooseFileItemAt(drawing, view.At(2.3, 0.8), "PopUpMenuWriteFragment", fragment);
    ASSERT_EQ(messages.boxes, std::vector<std::string>{"Fragment saved."});
    std::string text = ReadFile(fragment);
    const std::size_t at = text.find("Line#2=");
    ASSERT_NE(at, std::string::npos);
    const std::size_t second = text.find(' ', at) + 1;
    text.replace(second, text.find(' ', second) - second, "9");
    std::ofstream(fragment, std::ios::binary) << text;
    // The first line is the one in the buffer.
    UnselectAll();
    view.Click(2.3, 0.4);
    ChooseMenuItemAt(drawing, view.At(3, 2), "PopUpMenuCopySelected");

    auto *undo = Find<QAbstractButton>(editor, "SpeedButtonUndo");
    auto *redo = Find<QAbstractButton>(editor, "SpeedButtonRedo");
    const auto readDamaged = [&] {
        const int changes = libraries.getNChanges();
        const bool modified = window.IsModified(), undoable = undo->isEnabled();
        messages.boxes.clear();
        ChooseFileItemAt(drawing, view.At(3, 2), "PopUpMenuReadFragment", fragment);
        EXPECT_EQ(messages.boxes, std::vector<std::string>{"Invalid file format (line 9)"});
        EXPECT_EQ(libraries.getNChanges(), changes);
        EXPECT_EQ(window.IsModified(), modified);
        EXPECT_EQ(undo->isEnabled(), undoable);
        EXPECT_TRUE(redo->isEnabled());
    };
    const auto lineCount = [&] { return NumberOf(Saved(), "lines") - lines; };

    UndoKey();
    ASSERT_EQ(lineCount(), 1);
    {
        SCOPED_TRACE("after Undo");
        readDamaged();
    }
    RedoKey();
    EXPECT_EQ(lineCount(), 2);

    UndoKey();
    UndoKey();
    ASSERT_EQ(lineCount(), 0);
    {
        SCOPED_TRACE("after two Undos, then a paste of the undone line");
        readDamaged();
        messages.boxes.clear();
        UnselectAll();
        ChooseMenuItemAt(drawing, view.At(2.0, 1.7), "PopUpMenuPasteSelected");
        EXPECT_EQ(messages.boxes, std::vector<std::string>{});
        EXPECT_TRUE(redo->isEnabled());
        EXPECT_EQ(lineCount(), 0);
    }
    RedoKey();
    ASSERT_EQ(lineCount(), 1);
    {
        SCOPED_TRACE("after Redo");
        readDamaged();
    }
    RedoKey();
    EXPECT_EQ(lineCount(), 2);
    EXPECT_FALSE(redo->isEnabled());
    messages.boxes.clear();
    UnselectAll();
    ChooseMenuItemAt(drawing, view.At(2.0, 1.7), "PopUpMenuPasteSelected");
    EXPECT_EQ(lineCount(), 3);
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

// "Export segments..." of the drawing's menu writes every edge as straight
// chords in user coordinates: a line as itself, a polyline by its points, an arc
// and a circle by the fewest equal chords whose length is within 1 % of the
// curve's (4 for a quarter circle, 13 for a whole one: 1 - sin(x)/x < 0.01), a
// spline as a chain from its first point to its last. A write that fails keeps
// the earlier file and names the cause.
TEST_F(GeometryEditorTest, ExportSegmentsWritesEveryEdgeAsChords) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=2 Y1=0.2 X2=2.6 Y2=0.2"));
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("PoliLine", "X1=2 Y1=1 X2=2.3 Y2=1.1 X3=2.6 Y3=1"));
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Arc", "Xc=2.5 Yc=1.5 R=0.3 A1=90 A2=180"));
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Circle", "Xc=2.5 Yc=0.6 R=0.2"));
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Splain", "X1=3 Y1=0.2 X2=3.2 Y2=0.5 X3=3.4 Y3=0.2"));
    UnselectAll();
    const DrawingView view(editor, drawing);
    const std::string file = folder.File("edges.txt");
    messages.boxes.clear();
    ChooseFileItemAt(drawing, view.At(3, 2), "PopUpMenuExportSegments", file);
    EXPECT_EQ(messages.boxes, std::vector<std::string>{"Export Ok."});

    struct Chord {
        double x1, y1, x2, y2;
    };
    std::vector<Chord> all;
    std::ifstream in(file);
    for (std::string row; std::getline(in, row);) {
        std::istringstream values(row);
        Chord c{};
        ASSERT_TRUE(values >> c.x1 >> c.y1 >> c.x2 >> c.y2) << row;
        all.push_back(c);
    }
    // The lamp's own edges lie left of x = 1.6, ours right of it, apart.
    const auto within = [&](double left, double right, double bottom, double top) {
        std::vector<Chord> found;
        for (const Chord &c : all)
            if (std::min(c.x1, c.x2) >= left && std::max(c.x1, c.x2) <= right && std::min(c.y1, c.y2) >= bottom &&
                std::max(c.y1, c.y2) <= top)
                found.push_back(c);
        return found;
    };
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-5; };
    EXPECT_EQ(all.size() - within(-2, 1.6, -1, 3).size(), 1u + 2u + 4u + 13u + within(2.9, 3.5, 0.1, 0.7).size());

    const std::vector<Chord> line = within(1.9, 2.7, 0.1, 0.3);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_TRUE(near(line[0].x1, 2) && near(line[0].y1, 0.2) && near(line[0].x2, 2.6) && near(line[0].y2, 0.2));
    const std::vector<Chord> polyline = within(1.9, 2.7, 0.95, 1.15);
    ASSERT_EQ(polyline.size(), 2u);
    EXPECT_TRUE(near(polyline[0].x1, 2) && near(polyline[0].y1, 1) && near(polyline[0].x2, 2.3) &&
                near(polyline[0].y2, 1.1) && near(polyline[1].x1, 2.3) && near(polyline[1].x2, 2.6) &&
                near(polyline[1].y2, 1));

    // Each curve as one chain of equal chords with every end on its circle.
    const struct {
        const char *name;
        std::vector<Chord> chords;
        double xc, yc, r, angle;
        std::size_t n;
    } curves[] = {{"quarter arc", within(2.1, 2.6, 1.4, 1.9), 2.5, 1.5, 0.3, std::numbers::pi / 2, 4},
                  {"circle", within(2.2, 2.8, 0.35, 0.85), 2.5, 0.6, 0.2, 2 * std::numbers::pi, 13}};
    for (const auto &c : curves) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.chords.size(), c.n);
        double length = 0;
        for (std::size_t i = 0; i < c.n; ++i) {
            const Chord &s = c.chords[i];
            EXPECT_NEAR(std::hypot(s.x1 - c.xc, s.y1 - c.yc), c.r, 1e-5);
            EXPECT_NEAR(std::hypot(s.x2 - c.xc, s.y2 - c.yc), c.r, 1e-5);
            if (i > 0) {
                EXPECT_TRUE(near(s.x1, c.chords[i - 1].x2) && near(s.y1, c.chords[i - 1].y2)) << i;
            }
            length += std::hypot(s.x2 - s.x1, s.y2 - s.y1);
        }
        EXPECT_LT(1 - length / (c.r * c.angle), 0.01);
        EXPECT_NEAR(std::hypot(c.chords.front().x2 - c.chords.front().x1, c.chords.front().y2 - c.chords.front().y1),
                    std::hypot(c.chords.back().x2 - c.chords.back().x1, c.chords.back().y2 - c.chords.back().y1), 1e-5);
    }
    const std::vector<Chord> spline = within(2.9, 3.5, 0.1, 0.7);
    ASSERT_GE(spline.size(), 2u);
    EXPECT_TRUE(near(spline.front().x1, 3) && near(spline.front().y1, 0.2));
    EXPECT_TRUE(near(spline.back().x2, 3.4) && near(spline.back().y2, 0.2));
    for (std::size_t i = 1; i < spline.size(); ++i)
        EXPECT_TRUE(near(spline[i].x1, spline[i - 1].x2) && near(spline[i].y1, spline[i - 1].y2)) << i;

    // Again onto the same file, cut short by the file size limit.
    const std::string written = ReadFile(file);
    messages.boxes.clear();
    {
        platform::testing::FileSizeLimit cut(64);
        ChooseFileItemAt(drawing, view.At(3, 2), "PopUpMenuExportSegments", file);
    }
    EXPECT_EQ(messages.boxes, std::vector<std::string>{"Can not write file " + file + ": File too large."});
    EXPECT_EQ(ReadFile(file), written);
}

// A flag put with the flag tool is in the saved section where it was clicked,
// comes back with the project, goes with Undo and returns with Redo, and a click
// beside its pole picks it for the delete button.
TEST_F(GeometryEditorTest, AFlagPutWithTheFlagToolIsSavedUndoneAndDeleted) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    ASSERT_EQ(NumberOf(ReadFile(project), "flags"), 0);
    Press(editor, "SpeedButtonFlag");
    view.Click(1.9, 0.6);
    DrawingKey(Qt::Key_Escape);
    Press(editor, "SpeedButtonSelect");
    EXPECT_TRUE(window.IsModified());
    const std::string saved = Saved();
    ASSERT_EQ(NumberOf(saved, "flags"), 1);
    const auto flagAt = [](const std::string &text) {
        std::istringstream values(text.substr(text.find('=', text.find("Flag#1")) + 1));
        std::pair<double, double> at;
        values >> at.first >> at.second;
        return at;
    };
    const auto at = flagAt(saved);
    EXPECT_NEAR(at.first, 1.9, 1.5 / view.Scale());
    EXPECT_NEAR(at.second, 0.6, 1.5 / view.Scale());

    UndoKey();
    EXPECT_EQ(NumberOf(Saved(), "flags"), 0);
    RedoKey();
    EXPECT_EQ(Saved(), saved);

    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    editor = ShowPage(window, 1, "FormGeomMain");
    drawing = EditorPageByClick(editor, 0);
    EXPECT_EQ(Saved(), saved);

    // 5 px left of the pole, halfway up the pennant.
    const DrawingView again(editor, drawing);
    const QPoint foot = again.At(at.first, at.second);
    const QPoint beside(foot.x() - 5, foot.y() - 8);
    UnselectAll();
    SendMouse(drawing, QEvent::MouseMove, beside, Qt::NoButton);
    SendMouse(drawing, QEvent::MouseButtonPress, beside, Qt::LeftButton);
    SendMouse(drawing, QEvent::MouseButtonRelease, beside, Qt::NoButton);
    QApplication::processEvents();
    Press(editor, "SpeedButtonDelete");
    const std::string deleted = Saved();
    EXPECT_EQ(NumberOf(deleted, "flags"), 0);
    EXPECT_EQ(NumberOf(deleted, "lines"), NumberOf(saved, "lines"));
    EXPECT_EQ(NumberOf(deleted, "arcs"), NumberOf(saved, "arcs"));
}

// The text tool's input box: blanks alone are refused with its caption and the
// box stays for the words; an apostrophe is typed as a double quote, which the
// section's quoting keeps; Esc puts no text.
TEST_F(GeometryEditorTest, TheTextToolsInputBoxRefusesBlanksAndTypesApostrophesAsQuotes) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    const int texts = NumberOf(Saved(), "texts");
    bool stayed = false;
    WhenModal([&](QWidget *box) {
        QApplication::setActiveWindow(box);
        auto *input = Find<QLineEdit>(box, "EditInput");
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("   "));
        QTest::keyClick(input, Qt::Key_Return);
        stayed = box->isVisible() && input->hasFocus();
        input->clear();
        QTest::keyClicks(input, QStringLiteral("Lamp's cap"));
        QTest::mouseClick(Find<QAbstractButton>(box, "BitBtnAccept"), Qt::LeftButton);
    });
    dialogs.boxes.clear();
    Press(editor, "SpeedButtonText");
    view.Click(2.3, 0.9);
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    EXPECT_TRUE(stayed);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0], "No text entered.");
    std::string saved = Saved();
    EXPECT_EQ(NumberOf(saved, "texts"), texts + 1);
    EXPECT_NE(saved.find("'Lamp\"s cap'"), std::string::npos);

    // Esc in the box: the second click puts nothing.
    WhenModal([](QWidget *box) {
        QApplication::setActiveWindow(box);
        auto *input = Find<QLineEdit>(box, "EditInput");
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("Dropped"));
        QTest::keyClick(input, Qt::Key_Escape);
    });
    view.Click(2.3, 1.3);
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    DrawingKey(Qt::Key_Escape);
    Press(editor, "SpeedButtonSelect");
    saved = Saved();
    EXPECT_EQ(NumberOf(saved, "texts"), texts + 1);
    EXPECT_EQ(saved.find("Dropped"), std::string::npos);
}

// The measure tool: two clicks near corners of the lamp take the corners, and
// its window gives both ends, the steps, the distance and the direction in whole
// degrees counter-clockwise from +x (atan2 of the corners' own coordinates).
TEST_F(GeometryEditorTest, TheMeasureToolGivesTheDistanceAndDirectionBetweenTwoCorners) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    const double off = 3 / view.Scale();  // a click 3 px beside the corner
    const struct {
        double x1, y1, x2, y2;
    } cases[] = {{0.4, 0, 0.96, 0.1}, {0.96, 0.1, 0.4, 0}, {0.4, 0, 0.4, 0.2}, {0.4, 0.1, 0.4, 0.1}};
    Press(editor, "SpeedButtonMeasure");
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << ' ' << c.y1 << " to " << c.x2 << ' ' << c.y2);
        view.Click(c.x1 + off, c.y1 - off);
        view.Click(c.x2 - off, c.y2 + off);
        QWidget *measure = ShownTopLevel("FormMeasure");
        ASSERT_NE(measure, nullptr);
        const QString text = Find<QLabel>(measure, "LabelMeasure")->text();
        std::map<std::string, double> values;
        static const QRegularExpression item(QStringLiteral("([A-Za-z0-9]+)=(-?[0-9.]+) (mm|deg\\.)"));
        for (auto it = item.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            values[m.captured(1).toStdString()] = m.captured(2).toDouble();
        }
        ASSERT_EQ(values.size(), 8u) << text.toStdString();
        EXPECT_NEAR(values["X1"], c.x1, 1e-4);
        EXPECT_NEAR(values["Y1"], c.y1, 1e-4);
        EXPECT_NEAR(values["X2"], c.x2, 1e-4);
        EXPECT_NEAR(values["Y2"], c.y2, 1e-4);
        EXPECT_NEAR(values["Dx"], c.x2 - c.x1, 1e-4);
        EXPECT_NEAR(values["Dy"], c.y2 - c.y1, 1e-4);
        const double d = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
        EXPECT_NEAR(values["Distance"], d, 1e-4);
        const double angle = d < 1e-5 ? 0 : std::fmod(std::atan2(c.y2 - c.y1, c.x2 - c.x1) * 180 / std::numbers::pi + 360, 360);
        EXPECT_EQ(values["Angle"], std::nearbyint(angle));
        // Six lines, as the window shows them.
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 6) << text.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QLatin1String("X1=")) && lines[4].startsWith(QLatin1String("Distance=")) &&
                    lines[5].startsWith(QLatin1String("Angle=")) && lines[5].endsWith(QLatin1String(" deg.")));
    }
    DrawingKey(Qt::Key_Escape);
    EXPECT_EQ(ShownTopLevel("FormMeasure"), nullptr);
    EXPECT_FALSE(window.IsModified());
}

// The cursor resting over a tool shows the tool's hint 16 px right of and below
// it, in the page's own hint and not as the toolkit's tooltip; moved onto the
// next tool, the next hint replaces it without going away first, and a move onto
// the drawing takes the hint away.
TEST_F(GeometryEditorTest, AToolsHintShowsBesideTheRestingCursor) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    QWidget *page = Find<QWidget>(editor, "FormGeom");
    auto *hint = Find<QLabel>(page, "StaticTextHint");
    const struct {
        const char *tool, *hint;
    } tools[] = {{"SpeedButtonFlag", " Put Flag "}, {"SpeedButtonMeasure", " Measure Distances and Orientation "}};
    for (const auto &t : tools) {
        SCOPED_TRACE(t.tool);
        auto *tool = Find<QWidget>(editor, t.tool);
        const QPoint at = tool->mapToGlobal(tool->rect().center());
        const bool first = &t == tools;
        QCursor::setPos(at);
        bool hidden = false;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            hidden = hidden || !hint->isVisible();
            return hint->isVisible() && hint->text() == QLatin1String(t.hint);
        }, 10000)) << hint->text().toStdString();
        if (!first) {
            EXPECT_FALSE(hidden);
        }
        EXPECT_EQ(hint->pos(), page->mapFromGlobal(at) + QPoint(16, 16));
        EXPECT_FALSE(QToolTip::isVisible());
    }
    QCursor::setPos(drawing->mapToGlobal(drawing->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hint->isVisible(); }, 10000));
}

// The arc tools with the mouse, one after another in one window, each read back
// from the coordinate box of the object it made or changed: the circle by centre
// and a point, the arc by three points, the arc by centre from a start angle to
// where the mouse ends, the radius dragged, an end slid along its circle, and a
// circle made concentric with an arc. The project read back saves the same.
TEST_F(GeometryEditorTest, EachArcToolMakesTheArcItNames) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    const double tol = 2 / view.Scale();
    const double r45 = std::numbers::sqrt2 / 2;
    // A place on the circle about (xc, yc) at that angle (clicks on an arc's own
    // points take the point).
    const auto on = [](double xc, double yc, double r, double degrees) {
        return std::pair(xc + r * std::cos(degrees * std::numbers::pi / 180), yc + r * std::sin(degrees * std::numbers::pi / 180));
    };
    const auto select = [&](double x, double y) {
        Press(editor, "SpeedButtonSelect");
        UnselectAll();
        view.Click(x, y);
        return EditBoxValues();
    };
    const auto drag = [&](std::vector<std::pair<double, double>> path) {
        SendMouse(drawing, QEvent::MouseMove, view.At(path[0].first, path[0].second), Qt::NoButton);
        SendMouse(drawing, QEvent::MouseButtonPress, view.At(path[0].first, path[0].second), Qt::LeftButton);
        for (const auto &[x, y] : path) SendMouse(drawing, QEvent::MouseMove, view.At(x, y), Qt::LeftButton);
        SendMouse(drawing, QEvent::MouseButtonRelease, view.At(path.back().first, path.back().second), Qt::NoButton);
        QApplication::processEvents();
    };
    const auto expectArc = [&](std::map<std::string, double> arc, double xc, double yc, double r) {
        EXPECT_NEAR(arc["Xc"], xc, tol);
        EXPECT_NEAR(arc["Yc"], yc, tol);
        EXPECT_NEAR(arc["R"], r, tol);
    };
    const int arcs = NumberOf(Saved(), "arcs");

    {
        SCOPED_TRACE("circle");
        Press(editor, "SpeedButtonToolCircle");
        view.Click(1.95, 0.4);
        view.Click(2.15, 0.4);
        expectArc(select(1.95, 0.6), 1.95, 0.4, 0.2);
    }
    {
        SCOPED_TRACE("arc by three points");
        Press(editor, "SpeedButtonToolArc");
        view.Click(1.75, 1.0);
        view.Click(2.15, 1.0);
        view.Click(1.95, 1.2);
        const auto [x, y] = on(1.95, 1.0, 0.2, 135);
        expectArc(select(x, y), 1.95, 1.0, 0.2);
    }
    {
        SCOPED_TRACE("arc by centre");
        Press(editor, "SpeedButtonToolArcByCenter");
        view.Click(1.95, 1.6);
        view.Click(2.15, 1.6);
        for (double degrees : {10, 30, 50, 70, 90})
            view.Move(1.95 + 0.2 * std::cos(degrees * std::numbers::pi / 180),
                      1.6 + 0.2 * std::sin(degrees * std::numbers::pi / 180));
        view.Click(1.95, 1.8);
        const auto [x, y] = on(1.95, 1.6, 0.2, 20);
        std::map<std::string, double> arc = select(x, y);
        expectArc(arc, 1.95, 1.6, 0.2);
        EXPECT_EQ(arc["A1"], 0);
        EXPECT_EQ(arc["A2"], 90);
    }
    {
        SCOPED_TRACE("radius dragged out by 0.1");
        UnselectAll();
        Press(editor, "SpeedButtonDeltaRadius");
        view.Click(1.95 + 0.2 * r45, 1.6 + 0.2 * r45);
        std::vector<std::pair<double, double>> path;
        for (double r = 0.2; r <= 0.3 + 1e-9; r += 0.025) path.emplace_back(1.95 + r * r45, 1.6 + r * r45);
        drag(path);
        DrawingKey(Qt::Key_Escape);
        const auto [x, y] = on(1.95, 1.6, 0.3, 20);
        expectArc(select(x, y), 1.95, 1.6, 0.3);
    }
    {
        SCOPED_TRACE("end slid along its circle");
        UnselectAll();
        Press(editor, "SpeedButtonMoveByArc");
        view.Click(2.15, 1.0);
        std::vector<std::pair<double, double>> path;
        for (double degrees = 0; degrees >= -30; degrees -= 7.5)
            path.emplace_back(1.95 + 0.2 * std::cos(degrees * std::numbers::pi / 180),
                              1.0 + 0.2 * std::sin(degrees * std::numbers::pi / 180));
        drag(path);
        DrawingKey(Qt::Key_Escape);
        const auto [x, y] = on(1.95, 1.0, 0.2, 135);
        std::map<std::string, double> arc = select(x, y);
        expectArc(arc, 1.95, 1.0, 0.2);
        // The end stays on the arc's own circle, 30 degrees further round.
        std::map<std::string, double> end = select(path.back().first, path.back().second);
        EXPECT_NEAR(std::hypot(end["X"] - arc["Xc"], end["Y"] - arc["Yc"]), arc["R"], 2e-4);
        EXPECT_NEAR(end["Y"], 0.9, tol);
    }
    {
        SCOPED_TRACE("circle made concentric with the arc by centre");
        Press(editor, "SpeedButtonTwoArcs");
        view.Click(1.95, 0.6);
        const auto [x, y] = on(1.95, 1.6, 0.3, 20);
        view.Click(x, y);
        DrawingKey(Qt::Key_Escape);
        const auto [cx, cy] = on(1.95, 1.6, 0.2, 120);
        expectArc(select(cx, cy), 1.95, 1.6, 0.2);
    }
    DrawingKey(Qt::Key_Escape);
    const std::string saved = Saved();
    EXPECT_EQ(NumberOf(saved, "arcs"), arcs + 3);
    // Read back, the drawing is saved as it was.
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    editor = ShowPage(window, 1, "FormGeomMain");
    EXPECT_EQ(Saved(), saved);
}

// A text typed into the "New object" box that cannot be read is refused with what
// is wrong in it, and nothing reaches the drawing; a comma is read as the decimal
// point.
TEST_F(GeometryEditorTest, TheNewObjectBoxNamesWhatItCannotReadAndTakesACommaAsThePoint) {
    EditorPageByClick(editor, 0);
    const std::string original = Saved();
    const struct {
        const char *kind, *text, *message;
    } refused[] = {
        {"Line", "X1=2 Y1=0.2 X2=2.2", "Parameter Y2 not found."},
        {"Line", "X1=2 Q1=0.2 X2=2.2 Y2=0.2", "Invalid parameter #2: Y1 expected."},
        {"Line", "X1=2 Y1=0.2 X2=2.2 Y2=0.2 Z=1", "Unexpected characters at end of the command."},
        {"Line", "X1= Y1=0.2 X2=2.2 Y2=0.2", "Parameter X1 - value not specified."},
        {"Line", "X1=2..1 Y1=0.2 X2=2.2 Y2=0.2", "Parameter X1 - invalid value."},
        {"Circle", "Xc=2 Yc=0.5 R=0", "Invalid radius."},
        {"Arc", "Xc=2 Yc=0.5 R=-1 A1=0 A2=90", "Invalid radius."},
        {"PoliLine", "X1=2 Y1=0.5", "At least two points needed."},
        {"Splain", "X1=2 Y1=0.5", "At least two points needed."},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(std::string(r.kind) + " " + r.text);
        messages.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(TypeNewObject(r.kind, r.text));
        EXPECT_EQ(messages.boxes, std::vector<std::string>{r.message});
        EXPECT_FALSE(window.IsModified());
    }
    EXPECT_EQ(Saved(), original);

    messages.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(TypeNewObject("Line", "X1=1,9 Y1=0,25 X2=2,2 Y2=0,25"));
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
    const std::string saved = Saved();
    EXPECT_EQ(NumberOf(saved, "lines"), NumberOf(original, "lines") + 1);
    std::set<std::pair<double, double>> points;
    for (const auto &[x, y] : SavedPoints(saved)) points.emplace(std::round(x * 1e4) / 1e4, std::round(y * 1e4) / 1e4);
    EXPECT_EQ(points.count({1.9, 0.25}), 1u);
    EXPECT_EQ(points.count({2.2, 0.25}), 1u);
}

// Each background picked in the list paints the drawing in its scheme's
// background: white, silver, grey-pink, grey, black, mint, sky, cream.
TEST_F(GeometryEditorTest, EachBackgroundPickedPaintsTheDrawing) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    const QRgb backgrounds[] = {qRgb(0xFF, 0xFF, 0xFF), qRgb(0xC0, 0xC0, 0xC0), qRgb(0xA0, 0xA0, 0xA4),
                                qRgb(0x80, 0x80, 0x80), qRgb(0, 0, 0),          qRgb(0xC0, 0xDC, 0xC0),
                                qRgb(0xA6, 0xCA, 0xF0), qRgb(0xFD, 0xFD, 0x9D)};
    const QPoint empty = view.At(2.2, 2.2);
    for (int scheme : {2, 3, 4, 5, 6, 7, 8, 1}) {
        SCOPED_TRACE(scheme);
        ASSERT_NO_FATAL_FAILURE(Choose(editor, "ComboBoxBackground", QString::number(scheme)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return drawing->grab().toImage().pixel(empty) == backgrounds[scheme - 1]; }))
            << std::hex << drawing->grab().toImage().pixel(empty);
    }
    EXPECT_FALSE(window.IsModified());
}

// The text's edit tool gives its words to the input box and takes the words typed;
// Cancel there, or the same words again, leaves the drawing, its change count and
// Undo as they were. The
// font-size button makes the selected text 1.1 times as high.
TEST_F(GeometryEditorTest, TheTextEditToolRewordsAndTheSizeButtonGrowsTheText) {
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    const auto answer = [](const char *words) {
        WhenModal([words](QWidget *box) {
            QApplication::setActiveWindow(box);
            auto *input = Find<QLineEdit>(box, "EditInput");
            input->setFocus();
            if (!words) {
                QTest::keyClick(input, Qt::Key_Escape);
                return;
            }
            input->selectAll();
            QTest::keyClicks(input, QString::fromLatin1(words));
            QTest::mouseClick(Find<QAbstractButton>(box, "BitBtnAccept"), Qt::LeftButton);
        });
    };
    const auto height = [](const std::string &saved) {
        std::istringstream values(saved.substr(saved.find('=', saved.find("\nText#1=")) + 1));
        double x = 0, y = 0, h = 0;
        values >> x >> y >> h;
        return h;
    };
    answer("Cap");
    Press(editor, "SpeedButtonText");
    view.Click(2.2, 0.9);
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    DrawingKey(Qt::Key_Escape);
    const std::string put = Saved();
    ASSERT_NE(put.find("'Cap'"), std::string::npos);
    const int changes = libraries.getNChanges();

    // Cancel, and the same words accepted again: no edit.
    Press(editor, "SpeedButtonEditText");
    for (const char *words : {static_cast<const char *>(nullptr), "Cap"}) {
        SCOPED_TRACE(words ? words : "Cancel");
        answer(words);
        view.Click(2.2, 0.9);
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        EXPECT_EQ(libraries.getNChanges(), changes);
        EXPECT_FALSE(window.IsModified());
        EXPECT_EQ(Saved(), put);
    }
    // One Undo still takes back the text put, not a step of the Cancel.
    UndoKey();
    EXPECT_EQ(NumberOf(Saved(), "texts"), NumberOf(put, "texts") - 1);
    RedoKey();
    ASSERT_EQ(Saved(), put);

    answer("Lid");
    view.Click(2.2, 0.9);
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    DrawingKey(Qt::Key_Escape);
    std::string saved = Saved();
    EXPECT_EQ(saved.find("'Cap'"), std::string::npos);
    EXPECT_NE(saved.find("'Lid'"), std::string::npos);

    Press(editor, "SpeedButtonSelect");
    UnselectAll();
    view.Click(2.2, 0.9);
    Press(editor, "SpeedButtonScaleTextsPlus");
    saved = Saved();
    EXPECT_NEAR(height(saved), 1.1 * height(put), 1e-6 + 1e-6 * height(put));
}

// A text is picked only in its own frame: inside the lens, a text of frame 1 and
// one of frame 2 (not shown while frame 1 is current), as a hand edit leaves
// them. A click inside the shown one's frame picks it and Delete removes it; a
// click beside it, or where the other one lies, picks nothing, and Delete keeps
// them.
TEST_F(GeometryEditorTest, ATextIsPickedOnlyInItsOwnFrame) {
    const std::string file = folder.ExampleCopy("texts.kvr");
    std::string text = ReadFile(file);
    const std::string none = "Number of texts=0\r\n";
    ASSERT_NE(text.find(none), std::string::npos);
    text.replace(text.find(none), none.size(),
                 "Number of texts=2\r\n"
                 "Text#1=0.4000000000 1.6000000000 0.0500000000 1 5 N 0.0000000000 0.0000000000 0.0000000000 "
                 "0.0000000000 1 'Shown'\r\n"
                 "Text#2=0.9000000000 1.6000000000 0.0500000000 2 5 N 0.0000000000 0.0000000000 0.0000000000 "
                 "0.0000000000 1 'Hidden'\r\n");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    dialogs.answer = MrNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
    editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    QWidget *drawing = EditorPageByClick(editor, 0);
    const DrawingView view(editor, drawing);
    const struct {
        const char *name;
        double x, y;
        const char *left;  // the texts the saved project then holds
    } clicks[] = {{"beside the shown text's frame", 0.4, 1.85, "'Shown'|'Hidden'"},
                  {"where the text of the other frame lies", 0.9, 1.6, "'Shown'|'Hidden'"},
                  {"inside the shown text's frame", 0.4, 1.6, "'Hidden'"}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        view.Click(c.x, c.y);
        Press(editor, "SpeedButtonDelete");
        const std::string saved = Saved();
        std::string left;
        for (const char *t : {"'Shown'", "'Hidden'"})
            if (saved.find(std::string(t) + "\r\n") != std::string::npos) left += (left.empty() ? "" : "|") + std::string(t);
        EXPECT_EQ(left, c.left);
    }
}

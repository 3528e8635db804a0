// Every control of fieldscope's vector, probe and blocks windows, each window
// opened as a user opens it from the real main window on the example lamp's
// results (offscreen): each control changes what it names, and no named
// control of the window is left unwalked.
#include "viewer/ui/media/tests/EveryControlFixture.h"
#include "viewer/ui/tools/ProbeTable.h"
#include "viewer/ui/tools/VectParam.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTableWidget>

namespace viewer {
namespace {

// The next modal window opened is answered by `answer`.
void AnswerModal(std::function<void(QWidget &)> answer) {
    QTimer::singleShot(0, [answer] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        answer(*modal);
    });
}

QString CellText(const QTableWidget &grid, int row, int column) {
    const QTableWidgetItem *item = grid.item(row, column);
    return item ? item->text() : QString();
}

// A cell of a probe list typed as a user does: its editor opened, the text
// typed over and Enter.
void TypeCell(QTableWidget &grid, int row, int column, const QString &text) {
    // A list in editing opens the editor of the cell made current.
    grid.setCurrentCell(row, column);
    QApplication::processEvents();
    auto *editor = grid.viewport()->findChild<QLineEdit *>();
    if (editor == nullptr) {
        grid.editItem(grid.item(row, column));
        editor = grid.viewport()->findChild<QLineEdit *>();
    }
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(CellText(grid, row, column), text);
}

// A move pad pressed on its right arrow and released; its repeat timer's
// steps then report the release.
void NudgeRight(TFrameMove &pad) {
    const QPoint right = pad.GetRectByXY(1, 0).center();
    QTest::mousePress(&pad, Qt::LeftButton, {}, right);
    QTest::mouseRelease(&pad, Qt::LeftButton, {}, right);
    for (int i = 0; i < 10 && pad.Moving(); ++i)
        pad.TimerRepeatTimer();
    EXPECT_FALSE(pad.Moving());
    QApplication::processEvents();
}


// "Vector", opened by the first "Vect." button with no pair active: the pair
// chosen, added and deleted, and every setting of how it is drawn.
TEST_F(EveryControlTest, EveryControlOfVectors) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    ASSERT_EQ(view.activePair, 0);
    const QImage plain = Picture();
    QTest::mouseClick(Find<QToolButton>("SpeedButtonVectorsLeft"), Qt::LeftButton);
    QApplication::processEvents();
    QWidget *opened = OpenedToolWindow(ViewerTool::Vectors);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    QWidget &form = *opened;
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    auto *pairs = In<QComboBox>(form, "ComboBoxVectPair");
    auto params = [&view] { return *view.ActiveVectorParams(); };
    auto choose = [](QComboBox *combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        QApplication::processEvents();
    };
    QImage drawn;
    {
        SCOPED_TRACE("The pair chosen");
        ASSERT_GT(pairs->count(), 1);
        EXPECT_EQ(pairs->itemText(0).toStdString(), "<No vectors>");
        choose(pairs, 1);
        ASSERT_EQ(view.activePair, 1);
        drawn = Picture();
        EXPECT_GT(CountDifferent(drawn, plain), 100) << "no vectors drawn";
        EXPECT_NE(In<QLabel>(form, "LabelMaxValue")->text().toStdString(), "Not active.");
    }
    {
        SCOPED_TRACE("Add vector, Delete vector");
        const int count = pairs->count();
        AnswerModal([](QWidget &add) {
            auto *vx = add.findChild<QComboBox *>("ComboBoxVar1");
            auto *vy = add.findChild<QComboBox *>("ComboBoxVar2");
            ASSERT_TRUE(vx != nullptr && vy != nullptr && vx->count() > 2);
            // T across, Null up: a pair the results do not hold.
            vx->setCurrentIndex(0);
            vy->setCurrentIndex(vy->count() - 1);
            QTest::mouseClick(add.findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
        });
        Click(form, "SpeedButtonAddVector");
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
        ASSERT_EQ(pairs->count(), count + 1);
        EXPECT_EQ(view.activePair, count);
        EXPECT_EQ(pairs->currentIndex(), count);
        dialogs.answer = MrYes;
        Click(form, "SpeedButtonDeleteVector");
        ASSERT_EQ(BoxTexts().rfind("Delete vector ", 0), 0u) << BoxTexts();
        dialogs.shown.clear();
        EXPECT_EQ(pairs->count(), count);
        EXPECT_EQ(view.activePair, 0);
        ExpectChanged(plain, true);
        // The results' own pairs stay.
        choose(pairs, 1);
        Click(form, "SpeedButtonDeleteVector");
        EXPECT_EQ(BoxTexts(), "Vector can not be deleted.         |");
        dialogs.shown.clear();
        EXPECT_EQ(pairs->count(), count);
        ExpectChanged(drawn, true);
    }
    {
        SCOPED_TRACE("Density: typed, wider, narrower");
        auto *density = In<QLineEdit>(form, "EditDensity");
        density->setText("60");
        Click(form, "SpeedButtonApplyDensity");
        EXPECT_EQ(params().density, 60);
        ExpectChanged(drawn);
        QImage before = Picture();
        Click(form, "SpeedButtonDensMinus");
        EXPECT_GT(params().density, 60);
        EXPECT_TRUE(form.findChild<QLabel *>("LabelShiftDensity")->isVisible());
        ExpectChanged(before);
        before = Picture();
        const double wide = params().density;
        Click(form, "SpeedButtonDensPlus");
        EXPECT_LT(params().density, wide);
        ExpectChanged(before);
        EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    }
    {
        SCOPED_TRACE("Length: typed, longer, shorter, auto");
        QImage before = Picture();
        const double automatic = view.VectorScale();
        auto *scale = In<QLineEdit>(form, "EditScale");
        scale->setText(QString::number(automatic * 3));
        Click(form, "SpeedButtonApplyScale");
        const double typed = view.VectorScale();
        EXPECT_NEAR(typed, automatic * 3, 1e-5 * automatic);
        ExpectChanged(before);
        before = Picture();
        Click(form, "SpeedButtonVectPlus");
        EXPECT_NEAR(view.VectorScale(), typed * 1.2, 1e-9 * typed);
        EXPECT_TRUE(form.findChild<QLabel *>("LabelShiftSize")->isVisible());
        ExpectChanged(before);
        Click(form, "SpeedButtonVectMinus");
        EXPECT_NEAR(view.VectorScale(), typed, 1e-9 * typed);
        Click(form, "SpeedButtonDefSize");
        EXPECT_NEAR(view.VectorScale(), automatic, 1e-9 * automatic);
        EXPECT_FALSE(form.findChild<QLabel *>("LabelShiftSize")->isVisible());
    }
    {
        SCOPED_TRACE("Size mode, Scale");
        QImage before = Picture();
        Click(form, "RadioGroupSizeMode_1");
        EXPECT_FALSE(params().relativeSize);
        // Uniform arrows have no reference vector.
        EXPECT_FALSE(form.findChild<QRadioButton *>("RadioButtonRefVectFixLength")->isEnabled());
        ExpectChanged(before);
        Click(form, "RadioGroupSizeMode_0");
        EXPECT_TRUE(params().relativeSize);
        before = Picture();
        Click(form, "RadioGroupScaleKind_1");
        if (view.largestMagnitude >= 1) {
            EXPECT_TRUE(params().logScale);
            ExpectChanged(before);
        } else {
            EXPECT_EQ(BoxTexts(), "Vectors lenght too small;\rcan not apply \"log\" scale.|");
            EXPECT_FALSE(params().logScale);
            dialogs.shown.clear();
        }
        Click(form, "RadioGroupScaleKind_0");
        EXPECT_FALSE(params().logScale);
    }
    {
        SCOPED_TRACE("Colour modes, colour, contrast");
        auto *vectorForm = static_cast<TFormVector *>(&form);
        for (int mode : {1, 2, 0}) {
            SCOPED_TRACE(mode);
            const QImage before = Picture();
            Click(form, ("RadioGroupColorMode_" + std::to_string(mode)).c_str());
            EXPECT_EQ(params().colorMode, mode);
            ExpectChanged(before);
        }
        auto *colors = In<TFrameColor>(form, "FrameColorVectors");
        QImage before = Picture();
        const TColor colour = params().color;
        QTest::mouseClick(colors, Qt::LeftButton, {}, colors->GetRectByNo(colors->SelectedCell() == 5 ? 6 : 5).center());
        EXPECT_NE(params().color, colour);
        ExpectChanged(before);
        before = Picture();
        auto *contrast = In<QSlider>(form, "TrackBarContrast");
        const int opacity = params().baseOpacity;
        contrast->setValue(opacity > 100 ? 60 : 200);
        // Applied on the countdown's fourth step after the last move.
        for (int i = 0; i < 3; ++i)
            vectorForm->TimerRedrawOnContrastTick();
        EXPECT_EQ(params().baseOpacity, opacity);
        vectorForm->TimerRedrawOnContrastTick();
        EXPECT_EQ(params().baseOpacity, contrast->value());
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("Skip short vectors");
        auto *minLen = In<QComboBox>(form, "ComboBoxMinLen");
        const std::string given = params().minimumLength;
        ASSERT_EQ(minLen->currentText().toStdString(), given.empty() ? "<none>" : given);
        const QImage before = Picture();
        choose(minLen, 1);
        EXPECT_EQ(params().minimumLength, "1E-1");
        ExpectChanged(before);
        minLen->setEditText("2");
        Click(form, "SpeedButtonApplyMinLen");
        EXPECT_EQ(BoxTexts(), "Value should be between 0 and 1.|");
        dialogs.shown.clear();
        EXPECT_EQ(params().minimumLength, "1E-1");
        minLen->setEditText("<none>");
        Click(form, "SpeedButtonApplyMinLen");
        EXPECT_EQ(params().minimumLength, "");
        minLen->setEditText(QString::fromStdString(given));
        Click(form, "SpeedButtonApplyMinLen");
        EXPECT_EQ(params().minimumLength, given);
        ExpectChanged(before, true);
    }
    {
        SCOPED_TRACE("Reference vector: open and close, fixed length and value, font, width");
        TFrameRefVect &refVect = window->RefVect();
        Click(form, "SpeedButtonRefVector");
        EXPECT_TRUE(refVect.isVisible());
        EXPECT_TRUE(Find<QToolButton>("SpeedButtonVectScale")->isChecked());
        Click(form, "RadioButtonRefVectFixLength");
        EXPECT_TRUE(view.refVectorFixedLength);
        EXPECT_FALSE(form.findChild<QToolButton *>("SpeedButtonRefVectValue")->isEnabled());
        Click(form, "RadioButtonRefVectFixValue");
        EXPECT_FALSE(view.refVectorFixedLength);
        EXPECT_TRUE(form.findChild<QToolButton *>("SpeedButtonRefVectValue")->isEnabled());
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentFont(QFont("Monospace", 19));
            dialog->accept();
        });
        Click(form, "SpeedButtonRefVectFont");
        EXPECT_NE(view.refVectorFont.find("19"), std::string::npos) << view.refVectorFont;
        auto *widths = In<TFrameWidth>(form, "FrameWidthRefVect");
        QTest::mouseClick(widths, Qt::LeftButton, {}, widths->GetRectByNo(2).center());
        EXPECT_EQ(view.refVectorWidth, "2");
        Click(form, "SpeedButtonRefVector");
        EXPECT_FALSE(refVect.isVisible());
        EXPECT_FALSE(Find<QToolButton>("SpeedButtonVectScale")->isChecked());
    }
    {
        SCOPED_TRACE("Value: its window, Set value to max, Apply, OK, Close");
        Click(form, "SpeedButtonRefVectValue");
        EXPECT_TRUE(window->RefVect().isVisible());
        QWidget *value = OpenedToolWindow(ViewerTool::ReferenceValue);
        ASSERT_NE(value, nullptr);
        ASSERT_TRUE(value->isVisible());
        const std::set<std::string> valueNames = NamedControls(*value);
        auto *input = In<QLineEdit>(*value, "EditInput");
        Click(*value, "SpeedButtonSetMax");
        EXPECT_EQ(input->text().toStdString(), FormatG12(view.largestMagnitude));
        input->setText("0");
        Click(*value, "BitBtnApply");
        EXPECT_EQ(BoxTexts(), "Invalid value.|");
        dialogs.shown.clear();
        const std::string half = FormatG12(view.largestMagnitude / 2);
        input->setText(QString::fromStdString(half));
        Click(*value, "BitBtnApply");
        EXPECT_EQ(view.RefVectorText(), half);
        dialogs.shown.clear();
        input->setText(QString::fromStdString(FormatG12(view.largestMagnitude / 4)));
        Click(*value, "BitBtnOk");
        EXPECT_EQ(OpenedToolWindow(ViewerTool::ReferenceValue), nullptr);
        EXPECT_EQ(view.RefVectorText(), FormatG12(view.largestMagnitude / 4));
        dialogs.shown.clear();
        Click(form, "SpeedButtonRefVectValue");
        value = OpenedToolWindow(ViewerTool::ReferenceValue);
        ASSERT_NE(value, nullptr);
        Click(*value, "BitBtnClose");
        EXPECT_EQ(OpenedToolWindow(ViewerTool::ReferenceValue), nullptr);
        ExpectAllWalked(valueNames);
        Find<QToolButton>("SpeedButtonVectScale")->click();
    }
    {
        SCOPED_TRACE("Vectors off, Close");
        Click(form, "BitBtnVectOff");
        EXPECT_EQ(view.activePair, 0);
        EXPECT_EQ(pairs->currentIndex(), 0);
        EXPECT_FALSE(Find<QToolButton>("SpeedButtonVectorsLeft")->isChecked());
        ExpectChanged(plain, true);
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_EQ(OpenedToolWindow(ViewerTool::Vectors), nullptr);
        // Its place is kept for the next opening.
        EXPECT_TRUE(FieldscopeIni().SectionExists("Vectors"));
    }
    ExpectAllWalked(names);
}

// "Blocks", opened from its menu: blocks switched off and on one by one and
// all at once, one selected from the list or by Shift+click on the picture,
// hatched and framed; both marks are kept in the settings for next time.
TEST_F(EveryControlTest, EveryControlOfBlocks) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    const QImage closed = Picture();
    Trigger("MenuItemBlock");
    QWidget *opened = OpenedToolWindow(ViewerTool::BlocksList);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    QWidget &form = *opened;
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    // With the window's prompt under the picture.
    const QImage plain = Picture();
    auto *list = In<QListWidget>(form, "CheckListBoxBlocks");
    ASSERT_EQ(list->count(), view.NBlocks());
    ASSERT_GT(list->count(), 1);
    for (int b = 0; b < list->count(); ++b)
        EXPECT_EQ(list->item(b)->text().toStdString(), view.GetBlockMaterialName(b)) << b;
    // Space on the current item flips its mark.
    auto flip = [list](int row) {
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Space);
        QApplication::processEvents();
    };
    {
        SCOPED_TRACE("A block switched off and on");
        flip(0);
        EXPECT_FALSE(view.IsBlockOn(0));
        ExpectChanged(plain);
        flip(0);
        EXPECT_TRUE(view.IsBlockOn(0));
        ExpectChanged(plain, true);
    }
    {
        SCOPED_TRACE("None, All");
        Click(form, "SpeedButtonNoneSel");
        for (int b = 0; b < list->count(); ++b) {
            EXPECT_FALSE(view.IsBlockOn(b)) << b;
            EXPECT_EQ(list->item(b)->checkState(), Qt::Unchecked) << b;
        }
        ExpectChanged(plain);
        Click(form, "SpeedButtonSelAll");
        for (int b = 0; b < list->count(); ++b)
            EXPECT_TRUE(view.IsBlockOn(b)) << b;
        ExpectChanged(plain, true);
    }
    {
        SCOPED_TRACE("Hatch selected, Mark block by rectangle, a block selected");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        EXPECT_EQ(view.selectedBlock, 1);
        ExpectChanged(plain, true);
        Click(form, "CheckBoxHatch");
        EXPECT_TRUE(view.highlightSelectedBlock);
        ExpectChanged(plain);
        const QImage hatched = Picture();
        Click(form, "CheckBoxHatch");
        EXPECT_FALSE(view.highlightSelectedBlock);
        ExpectChanged(plain, true);
        Click(form, "CheckBoxMark");
        EXPECT_TRUE(view.frameSelectedBlock);
        ExpectChanged(plain);
        const QImage framed = Picture();
        // Shift+click on another block selects it in the list and on the picture.
        const QPoint other = PixelOfCell([&view](std::int32_t cell) { return view.cells[std::size_t(cell - 1)].block == 0; });
        ASSERT_GE(other.x(), 0);
        ClickPicture(other, Qt::ShiftModifier);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(view.selectedBlock, 0);
        ExpectChanged(framed);
        Click(form, "CheckBoxHatch");
        EXPECT_TRUE(view.highlightSelectedBlock);
        EXPECT_GT(CountDifferent(Picture(), hatched), 0);
    }
    {
        SCOPED_TRACE("Close: the marks go from the picture and stay in the settings");
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_EQ(OpenedToolWindow(ViewerTool::BlocksList), nullptr);
        EXPECT_EQ(view.selectedBlock, -1);
        ExpectChanged(closed, true);
        EXPECT_TRUE(FieldscopeIni().ReadBool("Blocks", "Hatch selected", false));
        EXPECT_TRUE(FieldscopeIni().ReadBool("Blocks", "Mark selected", false));
        Trigger("MenuItemBlock");
        QWidget *again = OpenedToolWindow(ViewerTool::BlocksList);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->findChild<QCheckBox *>("CheckBoxHatch")->isChecked());
        EXPECT_TRUE(again->findChild<QCheckBox *>("CheckBoxMark")->isChecked());
        EXPECT_TRUE(view.highlightSelectedBlock && view.frameSelectedBlock);
    }
    ExpectAllWalked(names);
}

// "Point probe", opened from its menu: probes added by Shift+click on the
// picture, chosen in the list, edited, moved, deleted one by one and all; the
// list's column widths are kept for the next opening.
TEST_F(EveryControlTest, EveryControlOfThePointProbe) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    Trigger("MenuItemPointProbe");
    QWidget *opened = OpenedToolWindow(ViewerTool::PointProbe);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    QWidget &form = *opened;
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    auto *probes = In<QTableWidget>(form, "StringGridProbes");
    auto *values = In<QTableWidget>(form, "StringGridValues");
    const QImage plain = Picture();
    auto xy = [&view](int n) {
        float x = 0, y = 0;
        EXPECT_TRUE(view.GetPointProbeXY(n, x, y));
        return QPointF(x, y);
    };
    {
        SCOPED_TRACE("Two probes added on the picture, each chosen in the list");
        EXPECT_FALSE(In<QToolButton>(form, "SpeedButtonDelete")->isEnabled());
        // One in the lamp's hot spot, one where it stays cold.
        const int t = view.FindVariable("T");
        const QPoint hot = PixelOfCell([&view, t](std::int32_t cell) { return view.CellValue(cell, t) > 306; });
        const QPoint cold = PixelOfCell([&view, t](std::int32_t cell) { return view.CellValue(cell, t) < 301; });
        ASSERT_TRUE(hot.x() >= 0 && cold.x() >= 0);
        ClickPicture(hot, Qt::ShiftModifier);
        ClickPicture(cold, Qt::ShiftModifier);
        ASSERT_EQ(view.GetPointProbesCount(), 2);
        ASSERT_EQ(probes->rowCount(), 2);
        EXPECT_EQ(probes->currentRow(), 1);
        ExpectChanged(plain);
        ASSERT_GT(values->rowCount(), 1);
        const QString second = CellText(*values, 0, 1);
        EXPECT_NE(second.toStdString(), "Not available.");
        const QImage selectedSecond = Picture();
        QTest::mouseClick(probes->viewport(), Qt::LeftButton, {}, probes->visualItemRect(probes->item(0, 1)).center());
        EXPECT_EQ(probes->currentRow(), 0);
        EXPECT_NE(CellText(*values, 0, 1), second) << "the values are the second probe's";
        ExpectChanged(selectedSecond);
    }
    {
        SCOPED_TRACE("Edit XY: a bad Y refused, Cancel, then Apply XY");
        const QPointF first = xy(1);
        Click(form, "BitBtnEdit");
        EXPECT_TRUE(In<QPushButton>(form, "BitBtnApplyEdit")->isVisible());
        TypeCell(*probes, 0, 1, CoordinateText(first.x() / 2));
        TypeCell(*probes, 1, 2, "1a");
        Click(form, "BitBtnApplyEdit");
        EXPECT_EQ(BoxTexts(), "Invalid \"Y\" value.|");
        dialogs.shown.clear();
        EXPECT_EQ(xy(1), first) << "nothing is written while a row is bad";
        Click(form, "BitBtnCancelEdit");
        EXPECT_FALSE(form.findChild<QPushButton *>("BitBtnApplyEdit")->isVisible());
        EXPECT_EQ(CellText(*probes, 1, 2), CoordinateText(-xy(2).y()));
        probes->setCurrentCell(0, 1);
        const QImage before = Picture();
        const QString shown = CellText(*values, 0, 1);
        form.findChild<QPushButton *>("BitBtnEdit")->click();
        TypeCell(*probes, 0, 1, CoordinateText(first.x() / 2));
        form.findChild<QPushButton *>("BitBtnApplyEdit")->click();
        QApplication::processEvents();
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
        EXPECT_NEAR(xy(1).x(), first.x() / 2, 1e-2 * std::abs(first.x()));
        EXPECT_EQ(probes->currentRow(), 0);
        EXPECT_NE(CellText(*values, 0, 1), shown);
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("The move pad");
        const QPointF start = xy(1);
        const QImage before = Picture();
        NudgeRight(*In<TFrameMove>(form, "FrameMovePointProbe"));
        // On the mirrored half, right is towards the axis.
        EXPECT_NE(xy(1).x(), start.x());
        EXPECT_EQ(CellText(*probes, 0, 1), CoordinateText(xy(1).x()));
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("Delete, Delete all");
        const QPointF second = xy(2);
        Click(form, "SpeedButtonDelete");
        ASSERT_EQ(view.GetPointProbesCount(), 1);
        EXPECT_EQ(xy(1), second);
        EXPECT_EQ(probes->rowCount(), 1);
        dialogs.answer = MrNo;
        Click(form, "SpeedButtonDeleteAll");
        EXPECT_EQ(BoxTexts(), "Delete all probes ?|");
        EXPECT_EQ(view.GetPointProbesCount(), 1);
        dialogs.answer = MrYes;
        form.findChild<QToolButton *>("SpeedButtonDeleteAll")->click();
        QApplication::processEvents();
        dialogs.shown.clear();
        EXPECT_EQ(view.GetPointProbesCount(), 0);
        EXPECT_FALSE(form.findChild<QWidget *>("GroupBoxValues")->isVisible());
        ExpectChanged(plain, true);
    }
    {
        SCOPED_TRACE("Close: the list's column widths kept");
        probes->setColumnWidth(1, 151);
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_EQ(OpenedToolWindow(ViewerTool::PointProbe), nullptr);
        EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbeNone);
        Find<QAction>("MenuItemPointProbe")->trigger();
        QWidget *again = OpenedToolWindow(ViewerTool::PointProbe);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->findChild<QTableWidget *>("StringGridProbes")->columnWidth(1), 151);
    }
    ExpectAllWalked(names);
}

}  // namespace
}  // namespace viewer

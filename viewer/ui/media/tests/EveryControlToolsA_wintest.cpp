// Every control of fieldscope's vector, probe and blocks windows, each window
// opened as a user opens it from the real main window on the example lamp's
// results (offscreen): each control changes what it names, and no named
// control of the window is left unwalked.
#include "viewer/ui/media/tests/EveryControlFixture.h"
#include "viewer/ui/tools/VectParam.h"

#include <QCheckBox>
#include <QRadioButton>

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

}  // namespace
}  // namespace viewer

// The radiation pattern window on the example lamp's far-field picture.

#include "platform/IniFile.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/model/tests/PictureBox.h"
#include "viewer/model/tests/ScratchFolder.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/tools/DiagNapr.h"
#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/tests/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace viewer {
namespace {

// Checks the conversion of a picture point to a diagram angle, then the window that keeps a list
// of such angles for a far-field picture. The fixture loads the lamp results, finds and loads the
// far-field category, and only then creates the window on the view. The test adds angles through
// the edit field and follows them into the sorted list, the selected probe, the chart and the
// message boxes, which are scripted so that nothing waits for a user.
TEST(DiagramAbscissa, HalfTheRadiusIsThirtyDegrees) {
    EXPECT_EQ(DiagramAbscissa(0.5, 0, 1), 30.0);
    EXPECT_EQ(DiagramAbscissa(-0.5, 0, 1), -30.0);
    // The distance from the centre counts, not x alone: (0.3, 0.4) lies 0.5 away, and the arcsine
    // of 0.5 is 30 degrees.
    EXPECT_EQ(DiagramAbscissa(0.3, 0.4, 1), 30.0);
    // At the radius the sine is held just below 1.
    EXPECT_EQ(DiagramAbscissa(2, 0, 2), 90.0);
    // The sign follows x, so a point with x = 0 gives 0 although it lies half a radius out.
    EXPECT_EQ(DiagramAbscissa(0, 0.5, 1), 0.0);
}

class DiagNaprTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        // The settings must be open before view.Create, which is handed them.
        OpenFieldscopeIni(scratch.Root() + "fieldscope.ini");
        view.Create(false, &FieldscopeIni());
        view.BindPaintBox(box);
        std::string error;
        view.ReadResultsFile(std::string(LAMP_RESULTS_DIR) + "/blue_white_rtr.cgs", "", error, false);
        ASSERT_EQ(error, "");
        // LoadCategory counts from 1, which leaves 0 free to mean "not found". With several
        // matches the last one wins.
        int farField = 0;
        for (std::size_t c = 0; c < view.categories.size(); ++c)
            if (view.categories[c].name.find("Far-Field Region") != std::string::npos)
                farField = int(c) + 1;
        ASSERT_GT(farField, 0);
        ASSERT_EQ(view.LoadCategory(farField), "");
        ASSERT_TRUE(view.radiationPattern);
        view.SetActiveVariable(1);
        form = new TFormDiagNapr(view, [this] { ++redraws; });
        form->show();
        QApplication::processEvents();
    }
    // The window goes first because it works on the view. After a test that closed it, `form` is
    // null and the delete does nothing.
    void TearDown() override {
        delete form;
        view.Destroy();
        BsInit();
    }
    void Add(const char *text) {
        auto *edit = form->findChild<QLineEdit *>("EditAngle");
        edit->setText(text);
        form->AddByAngleValue();
    }

    // Members are destroyed in reverse order, so the folder and the paint box outlive the view
    // that uses them.
    testing::ScratchFolder scratch;
    testing::ScriptedDialogs dialogs;
    testing::PictureBox box{600, 400};
    ViewComplete view;
    TFormDiagNapr *form = nullptr;
    int redraws = 0;
};

TEST_F(DiagNaprTest, AnglesAddedInOrderAndRefused) {
    EXPECT_EQ(form->Angles(), (QStringList{"0", "90"}));
    EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbeDiagram);
    // The ray at 0 crosses the mesh: a polar diagram of the found samples.
    EXPECT_TRUE(form->Chart().isVisible());
    EXPECT_GE(form->Chart().Points().size(), 2u);

    // The list is in numeric order, so -30 goes in front of 0 and becomes current. The view counts
    // probes from 1, hence row 0 is probe 1.
    Add("-30");
    EXPECT_EQ(form->Angles(), (QStringList{"-30", "0", "90"}));
    EXPECT_EQ(form->CurrentRow(), 0);
    EXPECT_EQ(view.selectedDiagramProbe, 1);
    EXPECT_TRUE(dialogs.shown.empty());

    // One value out of range, one not whole and one not a number, all refused with the same text.
    for (const char *bad : {"361", "12.5", "x"}) {
        dialogs.shown.clear();
        Add(bad);
        ASSERT_EQ(dialogs.shown.size(), 1u) << bad;
        EXPECT_EQ(dialogs.shown[0].text, "Invalid angle.");
        EXPECT_EQ(dialogs.shown[0].caption, "Probes");
    }
    dialogs.shown.clear();
    Add("90");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Angle '90' already in list.");
    EXPECT_EQ(form->Angles().size(), 3);

    dialogs.shown.clear();
    // DeleteAll asks first, so the scripted answer has to be set before the call.
    dialogs.answer = MrYes;
    form->DeleteAll();
    EXPECT_EQ(dialogs.shown[0].text, "Delete all diagrams ?");
    EXPECT_TRUE(form->Angles().isEmpty());
    EXPECT_FALSE(form->Chart().isVisible());

    form->close();
    QApplication::processEvents();
    form = nullptr;
    EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbeNone);
    EXPECT_TRUE(FieldscopeIni().ValueExists("Directional Diagram", "Window-X"));
}

}  // namespace
}  // namespace viewer

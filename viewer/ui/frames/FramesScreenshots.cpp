/*
 * Builds the floating frames and dialogs with presentable content and writes one picture of each
 * group. Each picture has its own block, so its widgets are destroyed before the next is set up.
 * The steps alter the view as they go: the active vector pair, the report callback and the loaded
 * frame may differ afterwards. The shared text input state is reset as well.
 */
#include "viewer/ui/frames/FramesScreenshots.h"

#include "viewer/model/VvComplete.h"
#include "viewer/ui/frames/FDialogs.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrRefVect.h"
#include "viewer/ui/frames/FrRtf.h"
#include "viewer/ui/frames/InpText.h"

#include <QApplication>
#include <QImage>
#include <QTextEdit>

#include <cstdio>

namespace viewer {

namespace {

// Pending events are handled several times first, since layouts and repaints can post further
// events. One pixel that differs from the top left one ends the scan and accepts the picture. A
// null image skips the loops and leaves oneColour true.
bool Save(QWidget &widget, const QString &file) {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    bool oneColour = true;
    for (int y = 0; y < image.height() && oneColour; ++y)
        for (int x = 0; x < image.width() && oneColour; ++x)
            oneColour = image.pixel(x, y) == image.pixel(0, 0);
    if (image.isNull() || oneColour || !image.save(file)) {
        std::fprintf(stderr, "No picture in %s.\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// Stands in when the view delivers no report. The literal is split before "C" because C is a hex
// digit and would otherwise join the \xB0 escape.
const char *const SampleReport =
    "{B+CN14}Integral results{B-CB12}\n"
    "Luminous flux: {B+}412.6 lm{B-}\n"
    "Blue power absorbed in the phosphor: 0.84 W\n"
    "{CR}Hottest die: 98.4 \xC2\xB0" "C{CB}\n"
    "{AC I+}Converted by the phosphor layer{I-}";

}  // namespace

bool WriteFramesScreenshots(ViewComplete &view, QWidget &mainWindow, QWidget &picture,
                            const QString &folder) {
    // Results are gathered with &=, which still calls Save after an earlier failure, so one bad
    // picture does not stop the others.
    bool ok = true;
    {
        // The example's results declare a pair of missing variables; for the
        // picture the reference arrow gets a pair of variables that exist.
        if (view.VariableCount() >= 2 && !view.VectorPairValid(view.activePair) &&
            view.AddVectorPair(view.VariableName(1), view.VariableName(2)))
            view.SetActivePair(int(view.vectorPairs.size()));
        TFrameLegend legend(view, nullptr, &picture);
        legend.move(12, 12);
        legend.resize(legend.width(), 260);
        legend.OpenLegend();
        TFrameRefVect refVect(view, nullptr, &picture);
        refVect.move(picture.width() - 340, 12);
        refVect.OpenVectScale();
        ok &= Save(mainWindow, folder + "/fieldscope-legend.png");
    }
    {
        TFrameRtf report;
        std::string text;
        // The callback writes into the local text, so it must be replaced before this block ends
        // and text is gone.
        view.reportCallback = [&text](const std::string &delivered) { text = delivered; };
        if (view.currentFrame > 0)
            view.LoadFrame(view.currentFrame);
        view.reportCallback = [](const std::string &) {};
        report.FormatText(text.empty() ? SampleReport : text);
        report.SetToolsVisible(true);
        report.resize(report.WidthByTools() + 10, 420);
        report.show();
        ok &= Save(report, folder + "/fieldscope-report.png");
    }
    {
        // Resets the "more" state to closed, so that the click below opens the right panel instead
        // of closing it.
        InitTextInput();
        TextParamType label;
        // A template that is not empty makes the form treat the label as an existing one. The
        // literal is split before "F2" because F is a hex digit and would extend the \x05 escape.
        if (view.activeVariable >= 0)
            label.textTemplate = "Tmax = \x05" + view.ActiveShortName() + "\x05" "F2\x05";
        TFormInputText text(&mainWindow, view, TextInputLeader | TextInputValuePage, label,
                            [](int, bool, const TextParamType &) {});
        QMetaObject::invokeMethod(text.findChild<QWidget *>("SpeedButtonMore"), "click");
        text.show();
        ok &= Save(text, folder + "/fieldscope-text.png");
    }
    {
        // Shown with show() and not exec(), so the program goes on to take the picture without
        // waiting for an answer.
        TFormDialog box(&mainWindow, MsgKindYesNoCancel,
                        "The view has been changed.\nSave it before closing?", ViewerCaption);
        box.show();
        ok &= Save(box, folder + "/fieldscope-messagebox.png");
    }
    return ok;
}

}  // namespace viewer

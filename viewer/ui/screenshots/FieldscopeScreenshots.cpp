// fieldscope_screenshots <output folder> <results.cgs>: opens the viewer's main
// window on the results under the offscreen platform with the DejaVu fonts and
// writes fieldscope-main.png, fieldscope-main-1280.png (the window at 1280 x 720),
// fieldscope-category-<n>.png for every category and
// fieldscope-legend-report.png (legend and report panel), fieldscope-drawtools.png
// (the drawing tools with a line and a label), fieldscope-translucency.png and
// fieldscope-recording.png (two frames, the player's buttons and the recording
// panel over a fixed area). Fails
// when the file gives a message or a picture is missing or of one colour.
#include "foundation/FDialogs.h"
#include "platform/FileSizeSignal.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/ui/Blend.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/media/MainAnimation.h"
#include "viewer/ui/media/MainRecorder.h"
#include "viewer/ui/frames/FramesScreenshots.h"
#include "platform/IniFile.h"
#include "viewer/ui/tools/ToolScreenshots.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QToolButton>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Any box the window shows is a failure here: it is printed, not shown.
class PrintingDialogs final : public DialogService {
  public:
    int ShowDialogBox(QWidget *, int, const QString &text, const QString &caption) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        ++shown;
        return MrOk;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    int shown = 0;
};

bool OfOneColour(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    platform::IgnoreFileSizeSignal();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The viewer's window opens the program's own arguments as a file: it is
    // given none, the folder and the results are this program's.
    int windowArgc = 1;
    QApplication app(windowArgc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (!QFontDatabase::families().contains("DejaVu Sans")) {
        std::fprintf(stderr, "The DejaVu fonts are not installed (fonts-dejavu-core).\n");
        return 1;
    }
    app.setFont(QFont("DejaVu Sans", 9));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: fieldscope_screenshots <output folder> <results.cgs>\n");
        return 2;
    }
    const QString output = arguments.at(1);
    if (!QDir().mkpath(output)) {
        std::fprintf(stderr, "Cannot create %s.\n", qPrintable(output));
        return 1;
    }
    // A work folder of its own, so a running viewer's is never touched.
    QTemporaryDir work;
    viewer::InitWorkDirAt(QDir(work.path()).filePath("").toStdString() + "/", 1);
    viewer::BsInit();
    PrintingDialogs dialogs;
    SetDialogService(&dialogs);

    // A settings file of its own: a normal window of the picture's size.
    viewer::OpenFieldscopeIni(QDir(work.path()).filePath("fieldscope.ini").toStdString());
    viewer::FieldscopeIni().SetText("[MainWindow]\r\nIsMaximized=0\r\n");

    int status = 0;
    {
        viewer::TFormFieldscopeDraw window;
        window.TimerAll().stop();
        window.resize(1382, 800);
        window.show();
        QApplication::processEvents();
        if (!window.OpenFileByExt(arguments.at(2).toStdString()) || dialogs.shown > 0) {
            std::fprintf(stderr, "Cannot open %s.\n", qPrintable(arguments.at(2)));
            status = 1;
        }
        // Pictures are complete once the delayed full redraw has run.
        auto settle = [&window] {
            for (int i = 0; i < 5; ++i) {
                QApplication::processEvents();
                window.TimerTick();
            }
        };
        auto save = [&](const QString &name) {
            settle();
            const QString file = output + "/fieldscope-" + name + ".png";
            const QImage image = window.grab().toImage();
            if (image.isNull() || OfOneColour(image) || !image.save(file)) {
                std::fprintf(stderr, "No picture of the main window in %s.\n", qPrintable(file));
                status = 1;
            } else {
                std::printf("%s\n", qPrintable(file));
            }
        };
        save("main");
        // A laptop's screen: every control still in reach, the whole picture
        // shown ("Show all" after each resize, as the zoom is kept over them).
        auto showAll = [&window] {
            QApplication::processEvents();
            if (auto *fit = window.findChild<QToolButton *>("SpeedButtonShowAll"))
                fit->click();
        };
        window.resize(1280, 720);
        showAll();
        save("main-1280");
        window.resize(1382, 800);
        showAll();
        auto *categories = window.findChild<QComboBox *>("ComboBoxCategoria");
        for (int c = 0; categories != nullptr && c < categories->count(); ++c) {
            categories->setCurrentIndex(c);
            save(QString("category-%1").arg(c + 1));
        }
        if (categories != nullptr)
            categories->setCurrentIndex(0);

        // The legend over the picture and the report panel with its tools.
        for (const char *name : {"SpeedButtonLegend", "SpeedButtonRtf", "SpeedButtonRtfTools"})
            if (auto *button = window.findChild<QToolButton *>(name))
                button->click();
        save("legend-report");
        for (const char *name : {"SpeedButtonLegend", "SpeedButtonRtf"})
            if (auto *button = window.findChild<QToolButton *>(name))
                button->click();

        // The drawing tools with a rectangle, a line and a label on the picture.
        window.MakeToolsVisible(true);
        settle();
        viewer::ViewComplete &view = window.View();
        std::string error;
        const QSize box = window.findChild<QWidget *>("PaintBoxMain")->size();
        view.drawKind = viewer::ViewLines::DrawKindLine;
        view.RubberBandStart(box.width() / 4, box.height() / 5);
        view.RubberBandStart(box.width() / 2, box.height() / 3);
        view.RubberBandEnd(true, error);
        view.drawKind = viewer::ViewLines::DrawKindRectangle;
        view.RubberBandStart(box.width() * 3 / 5, box.height() / 8);
        view.RubberBandStart(box.width() * 4 / 5, box.height() / 4);
        view.RubberBandEnd(true, error);
        viewer::TextParamType label;
        label.textTemplate = "Lens top";
        label.size = 12;
        double u = 0, v = 0;
        view.ScreenToPicture(box.width() / 2 - view.axisPixel, box.height() / 3, u, v);
        view.AddText(label, error, u, v);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            status = 1;
        }
        if (auto *line = window.findChild<QToolButton *>("SpeedButtonLine"))
            line->click();
        view.Redraw();
        save("drawtools");

        // The translucency window, opened by its command.
        viewer::RegisterBlendWindow();
        window.InspectScreen(1);
        if (auto *command = window.findChild<QAction *>("MenuItemBlend"))
            command->trigger();
        QWidget *blend = viewer::OpenedToolWindow(viewer::ViewerTool::Translucency);
        const QString file = output + "/fieldscope-translucency.png";
        QApplication::processEvents();
        const QImage image = blend != nullptr ? blend->grab().toImage() : QImage();
        if (image.isNull() || OfOneColour(image) || !image.save(file)) {
            std::fprintf(stderr, "No picture of the translucency window in %s.\n", qPrintable(file));
            status = 1;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
        if (blend != nullptr)
            blend->close();
        if (auto *picture = window.findChild<QWidget *>("PaintBoxMain");
            !picture || !viewer::WriteFramesScreenshots(window.View(), window, *picture, output))
            status = 1;
        status |= viewer::WriteToolWindowScreenshots(window, output) > 0;

        // Two runs as the frames of one view, with the frame animation under
        // the list and the recording panel open over a chosen area.
        viewer::RegisterAnimationWindows();
        viewer::AddAnimationCommands(window);
        window.MakeToolsVisible(false);
        window.LoadMulti((arguments.at(2) + ";" + arguments.at(2)).toStdString());
        if (auto *frames = window.findChild<QToolButton *>("SpeedButtonFrames"); frames && !frames->isChecked())
            frames->click();
        if (auto *record = window.findChild<QAction *>("MenuItemRecordAnimation"))
            record->trigger();
        if (auto *recorder = dynamic_cast<viewer::TRecorderPanel *>(
                viewer::OpenedToolWindow(viewer::ViewerTool::Recorder))) {
            const QSize box = window.findChild<QWidget *>("PaintBoxMain")->size();
            recorder->AreaFixed(QRect(box.width() / 4, box.height() / 5, box.width() / 2, box.height() * 3 / 5));
        }
        save("recording");
        viewer::CloseToolWindow(viewer::ViewerTool::Recorder);

        // A scaled note showing T at the hottest spot of the heat run, on its
        // first and last frame.
        const QString heat = QString(arguments.at(2)).replace("_rtr.cgs", "_nst.cgs");
        auto *frames = window.findChild<QListWidget *>("ListBoxFrames");
        if (window.OpenFileByExt(heat.toStdString()) && frames != nullptr && frames->count() > 1) {
            frames->setCurrentRow(frames->count() - 1);
            settle();
            const int t = view.FindVariable("T");
            const QSize picture = window.findChild<QWidget *>("PaintBoxMain")->size();
            double hottest = -1e300, atU = 0, atV = 0;
            for (int y = 0; y < picture.height(); y += 4)
                for (int x = 0; x < picture.width(); x += 4) {
                    const double pu = (x - view.xOffset) / view.scale, pv = (y - view.yOffset) / view.scale;
                    double mx = 0, my = 0, value = 0;
                    bool found = false;
                    view.Unproject(std::abs(pu), pv, mx, my);
                    view.ValueAtPoint(0, t, mx, my, value, found);
                    if (found && value > hottest) {
                        hottest = value;
                        atU = pu;
                        atV = pv;
                    }
                }
            frames->setCurrentRow(0);
            settle();
            viewer::TextParamType note;
            const char field = viewer::ViewTexts::FieldSeparator;
            note.textTemplate = std::string("T=") + field + "T" + field + "F2" + field + " K";
            note.size = 12;
            note.scaled = note.leader = true;
            note.lineWidth = 1;
            view.AddText(note, error, atU, atV);
            view.DeselectAll();
            view.Redraw();
            save("value-label-first-frame");
            frames->setCurrentRow(frames->count() - 1);
            save("value-label-last-frame");
        } else {
            std::fprintf(stderr, "Cannot open %s.\n", qPrintable(heat));
            status = 1;
        }
    }
    SetDialogService(nullptr);
    return status;
}

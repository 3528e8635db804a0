// viewer_media_screenshots <output folder> <results _rtr.cgs>: writes a PNG of
// each periphery window of the viewer: the 3D View on a small scene, the 3D LED
// view of the results' surfaces, the integral characteristics of a series, the
// player, the AVI options and the three file dialogs. The OpenGL windows need
// a real display (scripts/screenshots.sh runs it under Xvfb). Fails when a
// picture is missing or of one colour.
#include "foundation/FDialogs.h"
#include "platform/FileSizeSignal.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/media/Form3D.h"
#include "viewer/ui/media/Form3DLed.h"
#include "viewer/ui/media/FormAutoMove.h"
#include "viewer/ui/media/FormAviSpeed.h"
#include "viewer/ui/media/FormIntegral.h"
#include "viewer/ui/media/FormSelCpFiles.h"
#include "viewer/ui/media/FormSelMultiFiles.h"
#include "viewer/ui/media/FormSelZipFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {

// Answers each message box at once with OK and prints it, so that an unattended run does not wait
// for a click. Text input is refused and the caller's string left as it was.
class PrintingDialogs final : public DialogService {
  public:
    int ShowDialogBox(QWidget *, int, const QString &text, const QString &caption) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return MrOk;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
};

// Compares with the top left pixel and stops at the first difference. An image without pixels
// counts as one colour.
bool OfOneColour(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

// A die on its submount under a lens-like frustum. Heights are stored
// negated, as in every results file: up is towards negative z.
const char *const SceneFile =
    "#version 5\r\nA f1\r\nScene\r\n#materials\r\n1\r\n1 Glass\r\n#end\r\n"
    "#points\r\n3\r\n0 0\r\n1 0\r\n0 1\r\n#end\r\n#blocks\r\n1\r\nID=1 B1 kind=1 mat=1 NCells=1\r\n#end\r\n"
    "#boundaries\r\n0\r\n#end\r\n#cuvette' boundaries\r\n0\r\n#end\r\n#cells\r\n1\r\n0.3 0.3 3 1 2 3\r\n#end\r\n"
    "#points_values\r\n1 T,[K]\r\n1\r\n2\r\n3\r\n#end\r\n#cells_values\r\n0\r\n#end\r\n"
    "#BOUNDARIES\r\n0\r\n#end\r\n#vectors\r\n1 x #end\r\n"
    "#3D\r\n0 0 0 0 1 1\r\n4 1\r\n"
    "8421504 -1.5 -1.5 1.5 -1.5 1.5 1.5 0.3 0 1 1 16\r\n"
    "8421504 -1.5 -1.5 1.5 1.5 -1.5 1.5 0.3 0 1 1 16\r\n"
    "255 -0.3 -0.3 0.3 -0.3 0.3 0.3 0 -0.2 1 1 16\r\n"
    "255 -0.3 -0.3 0.3 0.3 -0.3 0.3 0 -0.2 1 1 16\r\n"
    "16744448 -1 -1 1 1 -0.2 -0.6 -0.6 0.6 0.6 -1.2\r\n#END\r\n";

}  // namespace

// Returns 2 for a wrong number of arguments and 1 for missing fonts, folders or pictures. A failed
// picture only sets the status, so the remaining windows are still tried.
int main(int argc, char **argv) {
    platform::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    // Has to follow QApplication, which on Unix takes over the system's locale. With a decimal
    // comma in force, std::to_string below would write 35,000000 instead of 35.000000.
    std::setlocale(LC_NUMERIC, "C");
    // Qt would quietly substitute another font, and text widths and layouts would then differ
    // between machines.
    if (!QFontDatabase::families().contains("DejaVu Sans")) {
        std::fprintf(stderr, "The DejaVu fonts are not installed (fonts-dejavu-core).\n");
        return 1;
    }
    app.setFont(QFont("DejaVu Sans", 9));
    const QStringList arguments = app.arguments();
    // The program's own name counts, so three means two arguments given.
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: viewer_media_screenshots <output folder> <results _rtr.cgs>\n");
        return 2;
    }
    const QString output = arguments.at(1);
    const QString results = arguments.at(2);
    // Holds the work folder, the hand-made scene and the copies for the file dialogs, and is
    // deleted with its contents when main returns.
    QTemporaryDir scratch;
    const QString work = scratch.filePath("work/");
    if (!QDir().mkpath(output) || !QDir().mkpath(work)) {
        std::fprintf(stderr, "Cannot create the folders.\n");
        return 1;
    }
    viewer::InitWorkDirAt(work.toStdString(), 1);
    viewer::BsInit();
    PrintingDialogs dialogs;
    SetDialogService(&dialogs);

    int status = 0;
    // Shows a window, lets it draw, stores its picture under the given name and closes it. A
    // caller can pass its own way of taking the picture in place of grab. A window that is not
    // exposed in time is reported, but its picture is still tried.
    auto save = [&](QWidget &window, const QString &name, const std::function<QImage()> &picture = nullptr) {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "%s: the window was not shown.\n", qPrintable(name));
        // Being exposed does not mean being painted: events handled in one round can post others,
        // such as repaints, which need a further round.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        const QString file = output + "/fieldscope-" + name + ".png";
        const QImage image = picture ? picture() : window.grab().toImage();
        // Saving comes last in the chain, so an empty or single-coloured picture is not written.
        if (image.isNull() || OfOneColour(image) || !image.save(file)) {
            std::fprintf(stderr, "No picture of %s.\n", qPrintable(file));
            status = 1;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
        window.close();
    };

    // The 3D View on a small hand-made scene.
    {
        const QString sceneFile = scratch.filePath("scene.cgs");
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // it is read. Binary mode keeps the line ends as they stand in the text.
        std::ofstream(sceneFile.toStdString(), std::ios::binary) << SceneFile;
        viewer::ViewComplete view;
        view.Create(false, nullptr);
        std::string error;
        view.ReadResultsFile(sceneFile.toStdString(), "", error, false);
        viewer::TForm3D form(view, nullptr);
        form.resize(720, 540);
        save(form, "3d-view");
        view.Destroy();
    }
    // The 3D LED view of the lamp's surfaces.
    {
        viewer::ViewComplete view;
        view.Create(false, nullptr);
        std::string error;
        view.ReadResultsFile(results.toStdString(), "", error, false);
        // Categories are numbered from 1 here, which leaves 0 to mean that none is called View3D.
        int category = 0;
        for (std::size_t c = 0; c < view.categories.size(); ++c)
            if (view.categories[c].name == "View3D")
                category = int(c) + 1;
        // The order matters: the category is loaded only when the file was read and the category
        // found, and the frame only when its category loaded. An empty string from either call
        // counts as success.
        if (!error.empty() || category == 0 || !view.LoadCategory(category).empty() || !view.LoadFrame(1).empty()) {
            std::fprintf(stderr, "No three-dimensional results in %s.\n", qPrintable(results));
            status = 1;
        } else {
            std::string chosen;
            viewer::TForm3DLed form(view, chosen, nullptr);
            form.resize(860, 560);
            save(form, "3d-led");
        }
        view.Destroy();
    }
    // The integral characteristics of an LED measured at ten currents.
    {
        viewer::ViewIntegral series;
        // Ten currents from 35 to 350. At the first, u = 2.55 + 0.12 * ln 3.5 + 0.042, about
        // 2.742, and power is about 30.8, so WPEff is 30.8 / (35 * 2.742), about 0.32. The factor
        // 1 - 0.0006 * j falls from 0.979 to 0.79, which bends the efficiency curve down.
        for (int k = 1; k <= 10; ++k) {
            const double j = 35.0 * k, u = 2.55 + 0.12 * std::log(j / 10) + 0.0012 * j;
            const double power = 0.62 * j * 2.9 * (1 - 0.0006 * j) * 0.5;
            series.NextPoint();
            series.AddValue("J = " + std::to_string(j));
            series.AddValue("U = " + std::to_string(u));
            series.AddValue("OutputPower = " + std::to_string(power));
            series.AddValue("Eff = " + std::to_string(power / (j * u) * 1.1));
            series.AddValue("WPEff = " + std::to_string(power / (j * u)));
            series.AddValue("Tmax = " + std::to_string(300 + 0.11 * j));
            series.AddValue("Tav = " + std::to_string(300 + 0.08 * j));
        }
        // Runs after the last point has been added and before either window reads the series.
        series.ComputeDerived();
        viewer::TFormIntegral form(series);
        save(form, "integral");
        viewer::TFormIntegral table(series);
        // A second window on the same series, switched to its second page before it is shown,
        // gives the other picture.
        table.findChild<QTabWidget *>("PageControlMain")->setCurrentIndex(1);
        save(table, "integral-table");
    }
    {
        // Nothing presses Play here, so the step function only has to exist.
        viewer::TFormAutoMove player([](const viewer::PlayStepRequest &) { return viewer::PlayStepResult{}; },
                                     nullptr);
        save(player, "player");
        viewer::AviOptions options;
        viewer::TFormAviSpeed aviOptions(options);
        save(aviOptions, "avi-options");
    }
    // The file dialogs on a folder of copies of the results.
    {
        const QString folder = scratch.filePath("series/");
        // Creates the series folder along with the folder inside it; the copies below need the
        // first, and the second gives the dialogs a subfolder.
        QDir().mkpath(folder + "older runs");
        for (const char *name : {"led(10).cgs", "led(20).cgs", "led(30).cgs", "led(40).cgs"})
            QFile::copy(results, folder + name);
        QFile::copy(results, folder + "blue_white_rtr.cgs");
        viewer::TFormSelCpFiles seriesDialog(folder);
        save(seriesDialog, "series-files");

        viewer::TFormSelMultiFiles multi(folder);
        // The click is handled before mouseClick returns, so its effect is in place when the
        // picture is taken.
        QTest::mouseClick(multi.findChild<QPushButton *>("BitBtnAllSgsFiles"), Qt::LeftButton);
        save(multi, "multi-files");

        int code = 0;
        const QString archive = folder + "results.zip";
        // Starts from an empty archive. Its three members have different names but the same bytes,
        // and notes.txt has an ending outside the dialog's .cgs;.vf filter.
        if (zip_t *zip = zip_open(archive.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &code)) {
            for (const char *member : {"blue_white_rtr.cgs", "blue_white.vf", "notes.txt"}) {
                // Start 0 and length 0 take the whole file. libzip reads it only in zip_close, so
                // the results must stay in place until then.
                zip_source_t *source = zip_source_file(zip, results.toUtf8().constData(), 0, 0);
                zip_file_add(zip, member, source, ZIP_FL_ENC_UTF_8);
            }
            zip_close(zip);
        }
        // Built after the archive has been closed, when the finished file is on the disk.
        viewer::TFormSelZipFiles archiveDialog(".cgs;.vf", folder, work);
        auto *files = archiveDialog.findChild<QListWidget *>("ListBoxFiles");
        const QList<QListWidgetItem *> zips = files->findItems("results.zip", Qt::MatchExactly);
        // When the archive could not be made the list has no such entry, and first() on an empty
        // list is not allowed.
        if (!zips.isEmpty())
            files->setCurrentItem(zips.first());
        save(archiveDialog, "archive");
    }
    // The service points at a local object, so it is withdrawn before that object goes.
    SetDialogService(nullptr);
    return status;
}

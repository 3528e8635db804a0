// fieldscope_screenshots <output folder> <results.cgs>: opens the viewer's main
// window on the results under the offscreen platform with the DejaVu fonts and
// writes fieldscope-main.png. Fails when the file gives a message or the
// picture is missing or of one colour.
#include "foundation/FDialogs.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/tools/ToolScreenshots.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>

#include <clocale>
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
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (!QFontDatabase::families().contains("DejaVu Sans")) {
        std::fprintf(stderr, "The DejaVu fonts are not installed (fonts-dejavu-core).\n");
        return 1;
    }
    app.setFont(QFont("DejaVu Sans", 9));
    const QStringList arguments = app.arguments();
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

    int status = 0;
    {
        viewer::TFormFieldscopeDraw window;
        window.resize(1280, 800);
        window.show();
        QApplication::processEvents();
        if (!window.OpenFileByExt(arguments.at(2).toStdString()) || dialogs.shown > 0) {
            std::fprintf(stderr, "Cannot open %s.\n", qPrintable(arguments.at(2)));
            status = 1;
        }
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString file = output + "/fieldscope-main.png";
        const QImage image = window.grab().toImage();
        if (image.isNull() || OfOneColour(image) || !image.save(file)) {
            std::fprintf(stderr, "No picture of the main window in %s.\n", qPrintable(file));
            status = 1;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
        status |= viewer::WriteToolWindowScreenshots(window.View(), output) > 0;
    }
    SetDialogService(nullptr);
    return status;
}

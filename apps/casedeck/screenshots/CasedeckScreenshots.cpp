// casedeck_screenshots [output folder] [project]: opens casedeck's main window on
// the project under the offscreen platform with the DejaVu fonts and writes one
// PNG per window: casedeck-<name>.png. Fails when a picture is missing or of one
// colour. A new window joins by one entry in Shots().
#include "apps/casedeck/AboutBox.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/HostLibraries.h"
#include "outside/comm/CommExports.h"
#include "outside/functions/FunctionsExports.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

struct Context {
    HostLibraries &libraries;
    CasedeckWindow &window;
    platform::SharedLibrary functions;
    QString project;
    // A run writes its results beside the project, so it runs a copy (which
    // stays open until the end).
    std::unique_ptr<QTemporaryDir> runFolder;
};

// One picture: prepare returns the widget to grab (null: nothing to show);
// content, when given, the part of it that must show something (a tab's page);
// finish puts things back for the next one.
struct Shot {
    QString name;
    std::function<QWidget *(Context &)> prepare;
    std::function<void(Context &)> finish = [](Context &) {};
    std::function<QWidget *(Context &)> content = nullptr;
};

void Settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Events are processed until the condition holds or the time is up.
bool SettleUntil(const std::function<bool()> &condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

QString Slug(QString caption) { return caption.toLower().replace(' ', '-'); }

// The visible top-level widget that appeared since `before`.
QWidget *NewTopLevel(const std::set<QWidget *> &before) {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && !before.count(widget))
            return widget;
    return nullptr;
}

std::set<QWidget *> TopLevels() {
    const QWidgetList list = QApplication::topLevelWidgets();
    return std::set<QWidget *>(list.begin(), list.end());
}

std::vector<Shot> Shots(Context &context) {
    std::vector<Shot> shots;
    QTabWidget *tabs = context.window.Tabs();
    for (int i = 0; i < tabs->count(); ++i)
        shots.push_back({Slug(tabs->tabText(i)),
                         [i](Context &c) {
                             c.window.Tabs()->setCurrentIndex(i);
                             return static_cast<QWidget *>(&c.window);
                         },
                         [](Context &) {}, [i](Context &c) { return c.window.Tabs()->widget(i); }});
    // The Circuit page with the example's circuit on its drawing page (the
    // example opens on its per-die currents).
    shots.push_back({"circuit-editor",
                     [](Context &c) -> QWidget * {
                         QTabWidget *tabs = c.window.Tabs();
                         for (int i = 0; i < tabs->count(); ++i)
                             if (tabs->tabText(i) == "Circuit")
                                 tabs->setCurrentIndex(i);
                         auto *form = c.window.findChild<QWidget *>("TFormTest");
                         auto *pages = form ? form->findChild<QStackedWidget *>("PageControl1") : nullptr;
                         auto *drawing = form ? form->findChild<QRadioButton *>("RadioButtonCircuit") : nullptr;
                         if (!pages || !drawing)
                             return nullptr;
                         drawing->setChecked(true);
                         pages->setCurrentIndex(0);
                         return &c.window;
                     },
                     [](Context &c) {
                         auto *form = c.window.findChild<QWidget *>("TFormTest");
                         if (auto *pages = form ? form->findChild<QStackedWidget *>("PageControl1") : nullptr)
                             pages->setCurrentIndex(1);
                         if (auto *current = form ? form->findChild<QRadioButton *>("RadioButtonCurrent") : nullptr)
                             current->setChecked(true);
                     }});
    // The Solver page during a run of the example copy, with its progress.
    shots.push_back({"solver-run",
                     [](Context &c) -> QWidget * {
                         c.runFolder = std::make_unique<QTemporaryDir>();
                         const QString copy = c.runFolder->filePath("blue_white.kvr");
                         if (!c.runFolder->isValid() || !QFile::copy(c.project, copy) ||
                             !c.window.OpenProjectFile(copy))
                             return nullptr;
                         QTabWidget *tabs = c.window.Tabs();
                         for (int i = 0; i < tabs->count(); ++i)
                             if (tabs->tabText(i) == "Solver")
                                 tabs->setCurrentIndex(i);
                         auto *page = c.window.findChild<QWidget *>("SolverPage");
                         auto *rays = page ? page->findChild<QLineEdit *>("Nray") : nullptr;
                         auto *run = page ? page->findChild<QPushButton *>("ButtonRun") : nullptr;
                         auto *progress = page ? page->findChild<QProgressBar *>("ProgressBar") : nullptr;
                         if (!rays || !run || !progress)
                             return nullptr;
                         rays->setText("10000000");
                         run->click();
                         if (!SettleUntil([&] { return progress->value() >= 30 || run->isEnabled(); }, 300000) ||
                             run->isEnabled())
                             return nullptr;
                         return &c.window;
                     },
                     [](Context &c) {
                         auto *page = c.window.findChild<QWidget *>("SolverPage");
                         auto *stop = page ? page->findChild<QPushButton *>("ButtonStop") : nullptr;
                         auto *run = page ? page->findChild<QPushButton *>("ButtonRun") : nullptr;
                         if (stop && run) {
                             stop->click();
                             SettleUntil([&] { return run->isEnabled(); }, 60000);
                         }
                     }});
    // The circuit's element dialog on the example's resistor (after the run: closing
    // it counts a change): it is modal, so its picture is taken while it is open
    // and shown in a label of its own.
    shots.push_back({"circuit-element",
                     [](Context &c) -> QWidget * {
                         auto *form = c.window.findChild<QWidget *>("TFormTest");
                         auto *list = form ? form->findChild<QListWidget *>("ListBox1") : nullptr;
                         if (!list || list->findItems("R=", Qt::MatchContains).isEmpty())
                             return nullptr;
                         QListWidgetItem *item = list->findItems("R=", Qt::MatchContains).first();
                         list->setCurrentItem(item);
                         auto *picture = new QLabel;
                         picture->setObjectName("ElementPicture");
                         picture->setAttribute(Qt::WA_DeleteOnClose);
                         QTimer::singleShot(0, [picture] {
                             QWidget *dialog = QApplication::activeModalWidget();
                             if (!dialog)
                                 return;
                             Settle();
                             picture->setPixmap(dialog->grab());
                             if (auto *cancel = dialog->findChild<QPushButton *>("BitBtn4"))
                                 cancel->click();
                         });
                         emit list->itemDoubleClicked(item);
                         if (picture->pixmap().isNull()) {
                             delete picture;
                             return nullptr;
                         }
                         picture->resize(picture->pixmap().size());
                         picture->show();
                         return picture;
                     },
                     [](Context &) {
                         for (QWidget *widget : QApplication::topLevelWidgets())
                             if (widget->objectName() == "ElementPicture")
                                 widget->close();
                     }});
    // The circuit's colours dialog.
    shots.push_back({"circuit-colors",
                     [](Context &c) -> QWidget * {
                         auto *form = c.window.findChild<QWidget *>("TFormTest");
                         auto *button = form ? form->findChild<QPushButton *>("BitBtn8") : nullptr;
                         if (!button)
                             return nullptr;
                         button->click();
                         return form->findChild<QWidget *>("TFormColor");
                     },
                     [](Context &c) {
                         if (auto *dialog = c.window.findChild<QWidget *>("TFormColor"))
                             dialog->close();
                     }});
    shots.push_back({"functions",
                     [](Context &c) -> QWidget * {
                         auto show = c.functions.Function<FnShowFuncEditorFn>("FnShowFuncEditor");
                         if (!show)
                             return nullptr;
                         const std::set<QWidget *> before = TopLevels();
                         show(&c.window);
                         Settle();
                         return NewTopLevel(before);
                     },
                     [](Context &c) {
                         if (auto close = c.functions.Function<FnCloseFuncEditorFn>("FnCloseFuncEditor"))
                             close();
                     }});
    shots.push_back({"wait-panel",
                     [](Context &c) -> QWidget * {
                         c.window.Tabs()->setCurrentIndex(0);
                         auto show = c.libraries.comm.Function<CmShowWaitPanelFn>("CmShowWaitPanel");
                         if (!show || !show(u"Please wait..."))
                             return nullptr;
                         return &c.window;
                     },
                     [](Context &c) {
                         if (auto hide = c.libraries.comm.Function<CmHideWaitPanelFn>("CmHideWaitPanel"))
                             hide();
                     }});
    shots.push_back({"about", [](Context &c) -> QWidget * {
                         auto *box = new AboutBox(&c.window, c.libraries);
                         box->setAttribute(Qt::WA_DeleteOnClose);
                         box->show();
                         return box;
                     },
                     [](Context &) {
                         for (QWidget *widget : QApplication::topLevelWidgets())
                             if (widget->objectName() == "AboutBox")
                                 widget->close();
                     }});
    return shots;
}

bool OfOneColour(const QImage &image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Text metrics that do not change between machines.
    if (!QFontDatabase::families().contains("DejaVu Sans")) {
        std::fprintf(stderr, "The DejaVu fonts are not installed (fonts-dejavu-core).\n");
        return 1;
    }
    app.setFont(QFont("DejaVu Sans", 9));

    const QStringList arguments = app.arguments();
    const QString output = arguments.size() > 1 ? arguments.at(1) : "screenshots";
    const QString project =
        arguments.size() > 2 ? arguments.at(2) : LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";
    if (!QDir().mkpath(output)) {
        std::fprintf(stderr, "Cannot create %s.\n", qPrintable(output));
        return 1;
    }

    HostLibraries libraries;
    std::string error;
    if (!libraries.Load(platform::ExecutableFolder(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        CasedeckWindow window(libraries);
        window.resize(1200, 800);
        window.show();
        if (!window.OpenProjectFile(project)) {
            std::fprintf(stderr, "Cannot open %s.\n", qPrintable(project));
            status = 1;
        }
        Context context{libraries, window, {}, project, {}};
        context.functions.LoadFromFolder(libraries.folder, "Functions");
        for (const Shot &shot : Shots(context)) {
            const QString file = output + "/casedeck-" + shot.name + ".png";
            QWidget *widget = shot.prepare(context);
            Settle();
            const QImage image = widget ? widget->grab().toImage() : QImage();
            QWidget *content = widget && shot.content ? shot.content(context) : widget;
            if (image.isNull()) {
                std::fprintf(stderr, "%s: nothing to show.\n", qPrintable(file));
                status = 1;
            } else if (!image.save(file)) {
                std::fprintf(stderr, "Cannot write %s.\n", qPrintable(file));
                status = 1;
            } else if (content != widget && content->findChildren<QWidget *>().isEmpty()) {
                // The page's library made no window of its own (its forms are not built yet):
                // an empty tab, not a fault of the shell.
                std::printf("%s (its library shows no page window)\n", qPrintable(file));
            } else if (OfOneColour(content == widget ? image : content->grab().toImage())) {
                // Kept for a look, but a blank window is a fault.
                std::fprintf(stderr, "%s: the picture is of one colour.\n", qPrintable(file));
                status = 1;
            } else {
                std::printf("%s\n", qPrintable(file));
            }
            shot.finish(context);
            Settle();
        }
        // Nothing of the screenshots is kept: leave without asking to save.
        window.hide();
    }
    return status;
}

/*
 * Opens the tool windows one after another, puts sample data in them and saves each as a PNG file,
 * counting the failures. Windows are opened mostly through the main window's own actions and
 * buttons, so the pictures show what a user would get. The steps share one view model and build on
 * each other: added variables and probes stay, and later steps switch the category and the open
 * file, so their order matters. A window that did not open is passed on as null and counted as a
 * failure.
 */
#include "viewer/ui/tools/ToolScreenshots.h"

#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/DrawProc.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/tools/FBounds.h"
#include "viewer/ui/tools/Probe2d.h"
#include "viewer/ui/tools/RegisterTools.h"
#include "viewer/ui/tools/VectorProbeScreenshots.h"
#include "viewer/ui/tools/Watch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
#include <cstdio>

namespace viewer {

namespace tool_screenshots {

// Several rounds of events let queued layout and paint work finish before the grab. A null window
// gives a null image and ends in the same error message as a failed save. Paths written go to
// standard output, errors to standard error.
bool Save(QWidget *window, const QString &folder, const char *name) {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString file = folder + "/fieldscope-" + name + ".png";
    const QImage image = window != nullptr ? window->grab().toImage() : QImage();
    if (image.isNull() || !image.save(file)) {
        std::fprintf(stderr, "No picture of %s in %s.\n", name, qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// Returns whatever window is open for this tool afterwards: null if the action is missing, is
// disabled or opened nothing.
QWidget *Command(TFormFieldscopeDraw &main, const char *action, ViewerTool which) {
    main.InspectScreen(1);
    if (auto *command = main.findChild<QAction *>(action))
        command->trigger();
    QApplication::processEvents();
    return OpenedToolWindow(which);
}

}  // namespace tool_screenshots

using tool_screenshots::Command;
using tool_screenshots::Save;

namespace {

// The materials window over the materials picture it shows, "Silicone"
// marked: the main window's picture with the tool window laid on it where a
// user would keep it, at the picture's upper right.
bool SaveMaterialsOverPicture(TFormFieldscopeDraw &main, const QString &folder) {
    auto *button = main.findChild<QToolButton *>("SpeedButtonMatColors");
    // A missing or disabled button is reported through Save with no window, so it counts as a
    // failed picture.
    if (button == nullptr || !button->isEnabled())
        return Save(nullptr, folder, "materials");
    // The reference vector's frame would lie under the window.
    auto *refVector = main.findChild<QToolButton *>("SpeedButtonVectScale");
    // Remembered so that the frame is clicked away only if it was on, and brought back at the end.
    const bool refVectorShown = refVector != nullptr && refVector->isChecked();
    if (refVectorShown)
        refVector->click();
    button->click();
    QWidget *materials = OpenedToolWindow(ViewerTool::MaterialColors);
    if (materials == nullptr)
        return Save(nullptr, folder, "materials");
    auto *list = materials->findChild<QListWidget *>("ListBoxMaterials");
    if (const QList<QListWidgetItem *> found = list->findItems("Silicone", Qt::MatchExactly); !found.isEmpty())
        list->setCurrentItem(found[0]);
    // A click toggles the box, so it is clicked only when not yet checked.
    if (auto *mark = materials->findChild<QCheckBox *>("CheckBoxMarkSelected"); !mark->isChecked())
        mark->click();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The tool window is a top-level window of its own and is not part of the main window's grab,
    // so it is grabbed separately and painted in below.
    QImage picture = main.grab().toImage();
    const QWidget *box = main.findChild<QWidget *>("PaintBoxMain");
    const QImage tool = materials->grab().toImage();
    if (box != nullptr && !tool.isNull()) {
        // The window with a plain title bar, as the desktop would frame it.
        const int titleHeight = main.fontMetrics().height() + 8;
        // The window keeps 12 pixels from the picture's right and top edges. With a picture 800
        // wide and a tool 300 wide, x is 800 - 300 - 12 = 488 in the picture, then mapped to the
        // main window.
        const QPoint corner = box->mapTo(&main, QPoint(box->width() - tool.width() - 12, 12));
        const QRect title(corner, QSize(tool.width(), titleHeight));
        QPainter painter(&picture);
        painter.fillRect(title, QColor(214, 219, 226));
        painter.setPen(Qt::black);
        painter.drawText(title.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, materials->windowTitle());
        // QRect's bottom is its last row, not the one after it. A title 24 high starting at row 12
        // ends at row 35, so the added 1 puts the tool at row 36, with no overlap.
        painter.drawImage(title.bottomLeft() + QPoint(0, 1), tool);
        painter.setPen(QColor(90, 90, 90));
        // drawRect's right and bottom lines fall one pixel beyond the rectangle's size. Moving the
        // top left corner out by one puts the frame just outside the window on its four sides.
        painter.drawRect(QRect(corner, QSize(tool.width(), titleHeight + tool.height())).adjusted(-1, -1, 0, 0));
    }
    const QString file = folder + "/fieldscope-materials.png";
    const bool saved = picture.save(file);
    if (saved)
        std::printf("%s\n", qPrintable(file));
    else
        std::fprintf(stderr, "No picture of materials in %s.\n", qPrintable(file));
    // Closed before the reference vector comes back, so the main window is left without the
    // materials window.
    CloseToolWindow(ViewerTool::MaterialColors);
    if (refVectorShown)
        refVector->click();
    return saved;
}

}  // namespace

int WriteToolWindowScreenshots(TFormFieldscopeDraw &main, const QString &folder) {
    // Must come first: the windows below are opened through the registry this fills.
    RegisterToolsWindows();
    ViewComplete &view = main.View();
    int failed = 0;

    QWidget *params = Command(main, "MenuItemParams", ViewerTool::DisplayParameters);
    if (params)
        params->findChild<QToolButton *>("SpeedButtonSpectr")->setChecked(true);
    // Save returns true on success, so the negation adds 1 for each failure and 0 otherwise.
    failed += !Save(params, folder, "flood-options");
    CloseToolWindow(ViewerTool::DisplayParameters);

    QWidget *contours = Command(main, "MenuItemIzolines", ViewerTool::Contours);
    if (contours)
        contours->findChild<QPushButton *>("BitBtnFillValues")->click();
    failed += !Save(contours, folder, "contours");
    CloseToolWindow(ViewerTool::Contours);

    // The calculator with one variable: twice the first one.
    const std::string first = LeadingName(view.VariableName(1));
    // For a first variable T the definition reads "T_2 = T * 2". An error is printed but not
    // counted; the window is still saved.
    const std::string error = view.AddUserVariable(first + "_2 = " + first + " * 2");
    if (!error.empty())
        std::fprintf(stderr, "%s\n", error.c_str());
    failed += !Save(Command(main, "MenuItemCalculator", ViewerTool::UserVariables), folder,
                    "user-variables");
    CloseToolWindow(ViewerTool::UserVariables);

    if (auto *button = main.findChild<QToolButton *>("SpeedButtonOpenWatch"))
        button->click();
    auto *watch = static_cast<TFormWatch *>(OpenedToolWindow(ViewerTool::Watch));
    // The values are set directly, as no pointer moves over the picture here. With no cells the
    // window is saved without them.
    if (watch != nullptr && view.NCells() > 0)
        watch->DisplayVariables(0, view.cells[0].cx, view.cells[0].cy);
    failed += !Save(watch, folder, "watch");
    CloseToolWindow(ViewerTool::Watch);

    // The example's results carry no boundary tables: a made-up one along the lens.
    BoundsDataItemType lens;
    lens.name = "Lens surface";
    lens.caption = "Temperature and flux along the outer surface";
    lens.columns = 4;
    lens.rows = 25;
    lens.columnNames = {"X", "Y", "T", "Flux"};
    // The angle runs from 0 to a quarter turn in 24 steps on a circle of radius 5. Row 0 gives X
    // 0, Y 5, T 335, Flux 0; row 12, at 45 degrees, has the peak Flux 40; row 24 gives X 5, Y 0, T
    // 320 and Flux back near 0. Values are stored row by row, in the order of the column names,
    // 100 in total.
    for (int r = 0; r < lens.rows; ++r) {
        const double a = r * 3.14159265358979 / 2 / (lens.rows - 1);
        lens.values.insert(lens.values.end(),
                           {5 * std::sin(a), 5 * std::cos(a), 320 + 15 * std::cos(a), 40 * std::sin(2 * a)});
    }
    view.boundsData.push_back(lens);
    // The selection counts from 1, so the new size is the number of the table just added.
    view.selectedBoundsData = int(view.boundsData.size());
    QWidget *bounds = ShowToolWindow(ViewerTool::BoundaryValues, main);
    if (bounds)
        bounds->findChild<QComboBox *>("ComboBoxVariable")->setCurrentIndex(2);
    failed += !Save(bounds, folder, "bounds");
    CloseToolWindow(ViewerTool::BoundaryValues);
    // Taken out after the window is closed, so the window never shows a table that is gone.
    view.boundsData.pop_back();

    // The point probe with one probe at the first cell's centre.
    if (view.NCells() > 0)
        view.AddPointProbe(SideRight, view.cells[0].cx, view.cells[0].cy);
    failed += !Save(Command(main, "MenuItemPointProbe", ViewerTool::PointProbe), folder, "point-probe");
    CloseToolWindow(ViewerTool::PointProbe);
    // This returns a count of failures, so it is added as it is, without the negation used for
    // Save.
    failed += WriteVectorProbeScreenshots(main, folder);

    // The 2D probe with a rectangle fixed on the picture.
    auto *probe2d = static_cast<TFormProbe2d *>(Command(main, "MenuItemProbe2d", ViewerTool::Probe2d));
    // Plays a user's gesture: press, drag by 60 by 40 pixels, then a double click at the far
    // corner to fix the rectangle. With the axis at pixel 400 it spans 520 to 580 across and 200
    // to 240 down.
    if (probe2d != nullptr) {
        const int x = view.axisPixel + 120, y = 200;
        probe2d->MouseProc(MouseTools::Start, x, y);
        probe2d->MouseProc(MouseTools::Drag, x + 60, y + 40);
        probe2d->MouseProc(MouseTools::DoubleClick, x + 60, y + 40);
        for (const char *name : {"EditDx", "EditDy"})
            if (auto *edit = probe2d->findChild<QLineEdit *>(name))
                edit->setText("0.05");
    }
    failed += !Save(probe2d, folder, "2d-probe");
    CloseToolWindow(ViewerTool::Probe2d);

    // The radiation pattern on the far-field picture.
    if (auto *categories = main.findChild<QComboBox *>("ComboBoxCategoria")) {
        // findText gives -1 when no entry matches; the current category then stays and the picture
        // is still attempted.
        const int farField = categories->findText("Far-Field Region", Qt::MatchContains);
        if (farField >= 0)
            categories->setCurrentIndex(farField);
    }
    // Gives the change of category time to reach the picture before the window is opened.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    failed += !Save(Command(main, "MenuItemRadiationPattern", ViewerTool::RadiationPattern), folder,
                    "radiation-pattern");
    CloseToolWindow(ViewerTool::RadiationPattern);

    // The trace probes along the temperature gradient of the heat results
    // beside these, one probe with its trace.
    const QString heat = QString::fromStdString(main.CurrentFile()).replace("_rtr.cgs", "_nst.cgs");
    if (QFileInfo::exists(heat))
        main.OpenAnyCgsFile(heat.toStdString());
    // Pairs are numbered from 1 while the vector is indexed from 0, hence p - 1 for the lookup and
    // p for the selection.
    for (int p = 1; p <= int(view.vectorPairs.size()); ++p)
        if (view.vectorPairs[std::size_t(p - 1)].first == "dTdx")
            view.SetActivePair(p);
    if (view.activePair > 0 && view.NCells() > 0) {
        // The lengths are computed before magnitudes is read, and the list can still be empty
        // afterwards, in which case no probe is added.
        view.ComputeLengths();
        if (!view.magnitudes.empty()) {
            // The cell numbers in magnitudes count from 1, so cell 1 is cells[0].
            const CellItemType &start = view.cells[std::size_t(view.magnitudes.front().cell - 1)];
            view.CountTraceProbe(view.AddTraceProbe(start.cx, start.cy), false);
        }
    }
    failed += !Save(Command(main, "MenuItemTraceProbe", ViewerTool::TraceProbe), folder, "trace-probe");
    CloseToolWindow(ViewerTool::TraceProbe);
    // Comes last because it closes and reopens parts of the main window's own display, and it
    // saves its composed picture itself.
    failed += !SaveMaterialsOverPicture(main, folder);
    return failed;
}

}  // namespace viewer

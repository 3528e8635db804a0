// casedeck_screenshots [output folder] [project]: opens casedeck's main window on
// the project under the offscreen platform with the DejaVu fonts and writes one
// PNG per window: casedeck-<name>.png. Fails when a picture is missing or of one
// colour. A new window joins by one entry in Shots().
#include "apps/casedeck/AboutBox.h"
#include "platform/FileSizeSignal.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/HostLibraries.h"
#include "outside/comm/CommExports.h"
#include "outside/dialog/DialogExports.h"
#include "outside/functions/FunctionsExports.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QAbstractButton>
#include <QTimer>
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

// Handed to the callbacks of each shot, which all work on the same window one after another. The
// two references must outlive it; main declares the context after the libraries and the window, so
// it is destroyed before them.
struct Context {
    HostLibraries &libraries;
    CasedeckWindow &window;
    // Loaded by main without a test of the result. The "functions" shot finds out for itself: it
    // asks for the export and gives up when it gets null.
    platform::SharedLibrary functions;
    // The path as given to main. "solver-run" copies this file and "phosphor-import" types it into
    // a file dialog, so it keeps naming the original project even after the window has moved on to
    // the copy.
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
    // The returned widget may be the whole host window, a tool window or a label made for the
    // purpose. It has to stay alive until finish, because main grabs it after prepare has
    // returned.
    std::function<QWidget *(Context &)> prepare;
    // Runs after the shot whatever came of it, also when prepare returned null halfway. It
    // therefore has to look up its widgets again and cope with a window that was not opened or a
    // button that was not pressed.
    std::function<void(Context &)> finish = [](Context &) {};
    std::function<QWidget *(Context &)> content = nullptr;
    // The file's name without ".png" when it is not "casedeck-" and the name.
    QString file = {};
    // For a modal window: the picture, taken while it runs (prepare is not called).
    std::function<QImage(Context &)> capture = nullptr;
};

// Five passes and not one, because handling an event can post further ones: showing a window leads
// to a layout, and the layout to a paint. It does not wait for timers that are not yet due;
// SettleUntil does that.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Events are processed until the condition holds or the time is up.
bool SettleUntil(const std::function<bool()> &condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds at once. A
    // condition that is constantly false turns the call into a plain wait: with 300 the event loop
    // runs for a little over 300 ms and the result is false.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // One pass can last longer than 50 ms when a handler is slow or opens a nested event loop,
        // and the clock is not read meanwhile. The timeout is thus the least time before giving
        // up, not the most.
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Turns a tab caption into part of a file name: "My Page" gives "my-page". Spaces are the one sign
// replaced; the rest is only put in lower case.
QString Slug(QString caption) { return caption.toLower().replace(' ', '-'); }

// The visible top-level widget that appeared since `before`.
QWidget *NewTopLevel(const std::set<QWidget *> &before) {
    // TopLevels also lists hidden widgets, so a window that was built earlier and is merely shown
    // again counts as old and is not found here. If several new windows are visible, the first in
    // Qt's list is taken.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && !before.count(widget))
            return widget;
    return nullptr;
}

// A snapshot to take just before the click that opens a window. NewTopLevel compares the addresses
// in it and does not follow them, so a widget deleted in between does no harm.
std::set<QWidget *> TopLevels() {
    const QWidgetList list = QApplication::topLevelWidgets();
    return std::set<QWidget *>(list.begin(), list.end());
}

// ---- The geometry editor inside its pages ----

QWidget *ShowTab(Context &c, const QString &caption) {
    // The caption must match exactly. The events of the tab change are run before the page is
    // returned, so that a caller can go on to search it for its children.
    QTabWidget *tabs = c.window.Tabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption) {
            tabs->setCurrentIndex(i);
            Settle();
            return tabs->widget(i);
        }
    return nullptr;
}

// The editor's main window of the Lamp (or Dice) page, brought to the front.
QWidget *GeometryEditor(Context &c, const QString &tab = "Lamp") {
    // Selects the tab on each call, so a finish step that asks for the editor also brings its page
    // back to the front. Null when there is no such tab or the page holds no editor.
    QWidget *page = ShowTab(c, tab);
    return page ? page->findChild<QWidget *>("FormGeomMain") : nullptr;
}

// A null parent gives null, so lookups can be nested, as in Named(GeometryEditor(c), button), with
// a single test at the end. The search goes through all levels below the parent and needs both the
// object name and the type T to match.
template <typename T = QAbstractButton>
T *Named(QWidget *parent, const char *name) {
    return parent ? parent->findChild<T *>(name) : nullptr;
}

// Uses click() and not setChecked(), because click() also sends the clicked signal, which a
// handler may be waiting for. A button already in the wanted state is left alone, since a click
// would flip it.
void SetChecked(QWidget *parent, const char *name, bool on) {
    if (auto *button = Named(parent, name); button && button->isChecked() != on)
        button->click();
}

// A click of the drawing at a pixel, as the window system sends it.
void ClickDrawing(QWidget *box, QPoint at) {
    const QPoint global = box->mapToGlobal(at);
    // The move comes first and carries no button, so the drawing knows the cursor's place before
    // the press. sendEvent delivers each event before it returns, which is why the events can live
    // on the stack.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    // The last two arguments before the modifiers are the button that changed and the buttons
    // still held: the press reports the left button as held, the release reports none.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(global), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(box, &release);
    Settle();
}

// Selects one point of the lamp: clicks the points' green marks until the
// coordinate box shows the selected point.
bool SelectOneObject(QWidget *editor) {
    // Works by looking at the painted drawing, as the points are not widgets that could be found
    // by name. The coordinate box is the proof of success: it has to be empty beforehand, or the
    // first click would pass for a hit.
    auto *box = Named<QWidget>(editor, "PaintBoxGeom");
    auto *coordinates = Named<QLineEdit>(editor, "EditXY");
    if (!box || !coordinates) return false;
    SetChecked(editor, "SpeedButtonSelect", true);
    // Grabbed once, before the first click. The pixel positions stay useful only while the clicks
    // do not shift or scale the drawing. RGB32 gives pixels of a known layout to test.
    const QImage picture = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int tries = 0;
    // Samples every second pixel in both directions and keeps two pixels off the border. Both
    // loops also stop after 60 tries, so that a drawing with much green in it cannot hold up the
    // run.
    for (int y = 2; y < picture.height() - 2 && tries < 60; y += 2)
        for (int x = 2; x < picture.width() - 2 && tries < 60; x += 2)
            if (const QRgb c = picture.pixel(x, y); qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 100) {
                // Counts the matching pixels, not the sampled ones. A pixel of (0, 200, 0) gets
                // here; white, (255, 255, 255), fails on its red part and costs no try.
                ++tries;
                ClickDrawing(box, QPoint(x, y));
                if (!coordinates->text().isEmpty()) return true;
            }
    return false;
}

// The picture of the modal window that pressing the button opens; it is closed again.
QImage ModalPicture(QAbstractButton *button) {
    if (!button) return QImage();
    QImage picture;
    // Queued before the click, because click() returns only after a modal window's own event loop
    // has ended. The timer then fires inside that loop, where the window is open and can be
    // grabbed and closed.
    QTimer::singleShot(0, [&picture] {
        Settle();
        if (QWidget *modal = QApplication::activeModalWidget()) {
            picture = modal->grab().toImage();
            modal->close();
        }
    });
    button->click();
    // Needed also when the click opened no modal window: the queued function refers to the local
    // picture, so it has to run before this function returns. It then finds no modal window and
    // the picture stays null.
    Settle();
    return picture;
}

// Picks file in an open file dialog by typing its path, as a user does: a
// selectFile() is dropped while the dialog's name field has the focus.
void ChooseFile(QFileDialog *dialog, const QString &file, Qt::ConnectionType accept = Qt::AutoConnection) {
    if (auto *name = dialog->findChild<QLineEdit *>("fileNameEdit"))
        name->setText(QFileInfo(file).absoluteFilePath());
    // Called by name, since accept() is protected in QFileDialog. The default connection runs it
    // at once on the same thread; a queued one leaves it to a later pass of the event loop.
    QMetaObject::invokeMethod(dialog, "accept", accept);
}

void AddGeometryShots(std::vector<Shot> &shots) {
    // The view buttons are switched on for this picture and off again in finish, so that the shots
    // that follow do not show the grid and the numbers. The whole host window is returned, with
    // the editor inside its page.
    Shot lamp{"geometry-lamp", [](Context &c) -> QWidget * {
                  QWidget *editor = GeometryEditor(c);
                  if (!editor) return nullptr;
                  if (auto *all = Named(editor, "SpeedButtonShowAll")) all->click();
                  for (const char *name : {"SpeedButtonGrid", "SpeedButtonPointId", "SpeedButtonObjId"})
                      SetChecked(editor, name, true);
                  // A finer grid than the drawing's, so that it shows at this scale.
                  if (auto *finer = Named(editor, "SpeedButtonGridMinus"))
                      for (int i = 0; i < 3; ++i) finer->click();
                  return &c.window;
              },
              [](Context &c) {
                  QWidget *editor = GeometryEditor(c);
                  for (const char *name : {"SpeedButtonGrid", "SpeedButtonPointId", "SpeedButtonObjId"})
                      SetChecked(editor, name, false);
              }};
    // With file set, main writes "geometry-lamp.png"; left empty, the name would become
    // "casedeck-geometry-lamp.png". The other geometry shots set it for the same reason.
    lamp.file = lamp.name;
    shots.push_back(lamp);

    Shot dice{"geometry-dice", [](Context &c) -> QWidget * {
                  QWidget *editor = GeometryEditor(c, "Dice");
                  // Named passes a null editor through, so a missing Dice page needs no test
                  // before this line; the return below reports it.
                  if (auto *all = Named(editor, "SpeedButtonShowAll")) all->click();
                  return editor ? &c.window : nullptr;
              }};
    dice.file = dice.name;
    shots.push_back(dice);

    // Tool windows of the Geometry page: they open beside the host window.
    const struct {
        const char *file;
        const char *button;
    } tools[] = {{"geometry-points-list", "SpeedButtonPointsList"}, {"geometry-copy", "SpeedButtonCopySelected"}};
    for (const auto &tool : tools) {
        // Taken out of the loop entry because the lambdas run long after `tools` is gone. Copying
        // the pointer is enough: it points to a string literal, which lasts as long as the
        // program.
        const char *button = tool.button;
        Shot shot{tool.file, [button](Context &c) -> QWidget * {
                      QWidget *editor = GeometryEditor(c);
                      auto *b = Named(editor, button);
                      if (!b) return nullptr;
                      // Must stand before the click, or the new window would be in the snapshot
                      // and pass for an old one.
                      const std::set<QWidget *> before = TopLevels();
                      b->click();
                      Settle();
                      return NewTopLevel(before);
                  },
                  [button](Context &c) {
                      // Clicked only while it is still down, as another click on a released button
                      // would open the window again.
                      if (auto *b = Named(GeometryEditor(c), button); b && b->isChecked()) b->click();
                      if (auto *unselect = Named(GeometryEditor(c), "SpeedButtonUnselect")) unselect->click();
                      // Closes each visible top-level window but the host window, so that a tool
                      // window left over from this shot is not mistaken for the next one's.
                      for (QWidget *widget : QApplication::topLevelWidgets())
                          if (widget->isVisible() && widget != &c.window) widget->close();
                  }};
        shot.file = shot.name;
        shots.push_back(shot);
    }

    // The measure window appears with the first measurement between two clicks.
    Shot measure{"geometry-measure", [](Context &c) -> QWidget * {
                     QWidget *editor = GeometryEditor(c);
                     auto *b = Named(editor, "SpeedButtonMeasure");
                     auto *box = Named<QWidget>(editor, "PaintBoxGeom");
                     if (!b || !box) return nullptr;
                     const std::set<QWidget *> before = TopLevels();
                     b->click();
                     // The two points lie across the middle of the drawing, away from its borders:
                     // in a box of 500 x 400 pixels the clicks fall on (200, 240) and (300, 160).
                     ClickDrawing(box, QPoint(box->width() * 2 / 5, box->height() * 3 / 5));
                     ClickDrawing(box, QPoint(box->width() * 3 / 5, box->height() * 2 / 5));
                     return NewTopLevel(before);
                 },
                 [](Context &c) {
                     if (auto *b = Named(GeometryEditor(c), "SpeedButtonMeasure"); b && b->isChecked()) b->click();
                     for (QWidget *widget : QApplication::topLevelWidgets())
                         if (widget->isVisible() && widget != &c.window) widget->close();
                 }};
    measure.file = measure.name;
    shots.push_back(measure);

    // Modal dialogs, taken while they run.
    Shot translation{"geometry-translation", nullptr, [](Context &c) {
                         if (auto *b = Named(GeometryEditor(c), "SpeedButtonUnselect")) b->click();
                     }};
    translation.file = translation.name;
    translation.capture = [](Context &c) {
        QWidget *editor = GeometryEditor(c);
        if (!SelectOneObject(editor)) return QImage();
        return ModalPicture(Named(editor, "SpeedButtonMoveDxDy"));
    };
    shots.push_back(translation);
    Shot scale{"geometry-scale", nullptr};
    scale.file = scale.name;
    scale.capture = [](Context &c) { return ModalPicture(Named(GeometryEditor(c), "SpeedButtonScale")); };
    shots.push_back(scale);
    for (const char *name : {"options", "notes"}) {
        // Builds the button's object name from the shot's: "options" becomes "SpeedButton" + "O" +
        // "ptions", which is SpeedButtonOptions. A new name in the list works when the button
        // follows the same pattern.
        const QString button = QStringLiteral("SpeedButton") + QChar(QLatin1Char(name[0])).toUpper() +
                               QLatin1String(name + 1);
        Shot dialog{QStringLiteral("geometry-") + QLatin1String(name), nullptr};
        dialog.file = dialog.name;
        dialog.capture = [button](Context &c) {
            return ModalPicture(Named(GeometryEditor(c), button.toLatin1().constData()));
        };
        shots.push_back(dialog);
    }

    // The Blocks page's dialogs, over the lamp's materials and features.
    const struct {
        const char *file;
        // Index of the mode tab on the Blocks page that holds the button, not of the editor's
        // page.
        int tab;
        const char *button;
    } blockDialogs[] = {{"geometry-colors", 0, "BitBtnColors"}, {"geometry-shading", 1, "BitBtnSelectShading"}};
    for (const auto &dialog : blockDialogs) {
        const int tab = dialog.tab;
        const char *button = dialog.button;
        Shot shot{dialog.file, nullptr, [](Context &c) {
                      // The editor goes back to its first page, since the geometry shots use that
                      // page's buttons without selecting it themselves.
                      if (auto *pages = Named<QTabWidget>(GeometryEditor(c), "PageControl")) pages->setCurrentIndex(0);
                      Settle();
                  }};
        shot.file = shot.name;
        shot.capture = [tab, button](Context &c) {
            QWidget *editor = GeometryEditor(c);
            auto *pages = Named<QTabWidget>(editor, "PageControl");
            if (!pages) return QImage();
            // The page is switched before the mode tab inside it, with the events run after each
            // step, so that the button is on a visible page when it is clicked.
            pages->setCurrentIndex(1);
            Settle();
            if (auto *modes = Named<QTabWidget>(editor, "PageControlMode")) modes->setCurrentIndex(tab);
            Settle();
            return ModalPicture(Named(editor, button));
        };
        shots.push_back(shot);
    }
}

// ---- The Grids page and the import window ----

// The editor's pages: 0 Geometry, 1 Blocks, 2 Grids.
QWidget *EditorPage(Context &c, int index) {
    QWidget *editor = GeometryEditor(c);
    auto *pages = Named<QTabWidget>(editor, "PageControl");
    if (!pages) return nullptr;
    pages->setCurrentIndex(index);
    Settle();
    // The editor may decline or redirect a change of page, so the index is read back. A caller
    // that gets null knows the page is not the one it asked for; one that gets the editor can look
    // up any of its controls.
    if (pages->currentIndex() != index) return nullptr;
    if (auto *all = Named(editor, "SpeedButtonShowAll"); all && all->isEnabled()) all->click();
    Settle();
    return editor;
}

// Clicks the drawing on a coarse raster until the condition holds.
bool ClickUntil(QWidget *box, const std::function<bool()> &done, int step = 9) {
    // Tries the middle third of the width and the middle half of the height, row by row. In a box
    // of 600 x 400 with step 9 that is x from 200 to 398 and y from 100 to 298, at most 23 x 23 =
    // 529 clicks. The condition is tested after a click, so at least one is made even if it held
    // before.
    if (!box) return false;
    for (int y = box->height() / 4; y < box->height() * 3 / 4; y += step)
        for (int x = box->width() / 3; x < box->width() * 2 / 3; x += step) {
            ClickDrawing(box, QPoint(x, y));
            if (done()) return true;
        }
    return false;
}

void AddGridShots(std::vector<Shot> &shots) {
    // The shared way back from the Grids page: the edge mode is restored and the selection dropped
    // there, before the editor returns to its first page, because the two shots each count on
    // starting without a selection.
    const auto back = [](Context &c) {
        if (QWidget *editor = EditorPage(c, 2)) {
            if (auto *tab = Named(editor, "TabGridByEdges")) tab->click();
            if (auto *unselect = Named(editor, "SpeedButtonUnselect")) unselect->click();
        }
        EditorPage(c, 0);
    };
    // "Grid by Edges" with one edge picked: the panel shows its intervals.
    Shot edges{"geometry-grids-edges", [](Context &c) -> QWidget * {
                   QWidget *editor = EditorPage(c, 2);
                   if (!editor) return nullptr;
                   if (auto *tab = Named(editor, "TabGridByEdges")) tab->click();
                   // May be null when the field is missing. The condition below tests it again, so
                   // that the search then ends without a hit instead of reading through a null
                   // pointer.
                   auto *count = Named<QLineEdit>(editor, "EditNParts");
                   ClickUntil(Named<QWidget>(editor, "PaintBoxGrid"), [count] { return count && count->isEnabled(); });
                   return &c.window;
               },
               back};
    edges.file = edges.name;
    shots.push_back(edges);
    // "Grid by Block" with a block and one of its edges picked.
    Shot block{"geometry-grids-block", [](Context &c) -> QWidget * {
                   QWidget *editor = EditorPage(c, 2);
                   if (!editor) return nullptr;
                   if (auto *tab = Named(editor, "TabGridByBlock")) tab->click();
                   Settle();
                   auto *box = Named<QWidget>(editor, "PaintBoxGrid");
                   auto *edgesButton = Named(editor, "SpeedButtonSelectEdges");
                   auto *power = Named<QLineEdit>(editor, "EditPower");
                   // Two searches in order, since an edge can be picked only for a chosen block. A
                   // block is an area and is hit with steps of 23 pixels; an edge is a thin line
                   // and needs steps of 5. The checked edges button is taken as the sign that a
                   // block was hit.
                   if (ClickUntil(box, [edgesButton] { return edgesButton && edgesButton->isChecked(); }, 23))
                       ClickUntil(box, [power] { return power && power->isEnabled(); }, 5);
                   return &c.window;
               },
               back};
    block.file = block.name;
    shots.push_back(block);

    // The import window on a small outline, chosen through the file dialog.
    const struct {
        // Both files draw the cup outline in millimetre-sized numbers. In the DXF text the lines
        // go in pairs of group code and value: 8 is the layer, 10 and 20 the start, 11 and 21 the
        // end, so the first LINE runs from (0, 0) to (2.5, 0) on the layer OUTLINE.
        const char *file;
        const char *name;
        const char *text;
    } imports[] = {
        {"geometry-import-text", "outline.txt",
         "* cup outline (mm)\n0 0 2.5 0 2.5 1.2 1.8 1.2\n\n1.8 1.2 1.2 0.4 0 0.4\n"
         "0.6 0.4\n0 0.2 0.6 0.2\n1.2 0.4 1.2 1.2 1.8 1.2\n"},
        {"geometry-import-dxf", "outline.dxf",
         "0\nSECTION\n2\nENTITIES\n"
         "0\nLINE\n8\nOUTLINE\n10\n0.0\n20\n0.0\n11\n2.5\n21\n0.0\n"
         "0\nLINE\n8\nOUTLINE\n10\n2.5\n20\n0.0\n11\n2.5\n21\n1.2\n"
         "0\nLINE\n8\nOUTLINE\n10\n2.5\n20\n1.2\n11\n1.8\n21\n1.2\n"
         "0\nLINE\n8\nCUP\n10\n1.8\n20\n1.2\n11\n1.2\n21\n0.4\n"
         "0\nPOINT\n8\nDIE\n10\n0.6\n20\n0.4\n"
         "0\nENDSEC\n0\nEOF\n"},
    };
    for (const auto &imp : imports) {
        const QString fileName = QLatin1String(imp.name);
        const QByteArray text = imp.text;
        Shot shot{imp.file, [fileName, text](Context &c) -> QWidget * {
                      QWidget *editor = EditorPage(c, 0);
                      auto *menu = Named<QWidget>(editor, "PopupMenuDraw");
                      // The action is sought in the popup menu first and then among all actions
                      // below the editor, because an action shown in a menu need not be the menu's
                      // child.
                      QAction *import = menu ? menu->findChild<QAction *>("PopUpMenuImport") : nullptr;
                      if (!import) {
                          for (QAction *a : editor ? editor->findChildren<QAction *>() : QList<QAction *>())
                              if (a->objectName() == "PopUpMenuImport") import = a;
                      }
                      if (!import) return nullptr;
                      // Static, so that the file stays on disk after this function has returned
                      // and the import window can still read it. Both imports share the folder
                      // under different file names.
                      static QTemporaryDir folder;
                      const QString path = folder.filePath(fileName);
                      QFile file(path);
                      if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return nullptr;
                      // Closed before the action is triggered, so that the buffered bytes are in
                      // the file when the import opens it.
                      file.close();
                      // The file dialog is answered from inside its own loop.
                      QTimer::singleShot(0, [path] {
                          // The timer can fire before the file dialog has become modal, so up to 5
                          // seconds are allowed for it. A modal window of some other kind is left
                          // unanswered.
                          SettleUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
                          if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                              ChooseFile(dialog, path);
                          }
                      });
                      const std::set<QWidget *> before = TopLevels();
                      import->trigger();
                      QWidget *window = nullptr;
                      // Waits for a window with a filled list, not merely for a window, which
                      // could be grabbed while still empty. The lookup is repeated in each pass;
                      // when the time runs out, `window` holds what the last pass found, perhaps
                      // null.
                      SettleUntil([&] {
                          window = NewTopLevel(before);
                          auto *list = window ? window->findChild<QListWidget *>() : nullptr;
                          return list && list->count() > 0;
                      }, 5000);
                      return window;
                  },
                  [](Context &c) {
                      for (QWidget *widget : QApplication::topLevelWidgets())
                          if (widget->isVisible() && widget != &c.window) widget->close();
                      Settle();
                  }};
        shot.file = shot.name;
        shots.push_back(shot);
    }
}

// ---- The geometry editor's Blocks page ----

// The Blocks page of the Lamp (or Dice) editor with its tab shown.
QWidget *BlocksTab(Context &c, int tab, const QString &editorTab = "Lamp") {
    // Goes the same way as EditorPage, with the mode tab below the page as a further step: 0
    // materials, 1 features, 2 names, 3 parameters. Null when either tab control is missing, so
    // that callers need just one test.
    QWidget *editor = GeometryEditor(c, editorTab);
    auto *pages = Named<QTabWidget>(editor, "PageControl");
    if (!pages) return nullptr;
    pages->setCurrentIndex(1);
    Settle();
    if (auto *all = Named(editor, "SpeedButtonShowAll")) all->click();
    auto *modes = Named<QTabWidget>(editor, "PageControlMode");
    if (!modes) return nullptr;
    modes->setCurrentIndex(tab);
    Settle();
    return editor;
}

// The shown window of that name (each editor, lamp and dice, has its own).
QWidget *TopLevelNamed(const char *name) {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name) && widget->isVisible()) return widget;
    return nullptr;
}

// The list of parameter sets (bounds or blocks), with the item whose text holds
// `pick` clicked: its blocks or edges are selected and the parameter dialog shows them.
QWidget *ParamsList(Context &c, const QString &editorTab, const char *kind, const QString &pick) {
    // `kind` is the object name of the button that chooses between bounds and blocks. It is
    // clicked before the list is opened, so that the list is filled for that kind.
    QWidget *editor = BlocksTab(c, 3, editorTab);
    if (auto *b = Named(editor, kind)) b->click();
    auto *all = Named(editor, "BitBtnShowAllParams");
    if (!all) return nullptr;
    all->click();
    Settle();
    QWidget *list = TopLevelNamed("FormShowParams");
    auto *items = list ? list->findChild<QListWidget *>("ListBoxParams") : nullptr;
    if (!items) return nullptr;
    // The first item that holds the text is taken and the rest ignored. Without a match nothing is
    // clicked, but the list is still returned.
    for (int i = 0; i < items->count(); ++i)
        if (items->item(i)->text().contains(pick)) {
            items->setCurrentRow(i);
            // Setting the current row from code does not send itemClicked, which belongs to a real
            // mouse click, so the signal is sent by hand to make the form react.
            emit items->itemClicked(items->item(i));
            break;
        }
    Settle();
    return list;
}

void LeaveBlocksPage(Context &c, const QString &editorTab = "Lamp") {
    // Repeats because both editors can have a window of the same name open. TopLevelNamed passes
    // over hidden windows, so each hide() takes one away and the loop ends when none is left on
    // screen.
    for (const char *name : {"FormShowParams", "FormEditUserParam"})
        while (QWidget *window = TopLevelNamed(name)) window->hide();
    if (auto *pages = Named<QTabWidget>(GeometryEditor(c, editorTab), "PageControl")) pages->setCurrentIndex(0);
    Settle();
}

void AddBlocksShots(std::vector<Shot> &shots) {
    const struct {
        const char *file;
        int tab;
    } tabs[] = {{"geometry-blocks-materials", 0}, {"geometry-blocks-features", 1}, {"geometry-blocks-names", 2}};
    for (const auto &t : tabs) {
        const int tab = t.tab;
        Shot shot{t.file, [tab](Context &c) -> QWidget * { return BlocksTab(c, tab) ? &c.window : nullptr; },
                  [](Context &c) { LeaveBlocksPage(c); }};
        shot.file = shot.name;
        shots.push_back(shot);
    }
    // A material clicked into a block, not yet applied: the list greyed, Apply and
    // Cancel enabled, the prompt in the page's status line.
    Shot pending{"geometry-blocks-pending",
                 [](Context &c) -> QWidget * {
                     QWidget *editor = BlocksTab(c, 0);
                     auto *apply = editor ? Named(editor, "BitBtnApplyMaterials") : nullptr;
                     // The Apply button serves as the detector: the drawing is clicked until a
                     // click has changed a block and so enabled it. Without such a click there is
                     // nothing pending to show and the shot fails.
                     if (!apply || !ClickUntil(Named<QWidget>(editor, "PaintBoxTransport"),
                                               [apply] { return apply->isEnabled(); }))
                         return nullptr;
                     return &c.window;
                 },
                 [](Context &c) {
                     // Cancelled before the page is left, so that the trial material is not
                     // carried into the shots that follow.
                     if (QWidget *editor = GeometryEditor(c))
                         if (auto *cancel = Named(editor, "BitBtnCancelMaterials")) cancel->click();
                     LeaveBlocksPage(c);
                 }};
    pending.file = pending.name;
    shots.push_back(pending);
    Shot list{"geometry-blocks-params-list",
              [](Context &c) -> QWidget * {
                  return ParamsList(c, "Lamp", "SpeedButtonParamBounds", QStringLiteral("Mirror"));
              },
              [](Context &c) { LeaveBlocksPage(c); }};
    list.file = list.name;
    shots.push_back(list);
    // The lamp's bound page in the parameter dialog, over the cup's mirror walls.
    Shot bounds{"geometry-blocks-bounds",
                [](Context &c) -> QWidget * {
                    // The list has to be opened and clicked first, as that is what fills the
                    // parameter dialog. It is then hidden, and the dialog alone is returned for
                    // the picture.
                    if (!ParamsList(c, "Lamp", "SpeedButtonParamBounds", QStringLiteral("Mirror"))) return nullptr;
                    if (QWidget *list = TopLevelNamed("FormShowParams")) list->hide();
                    return TopLevelNamed("FormEditUserParam");
                },
                [](Context &c) { LeaveBlocksPage(c); }};
    bounds.file = bounds.name;
    shots.push_back(bounds);
    // The dice editor's block parameters (free lines), over its blocks without any.
    Shot dice{"geometry-blocks-dice",
              [](Context &c) -> QWidget * {
                  // The Dice editor is named here and in finish alike. With the default in finish,
                  // the Lamp editor would be set back to its first page and the Dice editor left
                  // on Blocks.
                  if (!ParamsList(c, "Dice", "SpeedButtonParamBlocks", QStringLiteral("<No Parameters>")))
                      return nullptr;
                  if (QWidget *list = TopLevelNamed("FormShowParams")) list->hide();
                  return TopLevelNamed("FormEditUserParam");
              },
              [](Context &c) { LeaveBlocksPage(c, "Dice"); }};
    dice.file = dice.name;
    shots.push_back(dice);
}

// The phosphor library's pages, found in the window once their tab was shown.
QWidget *ShowTab(Context &c, const QString &caption, const char *pageName) {
    // Differs from the form with two arguments in its search: the page is sought by object name in
    // the whole window, not taken from the tab. A caption that matches no tab leaves the current
    // tab as it is.
    QTabWidget *tabs = c.window.Tabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption)
            tabs->setCurrentIndex(i);
    Settle();
    return c.window.findChild<QWidget *>(pageName);
}

// A modal dialog of a library cannot be grabbed after its opener returns: the
// picture is taken from inside its own event loop, the dialog closed, and the
// picture shown in a window of its own. A file dialog on the way is answered
// with `file`. Any other box, or one that stays too long, is closed, so that a
// nested loop never keeps the program waiting.
QWidget *GrabModal(const std::function<void()> &open, const QString &dialogName, const QString &file = {}) {
    // Static, so that the waiting condition further down can read it without capturing anything.
    // It is cleared at the start of each call, otherwise the previous dialog's picture would end
    // the wait at once.
    static QPixmap picture;
    picture = QPixmap();
    QElapsedTimer waited;
    waited.start();
    bool answered = false;
    // A repeating timer and not a single shot as in ModalPicture, because other windows can come
    // before the wanted one: an import first asks for a file and opens its own dialog afterwards.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal->objectName() == dialogName) {
            Settle();
            picture = modal->grab();
            modal->close();
        } else if (auto *files = qobject_cast<QFileDialog *>(modal); files && !file.isEmpty() && !answered) {
            // Set before the dialog accepts, because the accept is queued and the poll may see the
            // same file dialog again first. Without it the path would be typed and accepted twice.
            answered = true;
            // Answered from the event loop, not from inside this handler: a box the
            // file dialog might raise would otherwise block the poll that closes it.
            ChooseFile(files, file, Qt::QueuedConnection);
        } else if (waited.elapsed() > 10000) {
            // The time counts from the start of the call, not from the appearance of the box. It
            // has to end here: while a modal loop runs inside processEvents, SettleUntil cannot
            // look at its own 20 second limit, so closing the box is what gives control back.
            std::fprintf(stderr, "Closing the unexpected window %s.\n", qPrintable(modal->objectName()));
            modal->close();
        }
    });
    poll.start();
    // Opened from the event loop once the poll is running. The call may block inside a modal loop,
    // and the poll is then the one part of this function that still acts.
    QTimer::singleShot(0, open);
    SettleUntil([] { return !picture.isNull(); }, 20000);
    poll.stop();
    if (picture.isNull())
        return nullptr;
    // Carries the picture of a dialog that is already closed, so that main can grab it like any
    // other window. CloseGrabbed finds it by its object name, and closing also deletes it.
    auto *shown = new QLabel;
    shown->setObjectName("GrabbedDialog");
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setPixmap(picture);
    shown->show();
    return shown;
}

void CloseGrabbed(Context &) {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "GrabbedDialog")
            widget->close();
}

// Clicks a navigation item of the phosphor page, as the user picks a property.
void PickProperty(QWidget *page, const char *list, int row) {
    // item() gives null for a row beyond the end, so a shorter list is skipped. As in ParamsList,
    // itemClicked is sent by hand because setting the row does not send it.
    auto *widget = page->findChild<QListWidget *>(list);
    if (!widget || !widget->item(row))
        return;
    widget->setCurrentRow(row);
    emit widget->itemClicked(widget->item(row));
}

void AddPhosphorShots(std::vector<Shot> &shots) {
    struct Property {
        const char *name, *list;
        int row;
        int mode;  // scattering pattern: 0 polar, 1 general
    };
    // Mode -1 leaves the scattering mode alone. The two pattern entries pick the same list row, 3,
    // and differ in the radio button pressed afterwards: 0 for polar, 1 for general.
    static const Property properties[] = {
        {"concentration", "ListBoxParameters", 0, -1},  {"size-distribution", "ListBoxParameters", 1, -1},
        {"particle-index", "ListBoxParameters", 2, -1}, {"emission-spectrum", "ListBoxOptical", 0, -1},
        {"absorption-coefficient", "ListBoxOptical", 1, -1}, {"quantum-efficiency", "ListBoxOptical", 2, -1},
        {"matrix-index", "ListBoxConversion", 0, -1},   {"effective-index", "ListBoxConversion", 1, -1},
        {"scattering-cross-section", "ListBoxScattering", 0, -1},
        {"absorption-cross-section", "ListBoxScattering", 1, -1},
        {"asymmetry-factor", "ListBoxScattering", 2, -1}, {"pattern-polar", "ListBoxScattering", 3, 0},
        {"pattern-general", "ListBoxScattering", 3, 1}};
    // Shared through a pointer because each shot keeps its own copy of the lambda; a bool captured
    // by value would be a separate flag in each. It makes the Apply click happen once, in the
    // first shot that finds the page.
    auto built = std::make_shared<bool>(false);
    for (const Property &property : properties)
        shots.push_back({QString("phosphor-") + property.name, [property, built](Context &c) -> QWidget * {
                             QWidget *page = ShowTab(c, "Phosphor", "Form_Phosphor");
                             if (!page)
                                 return nullptr;
                             if (!*built) {
                                 if (auto *all = page->findChild<QPushButton *>("BitBtnApplyPhosphor"))
                                     all->click();
                                 *built = true;
                             }
                             PickProperty(page, property.list, property.row);
                             // value() gives null for an index beyond the last radio button, so a
                             // missing mode is passed over rather than read out of range.
                             if (property.mode >= 0)
                                 if (auto *mode = page->findChild<QGroupBox *>("RadioGroupMode"))
                                     if (auto *button = mode->findChildren<QRadioButton *>().value(property.mode))
                                         button->click();
                             // The polar chart is shown on a logarithmic radius, where the forward
                             // peak of large particles leaves the rest of the pattern visible.
                             if (property.mode == 0)
                                 if (auto *logarithmic = page->findChild<QAction *>("PopMenuChartLogariphic"))
                                     logarithmic->trigger();
                             // The charts refit their axes on a 100 ms timer after a change.
                             SettleUntil([] { return false; }, 300);
                             return &c.window;
                         }});
    shots.push_back({"phosphor-chart-settings",
                     [](Context &c) -> QWidget * {
                         QWidget *page = ShowTab(c, "Phosphor", "Form_Phosphor");
                         if (!page)
                             return nullptr;
                         PickProperty(page, "ListBoxOptical", 0);
                         // Object names are compared letter by letter, so this spelling has to
                         // match the one the page gives its action.
                         auto *settings = page->findChild<QAction *>("PopMemuChartSettings");
                         return settings ? GrabModal([settings] { settings->trigger(); }, "FormChartSett") : nullptr;
                     },
                     CloseGrabbed});
    shots.push_back({"phosphor-name-input",
                     [](Context &c) -> QWidget * {
                         QWidget *page = ShowTab(c, "Phosphor", "Form_Phosphor");
                         auto *add = page ? page->findChild<QPushButton *>("BitBtnPhosphNew") : nullptr;
                         return add ? GrabModal([add] { add->click(); }, "FormInput") : nullptr;
                     },
                     CloseGrabbed});
    // The import dialog offering the example's own phosphors, closed without importing.
    shots.push_back({"phosphor-import",
                     [](Context &c) -> QWidget * {
                         QWidget *page = ShowTab(c, "Phosphor", "Form_Phosphor");
                         auto *import = page ? page->findChild<QAction *>("PopItemListImport") : nullptr;
                         // The project's path is the answer to the file dialog that comes first;
                         // GrabModal then goes on polling until FormImp itself is the modal
                         // window.
                         return import ? GrabModal([import] { import->trigger(); }, "FormImp", c.project) : nullptr;
                     },
                     CloseGrabbed});
    static const char *const ResultTabs[] = {"spectrum", "pattern", "extinction-length"};
    // Works like `built` above, with one difference: it is set after the run was started, so if a
    // control was missing the next tab's shot tries again.
    auto tested = std::make_shared<bool>(false);
    for (int tab = 0; tab < 3; ++tab)
        shots.push_back({QString("conversion-") + ResultTabs[tab], [tab, tested](Context &c) -> QWidget * {
                             QWidget *page = ShowTab(c, "Conversion", "Form_Conversion");
                             if (!page)
                                 return nullptr;
                             if (!*tested) {
                                 auto *rays = page->findChild<QLineEdit *>("NRays");
                                 auto *run = page->findChild<QPushButton *>("BitBtnTestRun");
                                 if (!rays || !run)
                                     return nullptr;
                                 // The ray count is put in before the run button is clicked, as
                                 // the run reads its settings then. The three result tabs are
                                 // afterwards pictured from this one run.
                                 rays->setText("1e5");
                                 run->click();
                                 *tested = true;
                             }
                             if (auto *tabs = page->findChild<QTabWidget *>("PageControlTestResult"))
                                 tabs->setCurrentIndex(tab);
                             // The charts refit their axes on a 100 ms timer after a change.
                             SettleUntil([] { return false; }, 300);
                             return &c.window;
                         }});
}

// The circuit page on its drawing page (the example opens on its per-die
// currents), or back on the currents.
QWidget *CircuitPage(Context &c, bool drawing) {
    QWidget *form = ShowTab(c, "Circuit", "TFormTest");
    auto *pages = form ? form->findChild<QStackedWidget *>("PageControl1") : nullptr;
    auto *radio = form ? form->findChild<QRadioButton *>(drawing ? "RadioButtonCircuit" : "RadioButtonCurrent")
                       : nullptr;
    if (!pages || !radio)
        return nullptr;
    // Both are set, as setChecked() does not send the clicked signal and so cannot be relied on to
    // turn the page. The radio button and the page then agree: drawing is page 0, currents page 1.
    radio->setChecked(true);
    pages->setCurrentIndex(drawing ? 0 : 1);
    Settle();
    return form;
}

// A run of the example's circuit: the temperature dialog answered with Run and
// the library's boxes taken instead of shown; the LED's curves chosen.
bool RunCircuit(Context &c, QWidget *form) {
    // Has to stay in scope until the capture has been cleared, because `capture` is an address
    // inside this library.
    platform::SharedLibrary dialogs;
    DlgSetCaptureFn capture = nullptr;
    if (dialogs.LoadFromFolder(c.libraries.folder, "Dialog"))
        capture = dialogs.Function<DlgSetCaptureFn>("DlgSetCapture");
    auto *run = form->findChild<QPushButton *>("BitBtn10");
    auto *list = form->findChild<QListWidget *>("ListBox1");
    if (!capture || !run || !list)
        return false;
    // Answers each box with OK without showing it. A box that waited for a click would hold up the
    // run with nobody to answer it.
    capture([](void *, const char16_t *, const char16_t *, const char16_t *) -> std::int32_t { return DlgResultOk; },
            nullptr);
    // Needed because run->click() does not return while the temperature dialog is open. The timer
    // fires inside that dialog's loop and presses its button; other modal windows are left alone.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *ok = modal && modal->objectName() == "FormSolver" ? modal->findChild<QPushButton *>("BitBtn3")
                                                                    : nullptr)
            ok->click();
    });
    answer.start();
    run->click();
    answer.stop();
    // Cleared before the return below, so that no path leaves this function with the capture still
    // in place. Later shots then meet the library without it.
    capture(nullptr, nullptr);
    // The circuit's elements are recognised by their text in the list. Without a diode there are
    // no curves to choose, and the caller gets false.
    const QList<QListWidgetItem *> led = list->findItems("Diode=", Qt::MatchContains);
    if (led.isEmpty())
        return false;
    list->setCurrentItem(led.first());
    emit list->itemClicked(led.first());
    return true;
}

void AddCircuitShots(std::vector<Shot> &shots) {
    shots.push_back({"circuit-current",
                     [](Context &c) -> QWidget * {
                         QWidget *form = CircuitPage(c, false);
                         auto *blocks = form ? form->findChild<QListWidget *>("ListBoxBlocks") : nullptr;
                         if (!blocks || blocks->count() == 0)
                             return nullptr;
                         // A condition that stays false makes this a plain wait of about 200 ms,
                         // during which timers and repaints of the page can run.
                         SettleUntil([] { return false; }, 200);
                         return &c.window;
                     }});
    shots.push_back({"circuit-supply",
                     [](Context &c) -> QWidget * {
                         QWidget *form = CircuitPage(c, true);
                         auto *list = form ? form->findChild<QListWidget *>("ListBox1") : nullptr;
                         auto *edit = form ? form->findChild<QPushButton *>("BitBtnEdit") : nullptr;
                         if (!list || !edit || list->findItems("V=", Qt::MatchContains).isEmpty())
                             return nullptr;
                         // The supply is selected and clicked first, since the Edit button acts on
                         // the element chosen in the list.
                         QListWidgetItem *supply = list->findItems("V=", Qt::MatchContains).first();
                         list->setCurrentItem(supply);
                         emit list->itemClicked(supply);
                         return GrabModal([edit] { edit->click(); }, "TFormElement");
                     },
                     CloseGrabbed});
    shots.push_back({"circuit-temperature",
                     [](Context &c) -> QWidget * {
                         QWidget *form = CircuitPage(c, true);
                         auto *run = form ? form->findChild<QPushButton *>("BitBtn10") : nullptr;
                         // GrabModal closes the temperature dialog without pressing its Run
                         // button, so this shot pictures the question and leaves the run to
                         // RunCircuit.
                         return run ? GrabModal([run] { run->click(); }, "FormSolver") : nullptr;
                     },
                     CloseGrabbed});
    static const char *const ResultPages[] = {"contact", "led-power", "spectrum", "result"};
    // Goes in step with ResultPages: k = 1 gives "circuit-results-led-power" from tab 2. Tab 1
    // gets no picture, which is why the indices are written out.
    static const int ResultTabs[] = {0, 2, 3, 4};
    auto ran = std::make_shared<bool>(false);
    for (int k = 0; k < 4; ++k)
        shots.push_back({QString("circuit-results-") + ResultPages[k],
                         [k, ran](Context &c) -> QWidget * {
                             QWidget *form = CircuitPage(c, true);
                             // The circuit is run for the first of the four shots and its results
                             // are reused by the others. A failed run leaves the flag unset, so
                             // the next shot tries again.
                             if (!form || (!*ran && !RunCircuit(c, form)))
                                 return nullptr;
                             *ran = true;
                             // A tool window of the shell's window: grabbed on its own.
                             auto *results = c.window.findChild<QWidget *>("TForm1");
                             // Sought below the results window, because the circuit page has a
                             // control of the same name, a stacked widget.
                             auto *tabs = results ? results->findChild<QTabWidget *>("PageControl1") : nullptr;
                             if (!tabs)
                                 return nullptr;
                             tabs->setCurrentIndex(ResultTabs[k]);
                             results->show();
                             Settle();
                             return results;
                         },
                         [](Context &c) { CircuitPage(c, false); }});
}

// The shots run in the order in which they are added here, on one window, and some depend on it:
// "solver-done" needs the project copy and the tab that "solver-run" leaves behind. The shots
// after these also see that copy, not the original project.
std::vector<Shot> Shots(Context &context) {
    std::vector<Shot> shots;
    QTabWidget *tabs = context.window.Tabs();
    // One shot for each tab the window has now; the index is kept, so tabs must not be added or
    // moved later. The content callback names the page alone, because the window's frame and menu
    // would hide a blank page from the test for one colour.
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
                         // Takes the same steps as CircuitPage, but looks for the form in the
                         // whole window; finish turns the page back to the currents.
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
                         // A new, empty folder for the copy: QFile::copy does not overwrite an
                         // existing file. The context owns the folder, which is deleted with it.
                         c.runFolder = std::make_unique<QTemporaryDir>();
                         const QString copy = c.runFolder->filePath("blue_white.kvr");
                         // Tested from left to right, so the window opens the copy only once it
                         // has been written.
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
                         // Applied and saved: Run asks to save settings the file lacks.
                         rays->setText("10000000");
                         if (auto *apply = page->findChild<QPushButton *>("ButtonApply"))
                             apply->click();
                         // Writes to the copy opened above and not to the example.
                         if (!c.window.SaveProject())
                             return nullptr;
                         run->click();
                         // The wait ends when progress reaches 30, when Run is enabled again, or
                         // after 300 seconds. An enabled Run button means the run is already over,
                         // so the second test turns that case down: the picture has to show a run
                         // in progress.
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
                             // The run must be over before the next shot, which gives up at once
                             // if Run is still disabled. Up to 60 seconds are allowed, as the
                             // solver may need a while to stop.
                             stop->click();
                             SettleUntil([&] { return run->isEnabled(); }, 60000);
                         }
                     }});
    // The Solver page after a short run of the same copy: its log, result files
    // and the lamp's figures.
    shots.push_back({"solver-done",
                     [](Context &c) -> QWidget * {
                         auto *page = c.window.findChild<QWidget *>("SolverPage");
                         auto *rays = page ? page->findChild<QLineEdit *>("Nray") : nullptr;
                         auto *run = page ? page->findChild<QPushButton *>("ButtonRun") : nullptr;
                         auto *figures = page ? page->findChild<QWidget *>("GroupLampFigures") : nullptr;
                         // Starts only from an idle solver. This shot does not select the Solver
                         // tab or open a project; it counts on "solver-run" for both.
                         if (!rays || !run || !figures || !run->isEnabled())
                             return nullptr;
                         rays->setText("20000");
                         if (auto *apply = page->findChild<QPushButton *>("ButtonApply"))
                             apply->click();
                         if (!c.window.SaveProject())
                             return nullptr;
                         run->click();
                         // Relies on the click having disabled Run before it returned, or the wait
                         // would end at once. The figures count as visible only while their tab is
                         // shown, so this also checks that the Solver page is still in front.
                         if (!SettleUntil([&] { return run->isEnabled(); }, 300000) || !figures->isVisible())
                             return nullptr;
                         return &c.window;
                     },
                     [](Context &) {}});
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
                         // Made before the dialog opens, because the queued function below fills
                         // it while the dialog's own loop is running.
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
                         // Blocks until the queued function has pressed the dialog's button. The
                         // signal is sent by hand in place of a real double click.
                         emit list->itemDoubleClicked(item);
                         if (picture->pixmap().isNull()) {
                             // Deleted directly: the label has not been shown yet, so no close
                             // will come to set off its delete-on-close.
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
                         // This dialog is not modal, so the click returns while it is open and it
                         // can be found below the form and grabbed directly.
                         button->click();
                         return form->findChild<QWidget *>("TFormColor");
                     },
                     [](Context &c) {
                         if (auto *dialog = c.window.findChild<QWidget *>("TFormColor"))
                             dialog->close();
                     }});
    // The circuit's link dialog with the example's die chosen.
    shots.push_back({"circuit-link",
                     [](Context &c) -> QWidget * {
                         auto *form = c.window.findChild<QWidget *>("TFormTest");
                         auto *button = form ? form->findChild<QPushButton *>("BitBtnLink") : nullptr;
                         if (!button)
                             return nullptr;
                         button->click();
                         auto *dialog = form->findChild<QWidget *>("TFormLink");
                         auto *list = dialog ? dialog->findChild<QListWidget *>("ListBox1") : nullptr;
                         // A row is chosen so that the dialog shows a link and not an empty
                         // choice; an empty list is pictured as it is.
                         if (list && list->count() > 0)
                             list->setCurrentRow(0);
                         return dialog;
                     },
                     [](Context &c) {
                         if (auto *dialog = c.window.findChild<QWidget *>("TFormLink"))
                             dialog->close();
                     }});
    AddCircuitShots(shots);
    shots.push_back({"functions",
                     [](Context &c) -> QWidget * {
                         auto show = c.functions.Function<FnShowFuncEditorFn>("FnShowFuncEditor");
                         if (!show)
                             return nullptr;
                         const std::set<QWidget *> before = TopLevels();
                         // The library opens its own window, of which nothing is handed back here,
                         // so it is found by comparing the top-level windows before and after.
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
                         // Null when the export is missing, and false from the call when no panel
                         // was shown; either way there is nothing to picture. The panel is
                         // pictured with the host window around it.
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
                         // Opened with show(), so control comes straight back and main can grab
                         // the box without the detour that modal dialogs need.
                         box->show();
                         return box;
                     },
                     [](Context &) {
                         for (QWidget *widget : QApplication::topLevelWidgets())
                             if (widget->objectName() == "AboutBox")
                                 widget->close();
                     }});
    AddGeometryShots(shots);
    AddGridShots(shots);
    AddBlocksShots(shots);
    AddPhosphorShots(shots);
    return shots;
}

// RGB32 stores a pixel in four bytes and has no transparency, so a line can be read as QRgb and
// compared by colour alone. A normal picture is left at its first differing pixel; a blank one is
// read to the end. The image must hold at least one pixel.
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
    platform::IgnoreFileSizeSignal();
    // Has to come before QApplication is built, which chooses the platform from this variable.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Set after QApplication, whose constructor takes the locale from the environment on Unix.
    // Numbers are then read and written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // Text metrics that do not change between machines.
    if (!QFontDatabase::families().contains("DejaVu Sans")) {
        // Checked here because Qt would otherwise put another font in its place without a word,
        // and the pictures would change.
        std::fprintf(stderr, "The DejaVu fonts are not installed (fonts-dejavu-core).\n");
        return 1;
    }
    app.setFont(QFont("DejaVu Sans", 9));

    const QStringList arguments = app.arguments();
    const QString output = arguments.size() > 1 ? arguments.at(1) : "screenshots";
    const QString project =
        arguments.size() > 2 ? arguments.at(2) : LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";
    // mkpath also succeeds when the folder is already there, so a repeated run writes into the
    // same one.
    if (!QDir().mkpath(output)) {
        std::fprintf(stderr, "Cannot create %s.\n", qPrintable(output));
        return 1;
    }

    // Declared outside the inner block, so that the libraries stay loaded until the window and the
    // context have been destroyed.
    HostLibraries libraries;
    std::string error;
    if (!libraries.Load(platform::ExecutableFolder(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        CasedeckWindow window(libraries);
        // A fixed size, so that the pictures and the click positions worked out from widget sizes
        // are the same from run to run.
        window.resize(1200, 800);
        // Opened before the first show, as casedeck does with a project argument.
        if (!window.OpenProjectFile(project)) {
            std::fprintf(stderr, "Cannot open %s.\n", qPrintable(project));
            // The run goes on and takes what shots it can; the failure shows in the exit status.
            status = 1;
        }
        window.show();
        Context context{libraries, window, {}, project, {}};
        context.functions.LoadFromFolder(libraries.folder, "Functions");
        for (const Shot &shot : Shots(context)) {
            const QString file = output + "/" + (shot.file.isEmpty() ? "casedeck-" + shot.name : shot.file) + ".png";
            // Exactly one of prepare and capture is used. Events are run afterwards, so that the
            // widget is laid out and painted before the grab.
            QWidget *widget = shot.capture ? nullptr : shot.prepare(context);
            Settle();
            const QImage image = shot.capture ? shot.capture(context) : widget ? widget->grab().toImage() : QImage();
            // The part to be tested for blankness: the page when the shot names one, otherwise the
            // grabbed widget itself, and null for a modal picture.
            QWidget *content = widget && shot.content ? shot.content(context) : widget;
            // The order of these tests matters. A null image is sorted out first, since
            // OfOneColour reads its first pixel, and the file is saved before the content is
            // judged.
            if (image.isNull()) {
                std::fprintf(stderr, "%s: nothing to show.\n", qPrintable(file));
                status = 1;
            } else if (!image.save(file)) {
                std::fprintf(stderr, "Cannot write %s.\n", qPrintable(file));
                status = 1;
            } else if (content && content != widget && content->findChildren<QWidget *>().isEmpty()) {
                // The page's library made no window of its own (its forms are not built yet):
                // an empty tab, not a fault of the shell.
                std::printf("%s (its library shows no page window)\n", qPrintable(file));
            } else if (OfOneColour(content == widget || !content ? image : content->grab().toImage())) {
                // Kept for a look, but a blank window is a fault.
                std::fprintf(stderr, "%s: the picture is of one colour.\n", qPrintable(file));
                status = 1;
            } else {
                std::printf("%s\n", qPrintable(file));
            }
            // Called after failures too, so that one bad shot does not leave its windows open or
            // its buttons pressed for the next.
            shot.finish(context);
            Settle();
        }
        // Nothing of the screenshots is kept: leave without asking to save.
        window.hide();
    }
    // Zero only if the project opened and no picture failed; a failure does not keep the remaining
    // shots from being tried.
    return status;
}

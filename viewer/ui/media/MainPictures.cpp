/*
 * Saves the drawn view as a .bmp file or copies it to the clipboard at a chosen percentage.
 * AddPictureCommands puts both into the picture menu. Each command holds a PictureCommand while it
 * works, paints the view, takes the slot's pixels with SlotPicture and lets DrawFrames add the
 * legend and RefVect on top. A copy at other than 100% is drawn afresh for a hidden paint box,
 * with the view's scale and offsets changed for that time and put back afterwards.
 */
#include "viewer/ui/media/MainPictures.h"

#include "foundation/FDialogs.h"
#include "viewer/media/PictureFile.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/SlotPaintBox.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/WaitPanel.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrRefVect.h"
#include "viewer/ui/media/SaveNameAsk.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

#include <new>

namespace viewer {

namespace {

const char *const BoxTitle = "Glimra VIEW";

// The hidden paint box an enlarged copy is drawn for.
class SizedPaintBox final : public PaintBox {
  public:
    explicit SizedPaintBox(QSize size) : size(size) {}
    QSize PaintBoxSize() const override { return size; }
    void ShowSlotPicture() override {}
    DrawingSlot &OwnSlot() override { return slot; }

  private:
    // Declared before the slot because members are initialised in this order: the slot receives
    // *this and can ask for PaintBoxSize() at once.
    QSize size;
    DrawingSlot slot{*this};
};

// The commands close the windows that follow the picture and hold the reload.
class PictureCommand {
  public:
    explicit PictureCommand(TFormFieldscopeDraw &main) : main(main) {
        CloseToolWindow(ViewerTool::Contours);
        CloseToolWindow(ViewerTool::Vectors);
        main.HoldReload(true);
    }
    // Runs on every way out of a command, a cancelled file dialog included, so the hold on the
    // reload does not outlast it.
    ~PictureCommand() {
        main.HoldReload(false);
        if (QWidget *focused = main.focusWidget())
            focused->clearFocus();
    }
    PictureCommand(const PictureCommand &) = delete;
    PictureCommand &operator=(const PictureCommand &) = delete;

  private:
    TFormFieldscopeDraw &main;
};

void DrawFrames(TFormFieldscopeDraw &main, QImage &picture, int percent) {
    QPainter painter(&picture);
    // The frames' on-screen positions are turned into positions in a copy of the given percentage.
    const QPoint legend = CopyFrameShift(main.Legend().pos(), percent);
    main.Legend().DrawLegendOnPicture(painter, legend.x(), legend.y());
    const QPoint refVect = CopyFrameShift(main.RefVect().pos(), percent);
    main.RefVect().DrawRefVectOnPicture(painter, refVect.x(), refVect.y());
}

QImage SlotPicture(TFormFieldscopeDraw &main, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    // A new QImage holds undefined pixels until it is filled.
    picture.fill(Qt::white);
    main.View().Slot()->CopySlotToPicture(picture);
    return picture;
}

}  // namespace

void AddPictureCommands(TFormFieldscopeDraw &main) {
    QMenu *picture = nullptr;
    for (QAction *item : main.menuBar()->actions())
        if (item->objectName() == "MenuItemPicture")
            picture = item->menu();
    if (picture == nullptr)
        return;
    picture->addSeparator();
    QAction *save = picture->addAction("Save in  .bmp-file");
    save->setObjectName("MenuItemSaveAsBmp");
    QObject::connect(save, &QAction::triggered, &main, [&main] { SavePicture(main); });
    QMenu *copy = picture->addMenu("Copy to Clipboard");
    copy->menuAction()->setObjectName("MenuItemCopyToClipboard");
    // Each action captures its own percentage by value; main is captured by reference and, as the
    // connection's context, ends it when destroyed.
    for (int percent : {50, 100, 200, 400}) {
        QAction *item = copy->addAction(QString("%1%").arg(percent));
        item->setObjectName(QString("MenuItemCopy%1").arg(percent));
        QObject::connect(item, &QAction::triggered, &main,
                         [&main, percent] { CopyPictureToClipboard(main, percent); });
    }
}

void SavePicture(TFormFieldscopeDraw &main) {
    if (!main.HasData() || !main.CheckBusy())
        return;
    // Made after the checks, so a refused command closes no tool windows.
    const PictureCommand command(main);
    // completeBaseName drops only the last suffix: "run.2.cgs" is proposed as "run.2.bmp".
    const QString proposed = QFileInfo(QString::fromStdString(main.CurrentFile())).completeBaseName() + ".bmp";
    const QString chosen = AskSaveName(&main, "Save picture", proposed, "bmp-files (*.bmp)");
    if (chosen.isEmpty())
        return;
    EnablePopUps(false);
    ShowWaitPanel(&main, "Saving picture...");
    main.View().Paint();
    const std::string fileName = PictureFileName(chosen.toStdString());
    QImage picture = SlotPicture(main, main.PaintBoxMain().size());
    DrawFrames(main, picture, 100);
    const std::string error = picture.isNull() ? "Can't save " + fileName + "." : SavePictureFile(picture, fileName);
    HideWaitPanel();
    main.View().Redraw();
    // A picture that was not written is never reported as saved.
    if (error.empty())
        InfoBox(&main, PictureSavedText, BoxTitle);
    else
        ErrorBox(&main, QString::fromStdString(error), BoxTitle);
    EnablePopUps(true);
}

void CopyPictureToClipboard(TFormFieldscopeDraw &main, int percent) {
    if (!main.HasData() || !main.CheckBusy())
        return;
    const PictureCommand command(main);
    EnablePopUps(false);
    ShowWaitPanel(&main, "Saving picture...");
    ViewComplete &view = main.View();
    view.Paint();
    const float scale = view.scale, offsetX = view.xOffset, offsetY = view.yOffset;
    const QSize box = main.PaintBoxMain().size();
    const CopyView target = CopyViewAt(box, scale, offsetX, offsetY, percent);
    bool copied = false;
    try {
        QImage picture;
        // At 100% the slot just painted is copied as it is; the other percentages, 50 included,
        // need a redraw for a box of the target size.
        if (percent == 100) {
            picture = SlotPicture(main, target.size);
        } else {
            SizedPaintBox enlarged(target.size);
            view.RebindPaintBox(enlarged);
            view.scale = float(target.scale);
            view.xOffset = float(target.offsetX);
            view.yOffset = float(target.offsetY);
            view.Redraw();
            // Taken while the hidden box is still bound, before the view goes back to the main
            // one.
            picture = SlotPicture(main, target.size);
            view.RebindPaintBox(main.PaintBoxMain());
        }
        // QImage reports a failed allocation by being null, not by an exception, so it is turned
        // into one and takes the same way out.
        if (picture.isNull())
            throw std::bad_alloc();
        DrawFrames(main, picture, percent);
        QApplication::clipboard()->setImage(picture);
        copied = true;
    } catch (const std::exception &) {
        // An exception can leave the view bound to the hidden box, which ends with its branch, so
        // the main box is bound again before the redraw below.
        view.RebindPaintBox(main.PaintBoxMain());
    }
    HideWaitPanel();
    view.scale = scale;
    view.xOffset = offsetX;
    view.yOffset = offsetY;
    view.Redraw();
    if (copied)
        InfoBox(&main, PictureCopiedText, BoxTitle);
    else
        ErrorBox(&main, CantCopyAtScaleText, BoxTitle);
    EnablePopUps(true);
}

}  // namespace viewer

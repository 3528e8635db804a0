#pragma once

// The results viewer's model for the fuzz targets: one offscreen application,
// a work folder of the process and boxes recorded instead of shown; a fresh
// view per input, with the results text read into it.

#include "foundation/FDialogs.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/QtApplication.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/Dib.h"

#include <filesystem>
#include <string>

namespace fuzz {

class SilentDialogs final : public DialogService {
  public:
    int ShowDialogBox(QWidget *, int, const QString &, const QString &) override { return MrOk; }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    void ShowInfoText(QWidget *, const QString &, const QString &, const QString &) override {}
};

// A paint box of a fixed size for passes off screen.
class FuzzPictureBox : public viewer::PaintBox {
  public:
    QSize PaintBoxSize() const override { return {240, 180}; }
    void ShowSlotPicture() override {}
    viewer::DrawingSlot &OwnSlot() override { return slot; }

  private:
    viewer::DrawingSlot slot{*this};
};

struct ViewerProcess {
    SilentDialogs dialogs;
    ViewerProcess() {
        StartQtApplication();
        SetDialogService(&dialogs);
        const std::string root = Folder() + "work/";
        std::filesystem::create_directories(root);
        viewer::InitWorkDirAt(root, 1);
    }
};

inline void StartViewer() { static ViewerProcess process; }

// A view with its own drawing slot, destroyed with its temporary streams. A
// model-only view parks on channel 2, as the viewer's model view does.
struct FuzzView {
    FuzzPictureBox box;
    viewer::ViewComplete view;
    bool model;
    explicit FuzzView(bool modelOnly = false) : model(modelOnly) {
        StartViewer();
        viewer::BsInit();
        viewer::SelectTempChannel(model ? 2 : 1);
        view.Create(model, nullptr);
        if (!model)
            view.BindPaintBox(box);
    }
    ~FuzzView() {
        view.Destroy();
        viewer::BsInit();
        viewer::SelectTempChannel(1);
    }
    FuzzView(const FuzzView &) = delete;
    FuzzView &operator=(const FuzzView &) = delete;
};

}  // namespace fuzz

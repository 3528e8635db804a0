#pragma once

// The main window on the example lamp's results, with its own work folder,
// settings file, recorded boxes and a clock the test moves.

#include "foundation/KbdUtils.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/SlotPaintBox.h"
#include "viewer/ui/VarTabStrip.h"
#include "viewer/ui/ViewerIni.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>

#include <fstream>
#include <functional>
#include <memory>
#include <set>

namespace viewer::testing {

inline const std::string RtrFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_rtr.cgs";

// One small results record; the frame name and a value can be changed.
inline std::string SmallRecord(const std::string &frame, const std::string &value = "2") {
    const char *const lines[] = {
        "#version 5", "A ", "Cat", "#materials", "1", "1 Glass", "#end", "#points", "3", "0 0",
        "1 0", "0 1", "#end", "#blocks", "1", "ID=1 B1 kind=1 mat=1 NCells=1", "#end",
        "#boundaries", "1", "1 2", "#end", "#cuvette' boundaries", "0", "#end", "#cells", "1",
        "0.3 0.3 3 1 2 3", "#end", "#points_values", "1 T,[K]", "1", "", "3", "#end",
        "#cells_values", "0", "#end", "#BOUNDARIES", "0", "#end", "#vectors #end"};
    std::string text;
    for (const char *line : lines) {
        std::string l = line;
        if (l == "A ")
            l += frame;
        else if (l.empty())
            l = value;
        text += l + "\r\n";
    }
    return text;
}

// The box of a work-folder stream the disk cut short names the stream and why.
inline bool IsCutStreamText(const std::string &text) {
    const std::string head = "Stream write error.\nCan not write file " + GetDataDir();
    const std::string tail = ": File too large.";
    return text.size() > head.size() + tail.size() && text.rfind(head, 0) == 0 &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        OpenFieldscopeIni(scratch.Root() + "fieldscope.ini");
        PrepareSettings();
        MakeWindow();
    }
    void TearDown() override {
        window.reset();
        OpenFieldscopeIni("");
        BsInit();
    }
    // Settings written before the window is made; a normal window by default,
    // so that no maximising resizes come while a test runs.
    virtual void PrepareSettings() { FieldscopeIni().SetText("[MainWindow]\r\nIsMaximized=0\r\n"); }
    void MakeWindow() {
        window = std::make_unique<TFormFieldscopeDraw>();
        window->TimerAll().stop();
        window->resize(1100, 750);
        window->show();
        QApplication::processEvents();
        // The resizes of showing end in a delayed full redraw.
        Ticks(5);
        box = Find<SlotPaintBox>("PaintBoxMain");
        tabs = Find<VarTabStrip>("TabControlVariable");
    }
    template <class T> T *Find(const char *name) {
        T *control = window->findChild<T *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    std::string WriteFile(const std::string &name, const std::string &text) {
        const std::string path = scratch.Root() + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    bool Exists(const std::string &name) {
        return QFile::exists(QString::fromStdString(scratch.Root() + name));
    }
    int PictureColours() {
        const QImage &image = box->OwnSlot().SlotBitmap();
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }
    void Ticks(int n) {
        QApplication::processEvents();
        for (int i = 0; i < n; ++i) {
            now += 100;
            window->TimerTick();
        }
    }
    // A click on the picture with the keys held that the main window reads.
    void ClickPicture(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ScopedModifierSource keys([modifiers] { return modifiers; });
        SendToPicture(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        SendToPicture(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        SendToPicture(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void SendToPicture(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, box->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    }
    // A pixel of the picture over a cell the test accepts; (-1, -1) when none.
    QPoint PixelOfCell(const std::function<bool(std::int32_t cell)> &wanted) {
        const DrawingSlot &slot = box->OwnSlot();
        for (int y = 2; y < box->height(); y += 3)
            for (int x = 2; x < box->width(); x += 3) {
                std::int32_t cell = slot.GetSlotOwner(x, y);
                window->View().CheckCellNumber(cell);
                if (cell > 0 && wanted(cell))
                    return {x, y};
            }
        return {-1, -1};
    }
    std::string BoxTexts() const {
        std::string all;
        for (const auto &b : dialogs.shown)
            all += b.text + "|";
        return all;
    }

    std::uint32_t now = 100000;
    platform::ScopedTickSource clock{[this] { return now; }};
    ScratchFolder scratch;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormFieldscopeDraw> window;
    SlotPaintBox *box = nullptr;
    VarTabStrip *tabs = nullptr;
};

}  // namespace viewer::testing

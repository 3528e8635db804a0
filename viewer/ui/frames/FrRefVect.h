#pragma once

#include "viewer/ui/frames/FloatingFrame.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QMenu;
class QPainter;

namespace platform {
class IniFile;
}

namespace viewer {

class ViewComplete;

// The floating reference arrow over the main picture with the vector value
// it stands for. In fixed-value mode the frame sizes itself so that the arrow
// is the reference value long (the area between 120 and 590 pixels); in
// fixed-length mode the user drags its right edge and the label shows the
// value of the arrow's length. Line width, label font, mode and the shown
// flag live in the view; the position in the settings section "VectScale".
//
// The main window: creates it over the picture, sets the callbacks, calls
// OpenVectScale/CloseVectScale from its "Reference vector" button and after
// loading, RedrawVectScale after every view redraw, DrawRefVectOnPicture into
// saved pictures, GetSizes/SetSizes for the view file, and sets Locked around
// a reload.
class TFrameRefVect : public frames::FloatingFrame {
  public:
    TFrameRefVect(ViewComplete &view, platform::IniFile *settings, QWidget *picture);

    static constexpr int MinArea = 120, MaxArea = 600;

    void Init();
    void OpenVectScale();
    void CloseVectScale(bool clearShownFlag);
    void GetSizes(int &left, int &top, int &height, int &width) const;
    void SetSizes(int left, int top, int height, int width);
    void FitInScreen();
    int GetAreaWidth() const;
    void SetAreaWidth(int w);
    void RedrawVectScale();
    void DrawRefVectOnForm();
    void DrawRefVectOnPicture(QPainter &picture, int dx, int dy);
    // Draws into r; returns the height the drawing needs.
    int DrawVectScale(QPainter &canvas, const QRect &r);
    void SetRefVectLineWidth(const std::string &text);

    // Margin of an area w wide (a is always 120): 60 at w = 120 falling
    // straight to 7 at 320, then 5.
    static int GetMargin(int a, int w);
    // The narrowest area whose inner length holds the value's arrow; clipped
    // when the arrow is longer than 590 or shorter than nothing.
    void GetWidthByValue(const std::string &valueText, int &width, bool &clipped);
    // The arrow head's length for a shaft: 10, or 2/3 of a shaft under 16.
    static int HeadLength(int shaft);

    bool Locked = false;
    const QImage &Buffer() const { return buffer; }

    std::function<void()> refreshCallbacks;
    std::function<void()> redrawView;
    // "Set value" opens the reference-value window; "Fixed length" closes it.
    std::function<void()> openValueWindow;
    std::function<void()> closeValueWindow;

    void PaintBoxScaleMouseMove(bool leftDown, QPoint point);
    void MenuItemFixedValueClick();
    void MenuItemFixedLengthClick();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void BodyMouseMove(bool leftDown, QPoint point) override { PaintBoxScaleMouseMove(leftDown, point); }
    void BodyReleased() override { DrawRefVectOnForm(); }
    void ShowMenu() override;
    void MenuItemFontClick();

    ViewComplete &view;
    platform::IniFile *settings;
    QWidget *paintBox = nullptr;
    QMenu *popupMenu = nullptr;
    QImage buffer;
    int refVectHeight = 105;
    int extraWidth = 0;
};

}  // namespace viewer

#pragma once

#include "viewer/ui/frames/FloatingFrame.h"

#include <QImage>
#include <QStringList>

#include <cstdint>
#include <functional>

class QLabel;
class QMenu;
class QPainter;

namespace platform {
class IniFile;
}

namespace viewer {

class ViewComplete;

// The floating colour scale of the active variable over the main picture: a
// bar from the display minimum (bottom) to the maximum (top), value labels at
// the divisions, the variable's name in the title and an optional arrow at the
// value under the mouse. It is a child of the picture widget, hidden at start.
// The bar is drawn row by row into the paint box's buffer, so an unforced
// redraw whose content signature (CRC-32 of font, rectangle, colours and
// labels) equals the last one draws nothing. Its position and bar width live
// in the settings section "Legend"; font, dynamic-cursor and shown flags in
// the view.
//
// The main window: creates it over the picture, sets the callbacks, calls
// OpenLegend/CloseLegend from its "Legend" button, RedrawLegend after every
// view redraw, DrawLegendMark/ClearLegendMark from its mouse moves with the
// dynamic cursor on, DrawLegendOnPicture into saved pictures, and
// GetSizes/SetSizes for the view file.
class TFrameLegend : public frames::FloatingFrame {
  public:
    TFrameLegend(ViewComplete &view, platform::IniFile *settings, QWidget *picture);

    static constexpr int MinRulerWidth = 5, MaxRulerWidth = 40;

    void Init();
    void OpenLegend();
    // Keeps the view's shown flag when clearShownFlag is false.
    void CloseLegend(bool clearShownFlag = true);
    void GetSizes(int &left, int &top, int &height, int &rulerWidth) const;
    void SetSizes(int left, int top, int height, int rulerWidth);
    void FitInScreen();
    void RedrawLegend();
    void DrawLegendOnForm(bool force);
    void DrawLegendMark(double value);
    void ClearLegendMark();
    void DrawLegendOnPicture(QPainter &picture, int dx, int dy);
    // Draws the scale into r of the canvas unless unforced and unchanged;
    // returns the width the labels need (0 when none was written).
    int DrawLegendScale(bool force, QPainter &canvas, const QRect &r);

    int RulerWidth() const { return rulerWidth; }
    int MarkY() const { return markY; }
    QRect BarRect() const { return barRect; }
    // How often the bar was drawn (pass 2 of DrawLegendScale).
    int BarDrawCount() const { return barDrawCount; }
    const QImage &Buffer() const { return buffer; }
    // The labels of the last scale, the maximum and minimum first.
    const QStringList &LabelTexts() const { return labelTexts; }

    // Run after opening and closing (the main window's buttons follow).
    std::function<void()> refreshCallbacks;
    // Redraws the main view (the dynamic-cursor menu items).
    std::function<void()> redrawView;

    // Mouse on the body: on its edges resizes the bar and the frame, elsewhere
    // moves the frame. Public so that tests drive it directly.
    void PaintBoxLegendMouseMove(bool leftDown, QPoint point);
    void MenuDynamicCursorOnClick();
    void MenuDynamicCursorOffClick();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void BodyMouseMove(bool leftDown, QPoint point) override { PaintBoxLegendMouseMove(leftDown, point); }
    void BodyReleased() override;
    void ShowMenu() override;
    void DrawLegendTick(QPainter &canvas, const QRect &bar, const QString &text, int &widestRight,
                        int row);
    void DrawLegendArrow(int y);
    void MenuItemFontClick();
    void WriteRulerWidth();

    ViewComplete &view;
    platform::IniFile *settings;
    QWidget *paintBox = nullptr;
    QLabel *panelTitle = nullptr;
    QMenu *popupMenu = nullptr;
    QImage buffer;
    int rulerWidth = MaxRulerWidth;
    std::uint32_t legendSignature = 0;
    int markY = -1;
    QRect barRect;
    int barDrawCount = 0;
    QStringList labelTexts;
};

}  // namespace viewer

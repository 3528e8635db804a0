#pragma once

#include "foundation/ColorType.h"

#include <cstdint>
#include <functional>
#include <string>

class QPainter;

namespace platform {
class IniFile;
}

namespace viewer {

class DrawingSlot;
class PaintBox;

// Root of the view model's layer chain (ViewMain ... ViewComplete). No layer
// has virtual operations: each hides Create, Destroy, Clear and ReadWrite with
// its own version that calls its parent's first (Destroy last). This layer holds
// what every picture needs: the transformation from model coordinates to
// pixels, the mirrored halves of axisymmetric results, the clip box and the
// picture extents, the drawing slot of the main paint box with the pass guard,
// and the primitive drawing operations every layer uses. Model y is stored
// negated, so larger y is drawn higher.
class ViewMain {
  public:
    // Layout version of view files and temporary streams written now.
    static constexpr std::uint16_t CurrentFileVersion = 31;
    // Clear levels: everything, the loaded data, transient state.
    enum : int { ClearAll = 0, ClearData = 1, ClearTransient = 2 };
    // Part kinds of ReadWrite.
    enum : int {
        KindGlobal = 0, KindCategory = 1, KindFrames = 2, KindFrame = 3, KindPolylines = 4
    };
    // Content kinds: nothing, a frame of results, a drawing-object group.
    enum : std::uint8_t { ContentNone = 0, ContentResults = 1, ContentPolylines = 2 };

    // The settings file (may be none) is kept for the layers that read it.
    void Create(bool modelOnly, platform::IniFile *settings);
    void Destroy();
    void Clear(int level);
    void ReadWrite(int kind);

    void SetModified() { modified = true; }
    void ClearModified() { modified = false; }
    TColor CurrentColor() const { return currentColor; }
    std::uint16_t CurrentWidth() const { return currentWidth; }
    void SetMouseSide(bool right) { mouseSide = right; }
    double ZoomFactor() const { return scale / fitScale; }

    void Project(double x, double y, double &u, double &v) const;
    void Unproject(double u, double v, double &x, double &y) const;
    // Column offset from the axis and row; values beyond 32 bits saturate.
    void WorldToScreen(double u, double v, std::int32_t &column, std::int32_t &row) const;
    void ScreenToPicture(double column, double row, double &u, double &v) const;
    void AddToExtents(double x, double y);

    bool RightHalfShown() const { return rightHalfShown || !symmetric; }
    bool LeftHalfShown() const { return leftHalfShown && symmetric; }

    void Pan(double dx, double dy);
    void Zoom(std::int32_t column, std::int32_t row, double factor);

    bool ClipSegment(std::int32_t &x1, std::int32_t &y1, std::int32_t &x2, std::int32_t &y2) const;
    bool TriangleInClip(const std::int32_t x[3], const std::int32_t y[3]) const;
    bool BoxInClip(std::int32_t left, std::int32_t top, std::int32_t bottom,
                   std::int32_t right) const;
    static std::int32_t MarkerSize(double t);
    // A pixel coordinate for the painter, rounded half to even: one far off
    // the picture is drawn at PixelLimit, so that sums with it stay in range.
    static int PixelOf(double value);
    static constexpr int PixelLimit = 1 << 24;

    // Drawing slot of the main paint box (not for a model-only view).
    void BindPaintBox(PaintBox &box);
    void RebindPaintBox(PaintBox &box);
    DrawingSlot *Slot() const { return drawSlot; }
    QPainter *Canvas() const { return canvas; }
    // Clears the slot, takes its canvas, sets the clip box to the paint box and
    // fixes the axis pixel; nothing when the pass is stale.
    void BeginPass(int pass);
    // Lets the message pump run at most every 100 ms; true once the pass is stale.
    bool PassCancelled(int pass);

    // Halves mask: 2 the right half, 1 the left half mirrored about the axis.
    // x values are column offsets from the axis; segments are clipped.
    void DrawSegment(int pass, int halves, TColor color, std::int32_t x1, std::int32_t y1,
                     std::int32_t x2, std::int32_t y2, int width);
    void DrawGradientSegment(int pass, int halves, TColor color1, TColor color2,
                             std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void DrawGradientSegmentWide(int pass, int halves, TColor color1, TColor color2,
                                 std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                 std::int32_t y2, int width);
    void DrawDashedSegment(int pass, int halves, std::int32_t x1, std::int32_t y1,
                           std::int32_t x2, std::int32_t y2, int width, int dash);
    void DrawBlendSegment(int pass, int halves, TColor color, std::int32_t x1, std::int32_t y1,
                          std::int32_t x2, std::int32_t y2, int width, int opacity);
    void DrawContrastSegment(int pass, int halves, std::int32_t x1, std::int32_t y1,
                             std::int32_t x2, std::int32_t y2, int width, int opacity);
    // A clipped line with the drawing canvas's current pen (dotted, dashed).
    void CanvasSegment(int pass, int halves, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2);
    void DrawRectangle(int pass, int halves, TColor color, std::int32_t x1, std::int32_t y1,
                       std::int32_t x2, std::int32_t y2);
    void DrawAxis(int pass);
    // An arrow from (x, y) of the given pixel length; angle in radians with
    // rows growing downwards; opacity 0..256 over backup copy 1.
    void DrawArrow(int pass, int halves, TColor color, int opacity, bool contrast, double angle,
                   int length, std::int32_t x, std::int32_t y);
    // A plus sign of 17 pixels with a 3-pixel core; flags 1 dim, 2 dark
    // outline, 4 red, 8 yellow on black. Absolute pixels.
    void DrawCrossMark(int pass, std::int32_t column, std::int32_t row, int flags);
    void DrawPointCross(int pass, int halves, int flags, std::int32_t x, std::int32_t y);
    void FillOctagonMark(int pass, int halves, TColor color, int radius, std::int32_t x,
                         std::int32_t y);
    void FillSquareMark(int pass, int halves, TColor color, int halfSize, std::int32_t x,
                        std::int32_t y);
    void FillTriangleMark(int pass, int halves, TColor color, int size, std::int32_t x,
                          std::int32_t y);
    bool HalfWanted(int halves, bool right) const {
        return right ? (halves & 2) && RightHalfShown() : (halves & 1) && LeftHalfShown();
    }
    std::int32_t HalfColumn(bool right, std::int32_t x) const {
        return right ? axisPixel + x : axisPixel - x;
    }
    // "L" for the left side (false); on reading anything but "L" is right.
    void ReadWriteSide(bool &side);

    // The layout version of the part being read or written: a file's own when
    // read, CurrentFileVersion otherwise.
    std::uint16_t fileVersion = CurrentFileVersion;
    // A view or model file of the previous release is being read: block
    // switches, vector pairs and drawing objects in sections of their own, no
    // legend with the category and no limits with a frame. Parts are always
    // written in the current layout.
    bool earlierLayout = false;
    bool symmetric = false;
    bool modelOnly = false;
    platform::IniFile *settings = nullptr;
    std::uint8_t contentKind = ContentNone;
    std::uint16_t currentCategory = 0;
    std::uint16_t currentFrame = 0;
    std::uint16_t currentGroup = 0;
    std::int16_t projection = 0;
    bool modified = false;
    std::uint16_t slot = 0;
    float scale = -1;
    float fitScale = -1;
    float xOffset = 0;
    float yOffset = 0;
    bool panAllowed = true;
    std::int32_t axisPixel = 0;
    bool mouseSide = true;
    bool rightHalfShown = true;
    bool leftHalfShown = true;
    TColor currentColor = 0;
    std::uint16_t currentWidth = 0;
    bool selectionHighlight = false;
    bool extentsFirst = true;
    float extents[4] = {};  // min u, min v, max u, max v
    std::int32_t clipBox[4] = {};  // left, right, top, bottom
    bool readFromResults = false;
    bool quickDraw = false;
    bool ownersWanted = true;
    std::int32_t lastPump = 0;
    bool vectorLengthsStale = true;
    bool applyingModel = false;
    // A results or view file is being read: no redraws, no modification marks.
    bool reading = false;
    // The displayed frame was changed in memory; the next switch stores it first.
    bool storePending = false;
    std::string statusText;
    DrawingSlot *drawSlot = nullptr;
    PaintBox *paintBox = nullptr;
    QPainter *canvas = nullptr;
    // Runs pending window messages during long passes (the program installs a
    // guarded processEvents); a handler may start a newer pass or change data.
    std::function<void()> messagePump;

    std::function<void()> extentsSource;
    std::function<bool()> severalFrames;
    std::function<void(const std::string &)> statusSink;
    std::function<void(bool allFrames, int variable, double &minimum, double &maximum)>
        rangeProvider;
};

}  // namespace viewer

#pragma once

#include "foundation/ColorType.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class IniFile;
}

namespace viewer {

// Root of the view model's layer chain (ViewMain ... ViewComplete). No layer
// has virtual operations: each hides Create, Destroy, Clear and ReadWrite with
// its own version that calls its parent's first (Destroy last). This layer holds
// what every picture needs: the transformation from model coordinates to
// pixels, the mirrored halves of axisymmetric results, the clip box and the
// picture extents. Model y is stored negated, so larger y is drawn higher.
// Drawing into a slot is added with the drawing surfaces.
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
    // "L" for the left side (false); on reading anything but "L" is right.
    void ReadWriteSide(bool &side);

    std::uint16_t fileVersion = 0;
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

    std::function<void()> extentsSource;
    std::function<bool()> severalFrames;
    std::function<void(const std::string &)> statusSink;
    std::function<void(bool allFrames, int variable, double &minimum, double &maximum)>
        rangeProvider;
};

}  // namespace viewer

#pragma once

#include "viewer/model/MtUtils.h"
#include "viewer/model/VvVectors.h"

#include <string>
#include <vector>

namespace viewer {

// A user's line or axis-parallel rectangle in picture-plane units. Selection
// bits: 1 << k for element k (a line's start 1 and end 2, a rectangle's
// corners 1..4); Whole marks the whole object.
struct UserLineItem {
    static constexpr std::uint8_t Whole = 30;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    TColor color = 0;
    std::uint16_t width = 0;
    bool rectangle = false;
    std::uint8_t selection = 0;
};

// Layer of the lines and rectangles the user draws over the picture, up to
// 1000; stored in picture-plane units so they follow zoom and pan.
class ViewLines : public ViewVectors {
  public:
    static constexpr int MaxLines = 1000;
    enum : std::uint8_t { DrawKindLine = 0, DrawKindStraight = 1, DrawKindRectangle = 2 };

    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewVectors::Create(modelOnly, settings);
    }
    void Destroy() {
        lines.clear();
        ViewVectors::Destroy();
    }
    void Clear(int level);
    void ReadWrite(int kind);

    // The error is "Too many lines." when the table is full.
    void AddLine(bool rectangle, std::string &error, float x1, float y1, float x2, float y2);
    void DeleteLine(int n);
    int LineSegments(int n, PointF starts[4], PointF ends[4]) const;
    void DrawLine(int n);
    void Draw(int pass);

    // The band follows the mouse in pixels; ending it adds what it spans
    // when that is 5 pixels or more in one direction.
    void RubberBandStart(std::int32_t column, std::int32_t row);
    void RubberBandEnd(bool add, std::string &error);

    bool SelectLineAt(std::int32_t column, std::int32_t row);
    void SelectLinesInArea(const std::string &kinds, char action, float left, float top,
                           float right, float bottom);
    void MoveSelected(float du, float dv);
    bool DeselectAll();
    bool DeleteSelected();
    bool ColorSelected();
    bool WidthSelected();
    // The current colour or width to the lines just added.
    bool ColorLastAdded();
    bool WidthLastAdded();

    std::vector<UserLineItem> lines;  // line n is entry n - 1
    bool bandActive = false;
    std::int32_t bandStart[2] = {}, bandLast[2] = {};
    float bandStartPicture[2] = {};
    std::uint8_t drawKind = DrawKindLine;
    std::uint16_t firstAdded = 0, lastAdded = 0;

  protected:
    // Applies `change` to the objects (1-based n, item) that `chosen` picks and
    // marks the view modified when there was one; true then.
    template <class Item, class Chosen, class Change>
    bool ChangeObjects(std::vector<Item> &items, Chosen chosen, Change change) {
        bool changed = false;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (chosen(int(i + 1), items[i])) {
                change(items[i]);
                changed = true;
            }
        if (changed)
            SetModified();
        return changed;
    }

  private:
    PointF PixelToPicture(std::int32_t column, std::int32_t row) const;
};

}  // namespace viewer

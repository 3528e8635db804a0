#pragma once

#include "viewer/model/VvParam.h"

#include <string>
#include <vector>

namespace viewer {

// One drawing object of a group: a text, a polyline or a ruler.
struct PolyObjectType {
    enum : std::uint8_t { Text = 1, Polyline = 2, Ruler = 3 };
    std::uint8_t kind = Polyline;
    // Texts: 0 left, 1 right, 2 centre. Rulers: 0 left, 1 right, 2 top, 3 bottom.
    // Polylines: 0 solid, 1 dotted, 2 dash.
    std::uint8_t style = 0;
    std::uint16_t width = 0;
    TColor color = 0;
    bool spline = false;
    std::string title;
    std::string text;  // the text of a text object, the format of a ruler
    double t = 0;
    double minimum = 0, maximum = 0;  // ruler
    std::int32_t intervals = 0;       // ruler "N="
    double length = 0;                // polyline, measured
    std::vector<PolyPointType> points;  // a text's position, a ruler's two ends
};

// A titled group of drawing objects; its objects sit in their own temporary
// stream while another item is shown.
struct PolyGroupType {
    std::string title;
    char mirror = 'N';  // N, L, R, U, D
    std::uint16_t stream = 0;
};

// Layer of the drawing objects that results files carry in "#POLYLINES"
// blocks: the group table and the objects of the displayed group.
class ViewPolyLines : public ViewParam {
  public:
    static constexpr int MaxGroups = 1000;
    static constexpr int MaxPolylinePoints = 10000;

    void Create(bool modelOnly, platform::IniFile *settings);
    void Destroy();
    void Clear(int level);
    void ReadWrite(int kind);

    void ClearObjects() { objects.clear(); }
    // The 1-based number of the new group, 0 when the table is full.
    int AddGroup(const std::string &title, char mirror);
    void AddPolyText(int justify, double x, double y, const std::string &text);
    void AddPolyline(int style, int width, TColor color, bool spline, const std::string &title,
                     double t);
    // Adds to the last polyline; false when it already holds the most points.
    bool AddPolylinePoint(double x, double y);
    void MeasurePolyline();
    void AddRuler(int style, double x1, double y1, double x2, double y2, double minimum,
                  double maximum, int intervals, const std::string &format);
    void ComputeObjectExtents();

    // Drawing (VvPolyLinesDraw.cpp): texts, polylines and rulers of the group.
    void Draw(int pass);
    void DrawPolyline(int pass, std::size_t index);
    void DrawPolyText(std::size_t index);
    void DrawRuler(int pass, std::size_t index);

    std::vector<PolyGroupType> groups;
    std::vector<PolyObjectType> objects;

  private:
    char CurrentMirror() const;
    void ReadEarlierObjects();
};

}  // namespace viewer

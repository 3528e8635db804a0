#pragma once

#include "viewer/model/VvLines.h"

#include <string>
#include <vector>

namespace viewer {

// One text label over the picture; positions in picture-plane units.
struct TextsListType {
    float anchorX = 0, anchorY = 0;  // lower left corner of the text
    float size = 10;                 // picture-plane units when scaled, else points
    float width = 0, height = 0;     // measured at the last draw
    float pointerX = 0, pointerY = 0;
    float elbowX = 0, elbowY = 0;
    TColor color = 0;
    bool leader = false;
    std::uint16_t lineWidth = 0;
    bool scaled = false;
    bool selected = false, pointerSelected = false, elbowSelected = false;
    std::string font;
    std::string textTemplate;
    std::string visibleFor;
    std::string shownText;
    bool valueStale = false;
};

// What the text window edits; the size is in points or in pixels at the
// current zoom, never in picture-plane units.
struct TextParamType {
    std::string textTemplate, font, visibleFor;
    TColor color = 0;
    float size = 10;
    bool leader = false;
    bool scaled = false;
    std::uint16_t lineWidth = 0;
};

// Layer of the user's text labels: up to 500, each with an optional leader to
// a spot of the field and an optional value of a variable at that spot.
class ViewTexts : public ViewLines {
  public:
    static constexpr int MaxTexts = 500;
    // Splits a template into prefix, variable short name, format code, suffix.
    static constexpr char FieldSeparator = '\x05';

    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewLines::Create(modelOnly, settings);
    }
    void Destroy() {
        texts.clear();
        ViewLines::Destroy();
    }
    void Clear(int level);
    void ReadWrite(int kind);

    // Adds at (x, y); the error is "Too many texts." when the table is full.
    void AddText(const TextParamType &params, std::string &error, double x, double y);
    void DeleteText(int n);
    void UpdateTextValue(int n);
    void UpdateAllTextValues();
    void UpdateStaleTextValues();
    bool TextVisible(int n);
    void DrawText(int pass, int n);
    void DrawAll(int pass);

    // Selection; the line layer's versions run first.
    void SetTextSelected(char action, int n);
    bool SelectTextAt(bool pointsToo, std::int32_t column, std::int32_t row);
    void SelectInArea(const std::string &kinds, char action, float left, float top, float right,
                      float bottom);
    void MoveSelected(float du, float dv);
    bool DeselectAll();
    // The current colour to selected labels, the current width to the leaders
    // of selected labels, and the same to the label just added; the lines
    // follow first. True when anything changed.
    bool ColorSelected();
    bool WidthSelected();
    bool ColorLastAdded();
    bool WidthLastAdded();
    bool DeleteSelected();

    // The current label's parameters as the text window shows them: a scaled
    // label's size in pixels at the present zoom. False without a current label.
    bool GetCurrentTextParams(TextParamType &params) const;
    // Stores them in the current label, colour included, the size of a scaled
    // label back in picture-plane units; the leader stays as the label has it.
    // Refreshes its value and marks the view modified.
    void SetCurrentTextParams(const TextParamType &params);
    // Multiplies the size of each selected label; true when there was one.
    bool ScaleSelected(double factor);

    // The current label's pointer point (picture plane); false without one.
    bool CurrentTextPointer(float &x, float &y) const;
    // Moves the current label's anchor (part 1), elbow (2) or pointer (3; its
    // value follows) by pixels at the present scale.
    void MoveCurrentText(int part, int dx, int dy);

    std::vector<TextsListType> texts;  // entry n - 1 is label n
    std::uint16_t justAddedText = 0;
    std::uint16_t currentText = 0;
    bool editMarks = false;
};

}  // namespace viewer

#pragma once

#include "geometry/model/DwSpln.h"

#include <QString>

#include <cstdint>
#include <vector>

constexpr int MaxTexts = 500;

// One free text of the drawing: a label, or a callout with a two-segment leader
// from its tip over its knee to the text's underline. Sizes are model units, so a
// text grows and shrinks with the zoom. The half extents are those of its last
// drawing. Side 1 is the right (as modelled) side of the view, 2 the mirrored left.
struct TextLabelRecType {
    float X = 0;
    float Y = 0;
    float Height = 0;
    float HalfWidth = 0;
    float HalfHeight = 0;
    float TipX = 0;
    float TipY = 0;
    float KneeX = 0;
    float KneeY = 0;
    std::uint8_t Side = 1;
    std::uint8_t Frame = 0;
    bool Callout = false;
    bool TipSelected = false;
    bool KneeSelected = false;
    ObjectFlags Flags = 0;
    std::uint8_t Colour = 0;
    QString Text;
};

// DwgTexts: the texts layer, up to 500 annotation texts. Texts have no ids, refer
// to no points and take no part in contours, grids, exports or the paste buffer.
// Text numbers outside 1..TextCount are caller errors.
class DwgTexts : public DwgSplains {
  public:
    DwgTexts(GeomEditorServices *editor, ProjectHubServices *hub,
             const platform::IniFile *settings);

    std::vector<TextLabelRecType> Texts;  // [0] unused, allocated whole
    std::uint16_t TextCount = 0;
    // The text last hit by the mouse, which the editor edits; 0 none.
    std::uint16_t CurrentText = 0;

    void AddText(int side, int mouseX, int mouseY, QString &error, const QString &text,
                 bool callout);
    void DeleteText(int n);
    QString GetCurrentText() const;
    void SetCurrentText(const QString &text, bool replace);
    void SelectText(char mode, int n);
    void ScaleSelectedTexts(float factor);
    ModelBox TextBounds(int n) const;
    using DwgMain::DrawText;
    void DrawText(int drawType, int n);

    // ---- Members of the document-wide operations ----
    using DwgSplains::Redraw;
    void Redraw();
    void DrawSelected();
    void SelectNear(const QString &kinds, int mode, bool &found, float x, float y);
    void SelectInRect(const QString &kinds, char mode, const BoundsType &box);
    void ClearSelection(bool &changed);
    void AnySelected(bool &any) const;
    void CountSelected(const QString &kinds, int &count) const;
    void SetSelectedColor(int code);
    void MoveSelected(float dx, float dy);
    void DeleteByFlagBit(int element);
    void GetFlaggedBounds(int element, ModelBox &box) const;
    void ShowAllBounds(ModelBox &box) const;
    void Clear(int level);
    void IsEmpty(bool &empty) const;
    void Exchange();
    void WriteFragment(float x1, float y1, float x2, float y2);

  protected:
    bool ValidText(int n) const { return n >= 1 && n <= TextCount; }
};

#pragma once

#include "geometry/model/DwText.h"

#include <QString>

#include <cstdint>
#include <vector>

constexpr int MaxFlags = 500;

// One flag: a pennant whose pole stands on (X, Y). It covers 16 px right of and
// above its foot at the current zoom.
struct FlagRecType {
    float X = 0;
    float Y = 0;
    ObjectFlags Flags = 0;
    std::uint8_t Frame = 0;
    std::uint8_t Colour = 0;
};

// DwgFlags: the flags layer, up to 500 pennant markers, the last annotation layer.
// Flags have no ids, refer to no points and are not read back from fragments.
// Flag numbers outside 1..FlagCount are caller errors.
class DwgFlags : public DwgTexts {
  public:
    DwgFlags(GeomEditorServices *editor, ProjectHubServices *hub,
             const platform::IniFile *settings);

    std::vector<FlagRecType> FlagTable;  // [0] unused, allocated whole
    std::uint16_t FlagCount = 0;

    void AddFlag(int mouseX, int mouseY, QString &error);
    void DeleteFlag(int n);
    void SelectFlag(char mode, int n);
    void DrawFlag(int drawType, int n);
    // The model box the flag covers at the current zoom.
    BoundsType FlagBox(int n) const;
    // The scale tool: mode 1 the selection only, 0 everything.
    void ScaleObjects(int mode, float sx, float ox, float sy, float oy);

    // ---- Members of the document-wide operations ----
    using DwgTexts::Redraw;
    // Texts of the current frame, then flags of every frame.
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
    void ShowAllBounds(ModelBox &box) const;
    void Clear(int level);
    void IsEmpty(bool &empty) const;
    void Exchange();
    void WriteFragment(float x1, float y1, float x2, float y2);

  protected:
    bool ValidFlag(int n) const { return n >= 1 && n <= FlagCount; }
};

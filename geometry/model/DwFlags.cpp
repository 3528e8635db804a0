/*
 * Keeps the flags in a table numbered from 1 to FlagCount and adds them to each document-wide
 * operation of the drawing. Most of those members first run the DwgTexts member they hide, then
 * loop over the table, so one call works through the layers below as well. Results passed by
 * reference gather across the layers: a flag may set them or add to them but does not reset them.
 * Positions are model coordinates with y down, while the pennant has a fixed size in pixels, so
 * its model extent depends on Scale.
 */
#include "geometry/model/DwFlags.h"

#include "foundation/ClrScheme.h"
#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "platform/Check.h"

#include <algorithm>
#include <cmath>

DwgFlags::DwgFlags(GeomEditorServices *editor, ProjectHubServices *hub,
                   const platform::IniFile *settings)
    : DwgTexts(editor, hub, settings), FlagTable(MaxFlags + 1) {}

void DwgFlags::AddFlag(int mouseX, int mouseY, QString &error) {
    error.clear();
    if (FlagCount >= MaxFlags) {
        error = QStringLiteral("Too many flags.");
        return;
    }
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    FlagRecType &f = FlagTable[++FlagCount];
    f = FlagRecType();
    f.X = x;
    f.Y = y;
    f.Frame = CurrentFrame;
    f.Colour = CurrentColour;
    ExtendNewObjectsBox(x, y);
    DrawFlag(0, FlagCount);
    Changed();
}

// Later flags move down one place, so numbers held from before the call go stale: deleting 2 of 4
// turns 3 into 2 and 4 into 3, and slot 4 is reset.
void DwgFlags::DeleteFlag(int n) {
    LUCIDRA_CHECK(ValidFlag(n));
    if (!ValidFlag(n)) return;
    std::move(FlagTable.begin() + n + 1, FlagTable.begin() + FlagCount + 1, FlagTable.begin() + n);
    FlagTable[FlagCount] = FlagRecType();
    --FlagCount;
    Changed();
}

// 'Y' selects, 'N' unselects and any other mode toggles. A flag already in the wanted state is not
// redrawn.
void DwgFlags::SelectFlag(char mode, int n) {
    LUCIDRA_CHECK(ValidFlag(n));
    if (!ValidFlag(n)) return;
    FlagRecType &f = FlagTable[n];
    const bool was = HasMark(f.Flags, Of::Selected);
    const bool now = mode == 'Y' ? true : mode == 'N' ? false : !was;
    if (now == was) return;
    if (now)
        IncludeMark(f.Flags, Of::Selected);
    else
        ExcludeMark(f.Flags, Of::Selected);
    DrawFlag(0, n);
}

void DwgFlags::DrawFlag(int drawType, int n) {
    if (DrawingSuspended() || !ValidFlag(n)) return;
    const FlagRecType &f = FlagTable[n];
    const bool selected = HasMark(f.Flags, Of::Selected);
    // While dragging, a selected flag is only an outline in an inverting pen, so drawing it again
    // at the same place takes it off the screen; a copied fill would spoil that.
    const bool inverting = DragMode && selected;
    int sx, sy;
    ModelToScreen(f.X, f.Y, sx, sy);
    BeginUpdate();
    if (!inverting) {
        const TColor fill = drawType == 1 ? SchemeColor(1)
                            : drawType == 2 ? SchemeColor(5)
                                            : EntityColor(f.Colour);
        SetPen(PmCopy, PsSolid, fill, 0);
        // Nine lines from the pole, 16 down to 8 pixels above the foot, all run to the tip and so
        // fill the pennant.
        for (int k = 16; k >= 8; --k) DrawLine(sx, sy - k, sx + 12, sy - 12);
    }
    SetPen(inverting ? PmNot : PmCopy, PsSolid, ObjectColourPlain(drawType, selected), 1);
    DrawLine(sx, sy, sx, sy - 16);
    DrawLine(sx, sy - 16, sx + 12, sy - 12);
    DrawLine(sx + 12, sy - 12, sx, sy - 8);
    EndUpdate();
}

// With Scale 2, a flag at (10, 20) covers x 10 to 18 and y 12 to 20. An invalid number gives a
// default box.
BoundsType DwgFlags::FlagBox(int n) const {
    BoundsType box;
    if (!ValidFlag(n)) return box;
    const FlagRecType &f = FlagTable[n];
    box.minX = f.X;
    box.maxX = float(f.X + 16.0 / Scale);
    box.minY = float(f.Y - 16.0 / Scale);
    box.maxY = f.Y;
    return box;
}

// Each coordinate becomes factor * old + offset, so 3 with factor 2 and offset 1 gives 7.
void DwgFlags::ScaleObjects(int mode, float sx, float ox, float sy, float oy) {
    ScalePoints(mode == 1, sx, ox, sy, oy);
    for (int i = 1; i <= FlagCount; ++i) {
        FlagRecType &f = FlagTable[i];
        if (mode == 1 && !HasMark(f.Flags, Of::Selected)) continue;
        f.X = float(double(sx) * f.X + ox);
        f.Y = float(double(sy) * f.Y + oy);
    }
}

// ---------------------------------------------------------------------------
// Members of the document-wide operations

void DwgFlags::Redraw() {
    DwgTexts::Redraw();
    for (int i = 1; i <= FlagCount && !AbortPending(); ++i) DrawFlag(0, i);
}

void DwgFlags::DrawSelected() {
    for (int i = 1; i <= FlagCount; ++i)
        if (HasMark(FlagTable[i].Flags, Of::Selected)) DrawFlag(0, i);
    DwgTexts::DrawSelected();
}

// Flags are tried only when the layers below found nothing, and the lowest number within 8 pixels
// wins. Mode 0 toggles the flag hit; other modes only report it.
void DwgFlags::SelectNear(const QString &kinds, int mode, bool &found, float x, float y) {
    DwgTexts::SelectNear(kinds, mode, found, x, y);
    if (found || !KindIn(kinds, 'F') || !ObjectsPickable || FlagCount == 0) return;
    const double t = 8.0 / Scale;
    for (int i = 1; i <= FlagCount; ++i) {
        const BoundsType b = FlagBox(i);
        if (x < b.minX - t || x > b.maxX + t || y < b.minY - t || y > b.maxY + t) continue;
        found = true;
        if (mode == 0) SelectFlag('*', i);
        return;
    }
}

void DwgFlags::SelectInRect(const QString &kinds, char mode, const BoundsType &box) {
    DwgTexts::SelectInRect(kinds, mode, box);
    if (!KindIn(kinds, 'F') || !ObjectsPickable) return;
    for (int i = 1; i <= FlagCount; ++i) {
        const BoundsType b = FlagBox(i);
        // Both opposite corners must lie inside, so the whole flag at the current zoom counts, not
        // just its foot.
        if (PointInRect(b.minX, b.minY, box) && PointInRect(b.maxX, b.maxY, box)) SelectFlag(mode, i);
    }
}

void DwgFlags::ClearSelection(bool &changed) {
    DwgTexts::ClearSelection(changed);
    for (int i = 1; i <= FlagCount; ++i) {
        FlagRecType &f = FlagTable[i];
        const ObjectFlags before = f.Flags;
        // A highlighted flag stays selected; the found-by-id mark goes from every flag.
        if (!HasMark(f.Flags, Of::Highlighted)) ExcludeMark(f.Flags, Of::Selected);
        ExcludeMark(f.Flags, Of::FoundById);
        if (f.Flags != before) changed = true;
    }
}

void DwgFlags::AnySelected(bool &any) const {
    DwgTexts::AnySelected(any);
    for (int i = 1; i <= FlagCount && !any; ++i)
        if (HasMark(FlagTable[i].Flags, Of::Selected)) any = true;
}

void DwgFlags::CountSelected(const QString &kinds, int &count) const {
    DwgTexts::CountSelected(kinds, count);
    if (!KindIn(kinds, 'F')) return;
    for (int i = 1; i <= FlagCount; ++i)
        if (HasMark(FlagTable[i].Flags, Of::Selected)) ++count;
}

void DwgFlags::SetSelectedColor(int code) {
    DwgTexts::SetSelectedColor(code);
    for (int i = 1; i <= FlagCount; ++i) {
        if (!HasMark(FlagTable[i].Flags, Of::Selected)) continue;
        FlagTable[i].Colour = std::uint8_t(code);
        // Unselecting redraws the flag, so the new colour has to be stored before this call.
        SelectFlag('N', i);
        Changed();
    }
}

void DwgFlags::MoveSelected(float dx, float dy) {
    DwgTexts::MoveSelected(dx, dy);
    for (int i = 1; i <= FlagCount; ++i) {
        FlagRecType &f = FlagTable[i];
        if (!HasMark(f.Flags, Of::Selected)) continue;
        f.X += dx;
        f.Y += dy;
        Changed();
    }
}

void DwgFlags::DeleteByFlagBit(int element) {
    DwgTexts::DeleteByFlagBit(element);
    // Runs downwards because DeleteFlag shifts later flags: going up with 2 and 3 marked, deleting
    // 2 would move 3 into its place and skip it.
    for (int i = FlagCount; i >= 1; --i)
        if (HasMark(FlagTable[i].Flags, element)) DeleteFlag(i);
}

void DwgFlags::ShowAllBounds(ModelBox &box) const {
    DwgTexts::ShowAllBounds(box);
    // Only the foot counts, as the pennant's model size changes with the scale.
    for (int i = 1; i <= FlagCount; ++i)
        if (FrameState(FlagTable[i].Frame) != 2) box.Extend(FlagTable[i].X, FlagTable[i].Y);
}

// The flags go at every level; the level matters only to the layers below.
void DwgFlags::Clear(int level) {
    DwgTexts::Clear(level);
    for (int i = 1; i <= FlagCount; ++i) FlagTable[i] = FlagRecType();
    FlagCount = 0;
}

void DwgFlags::IsEmpty(bool &empty) const {
    DwgTexts::IsEmpty(empty);
    if (FlagCount > 0) empty = false;
}

// One sequence of calls both reads and writes, so their order is the stored format.
void DwgFlags::Exchange() {
    DwgTexts::Exchange();
    const int mode = SerMode();
    const bool reading = mode == SerTextRead || mode == SerStreamRead;
    const bool streamMode = mode == SerStreamRead || mode == SerStreamWrite;
    SerKey("Number of flags");
    std::uint16_t count = FlagCount;
    SerWord(count);
    if (reading) {
        if (count > MaxFlags) {
            SerSetError(SerInvalidFormat);
            count = 0;
        }
        // When fewer flags are read than are held, the surplus slots are reset: with 5 held and 2
        // read, slots 3 to 5.
        for (int i = count + 1; i <= FlagCount; ++i) FlagTable[i] = FlagRecType();
        FlagCount = count;
    }
    for (int i = 1; i <= FlagCount && SerOk(); ++i) {
        FlagRecType &f = FlagTable[i];
        SerKey(QStringLiteral("Flag#") + QString::number(i));
        SerPoint(f.X, f.Y);
        SerByte(f.Frame);
        SerByte(f.Colour);
        // Selection and other marks survive only in stream snapshots. A text read zeroes them,
        // since the slot may still hold those of an earlier flag.
        if (streamMode)
            SerRuntimeInt(f.Flags);
        else if (reading)
            f.Flags = 0;
    }
}

void DwgFlags::WriteFragment(float x1, float y1, float x2, float y2) {
    DwgTexts::WriteFragment(x1, y1, x2, y2);
    // The count precedes the records, so the selected flags are counted in a pass of their own.
    // The records are then numbered without gaps: selected flags 2 and 5 become 1 and 2.
    std::uint16_t n = 0;
    for (int i = 1; i <= FlagCount; ++i)
        if (HasMark(FlagTable[i].Flags, Of::Selected)) ++n;
    SerKey("Number of flags");
    SerWord(n);
    int k = 0;
    for (int i = 1; i <= FlagCount && SerOk(); ++i) {
        FlagRecType f = FlagTable[i];
        if (!HasMark(f.Flags, Of::Selected)) continue;
        SerKey(QStringLiteral("Flag#") + QString::number(++k));
        SerPoint(f.X, f.Y);
        SerByte(f.Colour);
    }
}

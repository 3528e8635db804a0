/*
 * Keeps the drawing's annotation texts in a fixed table and creates, edits, draws, picks, moves,
 * deletes and stores them. A document-wide operation usually runs the layer below first and then
 * walks this table, adding to results such as found, count or box that the lower layer may already
 * have filled. Drawing also measures: DrawText turns the font's pixel size into model-unit half
 * extents, and picking and bounds rely on these afterwards. Selection sits in three independent
 * places, the text's own flag and one mark each for leader tip and knee. Deleting closes the gap
 * in the table, so text numbers above the deleted one change.
 */
#include "geometry/model/DwText.h"

#include "foundation/ClrScheme.h"
#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "platform/Check.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {

// Font sizes beyond this many pixels draw nothing useful and cost a lot.
constexpr double MaxTextPixels = 4000;

}  // namespace

// The table gets its full size here and is not resized below, so references to records stay valid
// while other methods run. The extra slot lets text numbers 1 to 500 serve directly as indexes.
DwgTexts::DwgTexts(GeomEditorServices *editor, ProjectHubServices *hub,
                   const platform::IniFile *settings)
    : DwgSplains(editor, hub, settings), Texts(MaxTexts + 1) {}

void DwgTexts::AddText(int side, int mouseX, int mouseY, QString &error, const QString &text,
                       bool callout) {
    error.clear();
    // Checked before anything is stored: with 500 texts the next number would be 501, one past the
    // end of the table.
    if (TextCount >= MaxTexts) {
        error = QStringLiteral("Too many texts.");
        return;
    }
    float x, y;
    ScreenToModel(mouseX, mouseY, x, y);
    TextLabelRecType &t = Texts[++TextCount];
    t = TextLabelRecType();
    // Dividing by Scale gives a text 12 pixels high at the present zoom. At Scale 2 the stored
    // height is 6 model units, which DrawText multiplies back to 12 pixels.
    t.Height = 12.0f / Scale;
    t.Side = std::uint8_t(side);
    t.Text = text;
    t.Callout = callout;
    t.Frame = CurrentFrame;
    t.Colour = CurrentColour;
    if (callout) {
        // 50 px right and up to the knee, as much again to the text.
        const double d = 50.0 / Scale;
        t.TipX = x;
        t.TipY = y;
        t.KneeX = float(x + d);
        t.KneeY = float(y - d);
        t.X = float(x + 2 * d);
        t.Y = float(y - 2 * d);
    } else {
        t.X = x;
        t.Y = y;
    }
    // Apart from showing the text, this fills its half extents, which are still zero in the fresh
    // record.
    DrawText(0, TextCount);
    Changed();
}

void DwgTexts::DeleteText(int n) {
    LUCIDRA_CHECK(ValidText(n));
    if (!ValidText(n)) return;
    // Closes the gap by moving the later records down one place. With 5 texts and n = 2, records
    // 3, 4 and 5 land in 2, 3 and 4, and slot 5 is then reset. The target starts before the
    // source, so the forward move is valid despite the overlap.
    std::move(Texts.begin() + n + 1, Texts.begin() + TextCount + 1, Texts.begin() + n);
    Texts[TextCount] = TextLabelRecType();
    --TextCount;
    // Keeps CurrentText on the same record after the shift: if text 4 is current and text 2 goes,
    // it becomes 3.
    if (CurrentText == n)
        CurrentText = 0;
    else if (CurrentText > n)
        --CurrentText;
    Changed();
}

QString DwgTexts::GetCurrentText() const {
    return ValidText(CurrentText) ? Texts[CurrentText].Text : QString();
}

void DwgTexts::SetCurrentText(const QString &text, bool replace) {
    if (!ValidText(CurrentText)) return;
    // An empty text removes the record whatever replace says. DeleteText also sets CurrentText to
    // 0, as the current text is the one deleted.
    if (text.isEmpty()) {
        DeleteText(CurrentText);
        return;
    }
    SelectText('N', CurrentText);
    if (replace) Texts[CurrentText].Text = text;
    Changed();
}

void DwgTexts::SelectText(char mode, int n) {
    LUCIDRA_CHECK(ValidText(n));
    if (!ValidText(n)) return;
    TextLabelRecType &t = Texts[n];
    const bool was = HasMark(t.Flags, Of::Selected);
    // 'Y' selects, 'N' unselects and any other character toggles. A call that leaves the state as
    // it was ends here without drawing.
    const bool now = mode == 'Y' ? true : mode == 'N' ? false : !was;
    if (now == was) return;
    if (now) {
        IncludeMark(t.Flags, Of::Selected);
    } else {
        ExcludeMark(t.Flags, Of::Selected);
        t.TipSelected = t.KneeSelected = false;
    }
    DrawText(0, n);
}

// Scales the height alone, so the text keeps its position and leader. Nothing is drawn here, so
// the half extents hold the old size until the next DrawText.
void DwgTexts::ScaleSelectedTexts(float factor) {
    for (int i = 1; i <= TextCount; ++i) {
        if (!HasMark(Texts[i].Flags, Of::Selected)) continue;
        Texts[i].Height *= factor;
        Changed();
    }
}

ModelBox DwgTexts::TextBounds(int n) const {
    ModelBox box;
    // An invalid number yields the box as constructed, with no point added.
    if (!ValidText(n)) return box;
    const TextLabelRecType &t = Texts[n];
    box.Extend(double(t.X) - t.HalfWidth, double(t.Y) - t.HalfHeight);
    box.Extend(double(t.X) + t.HalfWidth, double(t.Y) + t.HalfHeight);
    if (t.Callout) {
        box.Extend(t.TipX, t.TipY);
        box.Extend(t.KneeX, t.KneeY);
    }
    return box;
}

void DwgTexts::DrawText(int drawType, int n) {
    if (DrawingSuspended() || !ValidText(n)) return;
    TextLabelRecType &t = Texts[n];
    const double pixels = double(t.Height) * Scale;
    QFont font(QStringLiteral("Arial"));
    // The finiteness test comes first because clamp lets NaN through and converting NaN to int is
    // undefined. A text too small to read is still drawn at 2 pixels.
    font.setPixelSize(std::isfinite(pixels) ? int(std::nearbyint(std::clamp(pixels, 2.0, MaxTextPixels)))
                                            : 2);
    const QFontMetrics fm(font);
    // Integer halves, so a width of 101 pixels gives hw = 50, and at Scale 2 a HalfWidth of 25
    // model units.
    const int hw = fm.horizontalAdvance(t.Text) / 2, hh = fm.height() / 2;
    t.HalfWidth = float(hw / double(Scale));
    t.HalfHeight = float(hh / double(Scale));

    const bool selected = HasMark(t.Flags, Of::Selected);
    const bool anySelected = selected || t.TipSelected || t.KneeSelected;
    // While dragging, a text with itself or a leader end selected is drawn by inverting the
    // screen, so the same drawing made a second time wipes it out again.
    const bool inverting = DragMode && anySelected;
    const int mode = inverting ? PmNot : PmCopy;
    const TColor penColour = drawType == 1 ? SchemeColor(1)
                             : drawType == 2 ? SchemeColor(5)
                                             : EntityColor(t.Colour);
    BeginUpdate();
    SetPen(mode, inverting ? PsDot : PsSolid, penColour, 1);
    int sx, sy;
    ModelToScreen(t.X, t.Y, sx, sy);
    int tipX = 0, tipY = 0, kneeX = 0, kneeY = 0;
    if (t.Callout) {
        ModelToScreen(t.TipX, t.TipY, tipX, tipY);
        ModelToScreen(t.KneeX, t.KneeY, kneeX, kneeY);
        DrawLineOnSide(t.Side, sx - hw, sy + hh, sx + hw, sy + hh);
        DrawLineOnSide(t.Side, tipX, tipY, kneeX, kneeY);
        // The leader joins the end of the underline on the knee's side. With sx = 200 and hw = 40,
        // a knee at 150 leads to 160 and a knee at 260 leads to 240.
        const int endX = kneeX < sx ? sx - hw : sx + hw;
        DrawLineOnSide(t.Side, kneeX, kneeY, endX, sy + hh);
    }
    const TColor fontColour = ObjectColour(drawType, selected, t.Colour);
    // A selected text being dragged is shown as an empty rectangle of its extents instead of its
    // letters.
    if (DragMode && selected) {
        SetBrushClear();
        DrawRectOnSide(t.Side, sx - hw, sy - hh, sx + hw, sy + hh);
    } else {
        SetPen(mode, PsSolid, fontColour, 0);
        FontTextOnSide(t.Side, sx - hw, sy - hh, t.Text, font);
        if (t.Callout && ShowPoints && ViewMode == 0) {
            SetPen(mode, PsSolid, penColour, 0);
            SetBrush(t.TipSelected ? SchemeColor(6) : penColour);
            DrawRectOnSide(t.Side, tipX - 2, tipY - 2, tipX + 2, tipY + 2);
            SetBrush(t.KneeSelected ? SchemeColor(6) : penColour);
            DrawRectOnSide(t.Side, kneeX - 2, kneeY - 2, kneeX + 2, kneeY + 2);
        }
    }
    EndUpdate();
}

// ---------------------------------------------------------------------------
// Members of the document-wide operations

void DwgTexts::Redraw() {
    for (int i = 1; i <= TextCount && !AbortPending(); ++i)
        if (Texts[i].Frame == CurrentFrame) DrawText(0, i);
}

void DwgTexts::DrawSelected() {
    DwgSplains::DrawSelected();
    for (int i = 1; i <= TextCount; ++i) {
        const TextLabelRecType &t = Texts[i];
        if (HasMark(t.Flags, Of::Selected) || t.TipSelected || t.KneeSelected) DrawText(0, i);
    }
}

void DwgTexts::SelectNear(const QString &kinds, int mode, bool &found, float x, float y) {
    DwgSplains::SelectNear(kinds, mode, found, x, y);
    // On a mode 0 pick, an object already found by a lower layer wins and the texts are left
    // alone.
    if ((found && mode == 0) || !KindIn(kinds, 'T')) return;
    // The tolerance is in screen pixels, so it shrinks in model units as the zoom grows: 8 pixels
    // at Scale 2 are 4 units.
    const double tol = (mode == 0 ? 8.0 : 12.0) / Scale;
    const int side = Editor().MouseSide();
    for (int i = 1; i <= TextCount; ++i) {
        TextLabelRecType &t = Texts[i];
        ExcludeMark(t.Flags, Of::WorkMark);
        // Texts of other frames are not drawn, so not picked either.
        if (t.Frame != CurrentFrame) continue;
        bool toggled = false;
        if (std::fabs(double(x) - t.X) <= t.HalfWidth + tol &&
            std::fabs(double(y) - t.Y) <= t.HalfHeight + tol && t.Side == side) {
            found = true;
            CurrentText = std::uint16_t(i);
            // Mode 0 toggles the hit text. Other modes just record it and let the walk go on, so
            // where texts overlap a later hit can replace CurrentText.
            if (mode == 0) {
                SelectText('*', i);
                toggled = true;
            }
        }
        if (t.Callout) {
            auto near = [&](float px, float py) {
                return std::fabs(double(x) - px) <= tol && std::fabs(double(y) - py) <= tol;
            };
            bool endToggled = false;
            // Tip and knee are tested separately, so when both lie within the tolerance one pick
            // toggles both.
            if (near(t.TipX, t.TipY)) {
                t.TipSelected = !t.TipSelected;
                endToggled = true;
            }
            if (near(t.KneeX, t.KneeY)) {
                t.KneeSelected = !t.KneeSelected;
                endToggled = true;
            }
            if (endToggled) {
                found = true;
                toggled = true;
                DrawText(0, i);
            }
        }
        // The first text with a toggle ends the walk, so of overlapping texts the lowest number is
        // taken.
        if (toggled) return;
    }
}

void DwgTexts::SelectInRect(const QString &kinds, char mode, const BoundsType &box) {
    DwgSplains::SelectInRect(kinds, mode, box);
    if (!KindIn(kinds, 'T')) return;
    for (int i = 1; i <= TextCount; ++i) {
        TextLabelRecType &t = Texts[i];
        if (t.Frame != CurrentFrame) continue;
        // Both opposite corners must lie in the rectangle, so a partly covered text is not
        // selected.
        if (PointInRect(t.X - t.HalfWidth, t.Y - t.HalfHeight, box) &&
            PointInRect(t.X + t.HalfWidth, t.Y + t.HalfHeight, box))
            SelectText(mode, i);
        if (!t.Callout || !ShowPoints) continue;
        bool redraw = false;
        if (PointInRect(t.TipX, t.TipY, box)) {
            // Unlike SelectText, which toggles for other characters, an end is marked for 'Y' and
            // unmarked for any other mode.
            t.TipSelected = mode == 'Y';
            redraw = true;
        }
        if (PointInRect(t.KneeX, t.KneeY, box)) {
            t.KneeSelected = mode == 'Y';
            redraw = true;
        }
        if (redraw) DrawText(0, i);
    }
}

void DwgTexts::ClearSelection(bool &changed) {
    DwgSplains::ClearSelection(changed);
    for (int i = 1; i <= TextCount; ++i) {
        TextLabelRecType &t = Texts[i];
        const ObjectFlags before = t.Flags;
        // A highlighted text stays selected. Its leader ends do not share this exception and are
        // unmarked below.
        if (!HasMark(t.Flags, Of::Highlighted)) ExcludeMark(t.Flags, Of::Selected);
        ExcludeMark(t.Flags, Of::FoundById);
        // The ends must be tested before they are reset. The flag is set but not cleared here, so
        // a change reported by the layer below survives.
        if (t.Flags != before || t.TipSelected || t.KneeSelected) changed = true;
        t.TipSelected = t.KneeSelected = false;
    }
}

// Looks at the text's own flag, so a callout with just its tip or knee selected does not count.
void DwgTexts::AnySelected(bool &any) const {
    DwgSplains::AnySelected(any);
    for (int i = 1; i <= TextCount && !any; ++i)
        if (HasMark(Texts[i].Flags, Of::Selected)) any = true;
}

void DwgTexts::CountSelected(const QString &kinds, int &count) const {
    DwgSplains::CountSelected(kinds, count);
    if (!KindIn(kinds, 'T')) return;
    for (int i = 1; i <= TextCount; ++i)
        if (HasMark(Texts[i].Flags, Of::Selected)) ++count;
}

void DwgTexts::SetSelectedColor(int code) {
    DwgSplains::SetSelectedColor(code);
    for (int i = 1; i <= TextCount; ++i) {
        if (!HasMark(Texts[i].Flags, Of::Selected)) continue;
        Texts[i].Colour = std::uint8_t(code);
        // Unselecting also redraws the text, so the new colour has to be stored before this call.
        SelectText('N', i);
        Changed();
    }
}

void DwgTexts::MoveSelected(float dx, float dy) {
    DwgSplains::MoveSelected(dx, dy);
    for (int i = 1; i <= TextCount; ++i) {
        TextLabelRecType &t = Texts[i];
        if (HasMark(t.Flags, Of::Selected)) {
            t.X += dx;
            t.Y += dy;
            Changed();
        }
        // A leader end moves with its own selection, whether or not its text does.
        if (t.TipSelected) {
            t.TipX += dx;
            t.TipY += dy;
            Changed();
        }
        if (t.KneeSelected) {
            t.KneeX += dx;
            t.KneeY += dy;
            Changed();
        }
    }
}

void DwgTexts::DeleteByFlagBit(int element) {
    DwgSplains::DeleteByFlagBit(element);
    // Runs backwards because DeleteText shifts later records down. Going forwards with texts 3 and
    // 4 both flagged, deleting 3 would move 4 into its place and the loop would step over it.
    for (int i = TextCount; i >= 1; --i)
        if (HasMark(Texts[i].Flags, element)) DeleteText(i);
}

void DwgTexts::GetFlaggedBounds(int element, ModelBox &box) const {
    DwgSplains::GetFlaggedBounds(element, box);
    for (int i = 1; i <= TextCount; ++i) {
        if (!HasMark(Texts[i].Flags, element)) continue;
        const ModelBox b = TextBounds(i);
        box.Extend(b.minX, b.minY);
        box.Extend(b.maxX, b.maxY);
    }
}

// Takes in texts of all frames, not just the current one.
void DwgTexts::ShowAllBounds(ModelBox &box) const {
    DwgSplains::ShowAllBounds(box);
    for (int i = 1; i <= TextCount; ++i) {
        const ModelBox b = TextBounds(i);
        box.Extend(b.minX, b.minY);
        box.Extend(b.maxX, b.maxY);
    }
}

void DwgTexts::Clear(int level) {
    // The level matters to the layer below alone; the texts are emptied at any level.
    DwgSplains::Clear(level);
    for (int i = 1; i <= TextCount; ++i) Texts[i] = TextLabelRecType();
    TextCount = 0;
    CurrentText = 0;
}

void DwgTexts::IsEmpty(bool &empty) const {
    DwgSplains::IsEmpty(empty);
    // Can turn the answer to false but not to true, so the result of the layer below stands when
    // there are no texts.
    if (TextCount > 0) empty = false;
}

// Reads and writes with the same sequence of calls, so the order of the fields is the file format
// for both directions. The half extents are not stored.
void DwgTexts::Exchange() {
    DwgSplains::Exchange();
    const int mode = SerMode();
    const bool reading = mode == SerTextRead || mode == SerStreamRead;
    const bool streamMode = mode == SerStreamRead || mode == SerStreamWrite;
    SerKey("Number of texts");
    // The count passes through a local variable so that a bad value read from the file is checked
    // before it becomes TextCount. A count above 500 reports an error and is taken as 0, which
    // keeps the loop inside the table.
    std::uint16_t count = TextCount;
    SerWord(count);
    if (reading) {
        if (count > MaxTexts) {
            SerSetError(SerInvalidFormat);
            count = 0;
        }
        // Clears leftovers when fewer texts are read than were present: going from 10 to 3 resets
        // slots 4 to 10.
        for (int i = count + 1; i <= TextCount; ++i) Texts[i] = TextLabelRecType();
        TextCount = count;
        if (CurrentText > TextCount) CurrentText = 0;
    }
    for (int i = 1; i <= TextCount && SerOk(); ++i) {
        TextLabelRecType &t = Texts[i];
        SerKey(QStringLiteral("Text#") + QString::number(i));
        SerPoint(t.X, t.Y);
        SerSingle(t.Height);
        SerByte(t.Frame);
        SerByte(t.Colour);
        SerBoolean(t.Callout);
        SerPoint(t.TipX, t.TipY);
        SerPoint(t.KneeX, t.KneeY);
        // The side is stored from version 12 on; texts of older data go to side 1.
        if (Version >= 12)
            SerByte(t.Side);
        else
            t.Side = 1;
        ExchangeString(t.Text);
        // The stream modes carry flags and end marks along, so a selection survives them. Reading
        // in text mode starts with nothing selected.
        if (streamMode) {
            SerRuntimeInt(t.Flags);
            SerBoolean(t.TipSelected);
            SerBoolean(t.KneeSelected);
        } else if (reading) {
            t.Flags = 0;
            t.TipSelected = t.KneeSelected = false;
        }
        // A text on no side of the view could never be seen or picked again.
        if (reading && t.Side != 1 && t.Side != 2) t.Side = 1;
    }
}

void DwgTexts::WriteFragment(float x1, float y1, float x2, float y2) {
    DwgSplains::WriteFragment(x1, y1, x2, y2);
    // The number of texts precedes the records, so the selected ones are counted first, with the
    // same test as in the loop below.
    std::uint16_t n = 0;
    for (int i = 1; i <= TextCount; ++i)
        if (HasMark(Texts[i].Flags, Of::Selected)) ++n;
    SerKey("Number of texts");
    SerWord(n);
    int k = 0;
    for (int i = 1; i <= TextCount && SerOk(); ++i) {
        // Works on a copy, since the Ser calls take their values by reference and can also read
        // into them.
        TextLabelRecType t = Texts[i];
        if (!HasMark(t.Flags, Of::Selected)) continue;
        // Numbers the written texts without gaps: selected texts 2 and 5 become Text#1 and Text#2.
        // Frame and side are left out and the text comes before the callout mark, so this layout
        // differs from that of Exchange.
        SerKey(QStringLiteral("Text#") + QString::number(++k));
        SerPoint(t.X, t.Y);
        SerSingle(t.Height);
        SerByte(t.Colour);
        ExchangeString(t.Text);
        SerBoolean(t.Callout);
        SerPoint(t.TipX, t.TipY);
        SerPoint(t.KneeX, t.KneeY);
    }
}

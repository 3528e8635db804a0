/*
 * Keeps the user's text labels, works out what each one shows, and draws, picks, moves, edits and
 * stores them. UpdateTextValue turns a label's template and pointer position into the shown text,
 * and DrawText measures and paints that text. The picking methods test against the measured width
 * and height, so a label that was never drawn has an empty box. Labels are numbered from 1, with 0
 * for none; a deletion shifts the later numbers, so currentText and justAddedText are then reset.
 */
#include "viewer/model/VvText.h"

#include "viewer/model/FntUtils.h"
#include "viewer/model/FrmtVal.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/ui/Dib.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

// Larger than any picture is high.
constexpr int MaxPointSize = 4000;

// The template's fields at the separator, up to four.
std::vector<std::string> TemplateFields(const std::string &text) {
    // Missing fields become empty strings, so the caller can read f[0] to f[3] without a check.
    // Text after a fourth separator is dropped.
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() < 4) {
        const std::size_t end = text.find(ViewTexts::FieldSeparator, start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    fields.resize(4);
    return fields;
}

}  // namespace

// A transient clear drops only the selection and the last-added mark; the labels and the current
// label survive it. Any other level empties the table.
void ViewTexts::Clear(int level) {
    ViewLines::Clear(level);
    if (level == ClearTransient) {
        for (TextsListType &t : texts)
            t.selected = t.pointerSelected = t.elbowSelected = false;
    } else {
        texts.clear();
        currentText = 0;
    }
    justAddedText = 0;
}

// A full table leaves everything unchanged apart from the error text. Otherwise the new label
// becomes selected, current and last added, while the selection of the other labels stays as it
// was.
void ViewTexts::AddText(const TextParamType &params, std::string &error, double x, double y) {
    error.clear();
    if (int(texts.size()) >= MaxTexts) {
        error = "Too many texts.";
        return;
    }
    const double pixel = scale > 0 ? double(scale) : 1;
    TextsListType t;
    t.textTemplate = params.textTemplate;
    t.font = params.font;
    t.visibleFor = params.visibleFor;
    t.leader = params.leader;
    t.lineWidth = params.lineWidth;
    t.scaled = params.scaled;
    t.color = currentColor;
    t.size = float(params.scaled ? params.size / pixel : params.size);
    t.selected = true;
    if (t.leader) {
        // Dividing by the scale gives the leader the same screen size at any zoom: the elbow sits
        // 50 pixels to the side and 25 up, the anchor 100 to the side and 100 up. At scale 2 and x
        // = 10, h is 25, the elbow x is 35 and the anchor x is 60. The label goes away from the
        // middle, left for a negative x.
        const double h = 50 / pixel, m = x >= 0 ? h : -h;
        t.pointerX = float(x);
        t.pointerY = float(y);
        t.elbowX = float(x + m);
        t.elbowY = float(y - h / 2);
        t.anchorX = float(x + 2 * m);
        t.anchorY = float(y - 2 * h);
    } else {
        t.anchorX = float(x);
        t.anchorY = float(y);
    }
    texts.push_back(t);
    const int n = int(texts.size());
    // The text must be worked out before the drawing below, which measures shownText.
    UpdateTextValue(n);
    justAddedText = currentText = std::uint16_t(n);
    if (drawSlot)
        DrawText(drawSlot->SlotPass(), n);
    SetModified();
}

// Later labels move down by one number, so both remembered numbers are dropped instead of being
// left on a different label.
void ViewTexts::DeleteText(int n) {
    if (n < 1 || n > int(texts.size()))
        return;
    texts.erase(texts.begin() + (n - 1));
    justAddedText = currentText = 0;
    SetModified();
}

// A template without a separator is shown as it stands. Otherwise the value is looked up at the
// pointer and placed between prefix and suffix: prefix "T = " and suffix " K" enclose the
// formatted number. An unknown variable and a spot without a value each give a message as the
// label text.
void ViewTexts::UpdateTextValue(int n) {
    if (n < 1 || n > int(texts.size()))
        return;
    TextsListType &t = texts[std::size_t(n - 1)];
    // The flag is cleared even when the lookup below fails, so a label with a message is not tried
    // again until something marks it stale or updates it directly.
    t.valueStale = false;
    if (t.textTemplate.find(FieldSeparator) == std::string::npos) {
        t.shownText = t.textTemplate;
        return;
    }
    const std::vector<std::string> f = TemplateFields(t.textTemplate);
    const int variable = FindVariable(f[1]);
    if (variable < 0) {
        t.shownText = "Variable \"" + f[1] + "\" not found.";
        return;
    }
    // In a symmetric view the field is read on the positive side only: a pointer at -3 takes the
    // value at 3.
    double u = t.pointerX;
    if (symmetric)
        u = std::abs(u);
    double x, y, value = 0;
    bool found = false;
    Unproject(u, t.pointerY, x, y);
    if (contentKind == ContentResults && NCells() > 0)
        ValueAtPoint(0, variable, x, y, value, found);
    t.shownText = found ? f[0] + FormatByCode(f[2], value) + f[3] : "\"" + f[1] + "\" undefined";
}

void ViewTexts::UpdateAllTextValues() {
    for (int n = 1; n <= int(texts.size()); ++n)
        UpdateTextValue(n);
}

// MoveSelected only flags labels whose pointer moved; this does the postponed lookups and leaves
// the other labels alone.
void ViewTexts::UpdateStaleTextValues() {
    for (int n = 1; n <= int(texts.size()); ++n)
        if (texts[std::size_t(n - 1)].valueStale)
            UpdateTextValue(n);
}

// This query can change the label: key is a reference, so clearing it is permanent and the label
// stays shown for all even if the variable comes back. Keys starting with '$' skip the variable
// check.
bool ViewTexts::TextVisible(int n) {
    if (n < 1 || n > int(texts.size()))
        return false;
    std::string &key = texts[std::size_t(n - 1)].visibleFor;
    // The variable it was shown for is gone: shown for all.
    if (!key.empty() && key[0] != '$' && !VariableExists(key))
        key.clear();
    return key.empty() || SameLeadingName(key, ActiveKey());
}

// Nothing is drawn or measured when the pass is no longer the slot's current one, so width and
// height then keep their earlier values.
void ViewTexts::DrawText(int pass, int n) {
    if (!canvas || !drawSlot || !drawSlot->IsCurrentSlotPass(pass) || n < 1 ||
        n > int(texts.size()))
        return;
    TextsListType &t = texts[std::size_t(n - 1)];
    const double pixel = scale > 0 ? double(scale) : 1;
    FontSpec spec;
    TextToFont(t.font, spec);
    QFont font = spec.font;
    // A size no font has is drawn at the largest the picture can show.
    const double points = t.scaled ? t.size * pixel : t.size;
    // The clamp comes before the conversion to int because a huge double would not fit. A scaled
    // size of 4 at scale 3 gives 12 points, one of 0.5 at scale 1 is raised to 2, and a size that
    // is not finite is drawn at 2.
    font.setPointSize(std::isfinite(points) ? int(std::clamp(std::nearbyint(points), 2.0, double(MaxPointSize))) : 2);
    const QFontMetrics metrics(font, canvas->device());
    const QString text = QString::fromStdString(t.shownText);
    const int width = metrics.horizontalAdvance(text), height = metrics.height();
    // Stored in picture-plane units, the box follows later zooming and can be compared directly
    // with the anchor when picking.
    t.width = float(width / pixel);
    t.height = float(height / pixel);
    auto toPixel = [&](float u, float v) {
        return QPoint(PixelOf(u * pixel + xOffset), PixelOf(v * pixel + yOffset));
    };
    const QPoint anchor = toPixel(t.anchorX, t.anchorY);
    const QPoint pointer = toPixel(t.pointerX, t.pointerY);
    const QPoint elbow = toPixel(t.elbowX, t.elbowY);
    const bool anySelected = t.selected || t.pointerSelected || t.elbowSelected;
    const bool inverted = selectionHighlight && anySelected;
    QPen pen(ToQColor(t.color));
    pen.setWidth(inverted ? 1 : t.lineWidth);
    pen.setStyle(inverted ? Qt::DotLine : Qt::SolidLine);
    // A highlighted selection is combined with the pixels beneath by XOR; everything else is
    // painted over them.
    canvas->setCompositionMode(inverted ? QPainter::RasterOp_SourceXorDestination
                                        : QPainter::CompositionMode_SourceOver);
    canvas->setPen(pen);
    canvas->setBrush(Qt::NoBrush);
    if (t.leader) {
        const QPoint baselineEnd = anchor + QPoint(width, 0);
        // The underline is left out for a selected label because the bottom edge of its dotted box
        // runs along the same line.
        if (!t.selected)
            canvas->drawLine(anchor, baselineEnd);
        canvas->drawLine(pointer, elbow);
        // The leader joins the left end of the text when the elbow lies left of it, otherwise the
        // right end, also when the elbow is below the text.
        canvas->drawLine(elbow, elbow.x() < anchor.x() ? anchor : baselineEnd);
    }
    if (!(inverted && t.selected) && !quickDraw) {
        canvas->setFont(font);
        // The anchor is the bottom of the text box, not the baseline; lifting the text by the
        // descent keeps letters such as g above the underline.
        canvas->drawText(anchor.x(), anchor.y() - metrics.descent(), text);
    }
    // The box marks a selected label and stands in for the text during quick drawing.
    if (t.selected || quickDraw) {
        QPen dotted = pen;
        dotted.setStyle(Qt::DotLine);
        dotted.setWidth(0);
        canvas->setPen(dotted);
        canvas->drawRect(anchor.x(), anchor.y() - height, width, height);
    }
    if (t.leader) {
        QPen marks = pen;
        marks.setStyle(Qt::SolidLine);
        marks.setWidth(1);
        canvas->setPen(marks);
        auto square = [&](const QPoint &p, int half) {
            canvas->drawRect(p.x() - half, p.y() - half, 2 * half, 2 * half);
        };
        // Half the line width is added so that the mark still shows around a thick leader: width 4
        // with edit marks gives a half side of 2 + 2 = 4 pixels.
        square(pointer, t.lineWidth / 2 + (editMarks ? 2 : 1));
        if (t.pointerSelected)
            square(pointer, 6);
        if (editMarks)
            square(elbow, t.lineWidth / 2 + 2);
        if (t.elbowSelected)
            square(elbow, t.lineWidth / 2 + 6);
    }
    // The canvas is shared, so a XOR mode left on would affect whatever is drawn next.
    canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The pass is tested before each label, so a cancelled drawing stops between two labels.
void ViewTexts::DrawAll(int pass) {
    for (int n = 1; n <= int(texts.size()); ++n) {
        if (PassCancelled(pass))
            return;
        if (TextVisible(n))
            DrawText(pass, n);
    }
}

// 'N' deselects, 'Y' selects and any other action toggles. The label is redrawn only on a real
// change, and currentText is left alone.
void ViewTexts::SetTextSelected(char action, int n) {
    if (n < 1 || n > int(texts.size()))
        return;
    bool &selected = texts[std::size_t(n - 1)].selected;
    const bool before = selected;
    selected = action == 'N' ? false : action == 'Y' ? true : !selected;
    if (selected != before && drawSlot)
        DrawText(drawSlot->SlotPass(), n);
}

// Toggles what lies under a pixel, after converting it to picture-plane units. The tolerance is 5
// pixels at any zoom, for example 2.5 units at scale 2. Nothing is redrawn here.
bool ViewTexts::SelectTextAt(bool pointsToo, std::int32_t column, std::int32_t row) {
    const double pixel = scale > 0 ? double(scale) : 1;
    const double px = (column - xOffset) / pixel, py = (row - yOffset) / pixel;
    const double tolerance = 5 / pixel;
    auto near = [&](float x, float y) {
        return std::abs(px - x) <= tolerance && std::abs(py - y) <= tolerance;
    };
    for (int n = 1; n <= int(texts.size()); ++n) {
        if (!TextVisible(n))
            continue;
        TextsListType &t = texts[std::size_t(n - 1)];
        bool hit = false;
        if (t.anchorX <= px && px <= t.anchorX + t.width && t.anchorY - t.height <= py &&
            py <= t.anchorY) {
            t.selected = !t.selected;
            // Only selecting makes a label current; deselecting it by a second click leaves
            // currentText as it is.
            if (t.selected)
                currentText = std::uint16_t(n);
            hit = true;
        }
        if (pointsToo && t.leader) {
            if (near(t.pointerX, t.pointerY)) {
                t.pointerSelected = !t.pointerSelected;
                hit = true;
            }
            if (near(t.elbowX, t.elbowY)) {
                t.elbowSelected = !t.elbowSelected;
                hit = true;
            }
        }
        // The lowest-numbered visible label that is hit takes the click. Its text, pointer and
        // elbow can all toggle together when they lie close to each other.
        if (hit)
            return true;
    }
    return false;
}

// The edges must come in order, left below right and top below bottom, as a reversed area matches
// nothing. Labels take part only when kinds contains '*' or 'T'.
void ViewTexts::SelectInArea(const std::string &kinds, char action, float left, float top,
                             float right, float bottom) {
    SelectLinesInArea(kinds, action, left, top, right, bottom);
    if (kinds.find('*') == std::string::npos && kinds.find('T') == std::string::npos)
        return;
    auto within = [&](float x, float y) { return left <= x && x <= right && top <= y && y <= bottom; };
    for (int n = 1; n <= int(texts.size()); ++n) {
        TextsListType &t = texts[std::size_t(n - 1)];
        // The whole text box must lie strictly inside the area, whereas a pointer or elbow may
        // also lie on its edge.
        if (left < t.anchorX && t.anchorX + t.width < right && top < t.anchorY - t.height &&
            t.anchorY < bottom)
            SetTextSelected(action, n);
        if (t.leader) {
            if (within(t.pointerX, t.pointerY))
                t.pointerSelected = action == 'Y';
            if (within(t.elbowX, t.elbowY))
                t.elbowSelected = action == 'Y';
        }
    }
}

// Anchor, pointer and elbow move independently, so a label with only its text selected stretches
// its leader. Only a moved pointer can change the value, hence the stale flag there and nowhere
// else.
void ViewTexts::MoveSelected(float du, float dv) {
    ViewLines::MoveSelected(du, dv);
    for (TextsListType &t : texts) {
        if (t.selected) {
            t.anchorX += du;
            t.anchorY += dv;
            SetModified();
        }
        if (t.pointerSelected) {
            t.pointerX += du;
            t.pointerY += dv;
            t.valueStale = true;
            SetModified();
        }
        if (t.elbowSelected) {
            t.elbowX += du;
            t.elbowY += dv;
            SetModified();
        }
    }
}

bool ViewTexts::GetCurrentTextParams(TextParamType &params) const {
    if (currentText < 1 || currentText > texts.size())
        return false;
    const TextsListType &t = texts[currentText - 1u];
    const double pixel = scale > 0 ? double(scale) : 1;
    params.textTemplate = t.textTemplate;
    params.font = t.font;
    params.visibleFor = t.visibleFor;
    params.color = t.color;
    params.size = float(t.scaled ? t.size * pixel : t.size);
    params.leader = t.leader;
    params.scaled = t.scaled;
    params.lineWidth = t.lineWidth;
    return true;
}

void ViewTexts::SetCurrentTextParams(const TextParamType &params) {
    if (currentText < 1 || currentText > texts.size())
        return;
    TextsListType &t = texts[currentText - 1u];
    const double pixel = scale > 0 ? double(scale) : 1;
    t.textTemplate = params.textTemplate;
    t.font = params.font;
    t.visibleFor = params.visibleFor;
    t.color = params.color;
    // The conversion follows the new scaled setting, not the label's old one: 12 at scale 2 is
    // stored as 6 when scaled and as 12 when not.
    t.size = float(params.scaled ? params.size / pixel : params.size);
    t.scaled = params.scaled;
    t.lineWidth = params.lineWidth;
    UpdateTextValue(currentText);
    SetModified();
}

bool ViewTexts::ScaleSelected(double factor) {
    return ChangeObjects(texts, [](int, const TextsListType &t) { return t.selected; },
                         [&](TextsListType &t) { t.size = float(t.size * factor); });
}

bool ViewTexts::CurrentTextPointer(float &x, float &y) const {
    if (currentText < 1 || currentText > texts.size())
        return false;
    x = texts[currentText - 1u].pointerX;
    y = texts[currentText - 1u].pointerY;
    return true;
}

// Any part other than 2 or 3 moves the anchor. Ten pixels at scale 2 move it by 5 units. A moved
// pointer has its value refreshed at once, not flagged as in MoveSelected.
void ViewTexts::MoveCurrentText(int part, int dx, int dy) {
    if (currentText < 1 || currentText > texts.size())
        return;
    TextsListType &t = texts[currentText - 1u];
    const double pixel = scale > 0 ? double(scale) : 1;
    const float du = float(dx / pixel), dv = float(dy / pixel);
    if (part == 2) {
        t.elbowX += du;
        t.elbowY += dv;
    } else if (part == 3) {
        t.pointerX += du;
        t.pointerY += dv;
        UpdateTextValue(currentText);
    } else {
        t.anchorX += du;
        t.anchorY += dv;
    }
    SetModified();
}

bool ViewTexts::DeselectAll() {
    bool changed = ViewLines::DeselectAll();
    for (TextsListType &t : texts) {
        // The flags are gathered before the next line clears them. Losing the current label alone
        // does not count as a change.
        changed = changed || t.selected || t.pointerSelected || t.elbowSelected;
        t.selected = t.pointerSelected = t.elbowSelected = false;
    }
    currentText = 0;
    return changed;
}

// Both results are taken before they are combined, because a direct || would skip the labels
// whenever a line had changed. The three methods below follow the same pattern.
bool ViewTexts::ColorSelected() {
    const bool lines = ViewLines::ColorSelected();
    const bool own = ChangeObjects(texts, [](int, const TextsListType &t) { return t.selected; },
                                   [&](TextsListType &t) { t.color = currentColor; });
    return lines || own;
}

bool ViewTexts::WidthSelected() {
    const bool lines = ViewLines::WidthSelected();
    // The width is used only for the leader, so labels without one are passed over.
    const bool own = ChangeObjects(texts, [](int, const TextsListType &t) { return t.selected && t.leader; },
                                   [&](TextsListType &t) { t.lineWidth = currentWidth; });
    return lines || own;
}

bool ViewTexts::ColorLastAdded() {
    const bool lines = ViewLines::ColorLastAdded();
    // After a deletion or a clear justAddedText is 0, which is no label's number.
    const bool own = ChangeObjects(texts, [&](int n, const TextsListType &) { return n == justAddedText; },
                                   [&](TextsListType &t) { t.color = currentColor; });
    return lines || own;
}

bool ViewTexts::WidthLastAdded() {
    const bool lines = ViewLines::WidthLastAdded();
    const bool own =
        ChangeObjects(texts, [&](int n, const TextsListType &t) { return n == justAddedText && t.leader; },
                      [&](TextsListType &t) { t.lineWidth = currentWidth; });
    return lines || own;
}

bool ViewTexts::DeleteSelected() {
    bool changed = ViewLines::DeleteSelected();
    const std::size_t before = texts.size();
    // Only whole labels go; a selected pointer or elbow alone keeps its label.
    std::erase_if(texts, [](const TextsListType &t) { return t.selected; });
    if (texts.size() != before) {
        changed = true;
        justAddedText = currentText = 0;
        SetModified();
    }
    return changed;
}

// The same calls serve reading and writing, so their order is the stored layout and must not
// change. Measured size, shown text and selection are not stored.
void ViewTexts::ReadWrite(int kind) {
    ViewLines::ReadWrite(kind);
    if (kind != KindCategory && kind != KindPolylines)
        return;
    BsMark("Number of texts");
    std::uint16_t count = std::uint16_t(texts.size());
    BsWord(count);
    if (BsMode() == BsRead) {
        // A count beyond the table is a damaged file: nothing is allocated from it.
        if (count > MaxTexts) {
            BsSetError(BsBadFormat);
            return;
        }
        texts.assign(count, TextsListType{});
    }
    for (std::uint16_t n = 1; n <= count && BsOk(); ++n) {
        BsMark("Text#" + std::to_string(n));
        TextsListType &t = texts[n - 1u];
        BsCoordinate(t.anchorX);
        BsCoordinate(t.anchorY);
        BsSingle(t.size);
        // The colour passes through a 32-bit copy that is assigned back, which works in both
        // directions: writing returns the same colour and reading the stored one.
        std::uint32_t color = std::uint32_t(t.color);
        BsCardinal(color);
        t.color = TColor(color);
        BsBoolean(t.leader);
        BsWord(t.lineWidth);
        BsBoolean(t.scaled);
        BsCoordinate(t.pointerX);
        BsCoordinate(t.pointerY);
        BsCoordinate(t.elbowX);
        BsCoordinate(t.elbowY);
        BsString(t.textTemplate);
        BsString(t.font);
        BsString(t.visibleFor);
        if (BsMode() == BsRead)
            t.selected = t.pointerSelected = t.elbowSelected = false;
    }
    if (BsMode() == BsRead) {
        // After a failed read no half-filled labels are kept. The shown texts are rebuilt last,
        // once every template and pointer is in place.
        if (!BsOk())
            texts.clear();
        UpdateAllTextValues();
    }
}

}  // namespace viewer

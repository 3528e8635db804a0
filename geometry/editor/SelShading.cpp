/*
 * Edits a working copy of the features' hatch pattern numbers, where list row i stands for
 * Features[i + 1]. The base dialog calls in to draw squares and cells and to take a click, and
 * WriteBack stores the numbers after the user confirms. A cell's number is itself the pattern
 * number, so no table lies between grid and document.
 */
#include "geometry/editor/SelShading.h"

#include "foundation/ClrScheme.h"
#include "foundation/ClrUtils.h"
#include "geometry/model/DwMaterials.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>

namespace {

// 7 * 5 = 35 cells, one for each pattern number from 1 up.
constexpr int PaletteColumns = 7;
constexpr int PaletteRows = 5;

// The image is made anew for each call, so a repaint follows the current colour scheme. The brush
// shares the image data, which lets the local variable go.
QBrush HatchBrush(int pattern) {
    QImage hatch;
    HatchToBitmap(pattern, SchemeBackground(GetColorScheme()), hatch);
    return QBrush(hatch);
}

// A word on white in a corner of the cell, set off by a line along its open sides.
void WriteMark(QPainter &p, const QRect &cell, const QString &text, bool topLeft) {
    // Measured with the painter's current font; the blanks around the words passed in become the
    // label's side margins.
    const QFontMetrics metrics(p.font());
    QRect label(0, 0, metrics.horizontalAdvance(text), metrics.height());
    if (topLeft)
        label.moveTopLeft(cell.topLeft());
    else
        label.moveBottomRight(cell.bottomRight());
    p.fillRect(label, Qt::white);
    p.setPen(Qt::black);
    p.drawText(label, Qt::AlignCenter, text);
    if (topLeft) {
        p.drawLine(label.bottomLeft(), label.bottomRight());
        p.drawLine(label.topRight(), label.bottomRight());
    } else {
        p.drawLine(label.topLeft(), label.bottomLeft());
        p.drawLine(label.topLeft(), label.topRight());
    }
}

}  // namespace

TFormSelShading::TFormSelShading(DwgMaterials &document, platform::IniFile &settings, const QString &feature,
                                 QWidget *owner)
    : TFormSelPalette(document, settings, QStringLiteral("Shading"), QStringLiteral("Features"),
                      QStringLiteral("Shading"), PaletteColumns, PaletteRows, owner) {
    setObjectName(QStringLiteral("FormSelShading"));
    list->setObjectName(QStringLiteral("ListBoxFeatures"));
    paletteBox->setObjectName(QStringLiteral("PaintBoxShading"));
    QStringList captions;
    for (int i = 1; i <= document.FeatureCount; ++i) {
        captions << document.Features[std::size_t(i)].Caption;
        // One number is added for each caption, because painting indexes patterns by list row.
        patterns.push_back(document.Features[std::size_t(i)].Number);
    }
    FillList(captions, feature);
}

// Reads the document's material colours, so pattern choices made here have no effect on what is
// stored.
std::vector<MaterialColor> TFormSelShading::DefaultColours() const { return MaterialColors(document); }

void TFormSelShading::PaintSquare(QPainter &p, const QRect &box, int item) const {
    p.fillRect(box, HatchBrush(patterns[std::size_t(item)]));
}

void TFormSelShading::PaintCell(QPainter &p, const QRect &cell, int n) const {
    p.fillRect(cell, HatchBrush(n));
    const int item = SelectedItem();
    const bool selected = item >= 0 && patterns[std::size_t(item)] == n;
    if (selected) WriteMark(p, cell, QStringLiteral(" selected "), true);
    // One other feature with the pattern is enough for the mark. With no row selected, item is -1
    // and no feature is left out.
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (int(i) != item && patterns[i] == n) {
            WriteMark(p, cell, QStringLiteral(" used "), false);
            break;
        }
    FrameCell(p, cell, selected);
}

// Needs a selected row, which the palette box checks before calling. False tells it that nothing
// changed.
bool TFormSelShading::ChooseCell(int n) {
    std::uint16_t &pattern = patterns[std::size_t(SelectedItem())];
    if (pattern == n) return false;
    pattern = std::uint16_t(n);
    return true;
}

void TFormSelShading::WriteBack() {
    // Entry 0 is skipped, so with four entries i stops at 2 and the last write goes to entry 3.
    for (std::size_t i = 0; i < patterns.size() && i < document.Features.size() - 1; ++i)
        document.Features[i + 1].Number = patterns[i];
}

bool SelectShading(QWidget *owner, DwgMaterials &document, platform::IniFile &settings, const QString &feature) {
    TFormSelShading dialog(document, settings, feature, owner);
    dialog.exec();
    return dialog.Confirmed();
}

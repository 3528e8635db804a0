/*
 * Edits a working copy of the materials' colours, taken in the constructor and handed back by
 * WriteBack once the user confirms. List row i stands for Materials[i + 1], and all indexing here
 * rests on that shift. The base dialog drives the work: it calls PaintSquare and PaintCell to
 * draw, and ChooseCell when a cell is clicked. Colours outside the palette come from
 * CustomColorClick and are shown in a box of their own, which ShowCustomColor hides or shows after
 * each change of row or colour.
 */
#include "geometry/editor/SelColors.h"

#include "foundation/ClrScheme.h"
#include "foundation/ClrUtils.h"
#include "geometry/model/DwMaterials.h"

#include <QColorDialog>
#include <QGroupBox>
#include <QLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The constructor hands these to the base dialog and InPalette loops over their product, so the
// drawn grid and the palette test cover the same cells, 1 to 8 * 6 = 48.
constexpr int PaletteColumns = 8;
constexpr int PaletteRows = 6;
constexpr int CustomColourSlots = 16;

// A box that paints through a function of its dialog.
class PaintedBox final : public QWidget {
  public:
    // The function is kept and run at each repaint, so whatever it captures must live as long as
    // the box. Here that is the dialog, which owns the box through its parents.
    PaintedBox(std::function<void(QPainter &)> paint, QWidget *parent) : QWidget(parent), paint(std::move(paint)) {}

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        paint(p);
    }

  private:
    std::function<void(QPainter &)> paint;
};

// The text colour is picked against the background so that it reads on dark and light cells. The
// caller gives only the vertical place, which lets one cell carry a mark at the top and another at
// the bottom.
void WriteMark(QPainter &p, const QRect &cell, const QString &text, Qt::Alignment where, TColor background) {
    p.setPen(ToQColor(ContrastTextColor(background)));
    p.drawText(cell.adjusted(0, 2, 0, -2), int(where | Qt::AlignHCenter), text);
}

}  // namespace

TColor PaletteColour(int n) { return DefaultMaterialColor(n); }

// The match is exact: a colour that differs from a palette cell by one step in one channel counts
// as custom.
bool InPalette(TColor colour) {
    for (int n = 1; n <= PaletteColumns * PaletteRows; ++n)
        if (PaletteColour(n) == colour) return true;
    return false;
}

// The selected colour goes in first so that the limit can't drop it. With 20 custom colours and
// row 18 selected, the result is row 18 followed by rows 0 to 14. Equal colours are not merged,
// and a selected value of -1 just gives list order.
std::vector<TColor> CustomColourList(const std::vector<TColor> &colours, int selected) {
    std::vector<TColor> custom;
    auto add = [&](TColor c) {
        if (custom.size() < CustomColourSlots && !InPalette(c)) custom.push_back(c);
    };
    if (selected >= 0 && std::size_t(selected) < colours.size()) add(colours[std::size_t(selected)]);
    for (std::size_t i = 0; i < colours.size(); ++i)
        if (int(i) != selected) add(colours[i]);
    return custom;
}

TFormSelColors::TFormSelColors(DwgMaterials &document, platform::IniFile &settings, const QString &material,
                               QWidget *owner)
    : TFormSelPalette(document, settings, QStringLiteral("Colors"), QStringLiteral("Materials"),
                      QStringLiteral("Colors"), PaletteColumns, PaletteRows, owner) {
    setObjectName(QStringLiteral("FormSelColors"));
    list->setObjectName(QStringLiteral("ListBoxMaterials"));
    paletteBox->setObjectName(QStringLiteral("PaintBoxColors"));
    auto *custom = new QPushButton(QStringLiteral("Custom color"), paletteGroup);
    custom->setObjectName(QStringLiteral("BitBtnCustomColor"));
    // Without this the button could become the default one on getting the focus, and Enter would
    // open the colour dialog.
    custom->setAutoDefault(false);
    paletteGroup->layout()->addWidget(custom);
    groupBoxCustomColor = new QGroupBox(QStringLiteral("Custom Color"), paletteGroup);
    groupBoxCustomColor->setObjectName(QStringLiteral("GroupBoxCustomColor"));
    auto *g = new QVBoxLayout(groupBoxCustomColor);
    paintBoxCustomColor = new PaintedBox([this](QPainter &p) { PaintCustomColor(p); }, groupBoxCustomColor);
    paintBoxCustomColor->setObjectName(QStringLiteral("PaintBoxCustomColor"));
    paintBoxCustomColor->setFixedHeight(44);
    g->addWidget(paintBoxCustomColor);
    paletteGroup->layout()->addWidget(groupBoxCustomColor);
    connect(custom, &QPushButton::clicked, this, [this] { CustomColorClick(); });
    connect(list, &QListWidget::currentRowChanged, this, [this] { ShowCustomColor(); });

    // QColorDialog returns an invalid colour when the user cancels, which is turned into an empty
    // optional here.
    AskColor = [this](TColor initial) -> std::optional<TColor> {
        const QColor chosen = QColorDialog::getColor(ToQColor(initial), this, QStringLiteral("Colors"));
        if (!chosen.isValid()) return std::nullopt;
        return FromQColor(chosen);
    };

    QStringList names;
    for (int i = 1; i <= document.MaterialCount; ++i) {
        names << document.Materials[std::size_t(i)].UserName;
        colours.push_back(document.Materials[std::size_t(i)].Colour);
    }
    // Selecting a row fires currentRowChanged and so ShowCustomColor, which reads colours and the
    // group box. Both must be ready before this call.
    FillList(names, material);
    // If the material isn't found, the row stays at -1 and no signal comes, so the group box has
    // to be hidden by this direct call.
    ShowCustomColor();
}

// With no row selected, SelectedItem() is -1 and no row is left out of the search.
bool TFormSelColors::UsedByOther(TColor colour) const {
    for (std::size_t i = 0; i < colours.size(); ++i)
        if (int(i) != SelectedItem() && colours[i] == colour) return true;
    return false;
}

// Takes the working colours, so choices not yet confirmed are stored as defaults too.
std::vector<MaterialColor> TFormSelColors::DefaultColours() const {
    std::vector<MaterialColor> result;
    for (std::size_t i = 0; i < colours.size(); ++i)
        result.push_back({document.Materials[i + 1].SolverName, colours[i]});
    return result;
}

void TFormSelColors::PaintSquare(QPainter &p, const QRect &box, int item) const {
    p.fillRect(box, ToQColor(colours[std::size_t(item)]));
}

// A cell can be selected and used at once, and then carries both marks. When the selected material
// has a custom colour, no cell is marked as selected. The frame comes last so that the fill
// doesn't cover it.
void TFormSelColors::PaintCell(QPainter &p, const QRect &cell, int n) const {
    const TColor colour = PaletteColour(n);
    p.fillRect(cell, ToQColor(colour));
    const int item = SelectedItem();
    const bool selected = item >= 0 && colours[std::size_t(item)] == colour;
    if (selected) WriteMark(p, cell, QStringLiteral("selected"), Qt::AlignTop, colour);
    if (UsedByOther(colour)) WriteMark(p, cell, QStringLiteral("used"), Qt::AlignBottom, colour);
    FrameCell(p, cell, selected);
}

// Needs a selected row, since -1 would index outside the vector; the palette box checks this
// before calling. The caller marks the dialog changed when the result is true.
bool TFormSelColors::ChooseCell(int n) {
    TColor &colour = colours[std::size_t(SelectedItem())];
    if (colour == PaletteColour(n)) return false;
    colour = PaletteColour(n);
    ShowCustomColor();
    return true;
}

void TFormSelColors::ShowCustomColor() {
    const int item = SelectedItem();
    groupBoxCustomColor->setVisible(item >= 0 && !InPalette(colours[std::size_t(item)]));
    // Setting the visibility alone would leave the old colour on screen when one custom colour
    // follows another.
    paintBoxCustomColor->update();
}

void TFormSelColors::PaintCustomColor(QPainter &p) const {
    const int item = SelectedItem();
    const QRect all = paintBoxCustomColor->rect();
    // The same condition as in ShowCustomColor, needed here too because the colour is indexed by
    // the row below.
    if (item < 0 || InPalette(colours[std::size_t(item)])) {
        p.fillRect(all, palette().button());
        return;
    }
    const TColor colour = SubstituteColor(colours[std::size_t(item)]);
    const QRect box = all.adjusted(4, 4, -4, -4);
    p.fillRect(box, ToQColor(colour));
    WriteMark(p, box, QStringLiteral("selected"), Qt::AlignTop, colour);
    // The comparison uses the stored colour, not the substituted one that is painted, because
    // UsedByOther searches the stored values.
    if (UsedByOther(colours[std::size_t(item)])) WriteMark(p, box, QStringLiteral("used"), Qt::AlignBottom, colour);
    FrameCell(p, box, true);
}

void TFormSelColors::CustomColorClick() {
    const int item = SelectedItem();
    if (item < 0) return;
    const std::vector<TColor> custom = CustomColourList(colours, item);
    // The custom colours belong to QColorDialog as a whole and outlast one call, so all 16 slots
    // are written. White in the spare ones clears what an earlier call left there.
    for (int slot = 0; slot < CustomColourSlots; ++slot)
        QColorDialog::setCustomColor(slot, slot < int(custom.size()) ? ToQColor(custom[std::size_t(slot)])
                                                                     : QColor(Qt::white));
    const std::optional<TColor> chosen = AskColor ? AskColor(colours[std::size_t(item)]) : std::nullopt;
    if (!chosen) return;
    // Unlike a click on a cell, picking the same colour again also counts as a change.
    colours[std::size_t(item)] = SubstituteColor(*chosen);
    ShowCustomColor();
    MarkChanged();
}

// Entry 0 of Materials is skipped. With five entries, 0 to 4, i stops at 3 and the last write goes
// to entry 4.
void TFormSelColors::WriteBack() {
    for (std::size_t i = 0; i < colours.size() && i < document.Materials.size() - 1; ++i)
        document.Materials[i + 1].Colour = colours[i];
}

bool SelectColors(QWidget *owner, DwgMaterials &document, platform::IniFile &settings, const QString &material) {
    TFormSelColors dialog(document, settings, material, owner);
    dialog.exec();
    return dialog.Confirmed();
}

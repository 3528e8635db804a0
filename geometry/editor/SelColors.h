#pragma once

#include "foundation/ColorType.h"
#include "geometry/editor/SelPalette.h"

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

// The "Colors" dialog: each material's fill colour, from the 48 palette colours or
// from the system colour dialog; "Save As Default" stores the colours for new
// documents.
class TFormSelColors final : public TFormSelPalette {
  public:
    TFormSelColors(DwgMaterials &document, platform::IniFile &settings, const QString &material,
                   QWidget *owner = nullptr);

    // The working colour of list row i.
    TColor WorkingColour(int item) const { return colours[std::size_t(item)]; }
    // Shown while the selected material's colour is none of the palette's.
    QGroupBox *CustomColorGroup() const { return groupBoxCustomColor; }
    // The system colour dialog on a colour; nothing when the user cancels. Its 16
    // custom colours are filled before. Tests replace it.
    std::function<std::optional<TColor>(TColor initial)> AskColor;

  protected:
    std::vector<MaterialColor> DefaultColours() const override;
    void PaintSquare(QPainter &p, const QRect &box, int item) const override;
    void PaintCell(QPainter &p, const QRect &cell, int n) const override;
    bool ChooseCell(int n) override;
    void WriteBack() override;

  private:
    void CustomColorClick();
    void ShowCustomColor();
    void PaintCustomColor(QPainter &p) const;
    // Some material other than the selected one has the colour.
    bool UsedByOther(TColor colour) const;

    std::vector<TColor> colours;
    QGroupBox *groupBoxCustomColor = nullptr;
    QWidget *paintBoxCustomColor = nullptr;
};

// The palette's 48 colours: cell n = 1..48.
TColor PaletteColour(int n);
bool InPalette(TColor colour);

// The system colour dialog's custom colours: the selected material's colour, then
// the others' in list order, each only when it is not a palette colour; at most 16.
std::vector<TColor> CustomColourList(const std::vector<TColor> &colours, int selected);

// Shows the dialog modally over the owner with the material (user name) selected;
// true when the user confirmed and the document has the new colours.
bool SelectColors(QWidget *owner, DwgMaterials &document, platform::IniFile &settings, const QString &material);

#pragma once

#include "geometry/editor/SelPalette.h"

#include <cstdint>
#include <vector>

// The "Shading" dialog: each feature's hatch pattern (1..35), with which the
// blocks carrying the feature are drawn. Its "Save As Default" stores the
// document's material colours as the colour dialog does.
class TFormSelShading final : public TFormSelPalette {
  public:
    TFormSelShading(DwgMaterials &document, platform::IniFile &settings, const QString &feature,
                    QWidget *owner = nullptr);

    // The working pattern of list row i.
    int WorkingPattern(int item) const { return patterns[std::size_t(item)]; }

  protected:
    std::vector<MaterialColor> DefaultColours() const override;
    void PaintSquare(QPainter &p, const QRect &box, int item) const override;
    void PaintCell(QPainter &p, const QRect &cell, int n) const override;
    bool ChooseCell(int n) override;
    void WriteBack() override;

  private:
    std::vector<std::uint16_t> patterns;
};

// Shows the dialog modally over the owner with the feature (caption) selected;
// true when the user confirmed and the document has the new patterns.
bool SelectShading(QWidget *owner, DwgMaterials &document, platform::IniFile &settings, const QString &feature);

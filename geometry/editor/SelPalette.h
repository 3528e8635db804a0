#pragma once

#include "geometry/model/MatColors.h"

#include <QDialog>
#include <QString>

#include <vector>

class DwgMaterials;
class QAbstractButton;
class QGroupBox;
class QListWidget;
class QPainter;

namespace platform {
class IniFile;
}

// The common part of the shading and colour dialogs: a list of the document's
// features or materials beside a grid of cells to choose from, and "OK", "Close"
// and "Save As Default". The dialog edits a working copy; the document gets it
// only when the user confirms ("OK", or Yes to "Apply changes ?" on closing).
class TFormSelPalette : public QDialog {
  public:
    bool Changed() const { return changed; }
    bool Confirmed() const { return confirmed; }
    // The selected list row, -1 for none.
    int SelectedItem() const;
    // Cell 1..columns x rows under a point of the palette box (edges included); 0 for none.
    int CellAt(QPoint point) const;
    QRect CellRect(int cell) const;

  protected:
    TFormSelPalette(DwgMaterials &document, platform::IniFile &settings, const QString &caption,
                    const QString &listCaption, const QString &paletteCaption, int columns, int rows,
                    QWidget *owner);

    // Fills the list with the texts and selects the last one equal to selected.
    void FillList(const QStringList &texts, const QString &selected);
    // Marks the working copy changed: "OK" is enabled, list and palette repainted.
    void MarkChanged();
    void RepaintAll();
    // The colours "Save As Default" stores.
    virtual std::vector<MaterialColor> DefaultColours() const = 0;
    virtual void PaintSquare(QPainter &p, const QRect &box, int item) const = 0;
    virtual void PaintCell(QPainter &p, const QRect &cell, int n) const = 0;
    // The selected item takes cell n; false when it had it already.
    virtual bool ChooseCell(int n) = 0;
    // Writes the working copy into the document.
    virtual void WriteBack() = 0;
    // Frames a cell: dotted on white for the selected item's cell, else solid.
    static void FrameCell(QPainter &p, const QRect &cell, bool selected);

    void reject() override;
    void showEvent(QShowEvent *event) override;

    DwgMaterials &document;
    QListWidget *list = nullptr;
    QWidget *paletteBox = nullptr;
    QGroupBox *paletteGroup = nullptr;

  private:
    void SaveAsDefault();
    void CloseDialog();

    platform::IniFile &settings;
    QString caption;
    int columns;
    int rows;
    QAbstractButton *ok = nullptr;
    QAbstractButton *closeButton = nullptr;
    bool changed = false;
    bool confirmed = false;
    bool firstShow = true;

    friend class PaletteBox;
    friend class PaletteItemDelegate;
};

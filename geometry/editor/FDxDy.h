#pragma once

#include "geometry/model/DwMain.h"

#include <QDialog>
#include <QString>

class QLineEdit;

// Reads the translation texts: an empty text is 0. reach, when started, holds the
// model bounds of what moves by (dx, -dy); a result outside a float's range is
// refused like a text that does not convert. Returns the error text, empty when
// both are valid (dx and dy hold the translation then, else 0).
QString ReadTranslation(const QString &dxText, const QString &dyText, const ModelBox &reach,
                        float &dx, float &dy);

// The modal translation dialog ("Translation"). Remembers the texts entered last.
class TFormDxDy final : public QDialog {
  public:
    TFormDxDy(QWidget *owner, const ModelBox &reach);

    float Dx() const { return dx; }
    float Dy() const { return dy; }
    void done(int result) override;

    // Runs the dialog over the owner; true with dx, dy when accepted.
    static bool Run(QWidget *owner, const ModelBox &reach, float &dx, float &dy);

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    ModelBox reach;
    QLineEdit *editDx;
    QLineEdit *editDy;
    float dx = 0;
    float dy = 0;
};

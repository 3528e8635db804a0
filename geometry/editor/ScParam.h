#pragma once

#include "geometry/model/DwMain.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QRadioButton;

// x' = ax * x + bx, y' = ay * y + by over the selected objects (mode 1) or all (mode 0).
struct ScaleParams {
    int mode = 0;
    float ax = 1, bx = 0, ay = 1, by = 0;
};

// Checks the scale dialog's entries in order, stopping at the first failure: mode
// -1 means no mode chosen. reach, when started, holds the model bounds the scaling
// maps; a result outside a float's range is refused with the factor's message.
// Returns the error text, empty when the parameters are valid.
QString ReadScaleParams(int mode, const QString &xa, const QString &xb, const QString &ya,
                        const QString &yb, const ModelBox &reach, ScaleParams &params);

// The modal scale dialog. Remembers the texts of an accepted entry.
class TFormScaleParam final : public QDialog {
  public:
    // reachSelected and reachAll: the bounds of the selected and of all objects.
    TFormScaleParam(QWidget *owner, const QString &caption, const ModelBox &reachSelected,
                    const ModelBox &reachAll);

    const ScaleParams &Params() const { return params; }
    void done(int result) override;

    static bool Run(QWidget *owner, const QString &caption, const ModelBox &reachSelected,
                    const ModelBox &reachAll, ScaleParams &params);

  private:
    QString caption;
    ModelBox reachSelected;
    ModelBox reachAll;
    QRadioButton *radioSelected;
    QRadioButton *radioAll;
    QLineEdit *editXa;
    QLineEdit *editXb;
    QLineEdit *editYa;
    QLineEdit *editYb;
    ScaleParams params;
};

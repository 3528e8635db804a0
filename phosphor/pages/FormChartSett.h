#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class Wstring_base;

// The settings of one chart's axes: for each axis "Logarithmic" and its two
// bounds, each automatic or a number. Filled from a settings text and, on
// "Apply", writes it back in full ("XMinAuto" ... "YLog" as "Y"/"N", then the
// four bounds as typed).
class TFormChartSett : public QDialog {
  public:
    explicit TFormChartSett(QWidget *owner = nullptr);

    void Fill(const Wstring_base &text);
    void Store(Wstring_base &text) const;

  private:
    struct Bound {
        QCheckBox *automatic = nullptr;
        QLabel *label = nullptr;
        QLineEdit *field = nullptr;
    };
    QWidget *AxisGroup(const QString &title, const QString &axis);
    QWidget *BoundGroup(const QString &title, const QString &name, const QString &caption, Bound &bound);
    static void ShowField(Bound &bound);

    QCheckBox *xLog = nullptr;
    QCheckBox *yLog = nullptr;
    Bound bounds[4];  // XMin, XMax, YMin, YMax
};

// Runs the dialog on the text: 1 and the text rewritten when "Apply" was
// pressed, 0 and the text unchanged when cancelled.
int RunChartSettings(Wstring_base &text, QWidget *owner = nullptr);

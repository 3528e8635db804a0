#pragma once

#include <QDialog>
#include <QString>

class DwgComplete;
class OptionsPreview;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QWidget;

// The values of the options dialog as typed or chosen, and their check.
struct OptionsEntry {
    QString xMax, yMin, yMax, geomZero, scaleByY;
    int digits = 4;                        // 0..6
    int pointShape = 1, pointSize = 3, pointWidth = 1, markSize = 8;
    QString axisSnap = QStringLiteral("8");  // pixels, "" is 0
    bool marginVisible = true;
};

// Checks the entry in the dialog's order and stops at the first failure; returns
// the message, empty when every value may be written to the document. A GeomZero
// below 0.001 is refused: the document raises it to 0.001 when it is read back.
QString CheckOptions(const OptionsEntry &entry);

// The options dialog: page size, coordinate digits, zero tolerance, Y scale, point
// display and snapping to the symmetry axis. Modal; the document is written only
// when OK passes every check, with one undo snapshot and one change counted.
// While it is open the drawing modes get no keys.
class TFormSetUp final : public QDialog {
  public:
    TFormSetUp(QWidget *owner, DwgComplete &document);
    ~TFormSetUp() override;

    OptionsEntry Entry() const;
    void done(int result) override;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void UpdatePreviews();
    void Apply(const OptionsEntry &entry);

    DwgComplete &doc;
    bool firstShow = true;
    QLineEdit *editXSize;
    QLineEdit *editYSizeMin;
    QLineEdit *editYSizeMax;
    QComboBox *comboNDigits;
    QLineEdit *editGeomZero;
    QLineEdit *editScaleByY;
    QComboBox *comboPointShape;
    QComboBox *comboPointSize;
    QComboBox *comboPointWidth;
    QComboBox *comboLineMark;
    QComboBox *comboAxisRuler;
    QCheckBox *checkRulerVisible;
    QGroupBox *groupAxis;
    OptionsPreview *previewPoints;
    OptionsPreview *previewMarks;
    OptionsPreview *previewAxis;
};

// Runs the dialog; true when accepted (the document then holds the new values).
bool EditOptions(QWidget *owner, DwgComplete &document);

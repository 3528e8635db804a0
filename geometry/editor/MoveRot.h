#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class DwgComplete;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// Pages of the copy window.
enum CopyPage : int { CopyPageCopy = 0, CopyPageRotate = 1, CopyPageFlip = 2 };

// Directions of the "Copy" page, in the order the copies are made.
enum CopyDirection : int { CopyUp = 1, CopyDown = 2, CopyLeft = 4, CopyRight = 8 };

// What the copy window's "Execute" works from.
struct CopyRequest {
    int page = CopyPageCopy;
    int directions = 0;  // CopyDirection bits
    QString repeatCopy;
    QString step;
    QString angle;
    QString repeatRotate;
    int flip = 0;  // 0 vertical, 1 horizontal
};

// Copies, rotates or mirrors the selected lines, arcs and curves as the request
// says; the copies end selected. Returns the first error (nothing copied when a
// parameter is refused, a copy whose position does not fit a float included);
// copies is the number of copy steps made.
QString ExecuteCopy(DwgComplete &doc, const CopyRequest &request, int &copies);

// The modeless copy window ("Copy objects"): three pages of parameters and four
// stages. The mode that owns it follows the stage (select objects, select the
// centre, enter the parameters) through StageChanged.
class TFormCopyRotate final : public QWidget {
  public:
    TFormCopyRotate(QWidget *page, DwgComplete &doc, const QString &lengthUnit);
    ~TFormCopyRotate() override;

    int CopyStage() const { return stage; }
    void SetCopyStage(int n);
    void Execute();
    // The owning mode was left by another command: close without calling it back.
    void CloseFromMode();

    // Stage changes by the buttons (1..3).
    std::function<void(int stage)> StageChanged;
    // Closed by the user or the page: the mode clears its markers and ends.
    std::function<void()> ClosedByUser;

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    CopyRequest Request() const;
    void Remember();

    QWidget *page;
    DwgComplete &doc;
    QTabWidget *pageControl;
    QLineEdit *editRepeatCopy;
    QLineEdit *editStepCopy;
    QLabel *labelStepUnit;
    QCheckBox *checkUp;
    QCheckBox *checkDown;
    QCheckBox *checkLeft;
    QCheckBox *checkRight;
    QLineEdit *editRepeatRotate;
    QLineEdit *editAngleRotate;
    QRadioButton *radioFlipVertical;
    QRadioButton *radioFlipHorizontal;
    QPushButton *buttonSelectObjects;
    QPushButton *buttonSelectCenter;
    QPushButton *buttonEnterParam;
    QPushButton *buttonExecute;
    int stage = 1;
    bool firstShowPending = true;
    bool shown = false;
    bool closeEndsMode = true;
    bool closed = false;
};

#pragma once

#include "viewer/ui/tools/ToolForm.h"

#include <QRect>
#include <QString>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace viewer {

class StandingArea;

// "2D probe": a rectangle picked on the picture (a rubber rectangle that
// follows the mouse, grows while the button is held, stands where it was
// dragged and is fixed there by a double click) or typed as two corners, and the values of every shown variable on a
// regular grid inside it written to a text file, the values list. While the
// window exists the main view's mouse goes to MouseProc. It keeps no probe.
class TFormProbe2d : public ToolForm {
  public:
    // States of the rectangle, the mouse mode's prompt numbers.
    enum : int { Idle = 0, Placing = 1, Fixed = 2 };

    TFormProbe2d(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    ~TFormProbe2d() override;
    static TFormProbe2d *Instance();

    // The mouse-mode events (MouseTools::Event) with the mouse on the picture.
    void MouseProc(int event, int mx, int my);
    // The main view's area: its size and standing rules, kept between uses
    // (without it the window keeps one of its own).
    void UseArea(StandingArea &shared);
    int State() const { return state; }
    // The rectangle as drawn now: once fixed, the view's selected area at
    // the current scale.
    QRect RubberRect() const;

    // Places the typed corners on the picture; false (with its box) on bad input.
    bool ApplyXY();
    // Checks the corners and the grid, asks for the file and writes it.
    void StoreValuesClick();
    // The same to a given file; true when the list was stored.
    bool StoreValues(const QString &fileName);

    // Shows prompt n with its text in the main window (n 0: none).
    std::function<void(int n, const QString &text)> showPrompt;
    // Draws the rectangle over the picture; an empty one hides it.
    std::function<void(const QRect &rect)> showRect;
    // The window closes: the main view goes back to its idle mouse.
    std::function<void()> closed;

  protected:
    // Not while a values list is written.
    bool CanClose() const override;
    void Closing() override;
    // Asked to close during a write (its main window is closing), the list
    // stops as by "Stop" and the window closes once it has.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

  private:
    struct Corners {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    // Reads the corner fields; an empty text when they are valid, else the message.
    QString GetXY(Corners &corners) const;
    // The grid of the shown page; a list above the bound is refused.
    QString GetGrid(const Corners &corners, long long &nx, long long &ny) const;
    QString GetCounts(double &nx, double &ny) const;
    QString GetSteps(const Corners &corners, double &nx, double &ny) const;
    void InspectScreen();
    void Prompt(int n);
    void DrawRubber(const QRect &rect);
    void ShowRubberInFields();
    double SideX(int column) const;
    void Fix();
    // The error text of a failed write; a stopped list leaves no file and no error.
    QString WriteValuesList(const QString &fileName, const Corners &c, long long nx, long long ny,
                            bool &stopped);

    int halves = 1;  // 1 right half, 2 left half, 3 both
    bool onRight = true;
    bool fieldsShowRubber = false;
    int state = Idle;
    QRect rubber;
    // Where the rubber rectangle's corner is and whether it stands; not owned.
    StandingArea *area = nullptr;
    int lastX = 0, lastY = 0;

    QLineEdit *editX1 = nullptr, *editY1 = nullptr, *editX2 = nullptr, *editY2 = nullptr;
    QLineEdit *editNX = nullptr, *editNY = nullptr, *editDx = nullptr, *editDy = nullptr;
    QTabWidget *pageInterval = nullptr;
    QPushButton *applyButton = nullptr, *storeButton = nullptr;
    QWidget *panelStoring = nullptr;
    QProgressBar *progressStoring = nullptr;
    QPushButton *stopButton = nullptr;
    bool storing = false;
    bool closeAfterStoring = false;
};

}  // namespace viewer

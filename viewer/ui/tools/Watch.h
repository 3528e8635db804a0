#pragma once

#include "viewer/ui/tools/ToolWindow.h"

#include <QPointer>
#include <QStringList>

#include <bitset>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace viewer {

// "Watch": the material and the values of chosen variables at the point
// under the pointer. The entries are "Material" and the shown variables,
// taken at creation; the names not chosen and the font are kept in the
// settings ("Watch Vars", "Watch"). At most one exists (ShowFormWatch).
class TFormWatch : public ToolWindow {
  public:
    TFormWatch(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);

    static TFormWatch *ShowFormWatch(ViewComplete &view, std::function<void()> redraw);
    static void CloseFormWatch();
    static TFormWatch *Instance();
    // Called when the window closes (the main window releases its button).
    std::function<void()> closed;

    void FillVariables();
    // The values at (x, y) of the picture's model plane; the cell is a hint.
    void DisplayVariables(std::int32_t cell, double x, double y);
    void ClearValues();
    void SetWatchFont(const std::string &text);
    bool Chosen(int entry) const { return chosen[std::size_t(entry)]; }
    QString Cell(int row, int column) const;
    int DataRows() const;

  protected:
    void FirstShow() override;
    void Closing() override;

  private:
    void InspectScreen();
    void ReadChoiceFromList();

    QStringList entries;
    std::bitset<256> chosen;
    QStringList unchosen, unchosenAtOpen;
    std::string fontText;
    bool valuesShown = false;
    bool shown = false;

    QTabWidget *pages = nullptr;
    QTableWidget *grid = nullptr;
    QLabel *panelNoVars = nullptr;
    QListWidget *list = nullptr;
    QPushButton *applyButton = nullptr;
};

}  // namespace viewer

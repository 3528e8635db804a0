#pragma once

#include "viewer/ui/tools/ToolForm.h"

#include <QPointer>

#include <string>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;

namespace viewer {

class TFrameChart;

// "Bounds": the data a results file carries along one boundary: a chart of
// one column against the distance along the boundary and a table of every
// column, copied or saved as text. Shows the view's selected boundary block.
// At most one exists (ShowFormBounds).
class TFormBounds : public ToolForm {
  public:
    TFormBounds(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);

    static TFormBounds *ShowFormBounds(ViewComplete &view, std::function<void()> redraw);
    static void CloseFormBounds();
    static void RefreshFormBounds();
    static TFormBounds *Instance();

    void LoadData();
    // After a redraw: the newly selected boundary is loaded, the same one recharted.
    void RefreshBounds();
    void MakeChart();
    // Writes the table with CR LF; a failed write is reported naming the
    // file and leaves no partial file. True when written.
    bool SaveTable(const QString &fileName);
    QString TableText() const;
    TFrameChart &Chart() { return *chart; }
    QString ChartedColumn() const;

  protected:
    void FirstShow() override;
    void Closing() override;

  private:
    QStringList TableLines() const;

    int block = -1;
    bool loaded = false;
    QTabWidget *pages = nullptr;
    QLabel *labelInfo = nullptr;
    QComboBox *comboVariable = nullptr;
    TFrameChart *chart = nullptr;
    QPlainTextEdit *memoTable = nullptr;
};

// Writes lines joined and ended by CR LF, whole or not at all: on failure an
// earlier file of that name stays as it was and the error names the file and
// the cause. Empty error: written.
QString WriteTextLines(const QString &fileName, const QStringList &lines);

// "Error writing file "<name>": <cause>." for a values list that failed.
QString WriteErrorText(const QString &fileName, const std::string &cause);

}  // namespace viewer

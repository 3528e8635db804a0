#pragma once

#include "viewer/model/VvComplete.h"

#include <QMainWindow>

#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QTabBar;
class QWidget;

namespace viewer {

class SlotPaintBox;

// The results viewer's main window: the categories box, the frames list, the
// variable tabs and the picture of the one view it owns.
class TFormFieldscopeDraw : public QMainWindow {
  public:
    explicit TFormFieldscopeDraw(QWidget *parent = nullptr);
    ~TFormFieldscopeDraw() override;

    // The command-line argument: enclosing double quotes are dropped; a file
    // that does not exist is ignored.
    void OpenCommandLineFile(const QString &argument);
    // ".cgs" opens as a new view; other extensions open nothing. True when opened.
    bool OpenFileByExt(const std::string &path);
    // Reads a results file into a new view; an empty path asks for one.
    void OpenAnyCgsFile(const std::string &path);

    ViewComplete &View() { return view; }
    const std::string &CurrentFile() const { return currentFile; }

  protected:
    // Asks before the window closes.
    void closeEvent(QCloseEvent *event) override;

  private:
    void BuildLayout();
    // False only when the writer's file was present and nothing was touched.
    bool LoadData(const std::string &path);
    void ShowCategory(int n);
    void ShowFrame(int n);
    void FillCategories();
    void FillFrames();
    void FillVariableTabs();
    void RedrawFitted();
    void ResetControlsOnLoading();
    void ShowError(const std::string &text);
    void ShowNote(const QString &text);

    ViewComplete view;
    std::string currentFile;
    // Controls follow user events only while set (not while code fills them).
    bool uiEventsEnabled = false;

    QWidget *panelTop = nullptr;
    QComboBox *comboBoxCategoria = nullptr;
    QLabel *panelWorking = nullptr;
    QTabBar *tabControlVariable = nullptr;
    SlotPaintBox *paintBoxMain = nullptr;
    QWidget *paintBoxStatus = nullptr;
    QWidget *panelFrames = nullptr;
    QListWidget *listBoxFrames = nullptr;
};

}  // namespace viewer

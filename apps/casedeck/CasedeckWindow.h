#pragma once

#include <QMainWindow>
#include <QString>

struct HostLibraries;
class QTabWidget;
class QTimer;

// The host shell's main window: one tab per editor page opened by the project
// hub, the File, Project, Tools and Help menus, and the project's file name and
// unsaved changes. The libraries are not owned and must outlive the window.
//
// Unsaved changes: the libraries' change counters only grow, so the window keeps
// the hub's sum as it was after the last New, Open or Save and compares. A save
// a page made through the hub since (its record of the saved sum moved) counts too,
// and so does the hub's word that the project differs from its file (opened
// damaged). A project opened read-only or damaged is saved under a new name;
// Save onto a file without write permission offers a new name instead.
// What waits on a page (typed and not yet left, a cell being typed, clicks or
// marks not applied) shows the change mark; every command that saves or lets the
// page or the project go (Save, Save as, New, Open, Exit, the window's close, a
// page switch, a page's Run) settles it first in one way, by mouse or keyboard:
// stored, or Apply, Discard or Cancel asked where its page has an Apply.
class CasedeckWindow : public QMainWindow {
  public:
    // The page types of the tabs, in tab order.
    static constexpr int PageTypes[] = {1, 2, 4, 6, 7, 8, 9, 10};

    explicit CasedeckWindow(HostLibraries &libraries);
    ~CasedeckWindow() override;

    // The commands without their file dialogs. Each returns false when it was
    // refused (a computation runs), cancelled or failed; the open project is then kept.
    bool NewProject();
    bool OpenProjectFile(const QString &file);
    bool SaveProject();
    bool SaveProjectAs(const QString &file);

    const QString &FileName() const { return fileName; }
    bool IsModified() const;
    QTabWidget *Tabs() const { return tabs; }
    // "Untitled.kvr" before the first save.
    QString DisplayName() const;

  protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // A page's request to settle what waits before its run.
    bool event(QEvent *event) override;

  private:
    void BuildMenus();
    void OpenPages();
    void OnMenuClick(const QString &itemPath);
    static void MenuClicked(const char16_t *itemPath);

    // False, after telling the user, while a computation runs.
    bool ComputationAllowsReplacing();
    // Settles what waits on the pages: stored, or, where it waits for an Apply,
    // applied or dropped as the user answers. False when the user cancelled or an
    // Apply was refused: something still waits, and the command stops.
    bool SettlePendingEdits();
    // The text of what waits ("" for nothing); *asks: it waits for an Apply.
    QString PendingEdit(bool *asks = nullptr) const;
    // Asks "Save changes to <file>?" when there are unsaved changes; false when
    // the user cancelled or the save failed.
    bool AskToSave();
    // Both questions, before the project is let go.
    bool AskBeforeLettingGo();
    // Hands the file to the hub without asking; false when it is not a project.
    bool LoadProject(const QString &file);
    void ProjectReplaced(const QString &file);
    int NChanges() const;
    int HubSavedNChanges() const;
    int ProjectState() const;
    // The shown page learns that its library's project changed.
    void NotifyShownPage();
    void UpdateTitle();

    void OpenWithDialog();
    bool SaveAsWithDialog();
    void CheckProject();
    void ShowAbout();

    HostLibraries &libraries;
    QTabWidget *tabs = nullptr;
    QTimer *timerTitle = nullptr;
    QString fileName;
    // Followed by IsModified when the hub saved for someone else.
    mutable int savedNChanges = 0;
    mutable int hubSavedSeen = -1;
    bool pagesClosed = false;
    // The front page is told it is shown when the window first appears: a
    // project given on the command line is loaded by then, so its drawing fits.
    bool firstShowPending = true;
    // The tab shown before the current one, and a switch back being made.
    int shownTab = 0;
    bool switchingBack = false;

    static CasedeckWindow *menuHost;
};

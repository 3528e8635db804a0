#pragma once

#include "apps/beamrun/ResultFiles.h"
#include "outside/solver/SolverRun.h"
#include "outside/solver/front/StepLines.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QFormLayout;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTextEdit;
class TSolverState;

// The run's own refusal of a far field that cannot hold a lamp of lampSize
// (mm) with the settings `values`, with the radius that would; "" when it
// holds it, or when a run of these settings sets up no far field.
std::string FarFieldRefusalOfLamp(const std::vector<std::string> &values, double lampSize);

// The Solver page: a field for every solver option (its key as objectName and
// caption, its help as tooltip), Apply, Run and Stop, the progress of a run with
// its stage, the solver's lines, the result files written and the lamp's
// figures read from them. The settings
// belong to the state; a run goes through TSolverRun.
class TSolverPage : public QWidget {
  public:
    TSolverPage(TSolverState &state, QWidget *parent = nullptr);
    ~TSolverPage() override;

    // The fields show the stored settings again (after a load or a clear).
    void ShowSettings();
    // The same, only when the stored settings changed since the fields showed
    // them (a page show keeps edits not yet applied).
    void RefreshSettings();
    // A line of the library's own in the log.
    void ShowMessage(const std::string &line) { AddLogLine(line); }
    bool Running() const { return run.Running(); }
    // Another project: the last run's log, result files, figures and bar go;
    // the result files that lie beside the project now are listed.
    void ForgetRun();
    // After a save: a project saved under another name is another project,
    // and the run of the earlier name goes as on ForgetRun.
    void FollowProject();
    // Stops a run and waits for it.
    void AbortRun();

    // Settings typed (or chosen) and not applied: "" when none, else one line.
    std::string PendingText() const;
    // Applies them (a refusal leaves them typed, the status says why), or shows
    // the stored settings again.
    void SettlePending(bool apply);

    // The controls' actions, as their buttons call them.
    bool Apply(bool byUser);
    void RunClicked();
    void StopClicked();

  private:
    QWidget *BuildSettings();
    QWidget *MakeField(std::size_t option);
    std::string FieldText(std::size_t option) const;
    void SetField(std::size_t option, const std::string &value);
    // A typed value that is no value of its option is refused as the field is
    // left: the status says why and the field shows the stored value again.
    void FieldLeft(std::size_t option);
    // False when the run must not start (the user was told why); else the
    // run of the project file with the settings it holds.
    bool ReadyToRun(TSolverRun::Request &request);
    // The run of settings (values in table order) on the project file.
    TSolverRun::Request MakeRequest(const std::string &project, const std::vector<std::string> &values) const;
    void StartRun(const TSolverRun::Request &request);
    // The log, the result files, the bar and the stage of the last run cleared.
    void ClearRun();
    void RunFinished(const TRunEnd &end);
    void ShowProgress(int stage, int percent);
    void AddLogLine(const std::string &line);
    // The log emptied for a run, refused or started, and the lines the checks
    // before it said (a warning, a note that the run decides).
    void LogLinesBeforeRun();
    void ShowStatus(const QString &text, bool error);
    // The files beside the run's project after its end: those it wrote, then
    // those of earlier runs it left there, marked so.
    void ListResultFiles();
    // The result files beside the project shown, whichever run wrote them.
    void ListResultFilesBeside();
    // The heat figures of a heat run, then the lamp's figures from the
    // far-field and photometric files the run wrote.
    void ShowLampFigures(const TRunEnd &end);
    void UpdateControls();

    TSolverState &state;
    TSolverRun run;
    std::vector<QWidget *> fields;  // one per option, in table order
    QPushButton *buttonApply = nullptr;
    QPushButton *buttonRun = nullptr;
    QPushButton *buttonStop = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *labelStage = nullptr;
    QLabel *labelStatus = nullptr;
    QTextEdit *log = nullptr;
    QListWidget *resultFiles = nullptr;
    QGroupBox *groupFigures = nullptr;
    QFormLayout *figuresForm = nullptr;

    // Held from the check before a run to the end of its commit.
    platform::ResultsLock resultsLock;
    // The result files as they were before the run, and the run's heat mode.
    std::optional<TResultFiles> resultsBefore;
    int runHeatMode = 0;
    // The project whose run and result files the page shows.
    std::string shownProject;
    bool countsBegun = false;
    int shownChanges = -1;  // the settings' change count the fields show
    bool closing = false;   // fields going with the page report no leaving
    bool typed = false;     // the user edited a field since the fields showed the settings
    std::vector<std::string> shownTexts;  // the fields' texts as they showed the settings
    std::vector<std::string> linesBeforeRun;
    // The solver's step lines: a "...+" opening waits in the last log line
    // for its "+..." closing.
    TStepLines steps;
};

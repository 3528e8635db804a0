#include "outside/solver/SolverPage.h"

#include "apps/beamrun/ModuleOptions.h"
#include "foundation/LeavingField.h"
#include "outside/solver/SolverState.h"
#include "outside/solver/front/LampFigures.h"
#include "outside/solver/front/RunHeat.h"
#include "outside/solver/front/RunEnd.h"
#include "outside/solver/options/SolverOptions.h"
#include "platform/KeptPipes.h"
#include "platform/NumberText.h"
#include "platform/Utf16.h"
#include "solver/model/DiceDrive.h"
#include "solver/model/GridModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

// One status for one cause, whether Check or the run's first solve refused the
// drive; none for another text.
std::optional<QString> DriveRefusalStatus(const std::string &text) {
    if (text.find(platform::Utf16ToUtf8(ImpossibleDriveStart)) != std::string::npos)
        return "not run: the I-V data break energy";
    for (const char *dark : {"No LED die gets ", "Every LED die is switched off"})
        if (text.find(dark) != std::string::npos)
            return "not run: the lamp makes no light";
    return std::nullopt;
}

const char *const HeatModeNames[] = {
    "Ray tracing",
    "1: steady heat",
    "2: unsteady heat",
    "3: steady heat, ray tracing with a preliminary pass",
    "4: unsteady heat, ray tracing with a preliminary pass",
    "5: steady heat with ray tracing",
    "6: unsteady heat with ray tracing",
};

// The panel an option is shown in.
int GroupOf(const TSolverOption &option) {
    switch (option.target) {
    case TSolverOptionTarget::Parameter: return option.type;
    case TSolverOptionTarget::Circuit:
    case TSolverOptionTarget::CircuitFullTime:
    case TSolverOptionTarget::CircuitTimeStep: return 4;
    default: return 0;
    }
}

// The solver reads the file, so the answer decides what runs.
const char *const SaveQuestion =
    "Save the project before the run?\n"
    "The solver reads the project file: Yes saves the changes and runs them; No runs the file as it was last "
    "saved, without the changes the pages show.";

const QString SettingsRefusalStatus = "not run: the run settings cannot be read";

const char *const GroupTitles[] = {"Run", "Ray tracing", "Heat", "Unsteady heat", "Driving circuit"};
constexpr int NGroups = 5;

// A Y/N flag without a default keeps a third choice: as the program folder says.
bool IsThreeWayFlag(const TSolverOption &option) {
    return std::string(option.kind) == "flag" && std::string(option.fallback).empty();
}

QString Q(const std::string &text) { return QString::fromStdString(text); }

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool SameFile(const std::string &a, const std::string &b) {
    if (a == b)
        return true;
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error);
}

int DefaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

// The blocks of the project file whose grid the file leaves out, read as the
// solver reads them (lamp, then dice); "" when the file has every grid or
// fails in another way, which the run then says.
std::string GridsMissingFromFile(const std::string &project) {
    for (const char16_t *section : {u"%Geometry", u"%ActiveGeometry"}) {
        TGrid grid;
        std::string error = platform::Utf16ToUtf8(grid.ReadGrid(project, section, 1));
        if (error.rfind("Error: ", 0) == 0)
            error.erase(0, 7);
        if (error.rfind("Grid in ", 0) == 0)
            return error;
    }
    return "";
}

// The far-field radius a run of the settings sets up (mm); none when the run
// traces no rays (the heat alone, the circuit) or the settings give no radius.
std::optional<double> FarFieldRadiusOfRun(const std::vector<std::string> &values) {
    const auto &options = SolverOptions();
    double radius = 0;
    bool given = false, circuit = false;
    std::int32_t heatMode = 0;
    for (std::size_t i = 0; i < options.size() && i < values.size(); ++i) {
        switch (options[i].target) {
        case TSolverOptionTarget::Circuit:
            circuit = values[i] == "Y";
            break;
        case TSolverOptionTarget::HeatMode:
            if (!platform::ParseInt32(values[i], heatMode))
                heatMode = 0;
            break;
        case TSolverOptionTarget::Parameter:
            if (std::string(options[i].key) == "Radius")
                given = platform::ParseDouble(values[i], radius);
            break;
        default:
            break;
        }
    }
    const bool tracesRays = !circuit && (heatMode == 0 || heatMode > 2);
    if (!tracesRays || !given)
        return std::nullopt;
    return radius;
}

// The same refusal of the lamp of the file; "" also when the file fails in
// another way, which the run then says.
std::string FarFieldRefusalOfFile(const std::string &project, const std::vector<std::string> &values) {
    const std::optional<double> radius = FarFieldRadiusOfRun(values);
    TGrid grid;
    if (!radius || !grid.ReadGrid(project, u"%Geometry", 1).empty() || !grid.Build())
        return "";
    return platform::Utf16ToUtf8(FarFieldRadiusRefusal(*radius, grid.whole));
}

}  // namespace

std::string FarFieldRefusalOfLamp(const std::vector<std::string> &values, double lampSize) {
    const std::optional<double> radius = FarFieldRadiusOfRun(values);
    return radius ? platform::Utf16ToUtf8(FarFieldRadiusRefusal(*radius, lampSize)) : std::string();
}

TSolverPage::TSolverPage(TSolverState &state, QWidget *parent) : QWidget(parent), state(state) {
    setObjectName("SolverPage");

    buttonApply = new QPushButton("Apply", this);
    buttonApply->setObjectName("ButtonApply");
    buttonRun = new QPushButton("Run", this);
    buttonRun->setObjectName("ButtonRun");
    buttonStop = new QPushButton("Stop", this);
    buttonStop->setObjectName("ButtonStop");
    connect(buttonApply, &QPushButton::clicked, this, [this] { Apply(true); });
    connect(buttonRun, &QPushButton::clicked, this, [this] { RunClicked(); });
    connect(buttonStop, &QPushButton::clicked, this, [this] { StopClicked(); });

    progressBar = new QProgressBar(this);
    progressBar->setObjectName("ProgressBar");
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    labelStage = new QLabel(this);
    labelStage->setObjectName("LabelStage");
    labelStage->setMinimumWidth(fontMetrics().horizontalAdvance("Reading the project") + 8);
    labelStatus = new QLabel(this);
    labelStatus->setObjectName("LabelStatus");
    labelStatus->setWordWrap(true);
    log = new QTextEdit(this);
    log->setObjectName("Log");
    log->setReadOnly(true);
    // The solver lines up its summary with blanks.
    log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    resultFiles = new QListWidget(this);
    resultFiles->setObjectName("ResultFiles");
    // Room for the most files a run writes (a heat run with ray tracing).
    resultFiles->setMaximumHeight(fontMetrics().height() * 6);
    groupFigures = new QGroupBox("Lamp figures", this);
    groupFigures->setObjectName("GroupLampFigures");
    figuresForm = new QFormLayout(groupFigures);
    figuresForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figuresForm->setVerticalSpacing(0);
    // A long drive or die name must not widen the column over the settings:
    // values wrap, and a row still too wide puts its value under its name.
    figuresForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
    groupFigures->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(buttonApply);
    buttons->addStretch(1);
    buttons->addWidget(buttonRun);
    buttons->addWidget(buttonStop);

    auto *left = new QVBoxLayout;
    left->addWidget(BuildSettings(), 1);
    left->addLayout(buttons);

    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(progressBar, 1);
    progressRow->addWidget(labelStage);
    auto *right = new QVBoxLayout;
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel("Status:", this));
    statusRow->addWidget(labelStatus, 1);
    right->addLayout(progressRow);
    right->addLayout(statusRow);
    right->addWidget(new QLabel("Solver messages:", this));
    right->addWidget(log, 1);
    right->addWidget(new QLabel("Result files:", this));
    right->addWidget(resultFiles);
    right->addWidget(groupFigures);

    auto *page = new QHBoxLayout(this);
    page->addLayout(left, 2);
    page->addLayout(right, 3);

    run.onMessage = [this](const std::string &line) { AddLogLine(line); };
    run.onProgress = [this](int stage, int percent) { ShowProgress(stage, percent); };
    run.onFinished = [this](const TRunEnd &end) { RunFinished(end); };

    ShowSettings();
    ShowStatus("ready", false);
    shownProject = state.ProjectFile();
    ListResultFilesBeside();
    UpdateControls();
}

TSolverPage::~TSolverPage() {
    AbortRun();
    // A field that goes with the focus reports leaving: not to a page half gone.
    closing = true;
    for (QWidget *&field : fields) {
        delete field;
        field = nullptr;
    }
    fields.clear();
}

QWidget *TSolverPage::BuildSettings() {
    const auto &options = SolverOptions();
    fields.assign(options.size(), nullptr);
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    for (int group = 0; group < NGroups; ++group) {
        auto *box = new QGroupBox(GroupTitles[group], panel);
        auto *form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (GroupOf(options[i]) != group)
                continue;
            QWidget *field = MakeField(i);
            auto *label = new QLabel(QString(options[i].caption) + ":", box);
            label->setBuddy(field);
            // The key is the option's name in the project file and in beamrun.
            const QString tip = QString("%1: %2").arg(options[i].key, options[i].help) +
                                (std::string(options[i].fallback).empty() ? QString()
                                                                          : " (default " + Q(options[i].fallback) + ")");
            label->setToolTip(tip);
            field->setToolTip(tip);
            form->addRow(label, field);
            fields[i] = field;
            if (qobject_cast<QLineEdit *>(field))
                OnLeavingField(field, [this, i] { FieldLeft(i); });
            if (auto *edit = qobject_cast<QLineEdit *>(field))
                connect(edit, &QLineEdit::textEdited, this, [this] { typed = true; });
            else if (auto *combo = qobject_cast<QComboBox *>(field))
                connect(combo, &QComboBox::activated, this, [this] { typed = true; });
            else if (auto *check = qobject_cast<QCheckBox *>(field))
                connect(check, &QCheckBox::clicked, this, [this] { typed = true; });
        }
        column->addWidget(box);
    }
    column->addStretch(1);
    // One label column through all panels.
    int labelWidth = 0;
    for (QLabel *label : panel->findChildren<QLabel *>())
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QLabel *label : panel->findChildren<QLabel *>()) {
        label->setMinimumWidth(labelWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName("SettingsArea");
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(panel->sizeHint().width() + 24);
    return scroll;
}

QWidget *TSolverPage::MakeField(std::size_t option) {
    const TSolverOption &spec = SolverOptions()[option];
    const std::string kind = spec.kind;
    QWidget *field = nullptr;
    if (kind == "mode") {
        auto *combo = new QComboBox;
        for (const char *name : HeatModeNames)
            combo->addItem(name);
        field = combo;
    } else if (IsThreeWayFlag(spec)) {
        auto *combo = new QComboBox;
        combo->addItems({"as options.mod says", "Y", "N"});
        field = combo;
    } else if (kind == "flag" || kind == "switch") {
        field = new QCheckBox;
    } else {
        auto *edit = new QLineEdit;
        if (spec.target == TSolverOptionTarget::Threads)
            edit->setPlaceholderText(QString("%1 (the cores)").arg(DefaultThreads()));
        else if (spec.target == TSolverOptionTarget::TemperatureFile)
            edit->setPlaceholderText("none");
        else if (std::string(spec.fallback).empty())
            edit->setPlaceholderText("default");
        field = edit;
    }
    field->setObjectName(spec.key);
    return field;
}

std::string TSolverPage::FieldText(std::size_t option) const {
    const TSolverOption &spec = SolverOptions()[option];
    QWidget *field = fields[option];
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        if (combo->currentIndex() <= 0)
            return "";
        return IsThreeWayFlag(spec) ? combo->currentText().toStdString() : std::to_string(combo->currentIndex());
    }
    if (auto *check = qobject_cast<QCheckBox *>(field))
        return check->isChecked() ? "Y" : (std::string(spec.kind) == "switch" ? "" : "N");
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->text().toStdString();
    return state.Settings().Value(option);
}

void TSolverPage::SetField(std::size_t option, const std::string &value) {
    QWidget *field = fields[option];
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        std::int32_t mode = 0;
        if (IsThreeWayFlag(SolverOptions()[option]))
            combo->setCurrentIndex(value == "Y" ? 1 : value == "N" ? 2 : 0);
        else
            combo->setCurrentIndex(platform::ParseInt32(value, mode) && mode >= 1 && mode <= 6 ? mode : 0);
    } else if (auto *check = qobject_cast<QCheckBox *>(field)) {
        check->setChecked(value == "Y");
    } else if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        edit->setText(Q(value));
    }
}

void TSolverPage::ShowSettings() {
    for (std::size_t i = 0; i < fields.size(); ++i)
        SetField(i, state.Settings().Value(i));
    shownChanges = state.Settings().NChanges();
    typed = false;
    shownTexts.clear();
    for (std::size_t i = 0; i < fields.size(); ++i)
        shownTexts.push_back(FieldText(i));
}

std::string TSolverPage::PendingText() const {
    if (!typed || run.Running())
        return "";
    for (std::size_t i = 0; i < fields.size() && i < shownTexts.size(); ++i)
        if (FieldText(i) != shownTexts[i])
            return "Settings typed on the Solver page wait for Apply.";
    return "";
}

void TSolverPage::SettlePending(bool apply) {
    if (run.Running())
        return;
    if (!apply) {
        ShowSettings();
        ShowStatus("ready", false);
    } else if (!PendingText().empty()) {
        Apply(true);
    }
}

void TSolverPage::RefreshSettings() {
    if (state.Settings().NChanges() != shownChanges)
        ShowSettings();
}

void TSolverPage::FieldLeft(std::size_t option) {
    if (closing || run.Running())
        return;
    // Apply and Run refuse the typed text themselves and run nothing; putting
    // the stored value back under their click would run what was not typed.
    const QWidget *next = QApplication::focusWidget();
    if (next == buttonApply || next == buttonRun)
        return;
    std::string error;
    TSolverSettings::Normalized(option, FieldText(option), &error);
    if (error.empty())
        return;
    ShowStatus(QString("%1: %2").arg(SolverOptions()[option].caption, Q(error)), true);
    SetField(option, state.Settings().Value(option));
}

bool TSolverPage::Apply(bool byUser) {
    if (run.Running())
        return false;
    std::vector<std::pair<std::size_t, std::string>> edits;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string error;
        TSolverSettings::Normalized(i, FieldText(i), &error);
        if (!error.empty()) {
            // Nothing is stored while any field is refused.
            ShowStatus(QString("%1: %2").arg(SolverOptions()[i].caption, Q(error)), true);
            fields[i]->setFocus();
            return false;
        }
        edits.emplace_back(i, FieldText(i));
    }
    // Run applies too, but only the user's Apply takes the page over a refused section.
    state.Settings().Apply(edits, byUser);
    ShowSettings();
    ShowStatus("ready", false);
    return true;
}

void TSolverPage::RunClicked() {
    TSolverRun::Request request;
    if (ReadyToRun(request))
        StartRun(request);
    UpdateControls();
}

void TSolverPage::StopClicked() {
    if (!run.CanStop())
        return;
    run.Stop();
    ShowStatus(run.StopKeepsResults() && run.CanStop()
                   ? "stopping: the current loop ends and its results are kept; Stop again stops at once"
                   : "stopping",
               false);
    UpdateControls();
}

bool TSolverPage::ReadyToRun(TSolverRun::Request &request) {
    // Run applies the page's own settings as typed; what waits on the other
    // pages is settled as a save settles it.
    if (run.Running() || !Apply(false))
        return false;
    const TPageHost &host = state.Host();
    if (host.settleEdits && !host.settleEdits())
        return false;
    linesBeforeRun.clear();
    // A refusal after the check lets go of what the check took.
    const auto letGo = [&] {
        resultsLock.Release();
        platform::CloseKeptPipeEnds();
        return false;
    };
    // Every refusal ends here: "not run: <cause>" on the status line, never
    // the "ready" that Apply left there. Said on the page only where a box
    // has told the user why already; refuse shows the box too.
    const auto notRun = [&](const std::string &line, const QString &status) {
        letGo();
        LogLinesBeforeRun();
        AddLogLine(line);
        ShowStatus(status, true);
        return false;
    };
    const auto refuse = [&](const std::string &text, const QString &status) {
        notRun(text, status);
        if (host.warn)
            host.warn(text, "Warning");
        return false;
    };
    // The solver library holds one job per process, shared with the circuit page.
    if (host.canClose && !host.canClose())
        return refuse("Computation are running.", "not run: another computation is running");
    std::string project = state.ProjectFile();
    if (project.empty())
        return refuse("The project has not been saved yet: save it before the run.",
                      "not run: the project was not saved");
    // As Project > Check does: a geometry that fails it cannot be meshed. A
    // far field that cannot hold the lamp is the page's own, said as the run says it.
    state.NoteFarFieldRefusal("");
    if (host.checkProject && !host.checkProject()) {
        if (const std::string far = state.FarFieldRefusal(); !far.empty())
            return notRun(far + " Nothing was run.", "not run: the far-field radius is smaller than the lamp");
        return notRun("The project did not pass the check; nothing was run.",
                      "not run: the project did not pass the check");
    }
    // The settings the file holds are the ones run, as beamrun runs them.
    std::vector<std::string> values = state.Settings().Values();
    bool fileAsShown = true;
    if (state.ProjectEditedSinceSave()) {
        // The solver reads the file, not the editors.
        if (!host.askYesNoCancel)
            return refuse("The project has unsaved changes: save it before the run.",
                          "not run: the project was not saved");
        switch (host.askYesNoCancel(SaveQuestion, "Solver")) {
        case TPageHost::Yes:
            // The hub says why a save failed, or asked and was cancelled.
            if (!host.saveProject || !host.saveProject(project))
                return notRun("The project was not saved; nothing was run.", "not run: the project was not saved");
            project = state.ProjectFile();
            if (project.empty())
                return refuse("The saved project file was not found; nothing was run.",
                              "not run: the project file was not found");
            break;
        case TPageHost::No: {
            TSolverSettings saved;
            std::vector<std::string> warnings;
            std::string refusal;
            const bool read = LoadSolverSection(saved, project, state.Section(), &warnings, &refusal);
            // The other lines' warnings are said with a refusal too.
            for (const std::string &warning : warnings)
                linesBeforeRun.push_back("Warning: " + warning);
            if (!read)
                return refusal.empty() ? refuse("The project file " + project + " cannot be read; nothing was run.",
                                                "not run: the project file cannot be read")
                                       : refuse(refusal + SettingsRefusalEnd, SettingsRefusalStatus);
            values = saved.Values();
            fileAsShown = false;
            break;
        }
        case TPageHost::Cancel:
            return false;
        }
    }
    // The settings shown may be the defaults of a section the open refused:
    // the file is run by beamrun, which refuses it, and so does the page.
    if (fileAsShown) {
        TSolverSettings stored;
        std::string refusal;
        if (!LoadSolverSection(stored, project, state.Section(), nullptr, &refusal) && !refusal.empty())
            return refuse(refusal + SettingsRefusalEnd, SettingsRefusalStatus);
    }
    // A block without a grid fails the run at its start, so it is not begun:
    // the drawings as shown when the file holds them, else the file as saved.
    std::string missing = !fileAsShown             ? GridsMissingFromFile(project)
                          : host.blocksWithoutGrid ? host.blocksWithoutGrid()
                                                   : std::string();
    // A drive the check left to the run (a period of very many steps) is no
    // refusal: the run's own first solve decides, so it is only said.
    if (const std::size_t at = missing.find(platform::Utf16ToUtf8(DriveNotCheckedStart)); at != std::string::npos) {
        linesBeforeRun.push_back(missing.substr(at));
        missing.erase(at > 0 ? at - 1 : at);
    }
    // The note names the blocks without a grid first, then a drive that makes
    // no light or no figure that holds.
    if (!missing.empty())
        return notRun(missing + " Nothing was run.", missing.rfind("Grid in ", 0) == 0
                                                         ? "not run: blocks have no grid"
                                                         : DriveRefusalStatus(missing).value_or(
                                                               "not run: the lamp makes no light"));
    request = MakeRequest(project, values);
    // A lamp the far field cannot hold fails a run that traces rays at its
    // set-up, so it is not begun: the file's lamp, which differs from the one
    // the check saw when the run takes the file as saved.
    if (const std::string far = FarFieldRefusalOfFile(project, values); !far.empty())
        return notRun(far + " Nothing was run.", "not run: the far-field radius is smaller than the lamp");
    const bool photometric =
        SavesPhotometricFile(ReadText(host.programFolder + "options.mod"), request.photometricFile);
    const std::vector<std::string> suffixes =
        TResultFiles::SuffixesOfRun(request.heatMode, request.circuit, photometric);
    // Held from this check to the end of the run and its commit: another run
    // of the project's results (a beamrun, another casedeck) is refused meanwhile.
    if (const std::string refusal = TResultFiles(project).Lock(resultsLock, suffixes); !refusal.empty())
        return refuse(refusal, resultsLock.Holder().empty() ? "not run: the results lock cannot be taken"
                                                            : "not run: another run is writing the results");
    // A long run must not end in results that cannot be written.
    const std::vector<std::string> unwritable = TResultFiles(project).Unwritable(suffixes, {request.temperatureFile});
    if (!unwritable.empty()) {
        std::string text = "The results cannot be written beside the project, so nothing was run:";
        for (const std::string &file : unwritable)
            text += "\n" + file;
        return refuse(text, "not run: the results cannot be written");
    }
    return true;
}

TSolverRun::Request TSolverPage::MakeRequest(const std::string &project,
                                             const std::vector<std::string> &values) const {
    const TPageHost &host = state.Host();
    const auto &options = SolverOptions();
    TSolverRun::Request request;
    request.folder = host.programFolder;
    request.hostPath = host.hostPath;
    request.project = project;
    for (int type = 1; type <= 3; ++type)
        request.parameters[type - 1] = SolverParameterText(type, values);
    request.threads = DefaultThreads();
    for (std::size_t i = 0; i < options.size(); ++i) {
        std::int32_t number = 0;
        const bool isNumber = platform::ParseInt32(values[i], number);
        double real = 0;
        const bool isReal = platform::ParseDouble(values[i], real);
        switch (options[i].target) {
        case TSolverOptionTarget::Flag:
            if (values[i] == "Y")
                request.flags.push_back(options[i].type);
            break;
        case TSolverOptionTarget::Circuit:
            request.circuit = values[i] == "Y";
            break;
        case TSolverOptionTarget::CircuitFullTime:
            if (isReal)
                request.circuitFullTimeMs = real;
            break;
        case TSolverOptionTarget::CircuitTimeStep:
            if (isReal)
                request.circuitTimeStepMs = real;
            break;
        case TSolverOptionTarget::ModuleOption:
            if (std::string(options[i].key) == "photometric-file")
                request.photometricFile = values[i];
            else if (std::string(options[i].key) == "lens-facets" && isNumber)
                request.lensFacets = number;
            break;
        case TSolverOptionTarget::Threads:
            if (isNumber)
                request.threads = number;
            break;
        case TSolverOptionTarget::Sectors:
            if (isNumber)
                request.sectors = number;
            break;
        case TSolverOptionTarget::HeatMode:
            request.heatMode = isNumber ? number : 0;
            break;
        case TSolverOptionTarget::TemperatureFile:
            request.temperatureFile = values[i];
            break;
        case TSolverOptionTarget::Parameter:
            if (std::string(options[i].key) == "T")
                platform::ParseDouble(values[i], request.temperatureK);
            break;
        }
    }
    return request;
}

void TSolverPage::StartRun(const TSolverRun::Request &request) {
    const TPageHost &host = state.Host();
    const std::string &project = request.project;
    ClearRun();
    LogLinesBeforeRun();
    shownProject = project;
    if (const std::string warning = TResultFiles(project).KeptEarlierWarning(); !warning.empty())
        AddLogLine(warning);
    resultsBefore.emplace(project);
    runHeatMode = request.circuit ? 0 : request.heatMode;
    if (host.beginCounts)
        host.beginCounts();
    countsBegun = true;
    if (const std::string error = run.Start(request); !error.empty()) {
        AddLogLine(error);
        TRunEnd end;
        end.firstError = error;
        RunFinished(end);
        return;
    }
    ShowStatus("running", false);
}

void TSolverPage::ClearRun() {
    log->clear();
    steps = TStepLines();
    resultFiles->clear();
    resultsBefore.reset();
    while (figuresForm->rowCount() > 0)
        figuresForm->removeRow(0);
    groupFigures->hide();
    progressBar->setFormat("%p%");
    progressBar->setValue(0);
    labelStage->clear();
}

void TSolverPage::ForgetRun() {
    if (run.Running())
        return;
    ClearRun();
    ShowStatus("ready", false);
    shownProject = state.ProjectFile();
    ListResultFilesBeside();
    UpdateControls();
}

void TSolverPage::FollowProject() {
    if (run.Running())
        return;
    const std::string project = state.ProjectFile();
    // A save that failed leaves no file of the name: the page stays as it was.
    if (project.empty())
        return;
    if (!SameFile(project, shownProject))
        ForgetRun();
}

void TSolverPage::RunFinished(const TRunEnd &end) {
    if (countsBegun && state.Host().endCounts)
        state.Host().endCounts();
    countsBegun = false;
    // The commit is over: the results are another run's to write, and a pipe
    // the check kept open for a result this run did not write gets its end.
    resultsLock.Release();
    platform::CloseKeptPipeEnds();
    steps = TStepLines();
    // The bar ends as the status says: the solver's own count after a run
    // is that of freeing its data, not of the work done.
    if (end.Succeeded()) {
        progressBar->setValue(100);
        labelStage->setText(TSolverRun::StageName(4));
        ShowStatus("done", false);
    } else if (end.StoppedAfterTheResults()) {
        // The stop found nothing left to stop: the results are the whole run's.
        progressBar->setValue(100);
        labelStage->setText("Stopped");
        ShowStatus("stopped after the results were written whole: they are kept", false);
    } else if (end.stops > 0 || end.loopStopped) {
        progressBar->setValue(end.resultsKept ? std::clamp(run.LoopPercent(), 0, 100) : 0);
        progressBar->setFormat(end.resultsKept ? "stopped at %p%" : "stopped");
        labelStage->setText("Stopped");
        ShowStatus(end.resultsKept ? "stopped: the results so far are kept" : "stopped", false);
    } else {
        progressBar->setValue(0);
        progressBar->setFormat("failed");
        labelStage->setText("Failed");
        QString reason = Q(end.firstError);
        if (reason.startsWith("Error:"))
            reason = reason.mid(6).trimmed();
        // The run's own first solve refusing the drive says what Check would have.
        if (const std::optional<QString> refused = DriveRefusalStatus(end.firstError))
            ShowStatus(*refused, true);
        else
            ShowStatus(reason.isEmpty() ? "failed" : "failed: " + reason, true);
    }
    ListResultFiles();
    ShowLampFigures(end);
    // Saved under another name while it ran: the figures and files shown are
    // still those of the project the run read.
    if (const std::string now = state.ProjectFile(); !now.empty() && !SameFile(now, shownProject)) {
        AddLogLine("The project was saved as " + now + " during the run: these are the results of " + shownProject +
                   ".");
        ShowStatus(labelStatus->text() + " (the results of " +
                       Q(std::filesystem::path(shownProject).filename().string()) + ", not of " +
                       Q(std::filesystem::path(now).filename().string()) + ")",
                   labelStatus->styleSheet().contains("c00000"));
    }
    UpdateControls();
}

void TSolverPage::AbortRun() {
    if (!run.Running())
        return;
    run.Abort();
    resultsLock.Release();
    platform::CloseKeptPipeEnds();
    if (countsBegun && state.Host().endCounts)
        state.Host().endCounts();
    countsBegun = false;
}

void TSolverPage::ShowProgress(int stage, int percent) {
    percent = std::clamp(percent, 0, 100);
    progressBar->setValue(percent);
    labelStage->setText(TSolverRun::StageName(stage));
}

void TSolverPage::LogLinesBeforeRun() {
    // A run starts from an empty log, a refused one too: a refusal said again
    // replaces the last one.
    log->clear();
    steps = TStepLines();
    for (const std::string &line : linesBeforeRun)
        AddLogLine(line);
    linesBeforeRun.clear();
}

void TSolverPage::AddLogLine(const std::string &text) {
    const TStepLines::Shown shown = steps.Take(text);
    if (shown.how == TStepLines::Show::Nothing)
        return;
    const QString line = Q(shown.text);
    const bool error = line.startsWith("Error:") || text == "+Error.";
    // Every line as rich text, so that the escaped characters show as themselves.
    const QString html = (error ? "<span style=\"white-space:pre-wrap; color:#c00000\">" : "<span style=\"white-space:pre-wrap\">") + line.toHtmlEscaped() + "</span>";
    if (shown.how == TStepLines::Show::Closing) {
        // The closing completes the opening shown in the last line.
        QTextCursor cursor(log->document());
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertHtml(html);
        return;
    }
    log->append(html);
}

void TSolverPage::ShowStatus(const QString &text, bool error) {
    labelStatus->setText(text);
    labelStatus->setStyleSheet(error ? "color: #c00000;" : "");
}

void TSolverPage::ListResultFiles() {
    if (!resultsBefore) {
        ListResultFilesBeside();
        return;
    }
    // What this run wrote, then what earlier runs left that it did not replace.
    resultFiles->clear();
    for (const std::string &line : resultsBefore->WrittenFilesListed(runHeatMode))
        resultFiles->addItem(Q(line));
    std::error_code error;
    for (const std::string &suffix : TResultFiles::Suffixes())
        if (!resultsBefore->Written(suffix) && std::filesystem::is_regular_file(resultsBefore->Path(suffix), error))
            resultFiles->addItem(Q(resultsBefore->Path(suffix) + " (from an earlier run)"));
}

void TSolverPage::ListResultFilesBeside() {
    resultFiles->clear();
    if (shownProject.empty())
        return;
    const TResultFiles beside(shownProject);
    std::error_code error;
    for (const std::string &suffix : TResultFiles::Suffixes())
        if (std::filesystem::is_regular_file(beside.Path(suffix), error))
            resultFiles->addItem(Q(beside.Path(suffix)));
}

void TSolverPage::ShowLampFigures(const TRunEnd &end) {
    std::vector<TLampFigureRow> rows;
    // A heat run's dice temperatures and thermal resistance, as beamrun gives
    // them, for a run that computed them: one that ended well or kept results.
    if (runHeatMode > 0 && (end.returned || end.resultsKept))
        rows = HeatFigureRows(run.Heat());
    TLampFigures figures;
    const bool lamp = resultsBefore && resultsBefore->Written(".ffr") &&
                      ReadLampFigures(resultsBefore->Path(".ffr"),
                                      resultsBefore->Written(".ies") ? resultsBefore->Path(".ies") : "", run.Drive(),
                                      run.Rays(), figures);
    if (lamp) {
        std::vector<TLampFigureRow> lampRows = LampFigureRows(figures);
        if (!figures.flux) {
            // In the place of the flux figures, after the drive.
            const auto colour = std::find_if(lampRows.begin(), lampRows.end(), [](const TLampFigureRow &row) {
                return row.name == "Chromaticity x";
            });
            lampRows.insert(colour, {"Luminous flux", "none: " + MissingFluxReason(figures)});
        }
        rows.insert(rows.end(), lampRows.begin(), lampRows.end());
    }
    if (rows.empty())
        return;
    // Each name has its value as buddy.
    for (const TLampFigureRow &row : rows) {
        auto *name = new QLabel(Q(row.name) + ":", groupFigures);
        auto *value = new QLabel(Q(row.value), groupFigures);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        name->setBuddy(value);
        figuresForm->addRow(name, value);
    }
    groupFigures->show();
}

void TSolverPage::UpdateControls() {
    const bool running = run.Running();
    for (QWidget *field : fields)
        field->setEnabled(!running);
    buttonApply->setEnabled(!running);
    buttonRun->setEnabled(!running);
    buttonStop->setEnabled(run.CanStop());
}

#include "apps/casedeck/CasedeckWindow.h"

#include "apps/casedeck/AboutBox.h"
#include "apps/casedeck/HostLibraries.h"
#include "foundation/FDialogs.h"
#include "project_hub/WaitingEdits.h"

#include <QCloseEvent>
#include <QDir>
#include <QShowEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString FromUtf16(const char16_t *text) { return text ? QString::fromUtf16(text) : QString(); }

const char *RunningText = "A computation is running. Stop it first.";

// The first name beside file that no file has yet: "name_1.kvr", "name_2.kvr", ...
QString FreeNameBeside(const QString &file) {
    const QFileInfo info(file);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = info.dir().filePath(QString("%1_%2%3").arg(info.completeBaseName()).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Why the file, as it stands, may not be replaced: "" when it may. A file
// without any write permission counts as read-only also for root, whom the
// system would let write it.
QString ReadOnlyCause(const QString &file) {
    const QByteArray path = QFile::encodeName(file);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return QString();
    if ((info.st_mode & 0222) == 0)
        return QString::fromLocal8Bit(std::strerror(EACCES));
    if (::access(path.constData(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

}  // namespace

CasedeckWindow *CasedeckWindow::menuHost = nullptr;

CasedeckWindow::CasedeckWindow(HostLibraries &libraries_) : libraries(libraries_) {
    setObjectName("CasedeckWindow");
    BuildMenus();
    tabs = new QTabWidget(this);
    tabs->setObjectName("TabPages");
    tabs->setDocumentMode(true);
    setCentralWidget(tabs);
    statusBar()->setObjectName("StatusBar");

    // Comm puts the libraries' menu items into our menu bar and calls back on clicks.
    menuHost = this;
    if (libraries.cmSetHost)
        libraries.cmSetHost(this, &CasedeckWindow::MenuClicked);
    if (libraries.makeMainMenu)
        libraries.makeMainMenu();
    OpenPages();

    savedNChanges = NChanges();
    hubSavedSeen = HubSavedNChanges();
    timerTitle = new QTimer(this);
    timerTitle->setObjectName("TimerTitle");
    connect(timerTitle, &QTimer::timeout, this, &CasedeckWindow::UpdateTitle);
    timerTitle->start(500);
    UpdateTitle();
    resize(1100, 760);
}

CasedeckWindow::~CasedeckWindow() {
    if (!pagesClosed && libraries.closeAllPages)
        libraries.closeAllPages();
    if (menuHost == this) {
        menuHost = nullptr;
        if (libraries.cmSetHost)
            libraries.cmSetHost(nullptr, nullptr);
    }
}

void CasedeckWindow::BuildMenus() {
    auto addAction = [this](QMenu *menu, const char *name, const QString &text,
                            const QKeySequence &keys, auto slot) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName("MenuFile");
    addAction(file, "ActionNew", tr("&New"), QKeySequence::New, [this] { NewProject(); });
    addAction(file, "ActionOpen", tr("&Open…"), QKeySequence::Open, [this] { OpenWithDialog(); });
    addAction(file, "ActionSave", tr("&Save"), QKeySequence::Save, [this] { SaveProject(); });
    addAction(file, "ActionSaveAs", tr("Save &As…"), QKeySequence::SaveAs,
              [this] { SaveAsWithDialog(); });
    file->addSeparator();
    addAction(file, "ActionExit", tr("E&xit"), QKeySequence::Quit, [this] { close(); });

    QMenu *project = menuBar()->addMenu(tr("&Project"));
    project->setObjectName("MenuProject");
    addAction(project, "ActionCheck", tr("&Check"), QKeySequence(), [this] { CheckProject(); });

    // Comm adds "Tools" in front of "Help".
    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName("MenuHelp");
    addAction(help, "ActionAbout", tr("&About"), QKeySequence(), [this] { ShowAbout(); });
}

void CasedeckWindow::OpenPages() {
    for (int type : PageTypes) {
        auto *page = new QWidget;
        page->setObjectName(QString("Page%1").arg(type));
        const int index = tabs->addTab(page, QString());
        const QString caption =
            libraries.openPage ? FromUtf16(libraries.openPage(type, this, page)) : QString();
        tabs->setTabText(index, caption);
    }
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (switchingBack)
            return;
        // What waits on the page left is settled before the next is shown; a
        // Cancel shows the page left again.
        if (!SettlePendingEdits()) {
            switchingBack = true;
            tabs->setCurrentIndex(shownTab);
            switchingBack = false;
            return;
        }
        shownTab = index;
        if (index >= 0 && libraries.onShowPage)
            libraries.onShowPage(PageTypes[index]);
    });
    tabs->setCurrentIndex(0);
    shownTab = tabs->currentIndex();
}

void CasedeckWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!firstShowPending) return;
    firstShowPending = false;
    if (libraries.onShowPage && tabs->currentIndex() >= 0)
        libraries.onShowPage(PageTypes[tabs->currentIndex()]);
}

void CasedeckWindow::MenuClicked(const char16_t *itemPath) {
    if (menuHost)
        menuHost->OnMenuClick(FromUtf16(itemPath));
}

void CasedeckWindow::OnMenuClick(const QString &itemPath) {
    if (libraries.onMainMenuClick)
        libraries.onMainMenuClick(this, reinterpret_cast<const char16_t *>(itemPath.utf16()));
    UpdateTitle();
}

int CasedeckWindow::NChanges() const { return libraries.getNChanges ? libraries.getNChanges() : 0; }

int CasedeckWindow::HubSavedNChanges() const {
    return libraries.getSavedNChanges ? libraries.getSavedNChanges() : -1;
}

bool CasedeckWindow::IsModified() const {
    // The hub also saves for a page (the Solver page before a run): such a save
    // is the project's last save too.
    const int hubSaved = HubSavedNChanges();
    if (hubSaved != hubSavedSeen) {
        hubSavedSeen = hubSaved;
        savedNChanges = hubSaved;
    }
    return NChanges() != savedNChanges || (ProjectState() & PrjCfgChangedUncounted) != 0 ||
           !PendingEdit().isEmpty();
}

QString CasedeckWindow::PendingEdit(bool *asks) const {
    std::int32_t waitsForApply = 0;
    const QString text = libraries.getPendingEdit ? FromUtf16(libraries.getPendingEdit(&waitsForApply)) : QString();
    if (asks)
        *asks = waitsForApply != 0;
    return text;
}

int CasedeckWindow::ProjectState() const {
    return libraries.getProjectState ? libraries.getProjectState() : 0;
}

QString CasedeckWindow::DisplayName() const {
    if (!fileName.isEmpty())
        return fileName;
    return "Untitled" + (libraries.defaultFileExt ? FromUtf16(libraries.defaultFileExt()) : ".kvr");
}

void CasedeckWindow::UpdateTitle() {
    const QString caption = libraries.mainCaption ? FromUtf16(libraries.mainCaption()) : "Casedeck";
    const QString version = libraries.verInfo ? FromUtf16(libraries.verInfo()) : QString();
    const QString readOnly = (ProjectState() & PrjCfgReadOnly) ? tr(" (read-only)") : QString();
    setWindowTitle(
        QString("%1 %2 - %3%4[*]").arg(caption, version, QFileInfo(DisplayName()).fileName(), readOnly));
    setWindowModified(IsModified());
}

bool CasedeckWindow::ComputationAllowsReplacing() {
    if (!libraries.cmCanClose || libraries.cmCanClose())
        return true;
    WarningBox(this, RunningText, windowTitle());
    return false;
}

bool CasedeckWindow::AskToSave() {
    if (!IsModified())
        return true;
    switch (YesNoCancelBox(this, QString("Save changes to %1?").arg(DisplayName()),
                           libraries.mainCaption ? FromUtf16(libraries.mainCaption()) : QString())) {
    case MrYes:
        return SaveProject();
    case MrNo:
        return true;
    default:
        return false;
    }
}

bool CasedeckWindow::SettlePendingEdits() {
    bool asks = false;
    const QString waiting = PendingEdit(&asks);
    if (waiting.isEmpty() || !libraries.settlePendingEdit)
        return true;
    bool apply = true;
    if (asks) {
        switch (AskWithButtons(this, waiting + "\n\nApply them?", "Apply\\Discard\\Cancel", 1,
                               libraries.mainCaption ? FromUtf16(libraries.mainCaption()) : QString())) {
        case 1:
            break;
        case 2:
            apply = false;
            break;
        default:
            return false;
        }
    }
    libraries.settlePendingEdit(apply ? 1 : 0);
    UpdateTitle();
    // A value refused where it was typed is put back; an Apply refused keeps
    // its edit waiting in view, and the command does not go on without it.
    return !asks || PendingEdit().isEmpty();
}

bool CasedeckWindow::event(QEvent *e) {
    if (e->type() == SettleEditsEvent::Kind) {
        static_cast<SettleEditsEvent *>(e)->goOn = SettlePendingEdits();
        return true;
    }
    if (e->type() == SaveQuestionEvent::Kind) {
        auto *ask = static_cast<SaveQuestionEvent *>(e);
        ask->answered = true;
        ask->save = AskWithButtons(this, ask->text, "Save\\Cancel", 2,
                                   libraries.mainCaption ? FromUtf16(libraries.mainCaption()) : QString()) == 1;
        return true;
    }
    return QMainWindow::event(e);
}

bool CasedeckWindow::AskBeforeLettingGo() { return SettlePendingEdits() && AskToSave(); }

void CasedeckWindow::ProjectReplaced(const QString &file) {
    fileName = file;
    // A change the open itself made (a part the file lacked) waits for a save.
    hubSavedSeen = HubSavedNChanges();
    savedNChanges = hubSavedSeen >= 0 ? hubSavedSeen : NChanges();
    UpdateTitle();
}

bool CasedeckWindow::NewProject() {
    if (!ComputationAllowsReplacing() || !AskBeforeLettingGo())
        return false;
    if (libraries.createNew)
        libraries.createNew();
    ProjectReplaced(QString());
    NotifyShownPage();
    return true;
}

void CasedeckWindow::NotifyShownPage() {
    // Before the window first shows, its show event tells the page.
    if (!firstShowPending && libraries.onShowPage && tabs->currentIndex() >= 0)
        libraries.onShowPage(PageTypes[tabs->currentIndex()]);
}

bool CasedeckWindow::OpenProjectFile(const QString &file) {
    return ComputationAllowsReplacing() && AskBeforeLettingGo() && LoadProject(file);
}

bool CasedeckWindow::LoadProject(const QString &file) {
    const QString path = QFileInfo(file).absoluteFilePath();
    // The hub says why it refused a file; ours then stays open, though the
    // libraries may have read it again.
    const bool opened =
        libraries.loadFromFile && libraries.loadFromFile(reinterpret_cast<const char16_t *>(path.utf16()));
    if (opened)
        ProjectReplaced(path);
    else
        UpdateTitle();
    NotifyShownPage();
    return opened;
}

bool CasedeckWindow::SaveProject() {
    // Settled before the file or the way to save it is chosen.
    if (!SettlePendingEdits())
        return false;
    // A file open elsewhere, or read damaged, is not overwritten by a plain Save.
    const bool newName = fileName.isEmpty() || (ProjectState() & (PrjCfgReadOnly | PrjCfgNewNameNeeded));
    if (newName)
        return SaveAsWithDialog();
    // Nor is a file made read-only: the project may go under another name.
    if (const QString cause = ReadOnlyCause(fileName); !cause.isEmpty()) {
        const QString question = QString("Can not write file %1: %2. Save the project under another name?")
                                     .arg(fileName, cause);
        if (YesNoBox(this, question, libraries.mainCaption ? FromUtf16(libraries.mainCaption()) : QString()) !=
            MrYes)
            return false;
        return SaveAsWithDialog();
    }
    return SaveProjectAs(fileName);
}

bool CasedeckWindow::SaveProjectAs(const QString &file) {
    // The saved mark must never cover an edit the file does not hold.
    if (!SettlePendingEdits())
        return false;
    const QString path = QFileInfo(file).absoluteFilePath();
    // The hub keeps the old file and names the failing library when a save fails.
    if (!libraries.saveToFile || !libraries.saveToFile(reinterpret_cast<const char16_t *>(path.utf16())))
        return false;
    ProjectReplaced(path);
    return true;
}

void CasedeckWindow::OpenWithDialog() {
    if (!ComputationAllowsReplacing() || !AskBeforeLettingGo())
        return;
    const QString file = QFileDialog::getOpenFileName(this, tr("Open project"), QFileInfo(fileName).path(),
                                                      tr("Projects (*.kvr);;All files (*)"));
    if (!file.isEmpty())
        LoadProject(file);
}

bool CasedeckWindow::SaveAsWithDialog() {
    if (!SettlePendingEdits())
        return false;
    // A file open elsewhere, read damaged or read-only is kept: the name offered is a new one beside it.
    const bool keepFile = !fileName.isEmpty() && ((ProjectState() & (PrjCfgReadOnly | PrjCfgNewNameNeeded)) ||
                                                  !ReadOnlyCause(fileName).isEmpty());
    QString file = QFileDialog::getSaveFileName(this, tr("Save project as"),
                                                keepFile ? FreeNameBeside(fileName) : DisplayName(),
                                                tr("Projects (*.kvr);;All files (*)"));
    if (file.isEmpty())
        return false;
    if (QFileInfo(file).suffix().isEmpty())
        file += libraries.defaultFileExt ? FromUtf16(libraries.defaultFileExt()) : ".kvr";
    return SaveProjectAs(file);
}

void CasedeckWindow::CheckProject() {
    if (!libraries.checkData)
        return;
    // The geometry libraries show their own messages for a failed check.
    if (!libraries.checkData()) {
        statusBar()->showMessage(tr("The project did not pass the check."));
        return;
    }
    // A block without a grid passes the drawing's check, but no run gets past it.
    const QString missing = libraries.getBlocksWithoutGrid ? FromUtf16(libraries.getBlocksWithoutGrid()) : QString();
    statusBar()->showMessage(missing.isEmpty() ? tr("The project passed the check.") : missing);
}

void CasedeckWindow::ShowAbout() {
    AboutBox box(this, libraries);
    box.exec();
}

void CasedeckWindow::closeEvent(QCloseEvent *event) {
    if (!ComputationAllowsReplacing() || !AskBeforeLettingGo()) {
        event->ignore();
        return;
    }
    if (!pagesClosed && libraries.closeAllPages)
        libraries.closeAllPages();
    pagesClosed = true;
    timerTitle->stop();
    event->accept();
}

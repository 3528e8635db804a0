#include "geometry/editor/Geometry.h"

#include "foundation/FDialogs.h"
#include "foundation/Instance.h"
#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "geometry/editor/AnalyzeGeom.h"
#include "geometry/editor/ChkRun.h"
#include "geometry/editor/DrawGeom.h"
#include "geometry/editor/DrawGrid.h"
#include "geometry/editor/DrawTransport.h"
#include "geometry/editor/EditUserParam.h"
#include "geometry/editor/MntWindows.h"
#include "geometry/editor/PBoxEvents.h"
#include "geometry/model/GridPanel.h"
#include "mesher/mesh.h"
#include "platform/DiceDrawing.h"
#include "platform/GridBody.h"
#include "platform/LampSize.h"
#include "platform/SafeFile.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

namespace {

const char16_t *Wide(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

bool IsDiceSection(QString section) {
    if (section.startsWith(QLatin1Char('%'))) section.remove(0, 1);
    return section.compare(QLatin1String("ActiveGeometry"), Qt::CaseInsensitive) == 0;
}

// Without Comm a docked window is a plain child of the host window: this keeps
// it at the host window's size.
class FollowParentSize final : public QObject {
  public:
    FollowParentSize(QWidget *child, QWidget *parentWindow) : QObject(child), child(child) {
        parentWindow->installEventFilter(this);
        child->setGeometry(parentWindow->rect());
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize && child)
            child->setGeometry(static_cast<QWidget *>(watched)->rect());
        return false;
    }

  private:
    QPointer<QWidget> child;
};

// The names of a named list ("name|caption;" items): "name;" each.
QString ListNames(const QString &list) {
    QString names, item;
    int position = 0;
    while (NextToken(position, list, QLatin1Char(';'), item)) {
        const QString name = item.section(QLatin1Char('|'), 0, 0);
        if (!name.isEmpty()) names += name + QLatin1Char(';');
    }
    return names;
}

// The names of the drawing's list, with their captions, in order.
QStringList ListedNames(const DwgComplete &d) {
    QStringList names;
    for (int m = 1; m <= d.MaterialCount; ++m) names << d.Materials[m].SolverName + QLatin1Char('|') + d.Materials[m].UserName;
    return names;
}

// Comm's message hook: the wheel zooms the drawing, the left button's state is
// kept for the adapter, moves and timers drive the Geometry page's hint. Only
// while one of the editor's windows is active.
std::int32_t EditorMessageHook(std::uint32_t message, std::intptr_t, std::intptr_t value2) {
    GeometrySession &session = GeometrySession::Instance();
    TFormGeomMain *window = session.MainWindow();
    if (!window || !value2 || !session.IsEditorWindowActive()) return 0;
    auto *event = reinterpret_cast<QEvent *>(value2);
    switch (message) {
    case QEvent::Wheel: {
        TPBoxEv *adapter = session.Adapter();
        if (!adapter) return 0;
        adapter->WheelZoom(static_cast<QWheelEvent *>(event)->angleDelta().y() > 0);
        return 1;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && session.Adapter())
            session.Adapter()->LeftHeld = message == QEvent::MouseButtonPress;
        return 0;
    case QEvent::MouseMove:
    case QEvent::Timer:
        if (window->GeometryPage()) window->GeometryPage()->ProcessHint();
        return 0;
    case QEvent::KeyPress:
        return window->UndoRedoKey(*static_cast<QKeyEvent *>(event)) ? 1 : 0;
    default:
        return 0;
    }
}

// The blocks as last applied for the life of the guard, when clicks wait.
class AppliedBlocks {
  public:
    AppliedBlocks(DwgComplete &document, bool clicksPending) : document(document), swapped(clicksPending) {
        if (swapped) document.SwapKeptDescriptions();
    }
    ~AppliedBlocks() {
        if (swapped) document.SwapKeptDescriptions();
    }
    AppliedBlocks(const AppliedBlocks &) = delete;
    AppliedBlocks &operator=(const AppliedBlocks &) = delete;

  private:
    DwgComplete &document;
    bool swapped;
};

// The matching marks as last applied for the life of the guard, when marks wait
// on the Grids page: the grids were made for them, and the file gets them. Not
// across a validation (an edited geometry), which may renumber the edges.
class AppliedMarks {
  public:
    AppliedMarks(DwgComplete &document, bool marksWait)
        : document(document), swapped(marksWait && !document.GeometryChanged) {
        if (swapped) SwapCoinsideMarks(document);
    }
    ~AppliedMarks() {
        if (swapped) SwapCoinsideMarks(document);
    }
    AppliedMarks(const AppliedMarks &) = delete;
    AppliedMarks &operator=(const AppliedMarks &) = delete;

  private:
    DwgComplete &document;
    bool swapped;
};

// The blocks with a grid that fits them, as Check names them: those a save writes.
QStringList BlocksMeshed(const DwgComplete &document) {
    QStringList blocks;
    for (int i = 1; i <= document.ContourCount; ++i)
        if (document.IsBlock(i) && document.GridUpToDate(i)) blocks << document.BlockLabel(i);
    return blocks;
}

}  // namespace

GeometrySession &GeometrySession::Instance() {
    static GeometrySession *session = new GeometrySession;
    return *session;
}

GeometrySession::GeometrySession() {
    InstallDialogs();
    TFormGeomMain::IsEditorWindowActive = [] { return Instance().IsEditorWindowActive(); };
}

void GeometrySession::InstallDialogs() {
    if (dialogRelay || !dialog.Bind()) return;
    dialogRelay = std::make_unique<DialogRelay>(dialog);
    SetLibraryDialogRoad(dialogRelay.get());
}

DwgComplete &GeometrySession::Document() {
    if (!document) {
        SetHostExePath(QString::fromStdString(platform::ExecutablePath()));
        document = std::make_unique<DwgComplete>(this, this);
        MakeEmpty();
    }
    return *document;
}

void GeometrySession::MakeEmpty() {
    DwgComplete &d = *document;
    d.Clear(1);
    d.CurrentFrame = 1;
    d.AxisSym = (settings.Flags & 1) != 0;
    d.MultiBlock = (settings.Flags & 2) != 0;
    d.ReadSettings(SettingsFile());
    SerResetStreamSize();
}

void GeometrySession::Dock(QWidget *window, QWidget *parentWindow) {
    if (comm.Bind() && comm.RegWindowAsParentFit(window, parentWindow) != 0) return;
    window->setParent(parentWindow);
    new FollowParentSize(window, parentWindow);
}

void GeometrySession::OpenEditor(QWidget *application, QWidget *parentWindow, const EditorSettings &given) {
    if (mainWindow) CloseEditor();
    settings = given;
    HostEditorName = settings.EditorName;
    HostLengthUnit = settings.LengthUnit;
    HostEpLibrary = settings.BlockParamLibrary;
    HostPageWidth = settings.PageWidth;
    HostPageHeight = settings.PageHeight;
    HostDigits = settings.Digits;
    applicationWindow = application;
    closeAllowed = false;
    SetHostExePath(QString::fromStdString(platform::ExecutablePath()));
    DwgComplete &d = Document();
    // A drawing loaded or made before the editor opened stays; else an empty one
    // with the host's defaults.
    const bool keepDrawing = !d.IsEmpty() || d.ChangeCount != 0;
    listChangeMark = -1;
    if (!parentWindow) return;
    // Without its library the editor still opens, with no parameter editing.
    const QString epProblem = blockParams.LoadEpLibrary(settings.BlockParamLibrary, HostLibraryFolder());
    if (!epProblem.isEmpty()) ErrorBox(nullptr, epProblem, QString());

    adapter = std::make_unique<TPBoxEv>();
    adapter->SetDocument(&d);
    if (!hover) hover = std::make_unique<HoverSearch>(d);
    adapter->PauseHoverSearch = [this] { return PauseHoverSearch(); };
    adapter->ResumeHoverSearch = [this](bool on) { SetHoverSearch(on); };
    d.ResetEditorSwitches();
    mainWindow = new TFormGeomMain(*this, d, *adapter, settings.EditorName, settings.LengthUnit, settings.Flags);
    Dock(mainWindow, parentWindow);
    mainWindow->show();
    hover->Start();
    mainWindow->SetActivePage(1);
    if (keepDrawing)
        mainWindow->InspectScreen();
    else
        mainWindow->MakeEmptyFile();
    d.Redraw();
}

void GeometrySession::CloseEditor() {
    if (!mainWindow) return;
    if (comm.Bind()) comm.UnRegWindow(mainWindow);
    // The thread ends before the windows and the adapter it was told about.
    if (hover) hover->Stop();
    closeAllowed = true;
    mainWindow->close();
    // Forgotten before the delete: events of its teardown still reach the hook,
    // which must not see a half-destroyed main window.
    TFormGeomMain *closing = mainWindow;
    mainWindow = nullptr;
    delete closing;
    editorWindows.clear();
    adapter.reset();
    closeAllowed = false;
}

void GeometrySession::MakeNew() {
    const HoverPause pause(Document());
    if (mainWindow) {
        mainWindow->MakeNewFile();
    } else {
        MakeEmpty();
        ++document->ChangeCount;
    }
    gridsInFile.clear();
    listChangeMark = -1;
    ownListed = OwnListed();
}

std::int32_t GeometrySession::ChangeCount() { return Document().ChangeCount; }

void GeometrySession::OnShowPage(bool led) {
    diceDrawing = led;
    DwgComplete &d = Document();
    const HoverPause pause(d);
    if (fitPageOnFirstShow) {
        fitPageOnFirstShow = false;
        // A drawing read before the first show is shown as one read later.
        if (HasPaintBox() && !viewCheckPending) d.ShowPage();
    }
    if (viewCheckPending && HasPaintBox()) {
        viewCheckPending = false;
        d.ShowAllWhenOutOfView();
    }
    ListLibrary &library = led ? leds : materials;
    const ListLibrary::State state = library.Bind();
    if (state != ListLibrary::Usable) {
        // Reported at every show: the library may be put in place meanwhile.
        const QString caption = state == ListLibrary::FileMissing ? QString() : QStringLiteral("Geometry");
        ErrorBox(nullptr, QString::fromStdString(library.Problem()), caption);
        return;
    }
    if (library.GetNChanges() == listChangeMark && !listShowPending) return;
    listShowPending = false;
    TFormTransport *blocksPage = mainWindow ? mainWindow->BlocksPage() : nullptr;
    if (blocksPage) blocksPage->BeforeListMerge();
    // The drawing writes its list ahead of the blocks: their lines move.
    if (TakeList(library)) recordsChangeMark = -1;
    if (blocksPage) blocksPage->AfterListMerge(led);
    listChangeMark = library.GetNChanges();
    RedrawIfOpen();
}

void GeometrySession::SettleOwnListed(ListLibrary &library, const QString &listNames) {
    const auto held = [&listNames](const QString &name) {
        return InSepList(name, QLatin1Char(';'), listNames);
    };
    if (!ownListed.settled) {
        ownListed.own.clear();
        for (const QString &name : ownListed.read)
            if (!held(name)) ownListed.own << name;
        ownListed.settled = true;
    }
    // Once the project's list holds a name, it is the project's: its deletion
    // there drops it, also when it was added and deleted since the last merge.
    // A count below the mark: the list was read again or cleared, and every
    // drop it counts is since.
    const std::int32_t count = library.GetNChanges();
    const std::int32_t from = count < ownListed.dropsFrom ? 0 : ownListed.dropsFrom;
    const QString dropped = library.GetDropped ? QString::fromUtf16(library.GetDropped(from)) : QString();
    ownListed.own.removeIf(
        [&](const QString &name) { return held(name) || InSepList(name, QLatin1Char(';'), dropped); });
    ownListed.dropsFrom = count;
}

bool GeometrySession::TakeList(ListLibrary &library) {
    DwgComplete &d = Document();
    const QStringList before = ListedNames(d);
    // The list follows the project's: an edit of that list (or of the file)
    // is counted there, so taking it over is no change of the drawing.
    const std::int32_t changes = d.ChangeCount;
    const QString list = QString::fromUtf16(library.GetList());
    const QString names = ListNames(list);
    SettleOwnListed(library, names);
    d.AddMaterialsFromList(list);
    // The drawing's own materials, which the project's list never held, are
    // kept as read: Save writes them back, whichever pages were shown.
    QString kept = names;
    for (const QString &name : ownListed.own) kept += name + QLatin1Char(';');
    d.UpdateMaterialsList(kept);
    d.ChangeCount = changes;
    return ListedNames(d) != before;
}

bool GeometrySession::Load(const QString &file, const QString &section) {
    diceDrawing = IsDiceSection(section);
    DwgComplete &d = Document();
    const HoverPause pause(d);
    listChangeMark = -1;
    if (ListLibrary &library = diceDrawing ? leds : materials; library.Bind() == ListLibrary::Usable)
        listReadMark = library.GetNChanges();
    viewCheckPending = true;
    ownListed = OwnListed();
    if (!DrawingTablesReadable(file, section)) return false;
    if (mainWindow) {
        const bool read = mainWindow->ReadFromFile(file, section) && SolverSectionsReadable(file, section);
        gridsInFile = BlocksMeshed(d);
        if (read) DropDamagedGrids(file, section);
        recordsChangeMark = d.ChangeCount;
        NoteListAsRead();
        return read;
    }
    d.Clear(1);
    d.AxisSym = (settings.Flags & 1) != 0;
    SerResetStreamSize();
    SerOpen(SerTextRead, file, section, nullptr);
    d.ExchangeDocument();
    SerClose();
    bool ok = SerOk();
    if (!ok) {
        // An absent section is a project without this drawing: it stays empty.
        ok = SerErrorState() == SerSectionMissing;
        if (!ok) SerShowError(applicationWindow);
        MakeEmpty();
    } else {
        ok = SolverSectionsReadable(file, section);
    }
    d.CurrentFrame = 1;
    gridsInFile = BlocksMeshed(d);
    if (ok) DropDamagedGrids(file, section);
    recordsChangeMark = d.ChangeCount;
    NoteListAsRead();
    return ok;
}

void GeometrySession::NoteListAsRead() {
    const DwgComplete &d = Document();
    ownListed = OwnListed();
    for (int m = 1; m <= d.MaterialCount; ++m) ownListed.read << d.Materials[m].SolverName;
    ownListed.settled = false;
}

void GeometrySession::DropDamagedGrids(const QString &file, const QString &section) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return;
    const QStringList damaged = Document().DropDamagedFileGrids(in.readAll().toStdString(), section.toStdString());
    if (damaged.isEmpty()) return;
    // The file's grid stays counted as held, so a save that cannot mesh the
    // block again asks before it goes without it.
    ErrorBox(applicationWindow, damaged.join(QLatin1Char('\n')), QString());
    RedrawIfOpen();
}

bool GeometrySession::DrawingTablesReadable(const QString &file, const QString &section) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return true;  // the drawing's own read says what there is to say
    std::string error;
    if (DwgParam::DrawingTablesReadable(in.readAll().toStdString(), section.toStdString(), &error)) return true;
    ErrorBox(applicationWindow, QString::fromStdString(error), QString());
    if (mainWindow)
        mainWindow->MakeEmptyFile();
    else
        MakeEmpty();
    return false;
}

bool GeometrySession::SolverSectionsReadable(const QString &file, const QString &section) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return true;  // the drawing's own read said what there was to say
    const std::string text = in.readAll().toStdString();
    std::string error;
    std::vector<std::string> warnings;
    if (!Document().CheckParameterSections(text, section.toStdString(), &error, &warnings)) {
        ErrorBox(applicationWindow, QString::fromStdString(error), QString());
        // A drawing whose parameters the solver cannot read is not opened half.
        if (mainWindow)
            mainWindow->MakeEmptyFile();
        else
            MakeEmpty();
        return false;
    }
    for (const std::string &warning : warnings)
        WarningBox(applicationWindow, QString::fromStdString(warning), QString());
    return true;
}

bool GeometrySession::Save(const QString &file, const QString &section) {
    diceDrawing = IsDiceSection(section);
    DwgComplete &d = Document();
    const HoverPause pause(d);
    // Marks that wait for Apply stay waiting: the file gets the marks as applied.
    const AppliedMarks marks(d, MarksWait());
    // Asked before the write (GridsLostBySave): the file holds what the window shows.
    UpdateGridsBeforeSave(d, *this);
    // Block clicks that wait for apply stay waiting: the file gets the blocks as last applied.
    const TFormTransport *blocksPage = mainWindow ? mainWindow->BlocksPage() : nullptr;
    const AppliedBlocks applied(d, blocksPage && blocksPage->ClicksPending());
    // The file's drawing lists what the project's list holds, also when the
    // page was not shown since that list changed (or an undo took the
    // drawing's list back); the next show refreshes the page's list then. A
    // drawing that never followed the list, which did not change since the
    // drawing was read (no project's list: a plain window), keeps its own.
    if (ListLibrary &library = diceDrawing ? leds : materials;
        library.Bind() == ListLibrary::Usable && (listChangeMark >= 0 || library.GetNChanges() != listReadMark) &&
        TakeList(library))
        listShowPending = true;
    if (mainWindow) {
        if (!mainWindow->SaveToFile(file, section)) return false;
    } else {
        SerResetStreamSize();
        SerOpen(SerTextWrite, file, section, nullptr);
        d.ExchangeDocument();
        SerClose();
        if (!SerOk()) return false;
    }
    if (!AppendSolverSections(file)) return false;
    gridsInFile = BlocksMeshed(d);
    // Check names a block's record by its line in the file as now written.
    if (QFile written(file); written.open(QIODevice::ReadOnly))
        d.RememberBlockRecords(written.readAll().toStdString(), section.toStdString());
    recordsChangeMark = d.ChangeCount;
    return true;
}

bool GeometrySession::AppendSolverSections(const QString &file) {
    DwgComplete &d = Document();
    if (!d.OutputTextFile.Append(file)) return false;
    d.WriteGridsSection();
    d.WriteBlocksSection();
    d.WriteBlocksParametersSection();
    d.WriteBoundsParametersSection();
    return d.OutputTextFile.Close();
}

namespace {

// The closest two ends of the block's edges that are two points, which the
// grid generator at these pieces takes for one node; 0 when none.
double MergedEndsGap(const DwgKontur::BlockGridInput &input) {
    if (input.Pieces.empty()) return 0;
    double shortest = -1;
    std::vector<std::array<double, 2>> ends;
    for (std::size_t i = 0; i < input.Pieces.size(); ++i) {
        const auto &p = input.Pieces[i];
        const double chord = std::hypot(p[2] - p[0], p[3] - p[1]);
        if (shortest < 0 || chord < shortest) shortest = chord;
        if (i == 0 || input.PieceEdges[i] != input.PieceEdges[i - 1]) ends.push_back({p[0], p[1]});
        if (i + 1 == input.Pieces.size() || input.PieceEdges[i] != input.PieceEdges[i + 1]) ends.push_back({p[2], p[3]});
    }
    const double merged = trimora::merged_ends_distance(shortest);
    double gap = 0;
    for (std::size_t i = 0; i < ends.size(); ++i)
        for (std::size_t j = i + 1; j < ends.size(); ++j) {
            const double d = std::hypot(ends[i][0] - ends[j][0], ends[i][1] - ends[j][1]);
            if (d > 1e-30 && d < merged && (gap == 0 || d < gap)) gap = d;
        }
    return gap;
}

}  // namespace

QString GeometrySession::WrittenAsSaved(QByteArray &text) {
    DwgComplete &d = Document();
    if (checkCopy.held && checkCopy.written && checkCopy.changeMark == d.ChangeCount) {
        text = checkCopy.text;
        return checkCopy.error;
    }
    if (!checkCopy.held) return WriteScratchCopy(text);
    // The copy of before goes first: one copy on the disk at a time.
    checkCopy.file.reset();
    std::shared_ptr<platform::SafeFile> file;
    const QString error = WriteScratchCopy(text, &file);
    checkCopy = {true, true, d.ChangeCount, text, error, file};
    return error;
}

bool GeometrySession::CheckCopyFile(QString &file, QString &error) {
    file.clear();
    error.clear();
    if (!checkCopy.held) return false;
    QByteArray text;
    error = WrittenAsSaved(text);
    if (error.isEmpty() && checkCopy.file) file = QFile::decodeName(checkCopy.file->TemporaryPath().c_str());
    return true;
}

QString GeometrySession::WriteScratchCopy(QByteArray &text, std::shared_ptr<platform::SafeFile> *kept) {
    // The waiting marks and block clicks as applied. The file is a temporary
    // in the process's own folder that is never committed.
    DwgComplete &d = Document();
    const AppliedMarks marks(d, MarksWait());
    const TFormTransport *blocksPage = mainWindow ? mainWindow->BlocksPage() : nullptr;
    const AppliedBlocks applied(d, blocksPage && blocksPage->ClicksPending());
    const QString folder = DwgKontur::OwnExchangeFolder();
    if (folder.isEmpty())
        return QStringLiteral("no private folder could be made in ") + QDir::tempPath() +
               QStringLiteral(". Free space there, or set TMPDIR to a folder you may write, and check again.");
    const auto file = std::make_shared<platform::SafeFile>();
    platform::SafeFile &scratch = *file;
    if (!scratch.Open(QFile::encodeName(QDir(folder).filePath(QStringLiteral("Check.$$$"))).toStdString()))
        return QString::fromStdString(scratch.Error());
    const QString path = QFile::decodeName(scratch.TemporaryPath().c_str());
    SerResetStreamSize();
    SerOpen(SerTextWrite, path, DrawingSection(), nullptr);
    d.ExchangeDocument();
    SerClose();
    text.clear();
    bool written = SerOk() && AppendSolverSections(path);
    if (written) {
        QFile back(path);
        written = back.open(QIODevice::ReadOnly);
        if (written) text = back.readAll();
    }
    if (!written || text.isEmpty()) {
        const std::string cause = platform::WriteFailureCause(scratch.TemporaryPath());
        scratch.Fail(cause.empty() ? std::strerror(EIO) : cause);
        const QString error = QString::fromStdString(scratch.Error());
        scratch.Cancel();
        return error;
    }
    // Never committed: the temporary is the copy, and goes with its SafeFile.
    if (kept)
        *kept = file;
    else
        scratch.Cancel();
    return QString();
}

QString GeometrySession::DrawingSection() const {
    return diceDrawing ? QStringLiteral("%ActiveGeometry") : QStringLiteral("%Geometry");
}

QString GeometrySession::GridFitRefusal() {
    // Written as a save writes it and read with the run's own reader: a grid
    // that does not fit is refused in the run's words before the run meets it.
    DwgComplete &d = Document();
    QByteArray text;
    if (const QString error = WrittenAsSaved(text); !error.isEmpty())
        return QStringLiteral("The grids could not be checked as the run reads them: ") + error;
    const QString section = DrawingSection();
    std::vector<std::string> labels;
    for (int b = 1; b <= d.ContourCount; ++b)
        if (d.IsBlock(b)) labels.push_back("%GRID" + std::to_string(b));
    for (const platform::GridFault &fault : platform::CheckGridsSection(text.toStdString(), section.toStdString(), labels)) {
        if (fault.misfit.empty()) continue;
        const int b = QString::fromStdString(fault.label).mid(5).toInt();
        const QString refusal = QStringLiteral("The grid of ") + d.BlockLabel(b) + QString::fromStdString(fault.misfit);
        const double gap = MergedEndsGap(d.MakeBlockGridInput(b));
        const QString rule = QStringLiteral("\nThe grid generator takes ends of a block's edges that lie closer than ") +
                             QString::number(100 * trimora::MergedEndsFraction) +
                             QStringLiteral(" % of its shortest grid interval for one node");
        if (gap == 0)
            return refusal + rule +
                   QStringLiteral(". Draw such ends as one point, or farther apart, or give the block's edges more "
                                  "intervals on the Grids page; then mesh the block again.");
        const QString apart = QStringLiteral(": two ends here lie ") + QString::number(gap, 'g', 3) +
                              QStringLiteral(" apart.");
        // The fewest intervals a click on the Grids page gives that part them.
        // Given to the block's shortest edge with Apply to All, every other
        // edge gets intervals no longer than its: none is longer than here.
        std::int32_t shortestEdge = 0;
        double shortestLength = -1;
        for (const std::int32_t edge : d.MakeBlockGridInput(b, 1).Edges) {
            double length = 0;
            d.GetObjectLength(edge < 0 ? -edge : edge, length);
            if (shortestLength < 0 || length < shortestLength) {
                shortestLength = length;
                shortestEdge = edge < 0 ? -edge : edge;
            }
        }
        for (const int count : IntervalCountButtons)
            if (MergedEndsGap(d.MakeBlockGridInput(b, 0, count)) == 0)
                return refusal + rule + apart + QStringLiteral(" On the Grids page click the block's shortest "
                                                               "edge, Id=") +
                       QString::number(shortestEdge) + QStringLiteral(", and give it ") + QString::number(count) +
                       QStringLiteral(" intervals or more with Apply to All, then mesh the block again; or draw "
                                      "the two ends as one point.");
        return refusal + rule + apart +
               QStringLiteral(" No interval count the Grids page gives parts them: draw the two ends as one point "
                              "(a ring round a die through the die's corners themselves), then mesh the block "
                              "again.");
    }
    return QString();
}

QString GeometrySession::GridsLostBySave() {
    DwgComplete &d = Document();
    const HoverPause pause(d);
    const AppliedMarks marks(d, MarksWait());
    GridsLeftOut left = UpdateGridsBeforeSave(d, *this);
    // Measured against the file, not against the grids in memory: those may
    // have gone before (a save cancelled here, a copy kept aside and read back).
    left.blocks.clear();
    for (const QString &block : d.BlocksWithoutGrid())
        if (gridsInFile.contains(block)) left.blocks << block;
    // Checked since the grids failed: the generator's reasons of then.
    if (!left.blocks.isEmpty() && left.why.isEmpty()) left.why = d.GridFailures().join(QLatin1Char('\n'));
    if (!left.blocks.isEmpty() && left.why.isEmpty())
        left.why = QStringLiteral("they could not be meshed again: mesh them on the Grids page.");
    return SaveWithoutGridsQuestion(left);
}

void GeometrySession::HoldFile() {
    heldGridsInFile = gridsInFile;
    heldOwnListed = ownListed;
}

void GeometrySession::HoldCheckCopy() {
    checkCopy = {};
    checkCopy.held = true;
}

void GeometrySession::ReleaseCheckCopy() { checkCopy = {}; }

void GeometrySession::ReleaseFile(bool kept) {
    if (kept) {
        gridsInFile = heldGridsInFile;
        ownListed = heldOwnListed;
        // The project may have been read back: every drop its list counts since was the project's.
        ownListed.dropsFrom = 0;
    } else if (ListLibrary &library = diceDrawing ? leds : materials; library.Bind() == ListLibrary::Usable) {
        // Every part of the project is read: its list is the one the drawing's is measured against.
        SettleOwnListed(library, ListNames(QString::fromUtf16(library.GetList())));
    }
    heldGridsInFile.clear();
    heldOwnListed = OwnListed();
}

QStringList GeometrySession::BlocksWithoutGrid() {
    DwgComplete &d = Document();
    const AppliedMarks marks(d, MarksWait());
    return d.BlocksWithoutGrid();
}

bool GeometrySession::MarksWait() const {
    const TFormGrid *gridPage = mainWindow ? mainWindow->GridPage() : nullptr;
    return gridPage && gridPage->MatchingPending();
}

std::vector<std::string> GeometrySession::HeldNames() {
    // The materials (or LED) library writes the project's list and the run
    // reads it; the drawing's own may differ (a materials file loaded on the
    // Blocks page) until the library's next change.
    std::vector<std::string> held;
    ListLibrary &library = diceDrawing ? leds : materials;
    if (library.Bind() == ListLibrary::Usable) {
        const QString names = ListNames(QString::fromUtf16(library.GetList()));
        for (const QString &name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) held.push_back(name.toStdString());
        return held;
    }
    const DwgComplete &d = Document();
    for (int m = 1; m <= d.MaterialCount; ++m) held.push_back(d.Materials[m].SolverName.toStdString());
    return held;
}

bool GeometrySession::Check() {
    const HoverPause pause(Document());
    const AppliedMarks marks(Document(), MarksWait());
    if (!CheckGeometry(
            1, Document(), *this, [this] { if (mainWindow) ShowPageByName(QStringLiteral("GEOM")); }, true))
        return false;
    // A block's line is named only while the file still reads as the
    // drawing: an unsaved change may move it.
    if (Document().ChangeCount != recordsChangeMark) Document().ForgetBlockRecords();
    // What the run refuses of the dice or the lamp's blocks, Check refuses
    // first, against the list the saved file holds. The dice are read in
    // micrometres, the lamp in millimetres.
    const std::vector<std::string> held = HeldNames();
    QString refusal = OutlineAndGridRefusal(&held);
    if (refusal.isEmpty() && !diceDrawing) refusal = UnassignedMaterialsMessage(Document(), held);
    if (refusal.isEmpty() && !diceDrawing) refusal = HeterostructureEdgesMessage(Document());
    // The media the save writes, as the run reads them; without the library there is no list to match.
    QStringList warnings;
    if (refusal.isEmpty() && !diceDrawing && media.Bind() == ListLibrary::Usable) {
        const auto names = [](ListLibrary &library) {
            return library.Bind() == ListLibrary::Usable
                       ? QString::fromUtf16(library.GetList()).split(QLatin1Char(';'), Qt::SkipEmptyParts)
                       : QStringList();
        };
        // Asked first: it stores the pages' ticks and concentrations.
        std::map<QString, platform::MediumContent> idle;
        for (const QString &entry : names(clearMedia))
            idle[entry.mid(1)] = platform::MediumContentOfCode(entry.at(0).unicode());
        std::vector<platform::HeldMedium> held;
        for (const QString &name : names(media))
            held.push_back({name.toStdU16String(), idle.count(name) ? idle[name] : platform::MediumContent::Converting});
        const platform::MediaVerdict verdict = DrawingMediaVerdict(Document(), held);
        refusal = QString::fromStdU16String(verdict.refusal);
        for (const std::u16string &warning : verdict.warnings)
            warnings << QStringLiteral("Warning: ") + QString::fromStdU16String(warning);
    }
    // What the run only warns of passes, said in its words.
    if (refusal.isEmpty() && !warnings.isEmpty())
        WarningBox(CurrentPageWindow(), warnings.join(QLatin1Char('\n')), QStringLiteral("Geometry"));
    if (refusal.isEmpty()) return true;
    WarningBox(CurrentPageWindow(), refusal, QStringLiteral("Geometry"));
    return false;
}

// The page's own check: the grids as the run reads them, and the rules of
// the drawing it can see. The lamp's radius is known to the project's Check
// alone, so the dice's outline is measured here against the circle it could
// lie on.
QString GeometrySession::RunRefusal() {
    if (const QString refusal = OutlineAndGridRefusal(); !refusal.isEmpty()) return refusal;
    return diceDrawing ? QString() : HeterostructureEdgesMessage(Document());
}

QString GeometrySession::OutlineAndGridRefusal(const std::vector<std::string> *held) {
    if (!diceDrawing) return GridFitRefusal();
    // The dice's rules in the run's order.
    return QString::fromStdU16String(platform::FirstDiceRefusal([&](platform::DiceRule rule) -> std::u16string {
        switch (rule) {
        case platform::DiceRule::CutOrNamedTwice:
            return DiceNamesMessage(Document()).toStdU16String();
        case platform::DiceRule::OffTheCircle:
            return DiceOutlineMessage(Document(), 1000 * heterostructureRadius).toStdU16String();
        case platform::DiceRule::GridOffItsEdges:
            return GridFitRefusal().toStdU16String();
        case platform::DiceRule::UnheldLedType:
            return held ? UnheldLedTypesMessage(Document(), *held).toStdU16String() : std::u16string();
        }
        return std::u16string();
    }));
}

double GeometrySession::LampSize() {
    if (diceDrawing) return -1;
    const HoverPause pause(Document());
    QByteArray written;
    if (!WrittenAsSaved(written).isEmpty()) return -1;
    const std::string text = written.toStdString(), section = DrawingSection().toStdString();
    DwgComplete &d = Document();
    std::vector<std::string> labels;
    for (int b = 1; b <= d.ContourCount; ++b)
        if (d.IsBlock(b)) labels.push_back("%GRID" + std::to_string(b));
    // The nodes of the grids as the run reads them: arcs and splines reach
    // beyond them between nodes, so the drawing's own extent would refuse
    // lamps the run takes.
    platform::NodeBox box;
    // A block without its grid stops the run before its far field: no size.
    if (!platform::ReadGridsSection(
             text, section, labels,
             [&](const std::string &, platform::GridMesh &mesh) {
                 for (std::size_t i = 1; i < mesh.x.size() && i < mesh.y.size(); ++i) box.Add(mesh.x[i], mesh.y[i]);
             },
             false)
             .empty())
        return -1;
    return box.empty ? -1 : platform::LampSize(box);
}

QString GeometrySession::CheckPassedNote() {
    return diceDrawing ? QStringLiteral("Check geometry successful. The outline of the dice is measured against the "
                                        "lamp's heterostructure by the project's Check.")
                       : QStringLiteral("Check geometry successful.");
}

double GeometrySession::HeterostructureRadius() {
    const DwgComplete &d = Document();
    // The first bound parameter with OPTIC=Active, given to one edge, a line.
    for (int i = 1; i <= d.BoundParamCount; ++i) {
        const ParamRecType &p = d.BoundParams[std::size_t(i)];
        if (GetParamStr(QStringLiteral("OPTIC"), QString(), p.ParText).trimmed() != QLatin1String("Active")) continue;
        int edges = 0, line = 0;
        for (int k = 1; k <= d.LineCount; ++k)
            if (d.Lines[std::size_t(k)].BoundKey == p.ParKey) ++edges, line = k;
        for (int k = 1; k <= d.ArcCount; ++k) edges += d.Arcs[std::size_t(k)].BoundKey == p.ParKey;
        for (int k = 1; k <= d.SplineCount; ++k) edges += d.Splines[std::size_t(k)].BoundKey == p.ParKey;
        if (edges != 1 || line == 0) return 0;
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        d.GetLineCoords(line, x1, y1, x2, y2);
        return std::max(double(x1), double(x2));
    }
    return 0;
}

QString GeometrySession::ExportToTextFile(const QString &file, int frame) {
    DwgComplete &d = Document();
    const HoverPause pause(d);
    const AppliedMarks marks(d, MarksWait());
    QString message, gridMessage;
    int faultyFrame = 0;
    d.AnalyzeGeometry(0, message, gridMessage, faultyFrame);
    if (!message.isEmpty()) return message;
    return d.ExportToTextFile(file, frame & 0xFFFF);
}

bool GeometrySession::IsMaterialUsed(const QString &name) { return Document().IsMaterialUsed(name); }

QStringList GeometrySession::PendingEdits() const {
    QStringList lines;
    if (const TFormTransport *blocksPage = mainWindow ? mainWindow->BlocksPage() : nullptr) {
        if (blocksPage->ClicksPending()) lines << QStringLiteral("Clicks on the Blocks page wait for Apply.");
        if (blocksPage->NamePending()) lines << QStringLiteral("A block name typed on the Blocks page waits for Apply.");
    }
    if (const TFormGrid *gridPage = mainWindow ? mainWindow->GridPage() : nullptr) lines << gridPage->PendingLines();
    return lines;
}

void GeometrySession::SettlePendingEdits(bool apply) {
    if (TFormTransport *blocksPage = mainWindow ? mainWindow->BlocksPage() : nullptr)
        blocksPage->SettleClicks(apply);
    if (TFormGrid *gridPage = mainWindow ? mainWindow->GridPage() : nullptr) {
        gridPage->SettleMatching(apply);
        gridPage->SettleGridParam(apply);
    }
}

void GeometrySession::RenameMaterial(const QString &oldName, const QString &newName) {
    const HoverPause pause(Document());
    Document().RenameMaterial(oldName, newName);
    RedrawIfOpen();
}

void GeometrySession::RedrawIfOpen() {
    if (mainWindow && document) document->Redraw();
}

bool GeometrySession::IsEditorWindowActive() const {
    if (!mainWindow || !mainWindow->isVisible()) return false;
    // An open menu takes the keys: Return there chooses its item, not the drawing's Apply.
    if (QApplication::activePopupWidget()) return false;
    const QWidget *active = QApplication::activeWindow();
    if (!active) return false;
    for (const QPointer<QWidget> &window : editorWindows)
        if (window && window == active) return true;
    return false;
}

void GeometrySession::SetHoverSearch(bool on) {
    if (hover) hover->Set(on);
}

bool GeometrySession::PauseHoverSearch() { return hover ? hover->Pause() : false; }

void GeometrySession::SetUpBlocksPage(TFormTransport &page) {
    BlockParamHost params;
    params.Ep = &blockParams.Ep();
    if (comm.Bind()) {
        params.RegisterWindow = [this](QWidget *window, QWidget *parent) {
            if (comm.RegWindowAsParent) comm.RegWindowAsParent(window, parent);
        };
        params.UnregisterWindow = [this](QWidget *window) { comm.UnRegWindow(window); };
        params.PaintCaptions = [this] {
            if (comm.PaintCaptions) comm.PaintCaptions();
        };
    }
    page.SetBlockParamHost(params);
    page.SetHoverSearch(hover.get());
    page.MaterialsFileLoaded = [this] { TakeMaterialsFile(); };
}

void GeometrySession::TakeMaterialsFile() {
    if (diceDrawing || materials.Bind() != ListLibrary::Usable || !materials.Add) return;
    const DwgComplete &d = Document();
    QString names;
    for (int m = 1; m <= d.MaterialCount; ++m) names += d.Materials[m].SolverName + QLatin1Char(';');
    materials.Add(reinterpret_cast<const char16_t *>(names.utf16()));
    listChangeMark = -1;
    OnShowPage(false);
}

void GeometrySession::SetEditorWindows(const std::vector<QWidget *> &windows) {
    editorWindows.clear();
    for (QWidget *window : windows)
        if (window && editorWindows.size() < 10) editorWindows.emplace_back(window);
}

// ---------------------------------------------------------------------------
// Services of the document

bool GeometrySession::HasPaintBox() const { return adapter && adapter->HasPaintBox(); }

int GeometrySession::PaintBoxWidth() const { return adapter ? adapter->Width() : 0; }

int GeometrySession::PaintBoxHeight() const { return adapter ? adapter->Height() : 0; }

QImage *GeometrySession::OffscreenBitmap() { return adapter ? adapter->Bitmap() : nullptr; }

void GeometrySession::FitBitmap() {
    if (adapter) adapter->FitBitmap();
}

void GeometrySession::Repaint() {
    if (adapter) adapter->Repaint();
}

void GeometrySession::SetActiveArea(int x1, int y1, int x2, int y2) {
    if (adapter) adapter->SetActiveArea(x1, y1, x2, y2);
}

void GeometrySession::SetMirrorAxis(bool bothSides, int axisX) {
    if (adapter) adapter->SetMirrorAxis(bothSides, axisX);
}

int GeometrySession::MouseSide() const { return adapter ? adapter->MouseSide() : 1; }

void GeometrySession::FocusEditorWindow() {
    if (mainWindow) ::FocusEditorWindow();
}

QWidget *GeometrySession::CurrentPageWindow() {
    if (mainWindow) return ::CurrentPageWindow();
    return applicationWindow;
}

void GeometrySession::ClearCheckOnRunInfo() { ::ClearCheckOnRunInfo(); }

void GeometrySession::RunMeshGenerator(bool show, const QString &inputFile, const QString &outputFile,
                                       bool &ok, const QString &coefficient, bool delaunay) {
    RunMeshGeneratorEntry(*this, show, inputFile, outputFile, delaunay, coefficient, ok, &lastMeshError);
}

void GeometrySession::CmEnableMainWindow(int enable) {
    comm.Bind();
    if (comm.EnableMainWindow) comm.EnableMainWindow(enable);
}

void GeometrySession::CmProcessMessages() {
    comm.Bind();
    if (comm.ProcessMessages)
        comm.ProcessMessages();
    else
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void GeometrySession::KeepAlive() {
    // A box or a close inside the processed events must not start a second wait.
    if (keepAliveBusy) return;
    keepAliveBusy = true;
    CmProcessMessages();
    keepAliveBusy = false;
}

void GeometrySession::CmShowWaitPanel(const QString &text) {
    comm.Bind();
    if (comm.ShowWaitPanel) comm.ShowWaitPanel(Wide(text));
}

void GeometrySession::CmSetWaitPanelProgress(int percent) {
    comm.Bind();
    if (comm.SetWaitPanelProgress) comm.SetWaitPanelProgress(percent);
}

void GeometrySession::CmHideWaitPanel() {
    comm.Bind();
    if (comm.HideWaitPanel) comm.HideWaitPanel();
}

bool GeometrySession::WaitPanelVisible() {
    comm.Bind();
    return comm.IsWaitPanelVisible && comm.IsWaitPanelVisible() != 0;
}

QString GeometrySession::PrgCfgGetFeatures() {
    return hub.Bind() ? QString::fromUtf16(hub.GetFeatures()) : QString();
}

// ---------------------------------------------------------------------------
// Comm for the main window

void GeometrySession::StartComm() {
    if (!comm.Bind() && !comm.StartComm) return;
    if (comm.StartComm) comm.StartComm();
    if (comm.AddProcOnKeybord) comm.AddProcOnKeybord(&TFormGeomMain::EditorKeyHook);
    if (comm.AddProcOnMessage) comm.AddProcOnMessage(&EditorMessageHook);
}

void GeometrySession::StopComm() {
    comm.Bind();
    if (comm.StopComm) comm.StopComm();
}

void GeometrySession::DockPage(QWidget *page, QWidget *panel) { Dock(page, panel); }

void GeometrySession::FitWindows() {
    comm.Bind();
    if (comm.FitWindows) comm.FitWindows();
}

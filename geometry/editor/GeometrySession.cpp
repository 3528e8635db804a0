/*
 * Keeps one drawing, made on first use, and shows it on a page docked into the host's window while
 * that page is open. Loading, checking, making new and showing the page change the document and
 * then call RenderPage, which lets the document draw into the page's picture through the service
 * methods further down. Those report a paint box only while RenderPage runs. Reading and writing
 * go through the shared Ser stream, which is opened and closed around ExchangeDocument before its
 * state is asked. Host libraries are bound where they are needed, and without Comm its calls do
 * nothing or fall back to Qt.
 */
#include "geometry/editor/GeometrySession.h"

#include "foundation/Instance.h"
#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// The pointer leads into the QString's own buffer, so it holds only while that string lives
// unchanged.
const char16_t *Wide(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

// Without Comm the page is a plain child of the host's page window: this keeps it
// at the window's size.
class FollowParentSize final : public QObject {
  public:
    // The child owns the filter: deleting the page deletes it too, and Qt then drops it from the
    // parent window, so nobody has to remove it.
    FollowParentSize(QWidget *child, QWidget *parentWindow) : QObject(child), child(child) {
        parentWindow->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize)
            child->setGeometry(static_cast<QWidget *>(watched)->rect());
        // False passes the event on, so the host's window still handles its own resize.
        return false;
    }

  private:
    QWidget *child;
};

// The names of a named list ("name|caption;" items): "name;" each.
QString ListNames(const QString &list) {
    QString names, item;
    int position = 0;
    while (NextToken(position, list, QLatin1Char(';'), item)) {
        // "GaN|Nitride;Cu|Copper;" becomes "GaN;Cu;". An item without a bar counts whole as the
        // name, and one with nothing before the bar is left out.
        const QString name = item.section(QLatin1Char('|'), 0, 0);
        if (!name.isEmpty()) names += name + QLatin1Char(';');
    }
    return names;
}

}  // namespace

GeometrySession &GeometrySession::Instance() {
    static GeometrySession *session = new GeometrySession;
    return *session;
}

GeometrySession::GeometrySession() { InstallDialogs(); }

void GeometrySession::InstallDialogs() {
    if (dialogRelay || !dialog.Bind()) return;
    // The relay receives the dialog service in force so far and then takes its place, so it must
    // be built before SetDialogService. The session keeps it alive for as long as it is installed.
    dialogRelay = std::make_unique<DialogRelay>(dialog, CurrentDialogService());
    SetDialogService(dialogRelay.get());
}

DwgComplete &GeometrySession::Document() {
    if (!document) {
        // The settings file is named after the host program, so the path has to be known before
        // MakeEmpty reads from it.
        SetHostExePath(QString::fromStdString(platform::ExecutablePath()));
        document = std::make_unique<DwgComplete>(this, this);
        MakeEmpty();
    }
    return *document;
}

// Needs an existing document: callers go through Document() first. Flags 1 gives an axisymmetric
// drawing without multi-block, 3 gives both.
void GeometrySession::MakeEmpty() {
    DwgComplete &d = *document;
    d.Clear(1);
    d.CurrentFrame = 1;
    d.AxisSym = (settings.Flags & 1) != 0;
    d.MultiBlock = (settings.Flags & 2) != 0;
    d.ReadSettings(SettingsFile());
    SerResetStreamSize();
}

void GeometrySession::Open(QWidget *application, QWidget *pageWindow, const EditorSettings &given) {
    settings = given;
    // These are filled before Document(), whose first call makes the empty drawing and reads its
    // settings. A drawing that already exists is not remade here, so new Flags reach it only at a
    // later MakeEmpty, or bit 0 also at a Load.
    HostEditorName = settings.EditorName;
    HostLengthUnit = settings.LengthUnit;
    HostEpLibrary = settings.BlockParamLibrary;
    HostPageWidth = settings.PageWidth;
    HostPageHeight = settings.PageHeight;
    HostDigits = settings.Digits;
    applicationWindow = application;
    Document();
    listChangeMark = -1;
    if (!pageWindow) return;
    // The old page goes while docked still tells how it was attached; the lines below overwrite
    // that flag.
    if (page) Close();
    page = new GeometryPage([this]() { RenderPage(); });
    // When Comm is missing or answers 0, the page becomes a plain child that follows the window's
    // size.
    docked = comm.Bind() && comm.RegWindowAsParentFit(page, pageWindow) != 0;
    if (!docked) {
        page->setParent(pageWindow);
        page->setGeometry(pageWindow->rect());
        new FollowParentSize(page, pageWindow);
    }
    page->show();
    RenderPage();
}

void GeometrySession::Close() {
    if (!page) return;
    // Comm must let go of the page while the pointer is still valid, and only if it had taken it.
    if (docked) comm.UnRegWindow(page);
    docked = false;
    delete page;
}

void GeometrySession::MakeNew() {
    Document();
    MakeEmpty();
    // Counted here and not in MakeEmpty, so that the first empty drawing, or the one left by a
    // failed load, is no change.
    ++document->ChangeCount;
    listChangeMark = -1;
    RenderPage();
}

std::int32_t GeometrySession::ChangeCount() { return Document().ChangeCount; }

void GeometrySession::OnShowPage(bool led) {
    DwgComplete &d = Document();
    ListLibrary &library = led ? leds : materials;
    const ListLibrary::State state = library.Bind();
    if (state != ListLibrary::Usable) {
        // Reported at every show: the library may be put in place meanwhile.
        const QString caption = state == ListLibrary::FileMissing ? QString() : QStringLiteral("Geometry");
        ErrorBox(nullptr, QString::fromStdString(library.Problem()), caption);
        return;
    }
    // Tested for a difference, not for a larger count, so a counter that starts again at 0 also
    // causes a merge. A mark of -1 forces one.
    if (library.GetNChanges() != listChangeMark) {
        const QString list = QString::fromUtf16(library.GetList());
        // New entries are added with their captions first; the names alone then tell the document
        // which materials are still listed.
        d.AddMaterialsFromList(list);
        d.UpdateMaterialsList(ListNames(list));
        listChangeMark = library.GetNChanges();
    }
    RenderPage();
}

bool GeometrySession::Load(const QString &file, const QString &section) {
    DwgComplete &d = Document();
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
        if (!ok) SerShowError(MessageOwner());
        // A read that broke off may leave half a drawing behind, so the defaults replace it, as
        // they do for an absent section.
        MakeEmpty();
    }
    d.CurrentFrame = 1;
    listChangeMark = -1;
    RenderPage();
    return ok;
}

bool GeometrySession::Save(const QString &file, const QString &section) {
    DwgComplete &d = Document();
    SerResetStreamSize();
    SerOpen(SerTextWrite, file, section, nullptr);
    d.ExchangeDocument();
    SerClose();
    // The Ser stream has to be done with the file before OutputTextFile appends to it. If the
    // first stage fails, no solver sections are added.
    if (!SerOk() || !d.OutputTextFile.Append(file)) return false;
    d.WriteGridsSection();
    d.WriteBlocksSection();
    d.WriteBlocksParametersSection();
    d.WriteBoundsParametersSection();
    return d.OutputTextFile.Close();
}

bool GeometrySession::Check() {
    DwgComplete &d = Document();
    // An unchanged drawing passes at once, without panel or box. Code that edits the drawing must
    // therefore set GeometryChanged, or a new fault goes unnoticed here.
    if (!d.GeometryChanged) return true;
    CmEnableMainWindow(0);
    CmShowWaitPanel(QStringLiteral("Analyzing..."));
    QString message, gridMessage;
    int faultyFrame = 0;
    d.AnalyzeGeometry(1, message, gridMessage, faultyFrame);
    CmHideWaitPanel();
    // The faulty frame is made current before the redraw, so the page already shows it when the
    // message box opens.
    if (!message.isEmpty() && faultyFrame > 0) d.CurrentFrame = std::uint8_t(faultyFrame);
    RenderPage();
    CmEnableMainWindow(1);
    if (!message.isEmpty())
        WarningBox(MessageOwner(), message, QStringLiteral("Geometry"));
    else if (!gridMessage.isEmpty())
        ErrorBox(MessageOwner(), gridMessage, QStringLiteral("Grids"));
    // Only a geometry fault fails the check; a grid message on its own is shown and the result is
    // still true.
    return message.isEmpty();
}

QString GeometrySession::ExportToTextFile(const QString &file, int frame) {
    DwgComplete &d = Document();
    QString message, gridMessage;
    int faultyFrame = 0;
    d.AnalyzeGeometry(0, message, gridMessage, faultyFrame);
    if (!message.isEmpty()) return message;
    // A grid message does not stop the export. Only the low 16 bits name the frame: 65538
    // (0x10002) means frame 2.
    return d.ExportToTextFile(file, frame & 0xFFFF);
}

bool GeometrySession::IsMaterialUsed(const QString &name) { return Document().IsMaterialUsed(name); }

void GeometrySession::RenameMaterial(const QString &oldName, const QString &newName) {
    Document().RenameMaterial(oldName, newName);
}

void GeometrySession::RenderPage() {
    // The picture stays null until the page first gets a real size; the resize that creates it
    // calls back here.
    if (!page || page->Picture().isNull() || !document) return;
    DwgComplete &d = *document;
    // The fit is the page's own: the document's view goes back as it was.
    const float scale = d.Scale;
    const ScreenPoint origin = d.ViewOrigin;
    const std::uint8_t viewMode = d.ViewMode;
    const bool colourGrids = d.ColourGridsByMaterial;
    // Lets HasPaintBox answer true for the length of this drawing; the flag must drop again before
    // the return.
    rendering = true;
    d.ViewMode = 2;  // drawing, blocks and grids
    d.ColourGridsByMaterial = true;
    if (d.IsEmpty())
        d.ShowPage();
    else
        d.ShowAll();
    d.Scale = scale;
    d.ViewOrigin = origin;
    d.ViewMode = viewMode;
    d.ColourGridsByMaterial = colourGrids;
    rendering = false;
    // This only schedules a paint; the finished picture reaches the screen when paintEvent runs.
    page->update();
}

QWidget *GeometrySession::MessageOwner() const {
    if (page) return page;
    return applicationWindow;
}

// ---------------------------------------------------------------------------
// Services of the document

bool GeometrySession::HasPaintBox() const { return rendering && page && !page->Picture().isNull(); }

// Without a page both sizes are 0 and the bitmap is null, matching HasPaintBox.
int GeometrySession::PaintBoxWidth() const { return page ? page->Picture().width() : 0; }

int GeometrySession::PaintBoxHeight() const { return page ? page->Picture().height() : 0; }

QImage *GeometrySession::OffscreenBitmap() { return page ? &page->Picture() : nullptr; }

void GeometrySession::Repaint() {
    if (page) page->update();
}

void GeometrySession::RunMeshGenerator(bool show, const QString &inputFile, const QString &outputFile,
                                       bool &ok, const QString &coefficient, bool delaunay) {
    // The entry takes delaunay before coefficient, the other way round from this method. The
    // session passes itself as the launch's host.
    RunMeshGeneratorEntry(*this, show, inputFile, outputFile, delaunay, coefficient, ok);
}

void GeometrySession::CmEnableMainWindow(int enable) {
    // Bind's result is not asked, since the entry's own pointer decides whether the call is made.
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

#include "viewer/ui/DrawView.h"

#include "foundation/FDialogs.h"
#include "viewer/model/RdData.h"
#include "viewer/ui/DrTxtAttr.h"
#include "viewer/ui/SlotPaintBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace viewer {

namespace {

const QString BoxTitle = "Glimra VIEW";
const QString Caption = "Glimra VIEW   ";
constexpr int NoteMs = 1500;

// The handshake files beside a results file: the writer's and our reading one.
QString SiblingFile(const std::string &path, const char *extension) {
    const QFileInfo info(QString::fromStdString(path));
    return info.dir().filePath(info.completeBaseName() + extension);
}

// Restores the flag on every way out of a block that fills controls.
class EventsQuiet {
  public:
    explicit EventsQuiet(bool &flag) : flag(flag), previous(flag) { flag = false; }
    ~EventsQuiet() { flag = previous; }
    EventsQuiet(const EventsQuiet &) = delete;
    EventsQuiet &operator=(const EventsQuiet &) = delete;

  private:
    bool &flag;
    bool previous;
};

// The status line: the view's text with its style codes.
class StatusPaintBox : public QWidget {
  public:
    explicit StatusPaintBox(QWidget *parent) : QWidget(parent) {}
    void SetText(const QString &shown) {
        text = shown;
        update();
    }
    const QString &Text() const { return text; }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        DrawAttributedLine(painter, rect().adjusted(4, 0, 0, 0), text);
    }

  private:
    QString text;
};

}  // namespace

TFormFieldscopeDraw::TFormFieldscopeDraw(QWidget *parent) : QMainWindow(parent) {
    setObjectName("FormFieldscopeDraw");
    setWindowTitle(Caption);
    BuildLayout();
    view.Create(false, nullptr);
    view.BindPaintBox(*paintBoxMain);
    view.statusSink = [this](const std::string &text) {
        static_cast<StatusPaintBox *>(paintBoxStatus)->SetText(QString::fromStdString(text));
    };
    view.Clear(0);
    uiEventsEnabled = true;
}

TFormFieldscopeDraw::~TFormFieldscopeDraw() { view.Destroy(); }

void TFormFieldscopeDraw::BuildLayout() {
    QMenu *fileMenu = menuBar()->addMenu("File");
    QAction *open = fileMenu->addAction("Open", this, [this] { OpenAnyCgsFile(""); });
    open->setShortcut(Qt::Key_F3);
    fileMenu->addSeparator();
    fileMenu->addAction("Exit", this, &QWidget::close);

    auto *central = new QWidget(this);
    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    panelTop = new QWidget(central);
    panelTop->setObjectName("PanelTop");
    panelTop->setFixedHeight(50);
    auto *topLayout = new QHBoxLayout(panelTop);
    topLayout->setContentsMargins(8, 4, 8, 4);
    panelWorking = new QLabel("Working...", panelTop);
    panelWorking->setObjectName("PanelWorking");
    panelWorking->setStyleSheet("background: #c0dcc0; font-weight: bold; padding: 4px 8px;");
    panelWorking->hide();
    topLayout->addWidget(panelWorking);
    topLayout->addStretch(1);
    comboBoxCategoria = new QComboBox(panelTop);
    comboBoxCategoria->setObjectName("ComboBoxCategoria");
    comboBoxCategoria->setMinimumWidth(220);
    comboBoxCategoria->hide();
    topLayout->addWidget(comboBoxCategoria);
    mainLayout->addWidget(panelTop);

    auto *panelDraw = new QWidget(central);
    panelDraw->setObjectName("PanelDraw");
    auto *drawLayout = new QHBoxLayout(panelDraw);
    drawLayout->setContentsMargins(0, 0, 0, 0);
    drawLayout->setSpacing(0);

    auto *pictureColumn = new QVBoxLayout;
    pictureColumn->setSpacing(0);
    auto *panelUnderPaintBox = new QWidget(panelDraw);
    panelUnderPaintBox->setObjectName("PanelUnderPaintBox");
    auto *underLayout = new QVBoxLayout(panelUnderPaintBox);
    underLayout->setContentsMargins(0, 0, 0, 0);
    paintBoxMain = new SlotPaintBox(panelUnderPaintBox);
    paintBoxMain->setObjectName("PaintBoxMain");
    paintBoxMain->setMinimumSize(200, 150);
    QPalette white = paintBoxMain->palette();
    white.setColor(QPalette::Window, Qt::white);
    paintBoxMain->setPalette(white);
    // A picture of another size is fitted anew to the box.
    paintBoxMain->SetPaintHandler([this] {
        if (view.Slot() != nullptr && view.Slot()->SlotSizeChanged())
            view.scale = -1;
        view.Paint();
    });
    underLayout->addWidget(paintBoxMain);
    pictureColumn->addWidget(panelUnderPaintBox, 1);
    tabControlVariable = new QTabBar(panelDraw);
    tabControlVariable->setObjectName("TabControlVariable");
    tabControlVariable->setShape(QTabBar::RoundedSouth);
    tabControlVariable->setExpanding(false);
    tabControlVariable->setDrawBase(false);
    pictureColumn->addWidget(tabControlVariable);
    paintBoxStatus = new StatusPaintBox(panelDraw);
    paintBoxStatus->setObjectName("PaintBoxStatus");
    paintBoxStatus->setFixedHeight(24);
    pictureColumn->addWidget(paintBoxStatus);
    drawLayout->addLayout(pictureColumn, 1);

    panelFrames = new QWidget(panelDraw);
    panelFrames->setObjectName("PanelFrames");
    panelFrames->setFixedWidth(200);
    auto *framesLayout = new QVBoxLayout(panelFrames);
    framesLayout->setContentsMargins(4, 4, 4, 4);
    framesLayout->addWidget(new QLabel(" Frames", panelFrames));
    listBoxFrames = new QListWidget(panelFrames);
    listBoxFrames->setObjectName("ListBoxFrames");
    listBoxFrames->setStyleSheet("QListWidget { background: #c0dcc0; }");
    framesLayout->addWidget(listBoxFrames, 1);
    panelFrames->hide();
    drawLayout->addWidget(panelFrames);
    mainLayout->addWidget(panelDraw, 1);
    setCentralWidget(central);
    resize(1382, 740);

    connect(comboBoxCategoria, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (uiEventsEnabled && index >= 0)
            ShowCategory(index + 1);
    });
    connect(listBoxFrames, &QListWidget::currentRowChanged, this, [this](int row) {
        if (uiEventsEnabled && row >= 0)
            ShowFrame(row + 1);
    });
    connect(tabControlVariable, &QTabBar::currentChanged, this, [this](int index) {
        if (!uiEventsEnabled || index < 0)
            return;
        view.SetActiveVariable(index + 1);
        view.Redraw();
    });
}

void TFormFieldscopeDraw::OpenCommandLineFile(const QString &argument) {
    QString path = argument;
    if (path.size() >= 2 && path.startsWith('"') && path.endsWith('"'))
        path = path.mid(1, path.size() - 2);
    if (QFileInfo(path).isFile())
        OpenFileByExt(path.toStdString());
}

bool TFormFieldscopeDraw::OpenFileByExt(const std::string &path) {
    if (QFileInfo(QString::fromStdString(path)).suffix().compare("cgs", Qt::CaseInsensitive) != 0)
        return false;
    OpenAnyCgsFile(path);
    return true;
}

void TFormFieldscopeDraw::OpenAnyCgsFile(const std::string &path) {
    std::string file = path;
    if (file.empty()) {
        const QString proposed = QString::fromStdString(currentFile);
        file = QFileDialog::getOpenFileName(this, "Open cgs-file as new", proposed,
                                            "Results (cgs-files) (*.cgs)")
                   .toStdString();
        if (file.empty())
            return;
    }
    if (!LoadData(file))
        return;
    const QString name = QFileInfo(QString::fromStdString(currentFile)).fileName();
    setWindowTitle(currentFile.empty() ? Caption : Caption + name);
    if (!view.readWarning.empty())
        WarningBox(this, QString::fromStdString(view.readWarning), BoxTitle);
}

bool TFormFieldscopeDraw::LoadData(const std::string &path) {
    // The writer's file is checked before anything is touched, so a refused
    // read keeps the view that was shown.
    if (QFileInfo::exists(SiblingFile(path, ".sav"))) {
        ShowNote("The CGS file is under writing. Try to Reload later.");
        return false;
    }
    if (!QFileInfo(QString::fromStdString(path)).isFile()) {
        ShowError("File \"" + path + "\" not found.");
        return true;
    }
    const QString readingFile = SiblingFile(path, ".load");
    QFile(readingFile).open(QIODevice::WriteOnly);
    std::string error;
    {
        EventsQuiet quiet(uiEventsEnabled);
        ResetControlsOnLoading();
        view.Clear(0);
        currentFile.clear();
        try {
            view.ReadResultsFile(path, "", error, false);
        } catch (const std::exception &e) {
            error = "Unknown error:\r" + std::string(e.what());
        }
        if (error.empty()) {
            currentFile = path;
            FillCategories();
            if (!view.categories.empty())
                ShowCategory(1);
        } else {
            view.Clear(0);
            ResetControlsOnLoading();
        }
    }
    QFile::remove(readingFile);
    if (!error.empty()) {
        view.Redraw();
        ShowError(error);
    } else if (NanFound()) {
        WarningBox(this,
                   "Warning:\nInvalid values (Nan or Inf) were found.\n"
                   "This values have been converted to 0 (zero).",
                   BoxTitle);
    }
    return true;
}

void TFormFieldscopeDraw::closeEvent(QCloseEvent *event) {
    if (YesNoBox(this, "Are you sure to Exit ?", BoxTitle) == MrYes)
        event->accept();
    else
        event->ignore();
}

void TFormFieldscopeDraw::ShowCategory(int n) {
    EventsQuiet quiet(uiEventsEnabled);
    const std::string error = view.LoadCategory(n);
    if (!error.empty()) {
        ShowError(error);
        return;
    }
    comboBoxCategoria->setCurrentIndex(n - 1);
    FillFrames();
    if (!view.frames.empty())
        ShowFrame(1);
    else
        RedrawFitted();
}

void TFormFieldscopeDraw::ShowFrame(int n) {
    EventsQuiet quiet(uiEventsEnabled);
    const int variable = view.activeVariable + 1;
    const std::string error = view.LoadFrame(n);
    if (!error.empty()) {
        ShowError(error);
        return;
    }
    listBoxFrames->setCurrentRow(n - 1);
    FillVariableTabs();
    // The variable shown stays across frames while the frame has it.
    const int active = variable >= 1 && variable <= view.VariableCount() ? variable : 1;
    tabControlVariable->setCurrentIndex(active - 1);
    view.SetActiveVariable(active);
    RedrawFitted();
}

void TFormFieldscopeDraw::FillCategories() {
    comboBoxCategoria->clear();
    for (const CategoriaItemType &category : view.categories)
        comboBoxCategoria->addItem(QString::fromStdString(category.name));
    comboBoxCategoria->setVisible(!view.categories.empty());
}

void TFormFieldscopeDraw::FillFrames() {
    listBoxFrames->clear();
    for (const FrameItemType &frame : view.frames)
        listBoxFrames->addItem(QString::fromStdString(frame.name));
    // One frame needs no list.
    panelFrames->setVisible(view.frames.size() > 1);
}

void TFormFieldscopeDraw::FillVariableTabs() {
    QStringList names;
    for (int v = 1; v <= view.VariableCount(); ++v)
        names << QString::fromStdString(view.VariableName(v));
    QStringList shown;
    for (int t = 0; t < tabControlVariable->count(); ++t)
        shown << tabControlVariable->tabText(t);
    if (names == shown)
        return;
    while (tabControlVariable->count() > 0)
        tabControlVariable->removeTab(0);
    for (const QString &name : names)
        tabControlVariable->addTab(name);
}

void TFormFieldscopeDraw::RedrawFitted() {
    view.scale = -1;
    view.Redraw();
}

void TFormFieldscopeDraw::ResetControlsOnLoading() {
    static_cast<StatusPaintBox *>(paintBoxStatus)->SetText({});
    comboBoxCategoria->clear();
    comboBoxCategoria->hide();
    listBoxFrames->clear();
    panelFrames->hide();
    while (tabControlVariable->count() > 0)
        tabControlVariable->removeTab(0);
}

void TFormFieldscopeDraw::ShowError(const std::string &text) {
    QString shown = QString::fromStdString(text);
    shown.replace('\r', '\n');
    ErrorBox(this, shown, BoxTitle);
}

void TFormFieldscopeDraw::ShowNote(const QString &text) {
    panelWorking->setText(text);
    panelWorking->show();
    QTimer::singleShot(NoteMs, panelWorking, [this] {
        panelWorking->hide();
        panelWorking->setText("Working...");
    });
}

}  // namespace viewer

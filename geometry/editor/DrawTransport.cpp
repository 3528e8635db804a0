/*
 * Runs the page on which the user gives blocks their materials, features, names and parameters by
 * clicking on them. Each tab is a drawing mode: a plain function in ModeProcedure forwards events
 * through modePage to RunMode, which calls the tab's handler. Material and feature clicks change
 * the document at once but stay pending until they are applied, or cancelled from one saved copy
 * of the block descriptions. InspectScreen sets lists, buttons and cursor from that state.
 * MainPageChanged takes over the status line, mode and draw callback when the page is shown and
 * releases them when it is left.
 */
#include "geometry/editor/DrawTransport.h"

#include "foundation/ClrScheme.h"
#include "foundation/ClrUtils.h"
#include "foundation/FDialogs.h"
#include "foundation/Instance.h"
#include "foundation/KbdUtils.h"
#include "foundation/Utils.h"
#include "geometry/editor/BlocktuneFunc.h"
#include "geometry/editor/DrawProc.h"
#include "geometry/editor/GenGrid.h"
#include "geometry/editor/InfBlocks.h"
#include "geometry/editor/MntWindows.h"
#include "geometry/editor/PBoxEvents.h"
#include "geometry/editor/SelColors.h"
#include "geometry/editor/SelShading.h"
#include "geometry/editor/ShowParams.h"
#include "geometry/editor/ToolGlyphs.h"
#include "geometry/model/DwComplete.h"
#include "geometry/model/LoadMat.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Item roles of the three lists: the item's own text (material user name, feature
// caption, block name; special items begin with a line feed), the square's fill
// and the blue disc of the names list.
enum : int { RawRole = Qt::UserRole, FillRole, HatchRole, DiscRole };

// The line feed in front is what IsSpecial tests. A material that the user has called "Mosaic"
// therefore stays a normal material: only the display texts are equal, not the raw ones.
const QString MosaicItem = QStringLiteral("\nMosaic");
const QString NoMaterialsItem = QStringLiteral("\nNo materials");
const QString NoFeaturesItem = QStringLiteral("\nNo param");
// Marks a block without a name. The list shows it as "<No Name>", the edit field shows it as
// empty, and ApplyBlocksNames writes it when the field is left empty.
const QChar NoName(5);

bool IsSpecial(const QString &raw) { return raw.startsWith(QLatin1Char('\n')); }

// Draws the items as the page shows them: grey special items, a framed square of
// colour, mosaic quarters or hatch at the left, a disc for selected names, and a
// closing line under each item.
class BlockListDelegate final : public QStyledItemDelegate {
  public:
    BlockListDelegate(int height, bool square, QObject *parent)
        : QStyledItemDelegate(parent), height(height), square(square) {}

    // The width follows the text, but the height is fixed. FitList relies on this, as it takes the
    // height of row 0 for all rows.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QRect r = option.rect;
        const QString raw = index.data(RawRole).toString();
        const QString text = index.data(Qt::DisplayRole).toString();
        p->save();
        // Mosaic begins with a line feed too, but it can be chosen like a material, so it is drawn
        // as a normal row with the selection colours.
        if (IsSpecial(raw) && raw != MosaicItem) {
            p->fillRect(r, QColor(128, 128, 128));
            p->setPen(Qt::white);
            p->drawText(r.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
            p->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        p->fillRect(r, selected ? pal.highlight() : pal.base());
        p->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        int left = r.left() + 12;
        if (square) {
            // A row 20 pixels high at x 0 gets a box of 16 by 16 pixels that covers x 2 to 17, and
            // its text starts at 22.
            const QRect box(r.left() + 2, r.top() + 2, r.height() - 4, r.height() - 4);
            if (raw == MosaicItem) {
                // The right and lower quarters take what halving leaves over, so an odd size shows
                // no gap: 15 is split into 7 and 8.
                const int w = box.width() / 2, h = box.height() / 2;
                p->fillRect(QRect(box.left(), box.top(), w, h), Qt::red);
                p->fillRect(QRect(box.left(), box.top() + h, w, box.height() - h), Qt::green);
                p->fillRect(QRect(box.left() + w, box.top(), box.width() - w, h), Qt::blue);
                p->fillRect(QRect(box.left() + w, box.top() + h, box.width() - w, box.height() - h), Qt::yellow);
            } else if (index.data(HatchRole).isValid()) {
                p->fillRect(box, QBrush(index.data(HatchRole).value<QImage>()));
            } else {
                p->fillRect(box, index.data(FillRole).value<QColor>());
            }
            const QPen pen = p->pen();
            p->setPen(Qt::black);
            // With a thin pen drawRect covers one pixel more to the right and below than its
            // rectangle. The frame is made one smaller to stay on the edge of the box.
            p->drawRect(box.adjusted(0, 0, -1, -1));
            p->setPen(pen);
            left = box.right() + 5;
        } else if (index.data(DiscRole).toBool()) {
            p->setBrush(Qt::blue);
            p->setPen(Qt::NoPen);
            p->drawEllipse(QRect(r.left() + 2, r.center().y() - 4, 8, 8));
            // The disc was drawn without a pen, and text drawn that way would not show, so the
            // text colour has to be set again.
            p->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        }
        p->drawText(QRect(left, r.top(), r.right() - left, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        p->setPen(Qt::black);
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p->restore();
    }

  private:
    int height;
    bool square;
};

QListWidget *MakeList(const char *name, int height, bool square, QWidget *parent) {
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setItemDelegate(new BlockListDelegate(height, square, list));
    list->setUniformItemSizes(true);
    return list;
}

QPushButton *MakeButton(const char *name, const QString &caption, QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // A click on a button leaves the keyboard focus where it is. The name field thus keeps it
    // while Apply or Cancel is pressed, and its FocusOut handling does not run in between.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Empty when no row is current. IsSpecial is false for an empty text, so callers go on with an
// empty name in that case.
QString RawText(const QListWidget *list) {
    const QListWidgetItem *item = list->currentItem();
    return item ? item->data(RawRole).toString() : QString();
}

// The page whose tab is the current drawing mode.
TFormTransport *modePage = nullptr;

// TModeProcedure is a plain function pointer and cannot carry the page, so each tab has a function
// that finds it in modePage. Once the page has let go of modePage, events that still arrive here
// do nothing.
void MaterialsProc(std::uint8_t event) { if (modePage) modePage->RunMode(&TFormTransport::MaterialsMode, event); }
void FeaturesProc(std::uint8_t event) { if (modePage) modePage->RunMode(&TFormTransport::FeaturesMode, event); }
void NamesProc(std::uint8_t event) { if (modePage) modePage->RunMode(&TFormTransport::NamesMode, event); }
void ParamsProc(std::uint8_t event) { if (modePage) modePage->RunMode(&TFormTransport::ParamsMode, event); }

// Blocks info texts separate their parts by carriage returns.
QString InfoLines(QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char('\n')); }

}  // namespace

// Builds the controls only; the page goes live with PePageShown in MainPageChanged. The result of
// boundsExists is a set of bits: 1 enables Blocks Param, 2 enables Bounds Param, 3 enables both
// and 0 neither.
TFormTransport::TFormTransport(TPBoxEv &adapter, DwgComplete &document, std::function<int()> boundsExists,
                               QWidget *parent)
    : QWidget(parent), adapter(adapter), document(document), boundsExists(std::move(boundsExists)) {
    setObjectName(QStringLiteral("FormTransport"));
    setWindowTitle(QStringLiteral("Transport"));
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pageControlMode = new QTabWidget(this);
    pageControlMode->setObjectName(QStringLiteral("PageControlMode"));
    layout->addWidget(pageControlMode);
    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("PanelRight"));
    right->setAutoFillBackground(true);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    paintBox = new QWidget(right);
    paintBox->setObjectName(QStringLiteral("PaintBoxTransport"));
    // Without tracking, Qt reports moves only while a button is held, and the floating panel
    // depends on the moves in between.
    paintBox->setMouseTracking(true);
    rightLayout->addWidget(paintBox, 1);
    // The page's own status line: what the next click on a block does.
    panelStatus = new QLabel(right);
    panelStatus->setObjectName(QStringLiteral("PanelStatusTransport"));
    panelStatus->setTextFormat(Qt::PlainText);
    panelStatus->setFixedHeight(22);
    panelStatus->setAutoFillBackground(true);
    panelStatus->setBackgroundRole(QPalette::Button);
    rightLayout->addWidget(panelStatus);
    layout->addWidget(right, 1);
    panelInfoMoving = new QWidget(paintBox);
    panelInfoMoving->setObjectName(QStringLiteral("PanelInfoMoving"));
    panelInfoMoving->setAutoFillBackground(true);
    // The mouse goes on to the paint box: the panel never stops the tracking.
    panelInfoMoving->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *info = new QVBoxLayout(panelInfoMoving);
    info->setContentsMargins(3, 2, 3, 2);
    info->setSpacing(1);
    labelInfoWhat = new QLabel(panelInfoMoving);
    labelInfoWhat->setObjectName(QStringLiteral("LabelInfoWhat"));
    QFont bold = labelInfoWhat->font();
    bold.setBold(true);
    labelInfoWhat->setFont(bold);
    labelInfoMoving = new QLabel(panelInfoMoving);
    labelInfoMoving->setObjectName(QStringLiteral("LabelInfoMoving"));
    info->addWidget(labelInfoWhat);
    info->addWidget(labelInfoMoving);
    panelInfoMoving->hide();
    BuildMaterialsTab();
    BuildFeaturesTab();
    BuildNamesTab();
    BuildParamsTab();
    // The parent of each list is its tab. eventFilter fits the list again when that tab changes
    // its size.
    for (QListWidget *list : {listBoxMaterials, listBoxFeatures, listBoxBlocksNames})
        list->parentWidget()->installEventFilter(this);
    // Wide enough for every tab's caption.
    pageControlMode->setFixedWidth(std::max(230, pageControlMode->tabBar()->sizeHint().width() + 4));
    // Connected after the tabs are built, because adding the first tab already emits
    // currentChanged and would start a mode before the page is shown.
    connect(pageControlMode, &QTabWidget::currentChanged, this, [this] {
        SetMaterialsOrFeaturesMode();
        InspectScreen();
    });
}

TFormTransport::~TFormTransport() {
    // The mode slot may still hold one of this page's functions, which does nothing while modePage
    // is null. The status line goes back because panelStatus is deleted with the page.
    if (modePage == this) {
        modePage = nullptr;
        SetStatusLine(nullptr);
    }
    // The callback set in MainPageChanged captures this page and must not outlive it.
    if (document.OnAfterDraw) document.OnAfterDraw = nullptr;
    CloseEditParam();
    CloseShowParams();
}

// Entry point for the mode events of all four tabs. The floating panel is dealt with first, since
// it follows the mouse in the same way on each tab; then the tab's own handler gets the event.
void TFormTransport::RunMode(void (TFormTransport::*mode)(std::uint8_t), std::uint8_t event) {
    AfterMouseMove(event);
    // Moves and ticks only read; every other event may change what the search reads.
    if (event == MeMove || event == MeTick) {
        (this->*mode)(event);
        return;
    }
    // The pause lasts to the end of the function and so covers the whole change. Handlers such as
    // ApplyMaterials take a pause of their own inside this one, so pauses have to nest.
    const HoverPause pause(document);
    (this->*mode)(event);
}

void TFormTransport::BuildMaterialsTab() {
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheetBlocksMaterials"));
    auto *v = new QVBoxLayout(tab);
    listBoxMaterials = MakeList("ListBoxMaterials", 20, true, tab);
    v->addWidget(listBoxMaterials);
    panelMosaicSize = new QWidget(tab);
    panelMosaicSize->setObjectName(QStringLiteral("PanelMosaicSize"));
    auto *mosaic = new QHBoxLayout(panelMosaicSize);
    mosaic->setContentsMargins(0, 0, 0, 0);
    mosaic->addWidget(new QLabel(QStringLiteral("Mosaic Size "), panelMosaicSize));
    trackBarMosaicSize = new QSlider(Qt::Horizontal, panelMosaicSize);
    trackBarMosaicSize->setObjectName(QStringLiteral("TrackBarMosaicSize"));
    trackBarMosaicSize->setRange(6, 36);
    // Set before the signal is connected, so this value never reaches the document.
    // MainPageChanged puts the document's own size here.
    trackBarMosaicSize->setValue(10);
    mosaic->addWidget(trackBarMosaicSize, 1);
    v->addWidget(panelMosaicSize);
    auto *group = new QHBoxLayout;
    applyMaterials = MakeButton("BitBtnApplyMaterials", QStringLiteral("Apply"), tab);
    cancelMaterials = MakeButton("BitBtnCancelMaterials", QStringLiteral("Cancel"), tab);
    group->addWidget(applyMaterials);
    group->addWidget(cancelMaterials);
    v->addLayout(group);
    v->addStretch(1);
    auto *more = new QHBoxLayout;
    colors = MakeButton("BitBtnColors", QStringLiteral("Colors"), tab);
    loadMaterials = MakeButton("BitBtnLoadMaterials", QStringLiteral("Load..."), tab);
    loadMaterials->setToolTip(QStringLiteral("Load materials, features and coinciding categories from a file"));
    more->addWidget(colors);
    more->addWidget(loadMaterials);
    v->addLayout(more);
    pageControlMode->addTab(tab, QStringLiteral("Materials"));

    // By mouse or by the arrow keys alike.
    connect(listBoxMaterials, &QListWidget::currentRowChanged, this, [this] { SetActiveMaterial(); });
    // ChangeCount is left alone: moving the slider does not mark the drawing as changed.
    connect(trackBarMosaicSize, &QSlider::valueChanged, this, [this](int size) {
        document.MosaicSize = size;
        adapter.RequestRedraw();
    });
    connect(applyMaterials, &QAbstractButton::clicked, this, [this] { ApplyMaterials(); });
    connect(cancelMaterials, &QAbstractButton::clicked, this, [this] { CancelMaterials(); });
    connect(loadMaterials, &QAbstractButton::clicked, this, [this] { LoadMaterials(); });
    // After a change of colours the squares are renewed through CountBlocksByMaterial.
    // LoadMaterialsList would do that too, but it would also jump back to row 0 and so change the
    // active material.
    connect(colors, &QAbstractButton::clicked, this, [this] {
        const HoverPause pause(document);
        const QString raw = RawText(listBoxMaterials);
        if (!SelectColors(this, document, SettingsFile(), IsSpecial(raw) ? QString() : raw)) return;
        ++document.ChangeCount;
        document.Redraw();
        CountBlocksByMaterial();
        listBoxMaterials->viewport()->update();
    });
    // Kept in a member, so another way of asking can be put in its place. An empty answer means
    // cancelled, and LoadMaterials then stops before it changes anything.
    AskMaterialsFile = [this] {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("*.txt (*.txt)"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    };
}

void TFormTransport::BuildFeaturesTab() {
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheetBlocksFeatures"));
    auto *v = new QVBoxLayout(tab);
    listBoxFeatures = MakeList("ListBoxFeatures", 20, true, tab);
    v->addWidget(listBoxFeatures);
    selectShading = MakeButton("BitBtnSelectShading", QStringLiteral("Select Shading"), tab);
    auto *group = new QHBoxLayout;
    applyFeatures = MakeButton("BitBtnApplyFeatures", QStringLiteral("Apply"), tab);
    cancelFeatures = MakeButton("BitBtnCancelFeatures", QStringLiteral("Cancel"), tab);
    group->addWidget(applyFeatures);
    group->addWidget(cancelFeatures);
    v->addLayout(group);
    v->addStretch(1);
    v->addWidget(selectShading);
    pageControlMode->addTab(tab, QStringLiteral("Features"));

    connect(listBoxFeatures, &QListWidget::currentRowChanged, this, [this] { SetActiveFeature(); });
    connect(selectShading, &QAbstractButton::clicked, this, [this] {
        const HoverPause pause(document);
        const QString raw = RawText(listBoxFeatures);
        if (!SelectShading(this, document, SettingsFile(), IsSpecial(raw) ? QString() : raw)) return;
        // The patterns are kept with the drawing: a change that is never counted
        // would be lost without a question on closing.
        ++document.ChangeCount;
        // Only the hatch pictures are renewed; the chosen row and any clicks that wait for apply
        // stay as they are.
        ShowFeatureHatches();
        document.Redraw();
    });
    connect(applyFeatures, &QAbstractButton::clicked, this, [this] { ApplyFeatures(); });
    connect(cancelFeatures, &QAbstractButton::clicked, this, [this] { CancelFeatures(); });
}

void TFormTransport::BuildNamesTab() {
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheetBlocksNames"));
    auto *v = new QVBoxLayout(tab);
    listBoxBlocksNames = MakeList("ListBoxBlocksNames", 16, false, tab);
    v->addWidget(listBoxBlocksNames);
    groupBoxBlockName = new QGroupBox(tab);
    groupBoxBlockName->setObjectName(QStringLiteral("GroupBoxBlockName"));
    auto *g = new QVBoxLayout(groupBoxBlockName);
    labelBlockName = new QLabel(QStringLiteral("Block Name"), groupBoxBlockName);
    labelBlockName->setObjectName(QStringLiteral("LabelBlockName"));
    g->addWidget(labelBlockName);
    editBlocksName = new QLineEdit(groupBoxBlockName);
    editBlocksName->setObjectName(QStringLiteral("EditBlocksName"));
    editBlocksName->installEventFilter(this);
    g->addWidget(editBlocksName);
    auto *buttons = new QHBoxLayout;
    applyNames = MakeButton("BitBtnApplyBlocksNames", QStringLiteral("Apply"), groupBoxBlockName);
    cancelNames = MakeButton("BitBtnCancelBlocksNames", QStringLiteral("Cancel"), groupBoxBlockName);
    buttons->addWidget(applyNames);
    buttons->addWidget(cancelNames);
    g->addLayout(buttons);
    v->addWidget(groupBoxBlockName);
    v->addStretch(1);
    pageControlMode->addTab(tab, QStringLiteral("Blocks Names"));

    // A click on the row that is current already must select its blocks again, which a change of
    // the current row would not report. It also lets LoadBlocksNames set the current row without
    // selecting anything.
    connect(listBoxBlocksNames, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const HoverPause pause(document);
        const QString name = item->data(RawRole).toString();
        SetBlocksNameEditText(name);
        selectedNames = name;
        // A name picked in the list is shown by its row, so clickedName switches off the discs in
        // LoadBlocksNames.
        clickedName = name;
        document.SelectBlocksByName(name);
        InspectScreen();
        document.Redraw();
    });
    // textEdited comes from typing and not from setText, so filling the field from a selection
    // does not make a name pending.
    connect(editBlocksName, &QLineEdit::textEdited, this, [this] {
        if (!pageActive) return;
        namePending = true;
        InspectScreen();
    });
    connect(applyNames, &QAbstractButton::clicked, this, [this] { ApplyBlocksNames(); });
    connect(cancelNames, &QAbstractButton::clicked, this, [this] { CancelBlocksNames(); });
}

void TFormTransport::BuildParamsTab() {
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheetBlocksParam"));
    auto *v = new QVBoxLayout(tab);
    auto *action = new QGroupBox(QStringLiteral("Action"), tab);
    auto *a = new QVBoxLayout(action);
    paramBlocks = MakeButton("SpeedButtonParamBlocks", QStringLiteral(" Blocks Param"), action);
    paramBounds = MakeButton("SpeedButtonParamBounds", QStringLiteral("Bounds Param"), action);
    for (QAbstractButton *b : {paramBlocks, paramBounds}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        a->addWidget(b);
    }
    v->addWidget(action);
    groupBoxInfoBlocks = new QGroupBox(QStringLiteral("Info of Selected"), tab);
    groupBoxInfoBlocks->setObjectName(QStringLiteral("GroupBoxInfoBlocks"));
    auto *g = new QVBoxLayout(groupBoxInfoBlocks);
    labelInfoBlocks = new QLabel(groupBoxInfoBlocks);
    labelInfoBlocks->setObjectName(QStringLiteral("LabelInfoBlocks"));
    labelInfoBlocks->setWordWrap(true);
    g->addWidget(labelInfoBlocks);
    groupBoxInfoBlocks->hide();
    v->addWidget(groupBoxInfoBlocks);
    v->addStretch(1);
    showAllParams = MakeButton("BitBtnShowAllParams", QStringLiteral("Show All Params"), tab);
    v->addWidget(showAllParams);
    pageControlMode->addTab(tab, QStringLiteral("Blocks And Bounds"));

    // clicked is not emitted by setChecked, so ApplyEditParamMode can press the right button
    // itself without being called again.
    connect(paramBlocks, &QAbstractButton::clicked, this, [this] { ApplyEditParamMode(3); });
    connect(paramBounds, &QAbstractButton::clicked, this, [this] { ApplyEditParamMode(4); });
    connect(showAllParams, &QAbstractButton::clicked, this, [this] { OpenShowParams(); });
}

// Waiting clicks are withdrawn first, so that the merge works on committed blocks. AfterListMerge
// belongs to it and takes a new copy once the merge is done.
void TFormTransport::BeforeListMerge() { CancelPending(); }

void TFormTransport::AfterListMerge(bool led) {
    KeepCommitted();
    if (led) SetMaterialsOnly(QStringLiteral("LEDs"));
    // The list is filled again only when it is on screen, that is on page 2 with the Materials tab
    // open. Otherwise SetMaterialsOrFeaturesMode fills it when the tab is opened.
    if (CurrentPageNumber() == 2 && pageControlMode->currentIndex() == 0) LoadMaterialsList();
}

// Text typed while no block is selected has nothing to name, so it does not count as waiting.
bool TFormTransport::NamePending() const { return namePending && document.CountSelectedBlocks() > 0; }

void TFormTransport::SettleClicks(bool apply) {
    // Asked before anything else: CancelPending can clear the selection through CancelMaterials,
    // and NamePending would then be false although a name was typed.
    const bool name = NamePending();
    if (!apply) {
        CancelPending();
        if (name) CancelBlocksNames();
        namePending = false;
        InspectScreen();
        return;
    }
    // Both calls return at once when their own flag is not set, so the counter moves only for what
    // really waited.
    ApplyMaterials();
    ApplyFeatures();
    if (name) ApplyBlocksNames();
}

// Shows tab 0 under the given caption; the other tabs are left as they are.
void TFormTransport::SetMaterialsOnly(const QString &caption) {
    pageControlMode->setTabVisible(0, true);
    pageControlMode->setTabText(0, caption);
}

void TFormTransport::LoadMaterials() {
    const HoverPause pause(document);
    const QString file = AskMaterialsFile ? AskMaterialsFile() : QString();
    if (file.isEmpty()) return;
    // Waiting clicks are withdrawn before the undo snapshot is stored, so that undo leads back to
    // committed blocks.
    CancelPending();
    // With 12 here the counter ends at 13, even if the file brings in five materials.
    const std::int32_t before = document.ChangeCount;
    document.StoreUndo();
    const QString error = LoadMaterialsFile(document, file);
    if (!error.isEmpty()) {
        // The snapshot has to be stored before the load, as the load changes the document. When
        // the load fails the snapshot is taken back, or undo would offer a step for a file that
        // was refused.
        document.WithdrawUndo();
        ErrorBox(this, error, QStringLiteral("Materials"));
        return;
    }
    {
        // The signal is blocked because the mode is started by the call below. That call is needed
        // anyway: when tab 0 was current already, no signal would come.
        const QSignalBlocker quiet(pageControlMode);
        pageControlMode->setCurrentIndex(0);
    }
    SetMaterialsOrFeaturesMode();
    MarkCoinsideEdges();
    // The blocks as they are now are what leaving the page keeps.
    KeepCommitted();
    document.Redraw();
    // The model counts every material it adds; the file is one change.
    document.ChangeCount = before + 1;
    if (MaterialsFileLoaded) MaterialsFileLoaded();
    InspectScreen();
}

// ---- Page messages ----

bool TFormTransport::event(QEvent *e) {
    if (e->type() == PageMessage::Type()) {
        MainPageChanged(static_cast<PageMessage *>(e)->PageEventCode());
        return true;
    }
    return QWidget::event(e);
}

// Sets the page up when it is shown and takes it down when it is left. The status line, the mode
// and the draw callback taken in the first branch are released in the second, so a new hook needs
// a line in both.
void TFormTransport::MainPageChanged(int pageEvent) {
    if (pageEvent == PePageShown) {
        // Off while the page is being filled: the handler of the name field ignores edits during
        // that time.
        pageActive = false;
        SetStatusLine(panelStatus);
        OpenEditParam();
        adapter.Attach(paintBox);
        document.ViewMode = 1;
        {
            // Without the blocker the slider would write the size straight back to the document
            // and ask for a redraw.
            const QSignalBlocker quiet(trackBarMosaicSize);
            trackBarMosaicSize->setValue(document.MosaicSize);
        }
        document.MaterialPattern = false;
        document.InvalidateArcGeometry();
        KeepCommitted();
        if (document.CurrentFrame == 0) document.CurrentFrame = 1;
        {
            const QSignalBlocker quiet(pageControlMode);
            pageControlMode->setCurrentIndex(0);
        }
        SetMaterialsOrFeaturesMode();
        pageActive = true;
        FocusEditorWindow();
        document.OnAfterDraw = [this] { AfterDrawInBlocks(); };
        HideInfoPanel();
        if (QWidget *right = paintBox->parentWidget()) {
            QPalette pal = right->palette();
            pal.setColor(QPalette::Window, ToQColor(SchemeBackground(GetColorScheme())));
            right->setPalette(pal);
        }
        editBlocksName->clear();
        materialsPending = featuresPending = namePending = false;
        document.Redraw();
        InspectScreen();
    } else if (pageEvent == PePageLeft) {
        const HoverPause pause(document);
        // Other pages show nothing under the mouse: the search leaves the document alone.
        if (hover) hover->StoreMouse(adapter.MouseX(), adapter.MouseY(), false, 0);
        // Sent while modePage and this page's status line are still in place: the tab's handler
        // answers with ShowPrompt(0), which has to clear this line and not the one of the Geometry
        // page.
        SendModeEvent(MeLeave);
        if (modePage == this) modePage = nullptr;
        SetStatusLine(nullptr);
        if (editParam) editParam->hide();
        HideInfoPanel();
        document.OnAfterDraw = nullptr;
        // Only clicks are dropped: without them the copy may be older than the
        // blocks (a material renamed on its own page meanwhile).
        if (ClicksPending()) document.RestoreBlockDescriptions();
        // Cleared only after the restore above, which depends on the waiting clicks.
        materialsPending = featuresPending = namePending = false;
        document.SetActiveFeature(QString());
        ClearSelection(false);
        InspectScreen();
    } else if (pageEvent == PeOptionsChanged && CurrentPageNumber() == 2) {
        const HoverPause pause(document);
        // Filling the list goes back to row 0 and makes that material active, so clicks made under
        // the old choice are withdrawn first.
        CancelPending();
        LoadMaterialsList();
    }
}

bool TFormTransport::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::Resize)
        for (QListWidget *list : {listBoxMaterials, listBoxFeatures, listBoxBlocksNames})
            if (watched == list->parentWidget()) FitList(list);
    if (watched == editBlocksName) {
        // Blank and Esc are typed into the name; Enter still applies it.
        if (e->type() == QEvent::FocusIn) {
            ModeKeySet().reset();
            // 13 is the Enter key.
            ModeKeySet().set(13);
        } else if (e->type() == QEvent::FocusOut) {
            // Brings the usual keys back; without it Blank and Esc would stay lost to the modes
            // once the field had been used.
            InitModeKeySet();
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFormTransport::closeEvent(QCloseEvent *e) {
    // Done first, so that a mode event sent by the two windows while they close finds no page and
    // does nothing.
    if (modePage == this) modePage = nullptr;
    CloseEditParam();
    CloseShowParams();
    e->accept();
}

// Unselects blocks and edges alike. Blocks count from 1, so excepting block 0 spares none. With
// redraw false the caller draws once, after its other changes.
void TFormTransport::ClearSelection(bool redraw) {
    // Blocks are selected apart from the edges, which the document's UnselectAll clears.
    document.UnselectBlocksExcept(0);
    document.UnselectAll(false);
    if (redraw) document.Redraw();
}

// One copy of the block descriptions serves materials and features together. It may be taken only
// when no click waits for apply, or cancel would bring the waiting clicks back as if they were
// committed.
void TFormTransport::KeepCommitted() { document.SaveBlockDescriptions(); }

void TFormTransport::CancelPending() {
    CancelMaterials();
    CancelFeatures();
}

// Carries out one click so that it can still be taken back. The first click saves the copy; a
// second and third find the flag set and leave the copy alone, so cancel returns to the blocks as
// they were before the first. If the counter stands at 7, the change may raise it to 8, it goes
// back to 7, and ApplyClicks later makes it 8 once for all three.
template <typename Change>
void TFormTransport::PendingClick(bool &pending, Change change) {
    // The first click keeps the blocks as they are: what apply keeps and cancel restores.
    if (!materialsPending && !featuresPending) KeepCommitted();
    pending = true;
    // A click that waits for apply is no change of the document yet: the count
    // the model makes for it is taken back at once, so the counter only moves
    // forward, by one, on apply.
    const std::int32_t count = document.ChangeCount;
    change();
    document.ChangeCount = count;
}

// Makes the waiting clicks final. The result is false when none waited, so callers can skip their
// own refresh.
bool TFormTransport::ApplyClicks(bool &pending) {
    if (!pending) return false;
    pending = false;
    const std::int32_t count = document.ChangeCount;
    MarkCoinsideEdges();
    // Marking and meshing may count changes of their own. The counter is put back, and the whole
    // set of clicks counts as one at the end.
    document.ChangeCount = count;
    KeepCommitted();
    document.Redraw();
    ++document.ChangeCount;
    return true;
}

// The automatic coincide marks follow the blocks' materials. A mark that came or
// went changes the grids of the blocks on either side: they are meshed again
// here, as after a check, or a save would find them stale and leave them out.
void TFormTransport::MarkCoinsideEdges() {
    document.MarkAutoCoinsideEdges();
    GeomEditorServices &editor = document.Editor();
    QString message;
    // The result is dropped: an error left over from an earlier run must not be shown as the
    // reason for this one.
    TakeMeshGeneratorError();
    // The main window is switched off for the run and on again straight after it. A return placed
    // between the two calls would leave it off.
    editor.CmEnableMainWindow(0);
    document.GenerateGrids(1, message);
    editor.CmEnableMainWindow(1);
    // An empty message means that the grids were made. Otherwise the generator's own reason, if it
    // gave one, is shown before the general message.
    if (message.isEmpty()) return;
    const QString reason = TakeMeshGeneratorError();
    if (!reason.isEmpty()) ErrorBox(this, reason, QStringLiteral("Grid"));
    ErrorBox(this, message, QStringLiteral("Grids"));
}

// The counter needs no correction here, since PendingClick never let it move. The result is false
// when nothing waited.
bool TFormTransport::CancelClicks(bool &pending) {
    if (!pending) return false;
    pending = false;
    document.RestoreBlockDescriptions();
    return true;
}

// Contours count from 1. ApplyBlocksNames takes this list before and after a rename to find out
// whether any block really changed.
QStringList TFormTransport::BlockDescriptions() const {
    QStringList descriptions;
    for (int i = 1; i <= document.ContourCount; ++i) descriptions << document.Contours[i].Description;
    return descriptions;
}

// 0 means that the mouse is over no block, which is why the handlers test for it before they use
// the number.
int TFormTransport::ClickedBlock() const { return document.FindBlockAtScreenPoint(adapter.MouseX(), adapter.MouseY()); }

// ---- Tabs ----

void TFormTransport::SetMaterialsOrFeaturesMode() {
    const HoverPause pause(document);
    // Each start of a tab drops what waits, so clicks made on one tab can never be applied from
    // another.
    CancelPending();
    if (editParam) editParam->hide();
    ClearSelection(false);
    document.SetActiveFeature(QString());
    // Sent here and not through InstallMode, because filling the lists below already shows the
    // prompt of the new tab. A leave sent after that would clear it again with ShowPrompt(0).
    SendModeEvent(MeLeave);
    modePage = this;
    TModeProcedure mode = MaterialsProc;
    switch (pageControlMode->currentIndex()) {
    case 1:
        LoadFeaturesList();
        mode = FeaturesProc;
        break;
    case 2:
        selectedNames.clear();
        clickedName.clear();
        LoadBlocksNames(QString());
        mode = NamesProc;
        break;
    case 3:
        // Blocks come first and bounds are taken only without them: a result of 1 or 3 gives mode
        // 3, a result of 2 or 0 gives mode 4.
        ApplyEditParamMode((boundsExists && (boundsExists() & 1)) ? 3 : 4);
        mode = ParamsProc;
        if (editParam) editParam->ShowUnlessAutoHide();
        EditParamEvent(0);
        DisplayInfoOfSelected(0);
        break;
    default:
        LoadMaterialsList();
        break;
    }
    // Installed after the tab has been filled, so that the enter event and all later ones find its
    // lists ready.
    ModeProcedure = mode;
    SendModeEvent(MeEnter);
    document.Redraw();
}

void TFormTransport::FitList(QListWidget *list) {
    // The room the tab leaves the list: its height without the other visible
    // parts above the stretch and the bottom strip, and 10 pixels.
    QWidget *tab = list->parentWidget();
    QLayout *layout = tab->layout();
    const QMargins margins = layout->contentsMargins();
    int room = tab->height() - margins.top() - margins.bottom() - 10;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // The list itself, the stretch and hidden parts take no room; a layout item counts as
        // empty while its widget is hidden. The list can therefore grow when the mosaic panel
        // goes.
        if (item->widget() == list || item->spacerItem() || item->isEmpty()) continue;
        room -= item->sizeHint().height() + layout->spacing();
    }
    // sizeHintForRow gives -1 for a list without rows, and 16 pixels are used then.
    const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : 16;
    const int frame = 2 * list->frameWidth();
    // Whole items only, all of them when they fit.
    const int rows = std::clamp((room - frame) / rowHeight, 1, std::max(1, list->count()));
    // With 250 pixels of room, a frame of 2 and rows of 20, twelve rows fit and the height is 242;
    // a list of 5 items gets 102. One row is kept even when there is no room at all, and the upper
    // limit is at least 1 because std::clamp needs its limits in order.
    const int height = rows * rowHeight + frame;
    // Set only when it differs, as a new fixed height makes the tab lay itself out again.
    if (list->height() != height) list->setFixedHeight(height);
}

void TFormTransport::InspectClicksList(QListWidget *list, bool pending) {
    QPalette pal = list->palette();
    const QColor base = pending ? QColor(128, 128, 128) : QColor(192, 220, 192);
    if (pal.color(QPalette::Base) != base) {
        pal.setColor(QPalette::Base, base);
        list->setPalette(pal);
    }
    // While clicks wait, no other material or feature can be chosen, so all clicks that are
    // applied or cancelled together belong to one choice.
    list->setEnabled(!pending);
    list->viewport()->update();
}

// Derives what can be seen and pressed from the current state alone, so it may be called after any
// change and as often as needed. A rule for a new button belongs here and not in the single
// handlers.
void TFormTransport::InspectScreen() {
    // Materials
    const bool anyMaterial = document.MaterialCount > 0;
    const bool mosaic = RawText(listBoxMaterials) == MosaicItem;
    InspectClicksList(listBoxMaterials, materialsPending);
    // isVisibleTo tells whether the panel would show if its tab were open. isVisible is false on a
    // closed tab, so with Mosaic chosen the list would be fitted again on every call.
    if (panelMosaicSize->isVisibleTo(panelMosaicSize->parentWidget()) != mosaic) {
        panelMosaicSize->setVisible(mosaic);
        FitList(listBoxMaterials);
    }
    applyMaterials->setVisible(!mosaic);
    cancelMaterials->setVisible(!mosaic);
    applyMaterials->setEnabled(materialsPending);
    cancelMaterials->setEnabled(materialsPending);
    colors->setEnabled(anyMaterial);
    // Features
    InspectClicksList(listBoxFeatures, featuresPending);
    applyFeatures->setEnabled(featuresPending);
    cancelFeatures->setEnabled(featuresPending);
    selectShading->setEnabled(document.FeatureCount > 0);
    // Names
    const bool named = !selectedNames.isEmpty();
    // Several selected names can be made one without typing: "A" and "B" joined by a line feed
    // give two parts and enable Apply, while "A" alone needs an edit first.
    applyNames->setEnabled(selectedNames.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() > 1 || namePending);
    cancelNames->setEnabled(namePending);
    labelBlockName->setEnabled(named);
    editBlocksName->setEnabled(named);
    if (!named && !namePending) {
        const QSignalBlocker quiet(editBlocksName);
        editBlocksName->clear();
    }
    // Blocks and bounds
    const int pages = boundsExists ? boundsExists() : 0;
    paramBlocks->setEnabled((pages & 1) != 0);
    paramBounds->setEnabled((pages & 2) != 0);
    showAllParams->setEnabled(pages != 0 && paramHost.Usable());
    // A click on a block fills it while clicks wait for apply or cancel.
    const int tab = pageControlMode->currentIndex();
    // Only the tab that is open counts: the cursor promises that a click fills the block, and the
    // other tabs use a click to select.
    const bool filling = (tab == 0 && materialsPending) || (tab == 1 && featuresPending);
    paintBox->setCursor(EditorCursor(filling ? 6 : 2));
}

// ---- Materials ----

void TFormTransport::LoadMaterialsList() {
    // Clearing and filling would call SetActiveMaterial through the signal along the way. With the
    // signal blocked it runs once, at the end, when the list is complete.
    const QSignalBlocker quiet(listBoxMaterials);
    listBoxMaterials->clear();
    for (int i = 1; i <= document.MaterialCount; ++i) {
        auto *item = new QListWidgetItem(document.Materials[i].UserName, listBoxMaterials);
        item->setData(RawRole, document.Materials[i].UserName);
        item->setData(FillRole, ToQColor(document.Materials[i].Colour));
    }
    if (document.MaterialCount > 0 && document.MultiBlock) {
        auto *item = new QListWidgetItem(QStringLiteral("Mosaic"), listBoxMaterials);
        item->setData(RawRole, MosaicItem);
    }
    if (document.MaterialCount == 0) {
        auto *item = new QListWidgetItem(QStringLiteral("<No Materials>"), listBoxMaterials);
        item->setData(RawRole, NoMaterialsItem);
    }
    // Row 0 exists in every case, because a document without materials gets the "<No Materials>"
    // entry.
    listBoxMaterials->setCurrentRow(0);
    FitList(listBoxMaterials);
    CountBlocksByMaterial();
    SetActiveMaterial();
}

void TFormTransport::SetActiveMaterial() {
    const HoverPause pause(document);
    const QString raw = RawText(listBoxMaterials);
    if (raw == MosaicItem) {
        // The active material stays as it was. MaterialsMode ignores clicks while Mosaic is
        // chosen, so it cannot be applied by mistake.
        document.MaterialPattern = true;
        ShowPrompt(0);
    } else {
        // The list holds user names but the document expects the solver name, so the name is
        // translated on the way. "<No Materials>" gives an empty name, which MaterialsMode also
        // refuses.
        document.SetActiveMaterial(IsSpecial(raw) ? QString() : document.GetSolverName(raw));
        document.MaterialPattern = false;
        SetPrompt(1, QStringLiteral("Click within on the area representing."));
        ShowPrompt(1);
    }
    document.Redraw();
    InspectScreen();
}

// Marks the materials that no block uses and renews the colour squares. The suffix goes into the
// display text only: a row may show "Steel (not used)" while RawRole still holds "Steel", the name
// that lookups need.
void TFormTransport::CountBlocksByMaterial() {
    for (int row = 0; row < listBoxMaterials->count(); ++row) {
        QListWidgetItem *item = listBoxMaterials->item(row);
        const QString raw = item->data(RawRole).toString();
        if (IsSpecial(raw)) continue;
        const bool used = document.IsMaterialUsed(document.GetSolverName(raw));
        const QString text = used ? raw : raw + QStringLiteral(" (not used)");
        if (item->text() != text) item->setText(text);
        item->setData(FillRole, ToQColor(document.GetMaterialColor(raw)));
    }
}

void TFormTransport::MaterialsMode(std::uint8_t event) {
    switch (event) {
    case MeClick: {
        if (IsSpecial(RawText(listBoxMaterials)) || document.ActiveMaterial.isEmpty()) return;
        const int block = ClickedBlock();
        if (block == 0) return;
        PendingClick(materialsPending, [&] { document.ApplyActiveMaterial(block); });
        // What the search has found for this block may still describe its old material.
        if (hover) hover->Reset();
        CountBlocksByMaterial();
        document.Redraw();
        InspectScreen();
        break;
    }
    case MeEnterKey:
        ApplyMaterials();
        break;
    case MeEsc:
        CancelMaterials();
        break;
    case MeLeave:
        // Leaving only clears the prompt. Waiting clicks are not settled here but by
        // SetMaterialsOrFeaturesMode before it sends this event, or by MainPageChanged after it.
        ShowPrompt(0);
        break;
    default:
        break;
    }
}

void TFormTransport::ApplyMaterials() {
    const HoverPause pause(document);
    if (!ApplyClicks(materialsPending)) return;
    // Counted once more after the commit, so that the "(not used)" marks agree with the final
    // blocks.
    CountBlocksByMaterial();
    InspectScreen();
}

void TFormTransport::CancelMaterials() {
    const HoverPause pause(document);
    // CancelPending comes through here on every change of tab. Without a waiting click the
    // function must end before it clears a selection or redraws.
    if (!CancelClicks(materialsPending)) return;
    ClearSelection(false);
    CountBlocksByMaterial();
    document.Redraw();
    InspectScreen();
}

// ---- Features ----

void TFormTransport::LoadFeaturesList() {
    const QSignalBlocker quiet(listBoxFeatures);
    listBoxFeatures->clear();
    for (int i = 1; i <= document.FeatureCount; ++i) {
        auto *item = new QListWidgetItem(document.Features[i].Caption, listBoxFeatures);
        item->setData(RawRole, document.Features[i].Caption);
    }
    ShowFeatureHatches();
    if (document.FeatureCount == 0) {
        auto *item = new QListWidgetItem(QStringLiteral("<No Features>"), listBoxFeatures);
        item->setData(RawRole, NoFeaturesItem);
    }
    listBoxFeatures->setCurrentRow(0);
    FitList(listBoxFeatures);
    SetActiveFeature();
}

// Features count from 1 and rows from 0, so row 0 shows Features[1]. The second limit leaves out
// the "<No Features>" row. The hatch is drawn on the background of the colour scheme, so another
// scheme needs this call again.
void TFormTransport::ShowFeatureHatches() {
    const TColor background = SchemeBackground(GetColorScheme());
    for (int row = 0; row < listBoxFeatures->count() && row < document.FeatureCount; ++row) {
        QImage hatch;
        HatchToBitmap(document.Features[row + 1].Number, background, hatch);
        listBoxFeatures->item(row)->setData(HatchRole, hatch);
    }
}

void TFormTransport::SetActiveFeature() {
    const HoverPause pause(document);
    const QString raw = RawText(listBoxFeatures);
    // The "<No Features>" entry sets an empty feature, and FeaturesMode then ignores clicks on the
    // drawing.
    document.SetActiveFeature(IsSpecial(raw) ? QString() : document.GetFeatureName(raw));
    SetPrompt(1, QStringLiteral("Click within on the area representing."));
    ShowPrompt(1);
    document.Redraw();
    InspectScreen();
}

void TFormTransport::FeaturesMode(std::uint8_t event) {
    switch (event) {
    case MeClick: {
        if (document.ActiveFeature.isEmpty()) return;
        const int block = ClickedBlock();
        if (block == 0) return;
        // A second click on the same block takes the feature away again. The clicks still count as
        // waiting, because the flag is not worked out from the blocks, and Apply or Cancel is
        // needed to end them.
        PendingClick(featuresPending, [&] { document.ToggleActiveFeature(block); });
        if (hover) hover->Reset();
        document.Redraw();
        InspectScreen();
        break;
    }
    case MeEnterKey:
        ApplyFeatures();
        break;
    case MeEsc:
        CancelFeatures();
        break;
    case MeLeave:
        ShowPrompt(0);
        break;
    default:
        break;
    }
}

void TFormTransport::ApplyFeatures() {
    const HoverPause pause(document);
    if (ApplyClicks(featuresPending)) InspectScreen();
}

void TFormTransport::CancelFeatures() {
    const HoverPause pause(document);
    if (!CancelClicks(featuresPending)) return;
    document.Redraw();
    InspectScreen();
}

// ---- Blocks names ----

void TFormTransport::LoadBlocksNames(const QString &name) {
    // The row that equals the given name becomes current. An empty name matches no row, because
    // empty parts of the document's list are left out.
    QStringList names;
    QString item;
    int position = 0;
    const QString list = document.GetBlockNamesList();
    // NextToken moves the position forward through the text and ends the loop when no part is
    // left.
    while (NextToken(position, list, QLatin1Char('\n'), item))
        if (!item.isEmpty()) names << item;
    names.sort();
    listBoxBlocksNames->clear();
    for (const QString &n : names) {
        auto *row = new QListWidgetItem(n == QString(NoName) ? QStringLiteral("<No Name>") : n, listBoxBlocksNames);
        row->setData(RawRole, n);
        // Discs mark the names of blocks that were selected in the drawing. After a pick in the
        // list or an apply, clickedName is set and no disc is shown.
        row->setData(DiscRole, clickedName.isEmpty() && InLineList(n, selectedNames));
        if (n == name) listBoxBlocksNames->setCurrentItem(row);
    }
    FitList(listBoxBlocksNames);
}

// Puts a text into the field that is not the user's edit. This also ends a name that was waiting,
// so a new selection replaces what was typed before.
void TFormTransport::SetBlocksNameEditText(const QString &text) {
    const QSignalBlocker quiet(editBlocksName);
    editBlocksName->setText(text == QString(NoName) ? QString() : text);
    namePending = false;
}

void TFormTransport::NamesMode(std::uint8_t event) {
    switch (event) {
    case MeClick: {
        const int block = ClickedBlock();
        if (block == 0) return;
        document.ToggleBlockSelection(block);
        if (IsShiftDown()) document.SelectConnectedSameMaterial(block);
        selectedNames = document.GetSelectedBlockNames();
        // Emptied so that LoadBlocksNames shows the discs for this selection; it must happen
        // before that call.
        clickedName.clear();
        SetBlocksNameEditText(document.GetLastSelectedBlockName());
        LoadBlocksNames(QString());
        document.Redraw();
        InspectScreen();
        break;
    }
    case MeSpace:
        ClearSelection(false);
        selectedNames.clear();
        clickedName.clear();
        // With no name selected and none waiting, InspectScreen also disables the field and its
        // label.
        SetBlocksNameEditText(QString());
        LoadBlocksNames(QString());
        document.Redraw();
        InspectScreen();
        break;
    case MeEnterKey:
        ApplyBlocksNames();
        break;
    case MeEsc:
        CancelBlocksNames();
        break;
    case MeLeave:
        ShowPrompt(0);
        break;
    default:
        break;
    }
}

void TFormTransport::ApplyBlocksNames() {
    const HoverPause pause(document);
    // Blanks around the name are dropped. Both checks below come before any change, so a refused
    // name leaves the text and the selection in place for another try.
    QString name = editBlocksName->text().trimmed();
    if (name.contains(QLatin1Char(';'))) {
        ErrorBox(this, QStringLiteral("Symbol \";\" is not allowed in block name."), QStringLiteral("Blocks"));
        return;
    }
    if (name.contains(QLatin1Char('='))) {
        ErrorBox(this, QStringLiteral("Symbol \"=\" is not allowed in block name."), QStringLiteral("Blocks"));
        return;
    }
    if (name.isEmpty()) name = QString(NoName);
    // Enter with no block selected names nothing.
    if (document.CountSelectedBlocks() == 0) return;
    // The descriptions and the counter are read before the rename, because the comparison further
    // down needs the old state.
    const QStringList descriptions = BlockDescriptions();
    const std::int32_t before = document.ChangeCount;
    document.SetSelectedBlocksName(name);
    KeepCommitted();
    selectedNames = name;
    clickedName = name;
    namePending = false;
    LoadBlocksNames(name);
    // A name the blocks had already is no change of the document.
    document.ChangeCount = before + (BlockDescriptions() != descriptions ? 1 : 0);
    // Done after the rename, which works on the blocks that are selected.
    ClearSelection(false);
    document.Redraw();
    InspectScreen();
}

void TFormTransport::CancelBlocksNames() {
    const HoverPause pause(document);
    // Read before the selection is cleared, since the text comes from the block that was selected
    // last.
    SetBlocksNameEditText(document.GetLastSelectedBlockName());
    ClearSelection(false);
    document.Redraw();
    InspectScreen();
}

// ---- Blocks and bounds ----

void TFormTransport::OpenEditParam() {
    // One window serves the page and is only hidden between uses. Without a usable host none is
    // made, and the code that works with editParam tests for that.
    if (editParam || !paramHost.Usable()) return;
    QWidget *mainWindow = MainWindowHandle() ? MainWindowHandle() : window();
    editParam = new TFormEditUserParam(paramHost, document, mainWindow, this);
    // The window clears the selection by way of the mode, so that ParamsMode also empties the info
    // box and informs both windows.
    editParam->ClearSelection = [] { SendModeEvent(MeSpace); };
    editParam->ShowParamsEvent = [this](int kind) { ShowParamsEvent(kind); };
}

void TFormTransport::CloseEditParam() {
    if (!editParam) return;
    editParam->Close();
    delete editParam.data();
}

void TFormTransport::OpenShowParams() {
    if (!paramHost.Usable()) return;
    if (!showParams) {
        // The window asks for the kind when it needs it and so follows a later change of mode:
        // mode 4, the bounds, gives 2 and mode 3, the blocks, gives 1.
        showParams = new TFormShowParams(paramHost, document, [this] { return editParamMode == 4 ? 2 : 1; }, this);
        // A key chosen in this window reaches the edit window as event 1, the same code that a
        // click in the drawing sends.
        showParams->OnKeySelected = [this] { EditParamEvent(1); };
    }
    showParams->LoadParamList();
    showParams->show();
}

void TFormTransport::CloseShowParams() {
    if (!showParams) return;
    showParams->Close();
    delete showParams.data();
}

// Both parameter windows get the same codes: 0 when the mode was set, 1 after a selection and 2
// when the selection was cleared. Nothing happens when the window does not exist.
void TFormTransport::EditParamEvent(int kind) {
    if (editParam) editParam->ProceedEvent(kind);
}

void TFormTransport::ShowParamsEvent(int kind) {
    if (showParams) showParams->ProceedEvent(kind);
}

// 3 stands for blocks and 4 for bounds; any other value is taken as 3. The selection is cleared
// because it may hold objects of the other kind, and the info box and both windows then start
// empty.
void TFormTransport::ApplyEditParamMode(int mode) {
    const HoverPause pause(document);
    editParamMode = mode == 4 ? 4 : 3;
    (editParamMode == 3 ? paramBlocks : paramBounds)->setChecked(true);
    if (editParam) editParam->SetBlocksOrBoundsMode(editParamMode == 3 ? 1 : 2);
    ClearSelection(true);
    EditParamEvent(0);
    ShowParamsEvent(0);
    DisplayInfoOfSelected(0);
}

// Kind 1 fills the box from the selected blocks; any other kind empties and hides it. Blocks
// without information hide it as well, so no empty frame is left.
void TFormTransport::DisplayInfoOfSelected(int kind) {
    const QString text = kind == 1 ? InfoLines(document.GetSelectedBlocksInfo()) : QString();
    labelInfoBlocks->setText(text);
    groupBoxInfoBlocks->setVisible(kind == 1 && !text.isEmpty());
}

void TFormTransport::ParamsMode(std::uint8_t event) {
    switch (event) {
    case MeClick:
        if (editParamMode == 3) {
            // A click beside the blocks changes no selection but still runs the refresh and the
            // two messages below. For bounds a miss ends the handler before them.
            if (const int block = ClickedBlock()) {
                document.ToggleBlockSelection(block);
                if (IsShiftDown()) document.SelectSameParamBlocks(block);
            }
            document.Redraw();
            DisplayInfoOfSelected(1);
        } else {
            bool found = false;
            document.SelectAtScreenPoint(QStringLiteral("L,A,S"), 4, found, adapter.MouseX(), adapter.MouseY());
            if (!found) return;
            // Shift on an edge with parameters gives its whole group the edge's new
            // state; an edge without parameters stays a selection of its own.
            if (IsShiftDown()) {
                document.ApplyKeySelection();
                document.Redraw();
            }
            InspectScreen();
        }
        EditParamEvent(1);
        ShowParamsEvent(1);
        break;
    case MeSpace:
        ClearSelection(true);
        DisplayInfoOfSelected(2);
        EditParamEvent(2);
        ShowParamsEvent(2);
        break;
    case MeBlockParamClicked:
        DisplayInfoOfSelected(0);
        break;
    case MeLeave:
        // Only the prompt is cleared here; the selection is dropped by whoever sends the event.
        ShowPrompt(0);
        document.Redraw();
        break;
    default:
        break;
    }
}

// ---- Floating information ----

void TFormTransport::HideInfoPanel() { panelInfoMoving->hide(); }

// The panel lies on top of the paint box, so after a new picture its text is painted again at once
// instead of with the next pass of the event loop.
void TFormTransport::AfterDrawInBlocks() {
    if (panelInfoMoving->isVisible()) labelInfoMoving->repaint();
}

void TFormTransport::AfterMouseMove(std::uint8_t event) {
    // While the left button is held the panel would cover what is being worked on, so it goes
    // whatever the event is.
    if (adapter.LeftHeld || event == 6) {
        HideInfoPanel();
        return;
    }
    // Ticks matter as much as moves: when the mouse rests, the result of the search may be ready
    // only after the last move.
    if (event != MeMove && event != MeTick) return;
    const QColor background = ToQColor(SchemeBackground(GetColorScheme()));
    const QColor contrast = ToQColor(SchemeColor(2));
    QPalette pal = panelInfoMoving->palette();
    // The palette is set only when the colour scheme has changed, as this code runs with every
    // move and every 100 ms tick.
    if (pal.color(QPalette::Window) != background || pal.color(QPalette::WindowText) != contrast) {
        pal.setColor(QPalette::Window, background);
        pal.setColor(QPalette::WindowText, contrast);
        panelInfoMoving->setPalette(pal);
    }
    const std::uint16_t mask = document.ShownInfo;
    const bool inside = adapter.InActiveArea();
    if (!hover || mask == 0 || !inside) {
        // The search is told the position even when nothing is to be shown, so it also learns that
        // the mouse has left the area or that no information is wanted.
        if (hover) hover->StoreMouse(adapter.MouseX(), adapter.MouseY(), inside, mask);
        HideInfoPanel();
        return;
    }
    if (!panelInfoMoving->isVisible()) hover->Reset();
    hover->StoreMouse(adapter.MouseX(), adapter.MouseY(), true, mask);
    int kind = 0;
    QString text;
    const bool changed = hover->PollResult(kind, text);
    if (changed) {
        if (kind == HoverSearch::KindNone) {
            HideInfoPanel();
            return;
        }
        labelInfoWhat->setText(kind == HoverSearch::KindBlock ? QStringLiteral("Block") : QStringLiteral("Bound"));
        // Without a usable host the text is shown as the search delivered it.
        QString shown = text;
        if (paramHost.Usable())
            shown = QString::fromUtf16(paramHost.Ep->FormatParam(kind, reinterpret_cast<const char16_t *>(text.utf16())));
        labelInfoMoving->setText(InfoLines(shown));
        // The size has to follow the new text before the position is worked out below from the
        // width and height.
        panelInfoMoving->adjustSize();
        panelInfoMoving->show();
        panelInfoMoving->raise();
    }
    // A tick without a new result leaves the panel where it is, while a move takes it along with
    // the mouse.
    if ((changed || event == MeMove) && panelInfoMoving->isVisible()) {
        const int h = panelInfoMoving->height(), w = panelInfoMoving->width();
        int left = adapter.MouseX() + 10;
        const int top = std::max(0, adapter.MouseY() - h);
        // With a paint box 800 wide, a panel of 120 by 40 and the mouse at 750, 300, left would be
        // 760 and the panel would end at 880, so it moves back to 680 with its top at 260. At the
        // upper edge, with the mouse at y 30, top is 0 and the panel stays at 760, partly cut off:
        // moved to 680 it would cover the mouse position.
        if (left + w > paintBox->width() && top > 0) left = paintBox->width() - w;
        panelInfoMoving->move(left, top);
    }
}

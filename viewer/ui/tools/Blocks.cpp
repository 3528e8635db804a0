/*
 * Three tool windows that edit one shared view: which blocks are shown, the colours or hatches of
 * materials, and the contrast of flood and grid. Each writes the user's choice straight into the
 * view and then asks for a redraw; the contrast window delays the palette update and redraw until
 * its sliders rest. In the blocks and contrast windows the acting flag is off while code sets the
 * controls, so those changes are not taken for the user's. Closing the blocks or materials window
 * also takes its marks off the picture.
 */
#include "viewer/ui/tools/Blocks.h"

#include "platform/IniFile.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/frames/FrPickers.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace viewer {

namespace {

// Each constructor stores its window here for Instance(). A QPointer turns null when the window is
// deleted, so Instance() then returns null and not a stale pointer.
QPointer<TFormBlocksList> blocksInstance;
QPointer<TFormMaterials> materialsInstance;
QPointer<TFormColorsInt> contrastInstance;
// "Mark selected" of the materials window, kept between openings.
bool markSelectedChoice = false;
// Whether the flood contrast applies (not to the materials picture).
bool contrastAllowed = true;

// The button belongs to the form and calls its close(), so it takes the same way out as closing
// the window from its frame.
QPushButton *CloseButton(QWidget *form, const char *name = "BitBtnClose") {
    auto *button = new QPushButton("Close", form);
    button->setObjectName(name);
    QObject::connect(button, &QPushButton::clicked, form, &QWidget::close);
    return button;
}

}  // namespace

// ---- Blocks ----

TFormBlocksList::TFormBlocksList(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), "Blocks", parent) {
    blocksInstance = this;
    setObjectName("FormBlocksList");
    setWindowTitle("Blocks");
    listBlocks = new QListWidget(this);
    listBlocks->setObjectName("CheckListBoxBlocks");
    // Row b stands for block b, and the other methods rely on that order. The check marks are set
    // before itemChanged is connected, so filling the list does not write back to the view.
    for (int b = 0; b < view.NBlocks(); ++b) {
        auto *item = new QListWidgetItem(QString::fromStdString(view.GetBlockMaterialName(b)), listBlocks);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(view.IsBlockOn(b) ? Qt::Checked : Qt::Unchecked);
    }
    auto *all = new QToolButton(this);
    all->setObjectName("SpeedButtonSelAll");
    all->setText("All");
    all->setToolTip("Select all");
    auto *none = new QToolButton(this);
    none->setObjectName("SpeedButtonNoneSel");
    none->setText("None");
    none->setToolTip("Select none");
    hatch = new QCheckBox("Hatch selected", this);
    hatch->setObjectName("CheckBoxHatch");
    mark = new QCheckBox("Mark block by rectangle", this);
    mark->setObjectName("CheckBoxMark");
    const platform::IniFile *settings = Settings();
    // The stored choices go into the view here without a redraw; FirstShow asks for that.
    hatch->setChecked(settings->ReadBool("Blocks", "Hatch selected", false));
    mark->setChecked(settings->ReadBool("Blocks", "Mark selected", false));
    view.highlightSelectedBlock = hatch->isChecked();
    view.frameSelectedBlock = mark->isChecked();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listBlocks, 1);
    layout->addLayout(buttons);
    layout->addWidget(hatch);
    layout->addWidget(mark);
    layout->addWidget(CloseButton(this), 0, Qt::AlignRight);
    resize(260, 340);

    // The signal comes for check marks set by code as well as by the user, so acting decides
    // whether it counts.
    connect(listBlocks, &QListWidget::itemChanged, this, [this] {
        if (acting)
            ApplyBlocksList();
    });
    // The list reports -1 when it has no current row, the same value Closing uses for no selected
    // block.
    connect(listBlocks, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!acting)
            return;
        this->view.selectedBlock = row;
        RedrawIfMarked();
    });
    connect(all, &QToolButton::clicked, this, [this] { SelUnSelAll(true); });
    connect(none, &QToolButton::clicked, this, [this] { SelUnSelAll(false); });
    // The clicked signal comes from the user and not from setChecked, so no acting test is needed
    // here.
    connect(hatch, &QCheckBox::clicked, this, [this](bool on) {
        this->view.highlightSelectedBlock = on;
        RedrawView();
    });
    connect(mark, &QCheckBox::clicked, this, [this](bool on) {
        this->view.frameSelectedBlock = on;
        RedrawView();
    });
}

TFormBlocksList *TFormBlocksList::Instance() { return blocksInstance; }

// From here on changes in the list count as the user's. The redraw brings up the marks that the
// constructor took from the settings.
void TFormBlocksList::FirstShow() {
    acting = true;
    RedrawIfMarked();
}

// Spares the redraw when neither mark is on, since moving the selection then has no mark to move.
void TFormBlocksList::RedrawIfMarked() {
    if (view.frameSelectedBlock || view.highlightSelectedBlock)
        RedrawView();
}

// Copies every check mark to the view, not just the changed one. The list was filled once, so the
// loop stops at the shorter of the list and the view's blocks.
void TFormBlocksList::ApplyBlocksList() {
    for (int b = 0; b < listBlocks->count() && b < view.NBlocks(); ++b)
        view.SetBlockOn(b, listBlocks->item(b)->checkState() == Qt::Checked);
    // The scale is refreshed and the vector lengths are marked stale before the redraw, so that
    // the picture is not drawn with values from the former set of blocks.
    view.RefreshActiveScale();
    view.vectorLengthsStale = true;
    RedrawView();
}

// With acting off, the marks change without a separate apply and redraw for each row; one
// ApplyBlocksList at the end does the work. The former value of acting is put back, not simply
// true, so a call before FirstShow does not switch it on.
void TFormBlocksList::SelUnSelAll(bool on) {
    const bool wasActing = acting;
    acting = false;
    for (int b = 0; b < listBlocks->count(); ++b)
        listBlocks->item(b)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    acting = wasActing;
    ApplyBlocksList();
}

// The opposite direction to ApplyBlocksList: the list follows the view, with no write back and no
// redraw.
void TFormBlocksList::RefreshBlocksList() {
    const bool wasActing = acting;
    acting = false;
    for (int b = 0; b < listBlocks->count() && b < view.NBlocks(); ++b)
        listBlocks->item(b)->setCheckState(view.IsBlockOn(b) ? Qt::Checked : Qt::Unchecked);
    acting = wasActing;
}

// Follows a block chosen elsewhere. A number outside the list or the row already current changes
// nothing, so repeated calls cost no redraw.
void TFormBlocksList::PositionBlocksList(int block) {
    if (block < 0 || block >= listBlocks->count() || block == listBlocks->currentRow())
        return;
    listBlocks->setCurrentRow(block);
    // The row handler sets this too, but it does nothing while acting is off.
    view.selectedBlock = block;
    RedrawIfMarked();
}

// Takes the selection and both marks out of the view, hiding the window before the redraw.
void TFormBlocksList::Closing() {
    view.selectedBlock = -1;
    if (view.frameSelectedBlock || view.highlightSelectedBlock) {
        hide();
        view.frameSelectedBlock = view.highlightSelectedBlock = false;
        RedrawView();
    }
    // The choices are saved from the check boxes, because the view's flags may just have been
    // cleared above.
    platform::IniFile *settings = Settings();
    settings->WriteBool("Blocks", "Hatch selected", hatch->isChecked());
    settings->WriteBool("Blocks", "Mark selected", mark->isChecked());
    if (closed)
        closed();
}

// ---- Materials ----

namespace {

// A material with its colour or hatch swatch in a white column at the right.
class MaterialDelegate : public QStyledItemDelegate {
  public:
    // The view is kept by reference, so it must outlive the list that uses this delegate.
    MaterialDelegate(QObject *parent, const ViewComplete &view) : QStyledItemDelegate(parent), view(view) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // The base class paints the text first, and the white column then covers whatever part of
        // a long name reaches into it.
        QStyledItemDelegate::paint(painter, option, index);
        const std::string name = index.data().toString().toStdString();
        TColor color = 0;
        std::string hatch;
        // Colour and hatch are looked up at each paint, so repainting the list is enough to show a
        // change.
        view.MaterialColor(name, color, hatch);
        // The column is 40 pixels wide, and the inset of 2 on each side leaves a swatch 36 wide.
        const QRect column(option.rect.right() - 40, option.rect.top(), 40, option.rect.height());
        painter->fillRect(column, Qt::white);
        const QRect swatch = column.adjusted(2, 2, -2, -2);
        // A hatch is 64 characters, eight rows of eight: character 10 lands at x = 10 % 8 = 2, y =
        // 10 / 8 = 1. A '1' takes the material's colour and any other character white. Text of
        // another length, such as empty, means a plain colour.
        if (hatch.size() == 64) {
            QImage pattern(8, 8, QImage::Format_RGB32);
            for (int i = 0; i < 64; ++i)
                pattern.setPixel(i % 8, i / 8, hatch[std::size_t(i)] == '1' ? ToQRgb(color) : qRgb(255, 255, 255));
            // A brush made from an image repeats it, so the 8 x 8 pattern fills the whole swatch.
            painter->fillRect(swatch, QBrush(pattern));
        } else {
            painter->fillRect(swatch, ToQColor(color));
        }
        painter->setPen(Qt::black);
        painter->drawRect(swatch);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }

  private:
    const ViewComplete &view;
};

}  // namespace

TFormMaterials::TFormMaterials(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), "Materials Colors", parent) {
    materialsInstance = this;
    setObjectName("FormMaterials");
    setWindowTitle("Materials");
    // Decided once when the window is made. It sets up the picker and later selects whether
    // hatches or colours are shown and stored.
    hatchMode = view.AllMaterialsHatched();
    // Taken before any edit can happen, so that CancelEdit can return to this state.
    snapshot = view.MaterialColorsText();
    listMaterials = new QListWidget(this);
    listMaterials->setObjectName("ListBoxMaterials");
    listMaterials->setItemDelegate(new MaterialDelegate(listMaterials, view));
    // Rows are the material table's order; two materials may share a name.
    for (const auto &material : view.materialList)
        listMaterials->addItem(QString::fromStdString(material.name));
    frameColor = new TFrameColor(this);
    frameColor->setObjectName("FrameColorMaterials");
    frameColor->Init(hatchMode ? 2 : 1);
    frameColor->setMinimumSize(224, 36);
    markSelected = new QCheckBox("Mark selected", this);
    markSelected->setObjectName("CheckBoxMarkSelected");
    markSelected->setChecked(markSelectedChoice);
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("BitBtnCancelEdit");
    cancel->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(markSelected);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(CloseButton(this));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listMaterials, 1);
    layout->addWidget(frameColor);
    layout->addLayout(buttons);
    resize(340, 360);

    frameColor->onPick = [this] { ApplyColor(); };
    connect(listMaterials, &QListWidget::currentRowChanged, this, [this] { DisplaySelectedColor(); });
    connect(cancel, &QPushButton::clicked, this, &TFormMaterials::CancelEdit);
    // A marked material of -1 means none.
    connect(markSelected, &QCheckBox::clicked, this, [this](bool on) {
        markSelectedChoice = on;
        this->view.markedMaterial = on ? listMaterials->currentRow() : -1;
        RedrawView();
    });
    // Done after the signals are connected, so the first row reaches DisplaySelectedColor: the
    // picker shows its colour, and a "Mark selected" kept from the last opening marks it at once.
    if (listMaterials->count() > 0)
        listMaterials->setCurrentRow(0);
}

TFormMaterials *TFormMaterials::Instance() { return materialsInstance; }

// Takes the name from the material table by row number. The result is empty when no row is current
// or the row lies past the end of the table.
std::string TFormMaterials::SelectedName() const {
    const int row = listMaterials->currentRow();
    return row >= 0 && std::size_t(row) < view.materialList.size()
               ? view.materialList[std::size_t(row)].name
               : std::string();
}

void TFormMaterials::DisplaySelectedColor() {
    TColor color = 0;
    std::string hatch;
    view.MaterialColor(SelectedName(), color, hatch);
    if (hatchMode)
        frameColor->SetSelectedHatch(hatch);
    else
        frameColor->SetSelectedColor(color);
    const int row = listMaterials->currentRow();
    // Comparing with the mark already in the view avoids a redraw when the row has not changed,
    // for example when CancelEdit calls this.
    if (markSelected->isChecked() && row != view.markedMaterial) {
        view.markedMaterial = row;
        RedrawView();
    }
}

// Stores the picked colour or hatch under the material's name, so rows that share a name show the
// same swatch. Nothing happens when no named material is selected.
void TFormMaterials::ApplyColor() {
    const std::string name = SelectedName();
    if (name.empty())
        return;
    if (hatchMode)
        view.SetMaterialHatch(name, frameColor->GetSelectedHatch());
    else
        view.SetMaterialColor(name, frameColor->GetSelectedColor());
    listMaterials->viewport()->update();
    RedrawView();
    view.SetModified();
    // The button is found by its object name, so that name has to match the one given in the
    // constructor.
    findChild<QPushButton *>("BitBtnCancelEdit")->setEnabled(true);
}

// Goes back to the colours the window opened with, undoing all edits since and not just the last.
// The picker is then set again from the restored values.
void TFormMaterials::CancelEdit() {
    view.RestoreMaterialColors(snapshot);
    listMaterials->viewport()->update();
    RedrawView();
    DisplaySelectedColor();
    findChild<QPushButton *>("BitBtnCancelEdit")->setEnabled(false);
}

// The first row with the name wins when several share it, and an unknown name leaves the selection
// alone. Moving the row runs DisplaySelectedColor, which also moves the mark.
void TFormMaterials::PositionList(const std::string &material) {
    for (int row = 0; row < listMaterials->count(); ++row)
        if (std::size_t(row) < view.materialList.size() && view.materialList[std::size_t(row)].name == material) {
            if (row != listMaterials->currentRow())
                listMaterials->setCurrentRow(row);
            return;
        }
}

void TFormMaterials::changeEvent(QEvent *event) {
    ToolForm::changeEvent(event);
    // The picture shows through while colours are picked: the inactive value
    // while this window is active, the active one otherwise.
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            ApplyInactiveBlend(this);
        else
            ApplyActiveBlend(this);
    }
}

void TFormMaterials::Closing() {
    hide();
    // Remembered before the mark is cleared, because without an owner's callback it decides
    // whether a redraw is needed. The mark is cleared before the callback so that the owner's
    // redraw is free of it.
    const bool marked = view.markedMaterial != -1;
    view.markedMaterial = -1;
    // The owner shows its variable again, with a redraw.
    if (closed)
        closed();
    else if (marked)
        RedrawView();
}

// ---- Contrast ----

TFormColorsInt::TFormColorsInt(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), "Contrast", parent) {
    contrastInstance = this;
    setObjectName("FormColorsInt");
    setWindowTitle("Contrast");
    auto bar = [this](const char *name) {
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(name);
        slider->setRange(26, 256);
        slider->setTickInterval(10);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setMinimumWidth(220);
        return slider;
    };
    auto *flood = new QGroupBox("Flood", this);
    flood->setObjectName("GroupBoxFlood");
    trackBarSpectr = bar("TrackBarSpectr");
    trackBarSpectr->setParent(flood);
    panelNoFlood = new QLabel(" Not available in \"materials\" ", flood);
    panelNoFlood->setObjectName("PanelNoFlood");
    auto *floodLayout = new QVBoxLayout(flood);
    floodLayout->addWidget(trackBarSpectr);
    floodLayout->addWidget(panelNoFlood);
    auto *grid = new QGroupBox("Grid", this);
    grid->setObjectName("GroupBoxGrid");
    trackBarGrid = bar("TrackBarGrid");
    trackBarGrid->setParent(grid);
    (new QVBoxLayout(grid))->addWidget(trackBarGrid);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(flood);
    layout->addWidget(grid);
    layout->addWidget(CloseButton(this, "BitBtnCLose"), 0, Qt::AlignRight);
    timerRepaint = new QTimer(this);
    timerRepaint->setObjectName("TimerRepaint");
    timerRepaint->setInterval(100);
    connect(timerRepaint, &QTimer::timeout, this, &TFormColorsInt::TimerRepaintTick);
    // The timer runs as long as the window exists; its ticks do nothing while countdown is
    // negative.
    timerRepaint->start();
    // The sliders take the view's values before their signals are connected, so opening the window
    // does not start a countdown. The flood part then follows the state remembered from before the
    // window was made.
    RefreshContrast();
    SetContrSpectrAllowed(contrastAllowed);
    connect(trackBarSpectr, &QSlider::valueChanged, this, &TFormColorsInt::AnyChanges);
    connect(trackBarGrid, &QSlider::valueChanged, this, &TFormColorsInt::AnyChanges);
}

TFormColorsInt *TFormColorsInt::Instance() { return contrastInstance; }

// Loads the sliders from the view with acting off. A slider limits a value to its range of 26 to
// 256, and that limited value is not written back.
void TFormColorsInt::RefreshContrast() {
    const bool wasActing = acting;
    acting = false;
    trackBarSpectr->setValue(view.floodIntensity);
    trackBarGrid->setValue(view.gridIntensity);
    acting = wasActing;
}

// The choice is kept outside the window, so the next one opens with it. The flood slider and the
// notice take each other's place, and the grid slider stays usable.
void TFormColorsInt::SetContrSpectrAllowed(bool allowed) {
    contrastAllowed = allowed;
    trackBarSpectr->setVisible(allowed);
    panelNoFlood->setVisible(!allowed);
}

// Both values go into the view at once, and the range ends at 256, so they fit in 16 bits. Setting
// countdown to 0 starts the wait afresh, so a long drag does not redraw at every step.
void TFormColorsInt::AnyChanges() {
    if (!acting)
        return;
    view.floodIntensity = std::uint16_t(trackBarSpectr->value());
    view.gridIntensity = std::uint16_t(trackBarGrid->value());
    countdown = 0;
}

// A negative countdown means nothing is waiting. After a change sets it to 0, five ticks raise it
// to 5 and return; the sixth reaches 6 and updates, about 0.6 seconds after the last movement at
// 100 ms a tick.
void TFormColorsInt::TimerRepaintTick() {
    if (countdown < 0 || ++countdown < 6)
        return;
    countdown = -1;
    // The palette is rebuilt from the new intensities before the redraw that uses it.
    view.UpdatePalette();
    RedrawView();
}

// Closing is refused while a change is counting down, since the timer goes away with the window
// and the palette update would be lost.
bool TFormColorsInt::CanClose() const { return countdown < 0 && ToolForm::CanClose(); }

}  // namespace viewer

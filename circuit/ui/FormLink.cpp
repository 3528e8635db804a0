/*
 * Lets the user assign circuit LEDs to geometry blocks and shows the current link in a list, on a
 * dice map and on the canvas. The list picks a block; the combo box or the Clear button then edits
 * the linking held by the module itself, with no local copy to confirm or drop. These handlers end
 * in RefreshView, which reads the state back from the module. The filling flag marks changes the
 * code itself makes to the list and combo box, so that their signals are not taken for the user's.
 */
#include "circuit/ui/FormLink.h"

#include "circuit/DiceMap.h"
#include "circuit/LinkEditing.h"
#include "circuit/ui/ElectricModule.h"
#include "circuit/ui/FormVariables.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

// The dice map: the outline drawn again at every size, the chosen die in lime.
class TPaintBoxDice : public QWidget {
  public:
    explicit TPaintBoxDice(const DwSystem &dw) : dw(dw) {
        setObjectName(QStringLiteral("PaintBoxDice"));
        setMinimumSize(80, 80);
    }
    void Highlight(int die) {
        highlighted = die;
        update();
    }
    int Highlighted() const { return highlighted; }

  protected:
    void resizeEvent(QResizeEvent *) override { picture = DrawDiceMap(dw, width(), height()); }
    void paintEvent(QPaintEvent *) override {
        // The mark goes on a copy: marking the cached picture would leave earlier dice lit after
        // the next choice.
        QImage shown = picture;
        // Dice count from 1, so 0 or a number past the last block leaves the map plain.
        if (highlighted >= 1 && highlighted <= static_cast<int>(dw.blocks.size()) && !shown.isNull())
            HighlightDie(dw, highlighted, shown);
        QPainter(this).drawImage(0, 0, shown);
    }

  private:
    const DwSystem &dw;
    QImage picture;
    int highlighted = 0;
};

namespace {

QString Q(const std::u16string &text) { return QString::fromStdU16String(text); }

template <class W>
W *Named(W *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

TFormLink::TFormLink(ElectricModule &module, std::function<void()> redraw, QWidget *parent)
    : QDialog(parent), module(module), redraw(std::move(redraw)) {
    setObjectName(QStringLiteral("TFormLink"));
    setWindowTitle(QStringLiteral("Linking"));

    auto *leftGroup = Named(new QGroupBox(QStringLiteral("List of Active Geometry Blocks")), "GroupBox1");
    list = Named(new QListWidget, "ListBox1");
    (new QVBoxLayout(leftGroup))->addWidget(list);

    rightGroup = Named(new QGroupBox(QStringLiteral("Electric Net LEDs")), "GroupBox2");
    choices = Named(new QComboBox, "ComboBox1");
    map = new TPaintBoxDice(module.dw);
    clearButton = Named(new QPushButton(QStringLiteral("Clear")), "BitBtn2");
    auto *right = new QVBoxLayout(rightGroup);
    right->addWidget(choices);
    right->addWidget(map, 1);
    right->addWidget(clearButton);

    splitter = Named(new QSplitter(Qt::Horizontal), "Splitter1");
    splitter->addWidget(leftGroup);
    splitter->addWidget(rightGroup);
    splitter->setStretchFactor(0, 1);
    splitter->setChildrenCollapsible(false);

    label = Named(new QLabel(QStringLiteral("Total Number of LEDs: 0; Number of  Unlinking LEDs: 0.")), "Label1");
    auto *ok = Named(new QPushButton(QStringLiteral("OK")), "BitBtn1");
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(label, 1);
    bottom->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    const ElectricModule::LinkGeometry &g = module.linkGeometry;
    int left = g.left, top = g.top;
    // A negative left or top centres the window: on a screen 1024 wide, a width of 600 gives left
    // (1024 - 600) / 2 = 212.
    if (left < 0 || top < 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        left = (area.width() - g.width) / 2;
        top = (area.height() - g.height) / 2;
    }
    setGeometry(left, top, g.width, g.height);

    // Both signals are needed: currentRowChanged covers the keyboard, itemClicked a click on the
    // row that is already current.
    connect(list, &QListWidget::itemClicked, this, &TFormLink::BlockClicked);
    connect(list, &QListWidget::currentRowChanged, this, &TFormLink::BlockClicked);
    connect(choices, &QComboBox::activated, this, &TFormLink::LedChosen);
    connect(clearButton, &QPushButton::clicked, this, &TFormLink::ClearClicked);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    FillBlockList(0);
    ResetCanvas();
    RefreshView(0);
}

TFormLink::~TFormLink() { module.libs.comm.UnRegWindow(this); }

int TFormLink::HighlightedDie() const { return map->Highlighted(); }

void TFormLink::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (splitPlaced)
        return;
    // The sizes are set on the first show, once the splitter has been laid out; later shows keep
    // the user's division.
    splitPlaced = true;
    const int total = splitter->width() - splitter->handleWidth();
    // The stored split is the right pane's width: with 600 to share and a split of 200 the panes
    // get 400 and 200. The inner max keeps the upper bound from falling below 1, as std::clamp
    // requires.
    const int split = std::clamp(module.linkGeometry.split, 1, std::max(1, total - 1));
    splitter->setSizes({total - split, split});
}

void TFormLink::done(int result) {
    if (!finished) {
        finished = true;
        ElectricModule::LinkGeometry &g = module.linkGeometry;
        g.top = geometry().y();
        g.left = geometry().x();
        g.width = width();
        g.height = height();
        g.split = rightGroup->width();
        ResetCanvas();
        // Deletion waits for the event loop, so QDialog::done below still has a live object.
        deleteLater();
    }
    QDialog::done(result);
}

void TFormLink::ResetCanvas() {
    module.canvas.SetMode(0);
    module.canvas.selectedElement = -1;
    module.canvas.dirty = true;
    if (redraw)
        redraw();
}

// Zero or less rebuilds the whole list; a valid block number rewrites just its own line, block 3
// being item 2, and so keeps the current row.
void TFormLink::FillBlockList(int block) {
    const OLedLinc &linc = module.linc;
    if (block <= 0) {
        // Clearing the list can change the current row, and BlockClicked would then act on a
        // half-built list.
        filling = true;
        list->clear();
        for (int i = 1; i <= linc.Nblock(); ++i)
            list->addItem(Q(BlockEntryText(linc.Block(i))));
        filling = false;
    } else if (block <= linc.Nblock() && block <= list->count()) {
        list->item(block - 1)->setText(Q(BlockEntryText(linc.Block(block))));
    }
}

// An invalid block leaves the combo box empty and disables it together with Clear, so there is
// nothing to edit until a block is selected.
void TFormLink::FillLedChoices(int block) {
    filling = true;
    choices->clear();
    const bool valid = block >= 1 && block <= module.linc.Nblock();
    choices->setEnabled(valid);
    clearButton->setEnabled(valid);
    if (valid) {
        const LedChoices offered = LedChoicesFor(module.linc, block);
        for (const std::u16string &entry : offered.entries)
            choices->addItem(Q(entry));
        choices->setCurrentIndex(offered.selected);
    }
    filling = false;
}

// Block 0, as at the opening, refreshes the choices and counts but stops before the map and the
// canvas.
void TFormLink::RefreshView(int block) {
    if (block > 0)
        FillBlockList(block);
    FillLedChoices(block);
    char text[128];
    std::snprintf(text, sizeof text, "Total Number of LEDs: %i; Number of  Unlinking LEDs: %i.",
                  module.linc.Nblock(), module.linc.CountUnlinked());
    label->setText(QString::fromLatin1(text));
    if (block < 1 || block > module.linc.Nblock())
        return;
    const OBlockLed &b = module.linc.Block(block);
    // A negative search result becomes 0, which the map draws without a highlight.
    map->Highlight(std::max(0, module.dw.FindDwBlock(b.id)));
    module.canvas.selectedElement = module.net.FindById(b.N, 2);
    module.canvas.dirty = true;
    if (redraw)
        redraw();
}

void TFormLink::BlockClicked() {
    if (filling || list->currentRow() < 0)
        return;
    selectedBlock = list->currentRow() + 1;
    RefreshView(selectedBlock);
}

// The link is made from the entry's text, not its index. The refresh runs even when
// LinkBlockToEntry returns false, which sets the combo box back to what the module holds.
void TFormLink::LedChosen(int index) {
    if (filling || index < 0)
        return;
    // Links are saved with the project: each edit counts as a change.
    if (LinkBlockToEntry(module.linc, selectedBlock, choices->itemText(index).toStdU16String()))
        module.IncChanges();
    RefreshView(selectedBlock);
}

void TFormLink::ClearClicked() {
    // N is tested before UnlinkBlock runs; a block whose N is not positive counts as no change.
    if (selectedBlock >= 1 && selectedBlock <= module.linc.Nblock() && module.linc.Block(selectedBlock).N > 0)
        module.IncChanges();
    UnlinkBlock(module.linc, selectedBlock);
    RefreshView(selectedBlock);
}

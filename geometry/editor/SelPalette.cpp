/*
 * Runs the window shared by dialogs that give each list item one choice from a grid. A derived
 * constructor loads its working copy and then calls FillList. A click passes from PaletteBox
 * through CellAt to the derived ChooseCell, and MarkChanged follows if something changed. OK,
 * Close, Esc and the close box all end in CloseDialog, which settles whether WriteBack runs before
 * the dialog finishes.
 */
#include "geometry/editor/SelPalette.h"

#include "foundation/CentWnd.h"
#include "foundation/FDialogs.h"
#include "platform/IniFile.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <string>

// The grid the dialog paints and the user clicks.
class PaletteBox final : public QWidget {
  public:
    PaletteBox(TFormSelPalette &dialog, QWidget *parent) : QWidget(parent), dialog(dialog) {}

  protected:
    // The font is set once before the loop, and the derived PaintCell measures and draws its marks
    // with it.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(8);
        p.setFont(font);
        for (int n = 1; n <= dialog.columns * dialog.rows; ++n) dialog.PaintCell(p, dialog.CellRect(n), n);
    }
    void mousePressEvent(QMouseEvent *event) override {
        // ChooseCell indexes the working copy by the selected row, so a click without a selection
        // has to stop here.
        if (event->button() != Qt::LeftButton || dialog.SelectedItem() < 0) return;
        const int cell = dialog.CellAt(event->position().toPoint());
        // CellAt gives 0 for a click in the gap between cells. ChooseCell gives false for the
        // choice already held, so such a click doesn't enable OK.
        if (cell > 0 && dialog.ChooseCell(cell)) dialog.MarkChanged();
    }

  private:
    TFormSelPalette &dialog;
};

// List items 30 pixels high: the item's square at the left, the text beside it.
class PaletteItemDelegate final : public QStyledItemDelegate {
  public:
    PaletteItemDelegate(const TFormSelPalette &dialog, QObject *parent) : QStyledItemDelegate(parent), dialog(dialog) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // The height also sets the size of the square: 30 - 4 = 26 pixels each way.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 30);
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->fillRect(r, option.palette.base());
        const QRect box(r.left() + 2, r.top() + 2, r.height() - 4, r.height() - 4);
        dialog.PaintSquare(*p, box, index.row());
        p->setPen(Qt::black);
        // A one pixel pen draws the right and bottom edges just outside the rectangle given, so it
        // is made one smaller to keep the frame on the square.
        p->drawRect(box.adjusted(0, 0, -1, -1));
        // With the row starting at x = 0 the square covers 2 to 27, and this part begins at 30.
        const QRect rest(box.right() + 3, r.top(), r.right() - box.right() - 3, r.height());
        // Only the text part is highlighted, so the square shows its true colour or pattern in a
        // selected row too.
        if (selected) p->fillRect(rest, option.palette.highlight());
        p->setPen(selected ? option.palette.highlightedText().color() : QColor(Qt::black));
        p->drawText(rest.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        p->setPen(QColor(128, 128, 128));
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p->restore();
    }

  private:
    const TFormSelPalette &dialog;
};

// Leaves the list empty, because filling and painting it need the derived class, which isn't built
// yet while this runs.
TFormSelPalette::TFormSelPalette(DwgMaterials &document, platform::IniFile &settings, const QString &caption,
                                 const QString &listCaption, const QString &paletteCaption, int columns, int rows,
                                 QWidget *owner)
    : QDialog(owner), document(document), settings(settings), caption(caption), columns(columns), rows(rows) {
    setWindowTitle(caption);
    setModal(true);
    auto *v = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    auto *listGroup = new QGroupBox(listCaption, this);
    auto *lg = new QVBoxLayout(listGroup);
    list = new QListWidget(listGroup);
    list->setItemDelegate(new PaletteItemDelegate(*this, list));
    list->setUniformItemSizes(true);
    list->setStyleSheet(QStringLiteral("QListWidget { background: rgb(192, 220, 192); }"));
    list->setMinimumWidth(200);
    lg->addWidget(list);
    h->addWidget(listGroup);
    paletteGroup = new QGroupBox(paletteCaption, this);
    auto *pg = new QVBoxLayout(paletteGroup);
    paletteBox = new PaletteBox(*this, paletteGroup);
    // Gives each cell at least 52 by 44 pixels, so an 8 by 6 grid asks for 416 by 264.
    paletteBox->setMinimumSize(columns * 52, rows * 44);
    pg->addWidget(paletteBox, 1);
    h->addWidget(paletteGroup, 1);
    v->addLayout(h, 1);

    auto *buttons = new QHBoxLayout;
    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("BitBtnSave"));
    okButton->setDefault(true);
    // Stays disabled until MarkChanged reports a first change.
    okButton->setEnabled(false);
    ok = okButton;
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("BitBtnClose"));
    // The button gets the focus when the dialog opens, and this keeps Enter from pressing it
    // there.
    close->setAutoDefault(false);
    closeButton = close;
    auto *saveDefault = new QPushButton(QStringLiteral("Save As Default"), this);
    saveDefault->setObjectName(QStringLiteral("BitBtnSaveAsDefault"));
    saveDefault->setAutoDefault(false);
    buttons->addWidget(saveDefault);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(close);
    v->addLayout(buttons);

    // The marks in the grid depend on the selected row, so a new row means repainting the grid as
    // well as the list.
    connect(list, &QListWidget::currentRowChanged, this, [this] { RepaintAll(); });
    connect(okButton, &QPushButton::clicked, this, [this] {
        // Set before closing, so that CloseDialog skips its question and writes back.
        confirmed = true;
        CloseDialog();
    });
    connect(close, &QPushButton::clicked, this, [this] { CloseDialog(); });
    connect(saveDefault, &QPushButton::clicked, this, [this] { SaveAsDefault(); });
}

int TFormSelPalette::SelectedItem() const { return list->currentRow(); }

// In a box of 416 by 264 with 8 columns and 6 rows, a cell's share is 52 by 44. Cell 10 is in row
// 1, column 1, so it starts at (54, 46) and measures 48 by 40 after the 2 pixel margin. Pixels
// left over by the division stay empty at the right and bottom.
QRect TFormSelPalette::CellRect(int cell) const {
    const int w = paletteBox->width() / columns, h = paletteBox->height() / rows;
    const int row = (cell - 1) / columns, column = (cell - 1) % columns;
    return QRect(column * w, row * h, w, h).adjusted(2, 2, -2, -2);
}

// Tests the same rectangles that are painted, so a click can't land on a different cell from the
// one seen.
int TFormSelPalette::CellAt(QPoint point) const {
    for (int n = 1; n <= columns * rows; ++n)
        if (CellRect(n).contains(point)) return n;
    return 0;
}

void TFormSelPalette::FillList(const QStringList &texts, const QString &selected) {
    list->clear();
    list->addItems(texts);
    // lastIndexOf gives -1 for an unknown text, and setCurrentRow(-1) means no selection.
    list->setCurrentRow(int(texts.lastIndexOf(selected)));
    changed = false;
    ok->setEnabled(false);
}

// There is no way back: choosing the former value again leaves OK enabled, and closing still asks.
void TFormSelPalette::MarkChanged() {
    changed = true;
    ok->setEnabled(true);
    RepaintAll();
}

void TFormSelPalette::RepaintAll() {
    // The rows are painted on the viewport, so updating the list widget itself would not redraw
    // them.
    list->viewport()->update();
    paletteBox->update();
}

void TFormSelPalette::FrameCell(QPainter &p, const QRect &cell, bool selected) {
    p.save();
    QPen pen(Qt::black);
    if (selected) {
        pen.setStyle(Qt::DotLine);
        p.setBackground(Qt::white);
        // Fills the gaps between the dots with white, so that the frame stays visible on dark
        // cells.
        p.setBackgroundMode(Qt::OpaqueMode);
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(cell.adjusted(0, 0, -1, -1));
    p.restore();
}

void TFormSelPalette::showEvent(QShowEvent *event) {
    // Only the first showing moves the window, so a later one keeps the place the user gave it.
    if (firstShow) {
        if (parentWidget()) CenterWindow(parentWidget(), this);
        // A list with the focus would select its first item when none was given.
        closeButton->setFocus();
    }
    firstShow = false;
    QDialog::showEvent(event);
}

// Esc, the window's close box and "Close" all come here.
void TFormSelPalette::reject() { CloseDialog(); }

// The question comes up only for changes not yet confirmed. Yes confirms them, No drops them, and
// any other answer leaves the dialog open with the working copy intact.
void TFormSelPalette::CloseDialog() {
    if (changed && !confirmed) {
        const int answer = YesNoCancelBox(this, QStringLiteral("Apply changes ?"), caption);
        if (answer == MrYes)
            confirmed = true;
        else if (answer != MrNo)
            return;
    }
    // The document must be written before done(), as the caller goes on once exec() returns.
    if (confirmed) WriteBack();
    // Calls done() and not reject(), which would lead straight back here.
    done(confirmed ? Accepted : Rejected);
}

// Writes to the settings only: the document, the changed state and the open dialog stay as they
// are, and a failure is merely reported.
void TFormSelPalette::SaveAsDefault() {
    if (YesNoBox(this, QStringLiteral("Save colors as default?"), QStringLiteral("Colors")) != MrYes) return;
    std::string error;
    if (!SaveColorDefaults(settings, DefaultColours(), &error))
        ErrorBox(this, QStringLiteral("Colors are not saved: ") + QString::fromStdString(error),
                 QStringLiteral("Colors"));
}

/*
 * Shows the contents of a file as a list and imports the rows the user picks. OpenImport creates
 * the window; its first show queues ReadFile, which fills import.Items, and ShowItems mirrors them
 * into the list row by row. A click on the import button copies selection and options into import,
 * runs it and shows the new marks. Reading and message boxes let other events in, so busy,
 * closeRequested and abandoned decide when the window may close or be freed. openWindow points to
 * the window the free functions act on.
 */
#include "geometry/editor/FImpGeom.h"

#include "foundation/CentWnd.h"
#include "foundation/FDialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString Caption = QStringLiteral("Import");

// Turns null by itself when the window is destroyed; closeEvent and Abandon clear it earlier, so a
// window on its way out is no longer found.
QPointer<TFormImpGeom> openWindow;

// The item's mark is kept in its data; the text is the content alone.
constexpr int MarkRole = Qt::UserRole;

// The mark's small picture: a green tick for imported items, a red cross for errors.
void PaintMark(QPainter &p, const QRect &cell, QChar mark) {
    if (mark != u'I' && mark != u'E') return;
    // For a cell from y 0 with height 13 the centre is 6, so the 11-pixel box runs from 0.5 to
    // 11.5.
    const QRectF box(cell.left() + 2, cell.center().y() - 5.5, 11, 11);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (mark == u'I') {
        p.setPen(QPen(QColor(0, 140, 0), 2));
        p.drawPolyline(QPolygonF({box.topLeft() + QPointF(1, 6), box.topLeft() + QPointF(4, 9),
                                  box.topLeft() + QPointF(10, 2)}));
    } else {
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(box.topLeft() + QPointF(2, 2), box.bottomRight() - QPointF(2, 2));
        p.drawLine(box.topRight() + QPointF(-2, 2), box.bottomLeft() + QPointF(2, -2));
    }
    p.restore();
}

// The list's items: a 20-pixel strip with the mark's picture, grey when selected,
// then the content.
class ImportItemDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect strip(option.rect.left(), option.rect.top(), 20, option.rect.height());
        const QRect text = option.rect.adjusted(20, 0, 0, 0);
        p->fillRect(strip, selected ? QColor(192, 192, 192) : option.palette.base().color());
        p->fillRect(text, selected ? option.palette.highlight() : option.palette.base());
        PaintMark(*p, strip, index.data(MarkRole).toChar());
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        p->setFont(option.font);
        p->drawText(text.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // At least 13 pixels leave room for the 11-pixel mark; a font 10 high gives 13, one 15
        // high gives 16.
        size.setHeight(std::max(13, option.fontMetrics.height() + 1));
        return size;
    }
};

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TFormImpGeom::TFormImpGeom(QWidget *owner, DwgComplete &document, const QString &fileName,
                           platform::IniFile *settings)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), import(document, settings), owner(owner),
      fileName(fileName) {
    setObjectName(QStringLiteral("FormImpGeom"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Import ") + fileName);
    setMinimumSize(484, 100);
    resize(560, 360);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(3);
    listBoxImport = new QListWidget(this);
    listBoxImport->setObjectName(QStringLiteral("ListBoxImport"));
    listBoxImport->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listBoxImport->setItemDelegate(new ImportItemDelegate(listBoxImport));
    listBoxImport->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    // Lets the list take one row's size for all rows; that holds because the delegate's height
    // depends on the font alone.
    listBoxImport->setUniformItemSizes(true);
    outer->addWidget(listBoxImport, 1);

    auto *info = new QHBoxLayout;
    auto *labelInfoSelect = new QLabel(QStringLiteral("Shift or Ctrl + <cursor keys> - line selection"), this);
    labelInfoSelect->setObjectName(QStringLiteral("LabelInfoSelect"));
    labelNLine = new QLabel(this);
    labelNLine->setObjectName(QStringLiteral("LabelNLine"));
    labelNLine->setMinimumWidth(90);
    panelErrors = new QLabel(QStringLiteral("Errors found."), this);
    panelErrors->setObjectName(QStringLiteral("PanelErrors"));
    panelErrors->setAlignment(Qt::AlignCenter);
    panelErrors->setStyleSheet(QStringLiteral("background: rgb(255, 0, 0); color: white; padding: 1px 8px;"));
    panelErrors->hide();
    info->addWidget(labelInfoSelect);
    info->addStretch(1);
    info->addWidget(panelErrors);
    info->addWidget(labelNLine);
    outer->addLayout(info);

    auto *bottom = new QHBoxLayout;
    checkBoxRotate = new QCheckBox(QStringLiteral("Rotate 90 degr."), this);
    checkBoxRotate->setObjectName(QStringLiteral("CheckBoxRotate"));
    checkBoxConvMm = new QCheckBox(QStringLiteral("Convert m into mm"), this);
    checkBoxConvMm->setObjectName(QStringLiteral("CheckBoxConvMm"));
    checkBoxAutoSplit = new QCheckBox(QStringLiteral("Auto splitting"), this);
    checkBoxAutoSplit->setObjectName(QStringLiteral("CheckBoxAutoSplit"));
    checkBoxAutoSplit->setChecked(true);
    labelDeltaSplit = new QLabel(QStringLiteral("DeltaSplit"), this);
    labelDeltaSplit->setObjectName(QStringLiteral("LabelDeltaSplit"));
    editDeltaSplit = new QLineEdit(import.DeltaSplit, this);
    editDeltaSplit->setObjectName(QStringLiteral("EditDeltaSplit"));
    editDeltaSplit->setMaximumWidth(80);
    auto *options = new QVBoxLayout;
    options->addWidget(checkBoxRotate);
    options->addWidget(checkBoxConvMm);
    auto *split = new QHBoxLayout;
    split->addWidget(checkBoxAutoSplit);
    split->addWidget(labelDeltaSplit);
    split->addWidget(editDeltaSplit);
    options->addLayout(split);
    bottom->addLayout(options);
    bottom->addStretch(1);
    bitBtnImport = MakeButton(this, "BitBtnImport", QStringLiteral("Import selected"));
    bitBtnSelectAll = MakeButton(this, "BitBtnSelectAll", QStringLiteral("Select all"));
    bitBtnClose = MakeButton(this, "BitBtnClose", QStringLiteral("Close"));
    bitBtnImport->setEnabled(false);
    bitBtnSelectAll->setEnabled(false);
    bottom->addWidget(bitBtnImport, 0, Qt::AlignBottom);
    bottom->addWidget(bitBtnSelectAll, 0, Qt::AlignBottom);
    bottom->addWidget(bitBtnClose, 0, Qt::AlignBottom);
    outer->addLayout(bottom);

    connect(checkBoxAutoSplit, &QCheckBox::toggled, this, [this] { UpdateSplitEdit(); });
    connect(bitBtnImport, &QPushButton::clicked, this, [this] { ImportSelectedClick(); });
    connect(bitBtnSelectAll, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(bitBtnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(listBoxImport, &QListWidget::currentRowChanged, this, [this] { ShowLineNumber(); });
    openWindow = this;
}

TFormImpGeom::~TFormImpGeom() = default;

void TFormImpGeom::UpdateSplitEdit() {
    labelDeltaSplit->setEnabled(checkBoxAutoSplit->isChecked());
    editDeltaSplit->setEnabled(checkBoxAutoSplit->isChecked());
}

void TFormImpGeom::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!firstShow) return;
    firstShow = false;
    if (owner) CenterWindow(owner, this);
    // The box was ticked before its signal was connected, so the field's state is set here once by
    // hand.
    UpdateSplitEdit();
    // Read once the window is on the screen, so the user sees it fill.
    QMetaObject::invokeMethod(this, [this] { ReadFile(); }, Qt::QueuedConnection);
}

void TFormImpGeom::ReadFile() {
    if (LeftBehind()) return;
    // Set before reading starts, because closeEvent refuses a close while it holds and Abandon
    // then only detaches the window.
    busy = true;
    listBoxImport->clear();
    // The window is not closed while busy, and an owner that goes meanwhile leaves
    // it behind (Abandon), so it outlives every pass through the loop.
    const QString error = import.ReadFile(fileName, [this] {
        // Lets the window repaint and react during the read; the result turns false once the
        // window has been abandoned.
        QCoreApplication::processEvents();
        return !abandoned;
    });
    // After an abandon this call has already set the window for deletion, so nothing more may be
    // done with it.
    if (LeftBehind()) return;
    ShowItems();
    // Any error found blocks the import altogether, as does an empty list.
    const bool good = !import.HasErrors() && !import.Items.empty();
    bitBtnImport->setEnabled(good);
    bitBtnSelectAll->setEnabled(good);
    if (!error.isEmpty()) {
        panelErrors->setVisible(import.HasErrors());
        // The box runs its own event loop, in which the window can be abandoned, hence the second
        // check. Without an owner it belongs to this window.
        ErrorBox(owner ? owner.data() : this, error, Caption);
        if (LeftBehind()) return;
    }
    listBoxImport->setFocus();
    busy = false;
    // A close asked for during the read is carried out now; busy has to be false first or
    // closeEvent would refuse it.
    if (closeRequested) close();
}

void TFormImpGeom::ShowItems() {
    // Refilling would otherwise fire currentRowChanged for passing states, so ShowLineNumber is
    // called once at the end instead.
    const QSignalBlocker blocker(listBoxImport);
    // Rows are rebuilt only when their number changed; with the same number they just get new
    // marks and selection, which keeps the scroll position.
    if (listBoxImport->count() != int(import.Items.size())) {
        listBoxImport->clear();
        for (const ImportItem &item : import.Items) listBoxImport->addItem(item.Content);
    }
    for (int i = 0; i < listBoxImport->count(); ++i) {
        const ImportItem &item = import.Items[std::size_t(i)];
        QListWidgetItem *row = listBoxImport->item(i);
        row->setData(MarkRole, item.Mark);
        row->setSelected(item.Selected);
    }
    // The Current flag moves the current row without changing the selection set just above; a
    // negative CurrentItem leaves the row alone.
    if (import.CurrentItem >= 0)
        listBoxImport->setCurrentRow(import.CurrentItem, QItemSelectionModel::Current);
    listBoxImport->viewport()->update();
    ShowLineNumber();
}

// The reverse of ShowItems: writes the list's selection back to the items, relying on row i
// standing for Items[i].
void TFormImpGeom::TakeSelection() {
    for (int i = 0; i < listBoxImport->count(); ++i)
        import.Items[std::size_t(i)].Selected = listBoxImport->item(i)->isSelected();
}

void TFormImpGeom::ShowLineNumber() {
    const int row = listBoxImport->currentRow();
    labelNLine->setText(row >= 0 ? QStringLiteral("Line ") + QString::number(row + 1) : QString());
}

void TFormImpGeom::ImportSelectedClick() {
    if (busy) return;
    busy = true;
    // Selection and options must be in import before ImportSelected runs, since the call itself
    // passes nothing but the error flag.
    TakeSelection();
    import.Rotate = checkBoxRotate->isChecked();
    import.ConvertMm = checkBoxConvMm->isChecked();
    import.AutoSplit = checkBoxAutoSplit->isChecked();
    import.DeltaSplit = editDeltaSplit->text().trimmed();
    bool errorFound = false;
    const QString message = import.ImportSelected(errorFound);
    ShowItems();
    QWidget *boxOwner = owner ? owner.data() : this;
    if (errorFound) ErrorBox(boxOwner, message, Caption);
    else InfoBox(boxOwner, message, Caption);
    if (LeftBehind()) return;
    busy = false;
    listBoxImport->setFocus();
}

void TFormImpGeom::SelectAllClick() {
    if (busy) return;
    const int scroll = listBoxImport->verticalScrollBar()->value();
    listBoxImport->selectAll();
    listBoxImport->verticalScrollBar()->setValue(scroll);
    listBoxImport->setFocus();
}

void TFormImpGeom::Abandon() {
    if (!busy) {
        close();
        return;
    }
    abandoned = true;
    if (openWindow == this) openWindow = nullptr;
    hide();
    // Cut loose from the owner, whose destruction would otherwise delete this window while
    // ReadFile or a message box is still running in it. LeftBehind frees it later.
    setParent(nullptr, windowFlags());
}

bool TFormImpGeom::LeftBehind() {
    if (!abandoned) return false;
    busy = false;
    // Deletes only once control is back in the event loop, so the calling method can still return;
    // it must do so at once on true.
    deleteLater();
    return true;
}

void TFormImpGeom::RequestClose() {
    if (busy) closeRequested = true;
    else close();
}

// Refuses while busy, because freeing the window would pull it from under the running method. An
// accepted close also stores DeltaSplit for later.
void TFormImpGeom::closeEvent(QCloseEvent *event) {
    if (busy) {
        event->ignore();
        return;
    }
    import.DeltaSplit = editDeltaSplit->text().trimmed();
    import.StoreDeltaSplit();
    openWindow = nullptr;  // closed now, though deleted only later
    event->accept();
}

void OpenImport(QWidget *owner, DwgComplete &document, const QString &fileName, platform::IniFile *settings) {
    if (!QFileInfo::exists(fileName)) {
        ErrorBox(owner, QStringLiteral("File not found."), Caption);
        return;
    }
    auto *window = new TFormImpGeom(owner, document, fileName, settings);
    window->show();
}

TFormImpGeom *ImportWindow() { return openWindow.data(); }

// False as soon as a close is accepted or the window abandoned, even if the object still lives for
// a while.
bool IsImportOpen() { return !openWindow.isNull(); }

void CloseImport() {
    if (openWindow) openWindow->RequestClose();
}

void AbandonImport() {
    // Unlike RequestClose, this does not wait for a running read: the window is hidden and
    // detached at once.
    if (openWindow) openWindow->Abandon();
}

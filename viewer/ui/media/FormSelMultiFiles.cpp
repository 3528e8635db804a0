/*
 * Gathers results files, possibly from several folders, into one list and returns their paths.
 * Each row shows a bare file name but stores the full path without ".cgs"; duplicate checks,
 * sorting and the final result all use the stored path. Every add ends in SortListBox, which
 * rebuilds the list, so an order made with the move buttons lasts only until the next add.
 * InspectScreen follows whatever may change the number of rows, to keep the buttons in step.
 */
#include "viewer/ui/media/FormSelMultiFiles.h"

#include "foundation/FDialogs.h"
#include "viewer/ui/media/FileSeries.h"
#include "viewer/ui/media/FolderBrowser.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace viewer {

namespace {

const char *const Caption = "Open Files";
// Holds the path in the chosen list only. In the browser's list the same role number holds the
// kind of row, and the next one its name.
const int EntryRole = Qt::UserRole;

// Cuts the four characters of the extension, so "led(10).cgs" is listed as "led(10)"; AcceptSelect
// and the tooltips put it back. Unreadable files are not listed.
QStringList ResultsNames(const QString &folder) {
    QStringList names;
    for (const QString &file : QDir(folder).entryList({"*.cgs"}, QDir::Files | QDir::Readable))
        names << file.left(file.size() - 4);
    return names;
}

}  // namespace

TFormSelMultiFiles::TFormSelMultiFiles(const QString &startFolder, QWidget *owner) : QDialog(owner) {
    setObjectName("FormSelMultiFiles");
    setWindowTitle(Caption);
    browser = new FolderBrowser(ResultsNames, QApplication::style()->standardIcon(QStyle::SP_FileIcon), this);
    auto *addFile = new QPushButton("Add File", this);
    addFile->setObjectName("SpeedButtonAddFile");
    auto *addAll = new QPushButton("Add All .cgs Files", this);
    addAll->setObjectName("BitBtnAllSgsFiles");
    chosen = new QListWidget(this);
    chosen->setObjectName("ListBoxSelectedFiles");
    moveUp = new QPushButton("Move file up", this);
    moveUp->setObjectName("SpeedButtonMoveUp");
    moveDown = new QPushButton("Move file down", this);
    moveDown->setObjectName("SpeedButtonMoveDown");
    remove = new QPushButton("Remove", this);
    remove->setObjectName("SpeedButtonDeleteFile");
    open = new QPushButton("Open", this);
    open->setObjectName("BitBtnOpen");
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("BitBtnClose");
    for (QPushButton *b : {addFile, addAll, moveUp, moveDown, remove, open, cancel})
        b->setAutoDefault(false);

    auto *left = new QVBoxLayout;
    left->addWidget(browser, 1);
    auto *adding = new QHBoxLayout;
    adding->addWidget(addFile);
    adding->addWidget(addAll);
    adding->addStretch(1);
    left->addLayout(adding);
    auto *right = new QVBoxLayout;
    right->addWidget(chosen, 1);
    auto *tools = new QHBoxLayout;
    tools->addWidget(moveUp);
    tools->addWidget(moveDown);
    tools->addWidget(remove);
    tools->addStretch(1);
    right->addLayout(tools);
    auto *lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(open);
    bottom->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    browser->entryActivated = [this] { AddCurrentFile(); };
    connect(addFile, &QPushButton::clicked, this, [this] { AddCurrentFile(); });
    connect(addAll, &QPushButton::clicked, this, [this] { AddAllFiles(); });
    connect(moveUp, &QPushButton::clicked, this, [this] { MoveCpFiles(-1); });
    connect(moveDown, &QPushButton::clicked, this, [this] { MoveCpFiles(1); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteFile(); });
    connect(open, &QPushButton::clicked, this, [this] { AcceptSelect(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only the browser's list is filtered, so Enter adds a file there but not from the chosen
    // list.
    browser->List()->installEventFilter(this);
    resize(700, 420);
    browser->SetFolder(startFolder);
    browser->List()->setFocus();
    // The chosen list is still empty, so this disables the move, remove and open buttons.
    InspectScreen();
}

QStringList TFormSelMultiFiles::Entries() const {
    QStringList entries;
    for (int i = 0; i < chosen->count(); ++i)
        entries << chosen->item(i)->data(EntryRole).toString();
    return entries;
}

// Giving the list as parent appends the row. Files of the same name from two folders look alike
// here, and the tooltip with the full path tells them apart.
void TFormSelMultiFiles::Append(const QString &entry) {
    auto *item = new QListWidgetItem(QFileInfo(entry).fileName(), chosen);
    item->setData(EntryRole, entry);
    item->setToolTip(entry + ".cgs");
}

// A file already chosen is selected instead of being added twice. The row set here may change in
// the sort that follows, which restores the selection by path.
void TFormSelMultiFiles::AddCurrentFile() {
    if (browser->SelectedKind() != FolderBrowser::Entry)
        return;
    const QString entry = browser->Folder() + browser->SelectedName();
    const int at = Entries().indexOf(entry);
    if (at >= 0) {
        chosen->setCurrentRow(at);
    } else {
        Append(entry);
        chosen->setCurrentRow(chosen->count() - 1);
    }
    SortListBox();
    InspectScreen();
}

void TFormSelMultiFiles::AddAllFiles() {
    QListWidget *list = browser->List();
    // Taken once before the loop, so it screens out files chosen earlier and not those the loop
    // itself appends.
    const QStringList present = Entries();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == FolderBrowser::Entry) {
            const QString entry = browser->Folder() + list->item(i)->data(Qt::UserRole + 1).toString();
            if (!present.contains(entry))
                Append(entry);
        }
    SortListBox();
    InspectScreen();
}

// Clearing the list deletes its items, so the selected path is saved as text beforehand and looked
// up again in the sorted order. If "c" is selected in the list c, a, the result is a, c with row 1
// selected. Without a selection none is made.
void TFormSelMultiFiles::SortListBox() {
    const QString selected = chosen->currentItem() ? chosen->currentItem()->data(EntryRole).toString() : QString();
    QStringList entries = Entries();
    SortEntries(entries);
    chosen->clear();
    for (const QString &entry : entries)
        Append(entry);
    if (!selected.isEmpty())
        chosen->setCurrentRow(entries.indexOf(selected));
}

// Needs a current row; without one, the press just selects the first.
void TFormSelMultiFiles::MoveCpFiles(int step) {
    const int row = chosen->currentRow();
    if (row < 0) {
        if (chosen->count() > 0)
            chosen->setCurrentRow(0);
        return;
    }
    const int to = row + step;
    if (to < 0 || to >= chosen->count())
        return;
    // Taking the item out and inserting the same one keeps its stored path and tooltip. No sort
    // follows, so the new order is what AcceptSelect reads.
    QListWidgetItem *item = chosen->takeItem(row);
    chosen->insertItem(to, item);
    chosen->setCurrentRow(to);
}

void TFormSelMultiFiles::DeleteFile() {
    const int row = chosen->currentRow();
    if (row < 0)
        return;
    // takeItem hands ownership to the caller, so the item must be deleted here or it leaks.
    // Removing row 2 then selects row 1.
    delete chosen->takeItem(row);
    // The entry before it, or none after the first.
    chosen->setCurrentRow(row - 1);
    InspectScreen();
}

void TFormSelMultiFiles::InspectScreen() {
    const bool any = chosen->count() > 0;
    for (QPushButton *b : {moveUp, moveDown, remove, open})
        b->setEnabled(any);
}

// Returns every listed file, whatever is selected: entries x/a and x/b give "x/a.cgs;x/b.cgs;".
// The result is empty only for an empty list.
void TFormSelMultiFiles::AcceptSelect() {
    result.clear();
    for (const QString &entry : Entries())
        result += entry + ".cgs;";
    if (result.isEmpty()) {
        ErrorBox(this, "No file selected.", Caption);
        return;
    }
    accept();
}

bool TFormSelMultiFiles::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Adding must come first, because it reads the browser's folder and selection, which a
            // change of directory can replace. When a folder is selected, AddCurrentFile returns
            // at once and only the second call matters.
            AddCurrentFile();
            browser->ChangeDirectory();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// An empty string can only mean the dialog was cancelled, since AcceptSelect does not accept an
// empty result.
QString SelectMultiFiles(QWidget *owner, const QString &startFolder) {
    TFormSelMultiFiles dialog(startFolder, owner);
    return dialog.exec() == QDialog::Accepted ? dialog.Result() : QString();
}

}  // namespace viewer

/*
 * Lets the user pick a file series on one side, then tick and order its files on the other. Each
 * selection reported by the browser rebuilds the file list, discarding earlier ticks and moves.
 * AcceptSelect walks that list from top to bottom to build the result, so the row order becomes
 * the path order. Enter pressed in either list or in the dialog itself ends in one method, which
 * picks between browsing and accepting.
 */
#include "viewer/ui/media/FormSelCpFiles.h"

#include "foundation/FDialogs.h"
#include "viewer/ui/media/FileSeries.h"
#include "viewer/ui/media/FolderBrowser.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace viewer {

namespace {
const char *const Caption = "Load Active Regions";
}

TFormSelCpFiles::TFormSelCpFiles(const QString &startFolder, QWidget *owner) : QDialog(owner) {
    setObjectName("FormSelCpFiles");
    setWindowTitle(Caption);
    browser = new FolderBrowser(SeriesInFolder, QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                this);
    files = new QListWidget(this);
    files->setObjectName("CheckListBoxFiles");
    struct Spec {
        const char *name, *text;
    };
    const Spec specs[] = {{"SpeedButtonSelectAll", "Select all"},
                          {"SpeedButtonUnselectAll", "Unselect all"},
                          {"SpeedButtonMoveUp", "Move file up"},
                          {"SpeedButtonMoveDown", "Move file down"},
                          {"BitBtnOpen", "Open"}};
    // The positions carry meaning: 0 to 3 form the tool row and 4 is Open, and the layouts and
    // connections below address the buttons by these numbers.
    for (int i = 0; i < 5; ++i) {
        buttons[i] = new QPushButton(specs[i].text, this);
        buttons[i]->setObjectName(specs[i].name);
    }
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("BitBtnClose");

    auto *tools = new QHBoxLayout;
    for (int i = 0; i < 4; ++i)
        tools->addWidget(buttons[i]);
    tools->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(files, 1);
    right->addLayout(tools);
    auto *lists = new QHBoxLayout;
    lists->addWidget(browser, 1);
    lists->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(buttons[4]);
    bottom->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    // An auto-default button would answer Enter with a click of its own while focused. With this
    // off, the key can reach keyPressEvent.
    for (QPushButton *b : buttons)
        b->setAutoDefault(false);
    cancel->setAutoDefault(false);

    // Set before SetFolder is called below, so a selection reported during that call already fills
    // the file list.
    browser->selectionChanged = [this] { FillCpFiles(); };
    connect(buttons[0], &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(buttons[2], &QPushButton::clicked, this, [this] { MoveCpFiles(-1); });
    connect(buttons[3], &QPushButton::clicked, this, [this] { MoveCpFiles(1); });
    connect(buttons[4], &QPushButton::clicked, this, [this] { AcceptSelect(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    browser->List()->installEventFilter(this);
    files->installEventFilter(this);
    resize(640, 420);
    browser->SetFolder(startFolder);
    browser->List()->setFocus();
}

// Anything but a series entry leaves the list empty, which also disables the five buttons, Open
// among them. Cancel is not in the array and stays usable. New files start ticked, so opening a
// whole series needs no further clicks.
void TFormSelCpFiles::FillCpFiles() {
    files->clear();
    if (browser->SelectedKind() == FolderBrowser::Entry)
        for (const QString &file : SeriesFiles(browser->Folder(), browser->SelectedName())) {
            auto *item = new QListWidgetItem(file, files);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    for (QPushButton *b : buttons)
        b->setEnabled(files->count() > 0);
}

void TFormSelCpFiles::CheckAll(bool checked) {
    for (int i = 0; i < files->count(); ++i)
        files->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Without a current row, the first press only selects the top file. Otherwise the item is taken
// out and put back, which keeps its tick. Of three files, row 1 moved down goes to index 2, the
// end of the shortened list; row 2 moved down would give 3 and is refused.
void TFormSelCpFiles::MoveCpFiles(int step) {
    const int row = files->currentRow();
    if (row < 0) {
        if (files->count() > 0)
            files->setCurrentRow(0);
        return;
    }
    const int to = row + step;
    if (to < 0 || to >= files->count())
        return;
    QListWidgetItem *item = files->takeItem(row);
    files->insertItem(to, item);
    files->setCurrentRow(to);
}

// Folder() is joined to the file name with nothing between, so it has to end in a separator. With
// b and c ticked and a not, the result is b's path, ";", c's path, ";". Clearing first matters
// because the dialog stays open after the error box and this can run again.
void TFormSelCpFiles::AcceptSelect() {
    result.clear();
    for (int i = 0; i < files->count(); ++i)
        if (files->item(i)->checkState() == Qt::Checked)
            result += browser->Folder() + files->item(i)->text() + ";";
    if (result.isEmpty()) {
        ErrorBox(this, "No file selected.", Caption);
        return;
    }
    accept();
}

// An empty file list means no series with files is selected, so Enter goes to the browser to
// change the folder.
void TFormSelCpFiles::Enter() {
    if (files->count() == 0)
        browser->ChangeDirectory();
    else
        AcceptSelect();
}

bool TFormSelCpFiles::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return is the main key and Enter the keypad one. Returning true keeps the list from
        // handling the key as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Enter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Catches Enter when focus is outside the two filtered lists. It is not passed on to QDialog,
// which has its own handling of that key.
void TFormSelCpFiles::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Enter();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString SelectSeriesFiles(QWidget *owner, const QString &startFolder) {
    TFormSelCpFiles dialog(startFolder, owner);
    return dialog.exec() == QDialog::Accepted ? dialog.Result() : QString();
}

}  // namespace viewer

/*
 * Lets the user walk through folders with a places box and a list, and tells the owner about
 * selections through two callbacks. Every change of folder goes through SetFolder, which stores
 * the folder, moves the places box to match and refills the list. The list items carry their kind
 * and name as data, and the selection methods read these back to decide what opening an item
 * means. The folder is kept with a trailing slash, which the prefix tests and the path building
 * here rely on.
 */
#include "viewer/ui/media/FolderBrowser.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QStorageInfo>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace viewer {

namespace {

// The closing slash makes prefix tests compare whole folder names: "/home/a/" is no prefix of
// "/home/ab/", though "/home/a" would be.
QString WithSlash(QString folder) {
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

const int KindRole = Qt::UserRole;
const int NameRole = Qt::UserRole + 1;

}  // namespace

PlacesBox::PlacesBox(QWidget *parent) : QComboBox(parent) {
    setObjectName("ComboBoxDisk");
    Refill();
}

void PlacesBox::Refill() {
    const QString shown = currentText();
    QStringList roots = {"/", WithSlash(QDir::homePath())};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !roots.contains(WithSlash(volume.rootPath())))
            roots << WithSlash(volume.rootPath());
    // Emptying and filling the box changes its current index, so its signals are held back. A root
    // that has gone since the last reading leaves the first item, "/", selected.
    blockSignals(true);
    clear();
    addItems(roots);
    const int again = findText(shown);
    if (again >= 0)
        setCurrentIndex(again);
    blockSignals(false);
}

void PlacesBox::ShowPlaceOf(const QString &folder) {
    // Index 0 is "/", which every absolute folder starts with, so there is always a match. For
    // "/home/a/data/" the root "/home/a/" wins with 8 characters against 1.
    int best = 0;
    for (int i = 0; i < count(); ++i)
        if (folder.startsWith(itemText(i)) && itemText(i).size() > itemText(best).size())
            best = i;
    blockSignals(true);
    setCurrentIndex(best);
    blockSignals(false);
}

void PlacesBox::showPopup() {
    Refill();
    QComboBox::showPopup();
}

FolderBrowser::FolderBrowser(std::function<QStringList(const QString &)> entryList, QIcon icon, QWidget *parent)
    : QWidget(parent), entries(std::move(entryList)), entryIcon(std::move(icon)) {
    places = new PlacesBox(this);
    path = new QLabel(this);
    path->setObjectName("PanelSearchDir");
    path->setFrameShape(QFrame::StyledPanel);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    list = new QListWidget(this);
    list->setObjectName("ListBoxFiles");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(places);
    layout->addWidget(path);
    layout->addWidget(list, 1);
    // QComboBox emits activated only for a choice by the user, so ShowPlaceOf can set the index
    // without leading back into SetFolder.
    connect(places, &QComboBox::activated, this, [this](int index) { SetFolder(places->itemText(index)); });
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        if (selectionChanged)
            selectionChanged();
    });
    connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { Activate(item); });
}

void FolderBrowser::SetFolder(const QString &wanted) {
    QString chosen = WithSlash(QDir::cleanPath(wanted));
    // The test for an empty name is needed because WithSlash would turn it into "/", which exists,
    // and the fallback would not be reached.
    if (wanted.isEmpty() || !QDir(chosen).exists())
        chosen = WithSlash(QDir::currentPath());
    folder = chosen;
    places->ShowPlaceOf(folder);
    Fill();
}

void FolderBrowser::Fill() {
    path->setText(" " + folder);
    // Clearing and filling would report passing selections. The signals stay off until the final
    // row is set, and selectionChanged is then called once by hand, even if the row number is the
    // same as before.
    list->blockSignals(true);
    list->clear();
    const QStyle *style = QApplication::style();
    auto add = [&](int kind, const QString &name, const QIcon &icon) {
        auto *item = new QListWidgetItem(icon, name, list);
        item->setData(KindRole, kind);
        item->setData(NameRole, name);
    };
    if (folder != "/")
        add(ParentItem, "[..]", style->standardIcon(QStyle::SP_FileDialogToParent));
    const QStringList folders =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : folders)
        add(FolderItem, name, style->standardIcon(QStyle::SP_DirIcon));
    // The supplier of entries may be empty, and then the list shows folders only.
    QStringList own = entries ? entries(folder) : QStringList();
    std::sort(own.begin(), own.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &name : own)
        add(Entry, name, entryIcon);
    // The first entry of the dialog's own kind, else the first item.
    int row = list->count() ? 0 : -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(KindRole).toInt() == Entry) {
            row = i;
            break;
        }
    list->setCurrentRow(row);
    list->blockSignals(false);
    if (selectionChanged)
        selectionChanged();
}

int FolderBrowser::SelectedKind() const {
    const QListWidgetItem *item = list->currentItem();
    return item ? item->data(KindRole).toInt() : -1;
}

QString FolderBrowser::SelectedName() const {
    const QListWidgetItem *item = list->currentItem();
    return item ? item->data(NameRole).toString() : QString();
}

bool FolderBrowser::ChangeDirectory() {
    switch (SelectedKind()) {
    case ParentItem: {
        // "/home/a/data/" loses its last slash and is then cut after the one before it, giving
        // "/home/a/". From "/home/" this leaves "/", not an empty name. At "/" there is no parent
        // item, so this case is not reached.
        const QString trimmed = folder.left(folder.size() - 1);
        SetFolder(trimmed.left(trimmed.lastIndexOf('/') + 1));
        return true;
    }
    case FolderItem:
        SetFolder(folder + SelectedName());
        return true;
    default:
        return false;
    }
}

void FolderBrowser::Activate(QListWidgetItem *item) {
    if (!item)
        return;
    if (item->data(KindRole).toInt() == Entry) {
        if (entryActivated)
            entryActivated();
        return;
    }
    // Works on the list's current item, not on the pointer passed in. The refill deletes the
    // list's items, so `item` must not be used after this call.
    ChangeDirectory();
}

}  // namespace viewer

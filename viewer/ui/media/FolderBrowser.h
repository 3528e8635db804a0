#pragma once

#include <QComboBox>
#include <QIcon>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace viewer {

// The places box of the file dialogs: "/", the home folder and the mounted
// volumes, read again each time the box opens.
class PlacesBox : public QComboBox {
  public:
    explicit PlacesBox(QWidget *parent);
    void Refill();
    // Selects the place the folder lies in (the longest matching root).
    void ShowPlaceOf(const QString &folder);

  protected:
    void showPopup() override;
};

// Folder browsing shared by the file dialogs: the places box, the current
// folder, and the folder list of the parent ("[..]", absent at "/"), the
// sub-folders and the dialog's own entries (kind 2: a series, an archive, a
// results file), each group ordered without regard to case. A double click or
// Enter on a folder opens it; on an entry it calls `entryActivated`.
class FolderBrowser : public QWidget {
  public:
    enum Kind { ParentItem = 0, FolderItem = 1, Entry = 2 };

    FolderBrowser(std::function<QStringList(const QString &folder)> entries, QIcon entryIcon, QWidget *parent);

    // Shows the folder (or, when it does not exist, the current directory).
    void SetFolder(const QString &folder);
    // The current folder, ending with "/".
    const QString &Folder() const { return folder; }
    // The list's selected item: its kind (-1 none) and name.
    int SelectedKind() const;
    QString SelectedName() const;
    // Opens the selected folder or the parent; false on an entry or nothing.
    bool ChangeDirectory();
    QListWidget *List() const { return list; }

    std::function<void()> selectionChanged;
    std::function<void()> entryActivated;

  private:
    void Fill();
    void Activate(QListWidgetItem *item);

    std::function<QStringList(const QString &)> entries;
    QIcon entryIcon;
    QString folder;
    PlacesBox *places = nullptr;
    QLabel *path = nullptr;
    QListWidget *list = nullptr;
};

}  // namespace viewer

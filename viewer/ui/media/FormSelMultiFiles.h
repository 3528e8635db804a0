#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

namespace viewer {

class FolderBrowser;

// "Open Files": an ordered list of results files from any folders. Files are
// added one by one or all of a folder at once; after each addition the list is
// ordered by the number in brackets of the file names. Result() holds each
// chosen path (without ".cgs" in the list) + ".cgs;".
class TFormSelMultiFiles : public QDialog {
  public:
    TFormSelMultiFiles(const QString &startFolder, QWidget *owner = nullptr);

    const QString &Result() const { return result; }
    void AddCurrentFile();
    void AddAllFiles();
    void MoveCpFiles(int step);
    void DeleteFile();
    void AcceptSelect();
    void InspectScreen();
    FolderBrowser *Browser() const { return browser; }
    // The chosen entries: folder and name without extension.
    QStringList Entries() const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Orders the entries by their numbers, the selected entry staying selected.
    void SortListBox();
    void Append(const QString &entry);

    FolderBrowser *browser = nullptr;
    QListWidget *chosen = nullptr;
    QPushButton *moveUp = nullptr, *moveDown = nullptr, *remove = nullptr, *open = nullptr;
    QString result;
};

QString SelectMultiFiles(QWidget *owner, const QString &startFolder);

}  // namespace viewer

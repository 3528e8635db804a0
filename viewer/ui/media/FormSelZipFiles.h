#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;

namespace viewer {

class FolderBrowser;

// What was taken from an archive: the extracted file in the work folder
// (empty when nothing was extracted), the archive, and the caption of the
// view: archive + " -> " + member.
struct ArchiveChoice {
    QString extracted;
    QString archive;
    QString displayName;
};

// "ZIP files": browse folders and zip archives, see the members of the
// selected archive and extract the chosen one into the work folder. Only
// members with an allowed extension (";"-separated, ".cgs;.vf") are taken; a
// member whose name would lead outside the work folder is refused.
class TFormSelZipFiles : public QDialog {
  public:
    TFormSelZipFiles(const QString &allowedExtensions, const QString &startFolder, const QString &workFolder,
                     QWidget *owner = nullptr);

    void FillArchiveFiles();
    void AcceptSelect();
    const ArchiveChoice &Choice() const { return choice; }
    FolderBrowser *Browser() const { return browser; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QString allowed;
    QString workFolder;
    FolderBrowser *browser = nullptr;
    QListWidget *members = nullptr;
    QLabel *working = nullptr;
    QPushButton *open = nullptr;
    ArchiveChoice choice;
};

// Shows the dialog modally and returns its choice (nothing extracted when cancelled).
ArchiveChoice OpenFromArchive(QWidget *owner, const QString &allowedExtensions, const QString &startFolder,
                              const QString &workFolder);

}  // namespace viewer

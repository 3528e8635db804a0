#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QListWidget;
class QProgressBar;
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
// member whose name would lead outside the work folder is refused. While a
// member is extracted its progress shows under the members, with "Stop".
class TFormSelZipFiles : public QDialog {
  public:
    TFormSelZipFiles(const QString &allowedExtensions, const QString &startFolder, const QString &workFolder,
                     QWidget *owner = nullptr);

    void FillArchiveFiles();
    void AcceptSelect();
    const ArchiveChoice &Choice() const { return choice; }
    FolderBrowser *Browser() const { return browser; }

    // Esc or closing the window while a member is extracted stops it instead.
    void reject() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // The extraction's progress; false once "Stop" was clicked.
    bool ExtractionGoesOn(std::uint64_t written, std::uint64_t size);
    void SetExtracting(bool extracting);

    QString allowed;
    QString workFolder;
    FolderBrowser *browser = nullptr;
    QListWidget *members = nullptr;
    QLabel *working = nullptr;
    QPushButton *open = nullptr;
    QPushButton *cancel = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *stop = nullptr;
    bool extracting = false;
    bool stopRequested = false;
    std::int32_t progressTick = 0;
    ArchiveChoice choice;
};

// Shows the dialog modally and returns its choice (nothing extracted when cancelled).
ArchiveChoice OpenFromArchive(QWidget *owner, const QString &allowedExtensions, const QString &startFolder,
                              const QString &workFolder);

}  // namespace viewer

/*
 * Lets the user pick one member of a zip archive and extracts it into the work folder. A selection
 * in the folder browser makes FillArchiveFiles list the members; AcceptSelect checks the
 * extension, extracts and fills the choice that OpenFromArchive returns. The extraction runs
 * inside AcceptSelect, and its callback ExtractionGoesOn processes pending events, so "Stop" or
 * Esc can set stopRequested, which ends the extraction through the callback's return value.
 * SetExtracting is called before and after to switch the controls.
 */
#include "viewer/ui/media/FormSelZipFiles.h"

#include "foundation/FDialogs.h"
#include "viewer/media/ZipArchive.h"
#include "viewer/model/Utils.h"
#include "viewer/ui/media/FolderBrowser.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace viewer {

namespace {

const char *const Caption = "ZIP files";

QStringList Archives(const QString &folder) {
    return QDir(folder).entryList({"*.zip"}, QDir::Files | QDir::Readable);
}

}  // namespace

// The work folder is kept with a closing slash: "/tmp/w" becomes "/tmp/w/", and "/tmp/w/" stays as
// it is.
TFormSelZipFiles::TFormSelZipFiles(const QString &allowedExtensions, const QString &startFolder,
                                   const QString &work, QWidget *owner)
    : QDialog(owner), allowed(allowedExtensions), workFolder(work.endsWith('/') ? work : work + "/") {
    setObjectName("FormSelZipFiles");
    setWindowTitle(Caption);
    browser = new FolderBrowser(Archives, QApplication::style()->standardIcon(QStyle::SP_DriveFDIcon), this);
    members = new QListWidget(this);
    members->setObjectName("ListBoxArchive");
    working = new QLabel("Working...", this);
    working->setObjectName("PanelWorking");
    working->hide();
    open = new QPushButton("Open", this);
    open->setObjectName("BitBtnOpen");
    cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("BitBtnClose");
    // With auto-default on, a QDialog would let Enter press one of these buttons; here eventFilter
    // decides what Enter does in the lists.
    open->setAutoDefault(false);
    cancel->setAutoDefault(false);
    progress = new QProgressBar(this);
    progress->setObjectName("ProgressExtract");
    progress->setRange(0, 100);
    progress->hide();
    stop = new QPushButton("Stop", this);
    stop->setObjectName("BitBtnStop");
    stop->setAutoDefault(false);
    stop->hide();

    auto *extractRow = new QHBoxLayout;
    extractRow->addWidget(progress, 1);
    extractRow->addWidget(stop);
    auto *right = new QVBoxLayout;
    right->addWidget(members, 1);
    right->addWidget(working);
    right->addLayout(extractRow);
    auto *lists = new QHBoxLayout;
    lists->addWidget(browser, 1);
    lists->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(open);
    bottom->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    // Assigned before SetFolder below, so a selection change reported from there already fills the
    // member list.
    browser->selectionChanged = [this] { FillArchiveFiles(); };
    connect(members, &QListWidget::itemDoubleClicked, this, [this] { AcceptSelect(); });
    connect(open, &QPushButton::clicked, this, [this] { AcceptSelect(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(stop, &QPushButton::clicked, this, [this] { stopRequested = true; });
    browser->List()->installEventFilter(this);
    members->installEventFilter(this);
    resize(640, 420);
    browser->SetFolder(startFolder);
    browser->List()->setFocus();
}

// Rebuilds the member list for the browser's selection. Anything but an archive entry leaves it
// empty and "Open" disabled; a listing error is shown, yet members delivered along with it are
// still listed.
void TFormSelZipFiles::FillArchiveFiles() {
    members->clear();
    if (browser->SelectedKind() == FolderBrowser::Entry) {
        working->show();
        const ZipListing listing = ListZipMembers((browser->Folder() + browser->SelectedName()).toStdString());
        working->hide();
        if (!listing.error.empty())
            ErrorBox(this, QString::fromStdString(listing.error), Caption);
        for (const std::string &member : listing.members)
            members->addItem(QString::fromStdString(member));
    }
    if (members->count() > 0)
        members->setCurrentRow(0);
    open->setEnabled(members->count() > 0);
}

// The choice is cleared first, so a missing item, a refused extension, a stop or an error leaves
// it empty and the dialog open.
void TFormSelZipFiles::AcceptSelect() {
    choice = {};
    const QListWidgetItem *item = members->currentItem();
    if (!item)
        return;
    const std::string member = item->text().toStdString();
    if (!HasAllowedExtension(member, allowed.toStdString())) {
        ErrorBox(this, InvalidExtensionText, Caption);
        return;
    }
    const QString archive = browser->Folder() + browser->SelectedName();
    SetExtracting(true);
    const ZipExtraction extraction =
        ExtractZipMember(archive.toStdString(), member, workFolder.toStdString(),
                         [this](std::uint64_t written, std::uint64_t size) { return ExtractionGoesOn(written, size); });
    // Runs before the result is looked at, so the controls come back after success, stop and error
    // alike. It also clears stopRequested, which is why the stop is read from the extraction
    // result.
    SetExtracting(false);
    if (extraction.stopped)
        return;
    if (!extraction.error.empty()) {
        ErrorBox(this, QString::fromStdString(extraction.error), Caption);
        return;
    }
    choice = {QString::fromStdString(extraction.path), archive,
              QString::fromStdString(ZipDisplayName(archive.toStdString(), member))};
    accept();
}

// The "Cancel" button and Esc both arrive here, as the call is virtual. During an extraction only
// the flag is set and the dialog stays open; a later call closes it.
void TFormSelZipFiles::reject() {
    if (extracting)
        stopRequested = true;
    else
        QDialog::reject();
}

void TFormSelZipFiles::SetExtracting(bool on) {
    extracting = on;
    stopRequested = false;
    progressTick = 0;
    working->setText(on ? "Extracting file..." : "Working...");
    working->setVisible(on);
    progress->setValue(0);
    progress->setVisible(on);
    stop->setVisible(on);
    // Only "Stop" answers while the member is written.
    browser->setEnabled(!on);
    members->setEnabled(!on);
    open->setEnabled(!on && members->count() > 0);
    cancel->setEnabled(!on);
    if (on)
        stop->setFocus();
}

bool TFormSelZipFiles::ExtractionGoesOn(std::uint64_t written, std::uint64_t size) {
    // The window is kept alive every 100 ms, and at once the first time.
    if (progressTick == 0 || TicksPassed(progressTick, 100)) {
        // Setting the lowest bit keeps the tick from being 0, the mark for the first call: 0
        // becomes 1, 2000 becomes 2001.
        progressTick = GetTicks() | 1;
        // A size of 0 skips the division. 300 of 1200 bytes gives 25; more written than announced
        // stays at 100.
        if (size > 0)
            progress->setValue(int(std::min<std::uint64_t>(100, written * 100 / size)));
        QCoreApplication::processEvents();
    }
    return !stopRequested;
}

// Enter in the folder list first tries to change directory; if ChangeDirectory returns false, or
// the key came from the member list, it accepts. Returning true keeps the key from being handled a
// second time.
bool TFormSelZipFiles::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == browser->List() && browser->ChangeDirectory())
                return true;
            AcceptSelect();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

ArchiveChoice OpenFromArchive(QWidget *owner, const QString &allowedExtensions, const QString &startFolder,
                              const QString &workFolder) {
    TFormSelZipFiles dialog(allowedExtensions, startFolder, workFolder, owner);
    return dialog.exec() == QDialog::Accepted ? dialog.Choice() : ArchiveChoice();
}

}  // namespace viewer

#include "viewer/ui/media/FormSelZipFiles.h"

#include "foundation/FDialogs.h"
#include "viewer/media/ZipArchive.h"
#include "viewer/ui/media/FolderBrowser.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace viewer {

namespace {

const char *const Caption = "ZIP files";

QStringList Archives(const QString &folder) {
    return QDir(folder).entryList({"*.zip"}, QDir::Files | QDir::Readable);
}

}  // namespace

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
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("BitBtnClose");
    open->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto *right = new QVBoxLayout;
    right->addWidget(members, 1);
    right->addWidget(working);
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

    browser->selectionChanged = [this] { FillArchiveFiles(); };
    connect(members, &QListWidget::itemDoubleClicked, this, [this] { AcceptSelect(); });
    connect(open, &QPushButton::clicked, this, [this] { AcceptSelect(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    browser->List()->installEventFilter(this);
    members->installEventFilter(this);
    resize(640, 420);
    browser->SetFolder(startFolder);
    browser->List()->setFocus();
}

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
    const ZipExtraction extraction = ExtractZipMember(archive.toStdString(), member, workFolder.toStdString());
    if (!extraction.error.empty()) {
        ErrorBox(this, QString::fromStdString(extraction.error), Caption);
        return;
    }
    choice = {QString::fromStdString(extraction.path), archive,
              QString::fromStdString(ZipDisplayName(archive.toStdString(), member))};
    accept();
}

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

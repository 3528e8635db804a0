#include "viewer/ui/frames/CommonDialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace viewer {

namespace {

CommonDialogService platformDialogs;
CommonDialogService *installed = nullptr;

}  // namespace

QString CommonDialogService::OpenFileName(QWidget *owner, const QString &title,
                                          const QString &proposed, const QString &filter) {
    return QFileDialog::getOpenFileName(owner, title, proposed, filter);
}

QString CommonDialogService::SaveFileName(QWidget *owner, const QString &title,
                                          const QString &proposed, const QString &filter) {
    return QFileDialog::getSaveFileName(owner, title, proposed, filter);
}

bool CommonDialogService::ChooseFont(QWidget *owner, QFont &font) {
    bool accepted = false;
    const QFont chosen = QFontDialog::getFont(&accepted, font, owner, "Font");
    if (accepted)
        font = chosen;
    return accepted;
}

bool CommonDialogService::SetUpPrinter(QWidget *owner, QPrinter &printer) {
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

CommonDialogService *SetCommonDialogService(CommonDialogService *service) {
    CommonDialogService *previous = installed;
    installed = service;
    return previous;
}

CommonDialogService &CommonDialogs() { return installed != nullptr ? *installed : platformDialogs; }

}  // namespace viewer

#include "viewer/ui/frames/CommonDialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

namespace viewer {

namespace {

CommonDialogService platformDialogs;
CommonDialogService *installed = nullptr;

}  // namespace

QString CommonDialogService::OpenFileName(QWidget *owner, const QString &title,
                                          const QString &proposed, const QString &filter) {
    return QFileDialog::getOpenFileName(owner, title, proposed, filter);
}

QString FilterSuffix(const QString &filter) {
    static const QRegularExpression pattern(R"(\*\.([A-Za-z0-9_]+))");
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString CommonDialogService::SaveFileName(QWidget *owner, const QString &title,
                                          const QString &proposed, const QString &filter) {
    // The extension goes onto a bare name inside the dialog, before it asks
    // whether to replace an existing file: added afterwards, "table" would
    // overwrite "table.txt" unasked. The platform's own dialogs ask about the
    // name as typed, so Qt's dialog is used.
    QFileDialog dialog(owner, title, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(FilterSuffix(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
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

/*
 * Asks for a save name through an installed procedure or, when none is set, through Qt's file
 * dialog.
 */
#include "viewer/ui/media/SaveNameAsk.h"

#include <QFileDialog>

namespace viewer {

namespace {

SaveNameProc &Installed() {
    static SaveNameProc proc;
    return proc;
}

}  // namespace

QString AskSaveName(QWidget *owner, const QString &title, const QString &proposed, const QString &filter) {
    if (Installed())
        return Installed()(owner, title, proposed, filter);
    return QFileDialog::getSaveFileName(owner, title, proposed, filter);
}

SaveNameProc SetSaveNameProc(SaveNameProc proc) {
    // Moving leaves the stored procedure unspecified, so the next line must assign it.
    SaveNameProc previous = std::move(Installed());
    Installed() = std::move(proc);
    return previous;
}

}  // namespace viewer

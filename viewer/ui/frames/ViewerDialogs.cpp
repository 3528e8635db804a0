/*
 * Shows the viewer's boxes as local objects: each runs its own modal loop through exec and is read
 * afterwards, so no dialog outlives its call. The self-closing note and the one-line input go to a
 * temporary suite service instead.
 */
#include "viewer/ui/frames/ViewerDialogs.h"

#include "foundation/FormDialog.h"
#include "viewer/ui/frames/FDialFree.h"
#include "viewer/ui/frames/FDialogs.h"
#include "viewer/ui/frames/InfoText.h"

#include <QApplication>

namespace viewer {

int ViewerDialogService::ShowDialogBox(QWidget *owner, int kind, const QString &text,
                                       const QString &caption) {
    if (kind == DlgNote) {
        QtDialogService suite;
        return suite.ShowDialogBox(owner, kind, text, caption);
    }
    // Callers pass the suite's kinds, while the box takes the viewer's, so the number is
    // translated here.
    TFormDialog box(owner, ViewerKindOf(kind), text, caption);
    box.exec();
    // Handles the events still pending once the box has closed before the caller goes on.
    QApplication::processEvents();
    return box.Result();
}

bool ViewerDialogService::InputText(QWidget *owner, const QString &caption,
                                    const QString &prompt, QString &text) {
    QtDialogService suite;
    return suite.InputText(owner, caption, prompt, text);
}

int ViewerDialogService::AskWithButtons(QWidget *owner, const QString &text,
                                        const QStringList &buttons, int defaultButton,
                                        const QString &caption) {
    TFormDialogFree box(owner, text, buttons, defaultButton, caption);
    box.exec();
    return box.Result();
}

void ViewerDialogService::ShowInfoText(QWidget *owner, const QString &positionKey,
                                       const QString &caption, const QString &text) {
    TFormInfoText window(owner, settings, positionKey, caption, text);
    window.exec();
}

void InstallViewerDialogs(platform::IniFile *settings) {
    // Built on the first call and reused after it; a second call only swaps the settings pointer.
    static ViewerDialogService service;
    service.SetSettings(settings);
    SetDialogService(&service);
}

}  // namespace viewer

/*
 * Gives the tool windows a common life cycle. Construction enters the window in the pop-up table
 * and destruction takes it out; the first show restores its place and an accepted close saves it,
 * both under the section name given at construction.
 */
#include "viewer/ui/tools/ToolForm.h"

#include "viewer/model/VvComplete.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/WndPos.h"

#include <QCloseEvent>

namespace viewer {

ToolForm::ToolForm(ViewComplete &view, std::function<void()> redraw, const char *section,
                   QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), view(view),
      redraw(std::move(redraw)), section(section) {
    setAttribute(Qt::WA_DeleteOnClose);
    RegisterPopUp(true, this);
}

ToolForm::~ToolForm() { UnregisterPopUp(this); }

bool ToolForm::CanClose() const { return !view.IsBusy(); }

void ToolForm::showEvent(QShowEvent *event) {
    // Later shows skip this, so a hidden window comes back where the user left it.
    if (!firstShowDone) {
        firstShowDone = true;
        RestoreWindowPos(this, section);
        FirstShow();
    }
    QWidget::showEvent(event);
}

// A refused close changes nothing. An accepted one runs Closing first, so whatever a derived
// window does to its bounds there is included in the save.
void ToolForm::closeEvent(QCloseEvent *event) {
    if (!CanClose()) {
        event->ignore();
        return;
    }
    Closing();
    SaveWindowPos(this, section);
    event->accept();
}

void ToolForm::RedrawView() {
    if (redraw)
        redraw();
    else
        view.Redraw();
}

platform::IniFile *ToolForm::Settings() const { return &FieldscopeIni(); }

}  // namespace viewer

/*
 * Runs the life of a library's single form and turns the host's raw pointers and numbers into Qt
 * calls on it. Calls made while no form is open do nothing, or return an empty text or zero.
 * Returned texts share one buffer, so each replaces the one before.
 */
#include "block_params/EpModule.h"

#include "block_params/ParamText.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString Copy(const char16_t *text) { return text ? QString::fromUtf16(text) : QString(); }

int Pixels(std::int32_t value) { return std::clamp<std::int32_t>(value, 0, QWIDGETSIZE_MAX); }

}  // namespace

EpModule::EpModule(FormFactory makeForm, const char *compilerDate)
    : makeForm(makeForm), version(BuildDateText(compilerDate)) {}

EpModule::~EpModule() {
    // A host that unloads the library without EpClose: the form's code goes with it.
    if (form && QCoreApplication::instance())
        delete form.data();
}

void EpModule::Open(void *applicationWindow, void *parentWindow) {
    if (form)
        Close();
    this->applicationWindow = static_cast<QWidget *>(applicationWindow);
    form = makeForm();
    auto *parent = static_cast<QWidget *>(parentWindow);
    // Taken before reparenting and applied again afterwards; setParent also hides the widget,
    // hence the show() at the end.
    const QSize size = form->size();
    if (parent)
        form->setParent(parent, Qt::Widget);
    form->setGeometry(0, 0, size.width(), size.height());
    form->show();
}

void EpModule::Close() {
    if (!form)
        return;
    // Must come before close(), since closeEvent ignores the request until this is set.
    form->AllowClose();
    form->close();
    delete form.data();
}

void EpModule::SetMode(std::int32_t mode, std::int32_t *width, std::int32_t *height) {
    if (!form)
        return;
    int w = form->width(), h = form->height();
    if (form->SetBlockOrBoundsMode(mode, w, h)) {
        if (width)
            *width = w;
        if (height)
            *height = h;
    }
    // When the mode has no page, the caller's own numbers still size the form: 300 by 200 passed
    // in gives 300 by 200, and -5 becomes 0. A null pointer falls back to the form's value.
    form->setGeometry(0, 0, Pixels(width ? *width : w), Pixels(height ? *height : h));
}

void EpModule::DisplayParam(const char16_t *text) {
    if (!form)
        return;
    form->DisplayParam(Copy(text));
    form->show();
}

void EpModule::Enable(std::int32_t flag) {
    // Only the low byte counts: 0x100 disables, 0x101 enables.
    if (form)
        form->Enable((flag & 0xFF) != 0);
}

const char16_t *EpModule::GetParam() { return Result(form ? form->GetParam() : QString()); }

const char16_t *EpModule::FormatParam(const char16_t *text) { return Result(Copy(text)); }

std::int32_t EpModule::NChanges() const { return form ? form->NChanges() : 0; }

const char16_t *EpModule::Version() { return Result(version); }

// Keeps the text in a member so the pointer outlives the call.
const char16_t *EpModule::Result(const QString &text) {
    result = text.toStdU16String();
    return result.c_str();
}

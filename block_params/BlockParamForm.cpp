#include "block_params/BlockParamForm.h"

#include <QCloseEvent>

BlockParamForm::BlockParamForm() : QWidget(nullptr, Qt::FramelessWindowHint) {}

void BlockParamForm::closeEvent(QCloseEvent *event) {
    // The host's dialog owns the form's lifetime: only the library's close may end it.
    if (canClose)
        event->accept();
    else
        event->ignore();
}

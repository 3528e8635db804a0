/*
 * Shows a measurement text in a small tool window sized to that text. An empty text hides the
 * window, and so does a close by the user, after the callback has been told; closeEvent lets a
 * close through once CloseForGood has raised its flag.
 */
#include "geometry/editor/FMeasure.h"

#include <QCloseEvent>
#include <QLabel>

TFormMeasure::TFormMeasure(QWidget *page) : QWidget(page, Qt::Tool) {
    setObjectName(QStringLiteral("FormMeasure"));
    setWindowTitle(QStringLiteral("Measure"));
    move(100, 100);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("LabelMeasure"));
    label->move(4, 2);
}

void TFormMeasure::DisplayMeasureInfo(const QString &text) {
    if (text.isEmpty()) {
        hide();
        return;
    }
    // The text breaks its lines with CR, which a label does not take as a break.
    label->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // The label takes its new size first, because the window is measured from it.
    label->adjustSize();
    resize(label->width() + 8, label->height() + 4);
    show();
}

void TFormMeasure::CloseForGood() {
    closingAllowed = true;
    close();
}

void TFormMeasure::closeEvent(QCloseEvent *event) {
    if (closingAllowed) {
        QWidget::closeEvent(event);
        return;
    }
    if (UserClosed) UserClosed();
    event->ignore();
    hide();
}

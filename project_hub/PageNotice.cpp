/*
 * Puts a message label into a page's window and finds it again by its object name, so a repeated
 * call changes the text instead of stacking labels.
 */
#include "project_hub/PageNotice.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace hub {

void ShowPageNotice(void *pageWindow, const std::string &text) {
    auto *page = static_cast<QWidget *>(pageWindow);
    if (!page)
        return;
    auto *label = page->findChild<QLabel *>("LabelPageNotice", Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(page);
        label->setObjectName("LabelPageNotice");
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A page that already has a layout keeps it, and the label goes in after its other items.
        if (!page->layout())
            new QVBoxLayout(page);
        page->layout()->addWidget(label);
    }
    label->setText(QString::fromStdString(text));
    label->show();
}

}  // namespace hub

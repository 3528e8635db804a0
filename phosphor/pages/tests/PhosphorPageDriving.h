// Driving the phosphor pages as a user does, shared by their casedeck tests.
#pragma once

#include "apps/casedeck/tests/PageDriving.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

// Answers the next modal name input of the phosphor pages with the text.
[[maybe_unused]] void AnswerNameInput(const QString &name) {
    QTimer::singleShot(0, [name] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>("EditName")->setText(name);
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
    });
}

void Navigate(QWidget *page, const char *list, int row) {
    auto *widget = shell_testing::Find<QListWidget>(page, list);
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(widget->item(row)).center());
}

}  // namespace

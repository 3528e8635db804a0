/*
 * Answers the temperature dialog once with each button and checks that both answers carry the
 * typed 315, not the initial 300 or the 320 set by code; only the Run flag and the dialog result
 * differ.
 */
#include "circuit/ui/FormSolver.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

TEST(FormSolver, ButtonsAnswerWithTheTypedTemperature) {
    for (const bool ok : {true, false}) {
        TFormSolver form;
        EXPECT_EQ(form.windowTitle(), "Solver");
        auto *edit = form.findChild<QLineEdit *>("EditTemperature");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "300");
        form.SetTemperatureText(u"320");
        edit->setText("315");
        QTest::mouseClick(form.findChild<QPushButton *>(ok ? "BitBtn3" : "BitBtn1"), Qt::LeftButton);
        EXPECT_EQ(form.Answer(), ok ? u"315;Run=Y;" : u"315;Run=N;");
        EXPECT_EQ(form.result(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
}

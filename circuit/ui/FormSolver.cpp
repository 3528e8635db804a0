/*
 * Asks for the run temperature and returns it as a settings string that also says whether to run.
 * The text is passed on as typed, without a check here. OK, Cancel and Esc each leave an answer,
 * which AskRunSettingsModal reads once the modal dialog has ended.
 */
#include "circuit/ui/FormSolver.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormSolver::TFormSolver(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSolver"));
    setWindowTitle(QStringLiteral("Solver"));
    edit = new QLineEdit(QStringLiteral("300"), this);
    edit->setObjectName(QStringLiteral("EditTemperature"));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BitBtn3"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("BitBtn1"));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Temperature, K:"), edit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] { Finish(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { Finish(false); });
    // Esc and the window's close button count as Cancel.
    connect(this, &QDialog::rejected, this, [this] {
        // Cancel has already stored its answer in Finish; an empty one means the dialog was
        // dismissed another way.
        if (answer.empty())
            answer = edit->text().toStdU16String() + u";Run=N;";
    });
}

void TFormSolver::SetTemperatureText(const std::u16string &text) { edit->setText(QString::fromStdU16String(text)); }

void TFormSolver::Finish(bool run) {
    // The answer is set before reject, whose signal runs the handler that tests it. With 300 in
    // the edit, OK gives 300;Run=Y; and Cancel 300;Run=N;.
    answer = edit->text().toStdU16String() + (run ? u";Run=Y;" : u";Run=N;");
    if (run)
        accept();
    else
        reject();
}

std::u16string AskRunSettingsModal(QWidget *parent, const std::u16string &temperatureText) {
    TFormSolver form(parent);
    form.SetTemperatureText(temperatureText);
    form.exec();
    return form.Answer().empty() ? temperatureText + u";Run=N;" : form.Answer();
}

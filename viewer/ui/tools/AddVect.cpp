/*
 * Lets the user pick the x and y components of a new vector and returns the two names; adding the
 * pair to the view is left to the caller. ShowAddVector runs the dialog modally, and its Ok button
 * accepts only when CheckPair finds nothing wrong. Both combo boxes are filled from one list in
 * the same order, which is why CheckPair can compare their indexes.
 */
#include "viewer/ui/tools/AddVect.h"

#include "foundation/CentWnd.h"
#include "foundation/FDialogs.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace viewer {

TFormAddVector::TFormAddVector(ViewComplete &view, QWidget *parent) : QDialog(parent), view(view) {
    setObjectName("FormAddVector");
    setWindowTitle("Add Vector");
    QStringList names;
    // The names come as one text with a name on each line, and blank lines are skipped. What
    // LeadingName returns for each is what the user sees, what Vx and Vy return and what is looked
    // up among the existing pairs.
    for (const QString &name : QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts))
        names << QString::fromStdString(LeadingName(name.toStdString()));
    // Added last, so the lists have an entry even when the view shows no variables.
    names << "Null";
    comboVar1 = new QComboBox(this);
    comboVar1->setObjectName("ComboBoxVar1");
    comboVar1->addItems(names);
    comboVar2 = new QComboBox(this);
    comboVar2->setObjectName("ComboBoxVar2");
    comboVar2->addItems(names);
    auto *ok = new QPushButton("Ok", this);
    ok->setObjectName("BitBtnOk");
    ok->setDefault(true);
    auto *close = new QPushButton("Close", this);
    close->setObjectName("BitBtnClose");
    auto *form = new QFormLayout;
    form->addRow("Vx", comboVar1);
    form->addRow("Vy", comboVar2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, [this] {
        if (CheckPair())
            accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TFormAddVector::Vx() const { return comboVar1->currentText().toStdString(); }
std::string TFormAddVector::Vy() const { return comboVar2->currentText().toStdString(); }

// The first failing test of the chain gives the message; an empty message means the pair is
// accepted.
bool TFormAddVector::CheckPair() {
    QString message;
    if (comboVar1->currentIndex() < 0)
        message = "Variable for X-component not selected.";
    else if (comboVar2->currentIndex() < 0)
        message = "Variable for Y-component not selected.";
    else if (comboVar1->currentIndex() == comboVar2->currentIndex())
        message = "\"Vx\" and \"Vy\" are the same variables.";
    else if (view.VectorPairExists(Vx(), Vy()))
        message = "This vector already exists.";
    // This stands outside the chain on purpose of order: choosing "Null" twice has already set the
    // message about equal variables, and this more exact one replaces it.
    if (ViewParam::IsNullName(Vx()) && ViewParam::IsNullName(Vy()))
        message = "Botn values \"Null\" are not allowed.";
    if (message.isEmpty())
        return true;
    ErrorBox(this, message, "Vectors");
    return false;
}

// On cancel the function returns false and leaves vx and vy as the caller set them.
bool ShowAddVector(ViewComplete &view, QWidget *owner, std::string &vx, std::string &vy) {
    TFormAddVector form(view, owner);
    form.adjustSize();
    CenterWindow(owner, &form);
    if (form.exec() != QDialog::Accepted)
        return false;
    vx = form.Vx();
    vy = form.Vy();
    return true;
}

}  // namespace viewer

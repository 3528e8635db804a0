/*
 * Lets the user edit a chart's settings text in a modal dialog. Fill spreads the text over check
 * boxes and fields, and Store builds it anew from them. Apply closes the dialog only when
 * ChartSettingsRefusal has nothing to say about the result, and RunChartSettings touches the
 * caller's text only after that. The four bounds share one index order between the key tables and
 * the widgets.
 */
#include "phosphor/pages/FormChartSett.h"

#include "phosphor/pages/ChartHelpers.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Wstring.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both tables follow the order of bounds: X minimum, X maximum, Y minimum, Y maximum. AxisGroup
// fills bounds in that order, so a change here must be made there too, or a number lands under
// another bound's key.
const char16_t *const AutoKeys[4] = {u"XMinAuto", u"XMaxAuto", u"YMinAuto", u"YMaxAuto"};
const char16_t *const BoundKeys[4] = {u"XMin", u"XMax", u"YMin", u"YMax"};

// A missing key counts as no, and so does any value other than a capital "Y".
bool IsYes(const Wstring_base &text, const char16_t *key) {
    std::u16string value;
    return text.GetParam(key, value) && value == u"Y";
}

QString Param(const Wstring_base &text, const char16_t *key) {
    std::u16string value;
    text.GetParam(key, value);
    return QString::fromStdU16String(value);
}

} // namespace

TFormChartSett::TFormChartSett(QWidget *owner) : QDialog(owner) {
    setObjectName("FormChartSett");
    setWindowTitle("FormChartSett");
    auto *axes = new QHBoxLayout;
    axes->addWidget(AxisGroup("X Axis", "X"));
    axes->addWidget(AxisGroup("Y Axis", "Y"));
    auto *apply = new QPushButton("Apply", this);
    apply->setObjectName("BitBtnApply");
    apply->setDefault(true);
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("BitBtnCancel");
    // Settings the chart could not take are refused here, naming the bound,
    // rather than dropped when the chart is drawn.
    connect(apply, &QPushButton::clicked, this, [this] {
        // The check works on a scratch text, so a refused Apply leaves the dialog open with the
        // entries as typed and the caller's text unchanged.
        Wstring text;
        Store(text);
        const std::u16string refusal = ChartSettingsRefusal(text);
        if (refusal.empty())
            accept();
        else
            ModuleDialogLib().Exclamation(refusal.c_str(), u"Chart Settings");
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(axes);
    layout->addLayout(buttons);
}

QWidget *TFormChartSett::AxisGroup(const QString &title, const QString &axis) {
    auto *group = new QGroupBox(title, this);
    group->setObjectName("GroupBox" + axis + "Axis");
    auto *log = new QCheckBox("Logarithmic", group);
    log->setObjectName("CheckBox" + axis + "Log");
    (axis == "X" ? xLog : yLog) = log;
    // X takes bounds 0 and 1, Y takes 2 and 3: for "Y" first is 2, so the maximum goes to
    // bounds[3].
    const int first = axis == "X" ? 0 : 2;
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(log);
    layout->addWidget(BoundGroup("Minimum", axis + "Min", "Min:", bounds[first]));
    layout->addWidget(BoundGroup("Maximum", axis + "Max", "Max:", bounds[first + 1]));
    return group;
}

QWidget *TFormChartSett::BoundGroup(const QString &title, const QString &name, const QString &caption,
                                    Bound &bound) {
    auto *group = new QGroupBox(title, this);
    group->setObjectName("GroupBox" + name);
    bound.automatic = new QCheckBox("  Automatic", group);
    bound.automatic->setObjectName("CheckBox" + name + "Auto");
    bound.label = new QLabel(caption, group);
    bound.label->setObjectName("Label" + name);
    bound.field = new QLineEdit(group);
    bound.field->setObjectName("Edit" + name);
    auto *layout = new QFormLayout(group);
    layout->addRow(bound.automatic);
    layout->addRow(bound.label, bound.field);
    // The field keeps its place while hidden, so the dialog does not jump.
    for (QWidget *w : {static_cast<QWidget *>(bound.label), static_cast<QWidget *>(bound.field)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // The lambda keeps a reference to bound, so the caller must pass an object that lives as long
    // as the check box, such as an element of bounds, never a local.
    connect(bound.automatic, &QCheckBox::toggled, this, [&bound] { ShowField(bound); });
    return group;
}

void TFormChartSett::ShowField(Bound &bound) {
    const bool fixed = !bound.automatic->isChecked();
    bound.label->setVisible(fixed);
    bound.field->setVisible(fixed);
}

void TFormChartSett::Fill(const Wstring_base &text) {
    for (int i = 0; i < 4; ++i) {
        bounds[i].automatic->setChecked(IsYes(text, AutoKeys[i]));
        bounds[i].field->setText(Param(text, BoundKeys[i]));
        // Called directly because setChecked emits toggled only when the state changes; a box that
        // already has the right state would not update its field.
        ShowField(bounds[i]);
    }
    xLog->setChecked(IsYes(text, u"XLog"));
    yLog->setChecked(IsYes(text, u"YLog"));
}

// Starts from an empty text and writes ten keys, so any other key the text held is lost. Numbers
// of automatic bounds are written too, which lets a hidden field show its old number when
// Automatic is switched off later.
void TFormChartSett::Store(Wstring_base &text) const {
    text.Assign(u"");
    for (int i = 0; i < 4; ++i)
        text.SetParamBool(AutoKeys[i], bounds[i].automatic->isChecked());
    text.SetParamBool(u"XLog", xLog->isChecked());
    text.SetParamBool(u"YLog", yLog->isChecked());
    for (int i = 0; i < 4; ++i)
        text.SetParam(BoundKeys[i], bounds[i].field->text().toStdU16String().c_str());
}

// Returns 1 when the settings were applied and text was rewritten, 0 when the dialog was cancelled
// or closed, with text as it was.
int RunChartSettings(Wstring_base &text, QWidget *owner) {
    TFormChartSett dialog(owner);
    dialog.Fill(text);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    dialog.Store(text);
    return 1;
}

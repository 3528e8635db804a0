/*
 * Shows a parameter text in the widgets of one of two pages and builds the text again from what
 * they hold. The mode picks the page, so it has to be set before a text is displayed or read. A
 * display first refreshes the medium lists, then fills the widgets, whose signals show the
 * matching panels and recompute the absorption and resistance edits. Signals from the edits also
 * raise the edit count, which is why a display sets the count last. Disabling clears the
 * selections but leaves the typed values.
 */
#include "block_params/lamp/EdBlockParam.h"

#include "block_params/ParamText.h"
#include "block_params/lamp/MediumCombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace blocktune {

namespace {

// The optical kinds as the selector shows them and as the texts store them.
const char *const OpticWords[] = {"Smooth", "Mirror", "Active"};

// The values double as item indices of comboBoxHeat and as the number stored under HEAT, so the
// order of the items must follow them.
enum HeatKind { HeatDefault = 0, HeatExchange = 1, HeatResistance = 2 };

// Page sizes of the original design, in pixels of a 13-pixel-high font.
const QSize BlocksDesignSize(203, 69);
const QSize BoundsDesignSize(457, 173);
constexpr double DesignFontHeight = 13;

const QColor Silver(192, 192, 192);

void SetReadOnlyLook(QLineEdit *edit, bool readOnly) {
    edit->setReadOnly(readOnly);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, readOnly ? Silver : edit->style()->standardPalette().color(QPalette::Base));
    edit->setPalette(palette);
}

// Compares with the stored words, not the translated labels; case counts, and an empty or unknown
// word gives -1, which callers test before selecting.
int OpticIndex(const QString &word) {
    for (int i = 0; i < 3; ++i)
        if (word == QLatin1String(OpticWords[i]))
            return i;
    return -1;
}

// Pair("T0", "300") gives "T0=300;"; an empty value still writes "T0=;", so the key stays in the
// text.
QString Pair(const char *key, const QString &value) { return QLatin1String(key) + u'=' + value + u';'; }

QString YesNo(bool flag) { return flag ? QStringLiteral("Y") : QStringLiteral("N"); }

}  // namespace

TFormBlockParam::TFormBlockParam() {
    setObjectName("FormBlockParam");
    BuildBlockPage();
    BuildBoundPage();
    // Measured before the page panels are hidden below; PageSize needs the room of the detail
    // panels as well.
    blocksSize = PageSize(panelBlocks, BlocksDesignSize);
    boundsSize = PageSize(panelBounds, BoundsDesignSize);
    // Called outright because the selectors took their first item before their signals were
    // connected.
    ShowOpticPanels();
    ShowHeatPanels();
    panelBlocks->hide();
    panelBounds->hide();
    resize(blocksSize);
}

void TFormBlockParam::BuildBlockPage() {
    panelBlocks = new QWidget(this);
    panelBlocks->setObjectName("PanelBlocks");
    checkBoxConvMed = new QCheckBox(tr("Conversion Medium"), panelBlocks);
    checkBoxConvMed->setObjectName("CheckBoxConvMed");
    comboBoxConvMed = new QComboBox(panelBlocks);
    comboBoxConvMed->setObjectName("ComboBoxConvMed");
    comboBoxConvMed->hide();
    auto *layout = new QVBoxLayout(panelBlocks);
    layout->addWidget(checkBoxConvMed);
    layout->addWidget(comboBoxConvMed);
    layout->addStretch();

    // toggled also fires when a display sets the box, so the list follows in both cases; clicked
    // and activated come from the user alone and are what counts as an edit.
    connect(checkBoxConvMed, &QCheckBox::toggled, comboBoxConvMed, &QWidget::setVisible);
    connect(checkBoxConvMed, &QCheckBox::clicked, this, [this] { CountEdit(); });
    connect(comboBoxConvMed, &QComboBox::activated, this, [this] { CountEdit(); });
}

void TFormBlockParam::BuildBoundPage() {
    panelBounds = new QWidget(this);
    panelBounds->setObjectName("PanelBounds");
    auto *layout = new QHBoxLayout(panelBounds);
    layout->addWidget(BuildOpticGroup(), 1);
    layout->addWidget(BuildThermalGroup(), 1);
}

QLineEdit *TFormBlockParam::AddEdit(QFormLayout *form, const char *name, const QString &label, const QString &text) {
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    // ";" and "|" end a value in a parameter text: typed into a value they would
    // cut it and start keys of their own.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[^;|]*"), edit));
    form->addRow(label, edit);
    return edit;
}

QGroupBox *TFormBlockParam::BuildOpticGroup() {
    auto *group = new QGroupBox(tr("Optical Properties"));
    comboBoxOptic = new QComboBox;
    comboBoxOptic->setObjectName("ComboBoxOptic");
    // The order must match OpticWords, since one index serves both; the third item is stored as
    // "Active".
    comboBoxOptic->addItems({tr("Smooth"), tr("Mirror"), tr("Heterostructure")});

    panelMirror = new QWidget;
    panelMirror->setObjectName("PanelMirror");
    auto *mirrorRows = new QFormLayout(panelMirror);
    mirrorRows->setContentsMargins(0, 0, 0, 0);
    editR = AddEdit(mirrorRows, "EditR", tr("Reflection:"), "0.0");
    editT = AddEdit(mirrorRows, "EditT", tr("Transmission:"), "0.0");
    editD = AddEdit(mirrorRows, "EditD", tr("Diffuse Scattering:"), "0.0");
    editA = AddEdit(mirrorRows, "EditA", tr("Absorption:"), "0.0");
    SetReadOnlyLook(editA, true);

    panelConversion = new QWidget;
    panelConversion->setObjectName("PanelConversion");
    checkBoxConverse = new QCheckBox(tr("Conversion Medium"));
    checkBoxConverse->setObjectName("CheckBoxConverse");
    conversionFields = new QWidget;
    auto *conversionRows = new QFormLayout(conversionFields);
    conversionRows->setContentsMargins(0, 0, 0, 0);
    comboBoxConverse = new QComboBox;
    comboBoxConverse->setObjectName("ComboBoxConverse");
    conversionRows->addRow(comboBoxConverse);
    editConvThick = AddEdit(conversionRows, "EditConvThick", tr("Thickness, um:"), QString());
    editRefInd = AddEdit(conversionRows, "EditRefInd", tr("Refractive Index:"), QString());
    editAbsCf = AddEdit(conversionRows, "EditAbsCf", tr("Absorption, 1/cm:"), QString());
    auto *conversionLayout = new QVBoxLayout(panelConversion);
    conversionLayout->setContentsMargins(0, 0, 0, 0);
    conversionLayout->addWidget(checkBoxConverse);
    conversionLayout->addWidget(conversionFields);

    auto *layout = new QVBoxLayout(group);
    layout->addWidget(comboBoxOptic);
    layout->addWidget(panelMirror);
    layout->addWidget(panelConversion);
    layout->addStretch();

    connect(comboBoxOptic, &QComboBox::currentIndexChanged, this, [this] { ShowOpticPanels(); });
    connect(comboBoxOptic, &QComboBox::activated, this, [this] { CountEdit(); });
    // textChanged also fires for setText, so a display passes through here as well. editA has no
    // such connection, so recomputing it adds nothing to the count.
    for (QLineEdit *edit : {editR, editT, editD})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            CountEdit();
            UpdateAbsorption();
        });
    connect(checkBoxConverse, &QCheckBox::toggled, this, [this] { ShowConversionFields(); });
    connect(checkBoxConverse, &QCheckBox::clicked, this, [this] { CountEdit(); });
    connect(comboBoxConverse, &QComboBox::activated, this, [this] { CountEdit(); });
    // The layer's index and absorption are edits like the others: without
    // counting them a change there alone could not be applied.
    for (QLineEdit *edit : {editConvThick, editRefInd, editAbsCf})
        connect(edit, &QLineEdit::textChanged, this, [this] { CountEdit(); });
    return group;
}

QGroupBox *TFormBlockParam::BuildThermalGroup() {
    auto *group = new QGroupBox(tr("Thermal Properties"));
    comboBoxHeat = new QComboBox;
    comboBoxHeat->setObjectName("ComboBoxHeat");
    comboBoxHeat->addItems({tr("Default"), tr("Heat Exchange (external boundaries only)"),
                            tr("Thermal Resistance (internal boundaries only)")});

    panelHeat = new QWidget;
    panelHeat->setObjectName("PanelHeat");
    auto *heatRows = new QFormLayout(panelHeat);
    heatRows->setContentsMargins(0, 0, 0, 0);
    editTo = AddEdit(heatRows, "EditTo", tr("To, K:"), "300");
    editAlpha = AddEdit(heatRows, "EditAlpha", tr("a, W/m^2/K:"), "50");
    editEps = AddEdit(heatRows, "EditEps", tr("Emissivity [0-1]:"), "0");

    panelResistance = new QWidget;
    panelResistance->setObjectName("PanelResistance");
    radioButtonUnRes = new QRadioButton(tr("Conductivity and Thickness"));
    radioButtonUnRes->setObjectName("RadioButtonUnRes");
    radioButtonUnRes->setChecked(true);
    radioButtonRes = new QRadioButton(tr("Resistance"));
    radioButtonRes->setObjectName("RadioButtonRes");
    auto *rows = new QWidget;
    resistanceRows = new QFormLayout(rows);
    resistanceRows->setContentsMargins(0, 0, 0, 0);
    editTR = AddEdit(resistanceRows, "EditTR", tr("Thermal Resistance, K*m^2/W:"), QString());
    editThick = AddEdit(resistanceRows, "EditThick", tr("Thickness, um:"), QString());
    editTC = AddEdit(resistanceRows, "EditTC", tr("Thermal Conductivity, W/m/K:"), QString());
    auto *resistanceLayout = new QVBoxLayout(panelResistance);
    resistanceLayout->setContentsMargins(0, 0, 0, 0);
    resistanceLayout->addWidget(radioButtonUnRes);
    resistanceLayout->addWidget(radioButtonRes);
    resistanceLayout->addWidget(rows);
    ApplyResistanceChoice();

    auto *layout = new QVBoxLayout(group);
    layout->addWidget(comboBoxHeat);
    layout->addWidget(panelHeat);
    layout->addWidget(panelResistance);
    layout->addStretch();

    connect(comboBoxHeat, &QComboBox::currentIndexChanged, this, [this] { ShowHeatPanels(); });
    connect(comboBoxHeat, &QComboBox::activated, this, [this] { CountEdit(); });
    // The two buttons share a parent and exclude each other, so the toggling of one reports a
    // change in either direction.
    connect(radioButtonRes, &QRadioButton::toggled, this, [this] { ApplyResistanceChoice(); });
    // The choice changes the text (TR), so it counts as an edit.
    for (QRadioButton *radio : {radioButtonUnRes, radioButtonRes})
        connect(radio, &QRadioButton::clicked, this, [this] { CountEdit(); });
    for (QLineEdit *edit : {editTC, editThick})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            CountEdit();
            // UpdateResistance rewrites editTR, whose own textChanged is counted below, so one
            // keystroke can raise the count more than once.
            UpdateResistance();
        });
    for (QLineEdit *edit : {editTR, editTo, editAlpha, editEps})
        connect(edit, &QLineEdit::textChanged, this, [this] { CountEdit(); });
    return group;
}

// The design size scaled by the font, at least what the page needs with all of
// its panels shown.
QSize TFormBlockParam::PageSize(QWidget *page, QSize designSize) const {
    // Hidden widgets take no room in a layout, so they are shown for the measurement and
    // remembered, to hide exactly those again.
    QList<QWidget *> hidden;
    for (QWidget *child : page->findChildren<QWidget *>())
        if (child->isHidden()) {
            hidden.append(child);
            child->setVisible(true);
        }
    const QSize needed = page->sizeHint();
    for (QWidget *child : hidden)
        child->setVisible(false);
    const double scale = std::max(1.0, fontMetrics().height() / DesignFontHeight);
    return QSize(std::max(int(std::lround(designSize.width() * scale)), needed.width()),
                 std::max(int(std::lround(designSize.height() * scale)), needed.height()));
}

bool TFormBlockParam::SetBlockOrBoundsMode(int newMode, int &width, int &height) {
    // Stored even when it names no page: both pages are then hidden, width and height stay
    // untouched, and GetParam gives an empty text.
    mode = newMode;
    panelBlocks->move(0, 0);
    panelBounds->move(0, 0);
    panelBlocks->setVisible(mode == 1);
    panelBounds->setVisible(mode == 2);
    if (mode != 1 && mode != 2)
        return false;
    QWidget *page = mode == 1 ? panelBlocks : panelBounds;
    const QSize size = mode == 1 ? blocksSize : boundsSize;
    page->resize(size);
    width = size.width();
    height = size.height();
    return true;
}

void TFormBlockParam::Enable(bool flag) {
    panelBlocks->setEnabled(flag);
    panelBounds->setEnabled(flag);
    if (!flag)
        NoneParam();
}

// An index of -1 hides the detail panels through ShowOpticPanels and ShowHeatPanels. Nothing here
// raises the count, because only user actions on these three widgets do. GetParam on the bound
// page then starts with "HEAT=-1;OPTIC=;" and still carries the texts of the edits.
void TFormBlockParam::NoneParam() {
    comboBoxOptic->setCurrentIndex(-1);
    comboBoxHeat->setCurrentIndex(-1);
    checkBoxConvMed->setChecked(false);
}

void TFormBlockParam::LoadConversionToComboBox() {
    // The change count only tracks the phosphor pages' unsaved edits: a project
    // loaded or cleared changes the list without moving it, so the text decides too.
    const std::int32_t count = glowmix.NChanges();
    const QString list = glowmix.ListConversion();
    // The count at load starts at -2 while a failed link reports -1, so the first display fills
    // the lists even without the library.
    if (count == conversionCountAtLoad && list == conversionListAtLoad)
        return;
    FillMediumList(comboBoxConvMed, list);
    FillMediumList(comboBoxConverse, list);
    conversionCountAtLoad = count;
    conversionListAtLoad = list;
}

void TFormBlockParam::DisplayParam(const QString &text) {
    // Comes first because the display below selects a medium from these lists.
    LoadConversionToComboBox();
    SetNChanges(0);
    if (mode == 2)
        DisplayBounds(text);
    else if (mode == 1)
        DisplayBlocks(text);
    else
        return;
    // Painted before the host goes on, without running its pending events.
    repaint();
}

void TFormBlockParam::DisplayBounds(const QString &text) {
    // Start from the defaults, so that a text without OPTIC or HEAT does not keep the kinds of the
    // previous display.
    radioButtonUnRes->setChecked(true);
    comboBoxHeat->setCurrentIndex(HeatDefault);
    comboBoxOptic->setCurrentIndex(0);
    if (text.isEmpty()) {
        // The edits keep what they showed: they are hidden until a kind is picked.
        SetNChanges(0);
        return;
    }
    // Older files hold a bare optical kind without its key.
    const int bareKind = OpticIndex(text);
    // The text "Mirror" alone selects item 1 here; it has no OPTIC key, so the lookup below gives
    // -1 and leaves that choice.
    if (bareKind >= 0)
        comboBoxOptic->setCurrentIndex(bareKind);
    if (const int kind = OpticIndex(ExtractParamValue(text, "OPTIC")); kind >= 0)
        comboBoxOptic->setCurrentIndex(kind);

    // A missing or blank coefficient becomes "0", because UpdateAbsorption gives no result unless
    // all three read as numbers.
    for (auto [edit, key] : {std::pair{editR, "R"}, std::pair{editT, "T"}, std::pair{editD, "D"}}) {
        const QString value = ExtractParamValue(text, key);
        edit->setText(value.trimmed().isEmpty() ? QStringLiteral("0") : value);
    }
    // setText with an unchanged text sends no signal. On a new form, R, T and D of "0.0" match the
    // edits already, and without this call editA would keep its initial "0.0" where the result is
    // 1.
    UpdateAbsorption();
    editConvThick->setText(ExtractParamValue(text, "CD"));
    editRefInd->setText(ExtractParamValue(text, "REFIND"));
    editAbsCf->setText(ExtractParamValue(text, "ABSCF"));
    checkBoxConverse->setChecked(ExtractParamValue(text, "CM") == u"Y");
    SelectMedium(comboBoxConverse, ExtractParamValue(text, "Conv"));

    double heat = 0;
    // A missing or unreadable HEAT keeps the default set above. 2 selects thermal resistance, 1.5
    // falls back to the default, and 7 or -1 select nothing; the range is checked before the cast,
    // so a huge number never reaches int.
    if (ReadParamNumber(ExtractParamValue(text, "HEAT"), heat)) {
        // A kind that is not a whole number has no item of its own: the default.
        if (heat != std::floor(heat))
            comboBoxHeat->setCurrentIndex(HeatDefault);
        else
            comboBoxHeat->setCurrentIndex(heat >= 0 && heat <= 2 ? int(heat) : -1);
    }
    editTo->setText(ExtractParamValue(text, "T0"));
    editAlpha->setText(ExtractParamValue(text, "ALPHA"));
    const QString eps = ExtractParamValue(text, "EPS");
    editEps->setText(eps.isEmpty() ? QStringLiteral("0") : eps);

    if (ExtractParamValue(text, "TR") == u"Y")
        radioButtonRes->setChecked(true);
    else
        radioButtonUnRes->setChecked(true);
    // The choice is set before these values, and RES after them. With conductivity and thickness
    // chosen, changes made by the first two calls run UpdateResistance and rewrite editTR; setting
    // RES last lets the stored text stand, even an empty one.
    editTC->setText(ExtractParamValue(text, "COND"));
    editThick->setText(ExtractParamValue(text, "THICK"));
    editTR->setText(ExtractParamValue(text, "RES"));
    // The setText calls above may have raised the count, so it is set at the very end. A bare kind
    // ends at 1, since GetParam now gives a keyed text that differs from the one displayed.
    SetNChanges(bareKind >= 0 ? 1 : 0);
}

void TFormBlockParam::DisplayBlocks(const QString &text) {
    SelectMedium(comboBoxConvMed, ExtractParamValue(text, "Conv"));
    checkBoxConvMed->setChecked(ExtractParamValue(text, "CM") == u"Y");
    comboBoxConvMed->setVisible(checkBoxConvMed->isChecked());
    SetNChanges(0);
}

QString TFormBlockParam::GetParam() const {
    if (mode == 2)
        return BoundText();
    if (mode == 1)
        return BlockText();
    return QString();
}

QString TFormBlockParam::BoundText() const {
    // The edits are written whatever kind is selected, hidden panels included, so switching the
    // kind back and forth loses no values. The thermal index goes out as it is, -1 for no kind,
    // and DisplayBounds reads that back as no selection.
    const int optic = comboBoxOptic->currentIndex();
    // With no kind selected the key still gets its ";": without it the next pair
    // would be read as the kind's value.
    return Pair("HEAT", QString::number(comboBoxHeat->currentIndex())) +
           Pair("OPTIC", optic >= 0 ? QLatin1String(OpticWords[optic]) : QString()) + Pair("R", editR->text()) +
           Pair("T", editT->text()) + Pair("D", editD->text()) + Pair("CM", YesNo(checkBoxConverse->isChecked())) +
           Pair("Conv", SelectedMedium(comboBoxConverse)) + Pair("CD", editConvThick->text()) +
           Pair("REFIND", editRefInd->text()) + Pair("ABSCF", editAbsCf->text()) + Pair("T0", editTo->text()) +
           Pair("ALPHA", editAlpha->text()) + Pair("EPS", editEps->text()) +
           Pair("TR", YesNo(radioButtonRes->isChecked())) + Pair("COND", editTC->text()) +
           Pair("THICK", editThick->text()) + Pair("RES", editTR->text());
}

QString TFormBlockParam::BlockText() const {
    return Pair("CM", YesNo(checkBoxConvMed->isChecked())) + Pair("Conv", SelectedMedium(comboBoxConvMed));
}

void TFormBlockParam::ShowOpticPanels() {
    const int optic = comboBoxOptic->currentIndex();
    panelMirror->setVisible(optic == 1);
    panelConversion->setVisible(optic == 2);
    ShowConversionFields();
}

void TFormBlockParam::ShowHeatPanels() {
    const int heat = comboBoxHeat->currentIndex();
    panelHeat->setVisible(heat == HeatExchange);
    panelResistance->setVisible(heat == HeatResistance);
    ApplyResistanceChoice();
}

void TFormBlockParam::ShowConversionFields() { conversionFields->setVisible(checkBoxConverse->isChecked()); }

void TFormBlockParam::ApplyResistanceChoice() {
    // A given resistance is typed; otherwise it follows from conductivity and thickness.
    const bool given = radioButtonRes->isChecked();
    resistanceRows->setRowVisible(editThick, !given);
    resistanceRows->setRowVisible(editTC, !given);
    SetReadOnlyLook(editTR, !given);
}

void TFormBlockParam::UpdateAbsorption() {
    // Cleared first, so an unreadable R, T or D leaves the edit empty instead of showing an
    // outdated number.
    editA->clear();
    double r = 0, t = 0, d = 0;
    if (!ReadParamNumber(editR->text(), r) || !ReadParamNumber(editT->text(), t) ||
        !ReadParamNumber(editD->text(), d))
        return;
    // R 0.6, T 0.1 and D 0.1 give "0.2"; coefficients adding up to more than 1 give a negative
    // number, shown as it is.
    double a = 1 - r - t - d;
    // Rounding can leave a trace where the sum is 1: with 0.7, 0.2 and 0.1 the edit would show
    // "2.776E-17" and not "0".
    if (std::fabs(a) < 1e-16)
        a = 0;
    editA->setText(FormatParamNumber(a));
}

void TFormBlockParam::UpdateResistance() {
    // A typed resistance belongs to the user; a change of the hidden edits must not clear it.
    if (!radioButtonUnRes->isChecked())
        return;
    editTR->clear();
    // Thickness is in micrometres, hence the 1e-6: 50 um at 0.2 W/m/K is 0.00025 K*m^2/W, shown as
    // "2.500E-4". Zero or negative input leaves the edit empty, which also keeps the division from
    // meeting zero.
    double conductivity = 0, thicknessUm = 0;
    if (ReadParamNumber(editTC->text(), conductivity) && ReadParamNumber(editThick->text(), thicknessUm) &&
        conductivity > 0 && thicknessUm > 0)
        editTR->setText(FormatParamNumber(thicknessUm * 1e-6 / conductivity));
}

}  // namespace blocktune

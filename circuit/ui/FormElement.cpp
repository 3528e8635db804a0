/*
 * Runs the modal dialog that edits one contact or one supply of the circuit, on two stacked pages.
 * ShowElement and ShowSource each work in both directions: with store false they fill the widgets
 * from the circuit, with store true they check the widgets and write them back. The Apply and OK
 * buttons go through ApplyElement or ApplySupply, which store first and then record a snapshot,
 * redraw and mark the canvas dirty. The loading flag is raised while widgets are filled, so that
 * their change signals are not taken for edits of the user. A contact must have been shown before
 * its values can be stored, since the buttons work on the number kept in element.
 */
#include "circuit/ui/FormElement.h"

#include "circuit/OSettings.h"
#include "circuit/WText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString Q(const std::u16string &text) { return QString::fromStdU16String(text); }
std::u16string U(const QString &text) { return text.toStdU16String(); }

// Hands the widget back with its own type, so creating, naming and assigning fit in one
// expression.
template <typename W>
W *Named(W *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The combo shows the text: its item when one is equal, else the text as typed.
void SelectComboText(QComboBox *combo, const std::u16string &text) {
    // Without a match the index is -1, which clears the selection. A combo that is not editable
    // then shows nothing, and ShowElement relies on that index to notice a diode type missing from
    // the list.
    const int index = combo->findText(Q(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index);
    if (index < 0 && combo->isEditable())
        combo->setEditText(Q(text));
}

const char16_t *const Blanks = u"The value must not contain blanks.";

// The refusal of a field that must hold a number, named by its label.
std::u16string NotANumber(const QLabel *label) {
    // The label "Resistance, Ohm:" gives "Invalid value of Resistance, Ohm: a number expected.";
    // the label's own colon is cut so that it does not appear twice.
    QString name = label->text().trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return u"Invalid value of " + U(name) + u": a number expected.";
}

}  // namespace

// The circuit is taken from canvas.net during construction, so the canvas must already have one.
// The order of the two addWidget calls fixes the page numbers used elsewhere: 0 for elements, 1
// for supplies.
TFormElement::TFormElement(OSettings &canvas, const std::vector<std::u16string> &ledTypes, Warn warn,
                           QWidget *parent)
    : QDialog(parent), canvas(canvas), net(*canvas.net), ledTypes(ledTypes), warn(std::move(warn)) {
    setObjectName(QStringLiteral("TFormElement"));
    setWindowTitle(QStringLiteral("Contact"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    pages = Named(new QStackedWidget, "PageControl1");
    pages->addWidget(MakeElementPage());
    pages->addWidget(MakeSupplyPage());
    layout->addWidget(pages);
    setMinimumWidth(340);
}

QWidget *TFormElement::MakeElementPage() {
    auto *page = Named(new QWidget, "TabSheet2");
    auto *pageLayout = new QVBoxLayout(page);
    elementPanel = Named(new QWidget, "PanelContact");
    auto *form = new QFormLayout(elementPanel);
    typeCombo = Named(new QComboBox, "ComboBoxType");
    // Items 0 to 5 stand at the position of their kind number. Kind 6 has no item because it is
    // edited on the supply page, so "lock" at item 6 means kind 7. Reordering the list would store
    // wrong kinds.
    typeCombo->addItems({"none", "resistance", "capacity", "diode", "inductance", "source", "lock"});
    form->addRow(QStringLiteral("Type:"), typeCombo);
    valueLabel = Named(new QLabel, "LabelCaption");
    valueCombo = Named(new QComboBox, "ComboBoxValue");
    form->addRow(valueLabel, valueCombo);
    valueLabel2 = Named(new QLabel, "LabelCaption2");
    valueEdit = Named(new QLineEdit, "EditValue");
    form->addRow(valueLabel2, valueEdit);
    radioGroup = Named(new QGroupBox, "RadioGroup1");
    auto *radios = new QHBoxLayout(radioGroup);
    radio0 = new QRadioButton;
    radio1 = new QRadioButton;
    radios->addWidget(radio0);
    radios->addWidget(radio1);
    form->addRow(radioGroup);
    ledBox = Named(new QCheckBox(QStringLiteral("Light Emitting Diode")), "CheckBox5");
    form->addRow(ledBox);
    pageLayout->addWidget(elementPanel);
    pageLayout->addStretch();

    auto *buttons = new QHBoxLayout;
    elementApply = Named(new QPushButton(QStringLiteral("Apply")), "BitBtn1");
    auto *ok = Named(new QPushButton(QStringLiteral("OK")), "BitBtn5");
    auto *cancel = Named(new QPushButton(QStringLiteral("Cancel")), "BitBtn4");
    buttons->addStretch();
    for (QPushButton *b : {elementApply, ok, cancel})
        buttons->addWidget(b);
    pageLayout->addLayout(buttons);

    // Apply becomes available on an edit by the user, not while the page is being filled.
    const auto changed = [this] {
        if (!loading)
            elementApply->setEnabled(true);
    };
    connect(valueCombo, &QComboBox::currentTextChanged, this, changed);
    // Qt sends activated for a choice by the user and not for setCurrentIndex, so this tells a
    // real pick from a filled-in value.
    connect(valueCombo, &QComboBox::activated, this, [this] { typePicked = true; });
    connect(valueEdit, &QLineEdit::textChanged, this, changed);
    // The two radio buttons exclude each other, so any change of direction toggles radio0 and one
    // connection is enough.
    connect(radio0, &QRadioButton::toggled, this, changed);
    connect(ledBox, &QCheckBox::toggled, this, changed);
    connect(typeCombo, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (loading)
            return;
        // Refilling the page fires the change signals of its widgets, hence the flag. The contact
        // itself stays as it is until the values are applied; the page shows its stored texts
        // under the labels of the new type.
        loading = true;
        SetupElementPage(element, item == 6 ? 7 : item);
        loading = false;
        elementApply->setEnabled(true);
    });
    connect(elementApply, &QPushButton::clicked, this, [this] { ApplyElement(false); });
    connect(ok, &QPushButton::clicked, this, [this] { ApplyElement(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

QWidget *TFormElement::MakeSupplyPage() {
    auto *page = Named(new QWidget, "TabSheet1");
    auto *pageLayout = new QVBoxLayout(page);
    supplyPanel = Named(new QWidget, "PanelSourse");
    auto *form = new QFormLayout(supplyPanel);
    supplyCombo = Named(new QComboBox, "ComboBoxSourse");
    form->addRow(QStringLiteral("Type:"), supplyCombo);
    const char *labels[3] = {"Voltage, V:", "Frequency, Hz:", "Pulse Ratio:"};
    const char *editNames[3] = {"Edit1", "Edit2", "Edit3"};
    const char *labelNames[3] = {"Label1", "Label2", "Label3"};
    for (int i = 0; i < 3; ++i) {
        editLabels[i] = Named(new QLabel(QString::fromLatin1(labels[i])), labelNames[i]);
        edits[i] = Named(new QLineEdit, editNames[i]);
        form->addRow(editLabels[i], edits[i]);
    }
    pageLayout->addWidget(supplyPanel);
    pageLayout->addStretch();
    auto *buttons = new QHBoxLayout;
    supplyApply = Named(new QPushButton(QStringLiteral("Apply")), "BitBtn2");
    auto *ok = Named(new QPushButton(QStringLiteral("OK")), "BitBtn6");
    auto *cancel = Named(new QPushButton(QStringLiteral("Cancel")), "BitBtn3");
    buttons->addStretch();
    for (QPushButton *b : {supplyApply, ok, cancel})
        buttons->addWidget(b);
    pageLayout->addLayout(buttons);

    // Item 0 is waveform 1, so picking "AC" (item 1) asks for the fields of waveform 2.
    connect(supplyCombo, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (loading)
            return;
        ShowSourceFields(item + 1);
        supplyApply->setEnabled(true);
    });
    for (QLineEdit *edit : edits)
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!loading)
                supplyApply->setEnabled(true);
        });
    connect(supplyApply, &QPushButton::clicked, this, [this] { ApplySupply(false); });
    connect(ok, &QPushButton::clicked, this, [this] { ApplySupply(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

// Undoes the shift of the type list: item 3 is kind 3, item 6 is kind 7.
int TFormElement::SelectedKind() const {
    const int item = typeCombo->currentIndex();
    return item == 6 ? 7 : item;
}

// Contacts count from 1. A number out of range returns false before element changes, so the dialog
// keeps the contact it had. When storing, false means a value was refused and the contact is
// untouched.
bool TFormElement::ShowElement(int e, bool store) {
    setWindowTitle(QStringLiteral("Source"));
    if (e < 1 || e > net.NContacts())
        return false;
    element = e;
    OContact &contact = net.Contact(e);
    // Kind 6 has the fields of a supply but belongs to a contact, which the last argument tells
    // ShowSource.
    if (contact.kind == 6)
        return ShowSource(e, store, true);
    valueCombo->show();
    if (!store) {
        loading = true;
        pages->setCurrentIndex(0);
        // The handler of the type list returns early under loading, so the page is set up once, by
        // the explicit call below.
        typeCombo->setCurrentIndex(contact.kind == 7 ? 6 : contact.kind);
        (contact.direction > 0 ? radio1 : radio0)->setChecked(true);
        SetupElementPage(e, contact.kind);
        if (contact.kind == 3)
            ledBox->setChecked(contact.led);
        // Cleared after the fill, so that just a later pick counts as a choice of diode type.
        typePicked = false;
        elementApply->setEnabled(false);
        loading = false;
        return true;
    }
    // Kind 5 uses the widgets the other way round: the combo holds text A (voltage) and the line
    // edit text C (resistance). For the other kinds the combo holds C, and A is written back as it
    // was stored.
    const int kind = SelectedKind();
    // A diode type missing from the list keeps its name unless one was picked.
    std::u16string c = kind == 5 ? U(valueEdit->text()) : U(valueCombo->currentText());
    if (kind == 3 && valueCombo->currentIndex() < 0 && !typePicked)
        c = contact.Text(ContactText::C);
    const std::u16string a = kind == 5 ? U(valueCombo->currentText()) : contact.Text(ContactText::A);
    if (!IsWordText(c) || !IsWordText(a)) {
        if (warn)
            warn(Blanks, u"Element");
        return false;
    }
    // Values the solver reads as numbers: letters would run as 0.
    double number = 0;
    // Points to the label of the field to complain about, and stays null while the values are
    // acceptable. Kind 0 has no value to check.
    const QLabel *refused = nullptr;
    if (kind == 1 || kind == 2 || kind == 4 || kind == 7)
        refused = IsTypedNumber(c, number) ? nullptr : valueLabel;
    else if (kind == 5)
        refused = !IsTypedNumber(a, number) ? valueLabel : !IsTypedNumber(c, number) ? valueLabel2 : nullptr;
    // "Repeat:" left empty means one LED; a text that is no whole number is refused.
    const QString repeat = valueEdit->text().trimmed();
    // An empty text counts as 1 and "3" as 3, while "x" clears whole. A count of "0" or "-2"
    // passes here and is stored as 1 below.
    bool whole = true;
    const int count = repeat.isEmpty() ? 1 : repeat.toInt(&whole);
    if (kind == 3 && !whole)
        refused = valueLabel2;
    // This is the last check before the first write, so a refusal never leaves the contact half
    // changed.
    if (refused) {
        if (warn)
            warn(NotANumber(refused), u"Element");
        return false;
    }
    // Other kinds leave the stored LED mark and count alone.
    if (kind == 3) {
        contact.led = ledBox->isChecked();
        contact.count = count > 0 ? count : 1;
    }
    contact.SetText(ContactText::C, c);
    contact.SetText(ContactText::A, a);
    // Also written for kinds whose radio buttons are hidden; these still hold the direction set
    // when the contact was shown. Backward and Disconnect are 1, Forward and Connect are -1.
    contact.direction = radio1->isChecked() ? 1 : -1;
    contact.kind = kind;
    return true;
}

// The kind comes from the caller and may differ from the stored one, because a newly picked type
// is shown before it is applied. Callers raise loading first, as the fills below send change
// signals.
void TFormElement::SetupElementPage(int e, int kind) {
    setWindowTitle(QStringLiteral("Element"));
    radioGroup->setTitle(QStringLiteral("Direction"));
    radio0->setText(QStringLiteral("Forward"));
    radio1->setText(QStringLiteral("Backward"));
    elementPanel->setVisible(kind != 6);
    // Hides the supply fields for the kinds edited here; ShowSource shows the panel again when it
    // needs it.
    supplyPanel->setVisible(kind == 6);
    valueCombo->show();
    valueLabel->show();
    // Optional widgets start hidden and each case shows the ones it uses, so nothing is left over
    // from the previous kind.
    for (QWidget *w : std::initializer_list<QWidget *>{valueEdit, radioGroup, valueLabel2, ledBox})
        w->hide();
    valueCombo->clear();
    // Diodes are chosen from the list of types; the other values are typed freely.
    valueCombo->setEditable(kind != 3);
    const OContact *contact = e >= 1 && e <= net.NContacts() ? &net.Contact(e) : nullptr;
    switch (kind) {
    case 0:
        valueLabel->setText(QStringLiteral("Contact"));
        valueCombo->hide();
        valueLabel->hide();
        break;
    case 1: valueLabel->setText(QStringLiteral("Resistance, Ohm:")); break;
    case 2: valueLabel->setText(QStringLiteral("Capacity, uF:")); break;
    case 3:
        valueLabel->setText(QStringLiteral("Diode:"));
        for (const std::u16string &name : ledTypes)
            valueCombo->addItem(Q(name));
        ledBox->show();
        radioGroup->show();
        valueLabel2->setText(QStringLiteral("Repeat:"));
        valueLabel2->show();
        valueEdit->show();
        break;
    case 4: valueLabel->setText(QStringLiteral("Inductance, H:")); break;
    case 5:
        valueLabel->setText(QStringLiteral("Voltage, V:"));
        valueLabel2->setText(QStringLiteral("Resistance, Ohm:"));
        valueLabel2->show();
        valueEdit->show();
        radioGroup->show();
        break;
    case 7:
        valueLabel->setText(QStringLiteral("Time, ms:"));
        radioGroup->setTitle(QStringLiteral("Initial Position"));
        radio0->setText(QStringLiteral("Connect"));
        radio1->setText(QStringLiteral("Disconnect"));
        radioGroup->show();
        break;
    default: break;
    }
    // Must mirror the assignment of A and C in ShowElement's store branch, or a source would swap
    // voltage and resistance on each Apply.
    if (!contact || kind == 5 || kind == 6) {
        SelectComboText(valueCombo, contact ? contact->Text(ContactText::A) : u"");
        valueEdit->setText(contact ? Q(contact->Text(ContactText::C)) : QString());
    } else {
        SelectComboText(valueCombo, contact->Text(ContactText::C));
        if (kind == 3)
            valueEdit->setText(QString::number(contact->count));
    }
}

// Waveform n shows the first n fields: 1 the voltage, 2 also the frequency, 3 also the pulse
// ratio. Any other number, such as the 0 passed for a supply, hides all three.
void TFormElement::ShowSourceFields(int waveform) {
    for (int i = 0; i < 3; ++i) {
        const bool shown = waveform >= 1 && waveform <= 3 && i < waveform;
        edits[i]->setVisible(shown);
        editLabels[i]->setVisible(shown);
    }
}

// The index is a contact number when isElement is set, else a supply number; both count from 1.
// ShowElement has checked the contact's range before it calls, so just the supply's is checked
// here.
bool TFormElement::ShowSource(int index, bool store, bool isElement) {
    if (!isElement) {
        if (index < 1 || index > net.NSources()) {
            supplyPanel->hide();
            return false;
        }
        pages->setCurrentIndex(1);
        supplyPanel->show();
        if (store) {
            // The supply and the node it feeds each carry a kind, and both are reset together so
            // that they agree.
            net.Source(index).kind = 0;
            net.Node(net.SourceNode(index)).sourceKind = 0;
            return true;
        }
        loading = true;
        supplyCombo->clear();
        // A supply offers this single choice, so storing it needs no field to be read or checked.
        supplyCombo->addItem(QStringLiteral("Zero"));
        supplyCombo->setCurrentIndex(0);
        ShowSourceFields(0);
        supplyApply->setEnabled(false);
        loading = false;
        return true;
    }
    OContact &contact = net.Contact(index);
    pages->setCurrentIndex(1);
    supplyPanel->show();
    if (store) {
        // The blank check covers all three texts, hidden ones included; the number check below
        // refuses shown ones alone.
        const std::u16string texts[3] = {U(edits[0]->text()), U(edits[1]->text()), U(edits[2]->text())};
        for (const std::u16string &text : texts)
            if (!IsWordText(text)) {
                if (warn)
                    warn(Blanks, u"Element");
                return false;
            }
        // The solver reads the fields as numbers: a shown one that is no number is
        // refused, a hidden one keeps its stored text.
        const int waveform = supplyCombo->currentIndex() + 1;
        // Remembers which texts passed as numbers, so that the writes can wait until all shown
        // fields are accepted.
        bool numbers[3];
        for (int i = 0; i < 3; ++i) {
            double number = 0;
            numbers[i] = IsTypedNumber(texts[i], number);
            if (!numbers[i] && i < waveform) {
                if (warn)
                    warn(NotANumber(editLabels[i]), u"Element");
                return false;
            }
        }
        contact.waveform = waveform;
        const ContactText fields[3] = {ContactText::A, ContactText::W, ContactText::R};
        // A hidden field is stored too when it holds a number: with DC chosen, a frequency of "50"
        // is kept for a later change to AC.
        for (int i = 0; i < 3; ++i)
            if (numbers[i])
                contact.SetText(fields[i], texts[i]);
        return true;
    }
    loading = true;
    supplyCombo->clear();
    supplyCombo->addItems({"DC", "AC", "Pulse"});
    // Waveforms count from 1 and items from 0, so waveform 3 selects "Pulse" at item 2.
    supplyCombo->setCurrentIndex(contact.waveform - 1);
    ShowSourceFields(contact.waveform);
    edits[0]->setText(Q(contact.Text(ContactText::A)));
    edits[1]->setText(Q(contact.Text(ContactText::W)));
    edits[2]->setText(Q(contact.Text(ContactText::R)));
    supplyApply->setEnabled(false);
    loading = false;
    return true;
}

// A refused value leaves the dialog open with what was typed, and no snapshot is taken.
void TFormElement::ApplyElement(bool close) {
    if (!ShowElement(element, true))
        return;
    // The results belonged to the old values; Apply leaves them on show.
    if (close && (net.results.HasSeries() || net.results.N > 0)) {
        net.results.ClearResults();
        if (canvas.onResultsCleared)
            canvas.onResultsCleared();
    }
    // Comes after the store, so the snapshot holds the new values.
    canvas.SaveSnapshot(true);
    canvas.RenderCanvas();
    canvas.dirty = true;
    if (close) {
        accept();
        return;
    }
    // Filling the page again disables Apply and shows the values as stored, for example "1" where
    // "0" was typed as the repeat count.
    ShowElement(element, false);
}

void TFormElement::ApplySupply(bool close) {
    // A supply selected on the canvas takes precedence; without one the page belongs to the
    // contact in element. The number is read once, so storing and showing again concern the same
    // supply.
    const int source = canvas.selectedSource;
    const bool stored = source >= 1 ? ShowSource(source, true, false) : ShowElement(element, true);
    if (!stored)
        return;
    canvas.SaveSnapshot(true);
    canvas.RenderCanvas();
    canvas.dirty = true;
    if (close) {
        accept();
        return;
    }
    if (source >= 1)
        ShowSource(source, false, false);
    else
        ShowElement(element, false);
}

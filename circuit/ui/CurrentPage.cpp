/*
 * Edits the current waveform of the die blocks and previews it on a chart. A block's values travel
 * as one settings text: a selection in the list goes through SelectDie, which puts the block's
 * text on the page, and StoreShown checks the edits and writes the page's text back. Waveform type
 * decides which edits show and which values hold. Four flags keep the signals apart:
 * module.suspended stops the counting of changes, clicking silences list signals the code causes
 * itself, drawing bars a second preview inside a running one, and closing silences edits that go
 * with the page.
 */
#include "circuit/ui/CurrentPage.h"

#include "circuit/CurrentPreview.h"
#include "circuit/DiceMap.h"
#include "circuit/WText.h"
#include "circuit/ui/CircuitCharts.h"
#include "circuit/ui/ElectricModule.h"
#include "circuit/ui/RadioGroup.h"
#include "foundation/CtrlUtils.h"
#include "foundation/LeavingField.h"
#include "platform/DiceDrawing.h"

#include <QCheckBox>
#include <QApplication>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>

// The dice map of the page: the outline drawn again at every size, every
// highlighted block outlined in lime.
class TDiceHighlights : public QWidget {
  public:
    explicit TDiceHighlights(DwSystem &dw) : dw(dw) {
        setObjectName(QStringLiteral("PaintBoxDice"));
        setMinimumSize(120, 120);
    }
    // Needed when the blocks themselves have changed. A change of highlight flags alone needs just
    // update(), because the outlines are not part of the kept picture.
    void Redraw() {
        picture = DrawDiceMap(dw, width(), height());
        update();
    }
    // The outlines go onto a copy, so the kept picture stays without them and a block deselected
    // later loses its outline at the next paint. Block numbers count from 1, hence the b - 1 for
    // the vector.
    QImage Shown() const {
        QImage shown = picture;
        if (!shown.isNull())
            for (int b = 1; b <= static_cast<int>(dw.blocks.size()); ++b)
                if (dw.blocks[static_cast<std::size_t>(b - 1)].highlight)
                    HighlightDie(dw, b, shown);
        return shown;
    }

  protected:
    void resizeEvent(QResizeEvent *) override { picture = DrawDiceMap(dw, width(), height()); }
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, Shown()); }

  private:
    DwSystem &dw;
    QImage picture;
};

namespace {

QString Q(const std::u16string &text) { return QString::fromStdU16String(text); }

template <typename W>
W *Named(W *widget, const char *name) {
    // Hands the same pointer back, so a widget can be created, named and assigned in one
    // expression.
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The five registered edits: control and label names, registry name, caption,
// initial text and settings key.
struct EditRow {
    const char *edit, *label;
    const char16_t *name, *caption, *initial, *key;
};
// The row number is shared: edits, labels, unstored, the columns of ShownEdits and the tests on i
// in Refusal all use it. Moving a row here without the others would check, say, a phase as a
// frequency. The order also fixes the order of the keys in the settings text.
const EditRow EditRows[5] = {
    {"Edit1", "Label3", u"I_STEAD", u"Steady Component, mA", u"0.0", u"c"},
    {"Edit2", "Label7", u"I_UNSTEAD", u"Amplitude, mA", u"0.0", u"a"},
    {"Edit3", "Label8", u"I_FREQ", u"Frequency, Hz", u"50.0", u"w"},
    {"Edit7", "Label9", u"I_PHASE", u"Phase, degree", u"0.0", u"phi"},
    {"Edit8", "Label10", u"I_RATIO", u"Duty Cycle, %", u"2", u"r"}};

// The edits sit in one column, right of their labels, wide enough for ten
// digits of the font and never narrower than this.
constexpr int EditWidth = 90;
constexpr int LabelGap = 10;

// The edits each waveform type shows (steady, amplitude, frequency, phase,
// duty): DC shows the constant (a) alone.
constexpr bool ShownEdits[3][5] = {{false, true, false, false, false},
                                   {true, true, true, true, false},
                                   {true, true, true, true, true}};
// Keeps a type read from a project inside ShownEdits: 2 stays 2, while -1 or 3 becomes 0 and is
// shown as DC.
int TypeRow(int type) { return type >= 0 && type <= 2 ? type : 0; }

// The run refuses a wave whose frequency is below this, and a pulse whose duty
// cycle is not above the least or is above a whole period.
constexpr double LeastFrequencyHz = 1e-6;
constexpr double LeastDutyPercent = 0.01, MostDutyPercent = 100;

}  // namespace

TCurrentPage::TCurrentPage(ElectricModule &module, QWidget *parent)
    : QWidget(parent), processEvents([] { QApplication::processEvents(); }), module(module), form(parent) {
    setObjectName(QStringLiteral("TabSheet2"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MakeBlocksGroup());
    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(MakeParametersGroup());
    diceMap = new TDiceHighlights(module.dw);
    top->addWidget(diceMap, 1);
    right->addLayout(top);
    right->addWidget(MakeChart(), 1);
    layout->addLayout(right, 1);

    // Registration needs the widgets built above, and it puts initial values into them; while
    // suspended is above 0, IncChanges counts nothing, so a new page does not mark the project as
    // changed. ShowBlocks comes last because it reaches into the list, the editor, the map and the
    // chart.
    ++module.suspended;
    electric::ICOMPONENT &registry = module.registry;
    for (int i = 0; i < 5; ++i)
        registry.AddEdit(edits[i], labels[i], EditRows[i].name, EditRows[i].caption, EditRows[i].initial);
    registry.AddRadioGroup(typeGroup, u"I_TYPE", u"Time Dependence", 0);
    registry.AddCheckBox(rectifier, u"I_ABS", u"Rectifier", false);
    --module.suspended;
    ShowChartTime();
    ShowBlocks();
}

QWidget *TCurrentPage::MakeBlocksGroup() {
    auto *group = Named(new QGroupBox(QStringLiteral("List of Blocks")), "GroupBoxBlocks");
    // As wide as some 36 characters of the font shown, so the blocks' names
    // stay whole at a large system font.
    group->setFixedWidth(group->fontMetrics().averageCharWidth() * 36);
    auto *column = new QVBoxLayout(group);
    list = Named(new QListWidget, "ListBoxBlocks");
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    column->addWidget(list, 1);
    // Shown by MarkSelectedDice once more than one block is selected. ListBoxBlocksClick also
    // reads its hidden state as the sign that the page was showing a single block.
    multyPanel = Named(new QWidget, "PanelMulty");
    auto *row = new QHBoxLayout(multyPanel);
    row->setContentsMargins(0, 0, 0, 0);
    multyButton = Named(new QPushButton(QStringLiteral("Apply for Selected")), "BitBtnMulty");
    row->addWidget(multyButton);
    multyPanel->hide();
    column->addWidget(multyPanel);
    warning = Named(new QLabel(QStringLiteral("Dice with different current selected.")), "PanelWarning");
    warning->setStyleSheet(QStringLiteral("background: yellow; color: black; padding: 4px;"));
    warning->setWordWrap(true);
    warning->hide();
    column->addWidget(warning);
    connect(list, &QListWidget::itemSelectionChanged, this, &TCurrentPage::ListBoxBlocksClick);
    connect(multyButton, &QPushButton::clicked, this, &TCurrentPage::BitBtnMultyClick);
    return group;
}

QWidget *TCurrentPage::MakeParametersGroup() {
    auto *group = Named(new QGroupBox(QStringLiteral("Current Parameters")), "GroupBoxCurrent");
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A grid, so that every row and column follows the font; a row a waveform
    // type hides keeps its place, so the others do not move.
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(LabelGap);
    typeGroup = Named(new TRadioGroup(QStringLiteral("Time Dependence"),
                                      {QStringLiteral("DC"), QStringLiteral("AC"), QStringLiteral("Pulse")}, group),
                      "RadioGroup1");
    grid->addWidget(typeGroup, 0, 0, 4, 1, Qt::AlignTop);
    typeGroup->onClick = [this] { TypeClicked(); };
    const auto keepPlace = [](QWidget *w) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    };
    for (int i = 0; i < 5; ++i) {
        edits[i] = Named(new QLineEdit(group), EditRows[i].edit);
        labels[i] = Named(new QLabel(group), EditRows[i].label);
        labels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        keepPlace(edits[i]);
        keepPlace(labels[i]);
        grid->addWidget(labels[i], i, 1);
        grid->addWidget(edits[i], i, 2);
        // textEdited comes from typing and not from setText, so values the page shows by itself
        // are not counted. unstored[i] rises in step with the module's count: three keystrokes add
        // 3 to both, and a refusal can later take exactly those 3 back.
        connect(edits[i], &QLineEdit::textEdited, this, [this, i] {
            if (module.suspended == 0)
                ++unstored[i];
            AChangeCurrent();
        });
        // Leaving a value puts it into the block, where a text that is no value
        // of the field is refused at once: the page and the file agree.
        OnLeavingField(edits[i], [this] {
            if (!closing && !drawing && !clicking && module.suspended == 0)
                StoreShown();
        });
    }
    rectifier = Named(new QCheckBox(QStringLiteral("Rectifier"), group), "CheckBox5");
    keepPlace(rectifier);
    grid->addWidget(rectifier, 5, 2);
    grid->setRowStretch(6, 1);
    FitEditsToFont();
    connect(rectifier, &QCheckBox::clicked, this, [this] {
        module.IncChanges();
        StoreShown();
        DrawCurrentPreview();
    });
    return group;
}

QWidget *TCurrentPage::MakeChart() {
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    chart = MakeCircuitChart("ChartCurrent", QStringLiteral("Current"), QStringLiteral("Time, ms"),
                             QStringLiteral("I, mA"));
    seriesZero = AddLineSeries(*chart, "SeriesZero", Qt::gray, true);
    seriesCurrent = AddLineSeries(*chart, "SeriesCurrent", Qt::red);
    seriesCurrent->setName(QStringLiteral("Unsteady"));
    column->addWidget(chart, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Time, ms:")));
    timeEdit = Named(new QLineEdit(QStringLiteral("100")), "Edit9");
    timeEdit->setFixedWidth(90);
    row->addWidget(timeEdit);
    applyButton = Named(new QPushButton(QStringLiteral("Apply")), "BitBtnChart");
    row->addWidget(applyButton);
    row->addStretch();
    column->addLayout(row);
    connect(timeEdit, &QLineEdit::textEdited, this, [this] {
        if (module.suspended == 0)
            ++unstored[5];
        AChangeCurrent();
    });
    OnLeavingField(timeEdit, [this] {
        if (!closing && !drawing && module.suspended == 0)
            StoreChartTime();
    });
    // The time is checked first, and a refusal ends the chain: the waveform edits are then not
    // checked, one box appears, and the old preview stays.
    connect(applyButton, &QPushButton::clicked, this, [this] {
        if (StoreChartTime() && StoreShown())
            DrawCurrentPreview();
    });
    return panel;
}

TCurrentPage::~TCurrentPage() {
    // An edit that goes with the focus reports leaving: not to a page half gone.
    closing = true;
    // Deleted here, while the members their leave handlers read still exist. Left to the QWidget
    // destructor, the edits would go after this class's own members, and a handler run then would
    // read a closing flag that is gone. The null pointers are what FitEditsToFont tests for.
    for (QLineEdit *&edit : edits) {
        delete edit;
        edit = nullptr;
    }
    delete timeEdit;
    timeEdit = nullptr;
}

// The larger of the two widths wins: ten digits taking 70 pixels give 90, ten digits taking 130
// give 130. A null edit is skipped, since a font change can arrive while the edits do not exist.
void TCurrentPage::FitEditsToFont() {
    for (QLineEdit *edit : edits)
        if (edit)
            edit->setFixedWidth(std::max(EditWidth, edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000"))));
}

void TCurrentPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitEditsToFont();
}

// Writes the five values in the order of EditRows, hidden edits included, then type and abs. With
// the initial texts and DC this gives "c=0.0;a=0.0;w=50.0;phi=0.0;r=2;type=0;abs=N;". Blocks are
// compared by this text, so a change of order or spelling here makes equal waveforms look
// different.
std::u16string TCurrentPage::PageSettings() {
    electric::ICOMPONENT &r = module.registry;
    // A ";" or "|" typed into a value would end its item or the block's line early.
    const auto value = [&](const char16_t *name) {
        std::u16string text = r.GetEditText(name);
        std::erase_if(text, [](char16_t c) { return c == u';' || c == u'|'; });
        return text;
    };
    std::u16string text;
    for (const EditRow &row : EditRows)
        text += std::u16string(row.key) + u"=" + value(row.name) + u";";
    text += u"type=" + ToU16(std::to_string(r.GetRadioIndex(u"I_TYPE"))) + u";";
    text += r.GetCheckState(u"I_ABS") ? u"abs=Y;" : u"abs=N;";
    return text;
}

// Each key falls back to its default on its own, so "a=20;" shows 20 as amplitude and defaults
// elsewhere. Any abs other than "Y" leaves the rectifier off. Which edits are visible is not
// settled here: SelectDie runs RadioGroup1Click afterwards for that.
void TCurrentPage::ShowSettings(const std::u16string &settings) {
    electric::ICOMPONENT &r = module.registry;
    const std::u16string defaults = OBlockLed::DefaultSettings;
    const auto value = [&](const char16_t *key) {
        std::u16string out;
        if (!GetParamValue(settings, key, out))
            GetParamValue(defaults, key, out);
        return out;
    };
    ++module.suspended;
    for (const EditRow &row : EditRows)
        r.SetEditText(row.name, value(row.key));
    r.SetRadioIndex(u"I_TYPE", WTextToInt(value(u"type")));
    r.SetCheckState(u"I_ABS", value(u"abs") == u"Y");
    --module.suspended;
}

// Row i of the list stands for block i + 1, and the selection code counts on that order. Nothing
// typed is stored here: selectedBlock simply drops to 0, so a caller that wants the page's values
// must store them before.
void TCurrentPage::ShowBlocks() {
    clicking = true;
    list->clear();
    const OLedLinc &linc = module.linc;
    for (int b = 1; b <= linc.Nblock(); ++b) {
        const OBlockLed &block = linc.Block(b);
        char id[16];
        // The number is padded to two places: 5 gives "(ID  5)" and 12 gives "(ID 12)". Sixteen
        // characters hold an id of ten digits with the closing zero; snprintf would cut anything
        // longer.
        std::snprintf(id, sizeof id, "(ID %2.1i)", block.id);
        const QString name = platform::DieNameAsRead(block.name) == u"No Name" ? QStringLiteral("<No Name>")
                                                                                : "\"" + Q(block.name) + "\"";
        // A die cut in two is listed as Check and the run name it.
        list->addItem("\"" + Q(block.ledTypeName) + "\"-" + name + QString::fromLatin1(id) +
                      Q(SharedDieNote(module.dw, linc, b)));
    }
    clicking = false;
    selectedBlock = 0;
    for (DwBlock &block : module.dw.blocks)
        block.highlight = false;
    diceMap->Redraw();
    EnableCurrentEditor(false);
}

// An out-of-range position becomes 1, and with an empty list SelectDie(1) then finds no block and
// turns the editor off. The row is set with clicking raised, so the list's handler stays quiet and
// SelectDie runs once, from here.
void TCurrentPage::FillDieList(int position) {
    ShowBlocks();
    if (position < 1 || position > list->count())
        position = 1;
    if (list->count() > 0) {
        clicking = true;
        list->setCurrentRow(position - 1);
        clicking = false;
    }
    SelectDie(position);
}

// Settings are compared as text with those of the first selected block, so "a=1;" and "a=1.0;"
// count as different. With rows 0 and 2 selected, first is 1, last is 3 and 3 is returned; with
// none selected the result is 0. A block without a die on the map is still counted but outlines
// nothing.
int TCurrentPage::MarkSelectedDice() {
    OLedLinc &linc = module.linc;
    DwSystem &dw = module.dw;
    for (DwBlock &block : dw.blocks)
        block.highlight = false;
    int last = 0, first = 0, selected = 0;
    sameSettings = true;
    for (int i = 0; i < list->count() && i < linc.Nblock(); ++i) {
        if (!list->item(i)->isSelected())
            continue;
        ++selected;
        last = i + 1;
        const int shown = dw.FindDwBlock(linc.Block(last).id);
        if (shown >= 1)
            dw.blocks[static_cast<std::size_t>(shown - 1)].highlight = true;
        if (first == 0)
            first = last;
        else if (sameSettings && linc.Block(first).settings != linc.Block(last).settings)
            sameSettings = false;
    }
    multyPanel->setVisible(selected > 1);
    return last;
}

// The position is that of the current row, which a Ctrl+click may just have deselected. With
// blocks 1 and 3 still selected and row 2 current, the last selected block, 3, is shown instead.
// NoUpdate moves the current row without touching the selection.
void TCurrentPage::SelectDie(int position) {
    const int n = module.linc.Nblock();
    const int selected = static_cast<int>(list->selectedItems().size());
    if (position < 1 || position > n || selected == 0) {
        selectedBlock = 0;
        clicking = true;
        list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        clicking = false;
        EnableCurrentEditor(false);
        return;
    }
    selectedBlock = position;
    const int last = MarkSelectedDice();
    if (selected == 1 || !list->item(position - 1)->isSelected())
        selectedBlock = last;
    EnableCurrentEditor(true);
    // RadioGroup1Click counts a change, which merely showing a block must not do. It also enables
    // the multiple-apply button, so the setting of that button from sameSettings has to follow it.
    ++module.suspended;
    ShowSettings(module.linc.Block(selectedBlock).settings);
    RadioGroup1Click();
    --module.suspended;
    multyButton->setEnabled(!sameSettings);
    warning->setVisible(!sameSettings);
    diceMap->update();
    if (list->currentRow() != position - 1) {
        clicking = true;
        list->setCurrentRow(position - 1, QItemSelectionModel::NoUpdate);
        clicking = false;
    }
}

// Turning the editor on leaves the multiple-apply panel and the warning alone, because they depend
// on the selection and are set by MarkSelectedDice and SelectDie.
void TCurrentPage::EnableCurrentEditor(bool on) {
    typeGroup->setEnabled(on);
    for (int i = 0; i < 5; ++i) {
        edits[i]->setEnabled(on);
        labels[i]->setEnabled(on);
    }
    rectifier->setEnabled(on);
    chart->setVisible(on);
    diceMap->setVisible(on);
    if (!on) {
        multyPanel->hide();
        warning->hide();
    }
}

std::u16string TCurrentPage::Refusal(int i) const {
    // isHidden tells whether this edit itself was hidden for the type. isVisible would also be
    // false while the whole page is not showing, and a save from another page would then check
    // nothing.
    if (edits[i]->isHidden())
        return {};
    const std::u16string field = u"Invalid value of " + labels[i]->text().toStdU16String() + u": ";
    double value = 0;
    if (!IsTypedNumber(edits[i]->text().toStdU16String(), value))
        return field + u"a number expected.";
    const int type = TypeRow(typeGroup->ItemIndex());
    // A direct current is the die's forward current: the run would take a
    // negative one as none and find no light.
    if (i == 1 && type == 0 && value < 0)
        return field + u"a direct current of 0 mA or more expected.";
    // Written as a negated comparison so that a NaN, which fails every comparison, is refused as
    // well. The limit itself is accepted: 1e-6 passes. For the duty cycle below, 0.01 is refused
    // and 100 passes.
    if (i == 2 && type != 0 && !(value >= LeastFrequencyHz))
        return field + u"a frequency of 1e-6 Hz or more expected.";
    if (i == 4 && type == 2 && !(value > LeastDutyPercent && value <= MostDutyPercent))
        return field + u"a duty cycle above 0.01 and up to 100 % expected.";
    return {};
}

void TCurrentPage::ShowStoredValue(int i) {
    const std::u16string stored = HasSelectedBlock() ? module.linc.Block(selectedBlock).settings : u"";
    std::u16string value;
    if (!GetParamValue(stored, EditRows[i].key, value))
        GetParamValue(OBlockLed::DefaultSettings, EditRows[i].key, value);
    // Refusal reads the edit, so the stored value has to be put there before it can be checked. A
    // stored amplitude of -5 under DC is set, found refused and replaced by the default.
    ++module.suspended;
    edits[i]->setText(Q(value));
    if (!Refusal(i).empty()) {
        GetParamValue(OBlockLed::DefaultSettings, EditRows[i].key, value);
        edits[i]->setText(Q(value));
    }
    --module.suspended;
}

// Refused edits are restored first and their keystrokes taken off the count; the keystrokes in the
// other edits are then summed, and they come off too when the new text equals the old. Changing 10
// to 1 and back to 10 counts 2 and takes back 2. The box comes last, when the block and the counts
// already agree, so whatever its focus change sets off finds nothing half done.
bool TCurrentPage::StoreShown() {
    if (!HasSelectedBlock())
        return true;
    std::u16string refusals;
    for (int i = 0; i < 5; ++i) {
        const std::u16string refusal = Refusal(i);
        if (refusal.empty())
            continue;
        refusals += (refusals.empty() ? u"" : u"\n") + refusal;
        // The stored value goes back before the box shows, so that the focus
        // the box takes finishes no second edit of the refused text.
        ShowStoredValue(i);
        module.TakeBackChanges(unstored[i]);
        unstored[i] = 0;
    }
    int typed = 0;
    for (int i = 0; i < 5; ++i) {
        typed += unstored[i];
        unstored[i] = 0;
    }
    std::u16string &settings = module.linc.Block(selectedBlock).settings;
    const std::u16string before = settings;
    settings = PageSettings();
    // Typing that left the values as they were changed nothing Save writes.
    if (settings == before)
        module.TakeBackChanges(typed);
    if (refusals.empty())
        return true;
    // A stored value the field cannot take (a project edited by hand) gave way
    // to the default: that changes what Save writes.
    if (settings != before)
        module.IncChanges();
    UpdateApply();
    Refuse(refusals);
    return false;
}

bool TCurrentPage::StoreChartTime() {
    double time = 0;
    const bool number = IsTypedNumber(timeEdit->text().toStdU16String(), time);
    if (number && time > 0) {
        // Compared before the assignment, and as numbers: 100 retyped as 100.0 is no change. The
        // waveform values are compared as text, where the same retyping does count.
        if (time == module.linc.ChartTime)
            module.TakeBackChanges(unstored[5]);
        module.linc.ChartTime = time;
        unstored[5] = 0;
        return true;
    }
    ShowChartTime();
    module.TakeBackChanges(unstored[5]);
    unstored[5] = 0;
    UpdateApply();
    Refuse(number ? u"Invalid value of Time, ms: a time above 0 ms expected."
                  : u"Invalid value of Time, ms: a number expected.");
    return false;
}

// Serves just for comparison with drawnWave. The time goes in as typed, so even a text that is no
// number differs from the drawn one and keeps Apply on offer.
std::u16string TCurrentPage::ShownWave() { return PageSettings() + u"time=" + timeEdit->text().toStdU16String(); }

void TCurrentPage::UpdateApply() { applyButton->setEnabled(ShownWave() != drawnWave); }

void TCurrentPage::Refuse(const std::u16string &text) { module.libs.dialog.Exclamation(text, u"Current"); }

void TCurrentPage::ListBoxBlocksClick() {
    if (drawing || clicking)
        return;
    // The panel still reflects the previous selection here, because MarkSelectedDice has not run
    // yet, and selectedBlock is still the block being left. While clicking is raised, a refusal
    // box that takes the focus from an edit does not store a second time.
    clicking = true;
    // The page showed one block's values: they are that block's before the
    // selection moves on (one that is no value is refused, the block keeps its own).
    if (HasSelectedBlock() && multyPanel->isHidden())
        StoreShown();
    const int current = list->currentRow();
    clicking = false;
    SelectDie(current + 1);
}

// StoreShown comes first so that a refused value stops the copying before it reaches any other
// block. Afterwards the selected blocks share one text, so the warning has nothing left to say.
void TCurrentPage::BitBtnMultyClick() {
    if (!StoreShown())
        return;
    const std::u16string settings = PageSettings();
    for (int i = 0; i < list->count() && i < module.linc.Nblock(); ++i)
        if (list->item(i)->isSelected())
            module.linc.Block(i + 1).settings = settings;
    multyButton->setEnabled(false);
    warning->hide();
    sameSettings = true;
}

void TCurrentPage::AChangeCurrent() {
    module.IncChanges();
    applyButton->setEnabled(true);
    multyButton->setEnabled(true);
}

// The new type is tried on the page before it is stored. From AC with amplitude -5 to DC, the
// amplitude was visible and fails as a direct current, so the page returns to AC. From DC to AC
// with a bad frequency, that edit was hidden before, so the type stays and StoreShown replaces the
// value.
void TCurrentPage::TypeClicked() {
    std::u16string storedType;
    if (!HasSelectedBlock() || !GetParamValue(module.linc.Block(selectedBlock).settings, u"type", storedType))
        return RadioGroup1Click();
    // The type shown again draws the values shown again.
    if (typeGroup->ItemIndex() == WTextToInt(storedType))
        return DrawCurrentPreview();
    const int from = TypeRow(WTextToInt(storedType));
    RadioGroup1Click();
    // A value the user saw that the new type cannot take (a negative amplitude
    // as a direct current) keeps the type it was typed for; one the old type hid
    // is refused below and shows the stored or the default value.
    std::u16string refusals;
    for (int i = 0; i < 5; ++i)
        if (ShownEdits[from][i] && !Refusal(i).empty())
            refusals += (refusals.empty() ? u"" : u"\n") + Refusal(i);
    if (refusals.empty()) {
        StoreShown();
        return;
    }
    ++module.suspended;
    typeGroup->SetItemIndex(from);
    RadioGroup1Click();
    --module.suspended;
    // Takes back the one change the first RadioGroup1Click counted. The second ran suspended and
    // added none, so the count ends where it was before the click.
    module.TakeBackChanges(1);
    Refuse(refusals);
}

void TCurrentPage::RadioGroup1Click() {
    module.IncChanges();
    applyButton->setEnabled(true);
    multyButton->setEnabled(true);
    const int row = TypeRow(typeGroup->ItemIndex());
    for (int i = 0; i < 5; ++i) {
        edits[i]->setVisible(ShownEdits[row][i]);
        labels[i]->setVisible(ShownEdits[row][i]);
    }
    // Refusal builds its message from this label, so the box names the field as the page shows it:
    // "Invalid value of Current, mA: ..." under DC.
    labels[1]->setText(row == 0 ? QStringLiteral("Current, mA") : QStringLiteral("Amplitude, mA"));
    rectifier->setVisible(row == 1);
    DrawCurrentPreview();
}

void TCurrentPage::DrawCurrentPreview() {
    // A message handled meanwhile may ask for another preview: this one goes on.
    if (!HasSelectedBlock() || drawing)
        return;
    applyButton->setEnabled(false);
    // Taken before the points are computed, together with the values in wave, so Apply later
    // compares against what this preview was really drawn from.
    drawnWave = ShownWave();
    electric::ICOMPONENT &r = module.registry;
    CurrentWave wave;
    wave.type = r.GetRadioIndex(u"I_TYPE");
    wave.c = r.GetEditValue(u"I_STEAD");
    wave.a = r.GetEditValue(u"I_UNSTEAD");
    wave.f = r.GetEditValue(u"I_FREQ");
    wave.phaseDeg = r.GetEditValue(u"I_PHASE");
    wave.dutyPercent = r.GetEditValue(u"I_RATIO");
    wave.timeMs = WTextToDouble(timeEdit->text().toStdU16String());
    wave.rectifier = r.GetCheckState(u"I_ABS");
    drawing = true;
    // Messages run inside CurrentPreview and may delete this page. After it returns, no member may
    // be touched until alive has been tested; the lambda tests it at each pause for the same
    // reason.
    const QPointer<TCurrentPage> alive(this);
    // The form rests from the first pause on; the focus returns afterwards.
    QPointer<QWidget> resting, focused;
    const std::vector<PreviewPoint> points = CurrentPreview(wave, [&] {
        if (!alive || clicking || !processEvents)
            return;
        QWidget *rests = form ? form.data() : this;
        if (!resting && rests->isEnabled()) {
            // Remembered before the form is disabled, because disabling takes the focus away from
            // the widget. The drawing flag, already raised, keeps the edit's leave handler from
            // storing at that moment.
            focused = QApplication::focusWidget();
            resting = rests;
            rests->setEnabled(false);
        }
        processEvents();
    });
    // The page may have closed while the messages ran.
    if (!alive)
        return;
    if (resting) {
        resting->setEnabled(true);
        if (focused)
            focused->setFocus();
    }
    QVector<double> t, i;
    t.reserve(static_cast<qsizetype>(points.size()));
    i.reserve(static_cast<qsizetype>(points.size()));
    for (const PreviewPoint &p : points) {
        t.push_back(p.t);
        i.push_back(p.i);
    }
    // The last argument tells QCustomPlot that the times are already sorted, so it does not sort
    // them: the points must come in rising time.
    seriesCurrent->setData(t, i, true);
    // Two points make the zero line: a time of 100 gives (0, 0) to (100, 0). Without a positive
    // time the old line is cleared, or it would stay from the previous preview.
    if (wave.timeMs > 0)
        seriesZero->setData({0.0, wave.timeMs}, {0.0, 0.0}, true);
    else
        seriesZero->data()->clear();
    FitChart(*chart);
    drawing = false;
}

bool TCurrentPage::HasSelectedBlock() const {
    return selectedBlock > 0 && selectedBlock <= module.linc.Nblock();
}

// Both run even when the first refuses, so two boxes may appear. By then the refused texts have
// been replaced, and a save that follows writes values that were stored or are defaults.
void TCurrentPage::StorePage() {
    StoreShown();
    StoreChartTime();
}

// setText raises no textEdited, so showing the time leaves both the change count and unstored[5]
// as they are.
void TCurrentPage::ShowChartTime() { timeEdit->setText(Q(FormatCircuitNumber(module.linc.ChartTime))); }

void TCurrentPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Picks the first block when the page appears with none chosen. The row is set with clicking
    // raised and the handler called by hand, so the selection is handled exactly once.
    if (selectedBlock == 0 && list->count() > 0) {
        clicking = true;
        list->setCurrentRow(0);
        clicking = false;
        ListBoxBlocksClick();
    }
}

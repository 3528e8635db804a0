/*
 * Edits the contour levels of the active variable in a window of which one exists at a time. The
 * checked list is the working copy: filling, inserting, deleting, checking and colouring change
 * it, then ApplyParam writes it as text into the variable's display record and redraws. The flag
 * loading is raised while code changes the list, so that its signals do not apply half-done
 * states. Before levels are filled in or deleted, SaveIzolinesColors puts their own colours into
 * colorMemory, from which GetColorByValue gives them back. The range and step texts reach the
 * record in Closing.
 */
#include "viewer/ui/tools/EdIzolines.h"

#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "platform/IniFile.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/tools/ContourLevels.h"
#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/tools/Pickers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace viewer {

namespace {

// A QPointer turns null by itself when the window is destroyed, so the static functions can test
// it and build a new window once the old one is gone.
QPointer<TFormIzolines> instance;
// Own colours of levels while the window is open: ";level|colour", newest first.
QString colorMemory;
// Counted in characters of colorMemory, not in levels.
constexpr int MemoryLimit = 2000;
// Holds the level's own colour as decimal text; "-1" means it has none.
constexpr int ColorRole = Qt::UserRole;

// The ok flag is not passed on, so sorting and nearest-level search get a number in any case;
// AddOneValue, which must refuse bad text, calls TextToDouble itself.
double LevelValue(const QString &text) {
    double value = 0;
    bool ok = false;
    TextToDouble(text, value, ok);
    return value;
}

// A level with its colour bar at the right, in its own colour when each
// value has one, else the contour colour (mode 0) or black.
class LevelDelegate : public QStyledItemDelegate {
  public:
    // barColor is asked anew at each paint, so a change of colour mode needs a viewport update but
    // no new delegate or item data.
    LevelDelegate(QObject *parent, std::function<QColor(const QModelIndex &)> barColor)
        : QStyledItemDelegate(parent), barColor(std::move(barColor)) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // The base class draws first, since the bar and the grid lines go on top of its background
        // and selection.
        QStyledItemDelegate::paint(painter, option, index);
        const QRect column(option.rect.right() - 20, option.rect.top(), 20, option.rect.height());
        // The strip is 20 pixels wide: the bar starts 4 pixels in, is 20 - 6 = 14 long and so
        // leaves 2 free at the right.
        painter->fillRect(QRect(column.left() + 4, column.center().y() - 2, column.width() - 6, 4),
                          barColor(index));
        painter->setPen(QColor(0xC0, 0xC0, 0xC0));
        painter->drawLine(column.topLeft(), column.bottomLeft());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }

  private:
    std::function<QColor(const QModelIndex &)> barColor;
};

}  // namespace

// loading is still true here from its initialiser, so the signals fired by setting the controls do
// not write to the record. FirstShow loads the texts and levels and then lowers it. Without
// settings the step kind is delta.
TFormIzolines::TFormIzolines(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), "Izolines", parent) {
    instance = this;
    setObjectName("FormIzolines");
    setWindowTitle("Contours for variable \"" + QString::fromStdString(view.ActiveShortName()) +
                   "\"");
    BuildLayout();
    const ParamItemType item = view.GetActiveParamItem();
    colorIzln->SetSelectedColor(item.isoColor);
    widthIzln->SetSelectedWidth(item.isoWidth);
    // The group has modes 0 to 2; a larger stored number is shown as the last one.
    colorMode->SetItemIndex(std::min<int>(item.isoColorMode, 2));
    colorsEach->setChecked(item.isoColorPerValue);
    const bool intervals = Settings() && Settings()->ReadInteger("Izolines", "Index", 0) == 1;
    (intervals ? radioIntervals : radioDelta)->setChecked(true);
    colorMemory.clear();
}

// The memory is shared by the whole namespace and outlives the window, so it is emptied by hand to
// keep one opening's colours out of the next.
TFormIzolines::~TFormIzolines() { colorMemory.clear(); }

// An existing window is just brought to the front: view and redraw are used when a new one is
// built, and an older one keeps those it was given.
TFormIzolines *TFormIzolines::ShowFormIzolines(ViewComplete &view, std::function<void()> redraw) {
    if (!instance)
        instance = new TFormIzolines(view, std::move(redraw));
    instance->show();
    instance->raise();
    instance->activateWindow();
    return instance;
}

void TFormIzolines::CloseFormIzolines() {
    if (instance)
        instance->close();
}

TFormIzolines *TFormIzolines::Instance() { return instance; }

// Creates and lays out the controls first and connects them last, because the handlers reach
// across groups: InspectScreen alone touches the list buttons, both colour areas, the insert box
// and the mode group.
void TFormIzolines::BuildLayout() {
    auto *oneValue = new QGroupBox("Insert value", this);
    oneValue->setObjectName("GroupBoxOneValue");
    editOneValue = new QLineEdit(oneValue);
    editOneValue->setObjectName("EditOneValue");
    addOneValue = new QPushButton("Insert", oneValue);
    addOneValue->setObjectName("BitBtnAddOneValue");
    auto *oneLayout = new QHBoxLayout(oneValue);
    oneLayout->addWidget(editOneValue);
    oneLayout->addWidget(addOneValue);

    auto *contours = new QGroupBox("Contours", this);
    contours->setObjectName("GroupBoxContours");
    editValueMin = new QLineEdit(contours);
    editValueMin->setObjectName("EditValueMin");
    editValueMax = new QLineEdit(contours);
    editValueMax->setObjectName("EditValueMax");
    auto *copyMin = new QToolButton(contours);
    copyMin->setObjectName("SpeedButtonCopyMin");
    copyMin->setText("<");
    copyMin->setToolTip("Set \"min\" value");
    auto *copyMax = new QToolButton(contours);
    copyMax->setObjectName("SpeedButtonCopyMax");
    copyMax->setText("<");
    copyMax->setToolTip("Set \"max\" value");
    editStep = new QLineEdit(contours);
    editStep->setObjectName("EditStep");
    radioDelta = new QRadioButton("delta", contours);
    radioDelta->setObjectName("RadioButtonDelta");
    radioIntervals = new QRadioButton("intervals", contours);
    radioIntervals->setObjectName("RadioButtonIntervals");
    auto *fill = new QPushButton("Fill list", contours);
    fill->setObjectName("BitBtnFillValues");
    auto *contoursLayout = new QGridLayout(contours);
    contoursLayout->addWidget(new QLabel("Min", contours), 0, 0);
    contoursLayout->addWidget(editValueMin, 0, 1);
    contoursLayout->addWidget(copyMin, 0, 2);
    contoursLayout->addWidget(new QLabel("Max", contours), 1, 0);
    contoursLayout->addWidget(editValueMax, 1, 1);
    contoursLayout->addWidget(copyMax, 1, 2);
    contoursLayout->addWidget(new QLabel("Step", contours), 2, 0);
    contoursLayout->addWidget(editStep, 2, 1);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(radioDelta);
    kinds->addWidget(radioIntervals);
    contoursLayout->addLayout(kinds, 3, 0, 1, 3);
    contoursLayout->addWidget(fill, 4, 0, 1, 3);

    auto *list = new QGroupBox("List", this);
    list->setObjectName("GroupBoxList");
    listValues = new QListWidget(list);
    listValues->setObjectName("CheckListBoxValues");
    listValues->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The colour comes from the live controls: a level with own colour "255" is drawn in it while
    // Colors is down, and otherwise just like a level with "-1".
    listValues->setItemDelegate(new LevelDelegate(listValues, [this](const QModelIndex &index) {
        const QString own = index.data(ColorRole).toString();
        if (own != "-1" && colorsEach->isChecked())
            return ToQColor(TColor(own.toLongLong()));
        return colorMode->ItemIndex() == 0 ? ToQColor(colorIzln->GetSelectedColor())
                                           : QColor(Qt::black);
    }));
    auto tool = [list](const char *name, const QString &text, const QString &hint) {
        auto *button = new QToolButton(list);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(hint);
        return button;
    };
    selAll = tool("SpeedButtonSelAll", "All", "Select all");
    unselAll = tool("SpeedButtonUnselAll", "None", "Unselect all");
    deleteValue = tool("SpeedButtonDelete", "Delete", "Delete value");
    deleteAll = tool("SpeedButtonDeleteAll", "Clear", "Clear all");
    colorsEach = tool("SpeedButtonColors", "Colors", "Colors for each value");
    colorsEach->setCheckable(true);
    panelColorOneLine = new QWidget(list);
    panelColorOneLine->setObjectName("PanelColorOneLine");
    colorOneLine = new ColorPicker(panelColorOneLine, "FrameColorOneLine");
    (new QHBoxLayout(panelColorOneLine))->addWidget(colorOneLine);
    panelColorOneLine->layout()->setContentsMargins(0, 0, 0, 0);
    auto *listButtons = new QVBoxLayout;
    for (QToolButton *button : {selAll, unselAll, deleteValue, deleteAll, colorsEach}) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        listButtons->addWidget(button);
    }
    listButtons->addWidget(panelColorOneLine);
    listButtons->addStretch(1);
    auto *listLayout = new QHBoxLayout(list);
    listLayout->addWidget(listValues, 1);
    listLayout->addLayout(listButtons);

    groupColor = new QGroupBox("Color", this);
    groupColor->setObjectName("GroupBoxColor");
    colorIzln = new ColorPicker(groupColor, "FrameColorIzln");
    (new QHBoxLayout(groupColor))->addWidget(colorIzln);
    auto *groupWidth = new QGroupBox("Width", this);
    groupWidth->setObjectName("GroupBoxWidth");
    widthIzln = new TFrameWidth(groupWidth);
    widthIzln->setObjectName("FrameWidthIzln");
    widthIzln->Init(6, 1);
    (new QHBoxLayout(groupWidth))->addWidget(widthIzln);
    // A doubled ampersand in a Qt button text shows as one; a single one would mark a shortcut
    // key.
    colorMode = new RadioGroup(this, "RadioGroupColorMode", "Color mode",
                               {"Selected color", "Black&&white-adaptive", "Multi color"});
    auto *close = new QPushButton("Close", this);
    close->setObjectName("BitBtnClose");

    auto *left = new QVBoxLayout;
    left->addWidget(oneValue);
    left->addWidget(contours);
    left->addWidget(colorMode->Box());
    auto *pickers = new QHBoxLayout;
    pickers->addWidget(groupColor);
    pickers->addWidget(groupWidth);
    left->addLayout(pickers);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(list, 1);
    right->addWidget(close, 0, Qt::AlignRight);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);
    resize(520, 420);

    connect(copyMin, &QToolButton::clicked, this, [this] { CopyLimit(false); });
    connect(copyMax, &QToolButton::clicked, this, [this] { CopyLimit(true); });
    // The two radio buttons share a parent and so exclude each other: one of them toggling covers
    // a switch in either direction.
    connect(radioDelta, &QRadioButton::toggled, this, [this] { SwitchStepKind(); });
    // textEdited fires for typing but not for setText, so code that puts a text into the box does
    // not change the stored text of either kind.
    connect(editStep, &QLineEdit::textEdited, this, [this](const QString &text) {
        (radioIntervals->isChecked() ? intervalsText : deltaText) = text;
    });
    connect(fill, &QPushButton::clicked, this, &TFormIzolines::FillValues);
    connect(addOneValue, &QPushButton::clicked, this, &TFormIzolines::AddOneValue);
    connect(editOneValue, &QLineEdit::textChanged, this, &TFormIzolines::InspectScreen);
    connect(editOneValue, &QLineEdit::returnPressed, this, &TFormIzolines::AddOneValue);
    connect(colorsEach, &QToolButton::toggled, this, [this] {
        listValues->viewport()->update();
        ApplyParam();
        InspectScreen();
    });
    auto checkAll = [this](bool on) {
        for (int i = 0; i < listValues->count(); ++i)
            listValues->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        ApplyParam();
        InspectScreen();
    };
    connect(selAll, &QToolButton::clicked, this, [checkAll] { checkAll(true); });
    connect(unselAll, &QToolButton::clicked, this, [checkAll] { checkAll(false); });
    // Isolates one level: the others stay in the list with their colours, but unchecked.
    connect(listValues, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *clicked) {
        for (int i = 0; i < listValues->count(); ++i)
            listValues->item(i)->setCheckState(listValues->item(i) == clicked ? Qt::Checked
                                                                             : Qt::Unchecked);
        ApplyParam();
        InspectScreen();
    });
    connect(deleteValue, &QToolButton::clicked, this, &TFormIzolines::DeleteSelected);
    connect(deleteAll, &QToolButton::clicked, this, [this] {
        // Saved before clearing, so that a later fill or insert of the same level text gets its
        // colour back.
        SaveIzolinesColors();
        listValues->clear();
        ApplyParam();
        InspectScreen();
    });
    // Check changes arrive here, but so do changes of the stored colour, such as those ApplyParam
    // makes; the test of loading keeps these from being handled as user edits.
    connect(listValues, &QListWidget::itemChanged, this, [this] {
        if (loading)
            return;
        ApplyParam();
        InspectScreen();
    });
    // Moving through the list leaves the record alone: it shows the row's colour in the picker and
    // tells the view which contour is selected.
    connect(listValues, &QListWidget::currentRowChanged, this, [this] {
        if (loading)
            return;
        DisplaySelectedLineColor();
        SetSelectedIzoline(true);
    });
    colorMode->onClick = [this] {
        listValues->viewport()->update();
        ApplyParam();
        InspectScreen();
    };
    colorIzln->onPick = [this] { ApplyParam(); };
    widthIzln->onPick = [this] { ApplyParam(); };
    colorOneLine->onPick = [this] { ApplyOneLineColor(); };
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

// Fills the boxes and the list from the active variable's record, with loading raised so that
// nothing is written back, and lowers it when the list is complete.
void TFormIzolines::FirstShow() {
    ParamItemType item = view.GetActiveParamItem();
    // One missing limit is enough to replace minimum, maximum and step together, so that the three
    // fit each other. The step is a tenth of the range: 0 to 50 gives 5. The local copy is
    // changed, not the record.
    if (item.isoMinimum.empty() || item.isoMaximum.empty()) {
        double minimum = 0, maximum = 0;
        view.ActiveValueRange(minimum, maximum);
        item.isoMinimum = FormatFloat4(minimum);
        item.isoMaximum = FormatFloat4(maximum);
        item.isoStep = FormatFloat4((maximum - minimum) / 10);
    }
    deltaText = QString::fromStdString(item.isoStep);
    intervalsText = QString::fromStdString(item.isoIntervals);
    editValueMin->setText(QString::fromStdString(item.isoMinimum));
    editValueMax->setText(QString::fromStdString(item.isoMaximum));
    editStep->setText(radioIntervals->isChecked() ? intervalsText : deltaText);
    loading = true;
    const QStringList lines = QString::fromStdString(item.isoValues).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // After the check letter come the level, a bar and the colour: "Y12.5|255" gives level
        // "12.5" with colour "255", checked. "N3" has no bar and gives level "3" with "-1",
        // unchecked.
        const QString text = line.mid(1).trimmed();
        const int bar = text.indexOf('|');
        NewItem(bar < 0 ? text : text.left(bar), bar < 0 ? "-1" : text.mid(bar + 1),
                line.startsWith('Y'));
    }
    if (listValues->count() > 0)
        listValues->setCurrentRow(0);
    loading = false;
    // The row was made current while loading was up, so its handler did nothing; these two calls
    // do that work here, without a redraw.
    DisplaySelectedLineColor();
    SetSelectedIzoline(false);
    InspectScreen();
}

// Appends to listValues, which owns the item from then on. Setting the data and the check fires
// itemChanged, so callers raise loading first.
QListWidgetItem *TFormIzolines::NewItem(const QString &level, const QString &color, bool checked) {
    auto *item = new QListWidgetItem(level, listValues);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setData(ColorRole, color);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QStringList TFormIzolines::LevelTexts() const {
    QStringList texts;
    for (int i = 0; i < listValues->count(); ++i)
        texts << listValues->item(i)->text();
    return texts;
}

// The row must exist: item() returns null outside the list, and there is no test here.
QString TFormIzolines::ColorText(int row) const {
    return listValues->item(row)->data(ColorRole).toString();
}

std::string TFormIzolines::ListText() const {
    std::string text;
    for (int i = 0; i < listValues->count(); ++i) {
        const QListWidgetItem *item = listValues->item(i);
        if (i > 0)
            text += '\n';
        text += item->checkState() == Qt::Checked ? "Y" : "N";
        text += (item->text() + "|" + item->data(ColorRole).toString()).toStdString();
    }
    return text;
}

// Carries the state of the controls and the list into the record. It starts from the record's
// current content, so fields this window does not edit keep their values. Calls made while loading
// is up do nothing, which lets code change the list in several steps and apply once at the end.
void TFormIzolines::ApplyParam() {
    if (loading)
        return;
    // Raised here too, because the setData calls below fire itemChanged, whose handler would
    // otherwise start another ApplyParam from inside this one.
    loading = true;
    ParamItemType item = view.GetActiveParamItem();
    item.isoWidth = std::uint16_t(widthIzln->GetSelectedWidth());
    item.isoColor = colorIzln->GetSelectedColor();
    item.isoColorPerValue = colorsEach->isChecked();
    // With no button chosen the index can be negative, and -1 would become 255 in the unsigned
    // byte.
    item.isoColorMode = std::uint8_t(std::max(colorMode->ItemIndex(), 0));
    const QString contourColor = QString::number(item.isoColor);
    // An own colour equal to the contour colour is dropped, so the level follows the contour
    // colour from now on. With contour colour 255, a level holding "255" becomes "-1" and changes
    // along when 255 is replaced later.
    for (int i = 0; i < listValues->count(); ++i) {
        QListWidgetItem *level = listValues->item(i);
        if (level->data(ColorRole).toString() == contourColor)
            level->setData(ColorRole, "-1");
    }
    item.isoValues.clear();
    for (int i = 0; i < listValues->count(); ++i) {
        const QListWidgetItem *level = listValues->item(i);
        // Own colours are drawn only while "Colors for each value" is down,
        // as the list shows them; the list keeps them either way.
        const QString color = colorsEach->isChecked() ? level->data(ColorRole).toString() : "-1";
        if (i > 0)
            item.isoValues += '\n';
        item.isoValues += (level->checkState() == Qt::Checked ? "Y" : "N") +
                          (level->text() + "|" + color).toStdString();
    }
    view.SetActiveParamItem(item);
    // Checks may have changed, which shifts the number of the selected contour. No redraw is asked
    // for, since RedrawView below shows everything at once.
    SetSelectedIzoline(false);
    // Contours just edited should be seen.
    if (!view.halfItems[0].isolines && !view.halfItems[1].isolines)
        view.halfItems[0].isolines = view.halfItems[1].isolines = true;
    loading = false;
    RedrawView();
}

// Replaces the whole list with levels computed from the range and the step or interval count. The
// old colours are saved first, and a new level gets one back if its text is the same as before.
void TFormIzolines::FillValues() {
    SaveIzolinesColors();
    const std::string minText = editValueMin->text().toStdString();
    const std::string maxText = editValueMax->text().toStdString();
    ContourFill fill;
    if (radioIntervals->isChecked()) {
        fill = FillByIntervals(minText, maxText, editStep->text().toStdString(),
                               view.GetActiveParamItem().logScale);
        // The count really used can differ from the one typed, so the box is corrected to it.
        // setText does not fire textEdited, hence intervalsText is set by hand.
        if (fill.error.empty() && fill.intervals != editStep->text().trimmed().toLongLong()) {
            editStep->setText(QString::number(fill.intervals));
            intervalsText = editStep->text();
        }
    } else {
        fill = FillByDelta(minText, maxText, editStep->text().toStdString());
    }
    // Leaves before the list is cleared, so a wrong range or step does not cost the user the
    // existing levels.
    if (!fill.error.empty()) {
        ErrorBox(this, QString::fromStdString(fill.error), "Contours");
        return;
    }
    loading = true;
    listValues->clear();
    for (double level : fill.levels) {
        // The formatted text is both what the list shows and the key for the colour memory, so it
        // must be made before the lookup.
        const QString text = QString::fromStdString(FormatG12(level));
        NewItem(text, GetColorByValue(text), true);
    }
    loading = false;
    SortList();
    // loading is down by now, so the change of row reaches its handler and the picker shows the
    // first level's colour.
    if (listValues->count() > 0)
        listValues->setCurrentRow(0);
    ApplyParam();
    InspectScreen();
}

// Reached from the Insert button and from Return in the box, so the text is checked here and not
// left to the button's enabled state. The level keeps its text as typed: "10" and "10.0" count as
// two different levels.
void TFormIzolines::AddOneValue() {
    SaveIzolinesColors();
    const QString text = editOneValue->text().trimmed();
    double value = 0;
    bool ok = false;
    TextToDouble(text, value, ok);
    if (!ok) {
        ErrorBox(this, "Invalid value.", "Contours");
        return;
    }
    loading = true;
    // If the level is already listed, SortList removes this new item and makes the older one
    // current; the older one's check state stays as it was.
    QListWidgetItem *item = NewItem(text, GetColorByValue(text), true);
    listValues->setCurrentItem(item);
    loading = false;
    SortList();
    ApplyParam();
    InspectScreen();
}

// Rebuilds the list in rising order of value without repeated texts, keeping colours, checks and
// the current row. The contents are copied to entries first, because clear() deletes the items.
void TFormIzolines::SortList() {
    // The earlier state is put back at the end, so the function works for callers that hold
    // loading and for those that do not.
    const bool wasLoading = loading;
    loading = true;
    QListWidgetItem *current = listValues->currentItem();
    struct Entry {
        QString text, color;
        Qt::CheckState check;
        bool current;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < listValues->count(); ++i) {
        const QListWidgetItem *item = listValues->item(i);
        entries.push_back({item->text(), item->data(ColorRole).toString(), item->checkState(),
                           item == current});
    }
    // Stability matters for repeats: a level inserted last comes after the older one of equal
    // value and is therefore the one dropped. Adding "10" to 5, 10, 15 gives 5, 10, 10, 15, and
    // the second 10 goes.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return LevelValue(a.text) < LevelValue(b.text);
    });
    listValues->clear();
    int currentRow = -1;
    QString previous;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The later of two equal level texts goes.
        if (i > 0 && entries[i].text == previous) {
            // The dropped entry was current, so the kept twin, which is the last row built so far,
            // takes over. In the example above that is row 1.
            if (entries[i].current)
                currentRow = listValues->count() - 1;
            continue;
        }
        previous = entries[i].text;
        QListWidgetItem *item = NewItem(entries[i].text, entries[i].color, false);
        item->setCheckState(entries[i].check);
        if (entries[i].current)
            currentRow = listValues->count() - 1;
    }
    if (currentRow >= 0) {
        listValues->setCurrentRow(currentRow);
        // Reduces the selection to the current row, as DeleteSelected works on the selection
        // before it looks at the current item.
        listValues->clearSelection();
        listValues->item(currentRow)->setSelected(true);
    }
    loading = wasLoading;
}

// Brings colorMemory up to date with the listed levels. Levels not in the list are left alone,
// which is how colours of deleted levels survive.
void TFormIzolines::SaveIzolinesColors() {
    for (int i = 0; i < listValues->count(); ++i) {
        const QListWidgetItem *item = listValues->item(i);
        const QString key = ";" + item->text() + "|";
        // Older entries of the level go first, so a level reset to "-1" is also forgotten. In
        // ";10|255;20|128" the key ";10|" is found at 0 and the next entry at 7; seven characters
        // are removed and ";20|128" remains. The leading semicolon keeps level "0" from matching
        // inside "10".
        for (int at = colorMemory.indexOf(key); at >= 0; at = colorMemory.indexOf(key)) {
            const int next = colorMemory.indexOf(';', at + 1);
            colorMemory.remove(at, (next < 0 ? colorMemory.size() : next) - at);
        }
        const QString color = item->data(ColorRole).toString();
        if (color != "-1")
            colorMemory.prepend(key + color);
    }
    // Cuts at the last semicolon at or before the limit, so that no entry is left in halves. New
    // entries stand in front, so the oldest are lost.
    if (colorMemory.size() > MemoryLimit)
        colorMemory.truncate(std::max<qsizetype>(colorMemory.lastIndexOf(';', MemoryLimit), 0));
}

// The match is by text, not by number. In ";10|255;20|128", level "10" has its colour from
// position 4 up to the semicolon at 7, giving "255"; level "20" has none after it and takes the
// rest.
QString TFormIzolines::GetColorByValue(const QString &level) const {
    const QString key = ";" + level + "|";
    const int at = colorMemory.indexOf(key);
    if (at < 0)
        return "-1";
    const int start = at + int(key.size());
    const int next = colorMemory.indexOf(';', start);
    return colorMemory.mid(start, next < 0 ? -1 : next - start);
}

// Works on the selected rows, or on the current one if none is selected. Colours are saved first,
// so a level inserted again later gets its colour back.
void TFormIzolines::DeleteSelected() {
    SaveIzolinesColors();
    // Read before deleting, as the current row moves while items disappear.
    int row = listValues->currentRow();
    loading = true;
    QList<QListWidgetItem *> doomed = listValues->selectedItems();
    if (doomed.isEmpty() && listValues->currentItem())
        doomed << listValues->currentItem();
    // Deleting a QListWidgetItem also takes it out of its list. selectedItems() returned a
    // separate list of pointers, so the loop is not disturbed.
    for (QListWidgetItem *item : doomed)
        delete item;
    // Stays near the old place: with five levels and row 4 deleted, the clamp to 0..3 selects row
    // 3. A row of -1 becomes 0.
    if (listValues->count() > 0)
        listValues->setCurrentRow(std::clamp(row, 0, listValues->count() - 1));
    loading = false;
    ApplyParam();
    InspectScreen();
}

void TFormIzolines::ApplyOneLineColor() {
    QListWidgetItem *item = listValues->currentItem();
    if (!item)
        return;
    const TColor color = colorOneLine->GetSelectedColor();
    // A colour that the level would show anyway is stored as "-1": the contour colour, or 0 in the
    // modes where the list draws plain levels in black.
    const bool plain = color == colorIzln->GetSelectedColor() ||
                       (colorMode->ItemIndex() != 0 && color == 0);
    // Keeps itemChanged from applying at once; the memory is updated first and ApplyParam then
    // runs a single time.
    loading = true;
    item->setData(ColorRole, plain ? QString("-1") : QString::number(color));
    loading = false;
    SaveIzolinesColors();
    ApplyParam();
}

// With no current level, or one without its own colour, the picker shows the contour colour, which
// ApplyOneLineColor in turn takes as "no own colour".
void TFormIzolines::DisplaySelectedLineColor() {
    const QListWidgetItem *item = listValues->currentItem();
    const QString own = item ? item->data(ColorRole).toString() : "-1";
    colorOneLine->SetSelectedColor(own == "-1" ? colorIzln->GetSelectedColor()
                                               : TColor(own.toLongLong()));
}

// Makes the level nearest to value current. The comparison is strict, so the earlier row wins a
// tie: 15 between levels 10 and 20 selects 10.
void TFormIzolines::PositionList(double value) {
    int best = -1;
    for (int i = 0; i < listValues->count(); ++i)
        if (best < 0 || std::abs(LevelValue(listValues->item(i)->text()) - value) <
                            std::abs(LevelValue(listValues->item(best)->text()) - value))
            best = i;
    if (best >= 0 && best != listValues->currentRow())
        listValues->setCurrentRow(best);
    // Needed when the row did not change and its handler did not run. After a change it repeats
    // that work, but SetSelectedIzoline redraws just on a new number.
    DisplaySelectedLineColor();
    SetSelectedIzoline(true);
}

// Gives the view the number of the current level among the checked ones, counted from 1, or -1 if
// there is no current level or it is unchecked. With checks Y, N, Y, Y and row 2 current the
// number is 2.
void TFormIzolines::SetSelectedIzoline(bool redraw) {
    const int current = listValues->currentRow();
    std::int32_t selected = -1;
    if (current >= 0 && listValues->item(current)->checkState() == Qt::Checked) {
        selected = 0;
        for (int i = 0; i <= current; ++i)
            selected += listValues->item(i)->checkState() == Qt::Checked;
    }
    if (selected != view.selectedContour) {
        view.selectedContour = selected;
        if (redraw)
            RedrawView();
    }
}

// Brings enabled and visible states in line with the list, the insert box and the colour mode.
// Handlers that change one of these call it afterwards.
void TFormIzolines::InspectScreen() {
    const bool any = listValues->count() > 0;
    for (QToolButton *button : {selAll, unselAll, deleteValue, deleteAll, colorsEach})
        button->setEnabled(any);
    panelColorOneLine->setVisible(colorsEach->isChecked() && any);
    addOneValue->setEnabled(!editOneValue->text().trimmed().isEmpty());
    groupColor->setVisible(colorMode->ItemIndex() == 0);
}

// Changes just the text of one box; the levels stay as they are until the list is filled again.
void TFormIzolines::CopyLimit(bool maximum) {
    double minimum = 0, maximumValue = 0;
    view.GetVariableLimits(false, view.activeVariable + 1, minimum, maximumValue);
    (maximum ? editValueMax : editValueMin)
        ->setText(QString::fromStdString(FormatFloat4(maximum ? maximumValue : minimum)));
}

// Each step kind keeps its own text, so going to the other kind and back loses nothing typed.
void TFormIzolines::SwitchStepKind() {
    editStep->setText(radioIntervals->isChecked() ? intervalsText : deltaText);
}

// Stores the texts that ApplyParam leaves out. The step box goes to the field of the chosen kind,
// and the other field keeps what the record had.
void TFormIzolines::Closing() {
    ParamItemType item = view.GetActiveParamItem();
    item.isoMinimum = editValueMin->text().toStdString();
    item.isoMaximum = editValueMax->text().toStdString();
    (radioIntervals->isChecked() ? item.isoIntervals : item.isoStep) =
        editStep->text().toStdString();
    view.SetActiveParamItem(item);
    if (platform::IniFile *settings = Settings()) {
        // The constructor reads the same key to preselect the step kind, where 1 means intervals.
        settings->WriteInteger("Izolines", "Index", radioIntervals->isChecked() ? 1 : 0);
        settings->WriteBool("Izolines", "Separate color", colorsEach->isChecked());
    }
    // No contour may stay selected once the window that selected it is closed; the redraw is
    // spared if none was.
    if (view.selectedContour != -1) {
        view.selectedContour = -1;
        RedrawView();
    }
}

}  // namespace viewer

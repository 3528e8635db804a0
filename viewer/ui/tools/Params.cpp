/*
 * Shows and edits how the active variable is painted: colours, scale, fill, value range, legend
 * and the spectrum marks, along with geometry line width and mark point size. FirstShow copies the
 * view's settings into the controls, edits only raise a change flag, and ApplyParam checks the
 * input and writes it back before redrawing. The spectrum marks are a working copy that the nested
 * bar widget draws and drags through the window's own methods. At most one window is tracked at a
 * time, through a guarded pointer.
 */
#include "viewer/ui/tools/Params.h"

#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "viewer/model/FntUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/tools/Pickers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace viewer {

namespace {

// QPointer resets itself when the window is destroyed, so the static functions below see null
// instead of a dangling pointer and ShowFormParams can create a new window.
QPointer<TFormParams> instance;

// Width in pixels of the strip left of the bar where the mark arrows are drawn. It is also the
// press area: SpectrumPress ignores x of 14 and more.
constexpr int StripWidth = 14;
constexpr int MarkGap = 4;

}  // namespace

// The spectrum bar with its marks; presses and drags go to the window.
class TFormParams::SpectrumBox : public QWidget {
  public:
    // Mouse tracking delivers moves with no button held as well, and the first of those after a
    // drag is how SpectrumMove learns that the button was released.
    explicit SpectrumBox(TFormParams &form) : QWidget(&form), form(form) {
        setObjectName("PaintBoxSpectr");
        setMouseTracking(true);
        setMinimumSize(70, 280);
    }
    // Repaints the cached image and schedules a copy to the screen. With full false only the arrow
    // strip is redrawn over the old bar, so a changed widget size forces full: a new QImage starts
    // with undefined pixels.
    void Redraw(bool full) {
        if (image.size() != size()) {
            image = QImage(size(), QImage::Format_RGB32);
            full = true;
        }
        // update() only queues a paint event, so this painter has finished with the image before
        // paintEvent copies it.
        QPainter painter(&image);
        form.DrawSpectr(painter, full);
        update();
    }
    QImage image;

  protected:
    void paintEvent(QPaintEvent *) override {
        // Covers the first paint and any resize. The update() inside Redraw queues one more paint,
        // which finds the sizes equal and goes straight to the copy.
        if (image.size() != size())
            Redraw(true);
        QPainter(this).drawImage(0, 0, image);
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton)
            form.SpectrumPress(event->position().toPoint(), event->modifiers() & Qt::ShiftModifier);
    }
    // A move event must be asked for buttons(), the state of the buttons held; its button() is
    // always NoButton.
    void mouseMoveEvent(QMouseEvent *event) override {
        form.SpectrumMove(event->position().toPoint(), event->buttons() & Qt::LeftButton);
    }

  private:
    TFormParams &form;
};

// The order matters: BuildLayout puts the variable's name in the caption if variableShown is set,
// and the bar cannot be drawn without marks. shownVariable remembers which variable the window was
// opened for, so that ApplyParam can refuse to write to another. Control values are not loaded
// here but in FirstShow.
TFormParams::TFormParams(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), "Flood param", parent) {
    instance = this;
    setObjectName("FormParams");
    setWindowTitle("Flood options");
    variableShown = view.activeVariable >= 0 && view.activeVariable < view.VariableCount();
    shownVariable = view.activeVariable;
    view.GetSpectrumMarks(marks);
    BuildLayout();
    groupBoxSpectr->hide();
    InspectScreen();
}

TFormParams::~TFormParams() = default;

// Reuses the window while it exists; in that case the redraw argument is ignored and the callback
// given at creation stays in use.
TFormParams *TFormParams::ShowFormParams(ViewComplete &view, std::function<void()> redraw) {
    if (!instance)
        instance = new TFormParams(view, std::move(redraw));
    instance->show();
    instance->raise();
    return instance;
}

void TFormParams::CloseFormParams() {
    if (instance)
        instance->close();
}

// Null while no window exists.
TFormParams *TFormParams::Instance() { return instance; }

void TFormParams::BuildLayout() {
    groupBoxParam = new QGroupBox(this);
    groupBoxParam->setObjectName("GroupBoxParam");
    QString caption = "Flood options";
    if (variableShown)
        caption += " for variable \"" + QString::fromStdString(view.ActiveShortName()) + "\"";
    groupBoxParam->setTitle(caption);

    // The order of the captions is a contract: FirstShow and ApplyParam work with the indexes,
    // where 1 stands for mono here, for log in the next group and for "Keep on reload" further
    // down.
    colorKind = new RadioGroup(groupBoxParam, "RadioGroupColorKind", "Picture", {"colored", "mono"});
    scaleKind = new RadioGroup(groupBoxParam, "RadioGroupScaleKind", "Scale", {"linear", "log"});
    auto *fillKind = new QGroupBox("Fill kind", groupBoxParam);
    fillKind->setObjectName("GroupBoxFillKind");
    fillSmooth = new QRadioButton("Smooth", fillKind);
    fillSmooth->setObjectName("RadioButtonFillSmooth");
    fillByStep = new QRadioButton("By step", fillKind);
    fillByStep->setObjectName("RadioButtonFillByStep");
    labelMainStep = new QLabel("Parts", fillKind);
    labelMainStep->setObjectName("LabelMainStep");
    editMainStep = new QLineEdit(fillKind);
    editMainStep->setObjectName("EditMainStep");
    editMainStep->setMaximumWidth(70);
    auto *fillLayout = new QGridLayout(fillKind);
    fillLayout->addWidget(fillSmooth, 0, 0, 1, 2);
    fillLayout->addWidget(fillByStep, 1, 0, 1, 2);
    fillLayout->addWidget(labelMainStep, 2, 0);
    fillLayout->addWidget(editMainStep, 2, 1);
    revSpectr = new QCheckBox("Reverse spectrum", groupBoxParam);
    revSpectr->setObjectName("CheckBoxRevSpectr");

    auto *ranges = new QGroupBox("Ranges Mode", groupBoxParam);
    ranges->setObjectName("GroupBoxRangesMode");
    // Qt makes radio buttons exclusive among siblings of one parent, so these three and the two
    // fill buttons form separate choices because each set has its own group box.
    rangesAllFrames = new QRadioButton("Min max by all frames", ranges);
    rangesAllFrames->setObjectName("RadioButtonRangesAllFrames");
    rangesSepMinMax = new QRadioButton("Min max for each frame", ranges);
    rangesSepMinMax->setObjectName("RadioButtonRangesSepMinMax");
    rangeManual = new QRadioButton("Min max set manually", ranges);
    rangeManual->setObjectName("RadioButtonRangeManual");
    labelMin = new QLabel("Min", ranges);
    labelMin->setObjectName("LabelMainMin");
    labelMax = new QLabel("Max", ranges);
    labelMax->setObjectName("LabelMainMax");
    editValueMin = new QLineEdit(ranges);
    editValueMin->setObjectName("EditValueMin");
    editValueMax = new QLineEdit(ranges);
    editValueMax->setObjectName("EditValueMax");
    copyMin = new QToolButton(ranges);
    copyMin->setObjectName("SpeedButtonCopyMin");
    copyMin->setText("<");
    copyMin->setToolTip("Set \"min\" value");
    copyMax = new QToolButton(ranges);
    copyMax->setObjectName("SpeedButtonCopyMax");
    copyMax->setText("<");
    copyMax->setToolTip("Set \"max\" value");
    auto *rangesLayout = new QGridLayout(ranges);
    rangesLayout->addWidget(rangesAllFrames, 0, 0, 1, 3);
    rangesLayout->addWidget(rangesSepMinMax, 1, 0, 1, 3);
    rangesLayout->addWidget(rangeManual, 2, 0, 1, 3);
    rangesLayout->addWidget(labelMin, 3, 0);
    rangesLayout->addWidget(editValueMin, 3, 1);
    rangesLayout->addWidget(copyMin, 3, 2);
    rangesLayout->addWidget(labelMax, 4, 0);
    rangesLayout->addWidget(editValueMax, 4, 1);
    rangesLayout->addWidget(copyMax, 4, 2);
    keepRanges = new RadioGroup(groupBoxParam, "RadioGroupKeepRanges", "Keep ranges",
                                {"Recount on reload", "Keep on reload"});

    auto *legend = new QGroupBox("Legend", groupBoxParam);
    legend->setObjectName("GroupBoxLegend");
    labelIntervals = new QLabel("Intervals", legend);
    labelIntervals->setObjectName("LabelLegendIntervals");
    editNPartsLegend = new QLineEdit(legend);
    editNPartsLegend->setObjectName("EditNPartsLegend");
    editNPartsLegend->setMaximumWidth(70);
    labelDigits = new QLabel("Digits after point", legend);
    labelDigits->setObjectName("LabelLegendNDigits");
    comboNDigits = new QComboBox(legend);
    comboNDigits->setObjectName("ComboBoxNDigits");
    // Item i shows the number i, which lets the combo's index be used directly as the digit count.
    for (int i = 0; i <= 9; ++i)
        comboNDigits->addItem(" " + QString::number(i));
    comboNDigits->setMaxVisibleItems(10);
    legendFontButton = new QToolButton(legend);
    legendFontButton->setObjectName("SpeedButtonLegendFont");
    legendFontButton->setText("Legend font");
    legendArrow = new QCheckBox("Dynamic cursor on legend", legend);
    legendArrow->setObjectName("CheckBoxLegendArrow");
    auto *legendLayout = new QGridLayout(legend);
    legendLayout->addWidget(labelIntervals, 0, 0);
    legendLayout->addWidget(editNPartsLegend, 0, 1);
    legendLayout->addWidget(labelDigits, 1, 0);
    legendLayout->addWidget(comboNDigits, 1, 1);
    legendLayout->addWidget(legendFontButton, 2, 0, 1, 2);
    legendLayout->addWidget(legendArrow, 3, 0, 1, 2);

    auto *paramLayout = new QGridLayout(groupBoxParam);
    paramLayout->addWidget(colorKind->Box(), 0, 0);
    paramLayout->addWidget(scaleKind->Box(), 0, 1);
    paramLayout->addWidget(fillKind, 1, 0);
    paramLayout->addWidget(keepRanges->Box(), 1, 1);
    paramLayout->addWidget(revSpectr, 2, 0, 1, 2);
    paramLayout->addWidget(ranges, 3, 0);
    paramLayout->addWidget(legend, 3, 1);

    auto *widthGroup = new QGroupBox("Geometry lines width", this);
    widthGroup->setObjectName("GroupBoxGeomWidth");
    geomWidth = new TFrameWidth(widthGroup);
    geomWidth->setObjectName("FrameGeomWidth");
    geomWidth->Init(6, 1);
    (new QVBoxLayout(widthGroup))->addWidget(geomWidth);
    auto *sizeGroup = new QGroupBox("Mark points size", this);
    sizeGroup->setObjectName("GroupBoxMarkPoints");
    markPointsSize = new TFrameSize(sizeGroup);
    markPointsSize->setObjectName("FrameSizeMarkPoints");
    markPointsSize->Init(6);
    (new QVBoxLayout(sizeGroup))->addWidget(markPointsSize);
    geomWidth->SetSelectedWidth(view.geometryLineWidth);
    markPointsSize->SetSelectedSize(view.markPointsSize);
    // With no mark points the size picker is disabled, and ApplyParam leaves the stored size alone
    // under the same condition.
    markPointsSize->setEnabled(!view.markPoints.empty());
    auto *pickers = new QHBoxLayout;
    pickers->addWidget(widthGroup);
    pickers->addWidget(sizeGroup);

    okButton = new QPushButton("OK", this);
    okButton->setObjectName("BitBtnOk");
    applyButton = new QPushButton("Apply", this);
    applyButton->setObjectName("BitBtnApply");
    bevelApply = new QFrame(this);
    bevelApply->setObjectName("BevelApply");
    bevelApply->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The selector names the frame so that the red border applies to it alone.
    bevelApply->setStyleSheet("#BevelApply { border: 2px solid red; }");
    auto *bevelLayout = new QHBoxLayout(bevelApply);
    bevelLayout->setContentsMargins(2, 2, 2, 2);
    auto *closeButton = new QPushButton("Close", this);
    closeButton->setObjectName("BitBtnClose");
    spectrButton = new QToolButton(this);
    spectrButton->setObjectName("SpeedButtonSpectr");
    spectrButton->setText("Spectrum >>");
    spectrButton->setCheckable(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(spectrButton);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    auto *applyHolder = new QWidget(this);
    // Frame and button share one grid cell. The frame is added first, so the button lies on top of
    // it, and the frame's minimum size, 8 pixels larger each way, leaves a 4 pixel red rim around
    // the button.
    auto *applyLayout = new QGridLayout(applyHolder);
    applyLayout->setContentsMargins(0, 0, 0, 0);
    applyLayout->addWidget(bevelApply, 0, 0);
    applyLayout->addWidget(applyButton, 0, 0, Qt::AlignCenter);
    applyButton->setMinimumWidth(okButton->sizeHint().width());
    bevelApply->setMinimumSize(applyButton->sizeHint() + QSize(8, 8));
    buttons->addWidget(applyHolder);
    buttons->addWidget(closeButton);

    groupBoxSpectr = new QGroupBox("Spectrum", this);
    groupBoxSpectr->setObjectName("GroupBoxSpectr");
    // Created with the window as parent because its constructor takes only the form, then moved
    // into the group box that shows and hides it.
    paintBoxSpectr = new SpectrumBox(*this);
    paintBoxSpectr->setParent(groupBoxSpectr);
    auto *defaultSpectr = new QToolButton(groupBoxSpectr);
    defaultSpectr->setObjectName("SpeedButtonDefaultSpecrt");
    defaultSpectr->setText("Default");
    defaultSpectr->setToolTip("Default spectrum");
    auto *closeSpectr = new QToolButton(groupBoxSpectr);
    closeSpectr->setObjectName("SpeedButtonCloseSpectr");
    closeSpectr->setText("<<");
    closeSpectr->setToolTip("Close spectrum");
    auto *spectrLayout = new QVBoxLayout(groupBoxSpectr);
    spectrLayout->addWidget(paintBoxSpectr, 1);
    auto *spectrButtons = new QHBoxLayout;
    spectrButtons->addWidget(defaultSpectr);
    spectrButtons->addWidget(closeSpectr);
    spectrLayout->addLayout(spectrButtons);

    auto *left = new QVBoxLayout;
    left->addWidget(groupBoxParam);
    left->addLayout(pickers);
    left->addStretch(1);
    left->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(groupBoxSpectr);
    // Ties the window to its size hint, so it widens when the spectrum group is shown and shrinks
    // back when the group is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    timerApply = new QTimer(this);
    timerApply->setObjectName("TimerApply");
    timerApply->setInterval(100);
    connect(timerApply, &QTimer::timeout, this, &TFormParams::TimerApplyTimer);
    timerApply->start();

    // Every edit is a change once the window is loaded.
    auto changes = [this] { AnyChanges(); };
    // Colored and mono give different bar colours, so the bar is redrawn in full; the scale and
    // range controls do not enter into the drawing and only mark a change.
    colorKind->onClick = [this] {
        paintBoxSpectr->Redraw(true);
        AnyChanges();
    };
    scaleKind->onClick = changes;
    keepRanges->onClick = changes;
    // toggled fires for the button switched off as well as for the one switched on, and also when
    // FirstShow sets them. The repeat only raises the same flag again, and the loaded check in
    // AnyChanges drops the calls made while loading.
    for (QRadioButton *button :
         {fillSmooth, fillByStep, rangesAllFrames, rangesSepMinMax, rangeManual})
        connect(button, &QRadioButton::toggled, this, changes);
    for (QLineEdit *edit : {editMainStep, editValueMin, editValueMax, editNPartsLegend})
        connect(edit, &QLineEdit::textChanged, this, changes);
    // clicked, unlike toggled, is not emitted by setChecked, so loading the box from code neither
    // redraws nor marks a change.
    connect(revSpectr, &QCheckBox::clicked, this, [this] {
        paintBoxSpectr->Redraw(true);
        AnyChanges();
    });
    connect(legendArrow, &QCheckBox::clicked, this, changes);
    connect(comboNDigits, &QComboBox::activated, this, changes);
    geomWidth->onPick = changes;
    markPointsSize->onPick = changes;
    connect(copyMin, &QToolButton::clicked, this, [this] { CopyLimit(false); });
    connect(copyMax, &QToolButton::clicked, this, [this] { CopyLimit(true); });
    connect(legendFontButton, &QToolButton::clicked, this, &TFormParams::ChooseLegendFont);
    connect(spectrButton, &QToolButton::toggled, groupBoxSpectr, &QWidget::setVisible);
    // Goes through the checkable button rather than hiding the group directly, so that the
    // button's state and the group's visibility stay in step.
    connect(closeSpectr, &QToolButton::clicked, this, [this] { spectrButton->setChecked(false); });
    // The marks are read back only after the view has been told to go to its defaults. The
    // selection is dropped because it belonged to the old positions, and the whole bar is redrawn
    // because its colours depend on the marks.
    connect(defaultSpectr, &QToolButton::clicked, this, [this] {
        this->view.DefaultSpectrumMarks();
        this->view.GetSpectrumMarks(marks);
        selected.reset();
        paintBoxSpectr->Redraw(true);
        AnyChanges();
    });
    // A rejected value keeps the window open with the user's text still in it.
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (ApplyParam())
            close();
    });
    connect(applyButton, &QPushButton::clicked, this, &TFormParams::ApplyParam);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

// Loads the controls from the view. loaded is set last because setText and setChecked emit the
// signals that AnyChanges listens to; set earlier, a freshly opened window would already offer
// Apply. Without a variable the edits stay empty and only the view-wide settings are loaded.
void TFormParams::FirstShow() {
    for (QLineEdit *edit : {editMainStep, editValueMin, editValueMax, editNPartsLegend})
        edit->clear();
    if (variableShown) {
        const ParamItemType item = view.GetActiveParamItem();
        colorKind->SetItemIndex(item.colored ? 0 : 1);
        scaleKind->SetItemIndex(item.logScale ? 1 : 0);
        (item.smooth ? fillSmooth : fillByStep)->setChecked(true);
        editMainStep->setText(QString::fromStdString(FormatFloat4(item.steps)));
        revSpectr->setChecked(item.reversed);
        // A range per frame means nothing with one frame.
        const int mode = item.rangeMode == 1 && !view.HasSeveralFrames() ? 0 : item.rangeMode;
        (mode == 2 ? rangeManual : mode == 1 ? rangesSepMinMax : rangesAllFrames)->setChecked(true);
        // Manual limits are kept as text, so they come back exactly as they were typed.
        editValueMin->setText(QString::fromStdString(item.manualMinimum));
        editValueMax->setText(QString::fromStdString(item.manualMaximum));
        keepRanges->SetItemIndex(item.keepRanges ? 1 : 0);
        editNPartsLegend->setText(QString::number(item.legendIntervals));
        // The list ends at 9. A stored count of 12 is shown as 9, and Apply then writes 9.
        comboNDigits->setCurrentIndex(std::min<int>(item.digits, 9));
    }
    // A working copy: ChooseLegendFont changes it, and the view gets it only on Apply.
    legendFont = view.legendFont;
    legendArrow->setChecked(view.dynamicLegendCursor);
    InspectScreen();
    paintBoxSpectr->Redraw(true);
    loaded = true;
}

// Common target of the edit handlers. It does nothing until FirstShow has finished; after that it
// enables OK and Apply and lets the red frame blink.
void TFormParams::AnyChanges() {
    if (!loaded)
        return;
    changed = true;
    InspectScreen();
}

// Derives every control's enabled state from the current choices, so it can be called at any time
// and has to be called after each change to changed or to a radio button. The step field follows
// "By step", the limit fields follow the manual range, and a range per frame needs several frames.
void TFormParams::InspectScreen() {
    const bool on = variableShown;
    for (QWidget *control : std::initializer_list<QWidget *>{
             colorKind->Box(), scaleKind->Box(), fillSmooth, fillByStep, revSpectr,
             rangesAllFrames, rangeManual, keepRanges->Box(), editNPartsLegend, labelIntervals,
             comboNDigits, labelDigits, legendFontButton, legendArrow, spectrButton,
             groupBoxSpectr})
        control->setEnabled(on);
    labelMainStep->setEnabled(on && fillByStep->isChecked());
    editMainStep->setEnabled(on && fillByStep->isChecked());
    rangesSepMinMax->setEnabled(on && view.HasSeveralFrames());
    for (QWidget *control : std::initializer_list<QWidget *>{editValueMin, editValueMax, labelMin,
                                                             labelMax, copyMin, copyMax})
        control->setEnabled(on && rangeManual->isChecked());
    bevelApply->setVisible(changed && blink < 4);
    applyButton->setEnabled(changed);
    okButton->setEnabled(changed);
}

// Six ticks of 100 ms make one cycle: the frame is shown for blink 0 to 3 and hidden for 4 and 5,
// that is 400 ms on and 200 ms off. The counter runs even with nothing to apply, so InspectScreen
// uses the same test to avoid disturbing the rhythm.
void TFormParams::TimerApplyTimer() {
    blink = (blink + 1) % 6;
    bevelApply->setVisible(changed && blink < 4);
}

// Takes over the line width and the legend cursor setting from the view when they changed outside
// this window. The view wins over a choice made here but not yet applied. setChecked emits no
// clicked, so the check box does not count as an edit.
void TFormParams::RefreshParam() {
    if (geomWidth->GetSelectedWidth() != view.geometryLineWidth)
        geomWidth->SetSelectedWidth(view.geometryLineWidth);
    legendArrow->setChecked(view.dynamicLegendCursor);
}

void TFormParams::CopyLimit(bool maximum) {
    double minimum = 0, maximumValue = 0;
    // The variable number is passed counting from one: active variable 0 goes in as 1.
    view.GetVariableLimits(false, view.activeVariable + 1, minimum, maximumValue);
    (maximum ? editValueMax : editValueMin)
        ->setText(QString::fromStdString(FormatFloat4(maximum ? maximumValue : minimum)));
    // Needed besides the textChanged signal, which stays silent when the copied value equals the
    // text already there.
    AnyChanges();
}

void TFormParams::ChooseLegendFont() {
    FontSpec spec;
    TextToFont(legendFont, spec);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, spec.font, this, "Legend font");
    if (!ok)
        return;
    // Only the font inside spec is replaced; whatever else TextToFont read into it is carried over
    // to the new text. Cancelling the dialog leaves legendFont as it was.
    spec.font = font;
    legendFont = FontToText(spec);
    AnyChanges();
}

// Returns true only when the settings were written. Everything is collected in a local item and
// checked first, so a failed check leaves the view untouched. Without a variable just the line
// width and the mark size are stored.
bool TFormParams::ApplyParam() {
    InspectScreen();
    if (variableShown && view.activeVariable != shownVariable) {
        // Another variable became active under the window: its settings are
        // not this window's to write.
        close();
        return false;
    }
    QString error;
    if (variableShown) {
        // Starts from the current settings, so fields that have no control in this window keep
        // their values.
        ParamItemType item = view.GetActiveParamItem();
        // Any index other than 1 counts as colored, the same rule DrawSpectr uses for its preview.
        item.colored = colorKind->ItemIndex() != 1;
        item.logScale = scaleKind->ItemIndex() == 1;
        item.smooth = fillSmooth->isChecked();
        item.reversed = revSpectr->isChecked();
        item.keepRanges = keepRanges->ItemIndex() == 1;
        item.digits = std::uint16_t(std::max(comboNDigits->currentIndex(), 0));
        item.rangeMode = rangeManual->isChecked() ? 2 : rangesSepMinMax->isChecked() ? 1 : 0;
        // The limits are read and checked only in manual mode; otherwise the stored texts stay as
        // they are, whatever the disabled fields contain. Equal limits pass: 5 and 5 is accepted,
        // 5 and 3 is refused.
        if (item.rangeMode == 2) {
            const QString minText = editValueMin->text().trimmed();
            const QString maxText = editValueMax->text().trimmed();
            double minimum = 0, maximum = 0;
            bool minOk = false, maxOk = false;
            TextToDouble(minText, minimum, minOk);
            TextToDouble(maxText, maximum, maxOk);
            if (!minOk)
                error = "Invalid \"min\" value.";
            else if (!maxOk)
                error = "Invalid \"max\" value.";
            else if (minimum > maximum)
                error = "Lower limit exceeds the upper one.";
            item.manualMinimum = minText.toStdString();
            item.manualMaximum = maxText.toStdString();
        }
        double steps = 0;
        bool stepsOk = false;
        TextToDouble(editMainStep->text(), steps, stepsOk);
        // The first error found is the one reported, so later checks run only while error is
        // empty. The step count may be fractional but must be above zero, and it is checked for a
        // smooth fill too.
        if (error.isEmpty() && !(stepsOk && steps > 0))
            error = "Invalid \"steps\" value.";
        item.steps = steps;
        // The whole number is checked against the count's range: a 16-bit cut
        // would read 65536 as 0 and 65537 as 1.
        bool intervalsOk = false;
        const qlonglong intervals = editNPartsLegend->text().trimmed().toLongLong(&intervalsOk);
        if (error.isEmpty() && !(intervalsOk && intervals >= 1 && intervals <= 65535))
            error = "Invalid \"Range steps\" value.";
        // The cast can cut a number that is too large, but such an item is discarded by the return
        // below and never reaches the view.
        item.legendIntervals = std::uint16_t(intervalsOk ? intervals : 0);
        if (!error.isEmpty()) {
            ErrorBox(this, error, "Flood options");
            return false;
        }
        paintBoxSpectr->Redraw(true);
        view.SetActiveParamItem(item);
        view.SetSpectrumMarks(marks);
        view.legendFont = legendFont;
        view.dynamicLegendCursor = legendArrow->isChecked();
        view.WriteSpectrumIni();
    }
    // Cleared before InspectScreen, which then disables OK and Apply and hides the frame.
    changed = false;
    view.geometryLineWidth = std::uint16_t(geomWidth->GetSelectedWidth());
    if (!view.markPoints.empty())
        view.markPointsSize = std::uint16_t(markPointsSize->GetSelectedSize());
    RedrawView();
    InspectScreen();
    return true;
}

// The margins of 7 above and 10 below leave room for the arrows, which reach 5 pixels past their
// row. At the minimum height of 280 the bar runs from row 7 to row 270.
int TFormParams::SpectrumTop() const { return 7; }
int TFormParams::SpectrumBottom() const { return paintBoxSpectr->height() - 10; }

// Turns mark fractions into pixel rows, 0 at the bottom and 1 at the top. With rows 7 to 270, a
// mark at 0.25 gives 270 - round(65.75) = 204. Run it before using rows, since both the marks and
// the widget's height may have changed.
void TFormParams::ComputeRows() {
    const int top = SpectrumTop(), bottom = SpectrumBottom();
    for (int k = 0; k < ViewParam::MarkCount; ++k)
        rows[k] = bottom - int(std::lround((bottom - top) * marks[k]));
}

void TFormParams::DrawSpectr(QPainter &painter, bool full) {
    const int width = paintBoxSpectr->width(), height = paintBoxSpectr->height();
    const int top = SpectrumTop(), bottom = SpectrumBottom();
    if (full) {
        painter.fillRect(0, 0, width, height, palette().color(QPalette::Button));
        // The preview borrows the view's palette: it is saved, rebuilt from the marks being
        // edited, read line by line and then restored. Without the restore, the view would be left
        // with colours that were never applied.
        TColor saved[ViewParam::PaletteSize];
        view.GetPalette(saved);
        const bool colored = colorKind->ItemIndex() != 1;
        view.BuildPalette(colored, marks);
        for (int y = top; y <= bottom; ++y) {
            // Row 7 gives 1 and row 270 gives 0, so high values are at the top; the reverse flag
            // is left to PaletteColor.
            const double fraction = 1 - double(y - top) / (bottom - top);
            painter.setPen(ToQColor(view.PaletteColor(colored, revSpectr->isChecked(), fraction)));
            painter.drawLine(StripWidth, y, width - 7, y);
        }
        view.SetPalette(saved);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(StripWidth, top), QPoint(width - 7, bottom)));
    }
    ComputeRows();
    // Clears the arrow strip but not the bar, which is what makes a partial redraw enough while
    // marks are dragged.
    painter.fillRect(0, 0, StripWidth, bottom + 1, palette().color(QPalette::Button));
    // End marks grey, unselected marks white, selected ones red on top.
    auto symbol = [&](int row, QColor fill) {
        const QPolygon arrow({QPoint(1, row - 5), QPoint(12, row), QPoint(1, row + 5)});
        painter.setPen(Qt::black);
        painter.setBrush(fill);
        painter.drawPolygon(arrow);
    };
    symbol(top, Qt::darkGray);
    symbol(bottom, Qt::darkGray);
    // Marks are numbered from 1 in selected and from 0 in rows and marks, hence k - 1. Number 0 is
    // free to mean "none" in the mouse handlers.
    for (int k = 1; k <= ViewParam::MarkCount; ++k)
        if (!selected[std::size_t(k)])
            symbol(rows[k - 1], Qt::white);
    for (int k = 1; k <= ViewParam::MarkCount; ++k)
        if (selected[std::size_t(k)])
            symbol(rows[k - 1], Qt::red);
}

// Selects marks as a list does. A plain press picks one mark, or clears the selection on an empty
// spot; with Shift it adds or removes the mark hit. A plain press on a mark already selected
// changes nothing, so that a group can be grabbed and dragged.
void TFormParams::SpectrumPress(QPoint at, bool shift) {
    if (at.x() >= StripWidth)
        return;
    ComputeRows();
    // A mark is hit within 9 pixels. The strict comparison gives a tie to the lower number: with
    // marks at rows 204 and 196, a press at 200 takes the one numbered first.
    int hit = 0, best = 10;
    for (int k = 1; k <= ViewParam::MarkCount; ++k) {
        const int distance = std::abs(rows[k - 1] - at.y());
        if (distance < best) {
            best = distance;
            hit = k;
        }
    }
    if (hit == 0) {
        if (!shift)
            selected.reset();
    } else if (!selected[std::size_t(hit)]) {
        if (!shift)
            selected.reset();
        selected.set(std::size_t(hit));
    } else if (shift) {
        selected.reset(std::size_t(hit));
    }
    paintBoxSpectr->Redraw(false);
}

// Drags the selected marks. Each move starts again from the stored marks, so no starting position
// has to be remembered. The bar's colours are brought up to date by the full redraw on the first
// move after the button is released.
void TFormParams::SpectrumMove(QPoint at, bool leftDown) {
    if (!leftDown) {
        if (dragged) {
            dragged = false;
            paintBoxSpectr->Redraw(true);
        }
        return;
    }
    ComputeRows();
    int nearest = 0;
    for (int k = 1; k <= ViewParam::MarkCount; ++k)
        if (selected[std::size_t(k)] &&
            (nearest == 0 || std::abs(rows[k - 1] - at.y()) < std::abs(rows[nearest - 1] - at.y())))
            nearest = k;
    if (nearest == 0)
        return;
    // The selected mark nearest to the mouse lands on it and the others move by the same amount:
    // from row 204 to a mouse at 190, the whole group shifts by -14.
    const int shift = at.y() - rows[nearest - 1];
    for (int k = 1; k <= ViewParam::MarkCount; ++k)
        if (selected[std::size_t(k)])
            rows[k - 1] += shift;
    // The first pass goes upwards from mark 1, so each mark is compared with a lower neighbour
    // already settled. With the bottom at 270, mark 1 dragged to 275 stops at 266, and a selected
    // mark 2 at 268 then stops at 262.
    const int top = SpectrumTop(), bottom = SpectrumBottom();
    // Selected marks keep 4 pixels from their neighbours and the bar's ends;
    // unselected marks stay, so a dragged group stays between them.
    for (int k = 1; k <= ViewParam::MarkCount; ++k)
        if (selected[std::size_t(k)])
            rows[k - 1] = std::min(rows[k - 1], (k == 1 ? bottom : rows[k - 2]) - MarkGap);
    // The second pass runs from the last mark down for the same reason, against the top: with the
    // top at 7, the last mark dragged to row 3 is put at 11.
    for (int k = ViewParam::MarkCount; k >= 1; --k)
        if (selected[std::size_t(k)])
            rows[k - 1] = std::max(rows[k - 1],
                                   (k == ViewParam::MarkCount ? top : rows[k]) + MarkGap);
    // Only selected marks are converted back. Rows are whole pixels, so a round trip loses
    // precision: 0.25 becomes row 204 and returns as 66 / 263, about 0.251. Marks that were not
    // dragged keep their exact value.
    for (int k = 1; k <= ViewParam::MarkCount; ++k)
        if (selected[std::size_t(k)])
            marks[k - 1] = double(bottom - rows[k - 1]) / (bottom - top);
    paintBoxSpectr->Redraw(false);
    dragged = true;
    AnyChanges();
}

}  // namespace viewer

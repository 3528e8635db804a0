/*
 * Controls how the active vector pair is drawn: spacing, length, colour, a smallest length, and
 * the reference vector. The parameters live in the view; handlers fetch those of the active pair
 * anew and get null when no pair is active, which makes them do nothing. A handler writes the
 * value, marks the view modified where needed and redraws, while the Display functions carry
 * values the other way, from the view to the controls. The list of pairs has a "no vectors" row at
 * 0, so row n is pair n. Windows for the reference vector and for choosing a new pair are reached
 * through callbacks that may be unset. Three timers follow the Shift key, hide the hints and delay
 * the redraw for the contrast slider.
 */
#include "viewer/ui/tools/VectParam.h"

#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "viewer/model/FntUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/Dib.h"
#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/tools/Pickers.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace viewer {

namespace {

// Becomes null by itself when the window is destroyed, so Instance() then reports that there is
// none.
QPointer<TFormVector> instance;
const char *const Caption = "Vectors param";
const QString ShiftUp = "  Press Shift to increase speed";
const QString ShiftDown = "  Shift pressed - high speed";
// Entry 0 stands for "no limit", which the parameters hold as an empty text. Its place is relied
// on when the value is shown, applied and typed over.
const QStringList MinLenItems = {"<none>", "1E-1", "1E-2", "1E-3", "1E-4", "1E-5", "1E-6"};

QToolButton *Tool(QWidget *parent, const char *name, const QString &text, const QString &hint) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

// Asks for the keys held at this moment and not those of the last event, so it also notices Shift
// pressed while another window has the keyboard.
bool ShiftHeld() { return QApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }

}  // namespace

// Creates and wires the controls without giving them values; FirstShow does that and sets loaded,
// which the slider handler and RefreshFormVector wait for.
TFormVector::TFormVector(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), "Vectors", parent) {
    instance = this;
    setObjectName("FormVector");
    setWindowTitle("Vector");

    auto *groupPair = new QGroupBox("Vector", this);
    comboPairs = new QComboBox(groupPair);
    comboPairs->setObjectName("ComboBoxVectPair");
    comboPairs->setMinimumContentsLength(24);
    comboPairs->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    addButton = Tool(groupPair, "SpeedButtonAddVector", "+", "Add vector");
    deleteButton = Tool(groupPair, "SpeedButtonDeleteVector", "-", "Delete vector");
    auto *pairLayout = new QHBoxLayout(groupPair);
    pairLayout->addWidget(comboPairs, 1);
    pairLayout->addWidget(addButton);
    pairLayout->addWidget(deleteButton);

    auto *groupDensity = new QGroupBox("Vector density", this);
    editDensity = new QLineEdit(groupDensity);
    editDensity->setObjectName("EditDensity");
    editDensity->setMaximumWidth(70);
    auto *densMinus = Tool(groupDensity, "SpeedButtonDensMinus", "+", "Decrease vectors density");
    auto *densPlus = Tool(groupDensity, "SpeedButtonDensPlus", "-", "Increase vectors density");
    auto *applyDensity = Tool(groupDensity, "SpeedButtonApplyDensity", "Apply", "Apply");
    labelDensity = new QLabel("pxl", groupDensity);
    labelDensity->setObjectName("LabelDensity");
    labelShiftDensity = new QLabel(ShiftUp, groupDensity);
    labelShiftDensity->setObjectName("LabelShiftDensity");
    auto *densityLayout = new QGridLayout(groupDensity);
    densityLayout->addWidget(editDensity, 0, 0);
    densityLayout->addWidget(labelDensity, 0, 1);
    densityLayout->addWidget(densMinus, 0, 2);
    densityLayout->addWidget(densPlus, 0, 3);
    densityLayout->addWidget(applyDensity, 0, 4);
    densityLayout->addWidget(labelShiftDensity, 1, 0, 1, 5);

    auto *groupLength = new QGroupBox("Vector length", this);
    editScale = new QLineEdit(groupLength);
    editScale->setObjectName("EditScale");
    editScale->setMaximumWidth(70);
    auto *vectPlus = Tool(groupLength, "SpeedButtonVectPlus", "+", "Increase vectors size");
    auto *vectMinus = Tool(groupLength, "SpeedButtonVectMinus", "-", "Decrease vectors size");
    auto *applyScale = Tool(groupLength, "SpeedButtonApplyScale", "Apply", "Apply");
    auto *defSize = Tool(groupLength, "SpeedButtonDefSize", "Auto", "Set auto length");
    labelShiftSize = new QLabel(ShiftUp, groupLength);
    labelShiftSize->setObjectName("LabelShiftSize");
    auto *lengthLayout = new QGridLayout(groupLength);
    lengthLayout->addWidget(editScale, 0, 0);
    lengthLayout->addWidget(vectPlus, 0, 1);
    lengthLayout->addWidget(vectMinus, 0, 2);
    lengthLayout->addWidget(applyScale, 0, 3);
    lengthLayout->addWidget(defSize, 0, 4);
    lengthLayout->addWidget(labelShiftSize, 1, 0, 1, 5);
    // The hints show only for a few seconds after a step button is used; see ShowShiftLabel.
    labelShiftDensity->hide();
    labelShiftSize->hide();

    sizeMode = new RadioGroup(this, "RadioGroupSizeMode", "Size mode",
                                            QStringList{"Relative", "Uniform"});
    scaleKind = new RadioGroup(this, "RadioGroupScaleKind", "Scale",
                                             QStringList{"Linear", "Log"});
    colorMode = new RadioGroup(
        this, "RadioGroupColorMode", "Color mode",
        QStringList{"Selected color", "Black && white-adaptive", "Multi color"});
    frameColor = new TFrameColor(colorMode->Box());
    frameColor->setObjectName("FrameColorVectors");
    frameColor->Init(1);
    frameColor->setMinimumSize(196, 28);
    colorMode->Box()->layout()->addWidget(frameColor);
    auto *contrastRow = new QHBoxLayout;
    auto *labelContrast = new QLabel("Contrast   ", this);
    labelContrast->setObjectName("LabelContrast");
    trackContrast = new QSlider(Qt::Horizontal, this);
    trackContrast->setObjectName("TrackBarContrast");
    trackContrast->setRange(0, 256);
    contrastRow->addWidget(labelContrast);
    contrastRow->addWidget(trackContrast, 1);
    // The cast is unchecked: it relies on RadioGroup giving its box a QVBoxLayout. Another kind of
    // layout there would break this line.
    static_cast<QVBoxLayout *>(colorMode->Box()->layout())->addLayout(contrastRow);

    auto *groupMax = new QGroupBox("Max value", this);
    labelMaxValue = new QLabel(groupMax);
    labelMaxValue->setObjectName("LabelMaxValue");
    (new QVBoxLayout(groupMax))->addWidget(labelMaxValue);

    auto *groupMinLen = new QGroupBox("Skip vector if size is less than...", this);
    comboMinLen = new QComboBox(groupMinLen);
    comboMinLen->setObjectName("ComboBoxMinLen");
    comboMinLen->setEditable(true);
    // Typed values are not added as entries, so the rows go on matching MinLenItems.
    comboMinLen->setInsertPolicy(QComboBox::NoInsert);
    comboMinLen->addItems(MinLenItems);
    auto *applyMinLen = Tool(groupMinLen, "SpeedButtonApplyMinLen", "Apply", "Apply");
    auto *labelMult = new QLabel("x Max", groupMinLen);
    labelMult->setObjectName("LabelMultMaxLen");
    auto *minLenLayout = new QHBoxLayout(groupMinLen);
    minLenLayout->addWidget(comboMinLen, 1);
    minLenLayout->addWidget(labelMult);
    minLenLayout->addWidget(applyMinLen);

    auto *groupRef = new QGroupBox("Reference vector", this);
    groupRef->setObjectName("GroupBoxRefVector");
    refButton = Tool(groupRef, "SpeedButtonRefVector", "Ref.", "Open/close reference vector");
    refButton->setCheckable(true);
    refFixLength = new QRadioButton("Fixed length", groupRef);
    refFixLength->setObjectName("RadioButtonRefVectFixLength");
    refFixValue = new QRadioButton("Fixed value", groupRef);
    refFixValue->setObjectName("RadioButtonRefVectFixValue");
    refFont = Tool(groupRef, "SpeedButtonRefVectFont", "Font", "Font");
    refValue = Tool(groupRef, "SpeedButtonRefVectValue", "Value", "Value");
    frameWidthRef = new TFrameWidth(groupRef);
    frameWidthRef->setObjectName("FrameWidthRefVect");
    frameWidthRef->Init(3, 1);
    frameWidthRef->SetHint("Reference vector line width");
    frameWidthRef->setMinimumSize(84, 24);
    auto *refLayout = new QGridLayout(groupRef);
    refLayout->addWidget(refButton, 0, 0);
    refLayout->addWidget(refFixLength, 0, 1);
    refLayout->addWidget(refFont, 0, 2);
    refLayout->addWidget(frameWidthRef, 1, 0);
    refLayout->addWidget(refFixValue, 1, 1);
    refLayout->addWidget(refValue, 1, 2);

    auto *off = new QPushButton("Vectors off", this);
    off->setObjectName("BitBtnVectOff");
    auto *close = new QPushButton("Close", this);
    close->setObjectName("BitBtnClose");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(off);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto *modes = new QHBoxLayout;
    modes->addWidget(sizeMode->Box());
    modes->addWidget(scaleKind->Box());
    auto *left = new QVBoxLayout;
    left->addWidget(groupPair);
    left->addWidget(groupDensity);
    left->addWidget(groupLength);
    left->addLayout(modes);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(colorMode->Box());
    right->addWidget(groupMax);
    right->addWidget(groupMinLen);
    right->addWidget(groupRef);
    right->addStretch(1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Controls that have a meaning only with an active pair; DisplayVectorsParam enables and
    // disables them together. The reference vector's controls are left out because they also
    // depend on the size mode.
    pairControls = {groupDensity, groupLength, sizeMode->Box(), scaleKind->Box(),
                    colorMode->Box(), groupMinLen};

    timerShift = new QTimer(this);
    timerShift->setInterval(100);
    // The key is polled, so the hint follows Shift without this window receiving key events.
    connect(timerShift, &QTimer::timeout, this, [this] { TimerShiftTick(ShiftHeld()); });
    timerHideHint = new QTimer(this);
    timerHideHint->setInterval(1000);
    connect(timerHideHint, &QTimer::timeout, this, &TFormVector::TimerHideHintTick);
    timerContrast = new QTimer(this);
    timerContrast->setInterval(100);
    connect(timerContrast, &QTimer::timeout, this, &TFormVector::TimerRedrawOnContrastTick);

    // This signal comes only from a choice made by the user, not from setCurrentIndex, so filling
    // the list does not switch pairs.
    connect(comboPairs, &QComboBox::activated, this, [this](int index) { ApplyVectPair(index); });
    connect(addButton, &QToolButton::clicked, this, &TFormVector::AddVector);
    connect(deleteButton, &QToolButton::clicked, this, &TFormVector::DeleteVector);
    // The sign is that of the spacing and not of the number of vectors: '+' moves the vectors
    // apart, which lowers their density.
    connect(densMinus, &QToolButton::clicked, this, [this] { ChangeDensity('+', ShiftHeld()); });
    connect(densPlus, &QToolButton::clicked, this, [this] { ChangeDensity('-', ShiftHeld()); });
    connect(applyDensity, &QToolButton::clicked, this, &TFormVector::ApplyDensity);
    connect(editDensity, &QLineEdit::returnPressed, this, &TFormVector::ApplyDensity);
    connect(applyScale, &QToolButton::clicked, this, &TFormVector::ApplyScale);
    connect(editScale, &QLineEdit::returnPressed, this, &TFormVector::ApplyScale);
    connect(vectPlus, &QToolButton::clicked, this, [this] { ChangeScale(true, ShiftHeld()); });
    connect(vectMinus, &QToolButton::clicked, this, [this] { ChangeScale(false, ShiftHeld()); });
    connect(defSize, &QToolButton::clicked, this, [this] {
        labelShiftDensity->hide();
        labelShiftSize->hide();
        this->view.DefaultVectorSize();
        Changed();
    });
    sizeMode->onClick = [this] { SizeModeClick(); };
    scaleKind->onClick = [this] { ScaleKindClick(); };
    colorMode->onClick = [this] { ColorClick(); };
    frameColor->onPick = [this] { ColorClick(); };
    // Dragging sends a stream of changes, and a redraw for each would lag behind. Every change
    // restarts a countdown of 4 ticks of 100 ms, so the picture is redrawn about 0.4 s after the
    // slider comes to rest.
    connect(trackContrast, &QSlider::valueChanged, this, [this] {
        if (!loaded || !this->view.ActiveVectorParams())
            return;
        contrastCountdown = 4;
        timerContrast->start();
    });
    connect(applyMinLen, &QToolButton::clicked, this, &TFormVector::ApplyMinLen);
    connect(comboMinLen->lineEdit(), &QLineEdit::returnPressed, this, &TFormVector::ApplyMinLen);
    connect(comboMinLen, &QComboBox::activated, this, &TFormVector::ApplyMinLen);
    // Typing over "<none>" starts a fresh text.
    connect(comboMinLen->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != MinLenItems[0] && text.contains(MinLenItems[0]))
            comboMinLen->lineEdit()->setText(QString(text).remove(MinLenItems[0]));
    });
    // Sent for the user's clicks only; setChecked in DisplayRefVectParam does not come back here.
    connect(refButton, &QToolButton::clicked, this, [this](bool on) {
        if (showRefFrame)
            showRefFrame(on);
    });
    connect(refFixLength, &QRadioButton::clicked, this, [this] {
        this->view.refVectorFixedLength = true;
        // A value is entered only in the fixed value mode, so its window closes when that mode is
        // left.
        CloseValueWindow();
        DisplayRefVectParam();
        RedrawView();
    });
    connect(refFixValue, &QRadioButton::clicked, this, [this] {
        this->view.refVectorFixedLength = false;
        DisplayRefVectParam();
        RedrawView();
    });
    connect(refFont, &QToolButton::clicked, this, &TFormVector::RefFontClick);
    connect(refValue, &QToolButton::clicked, this, [this] {
        // The reference vector is brought up before the window that sets its value.
        if (showRefFrame)
            showRefFrame(true);
        if (openValueWindow)
            openValueWindow();
    });
    frameWidthRef->onPick = [this] { RefWidthClick(); };
    connect(off, &QPushButton::clicked, this, &TFormVector::VectorsOff);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

TFormVector::~TFormVector() = default;

TFormVector *TFormVector::Instance() { return instance; }

// The pairs are filled before the parameters are shown, and the Shift timer runs from here until
// Closing.
void TFormVector::FirstShow() {
    FillPairs();
    loaded = true;
    DisplayVectorsParam();
    DisplayVectorMaxLen();
    DisplayRefVectParam();
    timerShift->start();
}

// Rebuilds the rows with the list's signals held back and selects the active pair, or row 0 if its
// number is beyond the list. The text kept at the end lets CheckVectPairsChanged see later that
// the view's pairs have changed.
void TFormVector::FillPairs() {
    const QSignalBlocker quiet(comboPairs);
    comboPairs->clear();
    comboPairs->addItem("<No vectors>");
    for (const auto &[vx, vy] : view.vectorPairs)
        comboPairs->addItem(QString::fromStdString(LeadingName(vx) + " " + LeadingName(vy)));
    comboPairs->setCurrentIndex(view.activePair <= view.vectorPairs.size() ? view.activePair : 0);
    listedPairs = QString::fromStdString(view.VectorPairsText());
}

// Before the first show the controls have no content to refresh, and FirstShow fills them anyway.
void TFormVector::RefreshFormVector() {
    if (!loaded)
        return;
    CheckVectPairsChanged();
    DisplayVectorMaxLen();
    DisplayRefVectParam();
}

// Catches changes made outside this window: first to the set of pairs, then to which one is
// active. Either makes the shown parameters stale and an open value window refer to another pair,
// so one is reloaded and the other closed.
void TFormVector::CheckVectPairsChanged() {
    bool changed = false;
    if (QString::fromStdString(view.VectorPairsText()) != listedPairs) {
        FillPairs();
        changed = true;
    }
    if (comboPairs->currentIndex() != view.activePair) {
        const QSignalBlocker quiet(comboPairs);
        comboPairs->setCurrentIndex(view.activePair);
        changed = true;
    }
    if (changed) {
        CloseValueWindow();
        DisplayVectorsParam();
    }
}

// Copies the active pair's parameters into the controls, or empties and disables them when there
// is none.
void TFormVector::DisplayVectorsParam() {
    const VectParamType *p = view.ActiveVectorParams();
    deleteButton->setEnabled(p != nullptr);
    for (QWidget *control : pairControls)
        control->setEnabled(p != nullptr);
    trackContrast->setEnabled(p != nullptr);
    // Without this, setting the slider below would start the contrast countdown as if the user had
    // moved it.
    const QSignalBlocker quietTrack(trackContrast);
    if (p == nullptr) {
        editDensity->clear();
        editScale->clear();
        comboMinLen->setEditText("");
        sizeMode->SetItemIndex(-1);
        scaleKind->SetItemIndex(-1);
        colorMode->SetItemIndex(-1);
        trackContrast->setValue(255);
        frameColor->EnableColors(false);
        return;
    }
    const QString minLen = QString::fromStdString(p->minimumLength).trimmed();
    // An empty text gives 0, "1E-3" gives 3, and a text outside the list such as "0.05" gives -1
    // and is shown as typed.
    const int item = minLen.isEmpty() ? 0 : int(MinLenItems.indexOf(minLen));
    if (item > 0 || minLen.isEmpty())
        comboMinLen->setCurrentIndex(item);
    comboMinLen->setEditText(item >= 0 ? MinLenItems[item] : minLen);
    editDensity->setText(QString::number(std::lround(p->density)));
    sizeMode->SetItemIndex(p->relativeSize ? 0 : 1);
    // A logarithmic scale needs either lengths or colours that follow the magnitude. With uniform
    // size and one colour neither button is marked, but the stored choice is kept and reappears
    // when the mode allows it.
    const bool logAllowed = p->relativeSize || p->colorMode == 2;
    scaleKind->Box()->setEnabled(logAllowed);
    scaleKind->SetItemIndex(logAllowed ? (p->logScale ? 1 : 0) : -1);
    editScale->setText(QString::fromStdString(FormatFloatG(2, view.VectorScale())));
    colorMode->SetItemIndex(p->colorMode);
    // The picker serves only the first colour mode, so in the others it is disabled and keeps its
    // last colour.
    frameColor->EnableColors(p->colorMode == 0);
    if (p->colorMode == 0)
        frameColor->SetSelectedColor(p->color);
    trackContrast->setValue(p->baseOpacity);
}

void TFormVector::DisplayVectorMaxLen() {
    const VectParamType *p = view.ActiveVectorParams();
    if (p == nullptr) {
        labelMaxValue->setText("Not active.");
        return;
    }
    // Lengths are computed only when somebody needs them, so a stale maximum must be renewed
    // before it is shown.
    if (view.vectorLengthsStale)
        view.ComputeLengths();
    labelMaxValue->setText(QString::fromStdString(FormatG12(view.largestMagnitude)));
    // The zoom is used only if both scales are positive; until then the factor is 1.
    const double zoom = view.scale > 0 && view.fitScale > 0 ? view.ZoomFactor() : 1;
    editDensity->setText(QString::number(std::lround(p->density * zoom)));
}

// The reference vector needs a pair whose length follows the magnitude, so its controls work only
// for relative size. The Value button further needs the fixed value mode.
void TFormVector::DisplayRefVectParam() {
    const VectParamType *p = view.ActiveVectorParams();
    const bool on = p != nullptr && p->relativeSize;
    for (QWidget *control : {static_cast<QWidget *>(refButton), static_cast<QWidget *>(refFixLength),
                             static_cast<QWidget *>(refFixValue), static_cast<QWidget *>(refFont)})
        control->setEnabled(on);
    frameWidthRef->setEnabled(on);
    frameWidthRef->EnableWidth(on);
    // The owner knows whether the frame is really on screen; the view's flag is used when no such
    // callback is set.
    refButton->setChecked(refFrameVisible ? refFrameVisible() : view.refVectorVisible);
    refFixLength->setChecked(view.refVectorFixedLength);
    refFixValue->setChecked(!view.refVectorFixedLength);
    refValue->setEnabled(on && !view.refVectorFixedLength);
    // The view keeps the width as text; anything but "3" or "2" is shown as 0, the reverse of
    // RefWidthClick.
    frameWidthRef->SetSelectedWidth(view.refVectorWidth == "3" ? 3 : view.refVectorWidth == "2" ? 2 : 0);
}

// Makes pair n active, 0 meaning none, and brings every group of controls in line. Adding and
// deleting pairs end here too.
void TFormVector::ApplyVectPair(int n) {
    view.SetActivePair(n);
    {
        const QSignalBlocker quiet(comboPairs);
        // The row is set from the view and not from n, so the list shows what the view has really
        // made active.
        comboPairs->setCurrentIndex(view.activePair);
    }
    // Choosing a pair turns vectors on in every half, undoing an earlier VectorsOff. Choosing row
    // 0 leaves these flags alone.
    if (view.activePair > 0)
        for (HalfItemsType &half : view.halfItems)
            half.vectors = true;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    CloseValueWindow();
    DisplayVectorsParam();
    DisplayVectorMaxLen();
    DisplayRefVectParam();
    RedrawView();
}

void TFormVector::AddVector() {
    if (int(view.vectorPairs.size()) >= ViewVectors::MaxVectorPairs) {
        ErrorBox(this, "Too many vectors.", Caption);
        return;
    }
    std::string vx, vy;
    // Without the callback, or when it returns false, nothing has been changed yet and the
    // function just ends.
    if (!askPair || !askPair(this, vx, vy))
        return;
    if (!view.AddVectorPair(vx, vy))
        return;
    FillPairs();
    // The added pair is taken to be the last one, so the new size is its number and its row.
    const int n = int(view.vectorPairs.size());
    comboPairs->setCurrentIndex(n);
    ApplyVectPair(n);
}

// Only pairs added by the user can go. With 2 pairs from the file, rows 1 and 2 are refused and
// deleting starts at row 3. Row 0 is not a pair. Afterwards no pair is active.
void TFormVector::DeleteVector() {
    const int n = comboPairs->currentIndex();
    if (n < 1 || n > int(view.vectorPairs.size()))
        return;
    if (n <= view.filePairs) {
        ErrorBox(this, "Vector can not be deleted.         ", Caption);
        return;
    }
    if (YesNoBox(this, QString::fromStdString("Delete vector " + view.VectorPairCaption(n) + " ?       "),
                 Caption) != MrYes)
        return;
    view.DeleteVectorPair(n);
    view.SetModified();
    FillPairs();
    comboPairs->setCurrentIndex(0);
    ApplyVectPair(0);
}

// Shows one hint and hides the other. Each call starts the 3 ticks of one second anew, so the hint
// stays while the user keeps clicking.
void TFormVector::ShowShiftLabel(QLabel *label) {
    labelShiftDensity->setVisible(label == labelShiftDensity);
    labelShiftSize->setVisible(label == labelShiftSize);
    hintCountdown = 3;
    timerHideHint->start();
}

// Changes the spacing by one visible step. Widening is refused when the spacing already exceeds
// the picture's width or height or at most one arrow is drawn; narrowing is refused when none is
// drawn.
void TFormVector::ChangeDensity(char sign, bool shift) {
    VectParamType *p = view.ActiveVectorParams();
    if (p == nullptr)
        return;
    if (sign == '+') {
        // Without a slot both sizes stay 0 and the test against the picture size is skipped.
        int width = 0, height = 0;
        if (view.Slot() != nullptr)
            view.Slot()->SlotOwnersSize(width, height);
        QString refusal;
        if (width > 0 && height > 0 && (p->density > width || p->density > height))
            refusal = "Distance between vectors is too large.";
        else if (view.arrowsDrawn == 1)
            refusal = "Only one vector's line left -\ncan't decrease density.";
        else if (view.arrowsDrawn == 0)
            refusal = "No vectors shown -\ncan't decrease density.";
        if (!refusal.isEmpty()) {
            ErrorBox(this, refusal, Caption);
            return;
        }
    } else if (view.arrowsDrawn == 0) {
        ErrorBox(this, "No vectors shown -\ncan't increase density.", Caption);
        return;
    }
    // Keeps CanClose at false during the redraw, so the window cannot be closed under the running
    // function.
    ++busy;
    ShowShiftLabel(labelShiftDensity);
    double f = shift ? 2 : 1.2;
    if (sign == '-')
        f = 1 / f;
    // Values near zero need their own steps: multiplying 0 would never leave it. Below 0.9,
    // narrowing goes straight to 0 and widening to 1.
    if (f < 1 && p->density < 0.9) {
        p->density = 0;
    } else if (p->density < 0.9) {
        p->density = 1;
    } else {
        // The field shows whole numbers, so a step too small to be seen is repeated. Widening 2 by
        // 1.2 gives 2.4, still shown as 2, then 2.88, shown as 3, and stops. From 10 a single step
        // to 12 is enough.
        const long shown = std::lround(p->density);
        // Steps until the shown whole number moves (at most a few dozen).
        for (int i = 0; i < 100 && std::lround(p->density) == shown; ++i)
            p->density *= f;
    }
    editDensity->setText(QString::number(std::lround(p->density)));
    RedrawView();
    view.SetModified();
    --busy;
}

// Takes the typed spacing. Zero is allowed, while negative, infinite or unreadable input gets a
// box and the focus back, with the parameters untouched. False also means that no pair is active.
bool TFormVector::ApplyDensity() {
    VectParamType *p = view.ActiveVectorParams();
    if (p == nullptr)
        return false;
    double value = 0;
    bool ok = false;
    TextToDouble(editDensity->text().trimmed(), value, ok);
    if (!ok || value < 0 || !std::isfinite(value)) {
        ErrorBox(this, "Invalid value.", Caption);
        editDensity->setFocus();
        return false;
    }
    p->density = value;
    Changed();
    return true;
}

// Like ApplyDensity, but zero is refused as well, since a scale of 0 would leave the vectors no
// length.
bool TFormVector::ApplyScale() {
    if (view.ActiveVectorParams() == nullptr)
        return false;
    double value = 0;
    bool ok = false;
    TextToDouble(editScale->text().trimmed(), value, ok);
    if (!ok || value <= 0 || !std::isfinite(value)) {
        ErrorBox(this, "Invalid value.", Caption);
        editScale->setFocus();
        return false;
    }
    view.SetVectorScale(value);
    Changed();
    return true;
}

void TFormVector::ChangeScale(bool up, bool shift) {
    if (view.ActiveVectorParams() == nullptr)
        return;
    ShowShiftLabel(labelShiftSize);
    // Shrinking uses the reciprocal, so one step up and one step down return to the same length
    // apart from rounding.
    const double f = shift ? 2 : 1.2;
    view.MultiplyVectorScale(up ? f : 1 / f);
    Changed();
}

// The size mode also decides whether a log scale and a reference vector make sense. Changed()
// renews the first, but not the reference group, which is therefore refreshed separately.
void TFormVector::SizeModeClick() {
    VectParamType *p = view.ActiveVectorParams();
    if (p == nullptr)
        return;
    p->relativeSize = sizeMode->ItemIndex() == 0;
    CloseValueWindow();
    Changed();
    DisplayRefVectParam();
}

void TFormVector::ScaleKindClick() {
    VectParamType *p = view.ActiveVectorParams();
    if (p == nullptr)
        return;
    p->logScale = scaleKind->ItemIndex() == 1;
    if (p->logScale) {
        // The test below compares the maximum, so it must be up to date first.
        if (view.vectorLengthsStale)
            view.ComputeLengths();
        // A logarithm is negative below 1, so a maximum of 0.4 is refused and one of 25 accepted.
        // After a refusal the flag goes back to false and Changed() marks "Linear" again.
        if (view.largestMagnitude < 1) {
            ErrorBox(this, "Vectors lenght too small;\rcan not apply \"log\" scale.", Caption);
            p->logScale = false;
        }
    }
    CloseValueWindow();
    Changed();
}

// Serves both the mode buttons and the colour picker. With no button marked the index is -1, which
// is raised to 0 before it goes into an unsigned field.
void TFormVector::ColorClick() {
    VectParamType *p = view.ActiveVectorParams();
    if (p == nullptr)
        return;
    p->colorMode = std::uint16_t(std::max(colorMode->ItemIndex(), 0));
    p->color = frameColor->GetSelectedColor();
    Changed();
}

// Counts 4 down to 0 and acts on the fourth tick; a negative count means idle. The pair is fetched
// again here because vectors may have been turned off since the slider moved.
void TFormVector::TimerRedrawOnContrastTick() {
    if (contrastCountdown < 0)
        return;
    if (--contrastCountdown > 0)
        return;
    contrastCountdown = -1;
    timerContrast->stop();
    if (VectParamType *p = view.ActiveVectorParams()) {
        p->baseOpacity = std::uint16_t(trackContrast->value());
        view.SetModified();
        RedrawView();
    }
}

bool TFormVector::ApplyMinLen() {
    VectParamType *p = view.ActiveVectorParams();
    if (p == nullptr)
        return false;
    QString text = comboMinLen->currentText().trimmed();
    if (text == MinLenItems[0])
        text.clear();
    if (!text.isEmpty()) {
        double value = 0;
        bool ok = false;
        TextToDouble(text, value, ok);
        QString refusal;
        if (!ok)
            refusal = "Invalid value for vectors size.";
        else if (value < 0 || value > 1)
            refusal = "Value should be between 0 and 1.";
        if (!refusal.isEmpty()) {
            ErrorBox(this, refusal, Caption);
            comboMinLen->setFocus();
            return false;
        }
    }
    // The same text again causes no redraw and does not mark the view modified. The comparison is
    // by characters, so "0.1" after "1E-1" counts as a change.
    if (text.toStdString() != p->minimumLength) {
        p->minimumLength = text.toStdString();
        view.SetModified();
        RedrawView();
    }
    return true;
}

// Clears the flag in every half and leaves no pair active. The pairs stay in the list, and
// choosing one turns the vectors on again through ApplyVectPair.
void TFormVector::VectorsOff() {
    for (HalfItemsType &half : view.halfItems)
        half.vectors = false;
    {
        const QSignalBlocker quiet(comboPairs);
        comboPairs->setCurrentIndex(0);
    }
    view.SetActivePair(0);
    CloseValueWindow();
    view.SetModified();
    DisplayVectorsParam();
    DisplayVectorMaxLen();
    DisplayRefVectParam();
    RedrawView();
}

void TFormVector::RefWidthClick() {
    const int width = frameWidthRef->GetSelectedWidth();
    view.refVectorWidth = width == 3 ? "3" : width == 2 ? "2" : "0";
    if (showRefFrame)
        showRefFrame(true);
    RedrawView();
}

// Starts from the stored font, or the default if none is stored. Only the font inside spec is
// replaced, so anything else read from the text is written back. Cancelling keeps the old font,
// though the reference vector has been shown by then.
void TFormVector::RefFontClick() {
    FontSpec spec;
    TextToFont(view.refVectorFont.empty() ? DefaultFontText() : view.refVectorFont, spec);
    if (showRefFrame)
        showRefFrame(true);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, spec.font, this, "Font");
    if (!ok)
        return;
    spec.font = chosen;
    view.refVectorFont = FontToText(spec);
    RedrawView();
}

// Called ten times a second, so the labels are touched only when the state of the key has changed.
void TFormVector::TimerShiftTick(bool shiftDown) {
    if (shiftDown == shiftShown)
        return;
    shiftShown = shiftDown;
    labelShiftDensity->setText(shiftDown ? ShiftDown : ShiftUp);
    labelShiftSize->setText(shiftDown ? ShiftDown : ShiftUp);
}

// Hides both hints on the third tick after the last ShowShiftLabel and then stops its timer; -1
// marks it as idle.
void TFormVector::TimerHideHintTick() {
    if (hintCountdown < 0 || --hintCountdown > 0)
        return;
    hintCountdown = -1;
    timerHideHint->stop();
    labelShiftDensity->hide();
    labelShiftSize->hide();
}

void TFormVector::CloseValueWindow() {
    if (closeValueWindow)
        closeValueWindow();
}

// The usual end of a change to the pair: the controls are read back from the view, so corrected or
// dependent settings show, then the view is marked and redrawn. The maximum and the reference
// group are not renewed here.
void TFormVector::Changed() {
    DisplayVectorsParam();
    view.SetModified();
    RedrawView();
}

// When the window loses activation the hint is matched to the Shift key and the edit field gives
// up its focus. The event then goes on to the base class in every case.
void TFormVector::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        TimerShiftTick(ShiftHeld());
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
    }
    ToolForm::changeEvent(event);
}

// Adds the running density step to the base class's own reasons for staying open.
bool TFormVector::CanClose() const { return busy == 0 && ToolForm::CanClose(); }

// Ends the polling that FirstShow began; the other two timers stop themselves when their
// countdowns run out.
void TFormVector::Closing() { timerShift->stop(); }

}  // namespace viewer

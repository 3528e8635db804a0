/*
 * Edits a text label, either plain text or a variable's value between two texts, in a window whose
 * entries outlive it. The constructor loads the label into a shared record, builds the controls
 * and fills them from that record. OK, Apply and the immediate controls all go through ApplyEdit,
 * which writes the controls back into the record and hands it to applyStep. The suspended flag
 * keeps signals raised by the program itself from being taken as edits. Closing is refused while
 * the view is busy; otherwise it clears the marker and the selection.
 */
#include "viewer/ui/frames/InpText.h"

#include "foundation/ColorType.h"
#include "viewer/model/FntUtils.h"
#include "viewer/model/FrmtVal.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/frames/CommonDialogs.h"
#include "viewer/ui/frames/FDialogs.h"
#include "viewer/ui/frames/FrPickers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

// What one window leaves for the next: the last label's settings, the part moved by the arrows and
// whether the right panel was open.
struct TextInputState {
    TextParamType params;
    // 1 moves the text, 2 the middle point, 3 the end point; the radio buttons store their index
    // plus one.
    int moveMode = 1;
    bool moreShown = false;
};

// One state for the whole program, built on first use. Forms write straight into it, so two forms
// open together would share their entries.
TextInputState &State() {
    static TextInputState state;
    return state;
}

constexpr char Separator = ViewTexts::FieldSeparator;

// Gives exactly four parts: text before, variable, format code, text after. With "|" for the
// separator, "T=|Tj|F2| K" gives "T=", "Tj", "F2" and " K". Further separators stay in the last
// part, and missing parts are filled with empty strings, so callers can index 0 to 3 freely.
std::vector<std::string> SplitTemplate(const std::string &text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == Separator && parts.size() < 4)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    parts.resize(4);
    return parts;
}

// Each format item shows its sample value in bold; the adaptive one says so.
class FormatItemDelegate final : public QStyledItemDelegate {
  public:
    FormatItemDelegate(const TFormInputText *form, QObject *parent)
        : QStyledItemDelegate(parent), form(form) {}
    // Draws the whole item itself, without the base class. The item's own text stays the format
    // code, which FillValues searches and ApplyEdit stores; the sample is just for show.
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight
                                                                : QPalette::Base));
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        // Asked for at each paint, so new samples appear without touching the items. This needs
        // the row to equal the index in the form's samples.
        const QString sample = form->SampleText(index.row());
        const QRect r = option.rect.adjusted(4, 0, 0, 0);
        p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, sample);
        if (index.row() == 0) {
            p->setFont(option.font);
            // Measured with the bold font, since the sample before it is drawn bold.
            const int after = QFontMetrics(bold).horizontalAdvance(sample) + 4;
            p->drawText(r.adjusted(after, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                        "(adaptive)");
        }
    }

  private:
    const TFormInputText *form;
};

}  // namespace

// Puts back the defaults. Without this call, a new label starts from the record as the previous
// form left it.
void InitTextInput() {
    TextInputState &s = State();
    s.params = TextParamType{};
    s.params.size = 12;
    s.params.color = 0;
    s.params.leader = false;
    s.params.scaled = true;
    s.params.lineWidth = 0;
    s.moveMode = 1;
    s.moreShown = false;
}

// The live record, not a copy: a change made through the reference is seen by an open form's next
// apply.
TextParamType &TextInputParams() { return State().params; }

// An empty template means a new label. It keeps the font, size and text of the last record but
// takes colour and line width from the view. An existing label then replaces the whole record, so
// that assignment must come after the two view values. The controls must exist before FillValues,
// and InspectScreen needs newLabel.
TFormInputText::TFormInputText(QWidget *owner, ViewComplete &view_, int flags_,
                               const TextParamType &params, TextApplyStep applyStep_)
    : QDialog(owner), view(view_), flags(flags_), applyStep(std::move(applyStep_)),
      newLabel(params.textTemplate.empty()) {
    TextParamType &record = State().params;
    record.color = view.CurrentColor();
    record.lineWidth = view.CurrentWidth();
    if (!newLabel)
        record = params;
    setObjectName("FormInputText");
    setWindowTitle("Text");
    BuildControls();
    FillValues();
    InspectScreen();
}

// Creates and connects the controls without giving them values. The connections are live from here
// on, so FillValues has to suspend immediate applies while it sets the controls.
void TFormInputText::BuildControls() {
    auto *left = new QWidget(this);
    pageControlText = new QTabWidget(left);
    pageControlText->setObjectName("PageControlText");
    auto *purePage = new QWidget;
    purePage->setObjectName("TabSheetPureText");
    auto *pureLayout = new QFormLayout(purePage);
    editPureText = new QLineEdit(purePage);
    editPureText->setObjectName("EditPureText");
    editPureText->setMinimumWidth(260);
    pureLayout->addRow("Text", editPureText);
    pageControlText->addTab(purePage, "Pure text");

    auto *valuePage = new QWidget;
    valuePage->setObjectName("TabSheetVariableValue");
    auto *valueLayout = new QFormLayout(valuePage);
    editTextBefore = new QLineEdit(valuePage);
    editTextBefore->setObjectName("EditTextBefore");
    comboBoxVarName = new QComboBox(valuePage);
    comboBoxVarName->setObjectName("ComboBoxVarName");
    comboBoxFormat = new QComboBox(valuePage);
    comboBoxFormat->setObjectName("ComboBoxFormat");
    comboBoxFormat->setItemDelegate(new FormatItemDelegate(this, comboBoxFormat));
    editTextAfter = new QLineEdit(valuePage);
    editTextAfter->setObjectName("EditTextAfter");
    valueLayout->addRow("Text before", editTextBefore);
    valueLayout->addRow("Variable name", comboBoxVarName);
    valueLayout->addRow("Format", comboBoxFormat);
    valueLayout->addRow(QString::fromUtf8("Text \u0430fter"), editTextAfter);
    pageControlText->addTab(valuePage, "Variable value");
    // This also fires while FillValues adds the names, when the format list may still be empty.
    // FillValues therefore makes the samples again once both lists are filled.
    connect(comboBoxVarName, &QComboBox::currentIndexChanged, this, [this] { MakeValuesByFormat(); });

    checkBoxVisibleFor = new QCheckBox(left);
    checkBoxVisibleFor->setObjectName("CheckBoxVisibleFor");

    auto *ok = new QPushButton("OK", left);
    ok->setObjectName("BitBtnOk");
    ok->setDefault(true);
    auto *apply = new QPushButton("Apply", left);
    apply->setObjectName("BitBtnApply");
    auto *close = new QPushButton("Close", left);
    close->setObjectName("BitBtnClose");
    speedButtonMore = new QToolButton(left);
    speedButtonMore->setObjectName("SpeedButtonMore");
    // OK asks for no redraw in the apply step because done() calls redrawView after hiding the
    // window. After an error the window stays open for correction.
    connect(ok, &QPushButton::clicked, this, [this] {
        std::string error;
        if (!ApplyEdit(false, error))
            MsgError(this, QString::fromStdString(error), "Text");
        else
            accept();
    });
    // Apply leaves the window open, so the step is told to redraw at once.
    connect(apply, &QPushButton::clicked, this, [this] {
        std::string error;
        if (!ApplyEdit(true, error))
            MsgError(this, QString::fromStdString(error), "Text");
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(speedButtonMore, &QToolButton::clicked, this, [this] { ShowMore(panelRight->isHidden()); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(apply);
    buttons->addWidget(close);
    buttons->addStretch();
    buttons->addWidget(speedButtonMore);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(pageControlText);
    leftLayout->addWidget(checkBoxVisibleFor);
    leftLayout->addStretch();
    leftLayout->addLayout(buttons);

    panelRight = new QWidget(this);
    panelRight->setObjectName("PanelRight");
    auto *font = new QPushButton("Font", panelRight);
    font->setObjectName("BitBtnFont");
    connect(font, &QPushButton::clicked, this, [this] {
        TextParamType &record = State().params;
        FontSpec spec;
        TextToFont(record.font.empty() ? DefaultFontText() : record.font, spec);
        // The dialog works on whole points: a size of 12.6, as the A+ and A- buttons can leave, is
        // offered as 13. The lower limit of 1 is there because Qt rejects a point size of 0.
        spec.font.setPointSize(std::max(1, int(std::nearbyint(record.size))));
        spec.color = record.color;
        if (!CommonDialogs().ChooseFont(this, spec.font))
            return;
        // The record changes after the dialog is accepted, so cancelling leaves font and size as
        // they were.
        record.font = FontToText(spec);
        record.size = float(spec.font.pointSizeF());
        ApplyAtOnce();
    });
    // Makes a button that multiplies the text size. The factors 1.1 and 1/1.1 undo each other: 12
    // becomes 13.2 and then 12 again, apart from rounding. The factor is captured by value since
    // the click comes long after this function has returned.
    auto sizeButton = [this](const char *name, const char *text, const char *hint, double factor) {
        auto *b = new QToolButton(panelRight);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, [this, factor] {
            State().params.size = float(State().params.size * factor);
            ApplyAtOnce();
        });
        return b;
    };
    QToolButton *minus = sizeButton("SpeedButtonScaleTextsMinus", "A-", "Decrease text size", 1 / 1.1);
    QToolButton *plus = sizeButton("SpeedButtonScaleTextsPlus", "A+", "Increase text size", 1.1);
    auto *autoScale = new QGroupBox("Auto scale", panelRight);
    autoScale->setObjectName("RadioGroupAutoScale");
    autoScaleOn = new QRadioButton("scale on picture resize", autoScale);
    auto *fixed = new QRadioButton("fixed size", autoScale);
    fixed->setObjectName("RadioButtonFixedSize");
    auto *autoLayout = new QVBoxLayout(autoScale);
    autoLayout->addWidget(autoScaleOn);
    autoLayout->addWidget(fixed);
    // One connection serves both choices: the buttons exclude each other, so selecting either
    // toggles this one. Connecting both would apply each change twice.
    connect(autoScaleOn, &QRadioButton::toggled, this, [this] { ApplyAtOnce(); });

    groupWidth = new QGroupBox("Lines width", panelRight);
    groupWidth->setObjectName("GroupBoxLinesWidth");
    frameWidth = new TFrameWidth(groupWidth);
    frameWidth->setObjectName("FrameWidthInpText");
    frameWidth->setFixedHeight(20);
    auto *widthLayout = new QVBoxLayout(groupWidth);
    widthLayout->addWidget(frameWidth);

    groupMove = new QGroupBox("Move...", panelRight);
    groupMove->setObjectName("GroupBoxMove");
    frameMove = new TFrameMove(groupMove);
    frameMove->setObjectName("FrameMoveOnInputText");
    frameMove->setFixedSize(66, 66);
    const char *moveNames[3] = {"RadioButtonMoveText", "RadioButtonMoveMiddlePoint",
                                "RadioButtonMoveEndPoint"};
    const char *moveCaptions[3] = {"Text", "Middle point", "End point"};
    auto *moveChoices = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        moveButtons[i] = new QRadioButton(moveCaptions[i], groupMove);
        moveButtons[i]->setObjectName(moveNames[i]);
        // A switch signals two buttons, the one going off and the one going on; the test lets the
        // new choice alone set the mode.
        connect(moveButtons[i], &QRadioButton::toggled, this, [i](bool on) {
            if (on)
                State().moveMode = i + 1;
        });
        moveChoices->addWidget(moveButtons[i]);
    }
    moveChoices->addStretch();
    auto *moveLayout = new QHBoxLayout(groupMove);
    moveLayout->addWidget(frameMove, 0, Qt::AlignTop);
    moveLayout->addLayout(moveChoices);

    auto *rightLayout = new QGridLayout(panelRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(font, 0, 0);
    rightLayout->addWidget(minus, 0, 1);
    rightLayout->addWidget(plus, 0, 2);
    rightLayout->addWidget(autoScale, 1, 0, 1, 3);
    rightLayout->addWidget(groupWidth, 2, 0, 1, 3);
    rightLayout->addWidget(groupMove, 3, 0, 1, 3);
    rightLayout->setRowStretch(4, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(left, 1);
    layout->addWidget(panelRight);
    // Ties the window to its size hint, so it shrinks and grows as ShowMore hides and shows the
    // right panel.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Loads the controls from the shared record. Setting the scale buttons raises toggled, which would
// apply a half-filled form if suspended were not set first.
void TFormInputText::FillValues() {
    suspended = true;
    const TextParamType &record = State().params;
    const bool valuePage = flags & TextInputValuePage;
    pageControlText->setTabVisible(1, valuePage);
    std::vector<std::string> parts;
    // A separator in the template marks a variable value; otherwise the whole template is plain
    // text and parts stays empty, which the choices below test for.
    if (record.textTemplate.find(Separator) != std::string::npos) {
        parts = SplitTemplate(record.textTemplate);
        editTextBefore->setText(QString::fromStdString(parts[0]));
        editTextAfter->setText(QString::fromStdString(parts[3]));
        if (valuePage)
            pageControlText->setCurrentIndex(1);
    } else {
        editPureText->setText(QString::fromStdString(record.textTemplate));
        pageControlText->setCurrentIndex(0);
    }

    comboBoxVarName->clear();
    const QString names = QString::fromStdString(view.VisibleVariableNames());
    // Splitting an empty string would give one blank entry, hence the test.
    if (!names.isEmpty())
        for (const QString &name : names.split('\n'))
            comboBoxVarName->addItem(QString::fromStdString(LeadingName(name.toStdString())));
    // The template's variable comes first, then the view's active one. If neither is in the list,
    // index -1 leaves the box without a choice.
    int chosen = parts.empty() ? -1 : comboBoxVarName->findText(QString::fromStdString(parts[1]));
    if (chosen < 0 && view.activeVariable >= 0)
        chosen = comboBoxVarName->findText(
            QString::fromStdString(LeadingName(view.ActiveShortName())));
    comboBoxVarName->setCurrentIndex(chosen);

    checkBoxVisibleFor->setText(
        view.activeVariable >= 0
            ? "Visible only for variable \"" +
                  QString::fromStdString(LeadingName(view.ActiveShortName())) + "\""
            : QString("Visible only for materials"));
    // The tick shows that some key is stored, not which one. The next apply replaces it with the
    // view's current key.
    checkBoxVisibleFor->setChecked(!record.visibleFor.empty());

    comboBoxFormat->clear();
    comboBoxFormat->addItems(QString(FormatCodes).split(';'));
    // A code that is not in the list gives -1, which becomes item 0, the adaptive format.
    const int code = parts.empty() ? 0 : comboBoxFormat->findText(QString::fromStdString(parts[2]));
    comboBoxFormat->setCurrentIndex(std::max(code, 0));
    comboBoxFormat->setMaxVisibleItems(comboBoxFormat->count());
    // Has to follow the filling of the format list, because one sample is made for each item.
    if (valuePage)
        MakeValuesByFormat();
    else
        comboBoxFormat->setEnabled(false);

    if (record.scaled)
        autoScaleOn->setChecked(true);
    else
        findChild<QRadioButton *>("RadioButtonFixedSize")->setChecked(true);
    frameWidth->Init(6, 1);
    frameWidth->SetSelectedWidth(record.lineWidth);
    frameWidth->onPick = [this] { ApplyAtOnce(); };
    frameMove->Init();
    frameMove->onMove = [this](int dx, int dy) { ArrowMove(dx, dy); };
    // The mode runs from 1 to 3 and the array from 0 to 2; the clamp keeps a stray mode from
    // indexing outside it.
    moveButtons[std::clamp(State().moveMode, 1, 3) - 1]->setChecked(true);
    ShowMore(State().moreShown);
    suspended = false;
}

// Finds the chosen variable's value at the label's point and formats it with every code in the
// list. A new label uses the marker position. An existing one uses its pointer, converted by
// Unproject, and has no point if CurrentTextPointer fails. Without a variable, point or value, the
// samples read "Undefined" and the format box is disabled.
void TFormInputText::MakeValuesByFormat() {
    samples.assign(std::size_t(comboBoxFormat->count()), QString());
    samplesValid = false;
    const int variable = view.FindVariable(comboBoxVarName->currentText().toStdString());
    if (variable >= 0) {
        double x = view.markerX, y = view.markerY;
        float u, v;
        bool havePoint = newLabel;
        if (!newLabel && view.CurrentTextPointer(u, v)) {
            view.Unproject(u, v, x, y);
            havePoint = true;
        }
        // In a symmetric view, a point on the negative side is read at its mirror image: x -3 is
        // looked up at 3.
        if (view.symmetric)
            x = std::abs(x);
        double value = 0;
        bool found = false;
        if (havePoint && view.NCells() > 0)
            view.ValueAtPoint(0, variable, x, y, value, found);
        if (found) {
            for (int i = 0; i < comboBoxFormat->count(); ++i)
                samples[std::size_t(i)] = QString::fromStdString(
                    FormatByCode(comboBoxFormat->itemText(i).toStdString(), value));
            samplesValid = true;
        }
    }
    comboBoxFormat->setEnabled(samplesValid);
}

// Called by the delegate for any row, so an index outside the samples is answered with "Undefined"
// rather than read.
QString TFormInputText::SampleText(int i) const {
    if (!samplesValid || i < 0 || i >= int(samples.size()))
        return "Undefined";
    return samples[std::size_t(i)];
}

// Moving and the size buttons need a label that exists, so they stay disabled for a new one.
// ApplyEdit calls this again after a successful apply to enable them. The point choices and line
// widths are shown for labels with a leader.
void TFormInputText::InspectScreen() {
    const bool existing = !newLabel;
    const bool leader = flags & TextInputLeader;
    groupMove->setEnabled(existing);
    frameMove->SetMoveEnabled(existing);
    for (QRadioButton *b : moveButtons) {
        b->setEnabled(existing);
        b->setVisible(leader);
    }
    findChild<QToolButton *>("SpeedButtonScaleTextsMinus")->setEnabled(existing);
    findChild<QToolButton *>("SpeedButtonScaleTextsPlus")->setEnabled(existing);
    groupWidth->setVisible(leader);
}

// Copies the controls into the shared record and passes it to applyStep; returns false with a
// message when there is no text. Font, size and colour are not read here, since the font and size
// buttons write them to the record directly.
bool TFormInputText::ApplyEdit(bool redraw, std::string &error) {
    error.clear();
    TextParamType &record = State().params;
    std::string text;
    // Plain text is trimmed, while the texts around a value keep their spaces, so "T = " stays
    // apart from the number. The value form contains three separators and so is not empty even
    // with blank fields.
    if (pageControlText->currentIndex() == 0 || !(flags & TextInputValuePage))
        text = editPureText->text().trimmed().toStdString();
    else
        text = editTextBefore->text().toStdString() + Separator +
               comboBoxVarName->currentText().toStdString() + Separator +
               comboBoxFormat->currentText().toStdString() + Separator +
               editTextAfter->text().toStdString();
    record.leader = flags & TextInputLeader;
    record.visibleFor = checkBoxVisibleFor->isChecked() ? view.ActiveKey() : std::string();
    record.scaled = autoScaleOn->isChecked();
    record.lineWidth = std::uint16_t(frameWidth->GetSelectedWidth());
    // The template and the count stay as they were on this exit, though the fields above are
    // already stored.
    if (text.empty()) {
        error = "No text entered.";
        return false;
    }
    record.textTemplate = text;
    // Counts accepted edits, so applyStep can tell one apply of this window from the next.
    ++applyCount;
    if (applyStep)
        applyStep(applyCount, redraw, record);
    // From here the label counts as existing: the arrows work, and samples are taken at its
    // pointer instead of the marker.
    newLabel = false;
    InspectScreen();
    return true;
}

// Used by the size, font, scale and line width controls. For a new label with text entered, this
// is a full apply and makes it an existing one.
void TFormInputText::ApplyAtOnce() {
    if (suspended)
        return;
    std::string error;
    ApplyEdit(true, error);  // immediate applies say nothing
}

// Moves the label in the view directly, without going through ApplyEdit or the record. Immediate
// applies are held off until the redraw is done.
void TFormInputText::ArrowMove(int dx, int dy) {
    if (newLabel || (dx == 0 && dy == 0))
        return;
    suspended = true;
    // Without a leader the point choices are hidden, so a mode remembered from another label is
    // ignored and the text itself moves.
    const int mode = flags & TextInputLeader ? State().moveMode : 1;
    view.MoveCurrentText(mode, dx, dy);
    // The end point is where the value is read, so moving it calls for new samples.
    if (mode == 3)
        MakeValuesByFormat();
    if (redrawView)
        redrawView();
    suspended = false;
}

// Shows or hides the right panel and remembers the choice for the next window.
void TFormInputText::ShowMore(bool shown) {
    State().moreShown = shown;
    panelRight->setVisible(shown);
    speedButtonMore->setText(shown ? "<< More" : "More >>");
    // Before the first show there is no position to correct; showEvent places the window then.
    if (isVisible()) {
        adjustSize();
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // The wider window may pass the right edge, so it is shifted left, but not beyond the
            // left edge of the area.
            if (frameGeometry().right() > area.right())
                move(std::max(area.left(), area.right() - frameGeometry().width()), y());
        }
    }
}

// Places the window near the mouse on the first show, centred on it and 10 pixels below. With the
// mouse at y 900, a height of 300 and the area's bottom at 1079, 910 + 300 is too low, so the
// window goes above, to y 590.
void TFormInputText::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (shownOnce)
        return;
    shownOnce = true;
    const QPoint mouse = QCursor::pos();
    const QSize size = frameGeometry().size();
    QPoint at(mouse.x() - size.width() / 2, mouse.y() + 10);
    if (const QScreen *screen = QGuiApplication::screenAt(mouse)) {
        const QRect area = screen->availableGeometry();
        if (at.y() + size.height() > area.bottom())
            at.setY(mouse.y() - 10 - size.height());
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // requires. A window larger than the area is aligned to its left or top edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    move(at);
    (pageControlText->currentIndex() == 0 ? editPureText : editTextBefore)->setFocus();
}

// More than a question: when the view is not busy it also takes the marker away and clears the
// selection. Closing by the title bar gets here twice, from closeEvent and from done(), so these
// steps must bear repeating.
bool TFormInputText::CanClose() {
    if (view.IsBusy())
        return false;
    view.TakeMarkerShown();
    view.DeselectAll();
    return true;
}

// The base class turns the event into reject(), which ends in done().
void TFormInputText::closeEvent(QCloseEvent *event) {
    if (!CanClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// OK, Close and Esc all end here. While the view is busy, returning early leaves the window open
// and exec() running.
void TFormInputText::done(int code) {
    if (!CanClose())
        return;
    // Hidden first, so the redraw happens with the window gone; QDialog::done then ends exec().
    hide();
    if (redrawView)
        redrawView();
    QDialog::done(code);
}

// Runs the form modally and returns when it has closed. redrawView is set after construction, so
// the constructor cannot rely on it. The form dies here, but its entries stay in the shared state
// for the next call.
void ShowTextInput(QWidget *owner, ViewComplete &view, int flags, const TextParamType &params,
                   TextApplyStep applyStep, std::function<void()> redrawView) {
    TFormInputText form(owner, view, flags, params, std::move(applyStep));
    form.redrawView = std::move(redrawView);
    form.exec();
}

}  // namespace viewer

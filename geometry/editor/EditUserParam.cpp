/*
 * Keeps a floating window in step with the selection in the drawing and docks in it a form reached
 * through the function table host.Ep. ProceedEvent takes the selection events and, for a changed
 * selection, reads text and flags from the document; ApplyOrStoreParam carries the edited text
 * back. Between the two, selection, canApply and notedCount hold the state, a timer raises
 * canApply after an edit, and InspectScreen passes the state on to the buttons and the form. The
 * form is in use from its opening in the constructor to Close(), a span the flag open marks.
 */
#include "geometry/editor/EditUserParam.h"

#include "foundation/FDialogs.h"
#include "foundation/Instance.h"
#include "platform/IniFile.h"
#include "geometry/editor/BlocktuneFunc.h"
#include "geometry/editor/MntWindows.h"
#include "geometry/model/DwComplete.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int MinWidth = 270;
constexpr int MinHeight = 110;
const char *const Section = EditUserParamSection;
const char *const AutoHideKey = "AutoHide";

// The pointer leads into the string's own buffer, so it is good only while text lives unchanged;
// Display uses it within a single call.
const char16_t *Wide(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

QPushButton *MakeButton(const char *name, const QString &caption, QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

HoverPause::HoverPause(DwgComplete &document)
    : document(document), previous(document.Editor().PauseHoverSearch()) {}

HoverPause::~HoverPause() { document.Editor().SetHoverSearch(previous); }

bool BlockParamHost::Usable() const { return Ep && Ep->Usable(); }

TFormEditUserParam::TFormEditUserParam(const BlockParamHost &host, DwgComplete &document, QWidget *mainWindow,
                                       QWidget *pageWindow)
    : QWidget(mainWindow, Qt::Tool), host(host), document(document), mainWindow(mainWindow),
      pageWindow(pageWindow) {
    setObjectName(QStringLiteral("FormEditUserParam"));
    setWindowTitle(QStringLiteral("Parameters"));
    setMinimumSize(MinWidth, MinHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    panelParam = new QWidget(this);
    panelParam->setObjectName(QStringLiteral("PanelParam"));
    layout->addWidget(panelParam, 1);

    panelButtons = new QWidget(this);
    panelButtons->setObjectName(QStringLiteral("PanelButtons"));
    auto *strip = new QVBoxLayout(panelButtons);
    strip->setContentsMargins(4, 2, 4, 4);
    strip->setSpacing(4);
    panelDiffParam = new QLabel(QStringLiteral("Warning: Blocks with different parameters selected."), panelButtons);
    panelDiffParam->setObjectName(QStringLiteral("PanelDiffParam"));
    panelDiffParam->setAlignment(Qt::AlignCenter);
    panelDiffParam->setAutoFillBackground(true);
    panelDiffParam->setStyleSheet(QStringLiteral("QLabel { background: rgb(255, 255, 0); color: black; padding: 2px; }"));
    // The docked form keeps its place whether or not the warning shows.
    QSizePolicy keep = panelDiffParam->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    panelDiffParam->setSizePolicy(keep);
    panelDiffParam->hide();
    strip->addWidget(panelDiffParam);
    auto *row = new QHBoxLayout;
    bitBtnApply = MakeButton("BitBtnApply", QStringLiteral("Apply"), panelButtons);
    bitBtnUnselect = MakeButton("BitBtnUnselect", QStringLiteral("Unselect"), panelButtons);
    bitBtnOk = MakeButton("BitBtnOk", QStringLiteral("Ok"), panelButtons);
    row->addWidget(bitBtnApply);
    row->addWidget(bitBtnUnselect);
    row->addWidget(bitBtnOk);
    strip->addLayout(row);
    checkBoxAutoHide = new QCheckBox(QStringLiteral("Auto Hide on Unselect"), panelButtons);
    checkBoxAutoHide->setObjectName(QStringLiteral("CheckBoxAutoHide"));
    checkBoxAutoHide->setFocusPolicy(Qt::NoFocus);
    checkBoxAutoHide->setChecked(SettingsFile().ReadBool(Section, AutoHideKey, false));
    strip->addWidget(checkBoxAutoHide);
    layout->addWidget(panelButtons);
    // max(262, 270) is 270, so the window starts at 270 by 226 until SetBlocksOrBoundsMode fits it
    // to the form.
    resize(std::max(262, MinWidth), 226);

    timerCanApply = new QTimer(this);
    timerCanApply->setInterval(200);
    connect(timerCanApply, &QTimer::timeout, this, [this] { TimerCanApplyTimer(); });

    connect(bitBtnOk, &QAbstractButton::clicked, this, [this] {
        ApplyOrStoreParam(true);
        if (AutoHide()) hide();
    });
    connect(bitBtnApply, &QAbstractButton::clicked, this, [this] { ApplyOrStoreParam(false); });
    connect(bitBtnUnselect, &QAbstractButton::clicked, this, [this] {
        selection = false;
        if (ClearSelection) ClearSelection();
        if (AutoHide()) hide();
    });
    connect(checkBoxAutoHide, &QAbstractButton::clicked, this, [this] { FocusEditorWindow(); });

    if (host.RegisterWindow) host.RegisterWindow(this, mainWindow);
    // Without a usable table, open stays false and the window goes on without a form: Display does
    // nothing and EditCount gives 0. Otherwise the form starts disabled and empty, until a
    // selection arrives.
    if (host.Usable()) {
        host.Ep->Open(mainWindow, panelParam);
        host.Ep->Enable(0);
        host.Ep->DisplayParam(u"");
        open = true;
        timerCanApply->start();
    }
    InspectScreen();
}

TFormEditUserParam::~TFormEditUserParam() { Close(); }

void TFormEditUserParam::Close() {
    // A second call does nothing, as when the destructor follows an explicit Close(). Clearing
    // open first also keeps Display and EditCount from reaching the form while it closes.
    if (!open) return;
    open = false;
    timerCanApply->stop();
    host.Ep->Close();
    SettingsFile().WriteBool(Section, AutoHideKey, checkBoxAutoHide->isChecked());
    if (host.UnregisterWindow) host.UnregisterWindow(this);
    canClose = true;
}

bool TFormEditUserParam::AutoHide() const { return checkBoxAutoHide->isChecked(); }

void TFormEditUserParam::ShowUnlessAutoHide() {
    if (!AutoHide()) show();
}

std::int32_t TFormEditUserParam::EditCount() const { return open ? host.Ep->GetNChanges() : 0; }

void TFormEditUserParam::Display(const QString &text) {
    if (open) host.Ep->DisplayParam(Wide(text));
}

void TFormEditUserParam::SetBlocksOrBoundsMode(int newMode) {
    // Remembered even with no form open, since ProceedEvent and ApplyOrStoreParam choose between
    // blocks and bounds by it.
    mode = newMode;
    if (!open) return;
    std::int32_t formWidth = 0, formHeight = 0;
    host.Ep->SetMode(newMode, &formWidth, &formHeight);
    if (formWidth <= 0 || formHeight <= 0) return;
    // A form of 200 by 150 over a button strip 90 high gives max(200, 270) = 270 by max(240, 110)
    // = 240. The form's own size becomes the panel's minimum, so the layout does not squeeze it.
    const int clientWidth = std::max(int(formWidth), MinWidth);
    const int clientHeight = std::max(int(formHeight) + panelButtons->sizeHint().height(), MinHeight);
    panelParam->setMinimumSize(int(formWidth), int(formHeight));
    // Stays where it is relative to the editor's window; only its size follows the form.
    if (clientWidth != width() || clientHeight != height()) resize(clientWidth, clientHeight);
}

void TFormEditUserParam::ProceedEvent(int kind) {
    // Each event starts from nothing selected; only kind 1 can set these again, so kinds 0 and 2
    // fall through to the branch that empties the form.
    selection = false;
    canApply = false;
    selectionText.clear();
    const QString word = mode == 2 ? QStringLiteral("Bounds") : QStringLiteral("Blocks");
    if (kind == 0) {
        setWindowTitle(word + QStringLiteral(" parameters"));
        panelDiffParam->setText(QStringLiteral("Warning: ") + word + QStringLiteral(" with different parameters selected."));
        panelDiffParam->hide();
        Display(QString());
    } else if (kind == 1) {
        int flags = 0;
        std::uint16_t key = 0;
        {
            // Held only while the document is read; the braces end the pause before the window is
            // shown and repainted.
            const HoverPause pause(document);
            if (mode == 2) {
                document.GetSelectedBoundsParamKey(flags, key);
                selectionText = document.GetBoundsParamText(key);
            } else {
                document.GetSelectedBlocksParamKey(flags, key);
                selectionText = document.GetBlocksParamText(key);
            }
        }
        selection = flags != 0;
        // Flags 3 (1 and 2 together) enable Apply without the warning, 4 enables it with the
        // warning, and 1 or 2 alone waits for an edit. With 0 there is no selection.
        canApply = ((flags & 1) && (flags & 2)) || (flags & 4);
        panelDiffParam->setVisible((flags & 4) != 0);
        notedCount = EditCount();
    } else {
        panelDiffParam->hide();
    }
    if (selection) {
        show();
        Display(selectionText);
        repaint();
    } else {
        Display(QString());
        if (AutoHide()) hide();
    }
    if (isVisible()) {
        if (pageWindow) pageWindow->setFocus();
        if (host.PaintCaptions) host.PaintCaptions();
    }
    InspectScreen();
}

void TFormEditUserParam::InspectScreen() {
    if (open) host.Ep->Enable(selection ? 1 : 0);
    bitBtnOk->setEnabled(canApply);
    bitBtnApply->setEnabled(canApply);
    bitBtnUnselect->setEnabled(selection);
}

void TFormEditUserParam::TimerCanApplyTimer() {
    // Once canApply is set, the counter no longer matters until the next selection event or apply
    // clears it.
    if (!selection || canApply || EditCount() == notedCount) return;
    canApply = true;
    InspectScreen();
}

void TFormEditUserParam::ApplyOrStoreParam(bool close) {
    if (canApply && open) {
        const QString text = QString::fromUtf16(host.Ep->GetParam());
        // Moves the baseline up to the edits just read, so after Apply the button stays off until
        // the text is edited again.
        notedCount = EditCount();
        QString message;
        {
            const HoverPause pause(document);
            // The counter is set afterwards, not left to the setter: from 5 it ends at 6 after a
            // successful apply, however many blocks took the text, and at 5 again after a refusal.
            const std::int32_t before = document.ChangeCount;
            if (mode == 2)
                document.SetSelectedBoundsParam(text, message);
            else
                document.SetSelectedBlocksParam(text, message);
            // One change per apply; a refused text (a full table) changes nothing.
            document.ChangeCount = message.isEmpty() ? before + 1 : before;
        }
        if (!message.isEmpty()) ErrorBox(this, message, QStringLiteral("Parameters"));
        if (ShowParamsEvent) ShowParamsEvent(0);
        canApply = false;
    }
    panelDiffParam->hide();
    if (close) {
        if (ClearSelection) ClearSelection();
    } else {
        if (ShowParamsEvent) ShowParamsEvent(1);
        InspectScreen();
    }
}

void TFormEditUserParam::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Drops a focus the window remembers for one of its children, so showing it does not start in
    // one.
    if (QWidget *focused = focusWidget()) focused->clearFocus();
}

void TFormEditUserParam::closeEvent(QCloseEvent *event) {
    // The user's close only hides it: the page still drives it.
    if (!canClose) {
        event->ignore();
        hide();
        return;
    }
    event->accept();
}

/*
 * Shows and hides hint labels for numbered slots, each with its own state. UpdateHint is meant to
 * be called again and again: it notes a changed text under the cursor, and a later call shows it
 * once the delay is over.
 */
#include "foundation/MkHint.h"

#include "foundation/MouseUtils.h"
#include "platform/Clock.h"

#include <QLabel>
#include <QWidget>

#include <array>
#include <cstdint>

namespace {

constexpr std::uint32_t ShowDelayMs = 1500;  // the cursor rests this long over a control
constexpr std::uint32_t FollowOnMs = 200;    // a hint hidden this recently comes back at once

// pending means that the latest text has still to be shown, or the label taken down if the text is
// empty.
struct HintSlot {
    QString text;
    bool pending = false;
    std::uint32_t changedTick = 0;
    bool everHidden = false;
    std::uint32_t hiddenTick = 0;
    bool havePos = false;
    QPoint lastPos;
};

std::array<HintSlot, HintSlotCount> &Slots() {
    static std::array<HintSlot, HintSlotCount> slotTable;
    return slotTable;
}

HintSlot *SlotAt(int slot) {
    return slot >= 1 && slot <= HintSlotCount ? &Slots()[slot - 1] : nullptr;
}

// When several containers have a control at the position, the last one in the list decides, even
// with an empty tool tip.
QString HintAt(const QList<QWidget *> &containers, const QPoint &globalPos) {
    QString text;
    for (QWidget *container : containers) {
        if (!container || !container->isVisible())
            continue;
        // childAt already walks down to the innermost visible control.
        if (QWidget *control = container->childAt(container->mapFromGlobal(globalPos)))
            text = control->toolTip();
    }
    return text;
}

// The tick is taken only if the label was visible, so repeated calls do not prolong the follow-on
// time. The text stays, so the same hint returns only after the text under the cursor has changed.
void Hide(HintSlot &s, QWidget *hintControl) {
    s.pending = false;
    if (hintControl && hintControl->isVisible()) {
        hintControl->hide();
        s.everHidden = true;
        s.hiddenTick = platform::TickCountMs();
    }
}

}  // namespace

void ResetHints() { Slots().fill(HintSlot{}); }

void UpdateHint(int slot, QWidget *form, const QList<QWidget *> &containers, QLabel *hintControl) {
    HintSlot *s = SlotAt(slot);
    if (!s || !form || !hintControl)
        return;
    int x = 0, y = 0;
    GetMousePos(x, y);
    const QPoint cursor(x, y);
    if (!s->havePos || cursor != s->lastPos) {
        s->havePos = true;
        s->lastPos = cursor;
        QString text = HintAt(containers, cursor);
        if (text != s->text) {
            s->text = text;
            s->changedTick = platform::TickCountMs();
            s->pending = true;
        }
    }
    if (!s->pending)
        return;
    if (s->text.isEmpty()) {
        Hide(*s, hintControl);
        return;
    }
    const std::uint32_t now = platform::TickCountMs();
    // Unsigned subtraction survives a wrap of the counter: from 4294967000 to 1204 gives 296 +
    // 1204 = 1500, which counts as rested.
    const bool rested = now - s->changedTick >= ShowDelayMs;
    const bool justHidden = s->everHidden && now - s->hiddenTick < FollowOnMs;
    // A label still visible changes its text without delay. Otherwise pending stays set, so a
    // resting cursor gets its hint from a later call.
    if (!rested && !justHidden && !hintControl->isVisible())
        return;
    hintControl->setText(' ' + s->text + ' ');
    hintControl->adjustSize();
    // move() expects coordinates of the label's parent; the offset of 16 keeps the label clear of
    // the cursor position.
    QWidget *frame = hintControl->parentWidget() ? hintControl->parentWidget() : form;
    hintControl->move(frame->mapFromGlobal(cursor) + QPoint(16, 16));
    hintControl->show();
    hintControl->raise();
    s->pending = false;
}

void HideHint(int slot, QWidget *hintControl) {
    if (HintSlot *s = SlotAt(slot))
        Hide(*s, hintControl);
}

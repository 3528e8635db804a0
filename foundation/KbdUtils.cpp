/*
 * Answers whether Shift, Ctrl or Alt is down and keeps the set of mode keys. Each question goes
 * through Modifiers, which asks the replaceable source afresh; nothing is cached.
 */
#include "foundation/KbdUtils.h"

#include <QGuiApplication>

namespace {

TModeKeySet DefaultModeKeys() {
    TModeKeySet keys;
    keys.set(13);
    keys.set(27);
    keys.set(32);
    return keys;
}

ModifierSource &Source() {
    static ModifierSource source;
    return source;
}

Qt::KeyboardModifiers Modifiers() {
    // A set source wins even without an application object, which the Qt query below needs.
    if (Source())
        return Source()();
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Qt::NoModifier;
    return QGuiApplication::queryKeyboardModifiers();
}

}  // namespace

TModeKeySet &ModeKeySet() {
    static TModeKeySet keys = DefaultModeKeys();
    return keys;
}

void InitModeKeySet() { ModeKeySet() = DefaultModeKeys(); }

bool IsShiftDown() { return Modifiers().testFlag(Qt::ShiftModifier); }

bool IsCtrlDown() { return Modifiers().testFlag(Qt::ControlModifier); }

bool IsAltDown() { return Modifiers().testFlag(Qt::AltModifier); }

bool ShiftKeyDown() { return IsShiftDown(); }

// Hands back the old source so that ScopedModifierSource can restore it; nested scopes unwind in
// reverse order.
ModifierSource SetModifierSource(ModifierSource source) {
    ModifierSource previous = std::move(Source());
    Source() = std::move(source);
    return previous;
}

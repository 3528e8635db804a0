#pragma once

#include <Qt>

#include <bitset>
#include <functional>

// Keyboard state and the set of characters that the geometry editor's keyboard hook
// hands to its drawing modes. Key state is the asynchronous one (what is physically
// down now, not what the current event says); tests replace its source.

// Character codes 0..255; the hook counts codes above 254 as 0.
using TModeKeySet = std::bitset<256>;

// The module's set: Enter (13), Esc (27) and blank (32) until someone changes it.
TModeKeySet &ModeKeySet();

// Puts Enter, Esc and blank back into ModeKeySet.
void InitModeKeySet();

bool IsShiftDown();
bool IsCtrlDown();
bool IsAltDown();
bool ShiftKeyDown();

// Where the key state comes from: QGuiApplication::queryKeyboardModifiers() by
// default (no modifiers without a QGuiApplication). An empty source restores it.
using ModifierSource = std::function<Qt::KeyboardModifiers()>;
ModifierSource SetModifierSource(ModifierSource source);

class ScopedModifierSource {
  public:
    explicit ScopedModifierSource(ModifierSource source)
        : previous(SetModifierSource(std::move(source))) {}
    ~ScopedModifierSource() { SetModifierSource(std::move(previous)); }
    ScopedModifierSource(const ScopedModifierSource &) = delete;
    ScopedModifierSource &operator=(const ScopedModifierSource &) = delete;

  private:
    ModifierSource previous;
};

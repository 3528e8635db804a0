#pragma once

#include "phosphor/services/Wstring.h"
#include "phosphor/services/Wstrings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The named control registry of the editor pages: every input control that stands
// for a key of a parameter string is registered once under that key, with its
// caption label and default, so that a page copies a whole parameter string into
// its controls, or collects them into one, in a single loop. The registry works
// on the abstract controls below; the user-interface layer implements them over
// its widgets. Controls belong to the pages: the registry never frees one.

// What the registry needs of any control: its visibility.
class VisualControl {
  public:
    virtual ~VisualControl() = default;
    virtual void SetVisible(bool visible) = 0;
};

class LabelControl : public VisualControl {
  public:
    virtual std::u16string Caption() const = 0;
    virtual void SetCaption(const std::u16string &caption) = 0;
    // Places the label left of its control with the gap, by the one rule of
    // the window layer for a label beside its control (PlaceLabel there).
    virtual void PlaceBeside(const VisualControl &control, int gap) = 0;
};

// Background colours of an edit (0x00BBGGRR; the second stands for the system's
// window colour).
constexpr std::uint32_t SilverColour = 0xC0C0C0;
constexpr std::uint32_t WindowColour = 0xFF000005;

class EditControl : public VisualControl {
  public:
    virtual std::u16string Text() const = 0;
    virtual void SetText(const std::u16string &text) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetBackground(std::uint32_t colour) = 0;
};

class ComboControl : public VisualControl {
  public:
    virtual int ItemCount() const = 0;
    virtual std::u16string Item(int i) const = 0;
    virtual void AddItem(const std::u16string &text) = 0;
    virtual void ClearItems() = 0;
    // -1: no item selected.
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int i) = 0;
    // The text shown (the edit part, or the selected item of a drop-down list).
    virtual std::u16string Text() const = 0;
    virtual void SetText(const std::u16string &text) = 0;
    // A drop-down list shows only its items, never free text.
    virtual bool IsDropDownList() const = 0;
};

class RadioGroupControl : public VisualControl {
  public:
    virtual int ItemCount() const = 0;
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int i) = 0;
    virtual void SetCaption(const std::u16string &caption) = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

// An edit bound to a key. Its value (a Wbuffer) is the text last read.
class IEDIT : public Wbuffer {
  public:
    void SetText(const char16_t *text);
    const char16_t *GetText();
    double GetDouble() const;
    void SetVisible(bool visible);
    void PlaceLabel(int gap) {
        if (edit && label)
            label->PlaceBeside(*edit, gap);
    }

    Wstring key;
    EditControl *edit = nullptr;
    LabelControl *label = nullptr;
    std::uint8_t groupFlag = 1;
};

class ICOMBOBOX : public Wbuffer {
  public:
    // Selects the first item equal to the text (true); otherwise clears the
    // selection and shows the text, remembering it on a drop-down list (false).
    bool SelectText(const char16_t *text);
    const char16_t *GetText();
    void AddItem(const char16_t *text);
    // Remembers the text shown and removes the items.
    void BeginRefill();
    // Selects the remembered text again (true) or shows it (false).
    bool EndRefill();
    void SetVisible(bool visible);
    void PlaceLabel(int gap) {
        if (combo && label)
            label->PlaceBeside(*combo, gap);
    }

    Wstring key;
    ComboControl *combo = nullptr;
    LabelControl *label = nullptr;
    Wstring remembered;
    std::uint8_t secondFlag = 0;
    std::uint8_t groupFlag = 1;
};

// A radio entry; its value is the index as text.
class IRADIOBASE : public Wbuffer {
  public:
    virtual ~IRADIOBASE() = default;
    virtual int GetIndex() const = 0;
    virtual const char16_t *IndexText() = 0;
    // Outside 0..items-1 becomes -1 (nothing selected).
    virtual void SetIndex(int n) = 0;
    virtual void Enable(bool enabled) = 0;
    virtual void Unbind() = 0;
    // Shows the item a stored value names (a missing key, nullptr: the first).
    // A value that names none (a hand edit's "x", "7" or nothing) selects
    // nothing and stays the value, for Check to name, rather than becoming
    // another item or -1.
    void RestoreText(const char16_t *text);
    // Selects nothing and keeps the stored value as written (a value the page
    // cannot show), until an item is chosen.
    void KeepUnshown(const char16_t *text);

    Wstring key;
    // The stored value that names no item, while nothing is selected.
    Wstring remembered;
    bool holdsRemembered = false;
    int reserved = -1;
    int state = 0;
    std::uint8_t groupFlag = 1;
};

class IRADIOGROUP : public IRADIOBASE {
  public:
    int GetIndex() const override;
    const char16_t *IndexText() override;
    void SetIndex(int n) override;
    void Enable(bool enabled) override;
    void Unbind() override { group = nullptr; }

    RadioGroupControl *group = nullptr;
};

class ICHECKBOX : public Wbuffer {
  public:
    Wstring key;
    VisualControl *check = nullptr;
    std::uint8_t groupFlag = 1;
};

class ISTRINGGRID {
  public:
    Wstring key;
};

// The registry. Entries are numbered from 1 in registration order and dropped
// only with their page; lookups compare keys exactly and the first entry wins. A full kind
// reports its warning ("#CM0417", "#CM0428", "#CM0441") and registers nothing.
class ICOMPONENT : public Wbuffer {
  public:
    ICOMPONENT(int maxEdits, int maxComboBoxes, int maxRadioGroups, int maxCheckBoxes, int maxStringGrids);

    bool AddEdit(EditControl *edit, LabelControl *label, const char16_t *key, const char16_t *caption,
                 const char16_t *defaultText);
    bool AddComboBox(ComboControl *combo, LabelControl *label, const char16_t *key, const char16_t *caption,
                     const char16_t *defaultText);
    bool AddRadioGroup(RadioGroupControl *group, const char16_t *key, const char16_t *caption, int defaultIndex);

    // nullptr (and the warning "#CM0000") when no combo box has the key.
    ICOMBOBOX *FindComboBox(const char16_t *key);
    // The edit's number (0 and the warning "#CM0000" when none has the key).
    double GetEditValue(const char16_t *key);
    int IndexOfEdit(const char16_t *key) const;
    int IndexOfComboBox(const char16_t *key) const;
    int IndexOfCheckBox(const char16_t *key) const;
    int IndexOfRadioGroup(const char16_t *key) const;
    // Kind 1 edit, 2 combo box, 3 check box, 4 radio group, with the entry's
    // number; -1 and -1 with false when no entry has the key.
    bool FindKind(const char16_t *key, int &kind, int &number) const;
    void SetGroupFlag(const char16_t *key, std::uint8_t flag);
    void ShowNamed(const char16_t *key, bool visible);
    // Drops the entry of the control: its page is gone, and the next page
    // registers the same key anew.
    void Forget(const VisualControl *control);

    // Radio groups, combo boxes, then edits of the group flag as "key=value;".
    std::u16string Collect(std::uint8_t flag);
    void Restore(const Wstring_base &parameters, std::uint8_t flag);

    int NEdits() const { return static_cast<int>(edits.size()); }
    int NComboBoxes() const { return static_cast<int>(comboBoxes.size()); }
    int NRadioGroups() const { return static_cast<int>(radioGroups.size()); }
    IEDIT &Edit(int number) { return *edits[static_cast<std::size_t>(number - 1)]; }
    ICOMBOBOX &ComboBox(int number) { return *comboBoxes[static_cast<std::size_t>(number - 1)]; }
    IRADIOBASE &RadioGroup(int number) { return *radioGroups[static_cast<std::size_t>(number - 1)]; }

  private:
    int maxEdits, maxComboBoxes, maxRadioGroups, maxCheckBoxes, maxStringGrids;
    std::vector<std::unique_ptr<IEDIT>> edits;
    std::vector<std::unique_ptr<ICOMBOBOX>> comboBoxes;
    std::vector<std::unique_ptr<IRADIOBASE>> radioGroups;
    std::vector<std::unique_ptr<ICHECKBOX>> checkBoxes;
    std::vector<std::unique_ptr<ISTRINGGRID>> stringGrids;
};

// A short-lived batch of combo boxes whose items are refilled with one name list
// (the user-function names). Holds at most 1000 entries; owns none.
class ICOMBOBOXSTECK {
  public:
    static constexpr int Capacity = 1000;

    void Reset();
    // Appends an entry; nullptr (a failed lookup) and pushes beyond the capacity
    // are skipped.
    void Push(ICOMBOBOX *entry);
    void Refill(const Wstrings &names);
    int Count() const { return count; }

  private:
    int count = 0;
    std::array<ICOMBOBOX *, Capacity> entries{};
};

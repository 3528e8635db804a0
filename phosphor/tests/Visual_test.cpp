/*
 * Runs the control registry and the combo box batch against controls that exist only in memory.
 * Each fake implements a control interface over plain fields, so a test sets fields, registers the
 * control, calls the registry and reads the fields back. The registry is given addresses, so what
 * it does to a control shows directly in the local variable. Refusals and failed lookups report
 * through the module log, which the tests share; a warning is therefore read right after the call
 * that should have caused it.
 */
#include "phosphor/services/Visual.h"

#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Controls with plain fields.
struct FakeGeometry {
    bool visible = true;
};

// Repeated in every fake because each derives from a different control interface and needs its own
// override of SetVisible.
#define FAKE_GEOMETRY \
    FakeGeometry g;   \
    void SetVisible(bool v) override { g.visible = v; }

// Where a label was asked to go: beside which control, with which gap.
struct FakeLabel : LabelControl {
    FAKE_GEOMETRY
    std::u16string caption;
    // Null until PlaceBeside runs; the tests compare the address and do not read through it.
    const VisualControl *beside = nullptr;
    int gap = 0;
    std::u16string Caption() const override { return caption; }
    void SetCaption(const std::u16string &c) override { caption = c; }
    void PlaceBeside(const VisualControl &control, int g) override {
        beside = &control;
        gap = g;
    }
};

struct FakeEdit : EditControl {
    FAKE_GEOMETRY
    std::u16string text;
    bool readOnly = false;
    std::uint32_t colour = 0;
    std::u16string Text() const override { return text; }
    void SetText(const std::u16string &t) override { text = t; }
    bool ReadOnly() const override { return readOnly; }
    void SetBackground(std::uint32_t c) override { colour = c; }
};

struct FakeCombo : ComboControl {
    FAKE_GEOMETRY
    std::vector<std::u16string> items;
    // -1 means that no item is selected, which Text relies on.
    int index = -1;
    // What SetText stored. It shows through Text only while no item is selected and the box is not
    // a drop-down list.
    std::u16string editText;
    bool dropDownList = false;
    int ItemCount() const override { return static_cast<int>(items.size()); }
    // The caller keeps i between 0 and ItemCount() - 1, as the vector access is unchecked.
    std::u16string Item(int i) const override { return items[static_cast<std::size_t>(i)]; }
    void AddItem(const std::u16string &t) override { items.push_back(t); }
    // The index has to fall back to -1 together with the items, or Text would read from the
    // emptied vector. The typed text is kept.
    void ClearItems() override {
        items.clear();
        index = -1;
    }
    int ItemIndex() const override { return index; }
    void SetItemIndex(int i) override { index = i; }
    // A drop-down list shows its selected item only.
    std::u16string Text() const override {
        if (index >= 0)
            return items[static_cast<std::size_t>(index)];
        return dropDownList ? u"" : editText;
    }
    // The selection stays as it is, so while an item is selected Text goes on returning that item
    // and not the new text.
    void SetText(const std::u16string &t) override {
        if (!dropDownList)
            editText = t;
    }
    bool IsDropDownList() const override { return dropDownList; }
};

struct FakeRadio : RadioGroupControl {
    // Three items make 0 to 2 the valid indices, so the 5 restored below is out of range.
    FAKE_GEOMETRY
    int items = 3;
    int index = -1;
    std::u16string caption;
    bool enabled = true;
    int ItemCount() const override { return items; }
    int ItemIndex() const override { return index; }
    void SetItemIndex(int i) override { index = i; }
    void SetCaption(const std::u16string &c) override { caption = c; }
    void SetEnabled(bool e) override { enabled = e; }
};

// The order matters: the catalog is filled first, then the message is formatted with it, then the
// text is read. The result is a copy, so later log calls do not change it.
std::u16string LastWarning() {
    TLogMaster &log = ModuleLog();
    log.FillCatalog();
    log.Format();
    return log.Text().Str();
}

// The captions go to the labels, each placed beside its control with the gap
// of 10 (where exactly is the window layer's one rule, tested there).
TEST(ControlRegistry, LabelsArePlacedBesideTheirControls) {
    ICOMPONENT registry(20, 30, 15, 15, 2);
    FakeEdit edit;
    FakeLabel label;
    // The code between the dollar signs is decimal: 955 is hexadecimal 3BB, the Greek small lambda
    // expected in the caption.
    ASSERT_TRUE(registry.AddEdit(&edit, &label, u"Max", u"$955$max, nm:", u"450"));
    EXPECT_EQ(label.caption, u"\u03bbmax, nm:");
    EXPECT_EQ(label.beside, &edit);
    EXPECT_EQ(label.gap, 10);
    EXPECT_EQ(edit.text, u"450");
    EXPECT_EQ(edit.colour, WindowColour);

    FakeCombo combo;
    FakeLabel comboLabel;
    ASSERT_TRUE(registry.AddComboBox(&combo, &comboLabel, u"Distr", u"Emission Pattern:", u""));
    EXPECT_EQ(comboLabel.caption, u"Emission Pattern:");
    EXPECT_EQ(comboLabel.beside, &combo);
    EXPECT_EQ(comboLabel.gap, 10);

    // An edit may come without a label, and its background follows ReadOnly at the time it is
    // added.
    FakeEdit readOnly;
    readOnly.readOnly = true;
    ASSERT_TRUE(registry.AddEdit(&readOnly, nullptr, u"Ro", u"", u"x"));
    EXPECT_EQ(readOnly.colour, SilverColour);
}

TEST(ControlRegistry, CollectAndRestoreByGroup) {
    ICOMPONENT registry(20, 30, 15, 15, 2);
    FakeRadio type;
    FakeCombo function, shared;
    // The items must be there before the combo box is added, since the initial value #g is looked
    // up among them and gives index 1.
    function.items = {u"#f", u"#g"};
    FakeEdit centre, width, length;
    // The last argument is the initial selection: the fake starts at -1, yet Collect below writes
    // SDstrType=1.
    ASSERT_TRUE(registry.AddRadioGroup(&type, u"SDstrType", u"Size distribution", 1));
    ASSERT_TRUE(registry.AddComboBox(&function, nullptr, u"SDstrF", u"", u"#g"));
    ASSERT_TRUE(registry.AddEdit(&centre, nullptr, u"SDstrM", u"", u"1"));
    ASSERT_TRUE(registry.AddEdit(&width, nullptr, u"SDstrW", u"", u"0,3"));
    ASSERT_TRUE(registry.AddEdit(&length, nullptr, u"Length", u"", u"100"));
    // Nothing above names a group, and the other four controls are still collected under 1. Only
    // Length moves to group 0.
    registry.SetGroupFlag(u"Length", 0);
    EXPECT_EQ(type.caption, u"Size distribution");
    EXPECT_EQ(function.index, 1);

    // Values are written as the controls show them, so the edit's decimal comma stays in the line;
    // GetEditValue below reads the same text as 0.3.
    EXPECT_EQ(registry.Collect(1), u"SDstrType=1;SDstrF=#g;SDstrM=1;SDstrW=0,3;");
    EXPECT_EQ(registry.Collect(0), u"Length=100;");
    EXPECT_EQ(registry.Collect(7), u"");
    EXPECT_DOUBLE_EQ(registry.GetEditValue(u"SDstrW"), 0.3);

    // Out-of-range index selects nothing, a missing key the first item.
    registry.Restore(Wstring(u"SDstrType=5;SDstrF=#f;SDstrM=2;Length=7;"), 1);
    EXPECT_EQ(type.index, -1);
    EXPECT_EQ(function.index, 0);
    EXPECT_EQ(centre.text, u"2");
    // SDstrW is absent from the restored line, so its edit is emptied and does not keep 0,3.
    EXPECT_EQ(width.text, u"");
    // The line has Length=7, but Length belongs to group 0 and a restore of group 1 passes it by.
    EXPECT_EQ(length.text, u"100");
    registry.Restore(Wstring(u""), 1);
    EXPECT_EQ(type.index, 0);

    int kind = 0, number = 0;
    EXPECT_TRUE(registry.FindKind(u"SDstrF", kind, number));
    EXPECT_EQ(kind, 2);
    // Numbers count from 1 within a kind: SDstrF was the second control added but is the first
    // combo box.
    EXPECT_EQ(number, 1);
    EXPECT_TRUE(registry.FindKind(u"SDstrType", kind, number));
    EXPECT_EQ(kind, 4);
    // Keys match by exact case. A failed search overwrites both outputs with -1, so the 4 from the
    // call before does not linger.
    EXPECT_FALSE(registry.FindKind(u"sdstrtype", kind, number));
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(number, -1);

    // A second entry of one key: lookups find the first, ShowNamed both.
    FakeEdit again;
    FakeLabel againLabel;
    ASSERT_TRUE(registry.AddEdit(&again, &againLabel, u"SDstrM", u"", u"9"));
    EXPECT_EQ(registry.IndexOfEdit(u"SDstrM"), 1);
    registry.ShowNamed(u"SDstrM", false);
    EXPECT_FALSE(centre.g.visible);
    EXPECT_FALSE(again.g.visible);
    EXPECT_FALSE(againLabel.g.visible);
}

TEST(ControlRegistry, FullKindsAndFailedLookupsWarn) {
    // The first three numbers are the room for edits, combo boxes and radio groups, here 20, 1 and
    // 0.
    ICOMPONENT registry(20, 1, 0, 15, 2);
    FakeEdit edits[21];
    // Twenty edits under one key are all accepted, so a repeated key is no reason to refuse; the
    // 21st fails for lack of room.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(registry.AddEdit(&edits[i], nullptr, u"E", u"", u""));
    EXPECT_FALSE(registry.AddEdit(&edits[20], nullptr, u"E", u"", u""));
    EXPECT_EQ(ModuleLog().Type(), LogTypeWarning);
    EXPECT_EQ(LastWarning(), u"Full Edit list in ICOMPONENT.");
    FakeCombo c1, c2;
    ASSERT_TRUE(registry.AddComboBox(&c1, nullptr, u"C", u"", u""));
    EXPECT_FALSE(registry.AddComboBox(&c2, nullptr, u"C", u"", u""));
    EXPECT_EQ(LastWarning(), u"Full ComboBox list in ICOMPONENT.");
    FakeRadio r;
    EXPECT_FALSE(registry.AddRadioGroup(&r, u"R", u"", 0));
    EXPECT_EQ(LastWarning(), u"Full RadioGroup list in ICOMPONENT.");
    EXPECT_EQ(registry.FindComboBox(u"Nope"), nullptr);
    EXPECT_EQ(LastWarning(), u"ComboBox Nope not found.");
    EXPECT_EQ(registry.GetEditValue(u"Nope"), 0);
    EXPECT_EQ(LastWarning(), u"Edit Nope not found.");
}

TEST(ControlRegistry, RefillKeepsTheChosenNames) {
    ICOMPONENT registry(20, 30, 15, 15, 2);
    FakeCombo free, list;
    // Has to be set before the box is added, because the fake then drops any text given to it.
    list.dropDownList = true;
    ASSERT_TRUE(registry.AddComboBox(&free, nullptr, u"F", u"", u"#gone"));
    ASSERT_TRUE(registry.AddComboBox(&list, nullptr, u"L", u"", u"#later"));
    EXPECT_EQ(free.editText, u"#gone");
    EXPECT_EQ(list.index, -1);
    // A drop-down list cannot show a name it has no item for, so the registry keeps the name
    // itself until a refill brings the item. Combo boxes are numbered from 1.
    EXPECT_EQ(registry.ComboBox(2).remembered.Str(), u"#later");

    Wstrings names;
    names.Add(u"#a");
    names.Add(u"#later");
    ICOMBOBOXSTECK batch;
    batch.Reset();
    batch.Push(registry.FindComboBox(u"F"));
    // The failed lookup gives null, which Push leaves out, so three pushes make a count of 2.
    batch.Push(registry.FindComboBox(u"missing"));
    batch.Push(registry.FindComboBox(u"L"));
    EXPECT_EQ(batch.Count(), 2);
    batch.Refill(names);
    // A name the list no longer holds stays the combo box's text; a remembered
    // one is selected once its item exists.
    EXPECT_EQ(free.items.size(), 2u);
    EXPECT_EQ(free.Text(), u"#gone");
    EXPECT_EQ(list.index, 1);

    // One entry may be pushed repeatedly, and pushes beyond Capacity are dropped.
    for (int i = 0; i < ICOMBOBOXSTECK::Capacity + 5; ++i)
        batch.Push(&registry.ComboBox(1));
    EXPECT_EQ(batch.Count(), ICOMBOBOXSTECK::Capacity);
}

}  // namespace

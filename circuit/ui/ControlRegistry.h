#pragma once

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;
class TRadioGroup;

namespace electric {

// Controls of the "Current" page under text names, so the page reads and sets a
// waveform key by key. The bindings hold guarded pointers: a control whose form
// has closed counts as unbound, and its place is free for the next form's.
class ICOMPONENT {
  public:
    using Warn = std::function<void(const std::u16string &)>;
    ICOMPONENT(int maxEdits, int maxRadioGroups, int maxCheckBoxes, Warn warn);

    bool AddEdit(QLineEdit *edit, QLabel *label, const std::u16string &name, const std::u16string &caption,
                 const std::u16string &text);
    bool AddRadioGroup(TRadioGroup *group, const std::u16string &name, const std::u16string &caption, int index);
    bool AddCheckBox(QCheckBox *box, const std::u16string &name, const std::u16string &caption, bool state);

    double GetEditValue(const std::u16string &name);
    std::u16string GetEditText(const std::u16string &name);
    int GetRadioIndex(const std::u16string &name);
    bool GetCheckState(const std::u16string &name);
    // False for a name not bound (no warning).
    bool SetEditText(const std::u16string &name, const std::u16string &text);
    bool SetRadioIndex(const std::u16string &name, int index);
    bool SetCheckState(const std::u16string &name, bool state);

    int NEdits() const { return static_cast<int>(edits.size()); }
    int NRadioGroups() const { return static_cast<int>(radioGroups.size()); }
    int NCheckBoxes() const { return static_cast<int>(checkBoxes.size()); }

  private:
    struct IEDIT {
        std::u16string name;
        QPointer<QLineEdit> edit;
        QPointer<QLabel> label;
    };
    struct IRADIOGROUP {
        std::u16string name;
        QPointer<TRadioGroup> group;
    };
    struct ICHECKBOX {
        std::u16string name;
        QPointer<QCheckBox> box;
    };
    // Bindings of closed forms go before a new one is counted against the capacity.
    void DropClosed();
    QLineEdit *FindEdit(const std::u16string &name) const;
    TRadioGroup *FindRadioGroup(const std::u16string &name) const;
    QCheckBox *FindCheckBox(const std::u16string &name) const;

    int maxEdits, maxRadioGroups, maxCheckBoxes;
    Warn warn;
    std::vector<IEDIT> edits;
    std::vector<IRADIOGROUP> radioGroups;
    std::vector<ICHECKBOX> checkBoxes;
};

}  // namespace electric

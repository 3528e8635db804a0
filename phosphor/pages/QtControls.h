#pragma once

#include "phosphor/services/Visual.h"

#include <QGroupBox>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSplitter;

// The registry's abstract controls over Qt widgets. A widget placed by a layout
// keeps its place: the layout already puts each caption beside its control.

// A titled group of radio buttons with an item index (-1: none). onIndexChanged
// runs after every SetItemIndex and after a click that changes the index.
class RadioGroupBox : public QGroupBox {
  public:
    RadioGroupBox(const QString &name, const QString &title, const QStringList &items, QWidget *parent = nullptr);
    int ItemCount() const { return static_cast<int>(buttons.size()); }
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton *Button(int i) const { return buttons[static_cast<std::size_t>(i)]; }

    std::function<void(int)> onIndexChanged;

  private:
    QButtonGroup *group = nullptr;
    std::vector<QRadioButton *> buttons;
    int shownIndex = -1;  // the index onIndexChanged last reported
};

// Keeps the adapters that the registry refers to. It belongs to the page's
// editor object, which outlives the page's widgets; an adapter whose widget is
// gone does nothing. The registry's entries go with the store.
class ControlStore {
  public:
    explicit ControlStore(ICOMPONENT &registry) : registry(registry) {}
    ~ControlStore() {
        for (const auto &control : controls)
            registry.Forget(control.get());
    }
    ControlStore(const ControlStore &) = delete;
    ControlStore &operator=(const ControlStore &) = delete;

    template <class T> T *Keep(std::unique_ptr<T> control) {
        T *raw = control.get();
        controls.push_back(std::move(control));
        return raw;
    }

  private:
    ICOMPONENT &registry;
    std::vector<std::unique_ptr<VisualControl>> controls;
};

// Puts a page into the host's page window: through Comm when it is bound (which
// keeps it fitted), else into the window's layout, which it then fills.
void DockPage(QWidget &page, void *parentWindow);
// Shows a docked page; one the host gave no window is a frameless window of its own.
void ShowDockedPage(QWidget &page);

// The four kinds, each over one widget the page owns.
// Two panes side by side; the user drags the split. One side keeps its width
// when the page is resized, starts at *width and writes each dragged width back
// there, so that the page can store it in its settings.
enum class KeptSide { First, Second };
// The narrowest a pane can be dragged or read from the settings file.
constexpr int MinimumPaneWidth = 60;
QSplitter *MakeSideSplitter(const char *name, QWidget *first, QWidget *second, KeptSide side, int *width,
                            QWidget *parent);

// A short fixed list (the pages' navigation) that asks for room to show each of
// its rows whole, in the font shown and as its texts change: no scroll bars.
QListWidget *MakeWholeRowsList(const char *name, const QStringList &items, QWidget *parent);

std::unique_ptr<LabelControl> MakeLabelControl(QLabel *label);
std::unique_ptr<EditControl> MakeEditControl(QLineEdit *edit);
std::unique_ptr<ComboControl> MakeComboControl(QComboBox *combo);
std::unique_ptr<RadioGroupControl> MakeRadioGroupControl(RadioGroupBox *group);

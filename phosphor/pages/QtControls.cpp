/*
 * Connects the toolkit-neutral control interfaces to Qt widgets and supplies the page's own
 * widgets: a radio group, a splitter that keeps one side's width and a list that shows its rows
 * without scrolling. The Make...Control functions wrap a widget in an adapter, which forwards
 * calls while the widget lives. The splitter reads the wanted width through a pointer it shares
 * with its creator, and a user's drag writes the new width back through it. Docking comes in two
 * steps, DockPage to give the page its parent and then ShowDockedPage to make it visible.
 */
#include "phosphor/pages/QtControls.h"

#include "foundation/CtrlUtils.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The widget behind any of the adapters below.
class HeldWidget {
  public:
    // A second base beside the control interface, so that code holding just a VisualControl can
    // reach the Qt widget by a cross cast.
    virtual ~HeldWidget() = default;
    virtual QWidget *Held() const = 0;
};

template <class Interface, class Widget> class WidgetControl : public Interface, public HeldWidget {
  public:
    explicit WidgetControl(Widget *widget) : widget(widget) {}
    QWidget *Held() const override { return widget; }
    void SetVisible(bool visible) override {
        if (widget)
            widget->setVisible(visible);
    }

  protected:
    // An adapter does not own its widget and may outlive it; after that, setters do nothing and
    // getters return an empty text, 0, -1 or false.
    QPointer<Widget> widget;
};

class LabelAdapter final : public WidgetControl<LabelControl, QLabel> {
  public:
    using WidgetControl::WidgetControl;
    std::u16string Caption() const override { return widget ? widget->text().toStdU16String() : u""; }
    void SetCaption(const std::u16string &caption) override {
        if (widget)
            widget->setText(QString::fromStdU16String(caption));
    }
    void PlaceBeside(const VisualControl &control, int gap) override {
        // The cast crosses from one base of the adapter to the other; a control that is not backed
        // by a HeldWidget gives null, which is passed on to PlaceLabel.
        const auto *held = dynamic_cast<const HeldWidget *>(&control);
        PlaceLabel(held ? held->Held() : nullptr, widget, gap);
    }
};

class EditAdapter final : public WidgetControl<EditControl, QLineEdit> {
  public:
    using WidgetControl::WidgetControl;
    std::u16string Text() const override { return widget ? widget->text().toStdU16String() : u""; }
    void SetText(const std::u16string &text) override {
        if (widget)
            widget->setText(QString::fromStdU16String(text));
    }
    bool ReadOnly() const override { return widget && widget->isReadOnly(); }
    void SetBackground(std::uint32_t colour) override {
        if (!widget)
            return;
        QPalette palette = widget->palette();
        // SilverColour is the one value drawn as given; any other colour puts back the style's
        // standard base colour.
        palette.setColor(QPalette::Base, colour == SilverColour ? QColor(0xC0, 0xC0, 0xC0)
                                                                 : widget->style()->standardPalette().color(QPalette::Base));
        widget->setPalette(palette);
    }
};

class ComboAdapter final : public WidgetControl<ComboControl, QComboBox> {
  public:
    using WidgetControl::WidgetControl;
    int ItemCount() const override { return widget ? widget->count() : 0; }
    std::u16string Item(int i) const override { return widget ? widget->itemText(i).toStdU16String() : u""; }
    void AddItem(const std::u16string &text) override {
        if (widget)
            widget->addItem(QString::fromStdU16String(text));
    }
    void ClearItems() override {
        if (widget)
            widget->clear();
    }
    int ItemIndex() const override { return widget ? widget->currentIndex() : -1; }
    void SetItemIndex(int i) override {
        if (widget)
            widget->setCurrentIndex(i);
    }
    std::u16string Text() const override { return widget ? widget->currentText().toStdU16String() : u""; }
    void SetText(const std::u16string &text) override {
        if (!widget)
            return;
        // A list that is not editable ignores the text, even one equal to an item; its selection
        // is changed through SetItemIndex.
        if (widget->isEditable())
            widget->setEditText(QString::fromStdU16String(text));
    }
    bool IsDropDownList() const override { return widget && !widget->isEditable(); }
};

class RadioAdapter final : public WidgetControl<RadioGroupControl, RadioGroupBox> {
  public:
    using WidgetControl::WidgetControl;
    int ItemCount() const override { return widget ? widget->ItemCount() : 0; }
    int ItemIndex() const override { return widget ? widget->ItemIndex() : -1; }
    void SetItemIndex(int i) override {
        if (widget)
            widget->SetItemIndex(i);
    }
    void SetCaption(const std::u16string &caption) override {
        if (widget)
            widget->setTitle(QString::fromStdU16String(caption));
    }
    void SetEnabled(bool enabled) override {
        if (widget)
            widget->setEnabled(enabled);
    }
};

} // namespace

RadioGroupBox::RadioGroupBox(const QString &name, const QString &title, const QStringList &items, QWidget *parent)
    : QGroupBox(title, parent), group(new QButtonGroup(this)) {
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        button->setObjectName(QStringLiteral("%1Item%2").arg(objectName()).arg(i));
        // The button's id is its position in items, so checkedId() is directly the item index, and
        // -1 when no button is checked.
        group->addButton(button, i);
        layout->addWidget(button);
        buttons.push_back(button);
    }
    // A click on the button that is already checked changes nothing.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        // By the time idClicked arrives the group has already changed its checked button, so the
        // previous choice has to come from shownIndex.
        if (id == shownIndex)
            return;
        shownIndex = id;
        if (onIndexChanged)
            onIndexChanged(id);
    });
}

int RadioGroupBox::ItemIndex() const { return group->checkedId(); }

// An index out of range, such as -1, clears the choice. The callback runs on every call, even when
// the index stays the same, and must accept -1. It is called from here because setChecked does not
// emit idClicked.
void RadioGroupBox::SetItemIndex(int index) {
    if (index < 0 || index >= ItemCount()) {
        // A button group keeps one button checked unless told otherwise.
        group->setExclusive(false);
        for (QRadioButton *button : buttons)
            button->setChecked(false);
        group->setExclusive(true);
    } else {
        buttons[static_cast<std::size_t>(index)]->setChecked(true);
    }
    // Keeps the click filter in step with the program's changes. If the user clicks item 1 and the
    // program then sets item 0, a stale 1 here would make the next click on item 1 look like no
    // change.
    shownIndex = ItemIndex();
    if (onIndexChanged)
        onIndexChanged(ItemIndex());
}

// With the comm library loaded it does the docking; otherwise the page is put into the parent's
// layout, which is created if absent. Without a parent the page is left as it is. The void pointer
// is cast unchecked, so it must have been made from a QWidget pointer.
void DockPage(QWidget &page, void *parentWindow) {
    auto *parent = static_cast<QWidget *>(parentWindow);
    TCommLib &comm = ModuleCommLib();
    if (comm.IsLoaded() && parent) {
        comm.RegWindowAsParentFit(&page, parent);
    } else if (parent && page.parentWidget() != parent) {
        // setParent hides the page, even one that was visible, so ShowDockedPage has to follow.
        // The parent test above keeps a repeated call from adding the page again.
        page.setParent(parent);
        if (!parent->layout()) {
            auto *layout = new QVBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        parent->layout()->addWidget(&page);
    }
}

void ShowDockedPage(QWidget &page) {
    // A page without a parent becomes a frameless window of its own. Changing the flags hides a
    // visible widget, so show() must come after it.
    if (!page.parentWidget())
        page.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    page.show();
}

std::unique_ptr<LabelControl> MakeLabelControl(QLabel *label) { return std::make_unique<LabelAdapter>(label); }
std::unique_ptr<EditControl> MakeEditControl(QLineEdit *edit) { return std::make_unique<EditAdapter>(edit); }
std::unique_ptr<ComboControl> MakeComboControl(QComboBox *combo) {
    // A typed name is kept as typed: the builders match function names exactly,
    // and Qt's completer would put a listed name of another case in its place.
    if (combo && combo->completer())
        combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
    return std::make_unique<ComboAdapter>(combo);
}
std::unique_ptr<RadioGroupControl> MakeRadioGroupControl(RadioGroupBox *group) {
    return std::make_unique<RadioAdapter>(group);
}

namespace {

// Lays the kept side out at its width whenever the splitter lays itself out
// (a resize, the other side shown); drags move the width itself.
class SideSplitter : public QSplitter {
  public:
    // The splitter holds the pointer, not a copy of the width, so the integer must outlive it.
    SideSplitter(int kept, const int *width, QWidget *parent)
        : QSplitter(Qt::Horizontal, parent), kept(kept), width(width) {}

  protected:
    // A side shown is laid out at once, as a layout does, not at the next pass
    // of the event loop.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::ShowToParent && count() == 2 && (watched == widget(0) || watched == widget(1)))
            KeepWidth();
        return QSplitter::eventFilter(watched, event);
    }
    bool event(QEvent *event) override {
        const bool handled = QSplitter::event(event);
        // Arrives when a child's size hints change, for instance with a longer text, which can
        // raise either side's minimum.
        if (event->type() == QEvent::LayoutRequest)
            KeepWidth();
        return handled;
    }
    void resizeEvent(QResizeEvent *event) override {
        QSplitter::resizeEvent(event);
        KeepWidth();
    }

  private:
    void KeepWidth() {
        // isVisibleTo tests whether a side is hidden within the splitter, so the widths are also
        // set before the window itself is on screen.
        if (count() != 2 || !widget(0)->isVisibleTo(this) || !widget(1)->isVisibleTo(this))
            return;
        // The qualified call is needed because the member named width hides QSplitter's function.
        const int total = QSplitter::width() - handleWidth();
        // The kept side is never narrower than its content needs in the font
        // shown, whatever width was stored.
        const int keptMinimum = std::max(widget(kept)->minimumSizeHint().width(), widget(kept)->minimumWidth());
        const int room = total - std::max(widget(1 - kept)->minimumSizeHint().width(), widget(1 - kept)->minimumWidth());
        QList<int> sizes{0, 0};
        // With total 795, a stored width of 230 and a minimum of 600 for the other side, room is
        // 195 and the kept side gets 195. If its own minimum were 220, that would win and leave
        // the other side 575. The stored 230 is not touched, so it applies again once there is
        // room.
        sizes[kept] = std::max(keptMinimum, std::min(*width, room));
        sizes[1 - kept] = total - sizes[kept];
        if (sizes != this->sizes())
            setSizes(sizes);
    }
    int kept;
    const int *width;
};

// Asks for exactly the height of its rows. Both scroll bars are off, so the size hint must be
// announced anew whenever rows, texts or the font change, or the layout would go on using the old
// one.
class WholeRowsList : public QListWidget {
  public:
    explicit WholeRowsList(QWidget *parent) : QListWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A text made longer ("(not used)") widens the pane that holds the list.
        connect(model(), &QAbstractItemModel::dataChanged, this, [this] { updateGeometry(); });
        connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { updateGeometry(); });
        connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometry(); });
    }
    QSize minimumSizeHint() const override {
        int height = 0;
        for (int row = 0; row < count(); ++row)
            height += sizeHintForRow(row);
        const int frame = 2 * frameWidth();
        // Four rows of 18 pixels in a 1 pixel frame give a height of 74. A 120 pixel column with
        // no spacing and a 7 pixel average character gives a width of 129, the last 7 being spare.
        return {sizeHintForColumn(0) + frame + 2 * spacing() + fontMetrics().averageCharWidth(), height + frame};
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

  protected:
    void changeEvent(QEvent *event) override {
        QListWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            updateGeometry();
    }
};

}  // namespace

QListWidget *MakeWholeRowsList(const char *name, const QStringList &items, QWidget *parent) {
    auto *list = new WholeRowsList(parent);
    list->setObjectName(name);
    list->addItems(items);
    return list;
}

QSplitter *MakeSideSplitter(const char *name, QWidget *first, QWidget *second, KeptSide side, int *width,
                            QWidget *parent) {
    const int kept = side == KeptSide::First ? 0 : 1;
    auto *splitter = new SideSplitter(kept, width, parent);
    splitter->setObjectName(name);
    // Keeps a drag from collapsing a side to nothing, which would otherwise be stored as a width
    // of 0.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(first);
    splitter->addWidget(second);
    // Lets the splitter's eventFilter see when either side is shown; without it the width would
    // wait for the next layout pass.
    first->installEventFilter(splitter);
    second->installEventFilter(splitter);
    splitter->setStretchFactor(kept, 0);
    splitter->setStretchFactor(1 - kept, 1);
    // setSizes does not emit splitterMoved, so a width that KeepWidth had to squeeze is not
    // written back; a drag is.
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter,
                     [splitter, kept, width] { *width = splitter->sizes().value(kept, *width); });
    return splitter;
}

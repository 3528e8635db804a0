// Categories, frames, polylines and the variable tabs of the main window.
#include "viewer/ui/DrawView.h"

#include "viewer/model/DebugProc.h"
#include "viewer/model/Utils.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/VarTabStrip.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/WaitPanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace viewer {

namespace {

// Guards nest: each puts back the value it found, so a guard made inside AfterReadFile by
// LoadCategoriaAndFillFrames or FillVarsTabs leaves the flag false when it ends, and only the
// outermost one turns it true again.
class EventsQuiet {
  public:
    explicit EventsQuiet(bool &flag) : flag(flag), previous(flag) { flag = false; }
    ~EventsQuiet() { flag = previous; }
    EventsQuiet(const EventsQuiet &) = delete;
    EventsQuiet &operator=(const EventsQuiet &) = delete;

  private:
    bool &flag;
    bool previous;
};

// The frames list: the selected item navy while focused, grey otherwise; with a
// Shift-key anchor the selected items other than the anchor are yellow with the
// anchor frame's animation mark at the right.
class FramesDelegate : public QStyledItemDelegate {
  public:
    // The anchor and the frames are held by reference, so each paint sees their present values
    // without being told of a change. Both must outlive the delegate.
    FramesDelegate(QObject *parent, const int &anchor, const std::vector<FrameItemType> &frames)
        : QStyledItemDelegate(parent), anchor(anchor), frames(frames) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = option.state & QStyle::State_HasFocus;
        // The anchor counts from 1 and 0 means there is none, while rows count from 0. With anchor
        // 3, row 2 is the anchor itself and keeps its normal colours, and a selected row 4 is
        // marked.
        const bool marked = anchor != 0 && selected && index.row() + 1 != anchor;
        // The order of the tests decides: a marked row is yellow even when it has the focus, and a
        // focused row is navy even when it is not selected.
        const QColor back = marked     ? QColor(Qt::yellow)
                            : focused  ? QColor(0, 0, 0x80)
                            : selected ? QColor(0x80, 0x80, 0x80)
                                       : QColor(0xc0, 0xdc, 0xc0);
        painter->fillRect(option.rect, back);
        painter->setPen(!marked && (selected || focused) ? Qt::white : Qt::black);
        painter->drawText(option.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data().toString());
        // The sign shown is that of the anchor frame, not of the row being painted. The bound is
        // tested because the anchor may be larger than a frame vector that has since been refilled
        // with fewer frames, and the indexing below is unchecked.
        if (marked && anchor <= int(frames.size())) {
            const bool animated = frames[std::size_t(anchor - 1)].flag != 0;
            painter->drawText(QRect(option.rect.right() - 18, option.rect.top(), 16,
                                    option.rect.height()),
                              Qt::AlignCenter, animated ? QString::fromUtf8("\u2713") : "-");
        }
    }

  private:
    const int &anchor;
    const std::vector<FrameItemType> &frames;
};

}  // namespace

void TFormFieldscopeDraw::InstallFramesDelegate() {
    // The view does not take ownership of a delegate, so the list box is also given as its parent
    // and deletes it. The members themselves are passed, not copies, as the delegate keeps
    // references to them.
    listBoxFrames->setItemDelegate(new FramesDelegate(listBoxFrames, framesMarkAnchor, view.frames));
    listBoxFrames->installEventFilter(this);
}

// Runs after a failed read too: with dataLoaded false the category list stays empty and hidden,
// and no frame is loaded. The redraw lock is a count, so a caller holding its own still gets a
// single redraw at its end.
void TFormFieldscopeDraw::AfterReadFile() {
    EventsQuiet quiet(uiEventsEnabled);
    ++view.redrawLock;
    comboBoxPolylines->clear();
    // "Main" takes index 0, so polyline group n sits at index n. PolylineChanged and ProceedReload
    // rely on this and use the index as the group number without converting it.
    comboBoxPolylines->addItem("Main");
    if (dataLoaded)
        for (const PolyGroupType &group : view.groups)
            comboBoxPolylines->addItem(QString::fromStdString(group.title));
    comboBoxPolylines->setCurrentIndex(0);
    comboBoxPolylines->setVisible(comboBoxPolylines->count() > 1 && !multiFileLoaded);

    comboBoxCategoria->clear();
    if (dataLoaded)
        for (const CategoriaItemType &category : view.categories)
            comboBoxCategoria->addItem(QString::fromStdString(category.name));
    comboBoxCategoria->setVisible(comboBoxCategoria->count() > 1);
    if (comboBoxCategoria->count() > 0)
        comboBoxCategoria->setCurrentIndex(0);
    if (dataLoaded && comboBoxCategoria->count() > 0)
        LoadCategoriaAndFillFrames(1);

    // Filling the list may have kept the row of a frame with the same name as before. Row 0 is set
    // here so that the list agrees with frame 1, which is loaded next.
    if (listBoxFrames->count() > 0)
        listBoxFrames->setCurrentRow(0);
    if (dataLoaded && !view.frames.empty()) {
        view.LoadFrame(1);
        FillVarsTabs(view.ActiveShortName());
        SetActiveVariable();
    }
    framesMarkAnchor = 0;
    // Noted here so that the next LoadFrameFromList does not take the category as changed and
    // close its windows.
    framesCategory = view.currentCategory;
    InspectButtonsMoveFrame(true);
    if (dataLoaded)
        view.UpdateAllTextValues();
    else
        speedButtonBounds->setChecked(false);
    // Both halves copy the button, so it has to be unchecked above first when nothing is loaded.
    view.halfItems[0].bounds = view.halfItems[1].bounds = speedButtonBounds->isChecked();
    HideWaitPanel();
    --view.redrawLock;
    view.scale = -1;
    view.Redraw();
}

// Takes a category number from 1 and keeps the selected frame by name, not by position: a frame
// that was in row 4 and is now in row 2 stays selected in row 2. The first of several equal names
// wins, and an unknown name gives row 0. Only the row is set here; the callers load the frame
// themselves.
void TFormFieldscopeDraw::LoadCategoriaAndFillFrames(int n) {
    EventsQuiet quiet(uiEventsEnabled);
    view.LoadCategory(n);
    const QListWidgetItem *selected = listBoxFrames->currentItem();
    // The text is copied now because clearing the list deletes the item it belongs to.
    const QString remembered = selected != nullptr ? selected->text() : QString();
    listBoxFrames->clear();
    for (const FrameItemType &frame : view.frames)
        listBoxFrames->addItem(QString::fromStdString(frame.name));
    int row = 0;
    if (!remembered.isEmpty())
        for (int i = 0; i < listBoxFrames->count(); ++i)
            if (listBoxFrames->item(i)->text() == remembered) {
                row = i;
                break;
            }
    if (listBoxFrames->count() > 0)
        listBoxFrames->setCurrentRow(row);
    framesMarkAnchor = 0;
    const bool several = view.frames.size() > 1;
    SetFramesListVisible(several);
    speedButtonFrames->setVisible(several);
    FillVarsTabs(view.ActiveShortName());
}

// Returns false only when the old frame had to stay. Having nothing to do, with no current row or
// during a recording, counts as success. Callers that redraw later themselves pass false for
// redraw.
bool TFormFieldscopeDraw::LoadFrameFromList(bool redraw) {
    if (recordingActive || listBoxFrames->currentRow() < 0)
        return true;
    if (!view.LoadFrame(listBoxFrames->currentRow() + 1).empty() &&
        view.contentKind == ViewMain::ContentResults && view.currentFrame >= 1 &&
        view.currentFrame <= listBoxFrames->count()) {
        // The shown frame could not be parked (its box has told why) and
        // stays: the list shows it, so that the refused row can be clicked again.
        EventsQuiet quiet(uiEventsEnabled);
        listBoxFrames->setCurrentRow(view.currentFrame - 1);
        InspectButtonsMoveFrame(true);
        return false;
    }
    InspectButtonsMoveFrame(true);
    // The tabs still belong to the category of the last loaded frame. An empty name asks
    // FillVarsTabs to keep the variable now on the tab if the new category has it too.
    if (view.currentCategory != framesCategory) {
        CloseInfoWindows(1);
        FillVarsTabs("");
        SetActiveVariable();
        framesCategory = view.currentCategory;
    }
    SetActiveVariable();
    // The rows are painted from the anchor and the frame flags, which the list widget does not
    // watch, so it is asked to repaint.
    listBoxFrames->viewport()->update();
    RefreshAllProbes();
    view.RefreshActiveScale();
    if (redraw)
        view.Redraw();
    return true;
}

bool TFormFieldscopeDraw::ShowListFrame(int row, bool redraw) {
    if (row < 0 || row >= listBoxFrames->count())
        return true;
    {
        // The guard ends before the load, so the row change stays quiet and the frame is loaded
        // once, by the call below.
        EventsQuiet quiet(uiEventsEnabled);
        listBoxFrames->setCurrentRow(row);
    }
    return LoadFrameFromList(redraw);
}

int TFormFieldscopeDraw::ListFrame() const { return listBoxFrames->currentRow(); }

int TFormFieldscopeDraw::ListFrameCount() const { return listBoxFrames->count(); }

// With 5 rows and row 4 current, only the previous button is enabled. With an empty list the row
// is -1 and both are disabled.
void TFormFieldscopeDraw::InspectButtonsMoveFrame(bool enabled) {
    const int row = listBoxFrames->currentRow();
    speedButtonNextFrame->setEnabled(enabled && row + 1 < listBoxFrames->count());
    speedButtonPrevFrame->setEnabled(enabled && row > 0);
}

void TFormFieldscopeDraw::SetFramesListVisible(bool visible) {
    panelFrames->setVisible(visible);
    if (visible)
        PlaceSplitter(*splitterFrames, framesWidth);
    speedButtonFrames->setChecked(visible);
    PositionPanels();
}

// Sets the tabs to the visible variables and selects the one whose leading name matches, so the
// choice survives a switch between long and short names. It moves only the tab; the view follows
// when SetActiveVariable is called.
void TFormFieldscopeDraw::FillVarsTabs(const std::string &name) {
    // Read before the tabs are rebuilt, since the present tab's text is lost then.
    const std::string wanted =
        !name.empty() ? name : tabControlVariable->tabText(tabControlVariable->currentIndex()).toStdString();
    QStringList names;
    QString flags;
    const QStringList visible = QString::fromStdString(view.VisibleVariableNames())
                                    .split('\n', Qt::SkipEmptyParts);
    for (const QString &shown : visible) {
        names << shown;
        const std::string shortName = LeadingName(shown.toStdString());
        const int index = view.FindVariable(shortName);
        const bool user = index >= 0 && view.IsUserVariable(shortName);
        const bool valid = index < 0 || view.VariableValid(shortName);
        // One letter per tab, with invalid outranking user-made: a plain, a user and an invalid
        // variable give "NYE". A name the view does not find counts as valid and gets N.
        flags += !valid ? 'E' : user ? 'Y' : 'N';
    }
    EventsQuiet quiet(uiEventsEnabled);
    // The flags are compared as well as the names, because a variable can become invalid while its
    // name stays the same.
    bool rebuild = flags != variableFlags || names.size() != tabControlVariable->count();
    for (int i = 0; !rebuild && i < names.size(); ++i)
        rebuild = names.at(i) != tabControlVariable->tabText(i);
    if (rebuild) {
        variableFlags = flags;
        tabControlVariable->SetTabs(names, flags);
    }
    int current = names.isEmpty() ? -1 : 0;
    for (int i = 0; i < names.size(); ++i)
        if (SameLeadingName(names.at(i).toStdString(), wanted)) {
            current = i;
            break;
        }
    tabControlVariable->setCurrentIndex(current);
}

void TFormFieldscopeDraw::SetActiveVariable() {
    panelVarCountError->hide();
    // Without tabs, as while a polyline is shown, the view's variable is left alone. ProceedReload
    // can therefore call this after PolylineChanged.
    if (tabControlVariable->count() == 0)
        return;
    if (tabControlVariable->currentIndex() < 0) {
        EventsQuiet quiet(uiEventsEnabled);
        tabControlVariable->setCurrentIndex(0);
    }
    const std::string shortName =
        LeadingName(tabControlVariable->tabText(tabControlVariable->currentIndex()).toStdString());
    const int index = view.FindVariable(shortName);
    // FindVariable counts from 0 and the view from 1, so index 2 becomes variable 3. A name that
    // is not found falls back to the position of its tab.
    view.SetActiveVariable(index >= 0 ? index + 1 : tabControlVariable->currentIndex() + 1);
    if (materialsPicture)
        view.ShowMaterials();
    if (index >= 0 && !view.VariableValid(shortName)) {
        panelVarCountError->adjustSize();
        panelVarCountError->move(0, 0);
        panelVarCountError->show();
        panelVarCountError->raise();
    }
}

// Turns the fatal error of storing into false, so that callers can back out before they change the
// view. Other exceptions pass through.
bool TFormFieldscopeDraw::StoreShown() {
    try {
        view.StoreCurrent();
    } catch (const FatalErrorException &) {
        return false;
    }
    return true;
}

// The shown category is stored while contentKind and currentCategory still describe it; both are
// changed only after that has succeeded.
void TFormFieldscopeDraw::CategoryChanged(int index) {
    EnablePopUps(false);
    CloseAllProbes();
    if (!StoreShown()) {
        EventsQuiet quiet(uiEventsEnabled);
        // The view did not change, so the box goes back to the category still shown: category 3 is
        // item 2.
        comboBoxCategoria->setCurrentIndex(view.currentCategory - 1);
        EnablePopUps(true);
        return;
    }
    ++view.redrawLock;
    // A line start picked on the other category's picture means nothing here.
    CancelLineProbeStart();
    view.contentKind = ViewMain::ContentResults;
    view.currentCategory = std::uint16_t(index + 1);
    LoadCategoriaAndFillFrames(index + 1);
    // framesCategory still names the category being left, so with a current row this call also
    // closes the info windows and refills the tabs.
    LoadFrameFromList(false);
    SetActiveVariable();
    InspectScreen(1);
    // The category came back with its own zoom (fitted when never shown).
    --view.redrawLock;
    view.Redraw();
    EnablePopUps(true);
}

void TFormFieldscopeDraw::PolylineChanged(int index) {
    CloseInfoWindows(1);
    if (!StoreShown()) {
        EventsQuiet quiet(uiEventsEnabled);
        // Puts back the entry that matches the picture still shown: the group's own index, or 0
        // for the results.
        comboBoxPolylines->setCurrentIndex(view.contentKind == ViewMain::ContentPolylines ? view.currentGroup : 0);
        return;
    }
    ++view.redrawLock;
    if (index == 0) {
        view.contentKind = ViewMain::ContentResults;
        view.LoadCategory(std::max<int>(view.currentCategory, 1));
        // Showing a polyline cleared the tabs, so they are filled again on the way back to the
        // results.
        FillVarsTabs(view.ActiveShortName());
    } else {
        EventsQuiet quiet(uiEventsEnabled);
        tabControlVariable->Clear();
        view.contentKind = ViewMain::ContentPolylines;
        view.LoadPolyline(index);
    }
    InspectScreen(1);
    --view.redrawLock;
    view.Redraw();
}

void TFormFieldscopeDraw::TabChanged() {
    // A variable the user picks over the materials picture is the one kept.
    variableBeforeMaterials.clear();
    CloseInfoWindows(0);
    SetActiveVariable();
    view.Redraw();
    InspectScreen(inspectState);
}

// The menu is built once and reused. Its two name items and the separator stay, and the variable
// items are made anew each time it opens, so their numbers match the present tabs.
void TFormFieldscopeDraw::ShowVariablesMenu(QPoint globalPos) {
    if (popupMenuVariable == nullptr) {
        popupMenuVariable = new QMenu(this);
        popupMenuVariable->setObjectName("PopUpMenuVariable");
        menuItemVarsNamesLong = popupMenuVariable->addAction("Show names and units");
        menuItemVarsNamesLong->setObjectName("MenuItemVarsNamesLong");
        menuItemVarsNamesShort = popupMenuVariable->addAction("Show names only");
        menuItemVarsNamesShort->setObjectName("MenuItemVarsNamesShort");
        for (QAction *item : {menuItemVarsNamesLong, menuItemVarsNamesShort}) {
            item->setCheckable(true);
            const bool longNames = item == menuItemVarsNamesLong;
            // Captured by value because the slot runs long after this loop has ended.
            connect(item, &QAction::triggered, this, [this, longNames] {
                view.longNames = longNames;
                FillVarsTabs("");
                // The tool windows name the variables the same way.
                RefreshToolWindows();
            });
        }
        popupMenuVariable->addSeparator();
    }
    // The two items are not an exclusive group, and a click on the checked one unchecks it, so
    // both marks are set from the view at each opening.
    menuItemVarsNamesLong->setChecked(view.longNames);
    menuItemVarsNamesShort->setChecked(!view.longNames);
    // The variable items after the fixed ones.
    const QList<QAction *> items = popupMenuVariable->actions();
    // The separator counts as an action, so the variables start at index 3. The list is a copy,
    // and removing actions from the menu does not shift its indices.
    for (int i = 3; i < items.size(); ++i)
        popupMenuVariable->removeAction(items.at(i));
    for (int k = 0; k < tabControlVariable->count(); ++k) {
        QAction *item = popupMenuVariable->addAction(tabControlVariable->tabText(k));
        item->setObjectName("MenuVar_" + QString::number(k + 1));
        item->setCheckable(true);
        item->setChecked(k == tabControlVariable->currentIndex());
        connect(item, &QAction::triggered, this, [this, k] { tabControlVariable->setCurrentIndex(k); });
    }
    popupMenuVariable->popup(globalPos);
}

}  // namespace viewer

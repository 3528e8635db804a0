/*
 * Turns clicks, drags and mode changes into edits of the circuit in net and keeps the undo history
 * of those edits. ClickAt converts the pixel to model units, updates the selection and acts by
 * mode, while firstNode and secondNode carry a chosen pair from one click to the next. An edit can
 * be undone only once SaveSnapshot has stored the net after it; StepHistory reads such a state
 * back. historyPosition, historyTop and dropped describe the same queue and have to change
 * together with it.
 */
#include "circuit/OSettings.h"

#include "circuit/CircuitFile.h"
#include "circuit/WText.h"

#include <string>

namespace {

std::u16string Label(long long slot) { return ToU16("Label=" + std::to_string(slot)); }

// Compared before and after a delete: equal counts mean that net removed nothing, so no undo state
// is needed.
struct Counts {
    int nodes, contacts, sources;
    bool operator==(const Counts &) const = default;
};
Counts CountsOf(const ONet &net) { return {net.NNodes(), net.NContacts(), net.NSources()}; }

}  // namespace

// Two values of newMode do more than switch: -2 only asks for a redraw and keeps mode and
// selection, and 3 with something selected deletes it at once. After such a delete the mode falls
// back to 0; if net removed nothing, the mode is 3 and waits for a click.
void OSettings::SetMode(int newMode) {
    if (newMode == -2) {
        dirty = true;
        return;
    }
    hoverNode = -1;
    dragging = false;
    firstNode = secondNode = -1;
    editEnabled = false;
    // Node 0 does not count as selected, since nodes, contacts and sources are numbered from 1 and
    // -1 means none.
    const bool selected = selectedNode > 0 || selectedElement > 0 || selectedSource > 0;
    if (newMode == 3 && selected && net) {
        const Counts before = CountsOf(*net);
        if (selectedNode >= 1 && selectedNode <= net->NNodes())
            net->DeleteNode(selectedNode);
        else if (selectedElement > 0)
            net->DeleteContact(selectedElement);
        else if (selectedSource > 0 && selectedSource <= net->NSources())
            net->DeleteSource(net->SourceNode(selectedSource));
        selectedNode = selectedElement = selectedSource = -1;
        elementListIndex = -1;
        dirty = true;
        RenderCanvas();
        PresentCanvas();
        const bool deleted = !(CountsOf(*net) == before);
        // Set before SaveSnapshot, which would otherwise still see an old mode 6 and call SetMode
        // again from inside this call.
        mode = deleted ? 0 : 3;
        if (deleted)
            SaveSnapshot();
    } else {
        selectedNode = selectedElement = selectedSource = -1;
        elementListIndex = -1;
        mode = newMode;
        dirty = true;
    }
    // The cursor shows the mode whoever set it (a tool, a dialog, a delete).
    if (!panning)
        UpdateCursor();
    ShowModeHint(true);
}

void OSettings::UpdateCursor() {
    // The index is mode + 1, so mode -1 reads entry 0 and mode 3 reads entry 4, cursor 4. A mode
    // outside the range gets cursor 0.
    static constexpr int Cursors[] = {0, 0, 2, 2, 4, 1, 5, 3, 7, 6};  // modes -1..8
    cursorNumber = mode >= -1 && mode <= 8 ? Cursors[mode + 1] : 0;
}

void OSettings::ShowModeHint(bool show) {
    hintVisible = false;
    if (!show)
        return;
    // Modes 2 and 7 depend on firstNode and secondNode, and mode 4 on selectedNode, so the hint
    // has to be refreshed after a click as well as after a mode change.
    switch (mode) {
    case 1: hintText = u"Click - add new node."; break;
    case 2:
    case 7:
        if (firstNode < 0)
            hintText = u"Specify first node.";
        else if (secondNode < 0)
            hintText = u"Specify second node.";
        break;
    case 3: hintText = u"Click - delete object."; break;
    case 4: hintText = selectedNode > 0 ? u"Move node." : u"Click - select node."; break;
    case 5: hintText = u"Click - specify node."; break;
    case 6: hintText = u"Specify first node for watching."; break;
    case 8: hintText = u"Specify contact."; break;
    default: hintText = u"Click - select object."; break;
    }
    hintVisible = true;
}

void OSettings::Message(const std::u16string &text) {
    if (dialog)
        dialog->Stop(text, u"Message");
}

// Clicking 4 and then 9 gives the pair 4, 9; clicking 4 twice drops it and starts over. The two
// nodes of a pair are therefore never the same.
void OSettings::TakeNode(int l) {
    if (firstNode < 0)
        firstNode = l;
    else if (l == firstNode)
        firstNode = -1;
    else
        secondNode = l;
}

// Needs two accepted clicks: the first only stores its node and returns false, the second merges.
// Both nodes pass the same tests before TakeNode, so a refused click leaves a first node chosen
// earlier in place.
bool OSettings::MergeClick(int l) {
    net->CountDegrees();
    const ONode &node = net->Node(l);
    if (!node.deletable)
        return false;
    if (node.contactCount > 1 || node.sourceKind != -1) {
        Message(u"Point have more then one contact or bound.");
        return false;
    }
    TakeNode(l);
    if (firstNode < 0 || secondNode < 0)
        return false;
    // Merging must not leave two elements on one pair of nodes either.
    const MergeResult result = net->MergeNodes(firstNode, secondNode);
    if (result == MergeResult::SameContact || result == MergeResult::RepeatedPair)
        Message(u"Points selected belog to the same contact.");
    // The pair is dropped whatever the result, so after a refused merge the user starts again with
    // a first node.
    firstNode = secondNode = -1;
    if (result != MergeResult::Merged)
        return false;
    SaveSnapshot();
    return true;
}

// Returns whether the circuit picture was rendered again; a click that only selects presents the
// canvas and returns false.
bool OSettings::ClickAt(int px, int py) {
    if (!net)
        return false;
    elementListIndex = -1;
    double x, y;
    PixelToModel(px, py, x, y);
    // Mode 8 is left out here because it must find the contact under the real click position; it
    // snaps later, for the new node only.
    if (bindToGrid && (mode == 1 || mode == 2 || mode == 5))
        SnapToGrid(x, y);
    // Pick sizes are in pixels and the net is in model units: 6 pixels at scale 2 reach 3 units,
    // so the target keeps its size on screen at every zoom.
    const double nodeRadius = nodePickRadius / scale;
    const double sourceRadius = 2 * pictureSize / scale;
    bool changed = false;

    // A node wins over a source and a source over a contact, and a hit clears the other kinds, so
    // at most one object stays selected. Clicking the selected object again deselects it. Mode 3
    // relies on this choice further down.
    if (mode == 0 || mode == 3 || mode == -1) {
        const int d = net->NodeAt(x, y, nodeRadius);
        selectedNode = d == selectedNode ? -1 : d;
        if (d >= 0) {
            selectedSource = selectedElement = -1;
        } else {
            const int e = net->SourceAt(x, y, sourceRadius);
            selectedSource = e == selectedSource ? -1 : e;
            if (e >= 0) {
                selectedElement = -1;
            } else {
                const int f = net->ContactNear(x, y, nodeRadius);
                selectedElement = f == selectedElement ? -1 : f;
                SelectElementEntry(selectedElement);
            }
        }
        dirty = true;
    }

    switch (mode) {
    case 8: {
        const int i = net->ContactNear(x, y, nodeRadius);
        // The built-in element keeps its own two nodes.
        if (i > 0 && net->Contact(i).deletable) {
            if (bindToGrid)
                SnapToGrid(x, y);
            if (net->NodeAt(x, y, nodeRadius) < 0) {
                const int g = net->AddNode(x, y);
                // The old end is read before it is overwritten. Splitting contact 5-7 at new node
                // 9 turns it into 5-9 and adds a contact 7-9 of kind 0, so the original keeps its
                // kind and number.
                const int o = net->Contact(i).second;
                net->Contact(i).second = g;
                const int wire = net->AddContact(o, g);
                if (wire > 0)
                    net->Contact(wire).kind = 0;
                SaveSnapshot();
                changed = true;
                dirty = true;
            }
        }
        break;
    }
    case 1:
        // The tiny radius rejects only a node at practically the same spot, so nodes may be placed
        // closer together than the pick radius. No undo state is saved when nothing was added.
        if (net->NodeAt(x, y, 1e-6) < 0) {
            net->AddNode(x, y);
            SaveSnapshot();
        }
        changed = true;
        dirty = true;
        break;
    case 2: {
        int l = net->NodeAt(x, y, nodeRadius);
        if (l < 0) {
            l = net->AddNode(x, y);
            // With 4 contacts the tag is 5.
            net->Node(l).tag = net->NContacts() + 1;
            changed = true;  // the node is part of the circuit from now on
        }
        if (l > 0) {
            TakeNode(l);
            if (firstNode > 0 && secondNode > 0) {
                const int added = net->AddContact(firstNode, secondNode);
                if (added > 0)
                    net->Contact(added).kind = elementKind;
                // A node added by the first click has no undo state of its own; it enters the
                // history together with the contact made by the second.
                SaveSnapshot();
                firstNode = secondNode = -1;
                changed = true;
            }
            dirty = true;
        }
        break;
    }
    case 7: {
        const int l = net->NodeAt(x, y, nodeRadius);
        if (l > 0) {
            changed = MergeClick(l);
            dirty = true;
        }
        break;
    }
    case 6: {
        const int f = net->ContactNear(x, y, nodeRadius);
        selectedElement = f > 0 ? f : -1;
        SelectElementEntry(selectedElement);
        break;
    }
    case 3: {
        const Counts before = CountsOf(*net);
        if (selectedNode >= 1)
            net->DeleteNode(selectedNode);
        else if (selectedElement > 0)
            net->DeleteContact(selectedElement);
        else if (selectedSource > 0)
            net->DeleteSource(net->SourceNode(selectedSource));
        if (!(CountsOf(*net) == before))
            SaveSnapshot();
        dirty = true;
        changed = true;
        selectedNode = selectedElement = selectedSource = -1;
        // The numbers under the pointer were found before the delete and could now name a missing
        // or different object.
        hoverNode = hoverElement = hoverSource = -1;
        break;
    }
    case 4: {
        const int d = net->NodeAt(x, y, nodeRadius);
        selectedNode = d == selectedNode ? -1 : d;
        selectedElement = selectedSource = -1;
        dirty = true;
        break;
    }
    case 5: {
        int l = net->NodeAt(x, y, nodeRadius);
        if (l < 0)
            l = net->AddNode(x, y);
        // The test l > 0 comes first because it guards the access to Node(l). A node that already
        // has a source is left as it is.
        if (l > 0 && net->Node(l).sourceKind == -1 && net->AddSource(l, elementKind) > 0)
            SaveSnapshot();
        changed = true;
        dirty = true;
        break;
    }
    default:
        break;
    }
    if (changed)
        RenderCanvas();
    PresentCanvas();
    ShowModeHint(true);
    return changed;
}

void OSettings::DragNode(int node, double x, double y) {
    if (!net || node < 1 || node > net->NNodes())
        return;
    ONode &n = net->Node(node);
    // dragX and dragY hold the pointer position the node has already followed, so the difference
    // is the movement still to apply.
    double qx = x - dragX + n.x, qy = y - dragY + n.y;
    if (bindToGrid)
        SnapToGrid(qx, qy);
    if (net->NodeAt(qx, qy, 1e-6) < 0) {
        // Advances by the distance the node really moved, not by the pointer's. If the pointer
        // moves 3 and snapping moves the node 5, the 2 too many are taken off the next step, so
        // node and pointer do not drift apart.
        dragX += qx - n.x;
        dragY += qy - n.y;
        n.x = qx;
        n.y = qy;
    }
    dirty = true;
    RenderCanvas();
    PresentCanvas();
}

// Stores the net as the newest state and discards any states that could have been redone. Results
// no longer fit an edited circuit, so they are cleared unless keepResults is set.
void OSettings::SaveSnapshot(bool keepResults) {
    if (!net)
        return;
    if (mode == 6)
        SetMode(0);
    if (!keepResults && (net->results.HasSeries() || net->results.N > 0)) {
        net->results.ClearResults();
        if (onResultsCleared)
            onResultsCleared();
    }
    // The oldest state goes when the history is full.
    if (historyPosition + 1 >= historyCapacity && !history.empty()) {
        // Removing the front shifts each index down by one while dropped grows by one, so dropped
        // + index, used in the label, stays the same for a stored state. StepHistory must build
        // the same sum to find it.
        history.pop_front();
        ++dropped;
        --historyPosition;
    }
    ++historyPosition;
    history.resize(static_cast<std::size_t>(historyPosition));
    history.emplace_back();
    WriteSnapshot(*net, history.back(), Label(dropped + historyPosition));
    historyTop = historyPosition;
    redoEnabled = false;
    undoEnabled = historyPosition > 0;
}

// Moves by delta states. It returns -1 both when the step is impossible and when it succeeded but
// reached the first or last state, so -1 does not mean that nothing changed.
int OSettings::StepHistory(int delta) {
    if (!net)
        return -1;
    const int t = historyPosition + delta;
    if (t < 0 || t > historyTop)
        return -1;
    historyPosition = t;
    ReadSnapshot(*net, history[static_cast<std::size_t>(t)], Label(dropped + t));
    net->ResetIdCounters();
    if (delta > 0)
        undoEnabled = true;
    if (delta < 0)
        redoEnabled = true;
    const int m = mode;
    SetMode(-2);
    RenderCanvas();
    PresentCanvas();
    // Passing through mode 0 clears the selection, whose numbers belong to the net before the
    // step. Going straight to mode 3 would delete whatever they name now.
    SetMode(0);
    SetMode(m);
    return (delta < 0 && historyPosition == 0) || (delta > 0 && historyPosition == historyTop) ? -1 : 0;
}

void OSettings::ClearHistory() {
    history.clear();
    dropped = 0;
    // -1 makes the next SaveSnapshot store index 0, which leaves undo disabled.
    historyPosition = historyTop = -1;
}

CircuitLoadCodes OSettings::LoadCircuit(electric::TRwLib &rw, const std::u16string &file, const std::u16string &section) {
    CircuitLoadCodes codes;
    if (!net || !linc)
        return codes;
    codes = LoadCircuitFile(*net, *linc, rw, file, section);
    // The loaded circuit becomes the first state, so undo cannot lead back to the circuit before
    // the load.
    ClearHistory();
    SaveSnapshot();
    dirty = true;
    RenderCanvas();
    return codes;
}

int OSettings::SaveCircuit(const std::u16string &file, const std::u16string &section) const {
    return net && linc ? SaveCircuitFile(*net, *linc, file, section) : 1;
}

#pragma once

#include "circuit/Binders.h"
#include "circuit/DwSystem.h"
#include "circuit/OLedLinc.h"

#include <string>
#include <vector>

// The dice geometry as the hub hands it out: its change count and a dump of it
// ("%ActiveGeometry" with its block sections) into a file. While the host's
// Check runs, the copy it holds instead (CheckCopy): 1 with text that copy's
// file, 0 with text why it could not be written ("Can not write file <file>:
// <cause>."), -1 when no copy is held; the copy is the host's, never removed here.
class DiceGeometrySource {
  public:
    virtual ~DiceGeometrySource() = default;
    virtual int NChanges() = 0;
    virtual bool Save(const std::u16string &file) = 0;
    virtual int CheckCopy(std::u16string &text) {
        text.clear();
        return -1;
    }
};

// The hub's entries (count 0 and no dump without the hub).
class HubDiceSource : public DiceGeometrySource {
  public:
    explicit HubDiceSource(electric::TPrgLib &hub) : hub(hub) {}
    int NChanges() override { return hub.GetNChangesActiveGeometry(); }
    bool Save(const std::u16string &file) override { return hub.SaveActiveGeometry(file); }
    int CheckCopy(std::u16string &text) override { return hub.ActiveGeometryCheckCopy(text); }

  private:
    electric::TPrgLib &hub;
};

// The die list follows the dice geometry when its change count moved: the dump is
// written to diceFile (or Check's copy taken) and read; the dice keep their settings by id and their links
// while their LED type stays. The die list is what the dice page draws, so this
// is no edit of its own: the Circuit page's show, the save and Check all take it.
// The reader's error when the dump cannot be read: the blocks and the remembered
// count stay, so the next call tries again.
std::u16string FollowDiceGeometry(DwSystem &dw, OLedLinc &linc, DiceGeometrySource &dice,
                                  const std::u16string &diceFile);

// The same behind the wait panel, the error in a "Linking" box; false then.
bool RebuildDieList(DwSystem &dw, OLedLinc &linc, DiceGeometrySource &dice, electric::TCommLib &comm,
                    electric::TDialogLib &dialog, const std::u16string &diceFile);

// The names of the dice geometry the project file holds given to the blocks of
// linc whose die keeps their LED type but is named otherwise, as the open's
// warning says: the Circuit page and the save take them whichever page shows.
// The count of blocks renamed.
int TakeDieNamesAsRead(OLedLinc &linc, const std::string &projectText);

// The die blocks of a project as read, against the dice geometry the same
// project file holds ("%ActiveGeometry" with its "%BLOCKS") and the LED types
// (none known: not checked). The page show makes the die list anew from the dice
// geometry, so a block line whose ID names no die, or whose LED type or name is
// not its die's, would change there without a word: one warning per such line,
// naming it ("%LedLinking (line 811): ..."). blockLines are the blocks' lines in the file.
std::vector<std::u16string> DieLinesUnmatched(const OLedLinc &linc, const std::vector<int> &blockLines,
                                              const std::string &projectText,
                                              const std::vector<std::u16string> &ledTypes);

// What the run says of the first die whose LED type in linc is not its block's
// in the dice geometry (dw while it is current, else aside while it is, else
// Check's copy or a fresh dump to diceFile, read into aside); "" when they
// agree or the dump cannot be read (the page show says that). ledTypes give
// the type's place in "%LED".
std::u16string DieTypeMismatch(const OLedLinc &linc, const DwSystem &dw, DwSystem &aside, DiceGeometrySource &dice,
                               const std::u16string &diceFile, const std::vector<std::u16string> &ledTypes);

enum class LinkCheck { ListFailed, Refused, Passed };
// The Link button before its dialog: the block list is read from a fresh dump
// unless the page show has just rebuilt it ("Failed to load list of block."),
// then the circuit's LEDs are checked against the dice (the check's message in a
// "Linking" warning). Passed: the link dialog may open.
LinkCheck CheckBeforeLinking(ONet &net, OLedLinc &linc, DiceGeometrySource &dice, electric::TDialogLib &dialog,
                             const std::u16string &diceFile, bool listIsFresh,
                             const std::vector<std::u16string> &ledTypes, const LedIndexByName &indexOf);

// What the run says when the dice of the dice geometry (Check's copy, or dumped to diceFile)
// and the die list of linc disagree: another count, a die not in the list, or
// (driven by the circuit) a die no LED drives; "" when they agree, or without
// a dice geometry.
std::u16string LinkingRefusal(const OLedLinc &linc, const ONet &net, DiceGeometrySource &dice,
                              const std::u16string &diceFile);

// What Check and the run say of die b of linc when another die of the dice
// geometry has its name: " - cut into two blocks (ID=1 and ID=9) on the Dice
// page: one die is one block" where they share an edge (every piece named), " - named as
// block ID=9: one die name belongs to one block" where they do not; "" for a
// die of its own (an unnamed one only when cut).
std::u16string SharedDieNote(const DwSystem &dw, const OLedLinc &linc, int b);

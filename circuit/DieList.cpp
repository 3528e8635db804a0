/*
 * Keeps the die list of an OLedLinc in step with the dice geometry and words the disagreements
 * between the two. The geometry comes by two routes: a file from the DiceGeometrySource, dumped
 * afresh or held by Check, or the project's text, which DiceBlocks scans. The changeCount of a
 * DwSystem tells which state of the geometry it was read from, and a count that differs from
 * NChanges calls for a new reading. Several functions return their message as text, and empty text
 * then means there is nothing to report.
 */
#include "circuit/DieList.h"

#include "circuit/CircuitSectionText.h"
#include "circuit/WText.h"
#include "platform/BlockMaterial.h"
#include "platform/DiceDrawing.h"
#include "platform/DrawingParameters.h"
#include "platform/SafeFile.h"
#include "platform/SectionText.h"
#include "platform/Utf16.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include <unistd.h>

namespace {

// The die of a dice geometry block: its LED type, "" for a block that is no die.
std::u16string DieTypeOf(const DwBlock &block) {
    std::u16string tag;
    // A missing MAT and the placeholder "-" are treated alike.
    return GetParamValue(block.param, u"MAT", tag) && tag != u"-" ? tag : u"";
}

std::u16string DieNameOf(const DwBlock &block) {
    // A block without a NAME parameter gets the name a new OBlockLed starts with.
    std::u16string name;
    return GetParamValue(block.param, u"NAME", name) ? name : OBlockLed().name;
}

// The copy of the dice the host's Check holds for all its judgements, so that
// one Check writes the dice once: true with file set to it, or failure set to
// Check's words when it could not be written; false when none is held.
bool TakeCheckCopy(DiceGeometrySource &dice, std::u16string &file, std::u16string &failure) {
    std::u16string text;
    switch (dice.CheckCopy(text)) {
    case 1:
        // A held copy without a file name counts as none, and the caller then dumps the dice
        // itself.
        if (text.empty())
            return false;
        file = text;
        return true;
    case 0:
        // True together with a failure text keeps the caller from falling back to a dump of its
        // own, so failure has to be tested before file is used.
        failure = u"The dice could not be checked as the run reads them: " + text;
        return true;
    default:
        return false;
    }
}

}  // namespace

std::u16string FollowDiceGeometry(DwSystem &dw, OLedLinc &linc, DiceGeometrySource &dice,
                                  const std::u16string &diceFile) {
    // Taken before the dump and stored only at the end: if the dice change while they are being
    // written, the counts differ again and the next call reads the newer state.
    const int n = dice.NChanges();
    if (n == dw.changeCount)
        return u"";
    std::u16string file = diceFile, failure;
    if (TakeCheckCopy(dice, file, failure)) {
        if (!failure.empty())
            return failure;
    } else {
        // A dump that could not be written is said by its reader.
        QFile::remove(QString::fromStdU16String(diceFile));
        // The old dump was removed first, so a Save that writes nothing ends in the reader's "File
        // not found" error and not in outdated dice being read.
        dice.Save(diceFile);
    }
    // The outline is read before linc is touched, so an error leaves the die list as it was.
    if (std::u16string error = dw.ReadDiceOutline(file); !error.empty())
        return error;
    // The order matters: the settings are backed up before FreeBlocks drops their blocks, and they
    // can be given back only once the new blocks have been added.
    linc.BackupBlockSettings();
    linc.FreeBlocks();
    for (const DwBlock &block : dw.blocks) {
        const std::u16string tag = DieTypeOf(block);
        if (tag.empty())
            continue;
        OBlockLed die;
        std::u16string value;
        if (GetParamValue(block.param, u"ID", value))
            die.id = WTextToInt(value);
        die.ledTypeName = tag;
        die.name = DieNameOf(block);
        linc.AddBlock(die);
    }
    linc.RestoreBlockSettings();
    dw.changeCount = n;
    return u"";
}

bool RebuildDieList(DwSystem &dw, OLedLinc &linc, DiceGeometrySource &dice, electric::TCommLib &comm,
                    electric::TDialogLib &dialog, const std::u16string &diceFile) {
    // Tested before the panel goes up, so unchanged dice show no wait panel.
    if (dice.NChanges() == dw.changeCount)
        return true;
    comm.ShowWaitPanel(u"Please wait...");
    const std::u16string error = FollowDiceGeometry(dw, linc, dice, diceFile);
    if (!error.empty())
        dialog.Stop(error, u"Linking");
    // Reached with and without an error, so the panel comes down either way.
    comm.HideWaitPanel();
    return error.empty();
}

namespace {

struct DrawnBlock {
    int id = 0;
    std::u16string tag;  // "-" none
    std::u16string name;
};

// The blocks of a drawing's "%BLOCKS": each one's id, material tag and name.
std::vector<DrawnBlock> DiceBlocks(const std::string &projectText) {
    std::vector<DrawnBlock> blocks;
    // Names are gathered by block id and applied after the scan, so a "#NAME" line may stand
    // before or after the "#WHAT" of its block. When an id is named twice, the later name counts.
    std::map<int, std::u16string> names;
    const std::string_view stretch = platform::SectionStretch(projectText, "%ActiveGeometry");
    const platform::SectionBody body = platform::FindSectionBody(stretch, "%BLOCKS");
    int id = 0;
    for (std::size_t at = 0; at < body.body.size();) {
        const platform::TextLine line = platform::LineAt(body.body, at);
        at = line.next;
        const std::string_view text = platform::SectionLineName(line.text);
        if (text.rfind("#BLOCK_", 0) == 0) {
            // "#BLOCK_" has seven characters, so "#BLOCK_12" gives the id 12, which holds for the
            // lines that follow until the next block begins.
            id = WTextToInt(ToU16(std::string(text.substr(7))));
        } else if (text.rfind("#WHAT", 0) == 0) {
            const std::u16string tag = circuit_text::Trim(ToU16(std::string(text.substr(5))));
            // Only a "#WHAT" line makes an entry: a block without one is absent from the result,
            // whatever its name.
            blocks.push_back({id, tag.empty() ? u"-" : tag, OBlockLed().name});
        } else if (text.rfind("#NAME", 0) == 0) {
            names[id] = circuit_text::Trim(ToU16(std::string(text.substr(5))));
        }
    }
    for (DrawnBlock &block : blocks)
        if (const auto named = names.find(block.id); named != names.end())
            block.name = named->second;
    // The drawing's own copies of a die's LED type and name are the ones the
    // run and the dice geometry take over a disagreeing "#WHAT" or "#NAME".
    const platform::SectionBody drawing = platform::FindSectionBody(stretch, "%ActiveGeometry");
    bool found = false;
    platform::DrawingParameterTable blockCopy, boundCopy;
    std::string error;
    // When the drawing's parameters cannot be read, the tags and names from the "%BLOCKS" lines
    // stay in force.
    if (drawing.found &&
        platform::ReadDrawingParameters("%ActiveGeometry", drawing.body, drawing.line, &found, &blockCopy, &boundCopy,
                                        &error) &&
        found)
        for (DrawnBlock &block : blocks)
            for (const platform::DrawingParameterTable::Holder &holder : blockCopy.holders)
                if (holder.id == block.id) {
                    // The first holder with the block's id decides. An empty material there turns
                    // the block into no die even if its "#WHAT" named a type, while a missing name
                    // keeps the one found above.
                    const std::string type = platform::DrawingMaterial(holder.description);
                    block.tag = type.empty() ? u"-" : platform::Utf8ToUtf16(type);
                    if (const std::optional<std::u16string> name = platform::DrawingName(holder.description))
                        block.name = *name;
                    break;
                }
    return blocks;
}

std::u16string LineOf(const std::vector<int> &blockLines, int i) {
    const int line = i >= 1 && i <= static_cast<int>(blockLines.size()) ? blockLines[static_cast<std::size_t>(i - 1)]
                                                                          : 0;
    return u"%LedLinking" + (line > 0 ? u" (line " + ToU16(std::to_string(line)) + u")" : std::u16string()) + u": ";
}

}  // namespace

std::vector<std::u16string> DieLinesUnmatched(const OLedLinc &linc, const std::vector<int> &blockLines,
                                              const std::string &projectText,
                                              const std::vector<std::u16string> &ledTypes) {
    std::vector<std::u16string> warnings;
    const auto dice = DiceBlocks(projectText);
    // A file without a dice drawing (a circuit kept on its own) has no dice to match.
    const bool diceDrawn = platform::FindSectionBody(projectText, "%ActiveGeometry").found;
    for (int i = 1; i <= linc.Nblock(); ++i) {
        const OBlockLed &block = linc.Block(i);
        const std::u16string id = ToU16(std::to_string(block.id));
        // A block tagged "-" is treated as absent, so a list entry with its id is reported as
        // naming no die.
        const auto die = std::find_if(dice.begin(), dice.end(), [&](const auto &d) {
            return d.id == block.id && d.tag != u"-";
        });
        // The branches exclude one another, from the gravest mismatch to the least: a block whose
        // LED type already differs gets no further warning about its name.
        if (!diceDrawn) {
            // Nothing to match against.
        } else if (die == dice.end())
            warnings.push_back(LineOf(blockLines, i) + u"block ID=" + id +
                               u" names no die of the dice geometry. The Circuit page leaves it out, with its "
                               u"current settings and its link.");
        else if (die->tag != block.ledTypeName)
            warnings.push_back(LineOf(blockLines, i) + u"block ID=" + id + u" has Led=" + block.ledTypeName +
                               u", but its die is of LED type \"" + die->tag +
                               u"\" in the dice geometry." + platform::CaseOnlyDifference(block.ledTypeName, die->tag) +
                               u" The Circuit page takes that type and unlinks the die.");
        else if (platform::DieNameAsRead(block.name) != platform::DieNameAsRead(die->name))
            warnings.push_back(LineOf(blockLines, i) + u"block ID=" + id + u" has Name=" + block.name +
                               u", but its die is named \"" + die->name +
                               u"\" in the dice geometry. The Circuit page and the next save take that name.");
        // This test stands apart from the chain above, so one block can get two warnings, and it
        // also runs when no dice are drawn.
        if (!ledTypes.empty() &&
            std::find(ledTypes.begin(), ledTypes.end(), block.ledTypeName) == ledTypes.end()) {
            // The types are tried in turn until one yields a hint about letter case, so at most
            // one hint is appended.
            std::u16string caseOnly;
            for (const std::u16string &type : ledTypes)
                if (caseOnly.empty())
                    caseOnly = platform::CaseOnlyDifference(block.ledTypeName, type);
            warnings.push_back(LineOf(blockLines, i) + u"block ID=" + id + u" has Led=" + block.ledTypeName +
                               u", which names no LED type of %LED." + caseOnly);
        }
    }
    return warnings;
}

int TakeDieNamesAsRead(OLedLinc &linc, const std::string &projectText) {
    const auto dice = DiceBlocks(projectText);
    int renamed = 0;
    for (int i = 1; i <= linc.Nblock(); ++i) {
        OBlockLed &block = linc.Block(i);
        const auto die = std::find_if(dice.begin(), dice.end(), [&](const auto &d) {
            return d.id == block.id && d.tag != u"-";
        });
        // A die of another type is left alone. The names are compared in the form DieNameAsRead
        // gives them, but the one stored is the drawing's name itself.
        if (die != dice.end() && die->tag == block.ledTypeName &&
            platform::DieNameAsRead(block.name) != platform::DieNameAsRead(die->name)) {
            block.name = die->name;
            ++renamed;
        }
    }
    return renamed;
}

namespace {

// The dice drawing as the save writes it, for Check's judgements: the copy
// the host's Check holds, else dumped to diceFile; file is the one to read.
// "" or, when it could not be written, Check's words with the file and its
// cause, so that no verdict is given on a drawing that was never read.
std::u16string DumpDiceForCheck(DiceGeometrySource &dice, const std::u16string &diceFile, std::u16string &file) {
    std::u16string failure;
    // True settles the matter either way: failure is empty when file was set to the held copy, and
    // otherwise holds the words to return.
    if (TakeCheckCopy(dice, file, failure))
        return failure;
    file = diceFile;
    QFile::remove(QString::fromStdU16String(file));
    if (dice.Save(file))
        return u"";
    const std::string path = QFile::encodeName(QString::fromStdU16String(file)).toStdString();
    std::string cause = platform::WriteFailureCause(path);
    if (cause.empty()) {
        // The geometry library says only no: the folder tells why.
        const std::string folder = QFile::encodeName(QFileInfo(QString::fromStdU16String(file)).absolutePath()).toStdString();
        // A refused access call sets errno, whose text becomes the cause. A folder that can be
        // written and entered explains nothing, so the general input/output error is named.
        cause = ::access(folder.c_str(), W_OK | X_OK) != 0 ? std::strerror(errno) : std::strerror(EIO);
    }
    return u"The dice could not be checked as the run reads them: Can not write file " + file + u": " +
           platform::Utf8ToUtf16(cause) + u".";
}

}  // namespace

std::u16string DieTypeMismatch(const OLedLinc &linc, const DwSystem &dw, DwSystem &aside, DiceGeometrySource &dice,
                               const std::u16string &diceFile, const std::vector<std::u16string> &ledTypes) {
    const DwSystem *drawn = &dw;
    // dw is judged while its count is current. Otherwise the newer dice are read into aside, so a
    // mere check leaves dw, and with it the state the die list was built from, untouched.
    if (const int n = dice.NChanges(); n != dw.changeCount) {
        // Read again only when the dice changed since: Check's status after
        // Check asks once more, and reads what Check read.
        if (n != aside.changeCount) {
            // Emptied first, so that a failed dump or reading leaves no dice of an earlier state
            // in it.
            aside = DwSystem();
            std::u16string file;
            if (std::u16string failure = DumpDiceForCheck(dice, diceFile, file); !failure.empty())
                return failure;
            if (!aside.ReadDiceOutline(file).empty()) {
                aside = DwSystem();
                return u"";
            }
            // ReadDiceOutline keeps the count the object had, so without this line the next call
            // would dump and read the same dice again.
            aside.changeCount = n;
        }
        drawn = &aside;
    }
    for (int i = 1; i <= linc.Nblock(); ++i) {
        const OBlockLed &die = linc.Block(i);
        const int k = drawn->FindDwBlock(die.id);
        std::u16string type;
        // Entries whose id is not drawn, or whose block is no die, are passed over, since only
        // types are judged here.
        if (k < 1 || !GetParamValue(drawn->blocks[static_cast<std::size_t>(k - 1)].param, u"MAT", type) ||
            type == u"-")
            continue;
        const auto held = std::find(ledTypes.begin(), ledTypes.end(), type);
        // The place in ledTypes counted from 1, with 0 for a type that is not in it: the second
        // type gives 2.
        const int number = held == ledTypes.end() ? 0 : static_cast<int>(held - ledTypes.begin()) + 1;
        if (std::u16string refusal = platform::DieTypeRefusal(die.id, number, 0, die.ledTypeName, type);
            !refusal.empty())
            return refusal;
    }
    return u"";
}

LinkCheck CheckBeforeLinking(ONet &net, OLedLinc &linc, DiceGeometrySource &dice, electric::TDialogLib &dialog,
                             const std::u16string &diceFile, bool listIsFresh,
                             const std::vector<std::u16string> &ledTypes, const LedIndexByName &indexOf) {
    // ReadBlockList replaces the blocks of linc and restores their settings, so the links are
    // checked below against the dice as they are now.
    if (!listIsFresh) {
        QFile::remove(QString::fromStdU16String(diceFile));
        dice.Save(diceFile);
        if (!ReadBlockList(diceFile, linc)) {
            dialog.Stop(u"Failed to load list of block.", u"Linking");
            return LinkCheck::ListFailed;
        }
    }
    const std::u16string message = linc.CheckLinks(net, ledTypes, indexOf);
    if (!message.empty()) {
        dialog.Exclamation(message, u"Linking");
        return LinkCheck::Refused;
    }
    return LinkCheck::Passed;
}

std::u16string LinkingRefusal(const OLedLinc &linc, const ONet &net, DiceGeometrySource &dice,
                              const std::u16string &diceFile) {
    std::u16string file;
    if (std::u16string failure = DumpDiceForCheck(dice, diceFile, file); !failure.empty())
        return failure;
    // The drawn dice go into a list of their own, so that linc is only compared and keeps its
    // blocks.
    OLedLinc drawnList;
    if (!ReadBlockList(file, drawnList))
        return u"";
    std::vector<platform::LinkedDie> drawn, linking;
    for (int i = 1; i <= drawnList.Nblock(); ++i)
        drawn.push_back({drawnList.Block(i).id, drawnList.Block(i).name, false});
    for (int i = 1; i <= linc.Nblock(); ++i)
        linking.push_back({linc.Block(i).id, linc.Block(i).name, linc.Block(i).N != 0});
    // The run counts the LEDs of the diode chains that are linked.
    int circuitLeds = 0;
    // A diode contact with led set adds its whole count: chains of 10 and 5 give 15, and a diode
    // without led adds nothing.
    for (int i = 1; i <= net.NContacts(); ++i)
        if (net.Contact(i).kind == circuit_text::DiodeKind && net.Contact(i).led)
            circuitLeds += net.Contact(i).count;
    return platform::DiceLinkingRefusal(drawn, linking, linc.CurrentSettings == 1, circuitLeds);
}

std::u16string SharedDieNote(const DwSystem &dw, const OLedLinc &linc, int b) {
    const OBlockLed &die = linc.Block(b);
    // Gives the curves of the first block with this id, or none when dw does not hold the id.
    const auto curvesOf = [&](int id) {
        for (const DwBlock &block : dw.blocks)
            if (block.id == id)
                return block.curves;
        return std::vector<int>();
    };
    std::vector<platform::DiceBlock> dice;
    // Ids and names come from linc but the curves from dw, so both must describe the same state of
    // the dice.
    for (int a = 1; a <= linc.Nblock(); ++a)
        dice.push_back({linc.Block(a).id, linc.Block(a).name, true, curvesOf(linc.Block(a).id)});
    // Tested before the plain name clash, because the pieces of a cut die share their name too and
    // would otherwise get the note meant for separate dice.
    if (const std::vector<int> pieces = platform::CutDiePieces(dice, die.id); !pieces.empty())
        return u" - cut into " + platform::PiecesText(pieces) + u" on the Dice page: one die is one block";
    // "No Name" is no name of a die's own, so several dice bearing it do not clash.
    if (platform::DieNameAsRead(die.name) == u"No Name")
        return u"";
    // Only the first other block with the same name is reported; b itself is skipped because it
    // would always match.
    for (int a = 1; a <= linc.Nblock(); ++a)
        if (a != b && platform::DieNameAsRead(linc.Block(a).name) == platform::DieNameAsRead(die.name))
            return u" - named as block ID=" + ToU16(std::to_string(linc.Block(a).id)) +
                   u": one die name belongs to one block";
    return u"";
}

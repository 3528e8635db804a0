#include "circuit/DieList.h"

#include "circuit/WText.h"

#include <QFile>
#include <QString>

#include <algorithm>

bool RebuildDieList(DwSystem &dw, OLedLinc &linc, DiceGeometrySource &dice, electric::TCommLib &comm,
                    electric::TDialogLib &dialog, const std::u16string &diceFile) {
    const int n = dice.NChanges();
    if (n == dw.changeCount)
        return true;
    comm.ShowWaitPanel(u"Please wait...");
    QFile::remove(QString::fromStdU16String(diceFile));
    dice.Save(diceFile);
    const std::u16string error = dw.ReadDiceOutline(diceFile);
    if (!error.empty()) {
        dialog.Stop(error, u"Linking");
        comm.HideWaitPanel();
        return false;
    }
    linc.BackupBlockSettings();
    linc.FreeBlocks();
    for (const DwBlock &block : dw.blocks) {
        std::u16string tag;
        if (!GetParamValue(block.param, u"MAT", tag) || tag == u"-")
            continue;
        OBlockLed die;
        std::u16string value;
        if (GetParamValue(block.param, u"ID", value))
            die.id = WTextToInt(value);
        die.ledTypeName = tag;
        if (GetParamValue(block.param, u"NAME", value))
            die.name = value;
        linc.AddBlock(die);
    }
    linc.RestoreBlockSettings();
    dw.changeCount = n;
    comm.HideWaitPanel();
    return true;
}

LinkCheck CheckBeforeLinking(ONet &net, OLedLinc &linc, DiceGeometrySource &dice, electric::TDialogLib &dialog,
                             const std::u16string &diceFile, bool listIsFresh,
                             const std::vector<std::u16string> &ledTypes, const LedIndexByName &indexOf) {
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

std::u16string SharedDieNote(const DwSystem &dw, const OLedLinc &linc, int b) {
    const OBlockLed &die = linc.Block(b);
    const auto unnamed = [](const std::u16string &name) {
        return name.empty() || name == u"-" || name == u"No Name";
    };
    const auto curvesOf = [&](int id) {
        for (const DwBlock &block : dw.blocks)
            if (block.id == id)
                return block.curves;
        return std::vector<int>();
    };
    const std::vector<int> own = curvesOf(die.id);
    for (int a = 1; a <= linc.Nblock(); ++a) {
        const OBlockLed &other = linc.Block(a);
        if (a == b || other.name != die.name)
            continue;
        const std::vector<int> theirs = curvesOf(other.id);
        const bool touch = std::any_of(own.begin(), own.end(), [&](int curve) {
            return std::find(theirs.begin(), theirs.end(), curve) != theirs.end();
        });
        const int first = std::min(die.id, other.id), second = std::max(die.id, other.id);
        if (touch)
            return u" - cut into two blocks (ID=" + ToU16(std::to_string(first)) + u" and ID=" +
                   ToU16(std::to_string(second)) + u") on the Dice page: one die is one block";
        if (!unnamed(die.name))
            return u" - named as block ID=" + ToU16(std::to_string(other.id)) +
                   u": one die name belongs to one block";
    }
    return u"";
}

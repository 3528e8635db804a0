#include "circuit/DieList.h"

#include "circuit/WText.h"

#include <QFile>
#include <QString>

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

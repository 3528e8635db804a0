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

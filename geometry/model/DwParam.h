#pragma once

#include "geometry/model/DwKont.h"
#include "platform/DrawingParameters.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

constexpr int MaxParams = 1000;

// One parameter text under its key (>= 1, unique within its table). The text
// is made by the block-parameter editors; lines are separated by "|".
struct ParamRecType {
    std::uint16_t ParKey = 0;
    QString ParText;
};

// DwgParam: the block and bound parameter layer. Two tables of up to 1000
// parameter texts; blocks carry a key in their ParamKey, edges in their BoundKey.
// The same text always maps to the same key, and texts no block or edge uses are
// dropped. Writes "%BLOCKSPARAMETERS" and "%BOUNDSPARAMETERS" for the solver.
class DwgParam : public DwgKontur {
  public:
    DwgParam(GeomEditorServices *editor, ProjectHubServices *hub,
             const platform::IniFile *settings);
    ~DwgParam();

    std::vector<ParamRecType> BlockParams;  // [0] unused
    std::uint16_t BlockParamCount = 0;
    std::vector<ParamRecType> BoundParams;  // [0] unused
    std::uint16_t BoundParamCount = 0;

    int FindBlockParam(std::uint16_t key) const;
    int FindBoundParam(std::uint16_t key) const;
    QString GetBlocksParamText(std::uint16_t key) const;
    QString GetBoundsParamText(std::uint16_t key) const;
    // Gives the selected blocks (edges) the key of the text, a new key for a new
    // text; an empty text removes their key. Message "Too many blocks for
    // parameters." ("... bounds ...") when the table is full; nothing changes then.
    void SetSelectedBlocksParam(const QString &text, QString &message);
    void SetSelectedBoundsParam(const QString &text, QString &message);
    void DropUnusedBlockParams();
    void DropUnusedBoundParams();
    // Hint texts, parts separated by carriage returns.
    using DwgKontur::GetBlockInfoText;
    QString GetBlockInfoText(int b) const;
    QString GetBoundInfoText(std::uint16_t key) const;

    void WriteBlocksParametersSection();
    void WriteBoundsParametersSection();
    // Reads the drawing's parameter sections in the project text as the solver
    // will (the stretch of `section`) and checks them against the drawing just
    // read. False with *error naming the section, line and cause when one, or
    // the drawing's own tables and keys, cannot be read; an ID that names no
    // block (no edge) is named in *warnings. A drawing older than version 11
    // keeps no keys: it takes its parameters from the sections. An absent
    // section is no error here: the drawing writes it anew.
    bool CheckParameterSections(const std::string &text, const std::string &section, std::string *error,
                                std::vector<std::string> *warnings);
    // The drawing's parameter tables and keys in the project text, read as the
    // solver reads them, so that both refuse the same edits in the same words:
    // false with *error naming the section, line and cause.
    static bool DrawingTablesReadable(const std::string &text, const std::string &section, std::string *error);
    // A drawing without keys takes the block (bound) parameters of the
    // section's items, once the check found that each ID names one.
    void TakeParameterItems(bool blocks, const std::vector<platform::ParameterItem> &items);
    // The drawing's copy of the block (bound) parameters, as the check compares
    // it; section is the drawing's section, named in the messages.
    platform::DrawingParameterTable DrawingCopy(bool blocks, const std::string &section) const;

    // Where each block's record stood in the file last read or written (the
    // drawing's section of its text), so that a message about a block whose
    // tags are still as there names the line.
    void RememberBlockRecords(const std::string &text, const std::string &section);
    int BlockRecordLine(int b) const;
    void ForgetBlockRecords() { blockRecords.clear(); }
    // A block whose material none of `held` names, in the run's words with
    // the line of its record in the drawing's section; empty when it has none
    // or a held one. The dice drawing's blocks are dice, their material an LED type.
    QString UnheldMaterialOf(int b, const std::vector<std::string> &held, const std::string &section) const;

    // ---- Members of the document-wide operations ----
    void Clear(int level);
    void Exchange();

  private:
    std::vector<platform::DrawingParameterTable::Holder> blockRecords;
    std::string blockRecordsSection = "%Geometry";

    void ExchangeTable(const QString &countKey, std::vector<ParamRecType> &table,
                       std::uint16_t &count, bool text);
};

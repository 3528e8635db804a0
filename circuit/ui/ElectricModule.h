#pragma once

#include "circuit/Binders.h"
#include "circuit/CircuitFile.h"
#include "circuit/DieList.h"
#include "circuit/CircuitRun.h"
#include "circuit/DwSystem.h"
#include "circuit/OLedLinc.h"
#include "circuit/ONet.h"
#include "circuit/OSettings.h"
#include "circuit/ui/ControlRegistry.h"

#include <QPointer>

#include <string>
#include <vector>

class TFormTest;
class QWidget;

// Everything the circuit library keeps between calls: the circuit, the LED
// linking, the canvas with its history, the dice outline, the run settings and
// the binders of the outside libraries. The exports work on the model alone, so
// they are safe before the page opens and after it closes.
class ElectricModule {
  public:
    // Binds the outside libraries beside hostProgramPath.
    explicit ElectricModule(const std::string &hostProgramPath);

    // True when the file was read; a missing section is no failure.
    bool LoadFromFile(const std::u16string &file, const std::u16string &section);
    // The "Load " button: the circuit of another project replaces this one, an
    // edit like any other. A file without a readable circuit is refused with a
    // box and nothing changes.
    bool LoadCircuitOf(const std::u16string &file);
    bool SaveToFile(const std::u16string &file, const std::u16string &section);
    void Clear();
    bool OnShowPage();
    // The die list brought in line with the dice geometry edited since the
    // open, as the page show does, for what the save writes and Check weighs:
    // the edit was the dice page's, so nothing is counted here.
    void FollowDice();
    // Opens the circuit page in the host's page widget: docked through Comm, or
    // made the page's child and kept at its size.
    void ShowEditor(void *applicationWindow, void *pageWindow);
    // Closes the page's windows; the circuit stays.
    void CloseEditor();
    // Around another project the hub tries: the die chosen on the page is noted,
    // and chosen again at the next page show when this project was read back.
    void HoldView();
    void ReleaseView(bool kept);
    // Outside the hub, at the page's first timer step: the LED types of
    // "multy_led.kvr" and the circuit of "AutoSave.txt" ("%NET"), both from the
    // current folder. A missing or unreadable file is reported; the auto-save is
    // only read over a circuit with nothing to lose.
    void StartStandAlone();
    TFormTest *Form() const;
    void RefreshLedTypes();

    // The canvas colours and the link dialog's geometry from the ini section
    // "Electric", and back (the file is made when missing).
    void ReadIni();
    bool WriteIni();

    int NChanges() const { return changes; }
    // The changes the last load made (a supply the file lacked, a die name
    // taken from the dice), counted in NChanges.
    int NReadChanges() const { return readChanges; }
    // The project file's circuit section line while the file lacks the
    // supply the open added (0 once a save wrote it): Check's words name it,
    // as the run's on that file do.
    int NoSupplyLine() const { return noSupplyLine; }
    // One edit of the user (not while counting is suspended).
    void IncChanges();
    // Edits counted for typing that was refused: they changed nothing saved.
    void TakeBackChanges(int n) {
        if (n > 0)
            changes = n < changes ? changes - n : 0;
    }

    ONet net;
    OLedLinc linc;
    OSettings canvas;
    DwSystem dw;
    electric::CircuitLibs libs;
    std::vector<std::u16string> ledTypes;
    // The host's settings file: beside the program, or in the user's config folder
    // when the program's folder cannot be written.
    std::string iniFile;
    // The link dialog's place and split; a negative top or left means centred.
    struct LinkGeometry {
        int top = -1, left = -1, width = 650, height = 300, split = 200;
    } linkGeometry;
    // Where the hub dumps the dice geometry for the die list.
    std::u16string diceFile;
    // The dice as Check's drive judgement last read them, while the die list
    // stays as the project file has it (DieTypeMismatch); dropped at each
    // Check's start and each read of a project.
    DwSystem diceAside;
    // The dice geometry: the hub's unless a caller hands another (not owned).
    DiceGeometrySource *diceSource = nullptr;
    DiceGeometrySource &Dice() { return diceSource ? *diceSource : hubDice; }
    // The Link button's check of the die list and the circuit's LEDs.
    LinkCheck CheckLinking();
    // The Link button reads the block list again unless a page show just did.
    bool dieListFresh = false;
    int suspended = 0;
    // The "Current" page's controls by name (warnings in "Warning" boxes).
    electric::ICOMPONENT registry{20, 5, 5, [this](const std::u16string &text) {
        libs.dialog.Exclamation(text, u"Warning");
    }};

  private:
    CircuitLoadCodes Load(const std::u16string &file, const std::u16string &section);
    // Only the built-in element, no dice and no edit: a read loses nothing.
    bool NothingToLose() const;
    // The run's full time and step as the project stored them.
    void TakeRunTimes();
    // The page after a load or New: the stored settings and the circuit shown,
    // the last project's curves gone.
    void ShowLoaded();
    // A new history holding the current circuit as its one state.
    void RestartHistory();

    int changes = 0;
    int readChanges = 0;
    int noSupplyLine = 0;
    // Block ids: the die noted by HoldView, and the one the next die list chooses (0 none).
    int heldDie = 0;
    int dieToChoose = 0;
    // The die list changed outside a page show: the next show fills the page's list.
    bool dieListToShow = false;
    HubDiceSource hubDice{libs.hub};
    QPointer<TFormTest> form;
};

// The library's module, made on the first call.
ElectricModule &Electric();

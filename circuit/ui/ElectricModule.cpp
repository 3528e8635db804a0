#include "circuit/ui/ElectricModule.h"

#include "circuit/CircuitFile.h"
#include "circuit/DieList.h"
#include "circuit/LedLinkingSection.h"
#include "circuit/ui/CurrentPage.h"
#include "circuit/ui/FormResults.h"
#include "circuit/ui/FormTest.h"
#include "circuit/ui/FormVariables.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// The dice dump lives beside the run's input file, in this process's own folder.
std::u16string DiceFileFor(const std::string &hostProgramPath) {
    const QString name = QFileInfo(QString::fromStdString(hostProgramPath)).completeBaseName() + ".in";
    return QFileInfo(QString::fromStdU16String(CircuitInputFile())).dir().filePath(name).toStdU16String();
}

std::string IniFileFor(const std::string &hostProgramPath) {
    const QFileInfo host(QString::fromStdString(hostProgramPath));
    const QString name = host.completeBaseName() + ".ini";
    const QString beside = host.dir().filePath(name);
    const std::string folder = host.absolutePath().toStdString();
    // An existing file beside a program that cannot write there is still read.
    if (platform::MayWriteBesidePrograms(folder) || (QFileInfo::exists(beside) && !platform::IsFolderWritable(folder)))
        return beside.toStdString();
    return platform::UserConfigFolder(host.completeBaseName().toStdString()) + name.toStdString();
}

const char *const IniSection = "Electric";

// Read, or the section is absent (a project without it keeps the defaults).
bool ReadOrAbsent(int code) { return code == 0 || code == 2; }

}  // namespace

ElectricModule::ElectricModule(const std::string &hostProgramPath)
    : iniFile(IniFileFor(hostProgramPath)), diceFile(DiceFileFor(hostProgramPath)) {
    libs.Bind(hostProgramPath);
    canvas.net = &net;
    canvas.linc = &linc;
    canvas.dialog = &libs.dialog;
    RestartHistory();
}

bool ElectricModule::LoadFromFile(const std::u16string &file, const std::u16string &section) {
    CircuitLoadCodes codes = Load(file, section);
    // A supply added to the circuit is saved next: the project is changed.
    changes = readChanges = codes.noSupplyLine > 0 ? 1 : 0;
    noSupplyLine = codes.noSupplyLine;
    // Said now, not when the page show makes the die list anew from the dice.
    if (codes.refusal.empty() && codes.linking == 0) {
        QFile project(QString::fromStdU16String(file));
        RefreshLedTypes();
        if (project.open(QIODevice::ReadOnly)) {
            const std::string text = project.readAll().toStdString();
            for (std::u16string &warning : DieLinesUnmatched(linc, codes.blockLines, text, ledTypes))
                codes.warnings.push_back(std::move(warning));
            // The die's name is taken now, whatever page shows, as the warning
            // says: the save writes it, so the project is changed.
            if (TakeDieNamesAsRead(linc, text) > 0) {
                ++changes;
                ++readChanges;
            }
        }
    }
    // The host gathers these boxes under the section's name.
    if (!codes.refusal.empty())
        libs.dialog.Stop(codes.refusal, u"Circuit");
    for (const std::u16string &warning : codes.warnings)
        libs.dialog.Exclamation(warning, u"Circuit");
    return codes.refusal.empty() && ReadOrAbsent(codes.circuit) && ReadOrAbsent(codes.linking);
}

bool ElectricModule::LoadCircuitOf(const std::u16string &file) {
    // Read once aside: a refused file must not cost the circuit on the page.
    ONet trialNet;
    OLedLinc trialLinc;
    if (const CircuitLoadCodes trial = LoadCircuitFile(trialNet, trialLinc, libs.rw, file, u"%Electric");
        trial.circuit != 0 || !trial.refusal.empty()) {
        libs.dialog.Stop(u"Failed to load the circuit from " + file + u"." +
                             (trial.refusal.empty() ? std::u16string() : u" " + trial.refusal),
                         u"Circuit");
        return false;
    }
    for (const std::u16string &warning : Load(file, u"%Electric").warnings)
        libs.dialog.Exclamation(warning, u"Circuit");
    IncChanges();
    return true;
}

CircuitLoadCodes ElectricModule::Load(const std::u16string &file, const std::u16string &section) {
    ++suspended;
    dieToChoose = 0;
    noSupplyLine = 0;
    const CircuitLoadCodes codes = canvas.LoadCircuit(libs.rw, file, section);
    // The loaded blocks are matched to the dice geometry at the next page show.
    dw.changeCount = -1;
    diceAside = DwSystem();
    dieListFresh = false;
    TakeRunTimes();
    if (form)
        ShowLoaded();
    --suspended;
    return codes;
}

bool ElectricModule::SaveToFile(const std::u16string &file, const std::u16string &section) {
    if (form)
        form->StorePages();
    linc.MaxTime = canvas.run.fullTimeMs;
    linc.TimeStep = canvas.run.timeStepMs;
    FollowDice();
    if (canvas.SaveCircuit(file, section) != 0)
        return false;
    // Messages now name the lines of the file as written, which holds the supply.
    noSupplyLine = 0;
    OLedLinc written;
    LinkingReadNotes notes;
    const int number = libs.rw.Open(file, u"r");
    RwSectionSource source(libs.rw, number);
    if (ReadLedLinking(written, source, u"%LedLinking", &notes) == 0 &&
        static_cast<int>(notes.blockLines.size()) == linc.Nblock())
        for (int i = 1; i <= linc.Nblock(); ++i)
            linc.Block(i).line = notes.blockLines[static_cast<std::size_t>(i - 1)];
    libs.rw.Close(number);
    return true;
}

void ElectricModule::Clear() {
    ++suspended;
    ClearCircuitDocument(net, linc);
    // An undo after New must not bring back the old project's circuit.
    RestartHistory();
    dw.changeCount = -1;
    diceAside = DwSystem();
    dieToChoose = 0;
    dieListFresh = false;
    TakeRunTimes();
    if (form)
        ShowLoaded();
    --suspended;
    changes = readChanges = noSupplyLine = 0;
}

void ElectricModule::ShowLoaded() {
    form->ShowSettings();
    form->RefreshCircuit();
    if (TForm1 *results = form->Results())
        results->Withdraw();
}

void ElectricModule::ShowEditor(void *applicationWindow, void *pageWindow) {
    libs.dialog.ownerWindow = applicationWindow;
    libs.dialog.SetHandleMain(applicationWindow);
    if (form)
        return;
    auto *page = static_cast<QWidget *>(pageWindow);
    form = new TFormTest(*this, page);
    form->setWindowFlags(page ? Qt::Widget : Qt::FramelessWindowHint);
    if (libs.comm.IsLoaded() && page)
        libs.comm.RegWindowAsParentFit(form.data(), page);
    else
        form->FitToHost();
    form->show();
    if (libs.comm.IsLoaded())
        libs.comm.RegWindowAsParent(form->Results(), form->Results()->Owner());
    _FormTest = form.data();
    // The window may go with its page: the variable must not outlive it.
    QObject::connect(form.data(), &QObject::destroyed, [] { _FormTest = nullptr; });
}

TFormTest *ElectricModule::Form() const { return form.data(); }

void ElectricModule::CloseEditor() {
    QFile::remove(QString::fromStdU16String(diceFile));
    if (!form)
        return;
    libs.comm.UnRegWindow(form.data());
    delete form.data();
}

void ElectricModule::HoldView() {
    const int position = form ? form->CurrentPage()->SelectedBlock() : 0;
    heldDie = position >= 1 && position <= linc.Nblock() ? linc.Block(position).id : 0;
}

void ElectricModule::ReleaseView(bool kept) {
    dieToChoose = kept ? heldDie : 0;
    heldDie = 0;
}

void ElectricModule::StartStandAlone() {
    if (libs.led.IsLoaded()) {
        // The LED library names its own failures.
        libs.led.LoadFromFile(u"multy_led.kvr", u"%LED");
        libs.led.OnShowPage();
    }
    const std::u16string autoSave = u"AutoSave.txt";
    if (NothingToLose()) {
        if (!QFileInfo::exists(QString::fromStdU16String(autoSave)))
            libs.dialog.Stop(u"File " + autoSave + u" not found.", u"Circuit");
        else if (const CircuitLoadCodes codes = Load(autoSave, u"%NET"); codes.circuit != 0 || !codes.refusal.empty())
            libs.dialog.Stop(u"Failed to load the circuit from " + autoSave + u"." +
                                 (codes.refusal.empty() ? std::u16string() : u" " + codes.refusal),
                             u"Circuit");
        changes = 0;
    }
    RefreshLedTypes();
}

bool ElectricModule::NothingToLose() const {
    return net.NContacts() <= 1 && net.NNodes() <= 2 && linc.Nblock() == 0 && changes == 0;
}

bool ElectricModule::OnShowPage() {
    RefreshLedTypes();
    const int shownCount = dw.changeCount;
    dieListFresh = RebuildDieList(dw, linc, Dice(), libs.comm, libs.dialog, diceFile);
    if (form && (dw.changeCount != shownCount || dieListToShow)) {
        form->FillDieList(linc.FindBlock(dieToChoose, 0, true));
        dieListToShow = false;
    }
    dieToChoose = 0;
    return dieListFresh;
}

void ElectricModule::FollowDice() {
    // A list as read stays as the file has it until the dice are edited (a
    // load leaves their count at 0) or the page is shown: a hand edit of it is
    // named at the open and kept by a save.
    if (dw.changeCount < 0 && Dice().NChanges() == 0)
        return;
    const int before = dw.changeCount;
    // A dump that cannot be read is said at the next page show.
    if (FollowDiceGeometry(dw, linc, Dice(), diceFile).empty() && dw.changeCount != before)
        dieListToShow = true;
}

LinkCheck ElectricModule::CheckLinking() {
    RefreshLedTypes();
    const LinkCheck check = CheckBeforeLinking(net, linc, Dice(), libs.dialog, diceFile, dieListFresh, ledTypes,
                                               LedIndexOf(libs.led));
    // A list that could not be read is tried again at the next click.
    dieListFresh = check != LinkCheck::ListFailed;
    return check;
}

void ElectricModule::ReadIni() {
    platform::IniFile ini(iniFile);
    const auto colour = [&](const char *key, std::uint32_t &value) {
        value = static_cast<std::uint32_t>(ini.ReadInteger(IniSection, key, static_cast<int>(value)));
    };
    colour("Line", canvas.lineColor);
    colour("Ground", canvas.backgroundColor);
    colour("Select", canvas.selectColor);
    colour("Node", canvas.hoverColor);
    colour("NdNum", canvas.nodeNumberColor);
    colour("CnNum", canvas.contactNumberColor);
    linkGeometry.top = ini.ReadInteger(IniSection, "LinkTop", linkGeometry.top);
    linkGeometry.left = ini.ReadInteger(IniSection, "LinkLeft", linkGeometry.left);
    linkGeometry.width = ini.ReadInteger(IniSection, "LinkWidth", linkGeometry.width);
    linkGeometry.height = ini.ReadInteger(IniSection, "LinkHeight", linkGeometry.height);
    linkGeometry.split = ini.ReadInteger(IniSection, "LinkSplit", linkGeometry.split);
}

bool ElectricModule::WriteIni() {
    platform::IniFile ini(iniFile);
    const auto colour = [&](const char *key, std::uint32_t value) {
        ini.WriteInteger(IniSection, key, static_cast<int>(value));
    };
    colour("Line", canvas.lineColor);
    colour("Ground", canvas.backgroundColor);
    colour("Select", canvas.selectColor);
    colour("Node", canvas.hoverColor);
    colour("NdNum", canvas.nodeNumberColor);
    colour("CnNum", canvas.contactNumberColor);
    ini.WriteInteger(IniSection, "LinkTop", linkGeometry.top);
    ini.WriteInteger(IniSection, "LinkLeft", linkGeometry.left);
    ini.WriteInteger(IniSection, "LinkWidth", linkGeometry.width);
    ini.WriteInteger(IniSection, "LinkHeight", linkGeometry.height);
    ini.WriteInteger(IniSection, "LinkSplit", linkGeometry.split);
    return ini.UpdateFile();
}

void ElectricModule::TakeRunTimes() {
    const RunSettings defaults;
    const auto positive = [](double t) { return t > 0 && std::isfinite(t); };
    canvas.run.fullTimeMs = positive(linc.MaxTime) ? linc.MaxTime : defaults.fullTimeMs;
    canvas.run.timeStepMs = positive(linc.TimeStep) ? linc.TimeStep : defaults.timeStepMs;
}

void ElectricModule::RefreshLedTypes() { ledTypes = LedTypeNames(libs.led); }

void ElectricModule::IncChanges() {
    if (suspended == 0)
        ++changes;
}

void ElectricModule::RestartHistory() {
    canvas.ClearHistory();
    canvas.SaveSnapshot();
    canvas.dirty = true;
    canvas.RenderCanvas();
}

ElectricModule &Electric() {
    static ElectricModule module(platform::ExecutablePath());
    return module;
}

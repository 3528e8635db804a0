/*
 * Holds the library's single phosphor set and media set and runs project load, save, clear, check
 * and the slab test on them, with or without editor pages. Edits reach the sets when an open page
 * stores its controls, which happens before a save, a check or the list of clear media. After a
 * load the open pages are told to show the new sets. A depth counter marks long work, during which
 * load, clear and closing are refused. Outside libraries are bound by the constructor or when
 * first needed.
 */
#include "phosphor/module/GlowmixModule.h"

#include "phosphor/module/ValueChecks.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Numerics.h"
#include "phosphor/services/Sectext.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// Made on first use, so a factory can be installed whatever the order in which static objects are
// initialised.
TEditorFactory &Factory() {
    static TEditorFactory factory;
    return factory;
}

// Not owned. A sink must be taken out before it is destroyed, since ReportTestProgress calls
// through this pointer.
TestProgressSink *testProgressSink = nullptr;

// The build date as yyyy-mm-dd, from the compiler's "Mmm dd yyyy".
std::u16string BuildDate() {
    static const char *const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char *date = __DATE__;
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(date, Months[i], 3) == 0)
            month = i + 1;
    // The compiler pads a one-digit day with a blank, so " 5" gives 0 * 10 + 5 = 5, which the
    // pattern prints as "05".
    const int day = (date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0');
    const int year = std::atoi(date + 7);
    return FormatPattern(u"%04i-%02i-%02i", {year, month, day});
}

}  // namespace

std::string HostFolder() { return platform::ExecutableFolder(); }

// Example: "/opt/lamp/Lamp.bin" splits into the folder "/opt/lamp/" and the program "Lamp", so
// "/opt/lamp/Lamp.ini" is proposed and SettingsFileLocation returns the place to use.
std::string EditorSettingsFile() {
    const std::string exe = platform::ExecutablePath();
    const std::size_t slash = exe.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    std::string program = exe.substr(folder.size());
    const std::size_t dot = program.find_last_of('.');
    // A dot in first place is no extension: ".lamp" stays whole instead of becoming empty.
    if (dot != std::string::npos && dot > 0)
        program.resize(dot);
    return platform::SettingsFileLocation(folder + program + ".ini", program);
}

TGlowmixModule::TGlowmixModule() {
    TLogMaster &log = ModuleLog();
    log.FillCatalog();
    log.onShow = ShowLogMessage;
    ModuleRandom();
    const std::string folder = HostFolder();
    ModuleDialogLib().Load(folder + "libDialog.so");
    ModuleFunctLib().Load(folder + "libFunctions.so");
    ModuleFunctLib().ResetNameCache();
    ModuleCommLib().Load(folder + "libComm.so");
}

TGlowmixModule::~TGlowmixModule() {
    // The editors go first, so that their destructors still run with the libraries bound; the
    // libraries then follow in the reverse of their loading order.
    phosphorEditor.reset();
    conversionEditor.reset();
    ModuleCommLib().Unload();
    ModuleFunctLib().ResetNameCache();
    ModuleFunctLib().Unload();
    ModuleDialogLib().Unload();
    ModuleLog().onShow = nullptr;
}

// If the constructor throws, the static stays unmade and the next call tries again.
TGlowmixModule &GlowmixModule() {
    static TGlowmixModule module;
    return module;
}

// Affects only editors made later; those already made stay in the module.
TEditorFactory SetEditorFactory(TEditorFactory factory) {
    TEditorFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

const char16_t *TGlowmixModule::Version() {
    // Copied into the same buffer, so that the text of the last call moves nowhere.
    const std::u16string text = u"Version=1;Date=" + BuildDate() + u";";
    versionText.assign(text);
    return versionText.c_str();
}

void TGlowmixModule::ShowEditor(int pageType, void *applicationWindow, void *parentWindow) {
    TDialogLib &dialog = ModuleDialogLib();
    dialog.ownerWindow = applicationWindow;
    dialog.SetHandleMain(applicationWindow);
    const bool phosphorPage = pageType == PhosphorPage;
    // A reference to the member itself, so that the reset and the assignment below replace the
    // stored editor.
    std::unique_ptr<TGlowmixEditor> &editor = phosphorPage ? phosphorEditor : conversionEditor;
    // A closed page is only hidden: it is shown again rather than made twice,
    // which would register its controls a second time. A page that went with the
    // host window it was docked in is made anew for the next one.
    if (editor && !editor->HasPage())
        editor.reset();
    if (!editor) {
        // Leaving here does not touch the open flags. A flag still set from a destroyed page does
        // no harm, because PhosphorEditor and ConversionEditor then return the empty pointer.
        if (!Factory())
            return;
        editor = Factory()(pageType);
        if (!editor)
            return;
    }
    if (phosphorPage) {
        // Only the step from closed to open binds libSectext.so and arms the start check; showing
        // an open page again skips both. CloseEditors unbinds the library, so the next opening has
        // to bind it again.
        if (!phosphorOpen) {
            firstShowPending = true;
            BindSectext(HostFolder() + "libSectext.so");
        }
        phosphorOpen = true;
    } else {
        conversionOpen = true;
    }
    // Comes after the open flag is set, so that a call back into the module while the page appears
    // already finds this editor.
    editor->ShowIn(applicationWindow, parentWindow);
}

void TGlowmixModule::OnShowPhosphorPage() {
    TGlowmixEditor *editor = PhosphorEditor();
    if (!editor)
        return;
    if (firstShowPending) {
        // Cleared before the messages, so that another page show arriving while one is on screen
        // does not report again.
        firstShowPending = false;
        const bool sectext = SectextIsBound();
        if (!sectext)
            ReportMessage("ER", u"#ER_LNF", u"libSectext.so", u"");
        // Called even when libSectext.so is missing, so that both load problems are reported
        // before the halt.
        const bool dialog = ModuleDialogLib().ReportLoadState();
        if (!sectext || !dialog)
            ModuleCommLib().Halt();
    }
    editor->OnShowPage();
}

void TGlowmixModule::OnLeavePhosphorPage() {
    if (TGlowmixEditor *editor = PhosphorEditor())
        editor->OnLeavePage();
}

void TGlowmixModule::ReloadFormulas() {
    if (TGlowmixEditor *editor = PhosphorEditor())
        editor->ReloadFormulas();
    if (TGlowmixEditor *editor = ConversionEditor())
        editor->ReloadFormulas();
}

bool TGlowmixModule::ReadSections(const char16_t *file, const char16_t *section) {
    // Every load starts from empty sets: the previous project's phosphors and
    // media must never pass into a project whose sections cannot be read (its
    // next save would write them there). The media name the phosphors, so they
    // are read only with them; phosphors that can be read stand without the media.
    phosphors = TPhosphorList();
    media.Reset();
    const int f = SectextOpen(file, u"r");
    if (f <= 0) {
        ReportMessage("ER", u"#ER_FOF", file, u"");
        return false;
    }
    // Reading goes into local sets, so a section that fails halfway leaves none of its items in
    // the module.
    TPhosphorList newPhosphors;
    TConversList newMedia;
    const bool phosphorsRead = newPhosphors.Read(f, section);
    // The && skips the media when the phosphors failed. If only the media fail, the result is
    // false but the phosphors are kept.
    const bool read = phosphorsRead && newMedia.Read(f, u"%Conversion");
    SectextClose(f);
    if (phosphorsRead)
        phosphors = std::move(newPhosphors);
    if (read)
        media = std::move(newMedia);
    return read;
}

bool TGlowmixModule::LoadFromFile(const char16_t *file, const char16_t *section) {
    // A load refused here leaves both sets as they were, unlike one that fails while reading.
    if (Busy())
        return false;
    const char16_t *f = file ? file : u"";
    const char16_t *s = section ? section : u"";
    TGlowmixEditor *editor = PhosphorEditor();
    if (editor) {
        // With the phosphor page open, libSectext.so was bound by ShowEditor; without it, the
        // other branch binds what the load needs.
        editor->BeginLoad();
    } else {
        const std::string folder = HostFolder();
        BindSectext(folder + "libSectext.so");
        // Loaded once: unloading and loading it again for every project would
        // also cycle the runtime libraries it brings in.
        TFunctLib &functions = ModuleFunctLib();
        if (!functions.IsLoaded() || !functions.FileName().Equals(u"libCurvebank.so")) {
            functions.Load(folder + "libCurvebank.so");
            // Names looked up in the library loaded before must not be served for the new one.
            functions.ResetNameCache();
        }
    }
    const bool ok = ReadSections(f, s);
    // Runs after a failed read too, so that the page shows what the sets now hold and not the old
    // project.
    if (editor)
        editor->EndLoad();
    if (TGlowmixEditor *conversion = ConversionEditor()) {
        conversion->BeginLoad();
        conversion->EndLoad();
    }
    return ok;
}

bool TGlowmixModule::SaveToFile(const char16_t *file, const char16_t *section) {
    // Edits still sitting in the controls must be in the sets before anything is written.
    if (TGlowmixEditor *editor = ConversionEditor())
        editor->StoreControls();
    if (TGlowmixEditor *editor = PhosphorEditor())
        editor->StoreControls();
    // Without the editors the sets are written all the same: the hub has already
    // replaced the file.
    if (!SectextIsBound())
        BindSectext(HostFolder() + "libSectext.so");
    const char16_t *f = file ? file : u"";
    const int handle = SectextOpen(f, u"a");
    if (handle <= 0) {
        ReportMessage("ER", u"#ER_FOF", f, u"");
        return false;
    }
    bool ok = phosphors.Write(handle, section ? section : u"");
    // Write stands left of the && so that the media are written even when the phosphors failed;
    // the close below is placed the same way, so the handle is closed in either case.
    ok = media.Write(handle, u"%Conversion") && ok;
    return SectextCloseChecked(handle) && ok;
}

// A page that is closed or was never opened adds nothing.
int TGlowmixModule::NChanges() const {
    int n = 0;
    if (TGlowmixEditor *editor = PhosphorEditor())
        n += editor->NChanges();
    if (TGlowmixEditor *editor = ConversionEditor())
        n += editor->NChanges();
    return n;
}

void TGlowmixModule::Clear() {
    if (Busy())
        return;
    // The pages drop their selections first, while the items they refer to still exist.
    if (TGlowmixEditor *editor = PhosphorEditor())
        editor->ClearPage();
    if (TGlowmixEditor *editor = ConversionEditor())
        editor->ClearPage();
    // A new project starts empty, so that saving it writes none of the old one.
    phosphors = TPhosphorList();
    media.Reset();
}

void TGlowmixModule::CloseEditors() {
    if (Busy())
        return;
    if (TGlowmixEditor *editor = ConversionEditor()) {
        editor->Close();
        // Only the flag changes: the editor object is kept, and ShowEditor can show it again.
        conversionOpen = false;
    }
    if (TGlowmixEditor *editor = PhosphorEditor()) {
        editor->Close();
        phosphorOpen = false;
        SectextUnbind();
    }
}

const char16_t *TGlowmixModule::ListConversion() { return media.NameList(); }

const char16_t *TGlowmixModule::ListClearConversion() {
    // A concentration typed but not yet stored can decide whether a medium converts, so the
    // controls are stored before the media are judged.
    if (TGlowmixEditor *editor = ConversionEditor())
        editor->StoreControls();
    if (TGlowmixEditor *editor = PhosphorEditor())
        editor->StoreControls();
    clearMedia.clear();
    for (const platform::HeldMedium &medium : media.Held(phosphors))
        if (medium.content != platform::MediumContent::Converting)
            clearMedia += platform::MediumContentCode(medium.content) + medium.name + u";";
    return clearMedia.c_str();
}

bool TGlowmixModule::CheckData() {
    if (TGlowmixEditor *editor = ConversionEditor())
        editor->StoreControls();
    if (TGlowmixEditor *editor = PhosphorEditor())
        editor->StoreControls();
    // A phosphor no medium lists is read by no run: its faults are said, not refused.
    std::vector<std::u16string> unused;
    // A refusal hides the warnings: they are shown only when the check passes, joined one per
    // line, and the result is still true.
    const std::u16string refusal = CheckSets(phosphors, media, &unused);
    if (refusal.empty()) {
        std::u16string said;
        for (const std::u16string &warning : unused)
            said += (said.empty() ? u"" : u"\n") + (u"Warning: " + warning);
        if (!said.empty())
            ModuleDialogLib().Exclamation(said.c_str(), u"Phosphor");
        return true;
    }
    ModuleDialogLib().Exclamation(refusal.c_str(), u"Phosphor");
    return false;
}

// Only the outermost call acts. With two nested scopes the depth goes 1, 2, 1, 0, and the pages
// are disabled at the first step and enabled at the last.
void TGlowmixModule::BeginBusy() {
    if (busyDepth++ > 0)
        return;
    ModuleCommLib().BeginCounts();
    for (TGlowmixEditor *editor : {PhosphorEditor(), ConversionEditor()})
        if (editor)
            editor->SetBusy(true);
}

void TGlowmixModule::EndBusy() {
    // A surplus call at depth 0 is ignored, so the counter cannot turn negative.
    if (busyDepth == 0 || --busyDepth > 0)
        return;
    for (TGlowmixEditor *editor : {PhosphorEditor(), ConversionEditor()})
        if (editor)
            editor->SetBusy(false);
    ModuleCommLib().EndCounts();
}

// The steps build on each other: marks, compiled functions, prepared media, tables, run. The first
// one that fails ends the test, and its stage tells the caller which message it got. The used
// marks stay as set here on return.
TGlowmixModule::MediumTest TGlowmixModule::TestMedium(int index, const TestProgress &progress,
                                                      const char16_t *dateText, const char16_t *timeText) {
    if (index < 0 || index >= media.Count())
        return {MediumTest::Failed, u"Invalid medium index."};
    for (int i = 0; i < media.Count(); ++i)
        media.Item(i).used = i == index;
    ModuleFunctLib().Compile();
    // Stays at 300 when the settings hold no "Temp".
    double temperature = 300;
    media.settings.GetParamDouble(u"Temp", temperature);
    if (!media.Prepare(phosphors))
        return {MediumTest::NotPrepared, u"Failed to initialize phosphors for conversion medium."};
    std::u16string error;
    if (!media.BuildTables(temperature, phosphors, error))
        return {MediumTest::NotBuilt, error};
    TConvers &medium = media.Item(index);
    TrandomSource random(ModuleRandom());
    std::u16string result;
    try {
        result = medium.RunTest(media.settings, progress, random);
    } catch (const std::exception &) {
        // Long enough to count as a failure below, so an exception reaches the caller as a
        // message.
        result = u"Exception.";
    }
    medium.resultLine.SetParam(u"Date", dateText ? dateText : u"");
    medium.resultLine.SetParam(u"Time", timeText ? timeText : u"");
    // A result of zero or one character counts as success; anything longer is the error text to
    // show. The date and time are already written by then, for a failed run as well.
    if (result.size() >= 2)
        return {MediumTest::Failed, result};
    return {MediumTest::Done, u""};
}

TestProgressSink *SetTestProgressSink(TestProgressSink *sink) {
    TestProgressSink *previous = testProgressSink;
    testProgressSink = sink;
    return previous;
}

// True lets the test go on. The sink is tested first, so a missing one gives false without a call.
bool ReportTestProgress(int percent) { return testProgressSink && testProgressSink->Report(percent); }

void ShowLogMessage(int type, const std::u16string &text) {
    TDialogLib &dialog = ModuleDialogLib();
    if (type == LogTypeError)
        dialog.Stop(text.c_str(), u"Phosphor");
    else if (type == LogTypeWarning)
        dialog.Exclamation(text.c_str(), u"Phosphor");
}

#include "project_hub/Hub.h"

#include "project_hub/EditorEntries.h"
#include "project_hub/PageNotice.h"
#include "project_hub/ProjectFile.h"
#include "project_hub/Texts.h"
#include "platform/Utf16.h"

#include <cstdio>
#include <filesystem>

namespace hub {

// The libraries' parts of the project file, in the order of the file.
const Hub::ProjectPart Hub::fileOrder[NParts] = {
    {Geometry, "Gm", u"%Geometry"},     {Functions, "Fn", u"%Functions"},
    {Materials, "Mt", u"%Materials"},   {Rotashape, "Gm", u"%ActiveGeometry"},
    {Led, "Ld", u"%LED"},               {Glowmix, "Lm", u"%Glowmix"},
    {Electric, "El", u"%Electric"},     {Solver, "Rt", u"%Solver"}};

// Clearing and counting take the solver before the circuit.
const Hub::ProjectPart Hub::clearOrder[NParts] = {
    fileOrder[0], fileOrder[1], fileOrder[2], fileOrder[3],
    fileOrder[4], fileOrder[5], fileOrder[7], fileOrder[6]};

namespace {

std::string Utf8(const std::u16string &text) { return platform::Utf16ToUtf8(text); }

// How a failed save leaves the target.
std::string LeftAsItWas(const std::string &path) {
    std::error_code error;
    return std::filesystem::exists(path, error) ? " " + path + " is unchanged."
                                                : " " + path + " was not written.";
}

}  // namespace

Hub::Hub(std::string folder_) : folder(std::move(folder_)) {
    static const char *const names[NLibraries] = {"Geometry", "Rotashape", "Functions", "Curvebank",
                                                  "Materials", "LED", "Glowmix", "Electric",
                                                  "Solver", "Comm", "Dialog"};
    for (const char *name : names)
        libraries.push_back(std::make_unique<EditorLibrary>(folder, name));
}

Hub::~Hub() = default;

EditorLibrary &Hub::Library(LibraryId id) { return *libraries[id]; }

template <typename Fn>
bool Hub::ShowEditor(LibraryId id, const char *entry, void *applicationWindow, void *pageWindow) {
    if (auto fn = Library(id).Entry<Fn>(entry)) {
        fn(applicationWindow, pageWindow);
        return true;
    }
    ShowPageNotice(pageWindow, Library(id).MissingText(entry));
    return false;
}

void Hub::Message(const std::string &text) {
    const std::u16string text16 = platform::Utf8ToUtf16(text);
    if (auto fn = Library(Dialog).Entry<DlgStopFn>("DlgStop"))
        fn(hostWindow, text16.c_str(), MainCaptionText);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

std::u16string Hub::OpenPage(int pageType, void *applicationWindow, void *pageWindow) {
    AttachHost(applicationWindow);
    switch (pageType) {
    case 1:
    case 2: {
        const LibraryId id = pageType == 1 ? Geometry : Rotashape;
        if (auto fn = Library(id).Entry<GmOpenGeometryEditorFn>("GmOpenGeometryEditor")) {
            if (pageType == 1)
                fn(applicationWindow, pageWindow, 1, u"libBlocktune.so", u"mm", 5, 5, 4, u"Geometry");
            else
                fn(applicationWindow, pageWindow, 0, u"libBlockpeek.so", u"um", 1000, 1000, 3,
                   u"Rotashape");
        } else {
            ShowPageNotice(pageWindow, Library(id).MissingText("GmOpenGeometryEditor"));
        }
        return pageType == 1 ? u"Lamp" : u"Dice";
    }
    case 4:
        ShowEditor<MtShowMaterialsEditorFn>(Materials, "MtShowMaterialsEditor", applicationWindow, pageWindow);
        return u"Materials";
    case 6:
        ShowEditor<LdShowEditorFn>(Led, "LdShowEditor", applicationWindow, pageWindow);
        return u"LED Characteristics";
    case 7:
        ShowEditor<LmShowPhosphorFn>(Glowmix, "LmShowPhosphor", applicationWindow, pageWindow);
        return u"Phosphor";
    case 8:
        ShowEditor<LmShowConversionFn>(Glowmix, "LmShowConversion", applicationWindow, pageWindow);
        return u"Conversion";
    case 9:
        ShowEditor<ElShowEditorFn>(Electric, "ElShowEditor", applicationWindow, pageWindow);
        return u"Circuit";
    case 10:
        if (ShowEditor<RtShowQuiroFn>(Solver, "RtShowQuiro", applicationWindow, pageWindow))
            Call<RtGetHandleFn>(Solver, "RtGetHandle");
        return u"Solver";
    default:
        return u"";
    }
}

void Hub::OnShowPage(int pageType) {
    switch (pageType) {
    case 1: Call<GmOnShowPageFn>(Geometry, "GmOnShowPage"); break;
    case 2: Call<GmOnShowPageLedFn>(Rotashape, "GmOnShowPageLed"); break;
    case 4: Call<MtOnShowPageFn>(Materials, "MtOnShowPage"); break;
    case 6: Call<LdOnShowPageFn>(Led, "LdOnShowPage"); break;
    case 7: Call<LmOnShowPhosphorPageFn>(Glowmix, "LmOnShowPhosphorPage"); break;
    case 8: Call<LmOnShowConversionPageFn>(Glowmix, "LmOnShowConversionPage"); break;
    case 9: Call<ElOnShowPageFn>(Electric, "ElOnShowPage"); break;
    case 10: Call<RtOnShowPageFn>(Solver, "RtOnShowPage"); break;
    default: break;
    }
    if (lastShownPage == 6 && pageType != 6)
        Call<LdOnLeavePageFn>(Led, "LdOnLeavePage");
    if (lastShownPage == 7 && pageType != 7)
        Call<LmOnLeavePhosphorPageFn>(Glowmix, "LmOnLeavePhosphorPage");
    if (lastShownPage == 8 && pageType != 8)
        Call<LmOnLeaveConversionPageFn>(Glowmix, "LmOnLeaveConversionPage");
    lastShownPage = pageType;
}

void Hub::CloseAllPages() {
    Call<FnCloseFuncEditorFn>(Functions, "FnCloseFuncEditor");
    Call<GmCloseGeometryEditorFn>(Geometry, "GmCloseGeometryEditor");
    Call<MtCloseMaterialsEditorFn>(Materials, "MtCloseMaterialsEditor");
    Call<GmCloseGeometryEditorFn>(Rotashape, "GmCloseGeometryEditor");
    Call<LdCloseEditorFn>(Led, "LdCloseEditor");
    Call<LmCloseEditorsFn>(Glowmix, "LmCloseEditors");
    Call<RtCloseFn>(Solver, "RtClose");
    Call<ElCloseEditorFn>(Electric, "ElCloseEditor");
}

const std::vector<std::string> &Hub::SectionNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const ProjectPart &part : fileOrder)
            list.push_back(Utf8(part.section));
        return list;
    }();
    return names;
}

void Hub::CreateNew() {
    Call<GmMakeNewGeometryFn>(Geometry, "GmMakeNewGeometry");
    Call<FnClearFn>(Functions, "FnClear");
    Call<MtClearFn>(Materials, "MtClear");
    Call<GmMakeNewGeometryFn>(Rotashape, "GmMakeNewGeometry");
    Call<LdClearFn>(Led, "LdClear");
    Call<LmClearFn>(Glowmix, "LmClear");
    Call<RtClearFn>(Solver, "RtClear");
    Call<ElClearFn>(Electric, "ElClear");
    carriedSections.clear();
    savedNChanges = GetNChanges();
}

bool Hub::LoadFromFile(const std::u16string &file) {
    const std::string path = Utf8(file);
    std::string text;
    if (!ReadProjectFile(path, SectionNames(), &text)) {
        Message(path + " is not a project file.");
        return false;
    }
    carriedSections.clear();
    for (const ProjectPart &part : fileOrder) {
        EditorLibrary &library = Library(part.library);
        if (!library.Entry<FileSectionFn>((std::string(part.prefix) + "SaveToFile").c_str()))
            carriedSections[Utf8(part.section)] = SectionStretch(text, Utf8(part.section), SectionNames());
        // A library that fails on its section reports it itself; the others still load.
        if (auto load = library.Entry<FileSectionFn>((std::string(part.prefix) + "LoadFromFile").c_str()))
            load(file.c_str(), part.section);
    }
    savedNChanges = GetNChanges();
    return true;
}

bool Hub::SaveToFile(const std::u16string &file) {
    const int nChanges = GetNChanges();
    const std::string path = Utf8(file);
    std::string error;
    TemporaryFile temporary;
    if (!temporary.Create(path, &error)) {
        Message(error + LeftAsItWas(path));
        return false;
    }
    const std::u16string temporary16 = platform::Utf8ToUtf16(temporary.Path());
    for (const ProjectPart &part : fileOrder) {
        EditorLibrary &library = Library(part.library);
        auto save = library.Entry<FileSectionFn>((std::string(part.prefix) + "SaveToFile").c_str());
        if (!save) {
            const auto carried = carriedSections.find(Utf8(part.section));
            if (carried != carriedSections.end() && !temporary.Append(carried->second, &error)) {
                Message(error + LeftAsItWas(path));
                return false;
            }
            continue;
        }
        if (save(temporary16.c_str(), part.section) != 1) {
            Message(library.FileName() + " failed to save its sections." + LeftAsItWas(path));
            return false;
        }
    }
    if (!temporary.Commit(&error)) {
        Message(error + LeftAsItWas(path));
        return false;
    }
    savedNChanges = nChanges;
    return true;
}

int Hub::GetNChanges() {
    int sum = 0;
    for (const ProjectPart &part : clearOrder)
        if (auto count = Library(part.library).Entry<CountFn>((std::string(part.prefix) + "GetNChanges").c_str()))
            sum += count();
    return sum;
}

bool Hub::CheckData() {
    auto lamp = Library(Geometry).Entry<GmCheckDataFn>("GmCheckData");
    if (lamp && lamp() == 0)
        return false;
    auto dice = Library(Rotashape).Entry<GmCheckDataFn>("GmCheckData");
    if (dice && dice() == 0)
        return false;
    auto phosphors = Library(Glowmix).Entry<LmCheckDataFn>("LmCheckData");
    return !phosphors || phosphors() != 0;
}

int Hub::GetNChangesActiveGeometry() {
    auto count = Library(Rotashape).Entry<GmGetNChangesFn>("GmGetNChanges");
    return count ? count() : 0;
}

bool Hub::SaveActiveGeometry(const std::u16string &file) {
    auto save = Library(Rotashape).Entry<GmSaveToFileFn>("GmSaveToFile");
    return save && save(file.c_str(), u"%ActiveGeometry") == 1;
}

bool Hub::SaveFunctAndLED(const std::u16string &file) {
    auto functions = Library(Functions).Entry<FnSaveToFileFn>("FnSaveToFile");
    const bool functionsSaved = functions && functions(file.c_str(), u"%Functions") == 1;
    auto led = Library(Led).Entry<LdSaveToFileFn>("LdSaveToFile");
    const bool ledSaved = led && led(file.c_str(), u"%LED") == 1;
    return functionsSaved && ledSaved;
}

void Hub::MakeMainMenu() {
    // Group text, then its variables; declared in this order in both libraries.
    static const char16_t *const groups[][2] = {
        {u"2;Materials", u"x;y;T;"}, {u"0;Wavelength", u"wl;T;"},  {u"3;Diagram", u"fi;g;"},
        {u"4;Diagram", u"fi;wl;"},   {u"5;Temperature", u"T;"},     {u"6;Distribution", u"r;"},
        {u"1;Characteristic", u"I;T;"}, {u"7;Spectrum", u"wl;T;I;"}};
    Call<FnStorePrjFileExtFn>(Functions, "FnStorePrjFileExt", u"*.kvr");
    for (LibraryId id : {Curvebank, Functions})
        for (const auto &group : groups)
            Call<FnAddGroupFn>(id, "FnAddGroup", group[0], group[1]);
    Call<CmAddMenuItemFn>(Comm, "CmAddMenuItem", u"Tools;Functions", u"Ctrl+F");
}

void Hub::OnMainMenuClick(void *applicationWindow, const std::u16string &itemPath) {
    if (itemPath != u"Tools;Functions")
        return;
    Call<FnShowFuncEditorModalFn>(Functions, "FnShowFuncEditorModal", applicationWindow);
    Call<LmReloadFormulasFn>(Glowmix, "LmReloadFormulas");
    Call<LdReloadFormulasFn>(Led, "LdReloadFormulas");
}

}  // namespace hub

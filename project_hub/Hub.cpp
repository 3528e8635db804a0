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

void Hub::Notify(LibraryId id, const char *entry) {
    if (auto fn = Library(id).Entry<NotifyFn>(entry))
        fn();
}

bool Hub::ShowEditor(LibraryId id, const char *entry, void *applicationWindow, void *pageWindow) {
    if (auto fn = Library(id).Entry<ShowEditorFn>(entry)) {
        fn(applicationWindow, pageWindow);
        return true;
    }
    ShowPageNotice(pageWindow, Library(id).MissingText(entry));
    return false;
}

void Hub::Message(const std::string &text) {
    const std::u16string text16 = platform::Utf8ToUtf16(text);
    if (auto fn = Library(Dialog).Entry<MessageBoxFn>("DlgStop"))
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
        if (auto fn = Library(id).Entry<OpenGeometryEditorFn>("GmOpenGeometryEditor")) {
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
        ShowEditor(Materials, "MtShowMaterialsEditor", applicationWindow, pageWindow);
        return u"Materials";
    case 6:
        ShowEditor(Led, "LdShowEditor", applicationWindow, pageWindow);
        return u"LED Characteristics";
    case 7:
        ShowEditor(Glowmix, "LmShowPhosphor", applicationWindow, pageWindow);
        return u"Phosphor";
    case 8:
        ShowEditor(Glowmix, "LmShowConversion", applicationWindow, pageWindow);
        return u"Conversion";
    case 9:
        ShowEditor(Electric, "ElShowEditor", applicationWindow, pageWindow);
        return u"Circuit";
    case 10:
        if (ShowEditor(Solver, "RtShowQuiro", applicationWindow, pageWindow))
            if (auto fn = Library(Solver).Entry<HandleFn>("RtGetHandle"))
                fn();
        return u"Solver";
    default:
        return u"";
    }
}

void Hub::OnShowPage(int pageType) {
    switch (pageType) {
    case 1: Notify(Geometry, "GmOnShowPage"); break;
    case 2: Notify(Rotashape, "GmOnShowPageLed"); break;
    case 4: Notify(Materials, "MtOnShowPage"); break;
    case 6: Notify(Led, "LdOnShowPage"); break;
    case 7: Notify(Glowmix, "LmOnShowPhosphorPage"); break;
    case 8: Notify(Glowmix, "LmOnShowConversionPage"); break;
    case 9: Notify(Electric, "ElOnShowPage"); break;
    case 10: Notify(Solver, "RtOnShowPage"); break;
    default: break;
    }
    if (lastShownPage == 6 && pageType != 6)
        Notify(Led, "LdOnLeavePage");
    if (lastShownPage == 7 && pageType != 7)
        Notify(Glowmix, "LmOnLeavePhosphorPage");
    if (lastShownPage == 8 && pageType != 8)
        Notify(Glowmix, "LmOnLeaveConversionPage");
    lastShownPage = pageType;
}

void Hub::CloseAllPages() {
    Notify(Functions, "FnCloseFuncEditor");
    Notify(Geometry, "GmCloseGeometryEditor");
    Notify(Materials, "MtCloseMaterialsEditor");
    Notify(Rotashape, "GmCloseGeometryEditor");
    Notify(Led, "LdCloseEditor");
    Notify(Glowmix, "LmCloseEditors");
    Notify(Solver, "RtClose");
    Notify(Electric, "ElCloseEditor");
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
    for (const ProjectPart &part : clearOrder)
        Notify(part.library, part.library == Geometry || part.library == Rotashape
                                 ? "GmMakeNewGeometry"
                                 : (std::string(part.prefix) + "Clear").c_str());
    carriedSections.clear();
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
    return true;
}

bool Hub::SaveToFile(const std::u16string &file) {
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
    auto lamp = Library(Geometry).Entry<CountFn>("GmCheckData");
    if (lamp && lamp() == 0)
        return false;
    auto dice = Library(Rotashape).Entry<CountFn>("GmCheckData");
    return !dice || dice() != 0;
}

int Hub::GetNChangesActiveGeometry() {
    auto count = Library(Rotashape).Entry<CountFn>("GmGetNChanges");
    return count ? count() : 0;
}

bool Hub::SaveActiveGeometry(const std::u16string &file) {
    auto save = Library(Rotashape).Entry<FileSectionFn>("GmSaveToFile");
    return save && save(file.c_str(), u"%ActiveGeometry") == 1;
}

bool Hub::SaveFunctAndLED(const std::u16string &file) {
    auto functions = Library(Functions).Entry<FileSectionFn>("FnSaveToFile");
    const bool functionsSaved = functions && functions(file.c_str(), u"%Functions") == 1;
    auto led = Library(Led).Entry<FileSectionFn>("LdSaveToFile");
    const bool ledSaved = led && led(file.c_str(), u"%LED") == 1;
    return functionsSaved && ledSaved;
}

void Hub::MakeMainMenu() {
    // Group text, then its variables; declared in this order in both libraries.
    static const char16_t *const groups[][2] = {
        {u"2;Materials", u"x;y;T;"}, {u"0;Wavelength", u"wl;T;"},  {u"3;Diagram", u"fi;g;"},
        {u"4;Diagram", u"fi;wl;"},   {u"5;Temperature", u"T;"},     {u"6;Distribution", u"r;"},
        {u"1;Characteristic", u"I;T;"}, {u"7;Spectrum", u"wl;T;I;"}};
    if (auto store = Library(Functions).Entry<StoreTextFn>("FnStorePrjFileExt"))
        store(u"*.kvr");
    for (LibraryId id : {Curvebank, Functions})
        if (auto add = Library(id).Entry<AddGroupFn>("FnAddGroup"))
            for (const auto &group : groups)
                add(group[0], group[1]);
    if (auto add = Library(Comm).Entry<AddMenuItemFn>("CmAddMenuItem"))
        add(u"Tools;Functions", u"Ctrl+F");
}

void Hub::OnMainMenuClick(void *applicationWindow, const std::u16string &itemPath) {
    if (itemPath != u"Tools;Functions")
        return;
    if (auto show = Library(Functions).Entry<ShowModalFn>("FnShowFuncEditorModal"))
        show(applicationWindow);
    Notify(Glowmix, "LmReloadFormulas");
    Notify(Led, "LdReloadFormulas");
}

}  // namespace hub

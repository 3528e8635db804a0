#include "project_hub/Hub.h"

#include "project_hub/EditorEntries.h"
#include "project_hub/PageNotice.h"
#include "project_hub/ProjectFile.h"
#include "project_hub/Texts.h"
#include "project_hub/WaitingEdits.h"
#include "platform/SafeFile.h"
#include "platform/SectionText.h"
#include "platform/Utf16.h"
#include "solver/model/DiceDrive.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace hub {

// The libraries' parts of the project file, in the order of the file.
const Hub::ProjectPart Hub::fileOrder[NParts] = {
    {Geometry, "Gm", u"%Geometry", nullptr, true},        {Functions, "Fn", u"%Functions", nullptr, false},
    {Materials, "Mt", u"%Materials", nullptr, false},     {Rotashape, "Gm", u"%ActiveGeometry", nullptr, true},
    {Led, "Ld", u"%LED", nullptr, false},                 {Glowmix, "Lm", u"%Glowmix", u"%Conversion", false},
    {Electric, "El", u"%Electric", u"%LedLinking", false}, {Solver, "Rt", u"%Solver", nullptr, false}};

// Clearing and counting take the solver before the circuit.
const Hub::ProjectPart Hub::clearOrder[NParts] = {
    fileOrder[0], fileOrder[1], fileOrder[2], fileOrder[3],
    fileOrder[4], fileOrder[5], fileOrder[7], fileOrder[6]};

namespace {

std::string Utf8(const std::u16string &text) { return platform::Utf16ToUtf8(text); }

// What a geometry library appends after its drawing, in this order.
const char *const SolverSections[] = {"%GRIDS", "%BLOCKS", "%BLOCKSPARAMETERS", "%BOUNDSPARAMETERS"};

// Every section a library writes ends in this line: a file whose last section
// lacks it was cut.
const char *const SectionEnd = "%END";

bool EndsWith(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

const char *OpenElsewhereText =
    " is open in another casedeck. Save the project under another name (File > Save As).";

// The texts of a library's gathered boxes, or why there are none.
std::string JoinedBoxes(const std::vector<LibraryBox> &boxes) {
    std::string text;
    for (const LibraryBox &box : boxes)
        text += (text.empty() ? "" : " ") + box.text;
    return text.empty() ? "the section could not be read." : text;
}

// A line of a library's box without the run log's kind word: the box is the kind.
std::string WithoutLogKind(const std::string &line) {
    for (const char *kind : {"Error: ", "Warning: "})
        if (line.rfind(kind, 0) == 0)
            return line.substr(std::string(kind).size());
    return line;
}

// Where a whole section name first stands in a line; npos when nowhere.
std::size_t SectionNamedAt(const std::string &line, const std::string &section) {
    for (std::size_t at = line.find(section); at != std::string::npos; at = line.find(section, at + 1)) {
        const std::size_t end = at + section.size();
        if (end == line.size() || !std::isalnum(static_cast<unsigned char>(line[end])))
            return at;
    }
    return std::string::npos;
}

// A part's boxes, each line under the section it names first of the part's
// own and the one after it ("\n%Glowmix: ...\n%Conversion: ..."); a line that
// names neither stays under the part's own. Without boxes, `none` under it.
std::string BoxesBySection(const std::vector<LibraryBox> &boxes, const std::string &section,
                           const std::string &trailer, const std::string &none = "the section could not be read.") {
    std::string own, after;
    for (const LibraryBox &box : boxes)
        for (std::size_t at = 0; at < box.text.size();) {
            std::size_t end = box.text.find('\n', at);
            if (end == std::string::npos)
                end = box.text.size();
            const std::string line = WithoutLogKind(box.text.substr(at, end - at));
            at = end + 1;
            if (line.find_first_not_of(" \r") == std::string::npos)
                continue;
            const std::size_t ownAt = SectionNamedAt(line, section);
            const std::size_t afterAt = trailer.empty() ? std::string::npos : SectionNamedAt(line, trailer);
            std::string &to = afterAt < ownAt ? after : own;
            to += (to.empty() ? "" : " ") + line;
        }
    if (own.empty() && after.empty())
        own = none;
    return (own.empty() ? "" : "\n" + section + ": " + own) + (after.empty() ? "" : "\n" + trailer + ": " + after);
}

// A section carried over from the opened file, appended to the save's
// temporary: a failure names the section and the disk's cause, never the
// temporary's name.
bool AppendCarried(const std::string &path, const std::string &section, const std::string &bytes,
                   std::string *error) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
    out.close();
    if (!out) {
        const std::string cause = platform::WriteFailureCause(path);
        *error = section + " could not be carried over" + (cause.empty() ? "." : ": " + cause + ".");
    }
    return bool(out);
}

// Collects the one-button boxes the libraries show while it lives, through the
// Dialog library; without it, or without its gathering entry, the boxes show.
class GatheredBoxes {
  public:
    explicit GatheredBoxes(EditorLibrary &dialog) : set(dialog.Entry<DlgSetGatherFn>("DlgSetGather")) {
        if (set)
            set(&GatheredBoxes::Gather, this);
    }
    ~GatheredBoxes() {
        if (set)
            set(nullptr, nullptr);
    }
    GatheredBoxes(const GatheredBoxes &) = delete;
    GatheredBoxes &operator=(const GatheredBoxes &) = delete;
    std::vector<LibraryBox> Take() { return std::move(boxes); }

  private:
    static std::int32_t Gather(void *context, const char16_t *, const char16_t *text, const char16_t *caption) {
        static_cast<GatheredBoxes *>(context)->boxes.push_back({Utf8(caption), Utf8(text)});
        return DlgResultOk;
    }
    DlgSetGatherFn set;
    std::vector<LibraryBox> boxes;
};

// The solver names of the materials a drawing section lists ("Material#1='Chip'
// 'Chip' 255 '' ''": user name, then solver name), in its order.
std::vector<std::string> DrawingMaterials(const std::string &section) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while ((at = section.find("\nMaterial#", at)) != std::string::npos) {
        ++at;
        const std::size_t end = std::min(section.find('\n', at), section.size());
        std::size_t quote = section.find('=', at);
        // The second text between apostrophes of the line.
        for (int i = 0; i < 3 && quote < end; ++i)
            quote = section.find('\'', quote + 1);
        const std::size_t close = quote < end ? section.find('\'', quote + 1) : std::string::npos;
        if (close < end && close > quote + 1)
            names.push_back(section.substr(quote + 1, close - quote - 1));
    }
    return names;
}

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

bool Hub::Ask(const std::string &text, bool warning) {
    const std::u16string text16 = platform::Utf8ToUtf16(text);
    auto ask = warning ? Library(Dialog).Entry<DlgYesNoExclamationFn>("DlgYesNoExclamation")
                       : Library(Dialog).Entry<DlgYesNoFn>("DlgYesNo");
    if (!ask)
        ask = Library(Dialog).Entry<DlgYesNoFn>("DlgYesNo");
    if (ask)
        return ask(hostWindow, text16.c_str(), MainCaptionText) == DlgResultYes;
    // Nobody to answer: the safe choice, which changes nothing.
    std::fprintf(stderr, "%s\n", text.c_str());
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
    // The host ends: nothing edits the project any more, and its lock file goes.
    // A host window made after it starts from no project of its.
    lock.Release();
    hostWindow = nullptr;
    projectPath.clear();
    projectPrint = FileFingerprint();
    readOnly = newNameNeeded = changedUncounted = false;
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

void Hub::ClearLibraries() {
    Call<GmMakeNewGeometryFn>(Geometry, "GmMakeNewGeometry");
    Call<FnClearFn>(Functions, "FnClear");
    Call<MtClearFn>(Materials, "MtClear");
    Call<GmMakeNewGeometryFn>(Rotashape, "GmMakeNewGeometry");
    Call<LdClearFn>(Led, "LdClear");
    Call<LmClearFn>(Glowmix, "LmClear");
    Call<RtClearFn>(Solver, "RtClear");
    Call<ElClearFn>(Electric, "ElClear");
    carriedSections.clear();
    linesBetween.clear();
}

void Hub::CreateNew() {
    ClearLibraries();
    lock.Release();
    projectPath.clear();
    projectPrint = FileFingerprint();
    readOnly = newNameNeeded = changedUncounted = false;
    savedNChanges = GetNChanges();
}

std::vector<Hub::PartRead> Hub::ReadParts(const std::u16string &file, std::string &text) {
    // Nothing of the project shown before may survive into this one, whatever
    // the libraries make of their sections.
    ClearLibraries();
    linesBetween = LinesBetweenSections(text);
    // Lines after the last "%END" are the user's, not a section cut short.
    if (!linesBetween.empty() && !linesBetween.back().after.empty() && EndsWith(text, linesBetween.back().bytes))
        text.resize(text.size() - linesBetween.back().bytes.size());
    std::vector<PartRead> parts;
    for (const ProjectPart &part : fileOrder) {
        const std::string section = Utf8(part.section);
        const std::string stretch = SectionStretch(text, section, SectionNames());
        // The section after it belongs to it wherever it stands in the file.
        PartRead read{&part, !stretch.empty(), !part.trailer || HoldsLine(text, Utf8(part.trailer)), true, false,
                      {}, {}, {}};
        if (read.present && part.solverSections)
            for (const char *name : SolverSections)
                if (!HoldsLine(stretch, name))
                    read.absent.push_back(name);
        // Only the part the file ends with can be cut; the section it ends in is
        // the last of its own, its trailer's and the solver's lines.
        if (read.present && EndsWith(text, stretch) && LastLine(stretch) != SectionEnd) {
            std::vector<std::string> names{section};
            if (part.trailer)
                names.push_back(Utf8(part.trailer));
            if (part.solverSections)
                names.insert(names.end(), std::begin(SolverSections), std::end(SolverSections));
            read.cutIn = LastLineOf(stretch, names);
        }
        EditorLibrary &library = Library(part.library);
        if (!library.Entry<FileSectionFn>((std::string(part.prefix) + "SaveToFile").c_str()))
            carriedSections[section] = stretch;
        if (auto load = library.Entry<FileSectionFn>((std::string(part.prefix) + "LoadFromFile").c_str())) {
            GatheredBoxes boxes(Library(Dialog));
            const int result = load(file.c_str(), part.section);
            read.read = result == 1;
            read.blocked = result < 0;
            read.boxes = boxes.Take();
        }
        parts.push_back(std::move(read));
    }
    return parts;
}

std::string Hub::BoxesOf(const PartRead &part) {
    return BoxesBySection(part.boxes, Utf8(part.part->section), part.part->trailer ? Utf8(part.part->trailer) : "");
}

std::string Hub::IncompleteText(const PartRead &part) {
    if (!part.cutIn.empty())
        return part.cutIn == Utf8(part.part->section) ? "the file ends inside this section."
                                                      : "the file ends inside its " + part.cutIn + " section.";
    if (!part.trailerPresent)
        return platform::TrailerMissingText(Utf8(part.part->trailer));
    if (part.absent.empty())
        return "";
    std::string names;
    for (std::size_t i = 0; i < part.absent.size(); ++i)
        names += (i == 0 ? "" : i + 1 == part.absent.size() ? " and " : ", ") + part.absent[i];
    return "its " + names + (part.absent.size() == 1 ? " section is" : " sections are") + " not in the file.";
}

void Hub::ClearLibrary(LibraryId id) {
    switch (id) {
    case Geometry:
    case Rotashape: Call<GmMakeNewGeometryFn>(id, "GmMakeNewGeometry"); break;
    case Functions: Call<FnClearFn>(id, "FnClear"); break;
    case Materials: Call<MtClearFn>(id, "MtClear"); break;
    case Led: Call<LdClearFn>(id, "LdClear"); break;
    case Glowmix: Call<LmClearFn>(id, "LmClear"); break;
    case Solver: Call<RtClearFn>(id, "RtClear"); break;
    case Electric: Call<ElClearFn>(id, "ElClear"); break;
    default: break;
    }
}

bool Hub::Changed() {
    const int n = GetNChanges();
    return changedUncounted || n != (savedNChanges >= 0 ? savedNChanges : firstNChanges);
}

void Hub::RestoreFrom(const std::string &file) {
    if (file.empty()) {
        ClearLibraries();
        return;
    }
    std::string text;
    if (!ReadProjectFile(file, SectionNames(), &text))
        text.clear();
    std::string problems;
    for (const PartRead &part : ReadParts(platform::Utf8ToUtf16(file), text))
        if (part.present && !part.read)
            problems += BoxesOf(part);
    if (!problems.empty())
        Message("The previous project could not be restored completely:" + problems);
}

void Hub::HoldPages() {
    Call<MtHoldViewFn>(Materials, "MtHoldView");
    Call<LdHoldViewFn>(Led, "LdHoldView");
    Call<ElHoldViewFn>(Electric, "ElHoldView");
    // The Solver page's run and project file: the copy kept aside is no project of its.
    Call<RtHoldRunFn>(Solver, "RtHoldRun");
    // The grids the project file holds: a save asks before it leaves one out.
    Call<GmHoldFileFn>(Geometry, "GmHoldFile");
    Call<GmHoldFileFn>(Rotashape, "GmHoldFile");
}

void Hub::ReleasePages(bool kept) {
    Call<MtReleaseViewFn>(Materials, "MtReleaseView", kept ? 1 : 0);
    Call<LdReleaseViewFn>(Led, "LdReleaseView", kept ? 1 : 0);
    Call<ElReleaseViewFn>(Electric, "ElReleaseView", kept ? 1 : 0);
    Call<RtReleaseRunFn>(Solver, "RtReleaseRun", kept ? 1 : 0);
    Call<GmReleaseFileFn>(Geometry, "GmReleaseFile", kept ? 1 : 0);
    Call<GmReleaseFileFn>(Rotashape, "GmReleaseFile", kept ? 1 : 0);
}

// A section line whose name differs from a part's only in case is not read;
// the save writes it back as the lines between the sections.
constexpr const char *OtherCaseKept = " Its text is not read, and Save keeps it as it is.";

bool Hub::LoadFromFile(const std::u16string &file) {
    const std::string path = Utf8(file);
    std::string text;
    if (!ReadProjectFile(path, SectionNames(), &text)) {
        Message(path + " is not a project file.");
        return false;
    }
    // A cut inside a name line leaves the start of a section the file does not hold.
    text.resize(EndBeforeCutLine(text, SectionEnd));
    // The editors would read one copy and the run another; a save keeps one.
    if (const std::string repeated = platform::RepeatedSection(text); !repeated.empty()) {
        Message(path + " cannot be opened: " + repeated);
        return false;
    }
    const FileFingerprint print = FileFingerprint::Of(path);
    const std::string canonical = CanonicalPath(path);

    // Another casedeck holding the file would overwrite this one's saves.
    const bool ownLock = lock.Held() && lock.Path() == canonical;
    ProjectLock newLock;
    bool openReadOnly = false;
    if (!ownLock && newLock.Acquire(canonical) == ProjectLock::Result::HeldElsewhere) {
        if (!Ask(path + " is open in another casedeck.\n\nOpen it read-only? Its changes can then be "
                 "saved only under another name.",
                 false))
            return false;
        openReadOnly = true;
    }

    // What the pages show now, so that it can come back when the user keeps it:
    // nothing for a new project, the project file itself while it is what the
    // pages show, else a copy.
    const bool previousChanged = Changed();
    // The pages keep what they show until it is known which project stays.
    HoldPages();
    TemporaryFile keptCopy;
    std::string restoreFile = projectPath;
    if (previousChanged ||
        (!projectPath.empty() && !FileFingerprint::Of(projectPath).SameAs(projectPrint))) {
        std::error_code ignored;
        const std::string target = (std::filesystem::temp_directory_path(ignored) /
                                    ("casedeck-previous-" + std::to_string(::getpid()) + ".kvr"))
                                       .string();
        std::string error;
        bool kept = false;
        std::vector<LibraryBox> shown;
        {
            GatheredBoxes boxes(Library(Dialog));
            kept = keptCopy.Create(target, &error) && WriteParts(keptCopy.Path(), &error);
            shown = boxes.Take();
        }
        if (!kept) {
            Message(error + (shown.empty() ? std::string() : " " + JoinedBoxes(shown)) +
                    " The open project could not be kept aside, so " + path + " was not opened.");
            ReleasePages(true);
            return false;
        }
        restoreFile = keptCopy.Path();
    }

    // The lines after the last "%END" are cut from `text` as the user's notes:
    // a section line among them is searched for in another case only when the
    // file does not hold the section itself.
    const std::string whole = text;
    const std::vector<PartRead> parts = ReadParts(file, text);
    const auto otherCaseCause = [&whole, &text](const std::string &name) {
        if (std::string cause = platform::SectionNameInOtherCase(text, name); !cause.empty() ||
            platform::FindSectionLine(text, name) != std::string_view::npos)
            return cause;
        return platform::SectionNameInOtherCase(whole, name, std::string_view(whole).substr(text.size()));
    };
    std::string failed, missing, notes, blocked, leftOut, otherCase;
    // Parts a library took though the file ends inside them: what it holds may be
    // cut short, so it is opened empty as the others that failed.
    std::vector<LibraryId> partial;
    // Parts whose own section is whole but whose section after it is cut or not
    // in the file: the library reads its own section alone.
    std::vector<std::pair<const ProjectPart *, std::string>> ownOnly;
    for (const PartRead &part : parts) {
        const std::string section = Utf8(part.part->section);
        if (part.present && !part.blocked && part.part->trailer &&
            (!part.trailerPresent || part.cutIn == Utf8(part.part->trailer))) {
            const std::string stretch = SectionStretch(text, section, SectionNames());
            const std::string own = stretch.substr(0, LineStart(stretch, Utf8(part.part->trailer)));
            if (LastLine(own) == SectionEnd)
                ownOnly.emplace_back(part.part, own);
        }
        // Kept between the sections, unread: said on every open, not only the first.
        // So are the sections read with this one: the one after it, anywhere in
        // the file, and a drawing's own, within its stretch. One held only in
        // another case, as the part's own, is named by its line alone, as
        // beamrun names it, and not also as missing: `judged` is the part
        // without it.
        PartRead judged = part;
        if (part.present) {
            const std::string_view own = platform::SectionStretch(text, section);
            std::vector<std::pair<std::string, std::string_view>> readWith{{section, text}};
            if (part.part->trailer)
                readWith.emplace_back(Utf8(part.part->trailer), text);
            if (part.part->solverSections)
                for (const char *name : SolverSections)
                    readWith.emplace_back(name, own);
            for (const auto &[name, within] : readWith)
                if (const std::string cause = within.data() == text.data() && within.size() == text.size() ? otherCaseCause(name)
                                              : platform::SectionNameInOtherCase(text, name, within);
                    !cause.empty()) {
                    const bool held = platform::FindSectionLine(within, name) != std::string_view::npos;
                    (held ? otherCase : failed) += "\n" + name + ": " + cause + OtherCaseKept;
                    if (held)
                        continue;
                    if (part.part->trailer && name == Utf8(part.part->trailer))
                        judged.trailerPresent = true;
                    std::erase(judged.absent, name);
                }
        }
        if (!part.present) {
            if (const std::string cause = otherCaseCause(section); !cause.empty())
                failed += "\n" + section + ": " + cause + OtherCaseKept;
            else
                missing += (missing.empty() ? "" : ", ") + section;
            // The section after it is read only with it: in the file, it is left out, not missing.
            if (part.part->trailer && HoldsLine(text, Utf8(part.part->trailer)))
                leftOut += "\n" + Utf8(part.part->trailer) + " is read only with " + section + ": it is left out.";
            else if (part.part->trailer)
                missing += ", " + Utf8(part.part->trailer);
            continue;
        }
        if (!judged.trailerPresent)
            missing += (missing.empty() ? "" : ", ") + Utf8(part.part->trailer);
        const std::string incomplete = IncompleteText(judged);
        if (part.blocked)
            blocked += BoxesOf(part);
        else if (!part.read) {
            // A library that says nothing failed most likely for what the file
            // lacks. Where the section after its own is not there, that is
            // said with the section it goes with, as beamrun says it, after
            // what the library said of its own section.
            std::string said = BoxesOf(part);
            if (part.boxes.empty() && !incomplete.empty())
                said = "\n" + section + ": " + incomplete;
            else if (!part.trailerPresent)
                said = said.substr(0, said.find("\n" + Utf8(part.part->trailer) + ": ")) +
                       (incomplete.empty() ? "" : "\n" + section + ": " + incomplete);
            failed += said;
            // The section after it is read only with it: a damaged own section
            // leaves it out, and the box says so as for a missing one.
            if (part.part->trailer && HoldsLine(text, Utf8(part.part->trailer)) && said.rfind("\n" + section + ": ", 0) == 0)
                leftOut += "\n" + Utf8(part.part->trailer) + " is read only with " + section + ": it is left out.";
        } else if (!incomplete.empty()) {
            failed += "\n" + section + ": " + incomplete;
            // The solver's sections are made anew from the drawing: it stays.
            const bool solverSectionCut = std::find(std::begin(SolverSections), std::end(SolverSections),
                                                    part.cutIn) != std::end(SolverSections);
            const bool readAlone = !ownOnly.empty() && ownOnly.back().first == part.part;
            if (solverSectionCut || (part.cutIn.empty() && judged.trailerPresent) || readAlone)
                continue;
            partial.push_back(part.part->library);
        } else if (!part.boxes.empty())
            notes += BoxesOf(part);
    }
    // A part that could not be read here says nothing of the file: it is not opened, not called damaged.
    if (!blocked.empty()) {
        Message(path + " was not opened: parts of it could not be read here:" + blocked);
        RestoreFrom(restoreFile);
        savedNChanges = GetNChanges();
        changedUncounted = previousChanged;
        ReleasePages(true);
        return false;
    }
    // Every save writes every part: a file without one was cut short (most
    // likely between two parts) or not written whole, so what is left of the
    // project is not the project.
    const bool damaged = !failed.empty() || !missing.empty();
    // A drawing read whole keeps its blocks' materials (the dice's: LED types)
    // also when the part that lists them is gone: by name, without properties,
    // rather than dropped from every block at the next show of its page.
    std::vector<KeptNames> kept;
    {
        const auto partOf = [&parts](LibraryId id) -> const PartRead & {
            return *std::find_if(parts.begin(), parts.end(), [id](const PartRead &p) { return p.part->library == id; });
        };
        const auto cleared = [&partial](LibraryId id) {
            return std::find(partial.begin(), partial.end(), id) != partial.end();
        };
        for (const auto &[drawingId, listId] : {std::pair{Geometry, Materials}, std::pair{Rotashape, Led}}) {
            const PartRead &drawing = partOf(drawingId), &list = partOf(listId);
            const char *load = listId == Materials ? "MtLoadFromFile" : "LdLoadFromFile";
            if (drawing.present && drawing.read && !cleared(drawingId) &&
                (!list.present || !list.read || cleared(listId)) && Library(listId).Entry<FileSectionFn>(load))
                if (auto names = DrawingMaterials(SectionStretch(text, Utf8(drawing.part->section), SectionNames()));
                    !names.empty())
                    kept.push_back({listId, std::move(names)});
        }
    }
    if (damaged) {
        std::string question = "Parts of " + path + " could not be read:" + failed;
        if (!missing.empty())
            question += "\nNot in the file: " + missing + ".";
        question += leftOut + otherCase;
        for (const KeptNames &k : kept) {
            std::string names;
            for (const std::string &name : k.names)
                names += (names.empty() ? "" : ", ") + name;
            question += k.library == Materials
                            ? "\nThe lamp drawing's materials are kept by name, without their properties: "
                            : "\nThe dice drawing's LED types are kept by name, without their characteristics: ";
            question += names + ".";
        }
        question += "\n\nOpen the rest of the project with these parts empty? It must then be saved "
                    "under a new name.\nNo keeps " +
                    (projectPath.empty() ? std::string("the open project") : projectPath) + " as it was.";
        if (!Ask(question, true)) {
            RestoreFrom(restoreFile);
            savedNChanges = GetNChanges();
            changedUncounted = previousChanged;
            ReleasePages(true);
            return false;
        }
    } else if (!notes.empty() || !otherCase.empty()) {
        Message(path + ":" + notes + otherCase);
    }

    for (LibraryId id : partial)
        ClearLibrary(id);
    for (const auto &[part, own] : ownOnly)
        ReadOwnSection(*part, own);
    for (const KeptNames &k : kept)
        KeepNames(k);
    ReleasePages(false);
    if (!ownLock)
        lock = std::move(newLock);
    projectPath = canonical;
    projectPrint = print;
    readOnly = openReadOnly;
    newNameNeeded = changedUncounted = damaged;
    // What a library added to the file's content on reading it is the next save's.
    savedNChanges = GetNChanges() - NReadChanges();
    return true;
}

void Hub::KeepNames(const KeptNames &kept) {
    const bool materials = kept.library == Materials;
    auto load = Library(kept.library).Entry<FileSectionFn>(materials ? "MtLoadFromFile" : "LdLoadFromFile");
    if (!load)
        return;
    // The libraries read sections from files only: one of bare names.
    const std::string count = std::to_string(kept.names.size());
    std::string section = materials ? "%Materials\n1 " + count + "\n" : "%LED\nVersion=4;\nN=" + count + ";\n";
    for (const std::string &name : kept.names)
        section += materials ? "NAME=" + name + ";\n" : "#LED\nName=" + name + ";\n\n#Ivpc\nN=0;IsOk=N;\n#END\n";
    section += "%END\n";
    std::error_code ignored;
    const std::string target = (std::filesystem::temp_directory_path(ignored) /
                                ("casedeck-names-" + std::to_string(::getpid()) + ".kvr"))
                                   .string();
    TemporaryFile file;
    std::string error;
    std::vector<LibraryBox> shown;
    bool loaded = false;
    const std::u16string name16 = materials ? u"%Materials" : u"%LED";
    if (file.Create(target, &error) && file.Append(section, &error)) {
        GatheredBoxes boxes(Library(Dialog));
        loaded = load(platform::Utf8ToUtf16(file.Path()).c_str(), name16.c_str()) == 1;
        shown = boxes.Take();
    }
    if (!loaded)
        Message("The names of " + Utf8(name16) + " could not be kept: " + (error.empty() ? JoinedBoxes(shown) : error));
}

void Hub::ReadOwnSection(const ProjectPart &part, const std::string &own) {
    ClearLibrary(part.library);
    const std::string prefix = part.prefix;
    auto load = Library(part.library).Entry<FileSectionFn>((prefix + "LoadFromFile").c_str());
    auto save = Library(part.library).Entry<FileSectionFn>((prefix + "SaveToFile").c_str());
    if (!load || !save)
        return;
    // The libraries read sections from files only, and some take their own
    // section only with the one after it: the section alone, followed by that
    // one as the emptied library writes it.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ignored);
    const std::string id = std::to_string(::getpid());
    TemporaryFile empty, file;
    std::string error;
    bool ok = false;
    {
        // What the library says here was said in the question.
        GatheredBoxes boxes(Library(Dialog));
        ok = empty.Create((folder / ("casedeck-empty-" + id + ".kvr")).string(), &error) &&
             save(platform::Utf8ToUtf16(empty.Path()).c_str(), part.section) == 1;
        std::string written;
        ok = ok && ReadProjectFile(empty.Path(), {Utf8(part.section)}, &written);
        const std::size_t trailer = ok ? LineStart(written, Utf8(part.trailer)) : std::string::npos;
        ok = ok && file.Create((folder / ("casedeck-section-" + id + ".kvr")).string(), &error) &&
             file.Append(own + (own.back() == '\n' ? "" : "\n") +
                             (trailer == std::string::npos ? std::string() : written.substr(trailer)),
                         &error);
        ok = ok && load(platform::Utf8ToUtf16(file.Path()).c_str(), part.section) == 1;
    }
    if (!ok) {
        ClearLibrary(part.library);
        Message(Utf8(part.section) + " could not be kept" + (error.empty() ? "." : ": " + error));
    }
}

bool Hub::WriteParts(const std::string &path, std::string *error) {
    const std::u16string path16 = platform::Utf8ToUtf16(path);
    for (const ProjectPart &part : fileOrder) {
        EditorLibrary &library = Library(part.library);
        auto save = library.Entry<FileSectionFn>((std::string(part.prefix) + "SaveToFile").c_str());
        if (!save) {
            const auto carried = carriedSections.find(Utf8(part.section));
            if (carried != carriedSections.end() && !AppendCarried(path, carried->first, carried->second, error))
                return false;
            continue;
        }
        if (save(path16.c_str(), part.section) != 1) {
            // The libraries answer yes or no: the file and its disk tell why.
            const std::string cause = platform::WriteFailureCause(path);
            *error = library.FileName() + " failed to save its sections" + (cause.empty() ? "." : ": " + cause + ".");
            return false;
        }
    }
    return PutBackLinesBetween(path, error);
}

bool Hub::PutBackLinesBetween(const std::string &path, std::string *error) {
    if (linesBetween.empty())
        return true;
    // path is the save's own temporary: written anew whole.
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        text = bytes.str();
        if (!in.is_open() || in.bad()) {
            *error = "The lines between the project's sections could not be read back.";
            return false;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << WithLinesBetween(text, linesBetween);
    out.close();
    if (!out) {
        const std::string cause = platform::WriteFailureCause(path);
        *error = "The lines between the project's sections could not be written" +
                 (cause.empty() ? std::string(".") : ": " + cause + ".");
        return false;
    }
    return true;
}

bool Hub::SaveToFile(const std::u16string &file) {
    const std::string path = Utf8(file);
    // A link stays a link, also one that leads nowhere yet: the file it names is written.
    const std::string target = WriteTarget(path);
    const std::string canonical = CanonicalPath(target);
    const bool sameFile = !projectPath.empty() && canonical == projectPath;
    // Also for the open project once its lock was let go (all pages closed), and
    // for one opened read-only: the other casedeck may have let it go since.
    const bool ownLock = lock.Held() && lock.Path() == canonical;
    ProjectLock newLock;
    if (!ownLock && newLock.Acquire(canonical) == ProjectLock::Result::HeldElsewhere) {
        Message(path + OpenElsewhereText);
        return false;
    }
    if (sameFile) {
        const FileFingerprint now = FileFingerprint::Of(path);
        if (newNameNeeded) {
            if (!Ask(path + " could not be read completely when it was opened: replacing it loses the "
                            "parts that could not be read.\n\nReplace it with the project as it is now?",
                     true))
                return false;
        } else if (now.exists && !now.SameAs(projectPrint)) {
            if (!Ask(path + " was changed on disk since this project was opened or last saved, by "
                            "another program or another casedeck.\n\nReplace it with this project?",
                     true))
                return false;
        }
    }

    // A file made read-only stays as it is, whoever saves.
    if (const std::string cause = ReadOnlyCause(target); !cause.empty()) {
        Message("Can not write file " + path + ": " + cause + "." + LeftAsItWas(path));
        return false;
    }
    // Asked before anything is written: a Cancel leaves the file as it is.
    if (!AgreeToLostGrids())
        return false;
    std::string error;
    platform::SafeFile saved;
    if (!saved.Open(target))
        error = saved.Error();
    else if (!WriteParts(saved.TemporaryPath(), &error))
        saved.Cancel();
    else if (!saved.Commit())
        error = saved.Error();
    if (!error.empty()) {
        Message(error + LeftAsItWas(path));
        return false;
    }
    if (!ownLock)
        lock = std::move(newLock);
    projectPath = canonical;
    projectPrint = FileFingerprint::Of(path);
    readOnly = newNameNeeded = changedUncounted = false;
    // Counted after the libraries wrote: a library may take back edits it refused
    // while writing, and what it wrote is what is saved.
    savedNChanges = GetNChanges();
    return true;
}

bool Hub::AgreeToLostGrids() {
    std::u16string question;
    for (LibraryId id : {Geometry, Rotashape}) {
        auto lost = Library(id).Entry<GmGetGridsLostBySaveFn>("GmGetGridsLostBySave");
        const char16_t *text = lost ? lost() : nullptr;
        if (text && *text)
            question += (question.empty() ? u"" : u"\n\n") + std::u16string(text, platform::Utf16Length(text));
    }
    if (question.empty())
        return true;
    // The host's box says Save and Cancel; Dialog's says Yes and No.
    SaveQuestionEvent ask(QString::fromStdU16String(question));
    if (hostWindow)
        QCoreApplication::sendEvent(static_cast<QWidget *>(hostWindow), &ask);
    return ask.answered ? ask.save : Ask(Utf8(question), true);
}

int Hub::ProjectState() const {
    return (readOnly ? ReadOnlyFlag : 0) | (newNameNeeded ? NewNameFlag : 0) |
           (changedUncounted ? ChangedFlag : 0);
}

int Hub::GetNChanges() {
    int sum = 0;
    for (const ProjectPart &part : clearOrder)
        if (auto count = Library(part.library).Entry<CountFn>((std::string(part.prefix) + "GetNChanges").c_str()))
            sum += count();
    if (firstNChanges < 0)
        firstNChanges = sum;
    return sum;
}

int Hub::NReadChanges() {
    int sum = 0;
    for (const ProjectPart &part : clearOrder)
        if (auto count = Library(part.library).Entry<CountFn>((std::string(part.prefix) + "GetNReadChanges").c_str()))
            sum += count();
    return sum;
}

bool Hub::CheckData() {
    // Each drawing's judgements below read one copy written as a save writes
    // it, made at the first and dropped however Check ends.
    struct CheckCopies {
        Hub &hub;
        explicit CheckCopies(Hub &hub) : hub(hub) {
            for (LibraryId id : {Geometry, Rotashape}) hub.Call<GmHoldCheckCopyFn>(id, "GmHoldCheckCopy");
        }
        ~CheckCopies() {
            for (LibraryId id : {Geometry, Rotashape}) hub.Call<GmReleaseCheckCopyFn>(id, "GmReleaseCheckCopy");
        }
    } copies(*this);
    auto lamp = Library(Geometry).Entry<GmCheckDataFn>("GmCheckData");
    if (lamp && lamp() == 0)
        return false;
    // The dice's outline must lie on the circle of the lamp's heterostructure,
    // as the run takes it; the Dice page alone does not know that radius.
    auto radius = Library(Geometry).Entry<GmGetHeterostructureRadiusFn>("GmGetHeterostructureRadius");
    auto setRadius = Library(Rotashape).Entry<GmSetHeterostructureRadiusFn>("GmSetHeterostructureRadius");
    if (radius && setRadius)
        setRadius(radius());
    auto dice = Library(Rotashape).Entry<GmCheckDataFn>("GmCheckData");
    const bool diceHold = !dice || dice() != 0;
    if (setRadius)
        setRadius(0);
    if (!diceHold)
        return false;
    // The dice drawn against the die list the save writes, as the run reads both.
    auto linking = Library(Electric).Entry<ElGetLinkingRefusalFn>("ElGetLinkingRefusal");
    if (const char16_t *text = linking ? linking() : nullptr; text && *text) {
        Message(Utf8(std::u16string(text, platform::Utf16Length(text))));
        return false;
    }
    // Only what the run uses stops it: the dice and the diodes of the driving
    // circuit name their LED types, the lamp's blocks their materials. In the
    // run's order, so that both say the same warnings before the same
    // refusal: the LED types first.
    auto leds = Library(Led).Entry<LdCheckDataFn>("LdCheckData");
    if (leds && leds(Library(Rotashape).Entry<GmIsMaterialUsedFn>("GmIsMaterialUsed"),
                     Library(Electric).Entry<ElGetLedTypeDiodeFn>("ElGetLedTypeDiode")) == 0)
        return false;
    auto materials = Library(Materials).Entry<MtCheckDataFn>("MtCheckData");
    if (materials && materials(Library(Geometry).Entry<GmIsMaterialUsedFn>("GmIsMaterialUsed")) == 0)
        return false;
    auto phosphors = Library(Glowmix).Entry<LmCheckDataFn>("LmCheckData");
    if (phosphors && phosphors() == 0)
        return false;
    // Last, as the run sets up its far field after reading all the rest: the
    // lamp as its grids lie, against the radius the Solver page's settings hold.
    // A run that stops before (a block without a grid, a drive that makes no
    // light) is told by the note after Check, so the far field is not judged:
    // the lamp is not known until it is meshed, and the run says the grid first.
    if (RunStopsBeforeFarField())
        return true;
    auto lampSize = Library(Geometry).Entry<GmGetLampSizeFn>("GmGetLampSize");
    auto farField = Library(Solver).Entry<RtGetFarFieldRefusalFn>("RtGetFarFieldRefusal");
    if (const double size = lampSize && farField ? lampSize() : -1; size >= 0) {
        const char16_t *text = farField(size);
        if (text && *text) {
            Message(Utf8(std::u16string(text, platform::Utf16Length(text))));
            return false;
        }
    }
    return true;
}

bool Hub::RunStopsBeforeFarField() {
    // Both asked on every road, while Check holds its copies: Check's status
    // after asks them again and then reads the dice as Check read them.
    const bool noGrid = !BlocksWithoutGridNote().empty();
    const std::u16string drive = DriveRefusal();
    // A drive left unchecked is no refusal: the run goes on to its far field.
    return noGrid || (!drive.empty() && std::u16string_view(drive).rfind(DriveNotCheckedStart, 0) != 0);
}

std::u16string Hub::DriveRefusal() {
    auto drive = Library(Electric).Entry<ElGetDriveRefusalFn>("ElGetDriveRefusal");
    const char16_t *text = drive ? drive() : nullptr;
    return text ? std::u16string(text, platform::Utf16Length(text)) : std::u16string();
}

std::u16string Hub::RunRefusalNote() {
    std::u16string note = BlocksWithoutGridNote();
    if (const std::u16string drive = DriveRefusal(); !drive.empty())
        note += (note.empty() ? u"" : u" ") + drive;
    return note;
}

std::u16string Hub::BlocksWithoutGridNote() {
    std::u16string note;
    const std::pair<LibraryId, std::u16string> drawings[] = {{Geometry, u"lamp"}, {Rotashape, u"dice"}};
    for (const auto &[id, drawing] : drawings) {
        auto blocks = Library(id).Entry<GmGetBlocksWithoutGridFn>("GmGetBlocksWithoutGrid");
        const char16_t *text = blocks ? blocks() : nullptr;
        if (!text || !*text)
            continue;
        std::u16string list(text, platform::Utf16Length(text));
        int count = 1;
        for (std::size_t at = list.find(u'\n'); at != std::u16string::npos; at = list.find(u'\n', at)) {
            list.replace(at, 1, u", ");
            ++count;
        }
        // As the run says it.
        note += (note.empty() ? u"" : u" ") + (u"Grid in " + platform::Utf8ToUtf16(std::to_string(count)) +
                                               (count == 1 ? u" block" : u" blocks") + u" not found: " + list +
                                               (count == 1 ? u". Mesh it" : u". Mesh them") +
                                               u" on the Grids page of the " + drawing + u" geometry.");
    }
    return note;
}

std::u16string Hub::PendingEdit(bool *asks) {
    std::u16string stored, applied;
    const auto add = [](std::u16string &to, const char16_t *line) {
        if (line && *line)
            to += (to.empty() ? u"" : u"\n") + std::u16string(line);
    };
    for (const ProjectPart &part : fileOrder) {
        const std::string entry = std::string(part.prefix) + "GetPendingEdit";
        if (auto pending = Library(part.library).Entry<PendingEditFn>(entry.c_str())) {
            std::int32_t waitsForApply = 0;
            const char16_t *line = pending(&waitsForApply);
            add(waitsForApply ? applied : stored, line);
        }
    }
    *asks = !applied.empty();
    return *asks ? applied : stored;
}

void Hub::SettlePendingEdit(bool apply) {
    for (const ProjectPart &part : fileOrder) {
        const std::string entry = std::string(part.prefix) + "SettlePendingEdit";
        Call<SettleEditFn>(part.library, entry.c_str(), apply ? 1 : 0);
    }
}

int Hub::GetNChangesActiveGeometry() {
    auto count = Library(Rotashape).Entry<GmGetNChangesFn>("GmGetNChanges");
    return count ? count() : 0;
}

bool Hub::SaveActiveGeometry(const std::u16string &file) {
    auto save = Library(Rotashape).Entry<GmSaveToFileFn>("GmSaveToFile");
    // A dump for the Circuit page or Check is no save of the project: the
    // grids the project file holds stay as they were.
    Call<GmHoldFileFn>(Rotashape, "GmHoldFile");
    const bool saved = save && save(file.c_str(), u"%ActiveGeometry") == 1;
    Call<GmReleaseFileFn>(Rotashape, "GmReleaseFile", 1);
    return saved;
}

int Hub::ActiveGeometryCheckCopy(std::u16string &text) {
    text.clear();
    auto copy = Library(Rotashape).Entry<GmGetCheckCopyFileFn>("GmGetCheckCopyFile");
    const char16_t *said = nullptr;
    const int held = copy ? copy(&said) : -1;
    if (said) text.assign(said, platform::Utf16Length(said));
    return held;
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

// The start of a solver job: the outside libraries, the project's sections read
// into the solver model, the dice grid placed on the heterostructure and tied to
// the dice, the heat bounds, the module options, the optics and the materials;
// and the checks of dice and circuit that every run makes first.

#include "solver/run/Solver.h"

#include "circuit/CircuitSectionText.h"
#include "circuit/WText.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/SectionReader.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/services/Wstring.h"
#include "platform/BlockMaterial.h"
#include "platform/DiceDrawing.h"
#include "platform/DieLink.h"
#include "platform/SectionText.h"
#include "platform/SharedLibrary.h"
#include "platform/TextCursor.h"
#include "platform/Utf16.h"
#include "solver/model/PhosphorReaders.h"
#include "solver/model/SolverCatalog.h"
#include "solver/model/SolverUtils.h"
#include "solver/model/UserFunctions.h"
#include "solver/rays/Optics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

namespace {

std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

std::string Narrow(const std::u16string &text) { return platform::Utf16ToUtf8(text); }

// The folder of the host path (up to its last "/"; a path without one is taken
// whole as the folder), then "/" and the file name.
std::string HostFolderFile(const std::string &fileName, const std::u16string &hostPath) {
    const std::string host = Narrow(hostPath);
    const std::size_t slash = host.rfind('/');
    return (slash == std::string::npos ? host : host.substr(0, slash)) + "/" + fileName;
}

// The leading number of a parameter value ("," read as "."), 0 when absent.
double ParamNumber(const TParameter &record, const std::u16string &key) {
    std::u16string value;
    FindParamValue(value, record, key);
    for (char16_t &c : value)
        if (c == u',')
            c = u'.';
    const double x = TextToDouble(value);
    return std::isfinite(x) ? x : 0;
}

bool HasFeature(const TGridBlock &block, const char16_t *feature) {
    return block.features.find(feature) != std::u16string::npos;
}

int BlockOfSide(const TGrid &grid, int blockBound) {
    return blockBound >= 1 && blockBound <= grid.whole.NBounds() ? grid.whole.BoundAt(blockBound).block : 0;
}

// "SaveIES" and "ModLens" of the module options file; a missing file reads as empty.
void ReadModuleOptions(const std::u16string &path, bool &writeIes, int &facets) {
    TextCursor in;
    if (!in.Open(Narrow(path)))
        return;
    std::string line;
    while (in.ReadLine(line)) {
        const Wstring options(platform::Utf8ToUtf16(line).c_str());
        bool flag = false;
        if (options.GetParamBool(u"SaveIES", flag) && flag)
            writeIes = true;
        if (options.GetParamBool(u"ModLens", flag) && flag) {
            int n = 0;
            options.GetParamInt(u"N", n);
            facets = n;
        }
    }
}

}  // namespace

std::u16string LoadLibraries(const std::u16string &hostPath) {
    FillSolverCatalog(ModuleLog());
    // Not LibraryPath: its per-thread buffer would outlive this library when the
    // host unloads it.
    if (!BindSectext(HostFolderFile(platform::SharedLibraryFileName("Sectext"), hostPath)))
        return u"Error: Library Sectext.dll not found.";
    TFunctLib &functions = ModuleFunctLib();
    functions.Load(HostFolderFile(platform::SharedLibraryFileName("Curvebank"), hostPath));
    if (functions.LoadState() == TVirtualLib::LoadFailed)
        return u"Error: Library Curvebank.dll not found.";
    if (functions.LoadState() != TVirtualLib::Bound)
        return u"Error: Incorrect version of library  Curvebank.dll.";
    return u"";
}

void MakeOutputNames(const std::u16string &project, std::u16string (&names)[6]) {
    std::u16string base = project;
    const std::size_t slash = base.rfind(u'/');
    const std::size_t dot = base.rfind(u'.');
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash))
        base.erase(dot);
    names[0] = base + u"_ht.cgs";
    names[1] = base + u"_rtr.cgs";
    names[2] = base + u"_nst.cgs";
    names[3] = base + u".ffr";
    names[4] = base + u"_first.ffr";
    names[5] = base + u".ies";
}

std::u16string TSolver::Start(SolverMessageCallback callback, const std::u16string &hostPath,
                              const std::u16string &project) {
    Reset();
    SetStage(StageStarted);
    flags.Clear();
    SetMessageCallback(callback);
    if (!callback)
        return u"Error: Incorrect version of library solver.dll.";
    std::u16string error = LoadLibraries(hostPath);
    if (!error.empty())
        return error;
    projectFile = project;
    std::u16string shown = project;
    ReplaceExtension(shown, u"kvr");
    SendMessageText(u"Project Filename: " + shown);
    optionsPath = platform::Utf8ToUtf16(HostFolderFile("options.mod", hostPath));
    return u"";
}

std::u16string TSolver::Setup(const std::u16string &project) {
    SetStage(StageSetup);
    MakeOutputNames(project, outputNames);
    // A section held twice would be read from one copy here and from the other
    // where the project is edited.
    {
        TextCursor in;
        if (!in.Open(Narrow(project)))
            return u"Error: File not found.";
        if (const std::string repeated = platform::RepeatedSection(in.Text()); !repeated.empty())
            return u"Error: Invalid project file. " + platform::Utf8ToUtf16(repeated);
    }
    std::u16string error = ReadProjectSections(project, true);
    if (!error.empty())
        return error;
    BuildLedTypeNames();
    if (flags.stopComputations)
        return u"Stop computations.";
    error = ReadProject(project);
    if (!error.empty())
        return error;
    if (flags.stopComputations)
        return u"Stop computations.";

    lampGrid.AddHeatValues(diceGrid.whole.NCells(), parameters.sectors, parameters.temperature);

    // Heat conditions of the bounds from the bound parameters.
    for (int b = 1; b <= lampGrid.bounds.Count(); ++b)
        lampGrid.bounds.At(b).heatKind = 0;
    for (int r = 1; r <= lampGrid.NBoundParameters(); ++r) {
        const TParameter &record = lampGrid.BoundParameter(r);
        std::u16string value;
        FindParamValue(value, record, u"HEAT");
        const int kind = TextToInt(value);
        if (kind != 1 && kind != 2)
            continue;
        const int firstId = record.Count() >= 1 ? record.Id(1) : 0;
        double v1 = 0, v2 = 0, v3 = 0;
        if (kind == 1) {
            v1 = ParamNumber(record, u"T0");
            v2 = ParamNumber(record, u"ALPHA");
            v3 = ParamNumber(record, u"EPS");
        } else {
            const double cond = ParamNumber(record, u"COND");
            const double thick = ParamNumber(record, u"THICK");
            std::u16string tr;
            const bool given = FindParamValue(tr, record, u"TR") && tr == u"Y";
            if (!given) {
                if (cond < 1e-16)
                    return FormatPattern(u"Error: Invalid thermal conductivity of thermal resistance layer (Boundary "
                                         u"ID %i): k = %ls \u2013 k must be greater than 1e-16.",
                                         {firstId, FormatNumber(cond)});
                if (thick < 1e-16)
                    return FormatPattern(u"Error: Invalid thickness of thermal resistance layer (Boundary ID %i): d "
                                         u"= %ls \u2013 d must be greater than 1e-16.",
                                         {firstId, FormatNumber(thick)});
                v1 = thick * 1e-6 / cond;
            } else {
                v1 = ParamNumber(record, u"RES");
            }
        }
        for (int k = 1; k <= record.Count(); ++k) {
            for (int b = 1; b <= lampGrid.bounds.Count(); ++b) {
                TBound &bound = lampGrid.bounds.At(b);
                if (bound.id != record.Id(k))
                    continue;
                bound.heatKind = kind == 1 ? 3 : 4;
                bound.heatValue1 = v1;
                bound.heatValue2 = v2;
                bound.heatValue3 = v3;
                break;
            }
        }
    }

    if (flags.stopComputations)
        return u"Stop computations.";
    error = CheckHeterostructures();
    if (!error.empty())
        return error;

    parameters.writeIes = false;
    lensFacets = 0;
    ReadModuleOptions(optionsPath, parameters.writeIes, lensFacets);
    if (lensFacets < 3 || lensFacets > 20)
        lensFacets = 0;
    if (lensFacets != 0) {
        error = CheckLensBlocks(lampGrid);
        if (error.size() > 1)
            return error;
        if (heterostructureIndex >= 1 && lampGrid.bounds.At(heterostructureIndex).lensKind == 1)
            return u"Error: Invalid \"Heterostructure\" boundary.";
        BuildLensTable(lensFacets);
    }

    // The materials' own refusals (a function not held, a material of its
    // name alone) name the cause the optics would only meet as a bad index.
    if (const std::u16string refusal = lampGrid.CheckMaterials(); !refusal.empty())
        return u"Error: " + refusal;
    scene.Reset();
    error = SetupOptics(&lampGrid, scene, media, {parameters.refractiveIndex, lensFacets, &phosphors});
    if (!error.empty())
        return error;
    scene.CreateValues();

    if (!lampGrid.UpdateMaterialProperties(parameters.temperature))
        return u"Error: There are errors in material parameters.";
    jobReady = true;
    return u"";
}

std::u16string TSolver::ReadProjectSections(const std::u16string &file, bool withPhosphors) {
    TFunctLib &functions = ModuleFunctLib();
    bool functionsRead = true;
    std::u16string functionsCause;
    if (functions.IsLoaded()) {
        functionsRead = functions.LoadFromFile(file.c_str(), u"%Functions");
        if (!functionsRead)
            functionsCause = functions.LoadError();
        functions.Compile();
    }
    const int handle = SectextOpen(file.c_str(), u"r");
    if (handle < 1)
        return u"Error: File not found.";
    auto fail = [handle](const std::u16string &text) {
        SectextClose(handle);
        return text;
    };
    std::string text;
    {
        std::ifstream in(platform::Utf16ToUtf8(file), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A section the file holds under a name in another case is named so.
    const auto otherCase = [&](const char16_t *section) -> std::u16string {
        return platform::Utf8ToUtf16(platform::OtherCaseNote(text, platform::Utf16ToUtf8(section), text));
    };
    // The functions may be left out of a project; a section of them under a
    // name in another case is the user's, and a run without it is no run of it.
    if (functionsRead && functions.IsLoaded())
        if (const std::u16string named = otherCase(u"%Functions"); !named.empty())
            return fail(u"Error: Failed to read section %Functions." + named);
    // A run without the user functions a damaged section held would use
    // whatever the names meet; the library's words say where and why.
    if (!functionsRead)
        return fail(u"Error: Failed to read section %Functions." +
                    (functionsCause.empty() ? u"" : u" " + functionsCause));
    // What the readers would only call not found (a section in another case,
    // one read with another that is not there) is refused first, naming the
    // line or the section it goes with as the open does.
    std::vector<const char16_t *> sections{u"%LED"};
    if (withPhosphors)
        sections.insert(sections.end(), {u"%Glowmix", u"%Conversion"});
    sections.push_back(u"%Electric");
    for (const char16_t *section : sections)
        if (const std::string note = platform::AbsentSectionNote(text, platform::Utf16ToUtf8(section)); !note.empty())
            return fail(u"Error: Failed to read section " + std::u16string(section) + u"." +
                        platform::Utf8ToUtf16(note));
    if (!leds.ReadSection(handle))
        return fail(u"Error: Failed to read section %LED.");
    if (withPhosphors) {
        if (!ReadParameters(phosphors, handle))
            return fail(u"Error: Failed to read section %Glowmix.");
        if (!ReadParameters(media, handle))
            return fail(u"Error: Failed to read section %Conversion.");
    }
    // The cause follows the failure, also where no host takes messages.
    if (std::u16string cause; ReadElectricSection(circuit, handle, &cause) != 0)
        return fail(u"Error: Failed to read section %Electric." + (cause.empty() ? u"" : u" " + cause));
    SectextClose(handle);
    for (int i = 0; i < leds.Count(); ++i)
        leds.Item(i).iv.UpdateRanges();
    return u"";
}

void TSolver::BuildLedTypeNames() {
    ledTypeNames.clear();
    const std::u16string &names = leds.NameList();
    std::size_t start = 0;
    for (std::size_t end = names.find(u';'); end != std::u16string::npos; end = names.find(u';', start)) {
        ledTypeNames.push_back(names.substr(start, end - start));
        start = end + 1;
    }
}

int TSolver::FindLedTypeName(const std::u16string &name) const {
    for (std::size_t i = 0; i < ledTypeNames.size(); ++i)
        if (ledTypeNames[i] == name)
            return static_cast<int>(i);
    return -1;
}

std::u16string TSolver::ReadProject(const std::u16string &project) {
    lampGrid.Clear();
    diceGrid.Clear();
    heterostructureId = -1;
    heterostructurePlace = u" Section %BOUNDSPARAMETERS holds no item with OPTIC=Active.";
    heterostructureIndex = 0;
    const std::string file = Narrow(project);
    // A section the grid reader did not find is said so on every line that
    // names it, as the reader's own error says it.
    const auto absentNote = [&file](const TGrid &grid, std::string_view drawing) {
        std::ifstream in(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string section = platform::Utf16ToUtf8(grid.readSection);
        return platform::Utf8ToUtf16(section == drawing ? platform::AbsentSectionNote(text, drawing)
                                                        : platform::AbsentSectionNote(text, section, drawing));
    };
    SendMessageText(u"Reading File:+");
    std::u16string error = lampGrid.ReadGrid(file, u"%Geometry", 1);
    if (!error.empty()) {
        SendMessageText(u"+Error.");
        // The reader's own error first, as a section's is: it names what is
        // missing and the cure, and the fronts end the run with the first error.
        SendMessageText(error.c_str());
        return FormatPattern(u"Error: Failed to read \"Geometry\" grid (section %ls of %%Geometry).",
                             {lampGrid.readSection}) +
               absentNote(lampGrid, "%Geometry");
    }
    if (lampGrid.NBlocks() < 1) {
        SendMessageText(u"+Error.");
        return u"Error: Main grid not found.";
    }
    // A dice grid off its block's edges is refused with the dice's rules, in
    // their order (CheckHeterostructures), before anything uses it.
    error = diceGrid.ReadGrid(file, u"%ActiveGeometry", 0.001, true);
    if (!error.empty()) {
        SendMessageText(u"+Error.");
        // The reader's own error first, as a section's is: it names what is
        // missing and the cure, and the fronts end the run with the first error.
        SendMessageText(error.c_str());
        return FormatPattern(u"Error: Failed to read \"Active Region\" grid (section %ls of %%ActiveGeometry).",
                             {diceGrid.readSection}) +
               absentNote(diceGrid, "%ActiveGeometry");
    }
    if (diceGrid.NBlocks() < 1) {
        SendMessageText(u"+Error.");
        return u"Error: Active grid not found.";
    }
    SendMessageText(u"+Ok.");

    SendMessageText(u"Lamp Grid Generation:+");
    if (!lampGrid.Build()) {
        SendMessageText(u"+Error.");
        return u"Error: Failed to build \"Geometry\" grid.";
    }
    SendMessageText(u"+Ok.");
    // Grids off their blocks' edges do not join into one: they wait, unbuilt,
    // for their refusal in the dice's order.
    if (diceGrid.misfitError.empty()) {
        SendMessageText(u"Dice Grid Generation:+");
        if (!diceGrid.Build()) {
            SendMessageText(u"+Error.");
            return u"Error: Failed to build \"Active Region\" grid.";
        }
        SendMessageText(u"+Ok.");
    }

    // The parameter sections of the lamp's drawing and the materials; the
    // first section that cannot be read is the answer.
    TextCursor in;
    if (!in.Open(file))
        return u"Error: File not found.";
    if (std::u16string error = lampGrid.ReadParameterSections(in.Text()); !error.empty())
        return error;
    // The dice's drawing is read as the geometry editor reads it, so that both
    // refuse and warn alike; its parameters drive nothing in the run, so a dice
    // drawing without parameter sections has none to check.
    const std::string_view diceDrawing = platform::SectionStretch(in.Text(), "%ActiveGeometry");
    if (platform::FindSectionBody(diceDrawing, "%BLOCKSPARAMETERS").found ||
        platform::FindSectionBody(diceDrawing, "%BOUNDSPARAMETERS").found)
        if (std::u16string error = diceGrid.ReadParameterSections(in.Text(), "%ActiveGeometry"); !error.empty())
            return error;
    for (int i = 1; i <= lampGrid.NBoundParameters(); ++i) {
        std::u16string optic;
        const TParameter &parameter = lampGrid.BoundParameter(i);
        if (FindParamValue(optic, parameter, u"OPTIC") && optic == u"Active") {
            std::vector<int> ids;
            for (int k = 1; k <= parameter.Count(); ++k)
                ids.push_back(parameter.Id(k));
            if (parameter.Count() == 1) {
                heterostructureId = parameter.Id(1);
                heterostructurePlace = FormatPattern(u" Section %%BOUNDSPARAMETERS, line %i: edge %i of the item "
                                                     u"with OPTIC=Active is no edge of a block.",
                                                     {parameter.line, parameter.Id(1)});
            } else {
                // The editor's Check refuses the same with the same words.
                heterostructurePlace = FormatPattern(u" Section %%BOUNDSPARAMETERS, line %i: ", {parameter.line}) +
                                       platform::HeterostructureEdgesFault(ids);
            }
            break;
        }
    }
    const platform::SectionBody materials = platform::FindSectionBody(in.Text(), "%Materials");
    if (!materials.found)
        return u"Error: Section %Materials not found in file." +
               platform::Utf8ToUtf16(platform::AbsentSectionNote(in.Text(), "%Materials"));
    {
        std::int32_t version = 0;
        std::vector<std::string> records;
        std::string cause;
        if (!platform::ReadMaterialRecords(in.Text(), materials, &version, &records, &cause))
            return u"Error: Section %Materials cannot be read: " + platform::Utf8ToUtf16(cause);
        for (const std::string &record : records)
            lampGrid.materials.Add(platform::Utf8ToUtf16(record));
    }

    const int linking = dice.ReadFromFile(project);
    if (linking != 0) {
        std::u16string said = u"Error: Failed to read section %LedLinking." +
                              (dice.readFault.empty() ? std::u16string() : u" " + dice.readFault);
        if (std::ifstream in(file, std::ios::binary); in) {
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            said += platform::Utf8ToUtf16(platform::AbsentSectionNote(text, "%LedLinking"));
        }
        return said;
    }
    if (dice.Count() < 1)
        return u"Error: " + platform::NoDieRefusal();

    for (int b = 1; b <= lampGrid.NBlocks(); ++b) {
        TGridBlock &block = lampGrid.Block(b);
        if (const std::u16string unassigned = platform::UnassignedMaterialRefusal(block.material, block.name);
            !unassigned.empty())
            return u"Error: " + unassigned;
        block.materialIndex = 0;
        for (int m = 1; m <= lampGrid.materials.Count(); ++m) {
            std::u16string name;
            // Blanks around a name are a hand edit's, not a name of their own.
            if (lampGrid.GetMaterialName(m, name) && TrimmedText(name) == block.material)
                block.materialIndex = m;
        }
        if (block.materialIndex == 0) {
            std::vector<std::string> names;
            for (int m = 1; m <= lampGrid.materials.Count(); ++m)
                if (std::u16string name; lampGrid.GetMaterialName(m, name))
                    names.push_back(platform::Utf16ToUtf8(name));
            return u"Error: " + platform::Utf8ToUtf16(platform::UnheldMaterialRefusal(
                                    platform::Utf16ToUtf8(block.material), platform::Utf16ToUtf8(block.name),
                                    block.blockId, platform::Utf16ToUtf8(block.materialSection),
                                    block.materialLine, names));
        }
    }
    return u"";
}

std::u16string TSolver::CheckHeterostructures() {
    heterostructureIndex = 0;
    for (int b = 1; b <= lampGrid.bounds.Count(); ++b)
        if (lampGrid.bounds.At(b).id == heterostructureId) {
            heterostructureIndex = b;
            break;
        }
    if (heterostructureIndex == 0)
        return u"Error: Bound with \"Heterostructure\" type not found." + heterostructurePlace;
    const TBound &bound = lampGrid.bounds.At(heterostructureIndex);
    if (bound.sides < 2)
        return FormatPattern(u"Error: Boundary with \"Heterostructure\" type (ID %i) is assigned to external boundary.",
                             {bound.id});
    const int block1 = BlockOfSide(lampGrid, bound.side1), block2 = BlockOfSide(lampGrid, bound.side2);
    auto isLed = [this](int b) { return b >= 1 && b <= lampGrid.NBlocks() && HasFeature(lampGrid.Block(b), u"slvLED"); };
    if (!isLed(block1) && !isLed(block2))
        return FormatPattern(
            u"Error: Boundary with  \"Heterostructure\" type(ID %i) is not adjacent to the block of LED type.",
            {bound.id});

    const int n = bound.N();
    if (n < 2)
        return u"Error: Boundary with \"Heterostructure\" type must be horizontal.";
    double height = 0;
    for (int i = 1; i <= n; ++i) {
        if (std::fabs(bound.chain[Ix(i)].y - bound.chain[1].y) > 1e-4)
            return u"Error: Boundary with \"Heterostructure\" type must be horizontal.";
        height += bound.chain[Ix(i)].y;
    }
    height /= n;
    const double radius = std::max(bound.chain[1].x, bound.chain[Ix(n)].x);
    const double start = std::min(bound.chain[1].x, bound.chain[Ix(n)].x);
    if (start > 1e-4)
        return u"Error: Boundary with \"Heterostructure\" type must be adjacent to the symmetry axis.";

    // The dice's outline: per outer edge its nodes, in the plane of the
    // heterostructure. A grid off its block's edges is no outline: where one
    // waits for its refusal, the outline is the drawing's own, its outer
    // edges' ends, as Check measures it.
    struct Outline {
        int id = 0;
        std::vector<int> numbers;
        std::vector<std::array<double, 2>> nodes;
    };
    std::vector<Outline> outlines;
    if (diceGrid.misfitError.empty()) {
        for (int b = 1; b <= diceGrid.bounds.Count(); ++b) {
            const TBound &outline = diceGrid.bounds.At(b);
            if (outline.sides >= 2)
                continue;
            outlines.push_back({outline.id, {}, {}});
            for (int i = 1; i <= outline.N(); ++i) {
                outlines.back().numbers.push_back(outline.chain[Ix(i)].id);
                outlines.back().nodes.push_back({outline.chain[Ix(i)].x, outline.chain[Ix(i)].y});
            }
        }
    } else {
        std::map<int, int> sides;  // blocks per edge ID
        for (int b = 1; b <= diceGrid.NBlocks(); ++b)
            for (int k = 1; k <= diceGrid.Block(b).NBounds(); ++k)
                ++sides[std::abs(diceGrid.Block(b).lineIds[Ix(k)])];
        for (const auto &[id, count] : sides) {
            const auto edge = diceGrid.drawnEnds.find(id);
            if (count != 1 || edge == diceGrid.drawnEnds.end())
                continue;
            outlines.push_back({id, {}, {}});
            for (const TGrid::EdgeEnd &end : edge->second) {
                outlines.back().numbers.push_back(end.point);
                outlines.back().nodes.push_back({end.x, end.y});
            }
        }
    }
    // The dice lie centred on the axis: the centre of the circle round their
    // outline, which for a disc of an odd number of intervals is not the
    // middle of its box.
    std::vector<std::array<double, 2>> outer;
    for (const Outline &outline : outlines)
        outer.insert(outer.end(), outline.nodes.begin(), outline.nodes.end());
    std::array<double, 2> centre{0, 0};
    if (outer.empty() && diceGrid.misfitError.empty()) {
        diceGrid.whole.UpdateBounds();
        const TGridBlock &whole = diceGrid.whole;
        centre = {(whole.xMin + whole.xMax) / 2, (whole.yMin + whole.yMax) / 2};
    } else if (!outer.empty()) {
        centre = platform::EnclosingCircleCentre(outer);
    }
    if (diceGrid.misfitError.empty())
        diceGrid.Translate(centre[0], centre[1], -height);

    // Every LED block of the dice grid is one die of "%LedLinking".
    std::vector<int> ledType(Ix(diceGrid.NBlocks()) + 1, -1);
    for (int b = 1; b <= diceGrid.NBlocks(); ++b)
        ledType[Ix(b)] = FindLedTypeName(diceGrid.Block(b).material);
    // A block %LedLinking names no die of may hold another material: it is no die.
    const auto linked = [this](int blockId) {
        for (int d = 1; d <= dice.Count(); ++d)
            if (dice.Die(d).id == blockId) return true;
        return false;
    };
    // The dice's rules in the order Check gives them.
    const std::u16string refusal = platform::FirstDiceRefusal([&](platform::DiceRule rule) -> std::u16string {
        switch (rule) {
        case platform::DiceRule::CutOrNamedTwice:
            return CutDie(ledType);
        case platform::DiceRule::OffTheCircle:
            for (const Outline &outline : outlines) {
                std::vector<std::array<double, 2>> nodes;
                for (const auto &node : outline.nodes) nodes.push_back({node[0] - centre[0], node[1] - centre[1]});
                if (const int off = platform::NodeOffHeterostructureCircle(nodes, {0, 0}, radius); off >= 0) {
                    const auto &p = nodes[Ix(off)];
                    SendMessageText(u"Error: Boundary with \"Heterostructure\" type must match the diameter of the "
                                    u"circle assigned in Active Region tab.");
                    return FormatPattern(u"    ID=%i  Radius=%1.4g; point: N=%i, x=%lf, y=%lf, r=%1.4g. ",
                                         {outline.id, radius, outline.numbers[Ix(off)], p[0], p[1],
                                          std::hypot(p[0], p[1])}) +
                           platform::HeterostructureCircleCure();
                }
            }
            return u"";
        case platform::DiceRule::GridOffItsEdges:
            // Read but kept from use until here: the reader's own words, then the run's.
            if (diceGrid.misfitError.empty())
                return u"";
            SendMessageText(diceGrid.misfitError.c_str());
            return u"Error: Failed to read \"Active Region\" grid (section %GRIDS of %ActiveGeometry).";
        case platform::DiceRule::UnheldLedType: {
            // A die whose LED type %LED does not hold would drop out of the count below.
            std::vector<std::string> types;
            for (const std::u16string &type : ledTypeNames) types.push_back(platform::Utf16ToUtf8(type));
            for (int b = 1; b <= diceGrid.NBlocks(); ++b) {
                const TGridBlock &block = diceGrid.Block(b);
                if (ledType[Ix(b)] >= 0 || !linked(block.blockId)) continue;
                if (const std::string unheld = platform::UnheldMaterialRefusal(
                        platform::Utf16ToUtf8(block.material), platform::Utf16ToUtf8(block.name), block.blockId,
                        platform::Utf16ToUtf8(block.materialSection), block.materialLine, types, true);
                    !unheld.empty())
                    return u"Error: " + platform::Utf8ToUtf16(unheld);
            }
            return u"";
        }
        }
        return u"";
    });
    if (!refusal.empty())
        return refusal;

    const int nCells = diceGrid.whole.NCells(), nNodes = diceGrid.whole.NNodes();
    const double t = parameters.temperature;
    diceGrid.cellValues.SetCapacity(20);
    diceGrid.nodeValues.SetCapacity(5);
    diceGrid.cellValues.AddConst(u"T", t, u"[K]", nCells);
    diceGrid.nodeValues.AddConst(u"T", t, u"[K]", nNodes);
    struct Column {
        const char16_t *name;
        double initial;
        const char16_t *unit;
    };
    const Column columns[] = {{u"bufer", 0, u"[]"},        {u"T_old", t, u"[K]"},       {u"res", 0, u"[]"},
                              {u"dT", 0, u"[K]"},          {u"dTdx", 0, u"[K/m]"},      {u"dTdy", 0, u"[K/m]"},
                              {u"Power", 0, u"[W/mm^2]"},  {u"LightPower", 0, u"[W/mm^2]"}, {u"Intensity", 0, u"[]"},
                              {u"Ray", 0, u"[]"},          {u"kapa", 1, u"[W/k/m^2]"},  {u"Radius", 0, u"[mm]"}};
    for (const Column &column : columns)
        diceGrid.cellValues.AddConst(column.name, column.initial, column.unit, nCells);
    diceGrid.cellValues.SetDefineName(u"Power", u"HeatSource");
    for (int b = 1; b <= diceGrid.bounds.Count(); ++b)
        diceGrid.bounds.At(b).AddValues(1);
    if (TValue *cellRadius = diceGrid.cellValues.Get(u"Radius"))
        for (int c = 1; c <= nCells; ++c)
            cellRadius->data[Ix(c)] = std::hypot(diceGrid.whole.CellAt(c).centre.x, diceGrid.whole.CellAt(c).centre.y);
    diceGrid.materials = lampGrid.materials;
    // The overlap's reach test takes each cell's reach: the largest distance
    // from its centre to its nodes. Without it a cell that does not hold the
    // axis (any triangle of a die meshed by the mesh generator) misses rings.
    for (int c = 1; c <= nCells; ++c) {
        TCell &cell = diceGrid.whole.CellAt(c);
        cell.reach = 0;
        for (int k = 1; k <= cell.n; ++k) {
            const TPoint &node = diceGrid.whole.NodeAt(cell.Node(k));
            cell.reach = std::max(cell.reach, std::hypot(node.x - cell.centre.x, node.y - cell.centre.y));
        }
    }

    if (!BuildCellOverlap(bound))
        return u"Error: Grid compare failed.";

    const int m = dice.Count();
    const bool circuitMode = dice.currentSettings == 1;
    // A circuit without its supply may still be driven by a source of its own:
    // the first solve judges it; one that none can drive is refused later with
    // its cause. With the currents set by hand it is not used.
    if (const std::u16string warning = NoSupplyWarning(circuit, circuitMode);
        !warning.empty() && (!circuitMode || CircuitSupplyRefusal(circuit).empty()))
        SendMessageText(warning);
    // In circuit drive the links are weighed first, as the circuit editor's
    // Check weighs them, then the circuit's LEDs against the dice.
    if (circuitMode) {
        std::vector<platform::LinkedElement> elements;
        for (int e = 1; e <= circuit.NElements(); ++e) {
            const TCircuitElement &element = circuit.Element(e);
            elements.push_back({element.id, element.type, element.linked, element.count});
        }
        std::vector<platform::DieLinkLine> links;
        for (int d = 1; d <= m; ++d)
            links.push_back({dice.Die(d).id, dice.Die(d).line, dice.Die(d).n, dice.Die(d).c});
        if (const std::u16string refusal = platform::DieLinksRefusal(links, elements); !refusal.empty())
            return u"Error: " + refusal;
    }
    const int c = circuitMode ? circuit.NLinkedLeds() : m;
    std::vector<platform::LinkedDie> drawn, linking;
    for (int b = 1; b <= diceGrid.NBlocks(); ++b)
        if (ledType[Ix(b)] >= 0)
            drawn.push_back({diceGrid.Block(b).blockId, diceGrid.Block(b).name, false});
    for (int d = 1; d <= m; ++d)
        linking.push_back({dice.Die(d).id, dice.Die(d).name, dice.Die(d).n >= 1});
    if (const std::u16string refusal = platform::DiceLinkingRefusal(drawn, linking, circuitMode, c); !refusal.empty())
        return u"Error: " + refusal;

    for (int b = 1; b <= diceGrid.NBlocks(); ++b) {
        if (ledType[Ix(b)] < 0)
            continue;
        TGridBlock &block = diceGrid.Block(b);
        double area = 0;
        for (int j = 1; j <= block.NCells(); ++j)
            area += block.CellAt(j).area;
        block.UpdateBounds();
        int found = 0;
        for (int d = 1; d <= m; ++d)
            if (dice.Die(d).id == block.blockId) {
                found = d;
                break;
            }
        if (found == 0)
            continue;  // refused above
        TDie &die = dice.Die(found);
        die.name = platform::DieNameAsRead(die.name);
        if (die.name != block.name) {
            // Where: a file edited by hand (casedeck saves the block's name).
            SendMessageText(FormatPattern(u"Warning: Differnent name for block ID=%i in \"Dice\" and \"Circuit\".",
                                          {block.blockId}) +
                            u" Section %LedLinking" +
                            (die.line > 0 ? FormatPattern(u", line %i", {die.line}) : std::u16string()) +
                            u": the die is named \"" + die.name + u"\", its block in section %ActiveGeometry \"" +
                            block.name + u"\"; the run takes the block's name.");
            die.name = block.name;
        }
        // The second number: the block's LED type, counted from 1 in "%LED".
        if (const std::u16string refusal =
                platform::DieTypeRefusal(block.blockId, ledType[Ix(b)] + 1, die.line, die.typeName, block.material);
            !refusal.empty())
            return u"Error: " + refusal;
        if (!circuitMode && !die.waveform.Parse(die.settings))
            return FormatPattern(u"Error: Invalid current parameters in block ID=%i.", {block.blockId});
        die.block = b;
        die.led = &leds.Item(ledType[Ix(b)]);
        die.area = area;
        die.width = block.xMax - block.xMin;
        die.height = block.yMax - block.yMin;
        die.centreX = (block.xMin + block.xMax) / 2;
        die.centreY = (block.yMin + block.yMax) / 2;
    }
    // A type neither a die nor a diode of the driving circuit uses is left
    // out, a fault of it said; as Check says them.
    std::vector<TLed *> ledTypes;
    for (int i = 0; i < leds.Count(); ++i)
        ledTypes.push_back(&leds.Item(i));
    const circuit_text::LedTypeDiodes diodes = circuit.DiodesByLedType();
    const LedTypeFaults faults = FindLedTypeFaults(
        ledTypes, [&ledType](int i) { return std::find(ledType.begin(), ledType.end(), i) != ledType.end(); },
        [&](int i) -> std::optional<int> {
            const auto diode = diodes.find(leds.Item(i).name);
            return diode == diodes.end() ? std::nullopt : std::optional<int>(diode->second);
        },
        circuitMode);
    for (const std::u16string &warning : faults.warnings)
        SendMessageText(u"Warning: " + warning);
    if (!faults.refusal.empty())
        return u"Error: " + faults.refusal;

    if (!circuitMode) {
        peakCurrent = 0;
        for (int d = 1; d <= m; ++d) {
            TDie &die = dice.Die(d);
            std::u16string message;
            if (!die.waveform.Check(message))
                return message + FormatPattern(u" Block ID=%i.", {die.id});
            peakCurrent = std::max({peakCurrent, std::fabs(die.waveform.c + die.waveform.a),
                                    std::fabs(die.waveform.c - die.waveform.a)});
        }
    }
    return u"";
}

std::u16string TSolver::CutDie(const std::vector<int> &ledType) const {
    // A die cut in two on the Dice page keeps its name in both halves, which
    // share the cut: the second half would be a die of its own, driven by
    // nothing.
    std::vector<platform::DiceBlock> blocks;
    for (int b = 1; b <= diceGrid.NBlocks(); ++b) {
        const TGridBlock &block = diceGrid.Block(b);
        blocks.push_back({block.blockId, block.name, ledType[Ix(b)] >= 0, block.lineIds});
    }
    const std::u16string refusal = platform::DieNameRefusal(blocks);
    return refusal.empty() ? refusal : u"Error: " + refusal;
}

bool TSolver::BuildCellOverlap(const TBound &heterostructure) {
    TGridBlock &whole = diceGrid.whole;
    const int nCells = whole.NCells();
    overlap.Resize(nCells);
    const int sectors = std::max(lampGrid.sectors, 1);
    const double angle = 2 * std::numbers::pi / sectors;
    const TPoint centre;
    // The outline passed the circle rule, within 0.5 % of the heterostructure's
    // radius: the last ring takes its cells out to their farthest node, where
    // the outline lies just beyond it (a ring drawn a little wider than a die's
    // corners); elsewhere the rings are the bound's.
    const int n = heterostructure.N();
    const double radius = std::max(heterostructure.chain[1].x, heterostructure.chain[Ix(n)].x);
    double outline = radius;
    for (int i = 1; i <= whole.NNodes(); ++i)
        outline = std::max(outline, std::hypot(whole.NodeAt(i).x, whole.NodeAt(i).y));
    const auto reach = [&](double r) { return r == radius ? outline : r; };
    double total = 0;
    for (int s = 1; s <= sectors; ++s) {
        for (int c = 1; c <= nCells; ++c) {
            const TCell &cell = whole.CellAt(c);
            TCellOverlapEntry &entry = overlap.Entry(c);
            if (s == 1) {
                entry.cellArea = cell.area;
                total += cell.area;
            }
            for (int k = 1; k < n; ++k) {
                const double r1 = reach(heterostructure.chain[Ix(k)].x), r2 = reach(heterostructure.chain[Ix(k + 1)].x);
                const double area = sectors == 1
                                        ? CellRingOverlap(cell, centre, r1, r2, whole)
                                        : CellRingSectorOverlap(cell, centre, r1, r2, (s - 1) * angle, angle, whole);
                TCellOverlap::Add(k, s, area, entry);
            }
        }
    }
    return overlap.CheckAreas(total);
}

bool TSolver::CheckDiceAndCircuit() {
    if (dice.currentSettings != 1) {
        // Every die at 0 mA: no light to trace and no heat to spread, so no
        // run has anything to compute.
        bool off = dice.Count() > 0;
        for (int d = 1; off && d <= dice.Count(); ++d)
            off = !(dice.Die(d).waveform.PeakCurrent() > 0) && !dice.Die(d).waveform.Reversed();
        if (off) {
            SendMessageText(u"Error: Every LED die is switched off (0 mA): the lamp gives no light and no heat, so "
                            u"there is nothing to run. Give a die a current.");
            return false;
        }
        return dice.BuildIvCurves() && HandDriveHolds();
    }
    // Kept for the editor's Check too, which says what the run says.
    auto refuse = [this](const std::u16string &text) {
        SendMessageText(text);
        const std::u16string said = u"Error: ";
        driveRefusal = text.rfind(said, 0) == 0 ? text.substr(said.size()) : text;
        return false;
    };
    // Every source at 0 V or with a free end drives no die: refused before
    // anything runs, as dice all set to 0 mA are, and before the elements'
    // check, as the editor's Check weighs them (a circuit read without its
    // supply would else be blamed for the supply's missing nodes).
    if (const std::u16string refusal = CircuitSupplyRefusal(circuit); !refusal.empty())
        return refuse(refusal);
    std::u16string error = BuildCircuitDiodes(circuit, true, leds, parameters.temperature);
    if (!error.empty())
        return refuse(error);
    for (int d = 1; d <= dice.Count(); ++d) {
        TDie &die = dice.Die(d);
        const int position = std::max(die.c, 1);
        TCircuitElement *chain = nullptr;
        for (int e = 1; e <= circuit.NElements(); ++e)
            if (circuit.Element(e).id == die.n) {
                chain = &circuit.Element(e);
                break;
            }
        if (!chain || chain->type != ElementDiodeChain || chain->NDiodes() < position)
            return refuse(FormatPattern(u"Error: Invalid LED in circuit (ID=%i) for block ID=%i.", {die.n, die.id}));
        chain->Diode(position).die = &die;
    }
    error = CheckCircuit(circuit);
    if (!error.empty())
        return refuse(error);
    return dice.BuildIvCurves();
}

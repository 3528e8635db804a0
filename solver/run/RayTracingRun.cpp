// The ray-tracing run of the solver: far-field and emission set-up, the ray
// pass with its summary, the colour step and the results files.

#include "solver/run/RayTracingRun.h"

#include "phosphor/module/ValueChecks.h"
#include "phosphor/services/Wstring.h"
#include "platform/ConversionMedium.h"
#include "platform/Utf16.h"
#include "solver/model/DiceDrive.h"
#include "solver/model/PhosphorReaders.h"
#include "solver/model/ResultOutput.h"
#include "solver/model/SolverCatalog.h"
#include "solver/rays/ChunkOrder.h"
#include "solver/photometry/ColourStep.h"
#include "solver/run/ElectroThermal.h"
#include "solver/heat/HeatRun.h"
#include "solver/rays/Optics.h"
#include "solver/rays/RayContext.h"
#include "solver/rays/RayEmission.h"
#include "solver/rays/RayPass.h"
#include "solver/rays/RayRandom.h"
#include "solver/rays/RaySpectral.h"
#include "solver/rays/RayWalk.h"
#include "solver/run/Solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

std::string Narrow(const std::u16string &text) { return platform::Utf16ToUtf8(text); }

TValue *Column(TValueGroup &group, const char16_t *name) {
    const int i = group.IndexOf(name);
    return i < 0 ? nullptr : &group.Item(i);
}

// The ray walk of the scene behind the pass's interface. Each chunk of rays
// gets its own random stream, its own share of every dice cell's rays and its
// own tallies, which go to the scene in chunk order; a thread only holds the
// chunk it is tracing.
class TSceneRayPhysics final : public TRayPhysics {
  public:
    explicit TSceneRayPhysics(TRayPass &pass) : pass(pass) {}

    void BeginPass(int nThreads, std::int64_t nChunks) override {
        streams.Begin(nChunks);
        order.Begin();
        threads = std::vector<TWalker>(Ix(nThreads));
        const std::vector<double> &cellRays = pass.scene->emitter.cellRays;
        totalRays = 0;
        for (std::size_t c = 1; c < cellRays.size(); ++c)
            totalRays += cellRays[c];
        for (TWalker &walker : threads) {
            walker.thread.pass = &pass;
            walker.thread.random = &walker.stream;
        }
    }
    void EndPass() override {
        order.Flush([this](const TChunkRayTallies &part) { part.AddTo(*pass.scene); });
        streams.End();
    }
    void BeginChunk(int thread, std::int64_t chunk) override {
        TWalker &walker = threads[Ix(thread)];
        walker.stream = streams.Stream(chunk);
        ChunkRays(chunk, walker.thread.cellRays);
        walker.tallies = order.Take([this] {
            auto part = std::make_unique<TChunkRayTallies>();
            part->Begin(*pass.scene);
            return part;
        });
        walker.thread.tallies = walker.tallies.get();
    }
    void EndChunk(int thread, std::int64_t chunk) override {
        TWalker &walker = threads[Ix(thread)];
        streams.AddDraws(walker.stream.Draws());
        walker.thread.tallies = nullptr;
        order.Hand(chunk, std::move(walker.tallies), [this](const TChunkRayTallies &part) { part.AddTo(*pass.scene); });
    }
    bool Emit(int thread, std::int64_t, TRayState &state) override {
        TRayThread &walker = threads[Ix(thread)].thread;
        return EmitLedRay(state, pass.scene->emitter, walker.cellRays, walker.Random());
    }
    bool Trace(int thread, TRayState &ray) override {
        TRayThread &walker = threads[Ix(thread)].thread;
        walker.outcome = RayOutcome::Running;
        return EmitAtHeterostructure(ray, walker) && TraceOneRay(ray, walker);
    }
    const std::u16string *EndlessMedium(int thread) const override {
        const TRayThread &walker = threads[Ix(thread)].thread;
        if (walker.outcome != RayOutcome::EndlessScattering || !walker.scatteringMedium)
            return nullptr;
        return &walker.scatteringMedium->Name.Str();
    }
    const std::u16string *LayerBoundMedium(int thread) const override {
        const TRayThread &walker = threads[Ix(thread)].thread;
        return walker.layerBoundMedium ? &walker.layerBoundMedium->Name.Str() : nullptr;
    }

  private:
    // The walk tallies of one chunk, emptied for reuse.
    struct TChunkRayTallies : TRayTallies {
        void Clear() { Zero(); }
    };
    struct TWalker {
        TRayThread thread;
        TRandomStream stream;
        std::unique_ptr<TChunkRayTallies> tallies;
    };

    // A chunk's part of every cell's rays: the chunk of rays S + 1 .. E of the
    // pass's N gets round(n E / N) - round(n S / N) of a cell's n rays, so
    // that the chunks share out each count exactly.
    void ChunkRays(std::int64_t chunk, std::vector<double> &share) const {
        const std::vector<double> &cellRays = pass.scene->emitter.cellRays;
        share.assign(cellRays.size(), 0.0);
        if (!(totalRays > 0))
            return;
        const double start = std::min(static_cast<double>(chunk * RayChunk), totalRays);
        const double end = std::min(start + static_cast<double>(RayChunk), totalRays);
        for (std::size_t c = 1; c < cellRays.size(); ++c) {
            const double n = cellRays[c];
            share[c] = std::floor(n * end / totalRays + 0.5) - std::floor(n * start / totalRays + 0.5);
        }
    }

    TRayPass &pass;
    TRandomStreams streams;
    TChunkOrder<TChunkRayTallies> order;
    std::vector<TWalker> threads;
    double totalRays = 0;  // the emission set-up's count over all cells
};

// The project's name as the photometric file's lamp: no folder, no extension.
std::u16string LampName(const std::u16string &project) {
    std::u16string name = project;
    const std::size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// Closes the step "Write to <stepFile>": a failure in another file of the set
// names that file, so the step line never blames the one that was whole.
void FailedToWrite(const std::string &stepFile) {
    const std::string &failed = ResultOutput().FailedPath();
    if (failed.empty() || failed == stepFile)
        SendMessageText(u"+Error.");
    else
        SendMessageUtf8("+Error: \"" + failed + "\" could not be written.");
    ReportResultWriteFailure();
}

// The conversion layer on the heterostructure judged by the rule Check
// applies; nothing to judge without one.
platform::MediaVerdict LayerVerdict(TScene &scene, const TConversList &media, const TPhosphorList &phosphors) {
    const int h = scene.heterostructure;
    if (h < 1 || h >= static_cast<int>(scene.boundOptics.size()) || scene.BoundOptics(h).kind != OpticsLayer)
        return {};
    return platform::JudgeMedia({{scene.BoundOptics(h).mediumName, {true, scene.Surface(h).boundId, {}}}},
                                media.Held(phosphors));
}

}  // namespace

bool FillSurfaceValues(TSurface &surface, TBound &bound, int sectors, bool heterostructure) {
    TValue *t = Column(surface.values, u"T");
    TValue *flow = Column(surface.values, u"Flow");
    TValue *qsurf = Column(surface.values, u"Qsurf");
    TValue *wall = Column(bound.values, u"Tw");
    TValue *boundFlow = Column(bound.values, u"Flow");
    TValue *released = Column(bound.values, u"W");
    if (surface.NNodes() != bound.N() || !t || !flow || !qsurf)
        return false;
    if (surface.side == 'A')
        return true;
    const int nEdges = surface.NSegments();
    const int p = surface.p;
    const int n = std::max(sectors, 1);
    if (p < 1 || !wall || !boundFlow || !released)
        return false;
    // Divisions per sector; not whole when p is not a multiple of n.
    const double perSector = static_cast<double>(p) / n;
    auto entry = [](const TValue *column, int i) {
        return i >= 0 && i < column->Count() ? column->data[Ix(i)] : 0.0;
    };
    surface.flow = 0;
    for (int e = 1; e <= nEdges; ++e) {
        const TPoint &a = surface.Node(e);
        const TPoint &b = surface.Node(e + 1);
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        double cellsArea = 0;
        for (int k = 1; k <= p; ++k) {
            const int cell = k + p * (e - 1);
            if (cell <= surface.grid.NCells())
                cellsArea += surface.grid.CellAt(cell).area;
        }
        const double ring = length * std::numbers::pi * (std::fabs(a.x) + std::fabs(b.x)) * perSector;
        const double share = ring > 1e-300 ? cellsArea / ring : 0;
        for (int k = 1; k <= p; ++k) {
            const int s = std::min(n, 1 + static_cast<int>(((k - 0.5) * n) / p));
            const int at = e + nEdges * (s - 1);
            const int cell = k + p * (e - 1);
            if (cell >= t->Count() || cell >= flow->Count() || cell >= qsurf->Count() ||
                cell > surface.grid.NCells())
                continue;
            const double area = surface.grid.CellAt(cell).area;
            t->data[Ix(cell)] = entry(wall, at);
            flow->data[Ix(cell)] =
                heterostructure || area <= 1e-300 ? 0 : entry(boundFlow, at) * share * 0.001 / area;
            qsurf->data[Ix(cell)] = area > 1e-300 ? entry(released, at) * share / area : 0;
        }
        if (!heterostructure)
            for (int s = 1; s <= n; ++s)
                surface.flow += 0.001 * entry(boundFlow, e + nEdges * (s - 1));
    }
    return true;
}

// ---- the run ----------------------------------------------------------------

bool TSolver::RayTracing() {
    parameters.runMode = 7;
    parameters.lightHeat = 0;
    ResultOutput().Begin(RunInputs());
    bool ok = jobReady && CheckDiceAndCircuit() && AverageDicePowers();
    if (ok)
        PostDrive();
    ok = ok && SetupFarField() && TraceRays(0);
    // A pass that lost too many rays has said its error: no figures stand on
    // it, and the earlier results stay.
    if (ok && passLost)
        ok = false;
    // A pass stopped before its first ray made nothing to write: the earlier
    // results stay.
    if (ok && passStopped && raysTraced == 0) {
        SendMessageText(u"No result was made: the ray tracing was stopped before its first ray; the result files of "
                        u"earlier runs are unchanged.");
        ok = false;
    }
    if (ok) {
        ComputeColour();
        // A run whose results could not be written has failed.
        ok = WriteResults(outputNames[1]);
    }
    EndRun();
    return ok;
}

bool TSolver::AverageDicePowers() {
    // The driving circuit's currents come from its run over the period.
    if (dice.currentSettings == 1)
        return CoupleDiceOverPeriod();
    AverageHandPowers();
    return true;
}

void TSolver::AverageHandPowers() {
    dice.totalLight = 0;
    dice.totalHeat = 0;
    for (int i = 1; i <= dice.Count(); ++i) {
        TDie &die = dice.Die(i);
        TDie::AveragePowers(die.curve, die.meanCurrent, 0, die.waveform.period, die.waveform, die.meanHeat,
                            die.meanLight);
        dice.totalLight += die.meanLight;
        dice.totalHeat += die.meanHeat;
    }
    dice.lightValid = dice.totalLight >= 1e-6;
}

bool TSolver::SetupFarField() {
    if (flags.stopComputations)
        return false;
    farField.Clear();
    ies.Init();
    SendMessageText(u"+Ok.");
    if (const std::u16string refusal = FarFieldRadiusRefusal(parameters.radius, lampGrid.whole); !refusal.empty()) {
        SendMessageText(u"Error: " + refusal);
        return false;
    }
    if (!BuildFarFieldGrid(parameters.nMesh, parameters.radius, farField)) {
        SendMessageText(u"Error: Failed to create far-field grid.");
        return false;
    }
    if (heterostructureId < 0) {
        SendMessageText(u"Error: Active region not found");
        return false;
    }
    const bool usable = CheckHeterostructure(scene, heterostructureId, parameters.distribution);
    lampGrid.cellValues.MarkForOutput(u"I", 1);
    // Said once for the run; every pass's set-up refuses a layer's medium that is not held.
    if (usable)
        for (const std::u16string &warning : LayerVerdict(scene, media, phosphors).warnings)
            SendMessageText(u"Warning: " + warning);
    return usable && InitEmission();
}

bool TSolver::InitEmission() {
    double meanDieT = 0;
    for (int i = 1; i <= dice.Count(); ++i)
        meanDieT += dice.Die(i).T;
    if (dice.Count() > 0)
        meanDieT /= dice.Count();
    const std::u16string prepared = dice.PrepareEmission();
    if (!prepared.empty()) {
        SendMessageText(prepared);
        return false;
    }

    // Phosphors are built at the temperature of the last converting block, or
    // at the dice temperature for a layer on the heterostructure.
    double conversionT = 0;
    for (int b = 1; b <= lampGrid.NBlocks() && b <= scene.NMaterials(); ++b)
        if (scene.Material(b).medium >= 0)
            conversionT = lampGrid.BlockTemperature(b);
    const int h = scene.heterostructure;
    if (h >= 1 && h < static_cast<int>(scene.boundOptics.size()) && scene.BoundOptics(h).kind == OpticsLayer) {
        TBoundOptics &layer = scene.BoundOptics(h);
        if (const std::u16string refusal = LayerVerdict(scene, media, phosphors).refusal; !refusal.empty()) {
            SendMessageText(u"Error: " + refusal);
            return false;
        }
        const int medium = media.IndexOf(layer.mediumName.c_str());
        media.Item(medium).used = true;
        layer.medium = medium;
        conversionT = meanDieT;
    }

    const int savedStage = GetStage();
    SetStage(StageEmission);
    SetProgress(0, 100);
    if (std::u16string why; !media.Prepare(phosphors, &why)) {
        if (!why.empty())
            SendMessageText(u"Error: " + why);
        SendMessageText(u"Error: Failed to initialize phosphors for conversion mediums.");
        return false;
    }
    // The phosphors this run does not build are held to the rule Check applies:
    // a fault in one a medium lists stops the run, one in a phosphor no medium
    // lists is said beside the figures, as is a description a medium's phosphor
    // uses outside its theory's range.
    std::vector<std::u16string> warnings;
    if (const std::u16string refusal = CheckPhosphors(phosphors, media, &warnings); !refusal.empty()) {
        SendMessageText(u"Error: " + refusal);
        return false;
    }
    for (const std::u16string &warning : warnings)
        SendMessageText(u"Warning: " + warning);
    std::u16string error;
    if (!BuildTablesAndRelease(media, phosphors, error, conversionT)) {
        SendMessageText(u"Error: " + error);
        return false;
    }
    SetStage(savedStage);
    FillValue(0, u"I", lampGrid.cellValues);
    FillValue(0, u"Ray", diceGrid.cellValues);
    FillValue(0, u"Intensity", diceGrid.cellValues);

    // Photons per second of each die (W over eV) and their sum.
    std::vector<double> rate(Ix(dice.Count()) + 1, 0.0);
    double total = 0;
    for (int i = 1; i <= dice.Count(); ++i) {
        const TDie &die = dice.Die(i);
        // A die switched off, left out of this pass or too weak to count
        // (as the circuit's first solve judges it) sends no photons.
        if (DieIsDark(die))
            continue;
        if (die.photonEnergy < 1e-6) {
            SendMessageText(FormatPattern(u"Warning: Photon energy of LED %ls is zero.", {die.typeName}));
            continue;
        }
        rate[Ix(i)] = die.meanLight / die.photonEnergy;
        total += rate[Ix(i)];
    }
    if (!(total > 0)) {
        SendMessageText(u"Error: Total light power from all LEDs is zero.");
        return false;
    }

    // The emitter: the dice grid's cells, each with its share of the rays.
    TEmitter &emitter = scene.emitter;
    const TGridBlock &whole = diceGrid.whole;
    const int nCells = whole.NCells();
    emitter.SetBlockCount(diceGrid.NBlocks());
    emitter.cells = &whole;
    emitter.nCells = nCells;
    emitter.cellRays.assign(Ix(nCells) + 1, 0.0);
    TValue *intensity = Column(diceGrid.cellValues, u"Intensity");
    TValue *rays = Column(diceGrid.cellValues, u"Ray");
    TValue *lightPower = Column(diceGrid.cellValues, u"LightPower");
    std::vector<TDie *> dieOfBlock(Ix(diceGrid.NBlocks()) + 1, nullptr);
    std::vector<int> dieIndex(Ix(diceGrid.NBlocks()) + 1, 0);
    for (int i = 1; i <= dice.Count(); ++i) {
        const int b = dice.Die(i).block;
        if (b >= 1 && b <= diceGrid.NBlocks()) {
            dieOfBlock[Ix(b)] = &dice.Die(i);
            dieIndex[Ix(b)] = i;
        }
    }
    std::vector<double> blockRays(Ix(diceGrid.NBlocks()) + 1, 0.0);
    double sumRays = 0;
    const double nRays = static_cast<double>(std::max<std::int64_t>(parameters.nRays, 0));
    for (int b = 1; b <= diceGrid.NBlocks(); ++b) {
        const TDie *die = dieOfBlock[Ix(b)];
        if (!die || die->area <= 1e-300)
            continue;
        const TGridBlock &block = diceGrid.Block(b);
        const double cellIntensity = rate[Ix(dieIndex[Ix(b)])] / total / die->area;
        for (int k = 1; k <= block.NCells(); ++k) {
            const int c = block.cellOffset + k;
            if (c < 1 || c > nCells)
                continue;
            const double n = std::floor(cellIntensity * whole.CellAt(c).area * nRays + 0.5);
            emitter.cellRays[Ix(c)] = n;
            if (intensity && c < intensity->Count())
                intensity->data[Ix(c)] = cellIntensity;
            if (rays && c < rays->Count())
                rays->data[Ix(c)] = n;
            if (lightPower && c < lightPower->Count())
                lightPower->data[Ix(c)] = die->meanLight / die->area;
            blockRays[Ix(b)] += n;
        }
        sumRays += blockRays[Ix(b)];
    }
    for (int b = 1; b <= diceGrid.NBlocks(); ++b) {
        TEmitterBlock &entry = emitter.blocks[Ix(b)];
        entry.cellCount = diceGrid.Block(b).NCells();
        entry.firstCell = diceGrid.Block(b).cellOffset;
        entry.share = sumRays > 0 ? blockRays[Ix(b)] / sumRays : 0;
        entry.die = dieOfBlock[Ix(b)];
    }
    emitter.kind = 4;
    powerScale = total;
    passRays = static_cast<std::int64_t>(sumRays);
    return true;
}

bool TSolver::TraceRays(int mode) {
    SetStage(StageRays);
    BeginRayPass(farField, ies, mode, mode == 0 && parameters.writeIes);
    if (mode != 2) {
        FillValue(0, u"W", lampGrid.cellValues);
        scene.ClearTallies();
        if (mode != 3)
            scene.ScaleSurfaceW(0);
        raysTraced = 0;
    }
    if (mode == 0) {
        SendMessageText(u" ");
        SendMessageText(u"Starting Ray Tracing.");
    }
    flags.stopRayPass = false;
    flags.stopLoop = false;

    TRayPass pass;
    pass.scene = &scene;
    pass.media = &media;
    pass.iMin = parameters.iMin;
    pass.farFieldRadius = parameters.radius;
    pass.refractiveIndex = parameters.refractiveIndex;
    pass.temperatureK = parameters.temperature;
    pass.conversionAtCellTemperature = flags.localConversionTemperature;
    pass.powerScale = powerScale;
    pass.stopAll = &flags.stopComputations;
    pass.stopRayPass = &flags.stopRayPass;
    pass.stopLoop = &flags.stopLoop;
    TSpectralTable spectral;
    PrepareRayPass(pass, &spectral);

    TRayPassSettings settings;
    settings.nRays = passRays;
    settings.mode = mode;
    settings.nThreads = nThreads;
    settings.powerScale = powerScale;
    settings.stopComputations = &flags.stopComputations;
    settings.stopRayPass = &flags.stopRayPass;
    settings.stopLoop = &flags.stopLoop;
    TSceneRayPhysics physics(pass);
    const TRayPassResult result = RayRegion(physics, farField, ies, settings);
    raysTraced += result.totalRays;
    passStopped = result.stopped;
    passLost = result.tooManyLost;

    TPassReport report;
    // The dice's input as the drive lines state it, so that the photometric
    // file and the drive agree.
    report.inputPowerW = DiceInputPower(dice);
    report.lampDiameterM = std::max(std::fabs(lampGrid.whole.xMax), std::fabs(lampGrid.whole.xMin)) * 0.002;
    report.lampName = LampName(projectFile);
    if (!RayPassSummary(result, settings, farField, ies, report))
        return false;

    // Watts per ray: the lamp's absorbed light per volume and the bounds'.
    const double perRay = raysTraced > 0 ? powerScale / static_cast<double>(raysTraced) : 0;
    lampGrid.cellValues.Scale(u"W", u"I", perRay);
    lampGrid.cellValues.Divide(u"I", u"I", u"Volume", 1);
    for (int i = 1; i <= scene.NSurfaces() && i <= lampGrid.bounds.Count(); ++i)
        if (TValue *target = Column(lampGrid.bounds.At(i).values, u"W"))
            scene.Surface(i).TransferAbsorbed(perRay, scene.sectors, *target);
    return true;
}

void TSolver::ComputeColour() {
    if (flags.stopComputations)
        return;
    SetStage(StageColour);
    SendMessageText(u"Calculation CRI ...+");
    ComputeFarFieldColour(farField, nThreads, static_cast<double>(raysTraced));
    // Light with no visible part has no colour to report as computed.
    const std::string why = FarFieldNoColourReason(farField);
    SendMessageText(why.empty() ? u"+Ok." : u"+none: " + platform::Utf8ToUtf16(why));
}

void TSolver::ApplySurfaceHeat() {
    // The solver's own heat run, with the dice and their shares of the
    // heterostructure as the heat runs set them up: a plain ray-tracing run
    // never set them up, and never gave the dice cells their "Power".
    heat.runMode = parameters.runMode;
    heat.heterostructure = heterostructureIndex;
    heat.shares.clear();
    for (int i = 1; i <= overlap.NCells(); ++i) {
        const TCellOverlapEntry &entry = overlap.Entry(i);
        for (int k = 0; k < entry.count; ++k)
            heat.shares.push_back({i, entry.rings[Ix(k)], entry.sectors[Ix(k)], entry.areas[Ix(k)]});
    }
    TGridHeatModel(heat, dice).SyncDice();
    // The heat modes' steps already put the dice heat into "Power" (and into
    // the heat system, which a plain run does not have).
    if (parameters.runMode == 7)
        heat.SetDiceHeatSources();
    std::vector<bool> carriesPower(Ix(lampGrid.bounds.Count()) + 1, false);
    for (int j = 1; j <= lampGrid.bounds.Count() && j <= scene.NSurfaces(); ++j)
        carriesPower[Ix(j)] = scene.Surface(j).intensity > 1e-16 || scene.Surface(j).absorption > 1e-16;
    const double dicePower = heat.ApplySurfaceHeat(carriesPower);
    if (scene.heterostructure >= 1 && scene.heterostructure <= scene.NSurfaces())
        scene.Surface(scene.heterostructure).power = dicePower;
    for (int i = 1; i <= scene.NSurfaces() && i <= lampGrid.bounds.Count(); ++i)
        FillSurfaceValues(scene.Surface(i), lampGrid.bounds.At(i), lampGrid.sectors, i == scene.heterostructure);
    scene.ClearOutputMarks();
    const int mode = parameters.runMode;
    for (int i = 1; i <= scene.NSurfaces(); ++i) {
        TValueGroup &values = scene.Surface(i).values;
        if (mode > 2)
            values.MarkForOutput(u"I", 1);
        if (mode < 7) {
            values.MarkForOutput(u"T", 1);
            values.MarkForOutput(u"Flow", 1);
        }
        for (const char16_t *name : {u"Qsurf", u"x", u"y", u"z"})
            values.MarkForOutput(name, 1);
    }
}

std::u16string TSolver::WriteDiceReport() {
    THeatRun heat(lampGrid, diceGrid);
    heat.runMode = parameters.runMode;
    for (int i = 1; i <= dice.Count(); ++i) {
        const TDie &die = dice.Die(i);
        THeatDie entry;
        entry.id = die.id;
        entry.block = die.block;
        entry.area = die.area;
        entry.heatPower = die.meanHeat;
        entry.lightPower = die.meanLight;
        entry.current = die.meanCurrent;
        entry.temperature = die.T;
        heat.dies.push_back(entry);
    }
    return heat.WriteDiceReport();
}

bool TSolver::WriteResults(const std::u16string &fileName) {
    if (flags.stopComputations)
        return false;
    const int mode = parameters.runMode;
    const std::string file = Narrow(fileName);
    SetStage(StageWriting);
    SetProgress(0, scene.NSurfaces() + 2);
    ApplySurfaceHeat();
    SendMessageText(u"Write to \"" + fileName + u"\"+");
    std::u16string report = WriteDiceReport();

    bool written = true;
    if (mode == 7) {
        written = lampGrid.WriteResult(file, "w", 0, 'A', u"", u"View2D", u"") &&
                  diceGrid.WriteResult(file, "a", 0, 'P', u"", u"Active Region", report);
    } else {
        written = diceGrid.WriteResult(file, "w", 0, 'P', u"", u"Active Region", report);
        if (lampGrid.sectors <= 1) {
            written = written && lampGrid.WriteResult(file, "a", 0, 'A', u"", u"Temperature", u"");
        } else {
            for (int s = 1; s <= lampGrid.sectors && written; ++s) {
                const int angle = static_cast<int>((s - 0.5) * 360 / lampGrid.sectors);
                written = lampGrid.WriteResult(file, "a", s, 'A', FormatPattern(u"Angle=%i", {angle}),
                                               u"Temperature", u"");
            }
        }
    }
    if (!written) {
        SendMessageText(u"+Error.");
        return false;
    }
    AddProgressDone(1);
    if (mode > 2 && (!WriteFarFieldRegion(file, farField, u"top", farField.top) ||
                     !WriteFarFieldRegion(file, farField, u"bot", farField.bottom))) {
        FailedToWrite(file);
        return false;
    }
    AddProgressDone(1);

    report.clear();
    const double perRay = raysTraced > 0 ? 1 / static_cast<double>(raysTraced) : 1.0;
    double externalFlow = 0;
    for (int i = 1; i <= scene.NSurfaces(); ++i) {
        TSurface &surface = scene.Surface(i);
        if (surface.side == 'A')
            continue;
        surface.FinishIntensity(perRay);
        WriteSurfaceReport(report, surface, mode);
        if (surface.side == 'E')
            externalFlow += surface.flow;
    }
    report += FormatPattern(u"{B+}{10}Summary Flow := %lf, [W]{B-}", {externalFlow});
    for (int i = 1; i <= scene.NSurfaces(); ++i) {
        const TSurface &surface = scene.Surface(i);
        if (surface.side == 'A')
            continue;
        std::u16string frame = FormatPattern(u"ID =%3.1i;", {surface.boundId});
        if (surface.side == 'E')
            frame += u" External;";
        if (!WriteSurfaceGrid(file, surface, frame, report)) {
            SendMessageText(u"+Error.");
            return false;
        }
        AddProgressDone(1);
    }
    if (mode > 2) {
        const std::string farFieldFile = Narrow(outputNames[3]);
        if (!WriteFarFieldResult(farFieldFile, farField)) {
            FailedToWrite(file);
            return false;
        }
        const std::string iesFile = Narrow(outputNames[5]);
        if (!WriteIes(ies, iesFile, static_cast<double>(raysTraced))) {
            FailedToWrite(file);
            return false;
        }
    }
    // The earlier results are replaced only now, when every file is whole.
    if (!ResultOutput().Commit()) {
        FailedToWrite(file);
        return false;
    }
    SetProgress(scene.NSurfaces() + 2, scene.NSurfaces() + 2);
    SetStage(StageEnded);
    SendMessageText(u"+Ok.");
    return true;
}

bool TSolver::FinalRayTracing() {
    if (parameters.lightHeat)
        ComputeColour();
    if (parameters.nRays2 <= 10) {
        SendMessageText(FormatPattern(u"Error: The final ray tracing needs more than 10 rays (Nray2=%i).",
                                      {static_cast<int>(std::max<std::int64_t>(parameters.nRays2, std::numeric_limits<int>::min()))}));
        return false;
    }
    const std::string first = Narrow(outputNames[4]);
    if (!WriteFarFieldResult(first, farField)) {
        ReportResultWriteFailure();
        return false;
    }
    // The final pass starts from clear far-field tallies: the coupled passes'
    // tallies are in the first far-field file.
    farField.ClearTallies();
    const std::int64_t saved = parameters.nRays;
    parameters.nRays = parameters.nRays2;
    const bool ok = InitEmission() && TraceRays(0) && !passLost;
    parameters.nRays = saved;
    return ok;
}

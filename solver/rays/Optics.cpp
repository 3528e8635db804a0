/*
 * Turns the grid's blocks, bounds and parameter records into the scene's surfaces, material optics
 * and bound optics, then answers for n and k at a given wavelength. CheckLensBlocks has to run
 * before SetupOptics, which reads the lens kinds it leaves on the bounds. CheckHeterostructure
 * comes after both, because it reads the surfaces, block numbers, opaque marks and layer optics
 * that SetupOptics stored. The wavelength functions read the set-up scene and share one piece of
 * global state, the function library's variables, which are set and used under a single lock.
 */
#include "solver/rays/Optics.h"

#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Wstring.h"
#include "platform/ConversionMedium.h"
#include "solver/model/GridModel.h"
#include "solver/model/SolverChannel.h"
#include "solver/model/SolverUtils.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

namespace {

// Grid and scene arrays are indexed from 1 with int numbers; a negative number would turn into a
// huge index here, so callers keep i at 0 or above.
std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

// User-function variables are global to the function library: setting them
// and evaluating must happen together.
std::mutex &SpectralLock() {
    // A function-local static is constructed once even when several threads arrive first together,
    // so no set-up call is needed before the threads start.
    static std::mutex lock;
    return lock;
}

// The leading number of a parameter value, a "," read as ".", 0 when none.
double ParamNumber(const TParameter &record, const std::u16string &key) {
    std::u16string value;
    FindParamValue(value, record, key);
    for (char16_t &c : value)
        if (c == u',')
            c = u'.';
    // A NaN would slip through tests such as n < 1e-16, which are false for it; turned into 0, it
    // is refused there like a missing value.
    const double x = TextToDouble(value);
    return std::isfinite(x) ? x : 0;
}

std::u16string ParamText(const TParameter &record, const std::u16string &key) {
    std::u16string value;
    FindParamValue(value, record, key);
    return value;
}

// A plain substring search in the block's feature text: a longer feature word that contains the
// given one matches too.
bool HasFeature(const TGridBlock &block, const char16_t *feature) {
    return block.features.find(feature) != std::u16string::npos;
}

// The block on side 1 or 2 of a bound, 0 for none.
int SideBlock(const TGrid &grid, const TBound &bound, int side) {
    const int b = side == 1 ? bound.side1 : bound.side2;
    // side1 and side2 are numbers of bounds in grid.whole, not block numbers; the block is read
    // from that bound, and a number outside 1..NBounds() gives 0.
    return b >= 1 && b <= grid.whole.NBounds() ? grid.whole.BoundAt(b).block : 0;
}

// "%1.4g" or "%3.3e" by magnitude.
std::u16string Figure(double x) { return FormatNumber(x); }

}  // namespace

// Walks the edge lines of each lens block and sets lensKind on the bound with the same ID. Bounds
// that no lens block touches keep the kind they had. A bound between two lens blocks is visited
// from both sides and gets 2 each time. After an error the kinds set so far stay on the grid.
std::u16string CheckLensBlocks(TGrid &grid) {
    for (int j = 1; j <= grid.NBlocks(); ++j) {
        const TGridBlock &block = grid.Block(j);
        if (!HasFeature(block, u"slvLENS"))
            continue;
        for (int k = 1; k <= block.NBounds(); ++k) {
            const int id = block.lineIds[Ix(k)];
            for (int b = 1; b <= grid.bounds.Count(); ++b) {
                TBound &bound = grid.bounds.At(b);
                if (bound.id != id)
                    continue;
                // With one side only there is no neighbour to compare with, so the outer face of a
                // lens is faceted without a check of its shape.
                if (bound.sides < 2) {
                    bound.lensKind = 2;
                } else {
                    // Example: for lens block 3 and a bound between blocks 3 and 5, b1 is 3, so
                    // other is 5. If block 5 is no lens the bound gets kind 1. A side without a
                    // block gives other = 0, which counts as no lens too.
                    const int b1 = SideBlock(grid, bound, 1), b2 = SideBlock(grid, bound, 2);
                    const int other = b1 == j ? b2 : b1;
                    const bool otherIsLens = other >= 1 && other <= grid.NBlocks() &&
                                             HasFeature(grid.Block(other), u"slvLENS");
                    bound.lensKind = otherIsLens ? 2 : 1;
                    // CheckStraight runs before parallelX is read, and only for a flat transition;
                    // faceted bounds may have any profile.
                    if (bound.lensKind == 1 && !(bound.CheckStraight() && bound.parallelX))
                        return FormatPattern(u"Error: Invalid bound ID=%i for lens-modificated block (%ls)",
                                             {bound.id, block.name});
                }
                break;
            }
        }
    }
    return u"";
}

// The steps depend on each other: surfaces get their block numbers first, materials then supply
// the n values that find matched bounds, and bound records come last so that a layer or mirror
// replaces the matched kind. The scene keeps pointers into the grid, so the grid must outlive it.
// An error returns at once and leaves the scene partly filled.
std::u16string SetupOptics(TGrid *grid, TScene &scene, TConversList &media, const TOpticsSettings &settings) {
    if (!grid)
        return u"Error: Invalid address of grid.";
    scene.grid = grid;
    scene.sectors = std::max(grid->sectors, 1);
    scene.facets = settings.facets;
    // The number of divisions around the axis is at least 48 and, with facets, a multiple of their
    // number, so that each facet gets a whole number of divisions. Example: 1 sector and 20 facets
    // give lcm(48, 20) = 240, which is 12 per facet.
    int count = scene.sectors < 49 ? 48 : scene.sectors;
    if (settings.facets > 0)
        count = std::lcm(count, settings.facets);

    const int nBounds = grid->bounds.Count();
    scene.surfaces.assign(Ix(nBounds) + 1, TSurface());
    for (int i = 1; i <= nBounds; ++i) {
        const TBound &bound = grid->bounds.At(i);
        TSurface &surface = scene.Surface(i);
        surface.Allocate(bound.N(), scene.sectors);
        surface.index = i;
        surface.boundId = bound.id;
        for (int k = 1; k <= bound.N(); ++k)
            surface.nodes[Ix(k)] = bound.chain[Ix(k)];
        // A faceted bound is still built as a smooth one when the settings give no facets, which
        // also avoids a division by zero.
        surface.kind = bound.lensKind;
        if (surface.kind == SurfaceFaceted && settings.facets > 0)
            surface.BuildGrid(settings.facets, count / settings.facets);
        else
            surface.BuildGrid(count, 1);
        surface.block1 = SideBlock(*grid, bound, 1);
        surface.block2 = bound.sides >= 2 ? SideBlock(*grid, bound, 2) : 0;
        surface.Classify();
    }

    // Gives the address of the named column inside the grid's group, or null when the grid has no
    // such column; the scene refers to the grid's values rather than to a copy.
    auto column = [](TValueGroup &group, const char16_t *name) -> TValue * {
        const int at = group.IndexOf(name);
        return at < 0 ? nullptr : &group.Item(at);
    };
    scene.cellW = column(grid->cellValues, u"W");
    scene.cellT = column(grid->cellValues, u"T");

    const int nBlocks = grid->NBlocks();
    // Entry 0 is the space around the lamp, so block b and its optics share the same number.
    scene.materials.assign(Ix(nBlocks) + 1, TMaterialOptics());
    scene.Material(0).n = settings.refractiveIndex;
    for (int b = 1; b <= nBlocks; ++b) {
        const TGridBlock &block = grid->Block(b);
        TMaterialOptics &optics = scene.Material(b);
        const int m = block.materialIndex;
        // An opaque block keeps the default n and k and skips the value checks here and at the
        // end.
        if (grid->IsOpaqueMaterial(m) > 0) {
            optics.opaque = 1;
            continue;
        }
        // The last argument receives the number of a user function: above 0 the value depends on
        // wavelength and is evaluated later, below 0 the returned constant holds.
        optics.n = grid->GetMaterialParam(m, u"RERFINDEX", optics.nFunction);
        optics.k = grid->GetMaterialParam(m, u"ABSORINDEX", optics.kFunction);
        // Only a warning: a constant k of 0.00001 is reported here and accepted, while 0 is
        // reported here and then refused by the 1e-16 limit at the end.
        if (optics.kFunction < 0 && optics.k < 0.0001)
            SendMessageText(
                FormatPattern(u"Warning: Material \"%ls\" has zero absorbtion coefficient.", {block.material}));
    }

    // Every block's medium is judged before any is taken, in the rule's one order.
    std::vector<platform::MediumUse> uses;
    for (int r = 1; r <= grid->NBlockParameters(); ++r) {
        const TParameter &record = grid->BlockParameter(r);
        if (ParamText(record, u"CM") != u"Y")
            continue;
        const std::u16string name = ParamText(record, u"Conv");
        for (int k = 1; k <= record.Count(); ++k) {
            std::u16string blockName;
            // An ID that no block has leaves the name empty, and the use is still passed on to be
            // judged.
            for (int b = 1; b <= nBlocks; ++b)
                if (grid->Block(b).blockId == record.Id(k))
                    blockName = grid->Block(b).name;
            uses.push_back({name, {false, record.Id(k), blockName}});
        }
    }
    const platform::MediaVerdict verdict = platform::JudgeMedia(
        uses, settings.phosphors ? media.Held(*settings.phosphors) : media.Held(TPhosphorList()));
    // Returning here leaves the blocks' media and the used marks as they were, since both are set
    // only after the verdict.
    if (!verdict.refusal.empty())
        return u"Error: " + verdict.refusal;
    for (const std::u16string &warning : verdict.warnings)
        SendMessageText(u"Warning: " + warning);
    for (const platform::MediumUse &use : uses) {
        const int medium = media.IndexOf(use.medium.c_str());
        for (int b = 1; b <= nBlocks; ++b) {
            if (grid->Block(b).blockId != use.user.id)
                continue;
            scene.Material(b).medium = medium;
            media.Item(medium).used = true;
        }
    }

    // Sized once, before addresses of its entries are handed to the surfaces; resizing it later
    // would leave those pointers dangling.
    scene.boundOptics.assign(Ix(nBounds) + 1, TBoundOptics());
    for (int i = 1; i <= nBounds; ++i) {
        TSurface &surface = scene.Surface(i);
        const double n1 = scene.Material(surface.block1).n, n2 = scene.Material(surface.block2).n;
        // The tolerance is relative: for two indexes near 1.5 it is about 3e-6. The comparison is
        // strict, so two indexes of 0 do not count as matched.
        if (std::fabs(n1 - n2) < 1e-6 * (n1 + n2))
            scene.BoundOptics(i).kind = OpticsMatched;
        surface.optics = &scene.BoundOptics(i);
    }

    for (int r = 1; r <= grid->NBoundParameters(); ++r) {
        const TParameter &record = grid->BoundParameter(r);
        const std::u16string optic = ParamText(record, u"OPTIC");
        const int firstId = record.Count() >= 1 ? record.Id(1) : 0;
        // Applies a change to every bound whose ID the record lists, and stops at the first error
        // text. IDs without a bound are passed over silently.
        auto eachBound = [&](auto &&apply) -> std::u16string {
            for (int k = 1; k <= record.Count(); ++k)
                for (int i = 1; i <= nBounds; ++i)
                    if (grid->bounds.At(i).id == record.Id(k)) {
                        std::u16string error = apply(scene.BoundOptics(i), grid->bounds.At(i).id);
                        if (!error.empty())
                            return error;
                    }
            return u"";
        };
        std::u16string error;
        if (optic == u"Active" && ParamText(record, u"CM") == u"Y") {
            const std::u16string name = ParamText(record, u"Conv");
            const double n = ParamNumber(record, u"REFIND");
            const double k = ParamNumber(record, u"ABSCF");
            const double thickness = ParamNumber(record, u"CD");
            // A missing or unreadable value arrives as 0, so this also refuses a layer record
            // without "REFIND"; the next test does the same for "ABSCF". Both run before any bound
            // is changed.
            if (n < 1e-16)
                return FormatPattern(
                    u"Error: Invalid refractive index (n = %ls) of conversion layer on  boundary ID %i.",
                    {Figure(n), firstId});
            if (k <= 0)
                return FormatPattern(
                    u"Error: Invalid absorption coefficient  (k = %ls) of conversion layer on  boundary ID %i.",
                    {Figure(k), firstId});
            error = eachBound([&](TBoundOptics &optics, int) {
                optics.kind = OpticsLayer;
                optics.mediumName = name;
                optics.thickness = thickness;
                optics.layerN = n;
                optics.layerK = k;
                return std::u16string();
            });
        } else if (optic == u"Mirror") {
            const double R = ParamNumber(record, u"R");
            const double T = ParamNumber(record, u"T");
            const double D = ParamNumber(record, u"D");
            // What is not reflected, transmitted or scattered by the record's shares is left as A:
            // R = 0.9, T = 0 and D = 0.05 leave 0.05. The sum alone is not enough, since R = 1.5
            // with T = -0.5 gives A = 0; the range test catches that.
            const double A = 1 - R - T - D;
            // Each fraction is a share of the light, as their sum is.
            const bool fractions = R >= 0 && R <= 1 && T >= 0 && T <= 1 && D >= 0 && D <= 1;
            error = eachBound([&](TBoundOptics &optics, int id) {
                if (A < -1e-16 || !fractions)
                    return FormatPattern(u"Error: Invalid parameters for mirror surface on  boundary ID %i.", {id});
                optics.kind = OpticsMirror;
                optics.R = R;
                optics.T = T;
                optics.D = D;
                optics.A = A;
                return std::u16string();
            });
        }
        if (!error.empty())
            return error;
    }

    scene.anyFunction = false;
    for (int b = 1; b <= nBlocks; ++b) {
        const TMaterialOptics &optics = scene.Material(b);
        if (optics.opaque)
            continue;
        if (optics.nFunction > 0 || optics.kFunction > 0)
            scene.anyFunction = true;
        const std::u16string &name = grid->Block(b).material;
        // Only constants can be judged now; values from functions are tested by SpectralIndex at
        // each wavelength.
        if (optics.nFunction < 0 && optics.n < 1e-16)
            return FormatPattern(u"Error: Invalid refractive index of material (%ls).", {name});
        if (optics.kFunction < 0 && optics.k < 1e-16)
            return FormatPattern(u"Error: Invalid absorption coefficient of material (%ls).", {name});
    }
    return u"";
}

namespace {

// One block's function value at the wavelength and temperature, under the
// spectral lock; 0 while the function library is not loaded.
double EvaluateOptics(int function, double wavelengthNm, double temperatureK) {
    // The lock is held from setting the variables to the end of Execute, otherwise another thread
    // could change the wavelength in between. Calls therefore run one at a time.
    std::lock_guard<std::mutex> lock(SpectralLock());
    TFunctLib &functions = ModuleFunctLib();
    if (!functions.IsLoaded())
        return 0;
    functions.SetGlobalVar(2, u"wl", wavelengthNm);
    functions.SetGlobalVar(2, u"T", temperatureK);
    return functions.Execute(function);
}

// Returns a reference, so the fallback has to be a static string that outlives the call.
const std::u16string &MaterialName(const TScene &scene, int b) {
    static const std::u16string none;
    return scene.grid && b >= 1 && b <= scene.grid->NBlocks() ? scene.grid->Block(b).material : none;
}

}  // namespace

// Works on the caller's copy and leaves the scene's materials alone, so threads with their own
// copies can hold different wavelengths at once. After a false return the copy is updated only up
// to the failing block.
bool SpectralIndex(std::vector<TMaterialOptics> &copy, double wavelengthNm, const TScene &scene,
                   double refractiveIndex, double temperatureK) {
    if (copy.empty())
        return false;
    copy[0].n = refractiveIndex;
    const int nBlocks = std::min(static_cast<int>(copy.size()) - 1, scene.NMaterials());
    for (int b = 1; b <= nBlocks; ++b) {
        TMaterialOptics &optics = copy[Ix(b)];
        if (optics.opaque || !(optics.nFunction > 0 || optics.kFunction > 0))
            continue;
        if (optics.kFunction > 0)
            optics.k = EvaluateOptics(optics.kFunction, wavelengthNm, temperatureK);
        if (optics.nFunction > 0)
            optics.n = EvaluateOptics(optics.nFunction, wavelengthNm, temperatureK);
        const int nm = static_cast<int>(wavelengthNm);
        // Written as a negated comparison so that NaN fails as well. The 0 that EvaluateOptics
        // gives without a loaded library is also refused here.
        if (!(optics.k >= 1e-16)) {
            SendMessageText(FormatPattern(
                u"Error: Invalid absorption coefficient at wavelength of %i nm (n = %lf) for material (%ls).",
                {nm, optics.k, MaterialName(scene, b)}));
            return false;
        }
        if (!(optics.n > 1e-16)) {
            SendMessageText(FormatPattern(
                u"Error: Invalid refractive index  at wavelength of %i nm (n = %lf) for material (%ls).",
                {nm, optics.n, MaterialName(scene, b)}));
            return false;
        }
    }
    return true;
}

// Reads the scene directly and returns the function's value unchecked, unlike SpectralIndex. A
// number outside the materials gives 0; entry 0 is valid.
double MaterialAbsorption(int i, double wavelengthNm, const TScene &scene, double temperatureK) {
    if (i < 0 || i > scene.NMaterials())
        return 0;
    const TMaterialOptics &optics = scene.Material(i);
    return optics.kFunction > 0 ? EvaluateOptics(optics.kFunction, wavelengthNm, temperatureK) : optics.k;
}

double MaterialRefraction(int i, double wavelengthNm, const TScene &scene, double temperatureK) {
    if (i < 0 || i > scene.NMaterials())
        return 0;
    const TMaterialOptics &optics = scene.Material(i);
    return optics.nFunction > 0 ? EvaluateOptics(optics.nFunction, wavelengthNm, temperatureK) : optics.n;
}

// A tilted profile is noted and the checks go on, so later problems are posted too and the emitter
// is still filled; the other errors return at once. The emitter may thus be partly filled when the
// result is false, and the caller has to go by the result.
bool CheckHeterostructure(TScene &scene, int heterostructureId, int distribution) {
    if (!scene.grid)
        return false;
    TGrid &grid = *scene.grid;
    int index = 0;
    for (int i = 1; i <= grid.bounds.Count() && i <= scene.NSurfaces(); ++i)
        if (grid.bounds.At(i).id == heterostructureId) {
            index = i;
            break;
        }
    // Stored even when nothing was found, so 0 replaces the number from an earlier call.
    scene.heterostructure = index;
    if (index == 0)
        return false;
    const TBound &bound = grid.bounds.At(index);
    const TSurface &surface = scene.Surface(index);
    TEmitter &emitter = scene.emitter;
    const int n = surface.NNodes();
    if (n < 1)
        return false;
    // The profile may run towards the axis or away from it, so the larger x of its two ends is
    // taken.
    emitter.radius = std::max(surface.Node(1).x, surface.Node(n).x);

    bool ok = true;
    double h = 0;
    for (int i = 1; i <= n; ++i) {
        h += surface.Node(i).y;
        // Each node is compared with the first one, and ok keeps the message to one per call.
        // Heights 2, 2 and 2.0002 are refused.
        if (ok && std::fabs(surface.Node(i).y - surface.Node(1).y) > 0.0001) {
            SendMessageText(u"Error: Boundary with \"Heterostructure\" type must be horizontal.");
            ok = false;
        }
    }
    h /= n;
    emitter.axis = TPoint();
    emitter.axis.z = 1;
    TPoint yHint;
    yHint.y = 1;
    emitter.frame.Build(emitter.axis, yHint);

    if (bound.sides < 2) {
        SendMessageText(u"Error: Heterostructure must be internal surface.");
        return false;
    }
    // Averages the centre heights of the valid cells listed from index 1. Without such cells it
    // returns h itself, which makes the later height test pass for that side.
    auto meanHeight = [&](const std::vector<int> &cells) {
        double sum = 0;
        int count = 0;
        for (std::size_t s = 1; s < cells.size(); ++s) {
            const int c = cells[s];
            if (c >= 1 && c <= grid.whole.NCells()) {
                sum += grid.whole.CellAt(c).centre.y;
                ++count;
            }
        }
        return count > 0 ? sum / count : h;
    };
    const double height1 = meanHeight(bound.side1Cells), height2 = meanHeight(bound.side2Cells);
    const int blocks[2] = {surface.block1, surface.block2};
    const double heights[2] = {height1, height2};
    bool anyLed = false;
    for (int side = 0; side < 2; ++side) {
        // Either side may hold the LED, so both are tried, each with the opposite block as its
        // cover.
        const int led = blocks[side], other = blocks[1 - side];
        if (led < 1 || led > grid.NBlocks() || !HasFeature(grid.Block(led), u"slvLED"))
            continue;
        anyLed = true;
        if (other >= 0 && other <= scene.NMaterials() && scene.Material(other).opaque) {
            SendMessageText(
                u"Error: Heterostructure is covered with an opaque material. No light emission is possible.");
            return false;
        }
        // The LED's cells must lie on average no higher than the bound: with h = 2, a mean of 1.9
        // passes and 2.1 is refused.
        if (heights[side] > h) {
            SendMessageText(u"Error: Heterostructure must be top surface of LED.");
            return false;
        }
    }
    if (!anyLed)
        SendMessageText(u"Warning: Heterostructure didn't contact with LED.");

    // The profile's height y becomes the z coordinate in space, and x and y stay 0, which puts the
    // centre on the axis.
    emitter.centre = TPoint();
    emitter.centre.z = h;
    emitter.distribution = distribution + 1;

    const TBoundOptics *optics = surface.optics;
    if (optics && optics->kind == OpticsLayer && optics->thickness > 100 * emitter.radius) {
        // A layer this thick is no thin layer: its crossing model does not hold.
        SendMessageText(u"Error: Conversion layer isn't thin on active surfase.");
        return false;
    }
    // False here means that the profile was not horizontal.
    return ok;
}

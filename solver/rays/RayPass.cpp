/*
 * Traces the rays of one pass on several threads and turns the sums into far-field figures and
 * report text. BeginRayPass prepares the tallies, RayRegion fills them, and RayPassSummary reads
 * them together with RayRegion's result, so the three belong in that order. Rays are dealt out in
 * chunks; each chunk collects into its own TChunkTallies, and Merge adds these to the shared far
 * field in chunk order. Floating-point sums depend on the order of adding, so this keeps thread
 * timing out of them. A stop request or too many failed rays ends the pass early, with the sums so
 * far kept.
 */
#include "solver/rays/RayPass.h"

#include "phosphor/services/Wstring.h"
#include "solver/model/SolverChannel.h"
#include "solver/rays/ChunkOrder.h"
#include "solver/photometry/Colorimetry.h"
#include "solver/rays/BoundInteraction.h"
#include "solver/rays/RayWalk.h"
#include "platform/Utf16.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>

namespace {

// Progress is added in batches so that the threads do not meet on the counter
// for every ray.
constexpr std::int64_t ProgressBatch = 256;

// What one chunk adds to one far-field cell: top (0) and bottom (1).
struct TCellTally {
    // w0 is filled from the ray as emitted, before tracing; w and l come from the ray as it
    // leaves, l being w weighted by the eye's response. All three already contain powerScale.
    double w0[2] = {0, 0};
    double w[2] = {0, 0};
    double l[2] = {0, 0};
    // The rays that reached the cell leaving upwards, wavelength and power,
    // in the order of the chunk: a cell sees a ray or two per chunk, so a
    // list is cheaper to fill, clear and add up than a spectrum of its own.
    std::vector<std::pair<double, double>> spectrum;
    // True exactly while the cell's number stands in the chunk's touched list, which keeps it from
    // being listed twice.
    bool used = false;

    void Clear() {
        for (int h = 0; h < 2; ++h)
            w0[h] = w[h] = l[h] = 0;
        spectrum.clear();
        used = false;
    }
};

// One chunk's share of the pass, added to the far field in chunk order.
struct TChunkTallies {
    TAngularTallies tallies;
    // emitted takes each ray that was emitted, even one that tracing then loses; output takes only
    // rays that reached a far-field cell, and none in mode 1.
    TAngularBin emitted;
    TAngularBin output;
    TIesTallies ies;
    std::vector<std::unique_ptr<TCellTally>> cells;  // 1..cell count, made on first use
    std::vector<int> touched;                        // cells used since the last Clear

    // Gives the tally to write to and marks the cell for the next Clear. c must lie in 1..cell
    // count. Writing to cells directly would leave sums behind that Clear does not find.
    TCellTally &Cell(int c) {
        std::unique_ptr<TCellTally> &slot = cells[static_cast<std::size_t>(c)];
        if (!slot)
            slot = std::make_unique<TCellTally>();
        if (!slot->used) {
            slot->used = true;
            touched.push_back(c);
        }
        return *slot;
    }
    // Empty again; the cells' storage stays for the next chunk.
    void Clear() {
        tallies.Clear();
        emitted.Clear();
        output.Clear();
        // Only the sums are zeroed. The sectors and the sizes of their bins stay, because Merge
        // needs the same layout as the pass's own tallies.
        if (ies.active) {
            ies.total = 0;
            for (TIesSector &sector : ies.sectors) {
                std::fill(sector.bins.begin(), sector.bins.end(), 0.0);
                sector.total = 0;
            }
        }
        // Going by the touched list makes the cost depend on the cells reached, not on the size of
        // the far field.
        for (int c : touched)
            cells[static_cast<std::size_t>(c)]->Clear();
        touched.clear();
    }
};

// A null pointer means that this way of stopping is not in use. Relaxed order is enough, as no
// other data is read on the strength of the flag.
bool IsSet(const std::atomic<bool> *flag) { return flag && flag->load(std::memory_order_relaxed); }

// Null when the group has no column of that name. The pointer leads into the column's own storage,
// so it holds only as long as the column is not resized.
double *Column(TValueGroup &group, const char16_t *name) {
    const int i = group.IndexOf(name);
    return i < 0 ? nullptr : group.Item(i).data.data();
}

// Takes no lock although it writes to the shared far field, so two calls must not overlap;
// RayRegion leaves that to TChunkOrder. Columns a group does not have are skipped.
void Merge(const TChunkTallies &part, TFarField &farField, TIesTallies &ies) {
    farField.tallies.Merge(part.tallies);
    farField.emitted.Merge(part.emitted);
    farField.output.Merge(part.output);
    if (ies.active)
        ies.Merge(part.ies);
    TValueGroup *groups[2] = {&farField.top, &farField.bottom};
    double *w0[2], *w[2], *l[2];
    for (int h = 0; h < 2; ++h) {
        w0[h] = Column(*groups[h], u"W0");
        w[h] = Column(*groups[h], u"W");
        l[h] = Column(*groups[h], u"L");
    }
    // Cells in rising order, whatever order the chunk first reached them in.
    for (std::size_t c = 1; c < part.cells.size(); ++c) {
        // A cell may have storage from an earlier chunk without being reached in this one, so used
        // has to be tested as well as the pointer.
        const TCellTally *cell = part.cells[c].get();
        if (!cell || !cell->used)
            continue;
        for (int h = 0; h < 2; ++h) {
            if (w0[h])
                w0[h][c] += cell->w0[h];
            if (w[h])
                w[h][c] += cell->w[h];
            if (l[h])
                l[h][c] += cell->l[h];
        }
        if (c < farField.cellBins.size())
            for (const auto &[wavelength, power] : cell->spectrum)
                farField.cellBins[c].Add(wavelength, power);
    }
}

std::u16string Percent(const char16_t *label, double value) {
    return FormatPattern(u"%ls%5.2lf%%", {label, value});
}

}  // namespace

// Call before RayRegion. Mode 2 keeps the pass sums already in the far field, so its rays add to
// them; other modes start from zero. The photometric tallies are set up only in mode 0 with the
// switch on.
void BeginRayPass(TFarField &farField, TIesTallies &ies, int mode, bool iesSwitch) {
    ies.Clear();
    if (mode != 2)
        farField.tallies.pass = TPassTallies();
    if (mode == 0 && iesSwitch)
        ies.Setup(0, 360, 0, 180);
}

// Each thread takes a chunk, fills a private record and hands it back for merging. Within a chunk
// a ray is emitted, tallied as emitted, traced, and tallied again where it leaves; a failure at
// any of these steps counts the ray as failed and goes on to the next. The result carries the
// counts and the media names, while the light itself goes into farField and ies.
TRayPassResult RayRegion(TRayPhysics &physics, TFarField &farField, TIesTallies &ies,
                         const TRayPassSettings &settings) {
    const int nThreads = std::max(settings.nThreads, 1);
    const std::int64_t nRays = std::max<std::int64_t>(settings.nRays, 0);
    // Rounds up so that a last, partly filled chunk is kept: were RayChunk 100, 250 rays would
    // give 349 / 100 = 3 chunks. No rays give no chunks.
    const std::int64_t nChunks = (nRays + RayChunk - 1) / RayChunk;
    // One ray in twenty may fail: of 1000 rays 50 are tolerated and the 51st failure ends the
    // pass. Below 20 rays the limit is 0, so a single failure is enough.
    const std::int64_t lostLimit = nRays / 20;
    const int mode = settings.mode;
    const double powerScale = settings.powerScale;
    const int nCells = farField.NCells();
    // The total is kept at 1 or more so that an empty pass does not set up progress with a total
    // of zero.
    SetProgress(0, std::max<std::int64_t>(nRays, 1));

    // The photometric layout of a chunk, copied before the threads start: a
    // thread makes a chunk while another merges its sums into ies.
    TIesTallies iesLayout;
    if (ies.active) {
        iesLayout = ies;
        iesLayout.header.clear();
    }
    // A chunk's tallies: the far field's layout, empty.
    auto makeChunk = [&] {
        // Slot 0 stays empty, because far-field cells are numbered from 1.
        auto part = std::make_unique<TChunkTallies>();
        part->cells.resize(static_cast<std::size_t>(nCells) + 1);
        // The mode and edges must match those of the far field, or Merge would add up bins that
        // stand for different ranges.
        part->tallies.histogramMode = farField.tallies.histogramMode;
        std::copy(std::begin(farField.tallies.edges), std::end(farField.tallies.edges), part->tallies.edges);
        if (iesLayout.active)
            part->ies = iesLayout;
        part->Clear();
        return part;
    };
    TChunkOrder<TChunkTallies> order;
    order.Begin();
    auto merge = [&](const TChunkTallies &part) { Merge(part, farField, ies); };

    // Set through exchange, which returns the old value, so only the thread that sets it first
    // sends the message about the stop.
    std::atomic<bool> stopped{false};
    // failed includes the endless rays. Rays counted in layerBound are not failures and stay in
    // the figures.
    std::atomic<std::int64_t> failed{0};
    std::atomic<std::int64_t> endless{0};
    std::atomic<std::int64_t> layerBound{0};
    // The media named by those rays; rare next to the rays' own work.
    std::mutex mediaLock;
    std::vector<std::u16string> endlessMedia, layerBoundMedia;
    // Keeps each name once, in the order the threads come upon them.
    auto note = [&mediaLock](std::vector<std::u16string> &media, const std::u16string &name) {
        const std::lock_guard<std::mutex> lock(mediaLock);
        if (std::find(media.begin(), media.end(), name) == media.end())
            media.push_back(name);
    };
    std::atomic<std::int64_t> started{0};
    std::atomic<bool> tooManyLost{false};
    physics.BeginPass(nThreads, nChunks);

#pragma omp parallel num_threads(nThreads)
    {
        const int t = omp_get_thread_num();
        // Counted per thread and added to the shared totals after the loop, so threads do not
        // contend for them on each ray.
        std::int64_t rays = 0;
        std::int64_t progress = 0;
#pragma omp for schedule(dynamic, 1)
        for (std::int64_t chunk = 0; chunk < nChunks; ++chunk) {
            // OpenMP allows no break out of a parallel for loop, so after a stop the chunks that
            // are left are run through without work.
            if (stopped.load(std::memory_order_relaxed))
                continue;
            std::unique_ptr<TChunkTallies> record = order.Take(makeChunk);
            TChunkTallies &part = *record;
            TPassTallies &pass = part.tallies.pass;
            physics.BeginChunk(t, chunk);
            const std::int64_t last = std::min(nRays, (chunk + 1) * RayChunk);
            // Rays are numbered from 1 across the whole pass, so chunk 0 holds 1 to RayChunk, and
            // last cuts the final chunk off at nRays.
            for (std::int64_t i = chunk * RayChunk + 1; i <= last; ++i) {
                if (stopped.load(std::memory_order_relaxed))
                    break;
                if (const std::int64_t lost = failed.load(std::memory_order_relaxed); lost > lostLimit) {
                    if (!stopped.exchange(true)) {
                        tooManyLost = true;
                        // Rays a medium scatters without end are no fault of the drawing.
                        if (2 * endless.load(std::memory_order_relaxed) > lost) {
                            std::u16string media;
                            {
                                // Other threads may still be adding names. A ray's medium is noted
                                // before the ray is counted as endless, so the count seen above
                                // has its names in the list.
                                const std::lock_guard<std::mutex> lock(mediaLock);
                                media = MediaText(endlessMedia);
                            }
                            SendMessageText(u"Error: Too many lost rays, most of them scattered without end in " +
                                            media +
                                            u", whose phosphors scatter too strongly for a ray to be followed to "
                                            u"its end.");
                        } else
                            SendMessageText(u"Error: Too many lost rays, very probably, incorrect geometry "
                                            u"specification or interpretation.");
                    }
                    break;
                }
                if (IsSet(settings.stopComputations) || IsSet(settings.stopRayPass) || IsSet(settings.stopLoop)) {
                    if (!stopped.exchange(true))
                        SendMessageText(u"Stop ray tracing.");
                    break;
                }
                // Counted before emission, so the total includes rays that fail, but not those a
                // stop kept from starting.
                ++rays;
                if (++progress == ProgressBatch) {
                    AddProgressDone(progress);
                    progress = 0;
                }
                TRayState ray;
                if (!physics.Emit(t, i, ray)) {
                    ++failed;
                    continue;
                }
                // Kept from before Trace, which can change both wavelength and weight.
                const double emittedWavelength = ray.wavelength;
                const double emittedEnergy = ray.weight * 1239 / ray.wavelength;
                part.emitted.Add(ray.wavelength, powerScale * ray.weight);
                if (mode != 1) {
                    const int e = FarFieldCell(ray.position, ray.direction, farField);
                    if (e >= 1)
                        part.Cell(e).w0[ray.direction.z >= 0 ? 0 : 1] +=
                            PhotonEnergyEv(ray.wavelength) * powerScale * ray.weight;
                }
                if (!physics.Trace(t, ray)) {
                    // A ray that a stop cut short is no ray of the pass: the
                    // pass ends here, and its figures stand on the rays before.
                    if (IsSet(settings.stopComputations) || IsSet(settings.stopRayPass) || IsSet(settings.stopLoop)) {
                        // Takes back the count made before emission, so the cut-off ray is neither
                        // a traced nor a failed one.
                        --rays;
                        if (!stopped.exchange(true))
                            SendMessageText(u"Stop ray tracing.");
                        break;
                    }
                    if (const std::u16string *medium = physics.EndlessMedium(t)) {
                        note(endlessMedia, *medium);
                        ++endless;
                    }
                    ++failed;
                    continue;
                }
                const int m = FarFieldCell(ray.position, ray.direction, farField);
                if (m == -1) {
                    // The pattern takes an int, so a ray number beyond that range is shown as
                    // INT32_MAX.
                    SendMessageText(FormatPattern(u"Warning: Ray \u2116 %i registration failed.",
                                                  {static_cast<int>(std::min<std::int64_t>(i, INT32_MAX))}));
                    ++failed;
                    continue;
                }
                if (const std::u16string *medium = physics.LayerBoundMedium(t)) {
                    note(layerBoundMedia, *medium);
                    ++layerBound;
                }
                // A failed ray is counted as such, never as energy lost in the lamp.
                pass.emittedEnergy += emittedEnergy;
                // The ray reached no far-field cell. Its emitted energy is already counted above,
                // so it appears in the summary as energy loss.
                if (m < 1 || m > nCells)
                    continue;
                const double w = ray.weight;
                const double lambda = ray.wavelength;
                // Cell, spectrum and photometric sums take the scaled power p, while the pass sums
                // take the bare weight w. RayPassSummary applies powerScale to the luminous sum
                // itself, so adding p there would scale twice.
                const double p = powerScale * w;
                const double energy = PhotonEnergyEv(lambda);
                const double v = PhotopicEfficiency(lambda);
                const TPoint &d = ray.direction;
                if (part.ies.active) {
                    // atan2 gives -180 to 180 degrees and the tallies run from 0 to 360: a
                    // direction along -y gives -90 and becomes 270. theta is measured from +z, so
                    // 0 is straight up.
                    double phi = std::atan2(d.y, d.x) * 180 / std::numbers::pi;
                    if (phi < 0)
                        phi += 360;
                    const double theta = std::acos(std::clamp(d.z, -1.0, 1.0)) * 180 / std::numbers::pi;
                    part.ies.Add(phi, theta, v * energy * p);
                }
                // A ray leaving exactly level counts as top, as it does for w0 above.
                const bool top = d.z >= 0;
                const int h = top ? 0 : 1;
                if (mode != 1) {
                    pass.radiantOut += energy * w;
                    pass.luminousOut += v * energy * w;
                    TCellTally &cell = part.Cell(m);
                    cell.w[h] += energy * p;
                    cell.l[h] += v * energy * p;
                    if (top)
                        cell.spectrum.emplace_back(lambda, p);
                }
                (top ? pass.raysTop : pass.raysBottom) += w;
                (top ? pass.energyTop : pass.energyBottom) += w * 1239 / lambda;
                if (mode != 1) {
                    part.tallies.AddDirection(d.z, p, lambda);
                    part.output.Add(lambda, p);
                }
                // Doubles of the size of a wavelength in nm lie further apart than 1e-16, so this
                // holds only for an unchanged value.
                if (std::fabs(emittedWavelength - lambda) < 1e-16)
                    pass.withoutConversion += w;
                // Energy goes with weight over wavelength, and the factor 1239 cancels when
                // divided by emittedEnergy. A ray of weight 1 turned from 450 to 600 nm keeps 450
                // / 600 = 75 % of its energy, so 25 % shows as loss.
                pass.energyOut += w * 1239 / lambda;
                pass.absorbed += 1 - w;
            }
            // Reached after a break as well, so the rays a chunk finished before a stop still
            // enter the sums.
            physics.EndChunk(t, chunk);
            order.Hand(chunk, std::move(record), merge);
        }
        if (progress > 0)
            AddProgressDone(progress);
        started += rays;
    }
    // Must follow the parallel region and come before anyone reads the far field, so that chunks
    // still waiting are merged too.
    order.Flush(merge);
    physics.EndPass();

    // The threads have ended here, so the media lists can be moved without the lock.
    TRayPassResult result;
    result.totalRays = started;
    result.failed = failed;
    result.endless = endless;
    result.layerBound = layerBound;
    result.endlessMedia = std::move(endlessMedia);
    result.layerBoundMedia = std::move(layerBoundMedia);
    result.stopped = stopped;
    result.tooManyLost = tooManyLost;
    return result;
}

namespace {

std::u16string Digits(std::int64_t n) {
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

// The wording goes by the number of names: two give "conversion media A, B", one gives "conversion
// medium A".
std::u16string MediaText(const std::vector<std::u16string> &media) {
    std::u16string names;
    for (const std::u16string &name : media)
        names += (names.empty() ? u"" : u", ") + name;
    return (media.size() > 1 ? u"conversion media " : u"conversion medium ") + names;
}

std::u16string EndlessScatteringWarning(std::int64_t rays, const std::vector<std::u16string> &media) {
    const bool one = rays == 1;
    return u"Warning: " + Digits(rays) + (one ? u" ray was" : u" rays were") + u" ended in " + MediaText(media) +
           u", which scattered " + (one ? u"it" : u"them") + u" without end (" + Digits(MaxWalkSteps) +
           u" steps of the ray walk): the phosphors scatter so strongly that " + (one ? u"it" : u"these rays") +
           u" could not be followed to the end. " + (one ? u"It counts" : u"They count") +
           u" among the failed rays, and the figures stand on the other rays. See the scattering cross sections "
           u"of the medium's phosphors on the Phosphor page.";
}

// Unlike endless rays, these are followed on to their end and count in the figures, so the text
// speaks of a limit to the figures and not of failed rays.
std::u16string LayerBoundWarning(std::int64_t rays, const std::vector<std::u16string> &media) {
    const bool one = rays == 1;
    return u"Warning: " + Digits(rays) + (one ? u" ray" : u" rays") + u" left a layer of " + MediaText(media) +
           u" still scattered after " + Digits(MaxLayerEvents) + u" events in one crossing: from there " +
           (one ? u"it was" : u"each was") +
           u" taken straight to a face of the layer, so the figures do not follow the rest of " +
           (one ? u"its" : u"their") +
           u" way through it. See the scattering cross sections of the medium's phosphors on the Phosphor page.";
}

std::u16string RayPassStoppedLine(std::int64_t traced, std::int64_t planned) {
    // Counts beyond an int32 are written as texts.
    auto digits = [](std::int64_t n) {
        const std::string text = std::to_string(n);
        return std::u16string(text.begin(), text.end());
    };
    // Whole-number division rounds down, so 999 of 1000 rays show as 99 % and an unfinished pass
    // does not claim 100. With nothing planned the result is 0.
    const std::int64_t percent = planned > 0 ? std::clamp<std::int64_t>(traced * 100 / planned, 0, 100) : 0;
    return FormatPattern(u"Ray Tracing Stopped at %ls %%: %ls of %ls rays.",
                         {digits(percent), digits(traced), digits(planned)});
}

// Returns false only when the whole computation is being stopped, before anything is sent or
// changed. A pass ended by another stop, or by too many lost rays, is still reported from the rays
// it has.
bool RayPassSummary(const TRayPassResult &result, const TRayPassSettings &settings, TFarField &farField,
                    TIesTallies &ies, const TPassReport &report) {
    if (IsSet(settings.stopComputations))
        return false;
    // A pass a stop ended shows how far it came, not a whole pass.
    SetProgressDone(result.stopped ? result.totalRays : std::max<std::int64_t>(settings.nRays, 0));
    farField.textLines.clear();
    const bool main = settings.mode == 0;
    const TPassTallies &t = farField.tallies.pass;
    const std::u16string dashes = u"-----------------------------------------------";
    const int total = static_cast<int>(static_cast<std::uint32_t>(result.totalRays));
    const int failed = static_cast<int>(std::min<std::int64_t>(result.failed, INT32_MAX));
    const std::u16string totalLine = FormatPattern(u" Total rays:            %i", {total});
    const std::u16string failedLine = FormatPattern(u" Failed rays:           %i", {failed});
    if (main) {
        // A pass that a stop (or too many lost rays) ended did not complete:
        // it says how many of its rays the figures stand on.
        if (result.stopped)
            SendMessageText(RayPassStoppedLine(result.totalRays, settings.nRays));
        else
            SendMessageText(u"Ray Tracing Completed.");
    }
    SendMessageText(dashes);
    if (main)
        SendMessageText(u"Summary:");
    SendMessageText(totalLine);
    SendMessageText(failedLine);
    // Rays a medium scattered without end, or a layer let go at its bound,
    // are said after the block.
    auto sayEndless = [&result] {
        if (result.endless > 0)
            SendMessageText(EndlessScatteringWarning(result.endless, result.endlessMedia));
        if (result.layerBound > 0)
            SendMessageText(LayerBoundWarning(result.layerBound, result.layerBoundMedia));
    };

    // Both values are divisors below, and ten rays or fewer give no percentages. This exit leaves
    // the text lines empty and clears the photometric tallies, but still returns true.
    if (!(result.totalRays > 10 && t.emittedEnergy > 1e-6)) {
        ies.Clear();
        sayEndless();
        return true;
    }
    const double rays = static_cast<double>(result.totalRays);
    // The first four are shares of all rays started, failed ones included; the last three are
    // shares of the emitted energy, which leaves failed rays out. A raysTop of 600 from 1000 rays
    // gives 60 %.
    const double values[7] = {100 * t.raysTop / rays,
                              100 * t.raysBottom / rays,
                              100 * t.absorbed / rays,
                              100 * t.withoutConversion / rays,
                              100 * t.energyTop / t.emittedEnergy,
                              100 * t.energyBottom / t.emittedEnergy,
                              100 * (1 - t.energyOut / t.emittedEnergy)};
    // The labels here and in listed below go by position, so their order must stay that of values.
    const char16_t *sent[7] = {u" Rays to top hemisphere:        ", u" Rays to bottom hemisphere:     ",
                               u" Absorbed rays:                 ", u" Ray without conversion:        ",
                               u" Energy to top hemisphere:      ", u" Energy to bottom hemisphere:   ",
                               u" Energy loss  :                 "};
    for (int k = 0; k < 7; ++k)
        SendMessageText(Percent(sent[k], values[k]));

    // Luminous flux of the pass in lm: 683 lm/W over the V-weighted watts.
    const double lumens = LuminousEfficacyMax * settings.powerScale * t.luminousOut / rays;
    if (main) {
        const char16_t *listed[7] = {u" Rays to top hemisphere(%%):        %5.2lf",
                                     u" Rays to bottom hemisphere(%%):     %5.2lf",
                                     u" Absorpted rays(%%):                %5.2lf",
                                     u" Ray without conversion(%%):        %5.2lf",
                                     u" Energy to top hemisphere(%%):      %5.2lf",
                                     u" Energy to bottom hemisphere(%%):   %5.2lf",
                                     u" Energy loss(%%)  :                 %5.2lf"};
        farField.textLines.push_back(totalLine);
        farField.textLines.push_back(failedLine);
        for (int k = 0; k < 7; ++k)
            farField.textLines.push_back(FormatPattern(listed[k], {values[k]}));
        // Efficacy of the radiation that leaves (lm per W of it) and of the
        // lamp as a source (lm per W of electric power of the dice). Without
        // light out the first has no value; without visible light out (none,
        // or only infrared) neither has the colour the far-field frames carry
        // with these lines: each is said as none.
        const bool dark = NoLightLeft(t.radiantOut);
        const std::string colourless = FarFieldNoColourReason(farField);
        const auto none = [](const char *why) { return u"none: " + platform::Utf8ToUtf16(why); };
        // Without electric input power the efficacy is given as 0 instead of dividing by zero.
        const double source = report.inputPowerW > 1e-300 ? lumens / report.inputPowerW : 0;
        std::vector<std::u16string> efficacy = {
            dark ? u" Luminious Efficacy of Radiation:  " + none(NoLightReason)
                 : FormatPattern(u" Luminious Efficacy of Radiation:  %6.2lf lm/W",
                                 {LuminousEfficacyMax * t.luminousOut / t.radiantOut}),
            FormatPattern(u" Luminious Efficacy of a Source:   %6.2lf lm/W", {source})};
        if (!colourless.empty())
            efficacy.push_back(u" Colour of the light out:          " + none(colourless.c_str()));
        // The same text goes to the far field and to the messages, so the two cannot differ.
        for (const std::u16string &line : efficacy) {
            farField.textLines.push_back(line);
            SendMessageText(line);
        }
    }
    SendMessageText(dashes);
    sayEndless();
    // Written last because the header needs the luminous flux, which is known only once the pass
    // is summed up.
    if (ies.active)
        ies.header = IesHeaderText(report.lampDiameterM, report.inputPowerW, lumens, report.lampName);
    return true;
}

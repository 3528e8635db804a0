/*
 * Loads phosphors and media through their own lists' readers, then builds the media's tables for
 * one temperature. BuildTablesAndRelease needs both lists filled and the media linked to their
 * phosphors by index, since it finds through those links which phosphors to strip afterwards.
 */
#include "solver/model/PhosphorReaders.h"

#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"

bool ReadParameters(TPhosphorList &phosphors, int file) { return phosphors.Read(file, u"%Glowmix"); }

bool ReadParameters(TConversList &media, int file) { return media.Read(file, u"%Conversion"); }

// The parameter text is left alone, which is what makes a later rebuild possible.
void ReleasePropertyTables(TPhosphor &phosphor) {
    phosphor.emission.Clear();
    phosphor.quantumEfficiency.Clear();
    phosphor.scatteringCrossSection.Clear();
    phosphor.absorptionCrossSection.Clear();
    phosphor.pattern.Clear();
    phosphor.sizeDistribution.Clear();
    phosphor.matrixIndex.Clear();
    phosphor.phosphorIndex.Clear();
    phosphor.effectiveIndex.Clear();
    phosphor.asymmetry.Clear();
}

bool BuildTablesAndRelease(TConversList &media, TPhosphorList &phosphors, std::u16string &error,
                           double temperatureK) {
    error.clear();
    const bool built = media.BuildTables(temperatureK, phosphors, error);
    // Released on failure as well: a later pass rebuilds from the parameter texts.
    for (int i = 0; i < media.BaseCount(); ++i) {
        // An index outside the phosphor list, such as a negative one, is skipped here.
        const int index = media.Base(i).index;
        if (index >= 0 && index < phosphors.Count())
            ReleasePropertyTables(phosphors.Item(index));
    }
    return built;
}

#pragma once

class TFarField;

// The colour step after a ray-tracing pass: the colours of the output
// spectrum, of the 180 polar-angle spectra and of every far-field cell, the
// cell colours copied into the upper hemisphere's "x", "y", "T" and "CRI", and
// the derived far-field columns (FarFieldValues with 1 / rays; 1 when rays is
// 0). The polar spectra are coloured on copies made per solid angle
// (relative totals) and the emitted spectrum on a normalised copy, kept in
// farField.polarResult and farField.emittedResult; the tallies themselves are
// left as the passes made them, so the step may run again after more rays.
//
// The polar bins and then the cells are spread over nThreads threads (static
// schedule); the progress counters run over 180, then over the cells.
void ComputeFarFieldColour(TFarField &farField, int nThreads, double rays);

#pragma once

#include <functional>
#include <vector>

// A die's current waveform as the "Current" page edits it: type 0 DC (the
// constant is a), 1 AC (c + a sin(2 pi f t + phase)), 2 pulse (c + a during the
// duty part of each period); currents in mA, f in Hz, the phase in degrees, the
// duty cycle in percent, the shown time in ms. A rectifier mirrors negative
// currents, otherwise they are cut to 0.
struct CurrentWave {
    int type = 0;
    double c = 0, a = 0, f = 50, phaseDeg = 0, dutyPercent = 2, timeMs = 100;
    bool rectifier = false;
};

struct PreviewPoint {
    double t = 0;  // ms
    double i = 0;  // mA
};

// The largest current the wave drives (mA), as the solver drives the die: a
// DC wave a, a sine c + |a| (with a rectifier |c| + |a|), a pulse the larger
// of c + a and c; negative values count as 0. 0 for a die switched off.
double CurrentWavePeak(const CurrentWave &wave);

// At most this many intervals: a longer time or a higher frequency widens the step.
constexpr int MaxPreviewIntervals = 200000;

// The preview's points from 0 to the shown time (none when that time is not a
// positive number). DC, a frequency below 1e-6 Hz and a pulse without duty give
// the two ends of a flat line. pause runs after every 100th point of a curve.
std::vector<PreviewPoint> CurrentPreview(const CurrentWave &wave, const std::function<void()> &pause = {});

/*
 * Computes the peak of a current wave and the points of its curve over the shown time: a constant
 * for type 0, a sine around an offset for type 1, a pulse between two levels for the rest. The
 * curve is sampled at even steps whose number Intervals bounds, and pause, when given, is called
 * after every 100 points.
 */
#include "circuit/CurrentPreview.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A negative current is turned over with the rectifier and cut to zero without it: -2 gives 2 or
// 0.
double Rectified(double i, bool rectifier) { return i >= 0 ? i : (rectifier ? -i : 0.0); }

// Intervals over the shown time for a step: at least 50, at most the cap.
int Intervals(double timeMs, double stepMs) {
    const double k = stepMs > 0 ? std::trunc(timeMs / stepMs) : 0.0;
    // Written as a negation so that NaN also gives 50. The cap is compared as a double, before the
    // cast, so a huge quotient cannot overflow int.
    if (!(k >= 50))
        return 50;
    return k > MaxPreviewIntervals ? MaxPreviewIntervals : static_cast<int>(k);
}

std::vector<PreviewPoint> Flat(double timeMs, double i) { return {{0, i}, {timeMs, i}}; }

}  // namespace

double CurrentWavePeak(const CurrentWave &w) {
    switch (w.type) {
    case 0:
        return std::max(w.a, 0.0);
    case 1:
        // With c = -3 and a = 2 the sine runs from -5 to -1: the peak is 5 rectified, 0 otherwise.
        return w.rectifier ? std::fabs(w.c) + std::fabs(w.a) : std::max(w.c + std::fabs(w.a), 0.0);
    default:
        return std::max({w.c + w.a, w.c, 0.0});
    }
}

std::vector<PreviewPoint> CurrentPreview(const CurrentWave &w, const std::function<void()> &pause) {
    const double T = w.timeMs;
    if (!(T > 0) || !std::isfinite(T))
        return {};
    // Too low a frequency, or NaN, gives the constant a whatever the type.
    if (w.type == 0 || !(w.f >= 1e-6))
        return Flat(T, w.a);
    const double twoPi = 2 * std::numbers::pi;
    const double omega = twoPi * w.f;
    const double phase = w.phaseDeg * 0.017453292519943295;
    const double d = w.dutyPercent * 0.01;
    std::vector<PreviewPoint> points;
    const auto add = [&](double t, double i) {
        points.push_back({t, i});
        if (pause && points.size() % 100 == 0)
            pause();
    };
    if (w.type == 1) {
        const int k = Intervals(T, 1000.0 / w.f * 0.005);
        points.reserve(static_cast<std::size_t>(k) + 1);
        for (int i = 0; i <= k; ++i) {
            // Taken from i each time, so rounding errors do not add up.
            const double t = i * T / k;
            add(t, Rectified(w.a * std::sin(t * 0.001 * omega + phase) + w.c, w.rectifier));
        }
        return points;
    }
    // A pulse without duty never switches on: its steady level.
    if (!(d > 0))
        return Flat(T, Rectified(w.c, w.rectifier));
    const double period = 1.0 / w.f;
    // Ten steps per pulse or 200 per period, whichever is finer; the pulse decides below 5 % duty.
    // At 50 Hz and 2 % the pulse lasts 0.4 ms and the step is 0.04 ms.
    const int k = Intervals(T, std::min(period * d * 0.1, period * 0.005) * 1000.0);
    points.reserve(static_cast<std::size_t>(k) + 1);
    for (int i = 0; i <= k; ++i) {
        const double t = i * T / k;
        double u = t * 0.001 * omega + phase;
        // floor, so a negative phase falls into the period it belongs to.
        u -= twoPi * std::floor(u / twoPi);
        add(t, Rectified(d * twoPi > u ? w.c + w.a : w.c, w.rectifier));
    }
    return points;
}

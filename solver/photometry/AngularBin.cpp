#include "solver/photometry/AngularBin.h"

#include <algorithm>
#include <cmath>

bool TAngularBin::Reserve(int k) {
    if (k < 0 || k > MaxIndex)
        return false;
    if (values.empty()) {
        first = k;
        values.assign(1, 0.0);
        present.assign(1, 0);
        return true;
    }
    const int last = first + static_cast<int>(values.size()) - 1;
    if (k < first) {
        // Grow downwards with some slack, so a spectrum filled from its top
        // end does not move its samples for every new index.
        const int newFirst = std::max(0, std::min(k, first - static_cast<int>(values.size()) / 2));
        const std::size_t grow = static_cast<std::size_t>(first - newFirst);
        values.insert(values.begin(), grow, 0.0);
        present.insert(present.begin(), grow, 0);
        first = newFirst;
    } else if (k > last) {
        values.resize(static_cast<std::size_t>(k - first + 1), 0.0);
        present.resize(values.size(), 0);
    }
    return true;
}

void TAngularBin::AddSample(int k, double value) {
    if (!Reserve(k))
        return;
    const std::size_t i = static_cast<std::size_t>(k - first);
    values[i] += value;
    present[i] = 1;
}

void TAngularBin::Add(double wavelengthNm, double weight) {
    const double d = wavelengthNm > 1 ? weight * 1239 / wavelengthNm : 0;
    total += d;
    const double index = wavelengthNm / width;
    if (std::isfinite(index) && index >= 0 && index < MaxIndex + 1.0)
        AddSample(static_cast<int>(index), d);
}

void TAngularBin::Merge(const TAngularBin &other) {
    total += other.total;
    other.ForEachSample([this](int k, double value) { AddSample(k, value); });
}

int TAngularBin::NSamples() const {
    return static_cast<int>(std::count(present.begin(), present.end(), std::uint8_t{1}));
}

bool TAngularBin::HasSample(int k) const {
    const int i = k - first;
    return i >= 0 && i < static_cast<int>(values.size()) && present[static_cast<std::size_t>(i)];
}

double TAngularBin::Sample(int k) const {
    return HasSample(k) ? values[static_cast<std::size_t>(k - first)] : 0.0;
}

void TAngularBin::Update() {
    count = 0;
    lower = upper = peak = 0;
    bool any = false;
    ForEachSample([&](int k, double value) {
        ++count;
        const double edge = k * width;
        if (!any) {
            lower = edge;
            upper = edge + width;
            any = true;
        }
        lower = std::min(lower, edge);
        upper = std::max(upper, edge + width);
        peak = std::max(peak, value);
    });
}

void TAngularBin::Normalize() {
    double s = 0;
    ForEachSample([&](int, double value) { s += width * value; });
    if (s >= 1e-16)
        ScaleSamples(1 / s);
}

void TAngularBin::ScaleSamples(double factor) {
    for (double &value : values)
        value *= factor;
}

void TAngularBin::Clear() {
    values.clear();
    present.clear();
    first = 0;
    upper = lower = peak = 0;
    count = 0;
    x = y = cri = temperature = total = 0;
}

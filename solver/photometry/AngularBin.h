#pragma once

#include <cstdint>
#include <vector>

// One spectrum of light that left the lamp, with its colour. Sample k holds
// the energy (ray weight x photon energy in eV, scaled as the caller adds it)
// of the rays whose wavelength lies in [k width, (k + 1) width) nm; k is a
// 16-bit index. A sample exists once something was added to it, also when the
// addition was 0. Samples are held in an array indexed by k (over the range
// that is in use), so adding is O(1) and they are visited in rising k.
//
// A bin is not thread-safe: each ray thread fills bins of its own, and the
// run merges them after the pass (Merge).
class TAngularBin {
  public:
    static constexpr int MaxIndex = 65535;

    // total += weight x 1239 / wavelength (0 for a wavelength of 1 nm or less),
    // and the same to the sample of the wavelength. A wavelength whose index
    // does not fit 16 bits (or is not a number) adds to the total only.
    void Add(double wavelengthNm, double weight);
    // Adds value to sample k (made when absent); k outside 0..65535 is ignored.
    void AddSample(int k, double value);
    // Adds the other bin's samples and total (same width assumed).
    void Merge(const TAngularBin &other);
    // count, lower, upper and peak from the samples.
    void Update();
    // Divides every sample by the sum of width x value, when that is at least 1e-16.
    void Normalize();
    // Multiplies every sample by x (the total stays).
    void ScaleSamples(double x);
    // No samples, every field 0; the width stays.
    void Clear();

    int NSamples() const;
    bool HasSample(int k) const;
    double Sample(int k) const;
    // fn(k, value) for every sample in rising k.
    template <typename Fn>
    void ForEachSample(Fn &&fn) const {
        for (std::size_t i = 0; i < values.size(); ++i)
            if (present[i])
                fn(first + static_cast<int>(i), values[i]);
    }

    double width = 1.0;  // nm
    double upper = 0;    // nm
    double lower = 0;    // nm
    double peak = 0;
    int count = 0;
    // Chromaticity, colour rendering index and colour temperature (K), set by
    // ComputeCri.
    double x = 0;
    double y = 0;
    double cri = 0;
    double temperature = 0;
    double total = 0;

  private:
    // Room for sample k; false when k is outside 0..65535.
    bool Reserve(int k);

    int first = 0;
    std::vector<double> values;
    std::vector<std::uint8_t> present;
};

#pragma once

#include "viewer/model/VvProbes.h"

#include <array>
#include <string>

namespace viewer {

// Layer of the integral series: every "#INTEGRAL" block of the results adds
// one point to each series it names. Series are rebuilt on every load and have
// no part in view files. At most 20 series of 500 points: what lies beyond is
// dropped, and the reader warns once.
class ViewIntegral : public ViewProbes {
  public:
    static constexpr int MaxSeries = 20;
    static constexpr int MaxPoints = 500;

    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewProbes::Create(modelOnly, settings);
    }
    void Destroy() { ViewProbes::Destroy(); }
    void Clear(int level);
    void ReadWrite(int kind) { ViewProbes::ReadWrite(kind); }

    void NextPoint();
    // A line "name = value"; anything else is ignored.
    void AddValue(const std::string &text);
    int FindQuantity(const std::string &name) const;
    double Value(int series, int point) const;
    bool HasSeries() const { return pointCount > 1; }
    void ComputeDerived() { AddDifferentialResistance(); }
    void AddDifferentialResistance();
    // Points or series were dropped since the last level-0 clear.
    bool integralOverflow = false;

    std::uint16_t seriesCount = 0;
    std::uint16_t pointCount = 0;
    struct Series {
        std::string name;
        std::array<double, MaxPoints> values{};
    };
    std::array<Series, MaxSeries> series;

  private:
    // The point being filled; 0 when the last NextPoint found the table full.
    int currentPoint = 0;
};

}  // namespace viewer

#pragma once

#include <vector>

// Which property tables of a phosphor go out of date when one property changes.
// Property numbers: 0 concentration, 1 emission spectrum, 2 quantum efficiency,
// 3 scattering and 4 absorption cross section, 5 scattering pattern, 6 asymmetry
// factor, 7 matrix index, 8 size distribution, 9 particle index, 10 absorption
// coefficient, 11 effective index.

constexpr int PropertyCount = 12;

// The chosen description (radio index) of the properties that can be computed.
struct PhosphorDescriptions {
    int scattering = 0;  // 0 function, 1 Mie, 2 Rayleigh
    int absorption = 0;  // the same
    int pattern = 0;     // 0 Henyey-Greenstein, 1 f(fi,g), 2 f(fi,wl), 3 Mie, 4 Rayleigh
    int asymmetry = 0;   // 0 function, 1 Mie
};

// The properties to mark after a change of q (-1: all), in the order they are
// marked. The concentration has no table and is never in the list.
std::vector<int> StaleProperties(int q, const PhosphorDescriptions &descriptions);

// Whether a property's "Apply" builds anything with these descriptions: the
// computed cross sections, asymmetry factor and pattern come from "Calculate All
// Properties".
bool ApplyAvailable(int k, const PhosphorDescriptions &descriptions);

#pragma once

// Published colorimetric tables, read-only and shared by every thread.
//
// - The CIE 1931 2-degree standard colorimetric observer, 1-nm table from
//   360 nm to 830 nm (CIE 015:2004 Colorimetry, 3rd ed.; CIE S 014-1 /
//   ISO 11664-1). Entry j holds the value at 360 + j nm.
// - The spectral radiance factors of the CIE 13.3 test colour samples 1 to 8,
//   5-nm table from 360 nm to 830 nm (CIE 13.3-1995, Table 1). Row j holds
//   the wavelength 360 + 5 j nm in column 0 and sample n in column n.
// - The CIE 1988 modified photopic luminous efficiency V_M, 1 nm from 380 nm
//   to 780 nm (CIE 86-1990): the Judd-Vos values below 460 nm, the CIE 1924
//   V = y-bar from 460 nm on.
// - The Planckian locus in CIE 1960 UCS: 53 rows (T, u, v, t) by rising T, t
//   the slope dv/du of the isotemperature line through (u, v).

constexpr int CieFirstNm = 360;
constexpr int CieLastNm = 830;
constexpr int CieCount = CieLastNm - CieFirstNm + 1;  // 471

extern const double CieXBar[CieCount];
extern const double CieYBar[CieCount];
extern const double CieZBar[CieCount];

constexpr int TestSampleRows = 95;
constexpr int TestSampleCount = 8;
extern const double TestSampleReflectance[TestSampleRows][TestSampleCount + 1];

constexpr int PhotopicFirstNm = 380;
constexpr int PhotopicCount = 401;
extern const double (&PhotopicTable)[PhotopicCount];

struct TPlanckRow {
    double temperatureK;
    double u;
    double v;
    double t;
};
constexpr int PlanckRows = 53;
extern const TPlanckRow PlanckLocus[PlanckRows];

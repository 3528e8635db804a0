#include "solver/photometry/FarField.h"

#include "phosphor/services/Wstring.h"
#include "platform/Utf16.h"
#include "solver/model/FarFieldSphere.h"
#include "solver/model/ResultOutput.h"
#include "solver/model/SolverChannel.h"
#include "solver/photometry/Colorimetry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// A text file built with "\n" line ends and written as 8-bit text with CR LF.
class TextFile {
  public:
    void Put(std::string_view text) {
        for (char c : text) {
            if (c == '\n')
                bytes += '\r';
            bytes += c;
        }
    }
    void Put(std::u16string_view text) { Put(platform::Utf16ToUtf8(text)); }
    void Format(std::u16string_view pattern, std::initializer_list<FormatArg> args) {
        Put(FormatPattern(pattern, args));
    }
    bool Write(const std::string &file, bool append) const { return WriteResultBytes(file, append, bytes); }

  private:
    std::string bytes;
};

// The cell columns of each hemisphere, in this order; "T" is written as
// "Color_Temperature".
struct ColumnSpec {
    const char16_t *name;
    const char16_t *unit;
    const char16_t *defineName;
};
constexpr ColumnSpec CellColumns[] = {
    {u"W", u"W", u"W"},
    {u"L", u"W", u"L"},
    {u"I", u"W/mm^2", u"I"},
    {u"Radiant_Intensity", u"W/sr", u"Radiant_Intensity"},
    {u"Luminous_Intensity", u"Cd", u"Luminous_Intensity"},
    {u"W0", u"W", u"W0"},
    {u"I0", u"W/mm^2", u"I0"},
    {u"Polariz", u"", u"Polariz"},
    {u"S", u"mm^2", u"S"},
    {u"x", u"", u"x"},
    {u"y", u"", u"y"},
    {u"CRI", u"", u"CRI"},
    {u"T", u"K", u"Color_Temperature"},
    {u"phi", u"degree", u"phi"},
    {u"theta", u"degree", u"theta"},
};
constexpr ColumnSpec NodeColumns[] = {
    {u"tI", u"W/mm^2", u"tI"}, {u"bI", u"W/mm^2", u"bI"}, {u"tT", u"K", u"tT"}, {u"bT", u"K", u"bT"},
    {u"tx", u"", u"tx"},       {u"ty", u"", u"ty"},       {u"bx", u"", u"bx"},   {u"by", u"", u"by"},
};

template <std::size_t N>
void MakeColumns(TValueGroup &group, const ColumnSpec (&columns)[N], int nElements) {
    group.Destroy();
    for (const ColumnSpec &c : columns)
        group.Add(c.name, c.name, c.unit, c.defineName, nullptr, nElements + 1);
}

double *ColumnData(TValueGroup &group, const char16_t *name) {
    const int i = group.IndexOf(name);
    return i < 0 ? nullptr : group.Item(i).data.data();
}

int ColumnCount(const TValueGroup &group, const char16_t *name) {
    const int i = group.IndexOf(name);
    return i < 0 ? 0 : group.Item(i).Count();
}

void ZeroColumn(TValueGroup &group, const char16_t *name) {
    const int i = group.IndexOf(name);
    if (i >= 0)
        std::fill(group.Item(i).data.begin(), group.Item(i).data.end(), 0.0);
}

}  // namespace

// ---- pass and angular tallies -----------------------------------------------

TPassTallies &TPassTallies::operator+=(const TPassTallies &o) {
    absorbed += o.absorbed;
    emittedEnergy += o.emittedEnergy;
    energyOut += o.energyOut;
    energyTop += o.energyTop;
    energyBottom += o.energyBottom;
    withoutConversion += o.withoutConversion;
    raysTop += o.raysTop;
    raysBottom += o.raysBottom;
    radiantOut += o.radiantOut;
    luminousOut += o.luminousOut;
    return *this;
}

TAngularTallies::TAngularTallies() { SetUniformEdges(); }

void TAngularTallies::SetUniformEdges() {
    histogramMode = 0;
    for (int i = 0; i <= NPolar; ++i)
        edges[i] = i;
}

void TAngularTallies::AddDirection(double z, double weight, double wavelengthNm) {
    if (!std::isfinite(z))
        return;
    const double theta = std::acos(std::clamp(z, -1.0, 1.0)) * 180 / Pi;
    int bin = 0;
    if (histogramMode == 0) {
        bin = static_cast<int>(theta);
    } else {
        int lo = 0;
        int hi = NPolar;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (theta >= edges[mid] ? lo : hi) = mid;
        }
        bin = lo;
    }
    bin = std::clamp(bin, 0, NPolar - 1);
    polar[static_cast<std::size_t>(bin)].Add(wavelengthNm, weight);
}

void TAngularTallies::Clear() {
    pass = TPassTallies();
    for (TAngularBin &bin : further)
        bin.Clear();
    for (TAngularBin &bin : polar)
        bin.Clear();
}

void TAngularTallies::Merge(const TAngularTallies &other) {
    pass += other.pass;
    for (int i = 0; i < 3; ++i)
        further[i].Merge(other.further[i]);
    for (std::size_t i = 0; i < polar.size() && i < other.polar.size(); ++i)
        polar[i].Merge(other.polar[i]);
}

// ---- photometric tallies ----------------------------------------------------

namespace {
std::atomic<int> sectorCounter{0};
}

void TIesSector::SetBins(double upperDeg, double lowerDeg) {
    id = ++sectorCounter;
    count = NBins;
    upper = upperDeg;
    lower = lowerDeg;
    width = (upperDeg - lowerDeg) / NBins;
    total = 0;
    bins.assign(NBins + 1, 0.0);
}

void TIesSector::AddAt(double thetaDeg, double value) {
    total += value;
    int i = 1;
    if (std::fabs(width) > 0) {
        const double position = (thetaDeg - lower) / width;
        if (std::isfinite(position))
            i = static_cast<int>(std::clamp(position + 1, 1.0, static_cast<double>(NBins)));
    }
    bins[static_cast<std::size_t>(i)] += value;
}

void TIesSector::PerSolidAngle(double sectorWidthRad) {
    const double toRad = Pi / 180;
    for (int i = 1; i <= count; ++i) {
        const double a = (lower + (i - 1) * width) * toRad;
        const double b = (lower + i * width) * toRad;
        const double omega = (std::cos(a) - std::cos(b)) * sectorWidthRad;
        if (std::fabs(omega) > 1e-300)
            bins[static_cast<std::size_t>(i)] /= omega;
    }
}

void TIesTallies::Init() {
    active = false;
    sectors.clear();
    lower = upper = total = 0;
    sectorWidth = 1.0;
    header.clear();
}

void TIesTallies::Clear() {
    active = false;
    sectors.clear();
    total = 0;
}

void TIesTallies::Setup(double phi1Deg, double phi2Deg, double theta1Deg, double theta2Deg) {
    Clear();
    active = true;
    lower = std::min(phi1Deg, phi2Deg);
    upper = std::max(phi1Deg, phi2Deg);
    sectorWidth = (upper - lower) / NSectors;
    sectors.assign(NSectors, TIesSector());
    for (TIesSector &sector : sectors)
        sector.SetBins(theta2Deg, theta1Deg);
}

bool TIesTallies::Add(double phiDeg, double thetaDeg, double value) {
    if (!active || sectors.empty() || !(sectorWidth > 0))
        return false;
    const double position = (phiDeg - lower) / sectorWidth;
    if (!std::isfinite(position) || position <= -1 || position >= NSectors + 1)
        return false;
    int s = static_cast<int>(position);
    if (s == NSectors)
        s = NSectors - 1;
    sectors[static_cast<std::size_t>(s)].AddAt(thetaDeg, value);
    total += value;
    return true;
}

void TIesTallies::Merge(const TIesTallies &other) {
    if (sectors.size() != other.sectors.size())
        return;
    total += other.total;
    for (std::size_t s = 0; s < sectors.size(); ++s) {
        TIesSector &a = sectors[s];
        const TIesSector &b = other.sectors[s];
        a.total += b.total;
        for (std::size_t i = 0; i < a.bins.size() && i < b.bins.size(); ++i)
            a.bins[i] += b.bins[i];
    }
}

// ---- far-field record -------------------------------------------------------

void TFarField::Init() {
    Clear();
    radius = 1000.0;
}

void TFarField::Clear() {
    textLines.clear();
    grid.Clear();
    grid.nodes.clear();
    grid.cells.clear();
    table.clear();
    n = 0;
    tallies.Clear();
    tallies.SetUniformEdges();
    emitted.Clear();
    output.Clear();
    top.Destroy();
    bottom.Destroy();
    nodeValues.Destroy();
    cellBins.clear();
    emittedResult.Clear();
    polarResult.clear();
}

void TFarField::ClearTallies() {
    tallies.Clear();
    emitted.Clear();
    output.Clear();
    for (TAngularBin &bin : cellBins)
        bin.Clear();
    for (TValueGroup *group : {&top, &bottom})
        for (const char16_t *name : {u"W", u"L", u"W0"})
            ZeroColumn(*group, name);
    emittedResult.Clear();
    polarResult.clear();
}

double FarFieldCellSolidAngle(double areaWeight) {
    // A cell's weight is 1 / (n^2 z): its projected area on the unit disc is
    // 4 / n^2, and a patch of solid angle dw projects to z dw.
    return 4 * areaWeight;
}

bool BuildFarFieldGrid(int n, double radiusMm, TFarField &farField) {
    const int asked = n;
    n = std::clamp(n, 20, 1000);
    if (n != asked)
        SendMessageText(FormatPattern(u"Warning: Nmesh=%i is outside the far-field grid's range 20..1000: the grid "
                                      u"has %i x %i squares.",
                                      {asked, n, n}));
    SendMessageText(u"Far-Field Grid Generation:+");
    farField.n = n;
    farField.radius = radiusMm;
    BuildFarFieldSphere(farField.table, farField.grid, n);
    const int nCells = farField.grid.NCells();
    const int nNodes = farField.grid.NNodes();
    farField.top.caption = u"Far-Field Top";
    farField.bottom.caption = u"Far-Field Bottom";
    farField.nodeValues.caption = u"Far-Field Nodes";
    MakeColumns(farField.top, CellColumns, nCells);
    MakeColumns(farField.bottom, CellColumns, nCells);
    MakeColumns(farField.nodeValues, NodeColumns, nNodes);
    farField.cellBins.assign(static_cast<std::size_t>(nCells) + 1, TAngularBin());

    for (TValueGroup *group : {&farField.top, &farField.bottom}) {
        double *area = ColumnData(*group, u"S");
        double *phi = ColumnData(*group, u"phi");
        double *theta = ColumnData(*group, u"theta");
        for (int c = 1; c <= nCells; ++c) {
            const TCell &cell = farField.grid.CellAt(c);
            const double x = cell.centre.x;
            const double y = cell.centre.y;
            const double r = std::sqrt(x * x + y * y);
            const double cosine = r > 1e-16 ? std::clamp(x / r, -1.0, 1.0) : 1.0;
            double azimuth = std::acos(cosine) * 180 / Pi;
            if (y < 0)
                azimuth = 360 - azimuth;
            area[c] = cell.area;
            phi[c] = azimuth;
            theta[c] = std::asin(std::min(r, 1.0)) * 180 / Pi;
        }
        group->MarkForOutput(u"phi", 1);
        group->MarkForOutput(u"theta", 1);
    }
    SendMessageText(u"+Ok.");
    return nCells > 0;
}

void FarFieldValues(double x, TFarField &farField) {
    const double r2 = farField.radius * farField.radius;
    for (TValueGroup *group : {&farField.top, &farField.bottom}) {
        const int count = ColumnCount(*group, u"S");
        const double *area = ColumnData(*group, u"S");
        const double *w = ColumnData(*group, u"W");
        const double *l = ColumnData(*group, u"L");
        const double *w0 = ColumnData(*group, u"W0");
        double *irradiance = ColumnData(*group, u"I");
        double *radiant = ColumnData(*group, u"Radiant_Intensity");
        double *luminous = ColumnData(*group, u"Luminous_Intensity");
        double *direct = ColumnData(*group, u"I0");
        if (!area || !w || !l || !w0 || !irradiance || !radiant || !luminous || !direct)
            continue;
        for (int c = 1; c < count; ++c) {
            if (area[c] <= 1e-16)
                continue;
            const double omega = FarFieldCellSolidAngle(area[c]);
            radiant[c] = x * w[c] / omega;
            luminous[c] = LuminousEfficacyMax * x * l[c] / omega;
            irradiance[c] = r2 > 0 ? radiant[c] / r2 : 0;
            direct[c] = r2 > 0 ? x * w0[c] / omega / r2 : 0;
        }
        for (const char16_t *name : {u"Radiant_Intensity", u"x", u"y", u"CRI", u"phi", u"theta", u"T"})
            group->MarkForOutput(name, 1);
    }
}

void FillValue(double x, const std::u16string &name, TValueGroup &group) {
    const int i = group.IndexOf(name);
    if (i >= 0)
        std::fill(group.Item(i).data.begin(), group.Item(i).data.end(), x);
}

int FarFieldCell(const TPoint &p, const TPoint &d, const TFarField &farField) {
    const double r = farField.radius;
    const int n = farField.n;
    if (n < 1 || !(r > 0))
        return -1;
    const double pd = p.x * d.x + p.y * d.y + p.z * d.z;
    const double pp = p.x * p.x + p.y * p.y + p.z * p.z;
    const double root = std::sqrt(std::max(0.0, r * r - pp + pd * pd));
    double t = -pd + root;
    if (t < 0)
        t = -pd - root;
    const double hx = p.x + t * d.x;
    const double hy = p.y + t * d.y;
    if (!std::isfinite(hx) || !std::isfinite(hy))
        return -1;
    // A hit exactly on the rim (x or y = R) belongs to the last square.
    const int ix = std::clamp(static_cast<int>(std::floor(n * (hx / r + 1) / 2)), 0, n - 1);
    const int iy = std::clamp(static_cast<int>(std::floor(n * (hy / r + 1) / 2)), 0, n - 1);
    const std::size_t h = static_cast<std::size_t>(ix + n * iy + 1);
    if (h >= farField.table.size())
        return -1;
    const int cell = farField.table[h];
    return cell < 1 || cell > farField.NCells() ? -1 : cell;
}

// ---- files ------------------------------------------------------------------

std::string ColourLine(TAngularBin &bin) {
    bin.Update();
    std::u16string line = FormatPattern(u"step=%1.2lf;I=%1.3e;x=%1.4lf;y=%1.4lf;T=%1.2lf;CRI=%1.2lf; %i ",
                                        {bin.width, bin.total, bin.x, bin.y, bin.temperature, bin.cri, bin.count});
    bin.ForEachSample([&](int k, double value) {
        line += FormatPattern(u"%i %ls ", {k, FormatCompactText(value, 5)});
    });
    line += u"0";
    return platform::Utf16ToUtf8(line);
}

bool WriteFarFieldResult(const std::string &file, TFarField &farField) {
    TextFile out;
    const int n = farField.n;
    out.Put("%FarFieldResult\n");
    out.Format(u"Version=%i\n", {2});
    out.Format(u"N=%i\n", {n});
    for (int h = 1; h <= n * n; ++h) {
        const std::size_t i = static_cast<std::size_t>(h);
        out.Format(u"%i ", {i < farField.table.size() ? farField.table[i] : 0});
        if (h % 20 == 0)
            out.Put("\n");
    }
    out.Put("\n");
    out.Put("#FarFieldGrid\n");
    const TGridBlock &grid = farField.grid;
    out.Format(u"%i %i\n", {grid.NNodes(), grid.NCells()});
    for (int i = 1; i <= grid.NNodes(); ++i) {
        out.Format(u"%12.5e %12.5e ", {grid.NodeAt(i).x, grid.NodeAt(i).y});
        if (i % 20 == 0)
            out.Put("\n");
    }
    out.Put("\n");
    for (int c = 1; c <= grid.NCells(); ++c) {
        const TCell &cell = grid.CellAt(c);
        out.Format(u"%i", {cell.n});
        for (int k = 1; k <= cell.n; ++k)
            out.Format(u" %i", {cell.nodes[static_cast<std::size_t>(k)]});
        out.Put("\n");
    }
    out.Put("#FarFieldValue\n");
    const double *irradiance = ColumnData(farField.top, u"I");
    const int nValues = ColumnCount(farField.top, u"I");
    for (int c = 1; c <= grid.NCells(); ++c) {
        const TAngularBin &bin = farField.cellBins[static_cast<std::size_t>(c)];
        out.Format(u"%6.4e %6.4e %6.4e %6.4e\n",
                   {irradiance && c < nValues ? irradiance[c] : 0.0, bin.temperature, bin.x, bin.y});
    }
    out.Put("#FarFieldGist\n");
    for (int c = 1; c <= grid.NCells(); ++c) {
        out.Put(ColourLine(farField.cellBins[static_cast<std::size_t>(c)]));
        out.Put("\n");
    }
    out.Put(ColourLine(farField.output));
    out.Put("\n");
    std::vector<TAngularBin> &polar = farField.polarResult.size() == TAngularTallies::NPolar
                                          ? farField.polarResult
                                          : farField.tallies.polar;
    for (TAngularBin &bin : polar) {
        out.Put(ColourLine(bin));
        out.Put("\n");
    }
    out.Put("%END\n");
    return out.Write(file, false);
}

bool WriteIes(const TIesTallies &source, const std::string &file, double rays) {
    if (!source.active || source.sectors.empty())
        return true;
    TIesTallies tallies = source;
    // Candela: 683 lm/W x (V-weighted watts of the bin = tally / rays) over the
    // bin's solid angle.
    const double sectorWidthRad = tallies.sectorWidth * Pi / 180;
    const double perRay = rays >= 1e-16 ? LuminousEfficacyMax / rays : 0.0;
    for (TIesSector &sector : tallies.sectors) {
        sector.PerSolidAngle(sectorWidthRad);
        for (double &bin : sector.bins)
            bin *= perRay;
    }

    std::u16string value;
    auto headerValue = [&](const char16_t *key) {
        value.clear();
        const std::u16string &h = tallies.header;
        const std::u16string k = std::u16string(key) + u"=";
        std::size_t at = 0;
        while (at < h.size()) {
            const std::size_t end = h.find(u';', at);
            if (end == std::u16string::npos)
                return false;
            if (h.compare(at, k.size(), k) == 0) {
                value = h.substr(at + k.size(), end - at - k.size());
                return true;
            }
            at = end + 1;
        }
        return false;
    };
    auto headerNumber = [&](const char16_t *key) { return headerValue(key) ? value : std::u16string(u"0"); };

    TextFile out;
    out.Put("IESNA:LM-63-1995\n");
    if (headerValue(u"DATE"))
        out.Format(u"[DATE] %ls\n", {value});
    if (headerValue(u"LAMP"))
        out.Format(u"[LAMP] %ls\n", {value});
    out.Put("TILT=NONE\n");
    const int nVertical = TIesSector::NBins;
    const int nHorizontal = TIesTallies::NSectors + 1;
    out.Format(u"1 %ls 1 ", {headerNumber(u"Flux")});
    out.Format(u"%i %i 1 2 -%ls 0 0\n", {nVertical, nHorizontal, headerNumber(u"Diam")});
    out.Format(u"1 1 %ls\n", {headerNumber(u"Po")});

    auto putList = [&](int count, auto &&valueOf, int digits) {
        for (int j = 0; j < count; ++j) {
            out.Format(u"%ls ", {FormatCompactText(valueOf(j), digits)});
            if ((j + 1) % 10 == 0 || j == count - 1)
                out.Put("\n");
        }
    };
    putList(
        nVertical,
        [&](int j) { return j == 0 ? 0.0 : j == nVertical - 1 ? 180.0 : (2 * j + 1) * 90.0 / nVertical; }, 4);
    putList(
        nHorizontal, [&](int j) { return j * 360.0 / TIesTallies::NSectors; }, 4);
    for (int j = 0; j < nHorizontal; ++j) {
        const TIesSector &sector = tallies.sectors[static_cast<std::size_t>(j % TIesTallies::NSectors)];
        putList(
            nVertical, [&](int i) { return sector.bins[static_cast<std::size_t>(nVertical - i)]; }, 6);
    }
    return out.Write(file, false);
}

std::u16string IesHeaderText(double diameterM, double inputW, double lumens, const std::u16string &lampName) {
    return u"Diam=" + FormatCompactText(diameterM, 5) + u";Po=" + FormatCompactText(inputW, 5) + u";Flux=" +
           FormatCompactText(lumens, 5) + u";LAMP=" + lampName + u";";
}

std::string FarFieldNoColourReason(const TFarField &farField) {
    return NoColourReason(farField.tallies.pass.radiantOut, TristimulusSum(farField.output));
}

bool WriteFarFieldRegion(const std::string &file, const TFarField &farField, const std::u16string &frameName,
                         const TValueGroup &values) {
    const bool colour = FarFieldNoColourReason(farField).empty();
    const auto colourColumn = [](const TValue &column) {
        for (const char16_t *name : {u"x", u"y", u"CRI", u"T"})
            if (column.name == name)
                return true;
        return false;
    };
    const TGridBlock &grid = farField.grid;
    TextFile out;
    out.Put(u"#version 50 \n P ");
    out.Put(frameName);
    out.Put(u" \n ");
    out.Put(u"Far-Field Region");
    out.Put(u"  \n \n #materials \n 1 \n 1 material \n #end \n");
    out.Put(u"#points \n");
    out.Format(u"%i  \n", {grid.NNodes()});
    for (int i = 1; i <= grid.NNodes(); ++i)
        out.Format(u"%lf  %lf\n", {grid.NodeAt(i).x, grid.NodeAt(i).y});
    out.Put(u"#end \n");
    out.Format(u"#blocks \n 1 \n ID=1 block kind=1 mat=1 Ncells=%i \n #end \n", {grid.NCells()});
    out.Put(u"#boundaries \n0  \n#end \n\n#cuvette' boundaries\n 0 \n\n#end \n");
    out.Put(u"#cells \n");
    out.Format(u"%i  \n", {grid.NCells()});
    for (int c = 1; c <= grid.NCells(); ++c) {
        const TCell &cell = grid.CellAt(c);
        out.Format(u"%lf  %lf  %i ", {cell.centre.x, cell.centre.y, cell.n});
        for (int k = 1; k <= cell.n; ++k)
            out.Format(u" %i ", {cell.nodes[static_cast<std::size_t>(k)]});
        out.Put(u"\n");
    }
    out.Put(u"#end \n");
    out.Put(u"#points_values \n 0 \n#end \n");
    std::vector<const TValue *> flagged;
    for (int i = 0; i < values.Count(); ++i)
        if (values.Item(i).outputFlag == 1 && (colour || !colourColumn(values.Item(i))))
            flagged.push_back(&values.Item(i));
    out.Format(u"#cells_values \n %i ", {static_cast<int>(flagged.size())});
    for (const TValue *column : flagged)
        out.Format(u"%ls,%ls ", {column->defineName, column->unit});
    out.Put(u"\n ");
    for (int c = 1; c <= grid.NCells(); ++c) {
        for (const TValue *column : flagged)
            out.Format(u" %6.4e ", {c < column->Count() ? column->data[static_cast<std::size_t>(c)] : 0.0});
        out.Put(u"\n");
    }
    out.Put(u"#end \n");
    out.Put(u"#BOUNDARIES\n 0 \n #end\n #Vectors \n  #end \n");
    out.Put(u" #TEXT \n");
    for (const std::u16string &line : farField.textLines) {
        out.Put(line);
        out.Put(u"\n");
    }
    out.Put(u" #end \n ");
    return out.Write(file, true);
}

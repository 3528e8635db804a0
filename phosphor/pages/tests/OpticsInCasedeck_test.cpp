// The figures the Phosphor page shows of a phosphor's optics, reached in casedeck
// with the real libraries as a user reaches them (Calculate All Properties, the
// property panels and their Apply buttons), against references that are not the
// page's own averaging: direct numeric integration over the size distribution of
// the Mie series (itself checked against published tables in MieTheory_test) and
// Rayleigh's small-particle limit.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "phosphor/model/MieTheory.h"
#include "phosphor/pages/tests/PhosphorPageDriving.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QRadioButton>
#include <qcustomplot.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>

using namespace shell_testing;

namespace {

constexpr int PhosphorPageType = 7;
constexpr double Pi = std::numbers::pi;

// The example's garnet: a gaussian of radii (centre 5 µm, width 1.5 µm) kept
// within three widths, particle index 1.83 in a matrix of 1.41, 2e8 particles
// per cm³, and the analytic absorption shape (peak 450 nm, widths 30 nm,
// exponent 2) scaled to 1000/cm at 450 nm.
struct Garnet {
    double centre = 5, width = 1.5, conc = 2e8;
    double particleIndex = 1.83, matrixIndex = 1.41;

    double Weight(double r) const { return std::exp(-std::pow((r - centre) / width, 2)); }
    double Lo() const { return std::max(centre - 3 * width, 0.1 * width); }
    double Hi() const { return centre + 3 * width; }
    static double Shape(double wl) {
        const double v = std::pow((wl - 450) / 30, 2);
        return v > 500 ? 0 : 1 / (std::exp(v) + std::exp((450 - wl) / 30));
    }
    static double Absorption(double wl) { return 1000 * Shape(wl) / Shape(450); }
};

// ∫ f(r) dr over [lo, hi] by Simpson's rule on n (even) intervals.
double Simpson(double lo, double hi, int n, const std::function<double(double)> &f) {
    const double h = (hi - lo) / n;
    double sum = f(lo) + f(hi);
    for (int i = 1; i < n; ++i)
        sum += (i % 2 ? 4 : 2) * f(lo + i * h);
    return sum * h / 3;
}

// The size averages of one wavelength by direct integration of the Mie series:
// the mean scattering and absorption cross-sections per particle (µm²), the
// scattering-weighted asymmetry factor and, on request, the pattern at a few
// angles (degrees), weighted by Csca and normalised to its forward value.
struct Averages {
    double sca = 0, abs = 0, g = 0;
    std::vector<double> pattern;
};

Averages IntegrateMie(const Garnet &garnet, double wl, const std::vector<int> &angles = {}) {
    TMieTheory mie;
    mie.wavelengthNm = wl;
    mie.particleIndex = garnet.particleIndex;
    mie.matrixIndex = garnet.matrixIndex;
    mie.absorptionPerCm = Garnet::Absorption(wl);
    const int n = 2400;
    const double h = (garnet.Hi() - garnet.Lo()) / n;
    double sw = 0, ss = 0, sa = 0, sg = 0;
    std::vector<double> pattern(angles.size(), 0.0);
    for (int i = 0; i <= n; ++i) {
        const double r = garnet.Lo() + i * h;
        const double w = (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2)) * garnet.Weight(r);
        mie.radiusUm = r;
        EXPECT_EQ(mie.Compute(!angles.empty()), TMieTheory::Status::Ok);
        sw += w;
        ss += w * mie.Csca;
        sa += w * mie.Cabs;
        sg += w * mie.Csca * mie.g;
        for (std::size_t k = 0; k < angles.size(); ++k)
            pattern[k] += w * mie.Csca * mie.pattern.values[static_cast<std::size_t>(angles[k])];
    }
    Averages a{ss / sw, sa / sw, sg / ss, {}};
    for (double p : pattern)
        a.pattern.push_back(p / pattern.front());
    return a;
}

// The value a chart's series draws at a key (the series' point nearest to it).
double ShownAt(QCPGraph *graph, double key) {
    EXPECT_NE(graph, nullptr);
    if (!graph || graph->dataCount() == 0)
        return std::nan("");
    auto it = graph->data()->findBegin(key - 1e-6, false);
    EXPECT_NE(it, graph->data()->constEnd());
    EXPECT_NEAR(it->key, key, 1e-6);
    return it->value;
}

double ShownAt(QWidget *page, const char *chart, double key) {
    auto *plot = Find<QCustomPlot>(page, chart);
    return plot && plot->graphCount() > 0 ? ShownAt(plot->graph(0), key) : std::nan("");
}

// The pattern chart's series of one wavelength, found by its legend title.
QCPGraph *PatternRow(QWidget *page, int wavelength) {
    auto *plot = Find<QCustomPlot>(page, "ChartRadPatt");
    const QString title = QString(QChar(0x03BB)) + "=" + QString::number(wavelength);
    for (int i = 0; plot && i < plot->graphCount(); ++i)
        if (plot->graph(i)->name() == title && plot->graph(i)->visible())
            return plot->graph(i);
    ADD_FAILURE() << "no pattern row " << title.toStdString();
    return nullptr;
}

void ChooseDescription(QWidget *page, const char *group, int item) {
    QRadioButton *button = Find<QWidget>(page, group)->findChildren<QRadioButton *>()[item];
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
}

class PhosphorOpticsOnThePage : public ExampleCasedeck {
  protected:
    // The item a description group shows chosen, -1 for none.
    static int Chosen(QWidget *page, const char *group) {
        const QList<QRadioButton *> buttons = Find<QWidget>(page, group)->findChildren<QRadioButton *>();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                return i;
        return -1;
    }

    void TearDown() override { CloseDiscarding(); }

    // The project opened in the shown window, on the Phosphor page.
    QWidget *Open(const std::string &file) {
        window.show();
        if (!window.OpenProjectFile(QString::fromStdString(file)))
            return nullptr;
        return ShowPage(window, PhosphorPageType, "Form_Phosphor");
    }
};

}  // namespace

// Calculate All Properties of the example's garnet: the volume fraction, the
// cross-sections, the asymmetry factor and the pattern the page draws are the
// size averages of the Mie series. The page's averages take the midpoints of the
// size table's 61 intervals (0.15 µm apart); the references integrate on 2400.
TEST_F(PhosphorOpticsOnThePage, CalculateAllShowsTheSizeAveragesOfTheMieSeries) {
    QWidget *page = Open(project);
    ASSERT_NE(page, nullptr);
    ClickButton(page, "BitBtnApplyPhosphor");
    ASSERT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    const Garnet garnet;

    // f = conc·(4π/3)·<r³>, µm³ in cm³.
    Navigate(page, "ListBoxParameters", 0);
    const double meanCube =
        Simpson(garnet.Lo(), garnet.Hi(), 2000, [&](double r) { return r * r * r * garnet.Weight(r); }) /
        Simpson(garnet.Lo(), garnet.Hi(), 2000, [&](double r) { return garnet.Weight(r); });
    const double fraction = garnet.conc * 4 * Pi / 3 * meanCube * 1e-12;
    EXPECT_NEAR(Find<QLineEdit>(page, "EditVolumeFraction")->text().toDouble(), fraction, 1e-3 * fraction);

    Navigate(page, "ListBoxScattering", 0);
    for (double wl : {460.0, 700.0}) {
        SCOPED_TRACE(wl);
        const Averages reference = IntegrateMie(garnet, wl);
        EXPECT_NEAR(ShownAt(page, "ChartSctSect", wl), reference.sca, 5e-3 * reference.sca);
        EXPECT_NEAR(ShownAt(page, "ChartGFactor", wl), reference.g, 2e-3);
    }
    const double absorbed = ShownAt(page, "ChartAbsSect", 460);
    EXPECT_NEAR(absorbed, IntegrateMie(garnet, 460).abs, 5e-3 * absorbed);
    // Beyond the absorption band nothing is absorbed: no cross-section below 0
    // from the rounding of Cext - Csca.
    for (double wl : {700.0, 850.0, 1000.0})
        EXPECT_GE(ShownAt(page, "ChartAbsSect", wl), 0) << wl;
    EXPECT_LT(ShownAt(page, "ChartAbsSect", 700), 1e-9 * absorbed);

    // The symmetric effective-medium rule chosen for the composite's index: the
    // index drawn satisfies Bruggeman's defining equation (Ann. Phys. 416 (1935)
    // 636), f·(εp − ε)/(εp + 2ε) + (1 − f)·(εm − ε)/(εm + 2ε) = 0, with the
    // volume fraction integrated above.
    Navigate(page, "ListBoxConversion", 1);
    ChooseDescription(page, "EffRefInd", 0);
    ClickButton(page, "BitBtnApplyEffRefInd");
    ASSERT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    const double eps = std::pow(ShownAt(page, "ChartEffRefInd", 550), 2);
    const double ep = garnet.particleIndex * garnet.particleIndex, em = garnet.matrixIndex * garnet.matrixIndex;
    EXPECT_NEAR(fraction * (ep - eps) / (ep + 2 * eps) + (1 - fraction) * (em - eps) / (em + 2 * eps), 0, 1e-4);
    EXPECT_GT(eps, em);

    // The pattern row of 500 nm, normalised to its forward value.
    Navigate(page, "ListBoxScattering", 3);
    const std::vector<int> angles = {0, 2, 5, 10, 20, 40};
    const Averages reference = IntegrateMie(garnet, 500, angles);
    QCPGraph *row = PatternRow(page, 500);
    ASSERT_NE(row, nullptr);
    const double forward = ShownAt(row, 0);
    for (std::size_t k = 1; k < angles.size(); ++k) {
        SCOPED_TRACE(angles[k]);
        EXPECT_NEAR(ShownAt(row, angles[k]) / forward, reference.pattern[k], 0.03 * reference.pattern[k]);
    }
}

// Rayleigh theory chosen for the cross-sections of particles of 5 nm (a size
// parameter near 0.1) gives what the Mie series gives for them.
TEST_F(PhosphorOpticsOnThePage, RayleighCrossSectionsMeetTheMieSeriesForSmallParticles) {
    std::string text = ReadFile(project);
    const std::string shipped = "SDstrM=5;SDstrW=1.5;";
    ASSERT_NE(text.find(shipped), std::string::npos);
    text.replace(text.find(shipped), shipped.size(), "SDstrM=0.005;SDstrW=0.001;");
    const std::string small = folder.File("small.kvr");
    std::ofstream(small, std::ios::binary) << text;
    QWidget *page = Open(small);
    ASSERT_NE(page, nullptr);
    ClickButton(page, "BitBtnApplyPhosphor");
    ASSERT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    Navigate(page, "ListBoxScattering", 0);
    const double wls[] = {400, 460, 700};
    double mieSca[3], mieAbs[3];
    for (int i = 0; i < 3; ++i) {
        mieSca[i] = ShownAt(page, "ChartSctSect", wls[i]);
        mieAbs[i] = ShownAt(page, "ChartAbsSect", wls[i]);
    }

    // Rayleigh theory for both cross-sections (they share the description); like
    // Mie theory it has no Apply of its own and is built by Calculate All.
    ChooseDescription(page, "SctSctType", 2);
    EXPECT_FALSE(Find<QPushButton>(page, "BitBtnApplySctSect")->isEnabled());
    ClickButton(page, "BitBtnApplyPhosphor");
    ASSERT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(wls[i]);
        // The limit's error is of order x² (Bohren and Huffman 1983, sec. 5.1).
        EXPECT_NEAR(ShownAt(page, "ChartSctSect", wls[i]), mieSca[i], 0.03 * mieSca[i]);
        // Beyond the absorption band both are rounding, at or above 0.
        if (wls[i] < 500) {
            EXPECT_NEAR(ShownAt(page, "ChartAbsSect", wls[i]), mieAbs[i], 0.03 * mieAbs[i]);
        } else {
            EXPECT_GE(ShownAt(page, "ChartAbsSect", wls[i]), 0);
        }
    }
    // Rayleigh's λ⁻⁴ law: 400 nm scatters (700/400)⁴ times as much as 700 nm.
    EXPECT_NEAR(ShownAt(page, "ChartSctSect", 400) / ShownAt(page, "ChartSctSect", 700), std::pow(700.0 / 400, 4),
                1e-6 * std::pow(700.0 / 400, 4));
}

// Rayleigh theory picked on the page for the example's particles of 5 µm, far
// too large for it, is said by Project > Check in the run's words (a warning:
// the project passes), and no longer once Mie theory is picked again.
TEST_F(PhosphorOpticsOnThePage, RayleighTheoryPickedForLargeParticlesIsSaidByCheck) {
    QWidget *page = Open(project);
    ASSERT_NE(page, nullptr);
    ChooseDescription(page, "SctSctType", 2);
    messages.boxes.clear();
    dialogs.boxes.clear();
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
    ASSERT_EQ(messages.boxes.size() + dialogs.boxes.size(), 1u);
    const std::string said = messages.boxes.empty() ? dialogs.boxes.front() : messages.boxes.front();
    EXPECT_EQ(said.rfind("Warning: Phosphor Garnet: Rayleigh theory is chosen for its scattering cross section and "
                         "absorption cross section, but the theory holds only for particles much smaller than the "
                         "wavelength",
                         0),
              0u)
        << said;
    EXPECT_NE(said.find("Choose Mie Theory for particles of this size on the Phosphor page."), std::string::npos)
        << said;

    // The cure the warning names, followed: nothing more to say.
    ChooseDescription(page, "SctSctType", 1);
    messages.boxes.clear();
    dialogs.boxes.clear();
    window.findChild<QAction *>("ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
    EXPECT_TRUE(messages.boxes.empty() && dialogs.boxes.empty());
}

// A description type edited by hand into no description ("x", "1x", "0.5", "7",
// nothing) is refused in the builder's words by beamrun, by Project > Check and
// by Calculate All Properties, rather than read by its leading digits as another
// description, and the page shows none of its descriptions chosen. The two
// cross sections' pair the page shows as one choice: a pair it cannot show (one
// value bad, or two different descriptions) shows none chosen, and opening the
// page neither rewrites a value nor counts a change.
TEST_F(PhosphorOpticsOnThePage, AHandEditedDescriptionTypeIsRefusedOnEveryRoad) {
    const struct {
        const char *stored, *edited;
        const char *refusal;  // nullptr: a description the run takes
        std::vector<const char *> unshown;
        // What Check says of a description the run takes, or nullptr.
        const char *warning = nullptr;
    } cases[] = {
        {"SDstrType=0;", "SDstrType=x;", "Invalid type of size distribution description.", {"SDstrType"}},
        {"GFctrType=1;", "GFctrType=0x;", "Invalid type of asymmetry factor description.", {"GFctrType"}},
        {"PtrnType=3;", "PtrnType=0.5;", "Invalid type of scattering pattern description.", {"PtrnType"}},
        {"QEffType=1;", "QEffType=;", "Invalid type of quantum efficiency description.", {"QEffType"}},
        {"EmSpType=0;", "EmSpType=7;", "Invalid type of emission spectrum description.", {"EmSpType"}},
        {"EffRefInd=1;", "EffRefInd=one;", "Invalid model for effective refractive index.", {"EffRefInd"}},
        {"SctSctType=1;", "SctSctType=2x;", "Invalid type of scattering cross section description.",
         {"SctSctType", "AbsSctType"}},
        {"AbsSctType=1;", "AbsSctType=2x;", "Invalid type of absorption cross section description.",
         {"SctSctType", "AbsSctType"}},
        {"AbsSctType=1;", "AbsSctType=-1;", "Invalid type of absorption cross section description.",
         {"SctSctType", "AbsSctType"}},
        // The pair the page cannot show, of Rayleigh theory far outside its range.
        {"SctSctType=1;", "SctSctType=2;", nullptr, {"SctSctType", "AbsSctType"},
         "Warning: Phosphor Garnet: Rayleigh theory is chosen for its scattering cross section, but the theory holds "
         "only for particles much smaller than the wavelength"},
    };
    const std::string shipped = ReadFile(project);
    window.show();
    QWidget *page = nullptr;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edited);
        std::string text = shipped;
        ASSERT_NE(text.find(c.stored), std::string::npos);
        text.replace(text.find(c.stored), std::string(c.stored).size(), c.edited);
        const std::string edited = folder.File("edited.kvr");
        beamrun_testing::WriteText(edited, text);
        // Saved as the hand edit left them: the edited value and the cross sections' pair.
        const std::size_t from = text.find("SctSctType=");
        const std::string pair = text.substr(from, text.find("PtrnType=", from) - from);
        auto keptAsEdited = [&] {
            const std::string saved = ReadFile(edited);
            return saved.find(c.edited) != std::string::npos && saved.find(pair) != std::string::npos;
        };
        const std::string refusal = c.refusal ? std::string("Phosphor Garnet: ") + c.refusal : std::string();

        // A pair the run takes is left to Check and Calculate All: its whole run is long.
        if (c.refusal) {
            const beamrun_testing::Run run =
                beamrun_testing::RunBeamrun({"--no-progress", "--threads=2", "--Nray=2000", edited});
            EXPECT_NE(run.output.find("The run failed: " + refusal), std::string::npos) << run.output;
        }

        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(edited)));
        const int opened = libraries.getNChanges();
        page = ShowPage(window, PhosphorPageType, "Form_Phosphor");
        ASSERT_NE(page, nullptr);
        for (const char *key : c.unshown)
            EXPECT_EQ(Chosen(page, key), -1) << key;
        messages.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        if (c.refusal || c.warning) {
            ASSERT_FALSE(messages.boxes.empty()) << window.statusBar()->currentMessage().toStdString();
            EXPECT_NE(messages.boxes.front().find(c.refusal ? refusal : c.warning), std::string::npos)
                << messages.boxes.front();
        } else {
            EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
        }
        // Opening the page changed nothing.
        EXPECT_EQ(libraries.getNChanges(), opened);
        EXPECT_FALSE(window.IsModified());
        ASSERT_TRUE(window.SaveProject());
        EXPECT_TRUE(keptAsEdited()) << pair;

        messages.boxes.clear();
        ClickButton(page, "BitBtnApplyPhosphor");
        if (c.refusal) {
            ASSERT_FALSE(messages.boxes.empty());
            EXPECT_NE(messages.boxes.front().find(c.refusal), std::string::npos) << messages.boxes.front();
        } else {
            EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
        }
        // Saved back as the hand edit left it.
        ASSERT_TRUE(window.SaveProject());
        EXPECT_TRUE(keptAsEdited()) << pair;
        dialogs.answer = MrNo;
    }
    // The user's pick then sets both, and counts.
    const int before = libraries.getNChanges();
    Find<QWidget>(page, "SctSctType")->findChildren<QRadioButton *>().at(1)->click();
    EXPECT_EQ(Chosen(page, "SctSctType"), 1);
    EXPECT_EQ(Chosen(page, "AbsSctType"), 1);
    EXPECT_GT(libraries.getNChanges(), before);
    EXPECT_TRUE(window.IsModified());
    ASSERT_TRUE(window.SaveProject());
    EXPECT_NE(ReadFile(folder.File("edited.kvr")).find("SctSctType=1;AbsSctType=1;"), std::string::npos);
}

// The built tables are saved as text blocks and read back at the next open: the
// page then draws every table as it drew it before Save, to the digits a block
// keeps (eight, fewer for values just above 0.001), with nothing to rebuild.
TEST_F(PhosphorOpticsOnThePage, SavedTablesComeBackAsTheyWereDrawn) {
    QWidget *page = Open(project);
    ASSERT_NE(page, nullptr);
    ClickButton(page, "BitBtnApplyPhosphor");
    ASSERT_TRUE(messages.boxes.empty()) << messages.boxes.front();
    const char *charts[] = {"ChartSizeDistr",  "ChartRefIndMatrix", "ChartRefIndPart", "ChartAbsIndPart",
                            "ChartEmissSpectrum", "ChartQuantEff",   "ChartSctSect",    "ChartAbsSect",
                            "ChartGFactor",    "ChartEffRefInd",    "ChartRadPatt"};
    auto drawn = [&](QWidget *shown) {
        std::vector<std::vector<QCPGraphData>> all;
        for (const char *chart : charts) {
            auto *plot = Find<QCustomPlot>(shown, chart);
            for (int i = 0; plot && i < plot->graphCount(); ++i)
                if (plot->graph(i)->visible())
                    all.emplace_back(plot->graph(i)->data()->begin(), plot->graph(i)->data()->end());
        }
        return all;
    };
    const auto before = drawn(page);
    ASSERT_TRUE(window.SaveProject());

    page = Open(project);
    ASSERT_NE(page, nullptr);
    for (const char *apply : {"BitBtnApplySizeDistr", "BitBtnApplyEmissSpectrum", "BitBtnApplyEffRefInd"})
        EXPECT_FALSE(Find<QPushButton>(page, apply)->isEnabled()) << apply;
    const auto after = drawn(page);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t s = 0; s < before.size(); ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(after[s].size(), before[s].size());
        ASSERT_GT(before[s].size(), 0u);
        for (std::size_t i = 0; i < before[s].size(); ++i) {
            EXPECT_NEAR(after[s][i].key, before[s][i].key, 1e-6 * std::fabs(before[s][i].key) + 1e-12);
            EXPECT_NEAR(after[s][i].value, before[s][i].value, 1e-4 * std::fabs(before[s][i].value) + 1e-12);
        }
    }
    EXPECT_FALSE(window.IsModified());
}

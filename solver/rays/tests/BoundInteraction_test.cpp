#include "solver/rays/BoundInteraction.h"

#include "phosphor/model/Convers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

TPoint P(double x, double y, double z) {
    TPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

double Dot(const TPoint &a, const TPoint &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A direction at angle theta from -z in the x-z plane, coming down onto z = 0.
TPoint Incoming(double theta) { return P(std::sin(theta), 0, -std::cos(theta)); }

// One ray thread with its own stream and a pass of default settings.
struct Thread {
    explicit Thread(std::int64_t seed = 1) : random(seed) {
        thread.pass = &pass;
        thread.random = &random;
    }
    TRayPass pass;
    TRandomStream random;
    TRayThread thread;
};

// Materials 0 (outside), 1 and 2 with the given indices; 2 optionally opaque.
std::vector<TMaterialOptics> Materials(double n0, double n1, double n2, bool opaque2 = false) {
    std::vector<TMaterialOptics> m(3);
    m[0].n = n0;
    m[1].n = n1;
    m[2].n = n2;
    m[2].opaque = opaque2;
    return m;
}

TEST(Fresnel, NormalIncidenceBrewsterAndEnergyBalance) {
    // Reflectance at normal incidence ((n1 - n2)/(n1 + n2))^2 (Born and Wolf 1.5.2).
    const struct {
        double n1, n2;
    } pairs[] = {{1.0, 1.5}, {1.5, 1.0}, {1.0, 2.4}, {1.33, 1.0}, {1.0, 1.0}};
    for (const auto &c : pairs) {
        SCOPED_TRACE(testing::Message() << c.n1 << " -> " << c.n2);
        TFresnel f;
        ASSERT_TRUE(FresnelCoefficients(c.n1, c.n2, 1.0, f));
        const double r = (c.n1 - c.n2) / (c.n1 + c.n2);
        EXPECT_NEAR(f.Rs, r * r, 1e-15);
        EXPECT_NEAR(f.Rp, r * r, 1e-15);
        // Power conserved at every angle below the critical one, both polarisations.
        for (int k = 0; k <= 90; ++k) {
            const double cosI = std::cos(k * Pi / 180);
            if (!FresnelCoefficients(c.n1, c.n2, cosI, f))
                continue;
            EXPECT_NEAR(f.Rs + f.Ts, 1.0, 1e-12) << k;
            EXPECT_NEAR(f.Rp + f.Tp, 1.0, 1e-12) << k;
            EXPECT_TRUE(std::isfinite(f.Ts) && std::isfinite(f.Tp)) << k;
        }
    }
    // No p reflection at Brewster's angle, tan theta_B = n2 / n1.
    for (const auto &c : {std::pair{1.0, 1.5}, std::pair{1.5, 1.0}}) {
        TFresnel f;
        ASSERT_TRUE(FresnelCoefficients(c.first, c.second, std::cos(std::atan(c.second / c.first)), f));
        EXPECT_NEAR(f.Rp, 0, 1e-15);
        EXPECT_GT(f.Rs, 0.01);
    }
    // Total internal reflection from n = 1.5 beyond asin(1/1.5) = 41.81 degrees.
    TFresnel f;
    EXPECT_TRUE(FresnelCoefficients(1.5, 1.0, std::cos(41.80 * Pi / 180), f));
    EXPECT_FALSE(FresnelCoefficients(1.5, 1.0, std::cos(41.82 * Pi / 180), f));
    EXPECT_FALSE(FresnelCoefficients(1.5, 1.0, 0.0, f));
}

TEST(Fresnel, RefractionFollowsSnellsLawInThePlaneOfIncidence) {
    const TPoint n = P(0, 0, 1);
    for (double degrees : {0.0, 10.0, 30.0, 60.0, 89.0}) {
        SCOPED_TRACE(degrees);
        TPoint d = Incoming(degrees * Pi / 180);
        const double cosI = -d.z;
        TFresnel f;
        ASSERT_TRUE(FresnelCoefficients(1.0, 1.5, cosI, f));
        RefractDirection(d, n, 1.0 / 1.5, cosI, f.cosT);
        EXPECT_NEAR(std::sin(degrees * Pi / 180), 1.5 * d.x, 1e-12);
        EXPECT_NEAR(d.y, 0, 1e-15);
        EXPECT_NEAR(d.z, -f.cosT, 1e-12);
        TPoint r = Incoming(degrees * Pi / 180);
        ReflectDirection(r, n, cosI);
        EXPECT_NEAR(r.z, cosI, 1e-12);
        EXPECT_NEAR(r.x, std::sin(degrees * Pi / 180), 1e-12);
    }
}

TEST(SurfaceInteraction, MatchedBoundPassesTheRayUnchanged) {
    Thread t;
    TBoundOptics optics;
    optics.kind = OpticsMatched;
    TRayState ray;
    ray.direction = P(0.36, -0.48, -0.8);
    const TPoint before = ray.direction;
    const auto m = Materials(1, 1.5, 1.5);
    EXPECT_EQ(SurfaceInteraction(optics, ray, 1, 2, P(0, 0, 1), m, t.thread), BoundTransmitted);
    EXPECT_EQ(ray.direction.x, before.x);
    EXPECT_EQ(ray.direction.y, before.y);
    EXPECT_EQ(ray.direction.z, before.z);
    EXPECT_EQ(ray.weight, 1.0);
    // A smooth bound between equal indices lets it through too.
    optics.kind = OpticsSmooth;
    EXPECT_EQ(SurfaceInteraction(optics, ray, 1, 2, P(0, 0, -1), m, t.thread), BoundTransmitted);
    EXPECT_EQ(ray.direction.z, before.z);
}

TEST(SurfaceInteraction, GlassToAirAtFortyFiveDegreesIsAlwaysReflected) {
    Thread t;
    TBoundOptics optics;
    const auto m = Materials(1, 1.5, 1.0);
    for (int i = 0; i < 1000; ++i) {
        TRayState ray;
        ray.direction = Incoming(Pi / 4);
        ASSERT_EQ(SurfaceInteraction(optics, ray, 1, 2, P(0, 0, 1), m, t.thread), BoundReflected);
        EXPECT_NEAR(ray.direction.z, std::sqrt(0.5), 1e-12);
        EXPECT_EQ(ray.weight, 1.0);
    }
}

// Share of rays reflected at a smooth bound, air to glass at the angle.
double ReflectedShare(double theta, bool polarised, const TPoint &polarisation, int n) {
    Thread t(31);
    TBoundOptics optics;
    const auto m = Materials(1, 1.0, 1.5);
    int reflected = 0;
    for (int i = 0; i < n; ++i) {
        TRayState ray;
        ray.direction = Incoming(theta);
        ray.flag = polarised;
        ray.work1 = polarisation;
        const int r = SurfaceInteraction(optics, ray, 1, 2, P(0, 0, 1), m, t.thread);
        reflected += r == BoundReflected;
        EXPECT_NEAR(Dot(ray.direction, ray.direction), 1, 1e-12);
    }
    return reflected / double(n);
}

TEST(SurfaceInteraction, ReflectedShareIsTheFresnelReflectance) {
    const double theta = 60 * Pi / 180;
    TFresnel f;
    ASSERT_TRUE(FresnelCoefficients(1.0, 1.5, std::cos(theta), f));
    const int n = 40000;
    // Unpolarised: the mean of Rs and Rp.
    EXPECT_NEAR(ReflectedShare(theta, false, TPoint(), n), (f.Rs + f.Rp) / 2, 0.006);
    // Polarised perpendicular to the plane of incidence (y here): Rs; in it: Rp.
    EXPECT_NEAR(ReflectedShare(theta, true, P(0, 1, 0), n), f.Rs, 0.006);
    const TPoint inPlane = P(std::cos(theta), 0, std::sin(theta));
    EXPECT_NEAR(ReflectedShare(theta, true, inPlane, n), f.Rp, 0.006);
    // At Brewster's angle p-polarised light is never reflected.
    EXPECT_EQ(ReflectedShare(std::atan(1.5), true,
                             P(std::cos(std::atan(1.5)), 0, std::sin(std::atan(1.5))), 2000),
              0.0);
}

TEST(SurfaceInteraction, MirrorFractions) {
    const auto m = Materials(1, 1.0, 1.0);
    const struct Case {
        const char *name;
        double R, A, T, D;
        int expected;  // -1: not checked per ray
    } cases[] = {
        {"R = 1", 1, 0, 0, 0, BoundReflected},
        {"A = 1", 0, 1, 0, 0, BoundAbsorbed},
        {"T = 1 between equal indices", 0, 0, 1, 0, BoundTransmitted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Thread t;
        TBoundOptics optics;
        optics.kind = OpticsMirror;
        optics.R = c.R;
        optics.A = c.A;
        optics.T = c.T;
        optics.D = c.D;
        for (int i = 0; i < 500; ++i) {
            TRayState ray;
            ray.direction = Incoming(0.3);
            const TPoint before = ray.direction;
            ASSERT_EQ(SurfaceInteraction(optics, ray, 1, 2, P(0, 0, 1), m, t.thread), c.expected);
            EXPECT_EQ(ray.weight, c.expected == BoundAbsorbed ? 0 : 1);
            if (c.expected == BoundReflected) {
                EXPECT_NEAR(ray.direction.z, -before.z, 1e-12);
            }
            if (c.expected == BoundTransmitted) {
                EXPECT_EQ(ray.direction.z, before.z);
            }
        }
    }
}

TEST(SurfaceInteraction, DiffuseMirrorScattersOverTheHemispheres) {
    TBoundOptics optics;
    optics.kind = OpticsMirror;
    optics.R = 0;
    optics.A = 0;
    optics.D = 1;
    const int n = 20000;
    {
        // In front of an opaque block every scattered ray goes back.
        Thread t;
        const auto m = Materials(1, 1.0, 1.5, true);
        double meanCos = 0;
        for (int i = 0; i < n; ++i) {
            TRayState ray;
            ray.direction = Incoming(0.7);
            ASSERT_EQ(SurfaceInteraction(optics, ray, 1, 2, P(0, 0, -1), m, t.thread), BoundReflected);
            ASSERT_GE(ray.direction.z, 0);
            meanCos += ray.direction.z / n;
        }
        // Uniform over the hemisphere: E[cos] = 1/2.
        EXPECT_NEAR(meanCos, 0.5, 0.01);
    }
    {
        // Otherwise half of them go through.
        Thread t;
        const auto m = Materials(1, 1.0, 1.5);
        int through = 0;
        for (int i = 0; i < n; ++i) {
            TRayState ray;
            ray.direction = Incoming(0.7);
            const int r = SurfaceInteraction(optics, ray, 1, 2, P(0, 0, 1), m, t.thread);
            ASSERT_EQ(r == BoundTransmitted, ray.direction.z < 0);
            through += r == BoundTransmitted;
        }
        EXPECT_NEAR(through / double(n), 0.5, 0.015);
    }
}

TEST(SurfaceInteraction, OpaqueFarSideReflectsAndMirrorFarSideRefracts) {
    Thread t;
    TBoundOptics smooth;
    TRayState ray;
    ray.direction = Incoming(0.2);
    EXPECT_EQ(SurfaceInteraction(smooth, ray, 1, 2, P(0, 0, 1), Materials(1, 1.0, 1.5, true), t.thread),
              BoundReflected);
    EXPECT_GT(ray.direction.z, 0);
    // A mirror's transmitted part is refracted by Snell's law.
    TBoundOptics mirror;
    mirror.kind = OpticsMirror;
    mirror.R = mirror.A = mirror.D = 0;
    mirror.T = 1;
    TRayState through;
    through.direction = Incoming(0.5);
    EXPECT_EQ(SurfaceInteraction(mirror, through, 1, 2, P(0, 0, 1), Materials(1, 1.0, 1.5), t.thread),
              BoundTransmitted);
    EXPECT_NEAR(std::sin(0.5), 1.5 * through.direction.x, 1e-12);
}

// A conversion medium of one constant phosphor: cross-sections in um^2 and a
// concentration in 1/cm^3, isotropic scattering.
struct Medium {
    Medium(double scattering, double absorption, double conc, double efficiency) {
        auto constant = [](Tarray_one &table, double lo, double hi, double value) {
            table.SetRange(lo, hi);
            table.SetSize(1);
            table.values = {value, value};
            table.IsOk = true;
        };
        base.Conc = conc;
        constant(base.scatteringCrossSection, 100, 1000, scattering);
        constant(base.absorptionCrossSection, 100, 1000, absorption);
        constant(base.quantumEfficiency, 100, 800, efficiency);
        constant(base.emissionSampling, 0, 1, 550);
        base.angleSampling.SetXRange(0, 1);
        base.angleSampling.SetPRange(100, 1000);
        base.angleSampling.SetSize(1, 0);
        base.angleSampling.At(0, 0) = 1;
        base.angleSampling.At(0, 1) = -1;
        base.angleSampling.IsOk = true;
        medium.links = {&base};
    }
    TPhosphorBase base;
    TConvers medium;
};

TEST(LayerTransport, AScatteringLayerEndsAfterAtMostTenThousandEvents) {
    // A free path of 1e-6 um in a layer of 100 um over an opaque base: the ray
    // scatters until the event limit, then goes straight to a face and, off the
    // base, out through the far face. The thread keeps the layer's medium, for
    // the pass to say such rays beside its figures.
    Medium m(1e6, 0, 1e12, 1);
    Thread t;
    TRayState ray;
    ray.direction = Incoming(0.1);
    ray.wavelength = 450;
    EXPECT_EQ(LayerTransport(ray, P(0, 0, 1), 100, -1.0, 1.0, 1.0, 1e-20, &m.medium, t.thread), LayerLeftFar);
    // Five draws per scattering event (four in the medium, one azimuth); passes
    // without an event near the base take one.
    EXPECT_GT(t.random.Draws(), 4u * MaxLayerEvents);
    EXPECT_LT(t.random.Draws(), 5u * MaxLayerEvents + 50);
    EXPECT_EQ(ray.weight, 1.0);
    EXPECT_NEAR(Dot(ray.direction, ray.direction), 1, 1e-12);
    EXPECT_EQ(t.thread.layerBoundMedium, &m.medium);
    EXPECT_EQ(t.thread.outcome, RayOutcome::Running);

    // A medium a ray crosses in a few events leaves the thread's mark alone.
    Medium clear(10, 0, 1e8, 1);  // free path 1000 um in 100 um
    Thread w;
    TRayState through;
    through.direction = Incoming(0.1);
    through.wavelength = 450;
    const int r = LayerTransport(through, P(0, 0, 1), 100, -1.0, 1.0, 1.0, 1e-20, &clear.medium, w.thread);
    EXPECT_TRUE(r == LayerLeftFar || r == LayerLeftEntry) << r;
    EXPECT_EQ(w.thread.layerBoundMedium, nullptr);
}

TEST(LayerTransport, AbsorbedRaysLeaveNoWeightBehind) {
    {
        // Attenuated below 1 % inside the layer: absorbed with weight 0, all of
        // it booked by whoever compares the energy before and after.
        Thread t;
        TRayState ray;
        ray.direction = Incoming(0);
        // 1e-4 k H = 4.7: exp(-4.7) < 0.01 after one crossing to the opaque far face.
        const int r = LayerTransport(ray, P(0, 0, 1), 100, 1.0, -1.0, 1.0, 470, nullptr, t.thread);
        EXPECT_EQ(r, LayerAbsorbed);
        EXPECT_EQ(ray.weight, 0);
    }
    {
        // Trapped between two opaque faces without absorption: ends absorbed.
        Thread t;
        TRayState ray;
        ray.direction = Incoming(0.3);
        EXPECT_EQ(LayerTransport(ray, P(0, 0, 1), 10, -1.0, -1.0, 1.5, 1e-20, nullptr, t.thread), LayerAbsorbed);
        EXPECT_EQ(ray.weight, 0);
    }
    {
        // A clear layer between equal indices: straight through with the weight
        // exp(-1e-4 k H) of the path (Beer-Lambert).
        Thread t;
        TRayState ray;
        ray.direction = Incoming(0);
        EXPECT_EQ(LayerTransport(ray, P(0, 0, 1), 50, 1.2, 1.2, 1.2, 20, nullptr, t.thread), LayerLeftFar);
        EXPECT_NEAR(ray.weight, std::exp(-1e-4 * 20 * 50), 1e-14);
        EXPECT_NEAR(ray.direction.z, -1, 1e-12);
    }
}

TEST(LayerTransport, ConvertingLayerShiftsTheWavelength) {
    // Absorbed at once by a phosphor of efficiency 1: re-emitted at 550 nm.
    Medium m(0, 1e6, 1e12, 1);
    Thread t;
    int converted = 0;
    for (int i = 0; i < 20; ++i) {
        TRayState ray;
        ray.direction = Incoming(0.1);
        ray.wavelength = 450;
        const int r = LayerTransport(ray, P(0, 0, 1), 100, 1.0, 1.0, 1.0, 1e-20, &m.medium, t.thread);
        // The re-emitted ray is absorbed again at 550 nm by the same phosphor,
        // until the event limit sends it to a face.
        EXPECT_NE(r, LayerAbsorbed);
        converted += ray.wavelength == 550;
    }
    EXPECT_EQ(converted, 20);
}

}  // namespace

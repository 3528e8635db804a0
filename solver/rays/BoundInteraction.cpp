/*
 * Decides by random draws what becomes of a ray at a bound and changes the ray in place.
 * SurfaceInteraction turns the normal against the ray, then either hands a layer bound to
 * LayerTransport or picks one outcome and applies it in the closing switch. LayerTransport follows
 * the ray in a local frame from event to event and asks LayerInterface at each face whether it
 * gets out. The number and order of draws from the thread's stream depend on the branch taken, so
 * reordering them changes the results for a given random sequence.
 */
#include "solver/rays/BoundInteraction.h"

#include "phosphor/model/Convers.h"
#include "phosphor/services/Numerics.h"
#include "platform/Check.h"
#include "solver/model/GridBuild.h"
#include "solver/model/SolverUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

double Dot(const TPoint &a, const TPoint &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void Negate(TPoint &v) {
    v.x = -v.x;
    v.y = -v.y;
    v.z = -v.z;
}

// Works both ways, sine from cosine and cosine from sine, for values that are not negative. The
// max keeps a value rounded just above 1 from giving the root of a negative number.
double SinFromCos(double c) { return std::sqrt(std::max(0.0, 1 - c * c)); }

// The outcomes inside SurfaceInteraction.
enum Outcome { Reflection, Refraction, Absorption, DiffuseScattering, PassThrough };

// The polarisation vector in the frame of the direction with the normal, its
// s and p components scaled by the two factors, its component along the
// direction dropped.
void UpdatePolarisation(TRayState &ray, const TPoint &normal, double first, double second) {
    // The callers have already changed ray.direction, so this frame belongs to the outgoing ray.
    TLocalFrame frame;
    frame.Build(ray.direction, normal);
    TPoint p = ray.work1;
    frame.ToLocal(p);
    p.x *= first;
    p.y *= second;
    p.z = 0;
    p.Normalize();
    frame.ToGlobal(p);
    ray.work1 = p;
}

// A direction uniform over the hemisphere about the normal, or, when mirrored,
// about its opposite.
TPoint HemisphereDirection(const TPoint &normal, const TPoint &hint, double u1, double u2) {
    TLocalFrame frame;
    frame.Build(normal, hint);
    // A cosine drawn evenly from 0..1 gives equal solid angles equal chances; a uniform angle
    // would crowd directions around the normal.
    const double s = SinFromCos(u2);
    TPoint d;
    d.x = s * std::cos(TwoPi * u1);
    d.y = s * std::sin(TwoPi * u1);
    d.z = u2;
    frame.ToGlobal(d);
    return d;
}

const TMaterialOptics &MaterialAt(const std::vector<TMaterialOptics> &materials, int i) {
    LUCIDRA_CHECK(i >= 0 && i < static_cast<int>(materials.size()));
    // The clamp keeps the index inside a non-empty vector even if the check lets the run go on.
    return materials[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(materials.size()) - 1))];
}

}  // namespace

bool FresnelCoefficients(double n1, double n2, double cosI, TFresnel &f) {
    cosI = std::clamp(cosI, 0.0, 1.0);
    // Snell's law: from 1.5 into 1 at cosI = 0.6 the sine is 0.8 * 1.5 = 1.2, total reflection.
    // The negated test below also sends a NaN that way.
    const double sinT = SinFromCos(cosI) * n1 / n2;
    if (!(sinT <= 1))
        return false;
    const double cosT = SinFromCos(sinT);
    const double ds = n1 * cosI + n2 * cosT;
    const double dp = n2 * cosI + n1 * cosT;
    f.cosT = cosT;
    if (ds <= 0 || dp <= 0) {
        // Grazing incidence between equal indices: nothing to reflect from.
        f.rs = f.rp = 0;
        f.ts = f.tp = 1;
        f.Rs = f.Rp = 0;
        f.Ts = f.Tp = 1;
        return true;
    }
    // At normal incidence from 1 into 1.5 both sums are 2.5, so rs = -0.2, rp = 0.2, Rs = Rp =
    // 0.04 and Ts = Tp = 6 / 6.25 = 0.96.
    f.rs = (n1 * cosI - n2 * cosT) / ds;
    f.rp = (n2 * cosI - n1 * cosT) / dp;
    f.ts = 2 * n1 * cosI / ds;
    f.tp = 2 * n1 * cosI / dp;
    f.Rs = f.rs * f.rs;
    f.Rp = f.rp * f.rp;
    // ts^2 (n2 cosT)/(n1 cosI), written without the division by cosI, which
    // vanishes at grazing incidence.
    f.Ts = 4 * n1 * n2 * cosI * cosT / (ds * ds);
    f.Tp = 4 * n1 * n2 * cosI * cosT / (dp * dp);
    return true;
}

void ReflectDirection(TPoint &d, const TPoint &n, double cosI) {
    // With n = (0, 0, 1), d = (0.6, 0, -0.8) and cosI = 0.8 this gives (0.6, 0, 0.8).
    d.x += 2 * cosI * n.x;
    d.y += 2 * cosI * n.y;
    d.z += 2 * cosI * n.z;
    d.Normalize();
}

void RefractDirection(TPoint &d, const TPoint &n, double eta, double cosI, double cosT) {
    // For d = (0.6, 0, -0.8), n = (0, 0, 1) and eta = 1 / 1.5, cosT is 0.917 and a is -0.383,
    // which gives (0.4, 0, -0.917).
    const double a = eta * cosI - cosT;
    d.x = eta * d.x + a * n.x;
    d.y = eta * d.y + a * n.y;
    d.z = eta * d.z + a * n.z;
    d.Normalize();
}

int SurfaceInteraction(const TBoundOptics &optics, TRayState &ray, int from, int to, const TPoint &normalIn,
                       const std::vector<TMaterialOptics> &materials, TRayThread &thread) {
    TRandomStream &random = thread.Random();
    TPoint n = normalIn;
    const double c = Dot(n, ray.direction);
    if (c > 0)
        Negate(n);
    // The absolute value holds for either sense of the normal, so c need not be recomputed after
    // the turn; the min absorbs rounding.
    const double cosI = std::min(std::fabs(c), 1.0);
    const TMaterialOptics &m1 = MaterialAt(materials, from);
    const TMaterialOptics &m2 = MaterialAt(materials, to);
    const double n1 = m1.n;
    double n2 = m2.n;
    const bool opaqueTo = m2.opaque != 0 || !(n2 > 0);

    if (optics.kind == OpticsLayer) {
        // A negative outer index makes LayerInterface reflect at the far face every time.
        if (opaqueTo)
            n2 = -1;
        // The layer result is returned as a BoundResult, so the two enums must keep matching
        // numbers: entry side 0, far side 1, absorbed 2.
        return LayerTransport(ray, n, optics.thickness, n1, n2, optics.layerN, optics.layerK,
                              thread.pass ? thread.pass->layerMedium : nullptr, thread);
    }

    Outcome outcome = Reflection;
    double first = 1, second = 1;  // polarisation factors
    double cosT = 1;
    // One draw is split into adjoining intervals. With R = 0.8, A = 0.05 and D = 0.1, u = 0.82
    // absorbs, 0.9 scatters and 0.97 falls to the given remainder.
    const auto mirrorDraw = [&](double u, Outcome otherwise) {
        if (u < optics.R)
            return Reflection;
        if (u < optics.R + optics.A)
            return Absorption;
        if (u < optics.R + optics.A + optics.D)
            return DiffuseScattering;
        return otherwise;
    };

    // Other kinds keep the initial Reflection here and draw no random number.
    if (opaqueTo) {
        if (optics.kind == OpticsMirror)
            outcome = mirrorDraw(random.Next(), Reflection);
    } else if (optics.kind == OpticsMirror) {
        outcome = mirrorDraw(random.Next(), Refraction);
        if (outcome == Refraction) {
            const double sinT = SinFromCos(cosI) * n1 / n2;
            if (std::fabs(n1 - n2) < 1e-6 * (n1 + n2))
                outcome = PassThrough;
            else if (sinT > 1)
                outcome = Reflection;
            else
                cosT = SinFromCos(sinT);
        }
    } else if (optics.kind == OpticsMatched) {
        outcome = PassThrough;
    } else {
        TFresnel f;
        // At total reflection the call returns false, and the initial Reflection with factors of 1
        // stands without a draw.
        if (FresnelCoefficients(n1, n2, cosI, f)) {
            double R = (f.Rs + f.Rp) / 2;
            if (ray.flag) {
                TLocalFrame frame;
                frame.Build(ray.direction, n);
                TPoint p = ray.work1;
                frame.ToLocal(p);
                // The s and p reflectances are weighted by the squared components: Rs = 0.1, Rp =
                // 0.02 and a2 = 3 * b2 give R = 0.08.
                const double a2 = p.x * p.x, b2 = p.y * p.y;
                // A polarisation vector along the ray has no s or p part: unpolarised.
                if (a2 + b2 > 1e-30)
                    R = (f.Rs * a2 + f.Rp * b2) / (a2 + b2);
            }
            if (random.Next() < R) {
                first = f.Rs;
                second = f.Rp;
            } else {
                outcome = Refraction;
                first = f.Ts;
                second = f.Tp;
                cosT = f.cosT;
                if (n1 == n2 && f.Ts > 0.999 && f.Tp > 0.999)
                    outcome = PassThrough;
            }
        }
    }

    switch (outcome) {
    case Reflection:
        ReflectDirection(ray.direction, n, cosI);
        if (ray.flag)
            UpdatePolarisation(ray, n, first, second);
        return BoundReflected;
    case Refraction:
        RefractDirection(ray.direction, n, n1 / n2, cosI, cosT);
        if (ray.flag)
            UpdatePolarisation(ray, n, first, second);
        return BoundTransmitted;
    case PassThrough:
        return BoundTransmitted;
    case Absorption:
        ray.weight = 0;
        return BoundAbsorbed;
    case DiffuseScattering: {
        // Separate statements fix the order of the draws, which C++ leaves open among function
        // arguments.
        const double u1 = random.Next();
        const double u2 = random.Next();
        TPoint d = HemisphereDirection(n, ray.direction, u1, u2);
        if (!opaqueTo && random.Next() < 0.5) {
            // Mirrored through the bound's plane to the far side.
            const double along = 2 * Dot(d, n);
            d.x -= along * n.x;
            d.y -= along * n.y;
            d.z -= along * n.z;
        }
        d.Normalize();
        ray.direction = d;
        // n points back to the side the ray came from, so a direction along it has stayed there.
        return Dot(n, d) >= 0 ? BoundReflected : BoundTransmitted;
    }
    }
    return BoundReflected;
}

int LayerInterface(double n1, double n2, const TPoint &normal, TPoint &d, TRandomStream &random) {
    TPoint n = normal;
    const double c = Dot(n, d);
    if (c > 0)
        Negate(n);
    const double cosI = std::min(std::fabs(c), 1.0);
    TFresnel f;
    // The opaque case is tested first, so a negative index never reaches the Fresnel formulas.
    if (n2 < 0 || !FresnelCoefficients(n1, n2, cosI, f)) {
        ReflectDirection(d, n, cosI);
        return FaceReflected;
    }
    const double R = (f.Rs + f.Rp) / 2;
    const double T = (f.Ts + f.Tp) / 2;
    const double u = random.Next();
    // R + T is 1 up to rounding, so this takes only a draw in the tiny gap below 1; d is left
    // unchanged.
    if (u > R + T)
        return FaceUndecided;
    if (u >= R) {
        if (n1 == n2 && f.Ts > 0.999 && f.Tp > 0.999)
            return FacePassed;
        RefractDirection(d, n, n1 / n2, cosI, f.cosT);
        return FacePassed;
    }
    ReflectDirection(d, n, cosI);
    return FaceReflected;
}

int LayerTransport(TRayState &ray, const TPoint &normal, double H, double nIn, double nOut, double nLayer,
                   double kLayer, const TConvers *medium, TRayThread &thread) {
    TRandomStream &random = thread.Random();
    const double temperature = thread.pass ? thread.pass->temperatureK : 300;
    // The frame of the layer: z along the normal into the layer, depth 0 at the
    // entry face and H at the far one.
    TPoint inward = normal;
    Negate(inward);
    TLocalFrame frame;
    frame.Build(inward, ray.direction);
    TPoint d = ray.direction;
    frame.ToLocal(d);
    TPoint faceNormal;
    faceNormal.z = 1;

    double z = 0;
    double cosine = 0.99;
    int result = LayerAbsorbed;
    int passes = 0;
    int reflections = 0;
    for (;;) {
        // Tested before each flight: a ray this weak is ended, and the code after the loop sets
        // its weight to 0.
        if (ray.weight <= 0.01) {
            result = LayerAbsorbed;
            break;
        }
        ++passes;
        const bool movingIn = d.z > 0;
        // Path along d to the face ahead: with H = 10, z = 4 and d.z = 0.5 it is 12. The floor
        // avoids a division by zero for a ray parallel to the faces.
        double l = (movingIn ? H - z : z) / std::max(std::fabs(d.z), 1e-10);
        int code = InteractNone;
        if (medium)
            code = medium->Interact(l, ray.wavelength, cosine, temperature, random, thread.extinction);
        if (code == InteractAbsorbed) {
            result = LayerAbsorbed;
            break;
        }
        if (kLayer > 1e-16) {
            // The factor 1e-4 turns micrometres into centimetres: 50 per cm over 20 micrometres
            // gives a = 0.1 and leaves 90.5 % of the weight.
            const double a = 1e-4 * kLayer * l;
            ray.weight = a >= 10 ? 0 : ray.weight * std::exp(-a);
        }
        // The move must come before the event below replaces d.
        z += l * d.z;
        if (passes > MaxLayerEvents && (code == InteractScattered || code == InteractConverted)) {
            // Past the bound the ray goes straight on to a face; the pass says
            // how many rays did, as their way through the layer is not followed.
            thread.layerBoundMedium = medium;
        } else if (code == InteractScattered || code == InteractConverted) {
            if (code == InteractScattered) {
                Tdirection t{d.x, d.y, d.z};
                RotateDirection(t, cosine, TwoPi * random.Next());
                d.x = t.x;
                d.y = t.y;
                d.z = t.z;
            } else {
                const double u = random.Next();
                const double cz = random.Next();
                const double s = random.Next();
                DirectionFromAngles(d, u, cz, s);
            }
            continue;
        }
        int face;
        // Setting z to the face removes rounding error and carries a ray past the event bound all
        // the way there. A d.z of 0 counts as the entry face, in step with movingIn.
        if (d.z <= 0) {
            z = 0;
            face = LayerInterface(nLayer, nIn, faceNormal, d, random);
            result = LayerLeftEntry;
        } else {
            z = H;
            face = LayerInterface(nLayer, nOut, faceNormal, d, random);
            result = LayerLeftFar;
        }
        // The result set above stands only if the loop ends here; after a reflection the next pass
        // sets it anew.
        if (face != FaceReflected)
            break;
        // Trapped between two reflecting faces without loss: what is left stays
        // in the layer.
        if (++reflections > MaxLayerReflections) {
            result = LayerAbsorbed;
            break;
        }
    }
    // An absorbed ray leaves nothing behind: what weight it had left is part of
    // what the layer absorbed.
    if (result == LayerAbsorbed)
        ray.weight = 0;
    d.Normalize();
    frame.ToGlobal(d);
    ray.direction = d;
    return result;
}

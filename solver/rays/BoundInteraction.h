#pragma once

#include "solver/model/GridModel.h"
#include "solver/rays/Emitter.h"
#include "solver/rays/RayContext.h"
#include "solver/rays/Scene.h"

#include <vector>

class TConvers;

// What happens to a ray at a bound: Fresnel reflection and refraction at a smooth
// interface (optionally weighted by the ray's polarisation), a mirror with fixed
// reflected, absorbed, diffusely scattered and transmitted fractions, a bound
// between equal indices that the ray passes, and the thin conversion layer on
// the heterostructure that the ray crosses with scattering, absorption and
// conversion events in its phosphor medium.
//
// Directions are unit vectors; the normal may point either way (it is turned
// against the ray first). Layer thickness and free paths in micrometres, layer
// absorption coefficients in 1/cm, wavelengths in nm. Every operation changes
// only the ray and draws only from the thread's random stream, so any number of
// ray threads may call them at once.

// Amplitude and power coefficients of a plane wave at an interface, Born and
// Wolf, Principles of Optics, sec. 1.5.2 (s: perpendicular to the plane of
// incidence, p: in it). R + T = 1 for each polarisation.
struct TFresnel {
    double cosT = 1;
    double rs = 0;
    double rp = 0;
    double ts = 1;
    double tp = 1;
    double Rs = 0;
    double Rp = 0;
    double Ts = 1;
    double Tp = 1;
};

// For the cosine of incidence cosI (>= 0) from index n1 into n2: false at total
// internal reflection (sin t > 1), when the coefficients are not set.
bool FresnelCoefficients(double n1, double n2, double cosI, TFresnel &f);

// Mirror image of d at the plane of normal n (n against d, cosI = |n . d|):
// d + 2 cosI n, normalised.
void ReflectDirection(TPoint &d, const TPoint &n, double cosI);
// Snell's law in vector form with eta = n1 / n2: eta d + (eta cosI - cosT) n,
// normalised (n against d).
void RefractDirection(TPoint &d, const TPoint &n, double eta, double cosI, double cosT);

// Results of SurfaceInteraction and the walk's use of them.
enum BoundResult : int { BoundReflected = 0, BoundTransmitted = 1, BoundAbsorbed = 2 };

// The bound's optical kind acts on the ray going from block `from` to block `to`
// (0: the space around the lamp) at a point with the given normal. materials is
// the ray's own copy of the material optics (entry 0 the surrounding space).
// Direction, weight, polarisation vector and (in a layer) wavelength change in
// place. An absorbed ray leaves with weight 0.
int SurfaceInteraction(const TBoundOptics &optics, TRayState &ray, int from, int to, const TPoint &normal,
                       const std::vector<TMaterialOptics> &materials, TRayThread &thread);

// Results of LayerTransport.
enum LayerResult : int { LayerLeftEntry = 0, LayerLeftFar = 1, LayerAbsorbed = 2 };

// Medium events a ray may have in one crossing of a conversion layer; after
// them it goes straight to a face, and the thread's layerBoundMedium names the
// layer's medium so that the pass can say such rays beside its figures.
constexpr int MaxLayerEvents = 10000;
// Reflections at the faces of one crossing after which a ray still in the layer
// (trapped between two reflecting faces) counts as absorbed in it.
constexpr int MaxLayerReflections = 10000;

// The crossing of a conversion layer of thickness H (micrometres) entered at the
// face with the given normal: nIn is the index behind the entry face, nOut behind
// the far face (negative: opaque), nLayer and kLayer (1/cm) the layer's own.
// medium is the phosphor medium of the layer (null: no medium events). A ray
// that ends absorbed leaves with weight 0; its wavelength may have changed.
int LayerTransport(TRayState &ray, const TPoint &normal, double H, double nIn, double nOut, double nLayer,
                   double kLayer, const TConvers *medium, TRayThread &thread);

// Results of LayerInterface.
enum FaceResult : int { FaceReflected = 0, FacePassed = 1, FaceUndecided = 2 };

// One face of the layer from inside (index n1) to outside (n2, negative when
// opaque), for the direction d in the layer's frame and the face normal n.
int LayerInterface(double n1, double n2, const TPoint &n, TPoint &d, TRandomStream &random);

/*
 * Reads the prisms and pyramids of a results block into growing lists and clears them together
 * with the trace and space points. Read3dBlock takes its numbers through Real and Integer, which
 * pull one token each and share one error text. Once that text is set, the remaining calls consume
 * nothing and return 0.
 */
#include "viewer/model/Vv3d.h"

#include "viewer/model/RdData.h"

namespace viewer {

namespace {

double Real(std::string &error) {
    std::string token;
    double value = 0;
    ReadToken("R", token, error);
    if (error.empty())
        TokenToDouble(token, value);
    return value;
}

std::int32_t Integer(std::string &error) {
    std::string token;
    std::int32_t value = 0;
    ReadToken("I", token, error);
    if (error.empty())
        TokenToInt(token, value);
    return value;
}

}  // namespace

void View3d::Clear(int level) {
    ViewIntegral::Clear(level);
    if (level != ClearAll)
        return;
    prisms.clear();
    pyramids.clear();
    tracePoints.clear();
    spacePoints.clear();
    zFactor = 1;
}

void View3d::Read3dBlock(std::string &error) {
    SetSectionName("#3D");
    // The first integer of the block is not kept, but it must be taken to reach the centre that
    // follows.
    Integer(error);
    cx = Real(error);
    cy = Real(error);
    cz = Real(error);
    sceneScale = Real(error);
    zFactor = Real(error);
    std::int32_t nPrisms = Integer(error);
    pyramids.clear();
    prisms.clear();
    std::int32_t nPyramids = 0;
    // The pyramid count is optional: it is read only when the line with the prism count goes on,
    // otherwise it stays 0.
    if (error.empty() && MoreOnLine())
        nPyramids = Integer(error);
    // The lists grow as items arrive, so a count never sizes them.
    for (std::int32_t i = 0; i < nPrisms && error.empty(); ++i) {
        PrizmaType p;
        p.color = Integer(error);
        p.x1 = Real(error), p.y1 = Real(error);
        p.x2 = Real(error), p.y2 = Real(error);
        p.x3 = Real(error), p.y3 = Real(error);
        p.z1 = Real(error), p.z2 = Real(error);
        for (std::uint8_t &side : p.sides)
            side = std::uint8_t(Integer(error));
        // An item whose fields broke off midway is not added. A negative count gives no pass at
        // all.
        if (error.empty())
            prisms.push_back(p);
    }
    for (std::int32_t i = 0; i < nPyramids && error.empty(); ++i) {
        PyramidType p;
        p.color = Integer(error);
        p.x1 = Real(error), p.y1 = Real(error), p.x2 = Real(error), p.y2 = Real(error);
        p.zA = Real(error);
        p.x3 = Real(error), p.y3 = Real(error), p.x4 = Real(error), p.y4 = Real(error);
        p.zB = Real(error);
        if (error.empty())
            pyramids.push_back(p);
    }
    std::string token;
    // After an error this call does nothing, so the first message is the one the caller sees.
    ReadToken("#END", token, error);
}

}  // namespace viewer

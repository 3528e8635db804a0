#pragma once

#include "mesher/mesh.h"
#include "mesher/predicates.h"
#include "mesher/segment.h"
#include "mesher/surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace trimora::testing {

// A hand-built piece of triangulation in a surface of its own.
struct Patch {
    Surface surface{std::make_unique<GParam>(), nullptr};
    VertexList nodes;

    Vertex *node(double x, double y) {
        nodes.push_back(std::make_unique<Vertex>(Vec3(x, y)));
        return nodes.back().get();
    }
    Triangle *cell(Vertex *a, Vertex *b, Vertex *c) {
        Triangle *t = surface.new_cell(a, b, c);
        t->bind_nodes();
        return t;
    }
    // Joins the cells that share two nodes; a face without partner becomes fixed.
    void connect() {
        const auto &cells = surface.cells();
        for (const auto &t : cells)
            for (int f = 0; f < 3; ++f) {
                auto [a, b] = t->face_nodes(f);
                Triangle *partner = nullptr;
                for (const auto &u : cells)
                    if (u != t && u->get_vnum(a) >= 0 && u->get_vnum(b) >= 0)
                        partner = u.get();
                t->set_neighbour(f, partner);
                t->set_fixed_face(f, partner == nullptr);
            }
    }
};

inline std::unique_ptr<Mesh> MeshFromText(const std::string &text, unsigned flags = 0x12,
                                          ProgressReporter *progress = nullptr) {
    auto mesh = std::make_unique<Mesh>(GParam(2), progress);
    std::istringstream in(text);
    mesh->read("test", in, std::make_unique<GParam>(2), true, false);
    mesh->generate(flags);
    return mesh;
}

inline Surface &SurfaceOf(const Mesh &mesh) { return static_cast<Surface &>(*mesh.blocks().front()); }

inline double SignedArea(const Triangle *t) { return t->compute_volume().z; }

// Every live cell passes its check, all have one orientation, and no face that a
// flip may change fails the in-circle test (the constrained Delaunay property).
inline void ExpectValidMesh(const Surface &surface) {
    int orientation = 0;
    for (const auto &c : surface.cells()) {
        ASSERT_FALSE(c->is_deleted());
        EXPECT_NO_THROW(c->check());
        int o = c->orientation();
        ASSERT_NE(o, 0);
        if (orientation == 0)
            orientation = o;
        EXPECT_EQ(o, orientation);
        for (int f = 0; f < 3; ++f) {
            const Triangle *n = c->neighbour(f);
            if (!n || c->is_fixed_face(f))
                continue;
            const Vertex *opposite = n->get_v(n->get_nbnum(c.get()));
            int inside = in_circle(c->get_v(0)->get_coor(), c->get_v(1)->get_coor(),
                                   c->get_v(2)->get_coor(), opposite->get_coor()) * o;
            // Nodes on one circle may keep either diagonal.
            EXPECT_FALSE(inside > 0 && c->wants_flip(f, -1)) << c->identity() << " face " << f;
        }
    }
}

// Every live cell passes its check and all have one orientation; for meshes
// after smoothing, which need not be Delaunay.
inline void ExpectValidCells(const Surface &surface) {
    int orientation = 0;
    for (const auto &c : surface.cells()) {
        ASSERT_FALSE(c->is_deleted());
        EXPECT_NO_THROW(c->check());
        int o = c->orientation();
        ASSERT_NE(o, 0);
        if (orientation == 0)
            orientation = o;
        EXPECT_EQ(o, orientation);
    }
}

inline double MeshArea(const Surface &surface) {
    double sum = 0;
    for (const auto &c : surface.cells())
        sum += std::fabs(SignedArea(c.get()));
    return sum;
}

}  // namespace trimora::testing

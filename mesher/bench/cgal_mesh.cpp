// The peer for the comparison: CGAL's 2-D constrained Delaunay mesher
// (Delaunay refinement with the shape bound 0.125, about 20.7 degrees, and a
// size bound). Reads loops of points, hole seeds and the size bound, writes the
// triangles inside the domain as "nodes, then triangles" text.
//
// Input:  n_loops, then for each loop n_points and the points; n_seeds and the
//         seed points (one inside each hole); the size bound.
// Output: n_nodes, the nodes (x y), n_triangles, the triangles (three 1-based nodes).

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesh_size_criteria_2.h>
#include <CGAL/Delaunay_mesher_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_2<K>;
using Fb = CGAL::Delaunay_mesh_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds>;
using Criteria = CGAL::Delaunay_mesh_size_criteria_2<CDT>;
using Point = CDT::Point;

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: cgal_mesh input output\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    CDT cdt;
    int nLoops = 0;
    in >> nLoops;
    for (int l = 0; l < nLoops; ++l) {
        int n = 0;
        in >> n;
        std::vector<CDT::Vertex_handle> v(static_cast<std::size_t>(n));
        for (auto &h : v) {
            double x, y;
            in >> x >> y;
            h = cdt.insert(Point(x, y));
        }
        for (std::size_t k = 0; k < v.size(); ++k)
            cdt.insert_constraint(v[k], v[(k + 1) % v.size()]);
    }
    int nSeeds = 0;
    in >> nSeeds;
    std::vector<Point> seeds;
    for (int s = 0; s < nSeeds; ++s) {
        double x, y;
        in >> x >> y;
        seeds.emplace_back(x, y);
    }
    double size = 0;
    in >> size;
    if (!in) {
        std::cerr << "bad input\n";
        return 2;
    }
    CGAL::refine_Delaunay_mesh_2(cdt, seeds.begin(), seeds.end(), Criteria(0.125, size));

    std::map<CDT::Vertex_handle, int> number;
    std::vector<CDT::Vertex_handle> nodes;
    std::vector<std::array<int, 3>> triangles;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        if (!f->is_in_domain())
            continue;
        std::array<int, 3> t{};
        for (int k = 0; k < 3; ++k) {
            auto [it, added] = number.emplace(f->vertex(k), int(nodes.size()) + 1);
            if (added)
                nodes.push_back(f->vertex(k));
            t[std::size_t(k)] = it->second;
        }
        triangles.push_back(t);
    }
    FILE *out = std::fopen(argv[2], "w");
    if (!out)
        return 1;
    std::fprintf(out, "%zu\n", nodes.size());
    for (auto v : nodes)
        std::fprintf(out, "%.12g %.12g\n", v->point().x(), v->point().y());
    std::fprintf(out, "%zu\n", triangles.size());
    for (const auto &t : triangles)
        std::fprintf(out, "%d %d %d\n", t[0], t[1], t[2]);
    return std::fclose(out) == 0 ? 0 : 1;
}

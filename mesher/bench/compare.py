#!/usr/bin/env python3
"""Meshes the same regions with trimoraw, CGAL's 2-D constrained Delaunay mesher
and gmsh's frontal-Delaunay mesher at about equal triangle counts and prints, for
each run: time, peak memory, triangle count, smallest angle and the share of
triangles whose smallest angle is under 20 and under 30 degrees.

The peers are Debian packages (libcgal-dev, gmsh); the script installs them with
apt-get when they are missing. The build never needs them.

    python3 mesher/bench/compare.py [--trimoraw build/bin/trimoraw] [--sizes 1e3,1e4,1e5,1e6]
                                    [--tools trimoraw,cgal,gmsh] [--baseline OLD_TRIMORAW]

Time and memory are those of the whole process (reading the input, meshing,
writing the mesh), measured with /usr/bin/time; every tool runs on one thread.
After the runs it prints, per region and size, trimoraw's time per triangle and
peak memory over CGAL's. With --baseline an earlier trimoraw meshes every input
too: its figures are printed, its smallest angle is compared with the new one
and its mesh file with the new one, byte for byte.
"""

import argparse
import filecmp
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def ensure_peers(work):
    missing = []
    if not os.path.exists('/usr/include/CGAL/Delaunay_mesher_2.h'):
        missing.append('libcgal-dev')
    if not shutil.which('gmsh'):
        missing.append('gmsh')
    if not os.path.exists('/usr/bin/time'):
        missing.append('time')
    if missing:
        env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
        subprocess.run(['apt-get', 'update'], check=True, env=env)
        subprocess.run(['apt-get', 'install', '-y', '--no-install-recommends'] + missing, check=True, env=env)
    exe = os.path.join(work, 'cgal_mesh')
    subprocess.run(['g++', '-O2', '-DNDEBUG', '-std=c++17', os.path.join(HERE, 'cgal_mesh.cpp'), '-o', exe,
                    '-lgmp', '-lmpfr'], check=True)
    return exe


# Regions: loops of (kind, data); 'circle' (cx, cy, r) or 'polygon' [points].
# The first loop is the outer boundary, the others are holes with a seed inside.
REGIONS = {
    'disk': {'loops': [('circle', (0.0, 0.0, 1.0))], 'seeds': [], 'length': 2 * math.pi},
    'square with a hole': {
        'loops': [('polygon', [(-5, -5), (5, -5), (5, 5), (-5, 5)]), ('circle', (0.0, 0.0, 2.0))],
        'seeds': [(0.0, 0.0)], 'length': 40 + 4 * math.pi},
}


def loop_points(kind, data, h):
    """The boundary points at spacing h (for the peers that take polygons)."""
    if kind == 'circle':
        cx, cy, r = data
        n = max(8, round(2 * math.pi * r / h))
        return [(cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n)) for k in range(n)]
    pts = []
    for a, b in zip(data, data[1:] + data[:1]):
        n = max(1, round(math.dist(a, b) / h))
        pts += [(a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n) for k in range(n)]
    return pts


def trimoraw_input(region, h):
    lines, ident = [], 1
    for kind, data in region['loops']:
        if kind == 'circle':
            cx, cy, r = data
            n = max(2, round(2 * math.pi * r / h))
            lines.append(f'{cx} {cy} 0 360 {r} {n + n % 2} {ident} 2')
            ident += 1
        else:
            for a, b in zip(data, data[1:] + data[:1]):
                n = max(1, round(math.dist(a, b) / h))
                lines.append(f'{a[0]} {a[1]} {b[0]} {b[1]} 0 {n} {ident} 1')
                ident += 1
    return '\n'.join(lines) + '\n'


def cgal_input(region, h):
    loops = [loop_points(kind, data, h) for kind, data in region['loops']]
    text = [str(len(loops))]
    for pts in loops:
        text.append(str(len(pts)))
        text += [f'{x!r} {y!r}' for x, y in pts]
    text.append(str(len(region['seeds'])))
    text += [f'{x!r} {y!r}' for x, y in region['seeds']]
    # The size bound is the longest edge; the boundary spacing is about what it gives.
    text.append(repr(h * 1.5))
    return '\n'.join(text) + '\n'


def gmsh_input(region, h):
    out = ['SetFactory("Built-in");', 'Mesh.Algorithm = 6;', 'Mesh.MeshSizeFromCurvature = 0;',
           'Mesh.MeshSizeExtendFromBoundary = 1;', f'h = {h!r};']
    point, curve, loops = 1, 1, []
    for kind, data in region['loops']:
        curves = []
        if kind == 'circle':
            cx, cy, r = data
            c = point
            out.append(f'Point({c}) = {{{cx}, {cy}, 0, h}};')
            ends = []
            for k in range(4):
                a = k * math.pi / 2
                out.append(f'Point({c + 1 + k}) = {{{cx + r * math.cos(a)!r}, {cy + r * math.sin(a)!r}, 0, h}};')
                ends.append(c + 1 + k)
            for k in range(4):
                out.append(f'Circle({curve}) = {{{ends[k]}, {c}, {ends[(k + 1) % 4]}}};')
                curves.append(curve)
                curve += 1
            point += 5
        else:
            ids = []
            for x, y in data:
                out.append(f'Point({point}) = {{{x}, {y}, 0, h}};')
                ids.append(point)
                point += 1
            for a, b in zip(ids, ids[1:] + ids[:1]):
                out.append(f'Line({curve}) = {{{a}, {b}}};')
                curves.append(curve)
                curve += 1
        loops.append(len(loops) + 1)
        out.append(f'Curve Loop({loops[-1]}) = {{{", ".join(map(str, curves))}}};')
    out.append(f'Plane Surface(1) = {{{", ".join(map(str, loops))}}};')
    return '\n'.join(out) + '\n'


def read_nodes_triangles(path, mesh_file):
    """(nodes, triangles) of a trimoraw mesh file or of the plain text of cgal_mesh."""
    with open(path) as f:
        words = f.read().split()
    n = int(words[0])
    xy = [(float(words[1 + 2 * k]), float(words[2 + 2 * k])) for k in range(n)]
    i = 1 + 2 * n
    m = int(words[i])
    i += 1
    width = 6 if mesh_file else 3
    tris = [(int(words[i + width * k]), int(words[i + width * k + 1]), int(words[i + width * k + 2]))
            for k in range(m)]
    return xy, tris


def read_msh2(path):
    nodes, tris, index = [], [], {}
    with open(path) as f:
        lines = iter(f.read().splitlines())
    for line in lines:
        if line == '$Nodes':
            for _ in range(int(next(lines))):
                w = next(lines).split()
                index[int(w[0])] = len(nodes) + 1
                nodes.append((float(w[1]), float(w[2])))
        elif line == '$Elements':
            for _ in range(int(next(lines))):
                w = next(lines).split()
                if w[1] == '2':
                    ntags = int(w[2])
                    v = w[3 + ntags:6 + ntags]
                    tris.append(tuple(index[int(x)] for x in v))
    return nodes, tris


def quality(nodes, tris):
    smallest, under20, under30 = 180.0, 0, 0
    acos, degrees = math.acos, math.degrees
    for a, b, c in tris:
        ax, ay = nodes[a - 1]
        bx, by = nodes[b - 1]
        cx, cy = nodes[c - 1]
        ab2 = (bx - ax) ** 2 + (by - ay) ** 2
        bc2 = (cx - bx) ** 2 + (cy - by) ** 2
        ca2 = (ax - cx) ** 2 + (ay - cy) ** 2
        # The smallest angle lies opposite the shortest side (law of cosines).
        s2, p2, q2 = sorted((ab2, bc2, ca2))
        cosine = (p2 + q2 - s2) / (2 * math.sqrt(p2 * q2))
        angle = degrees(acos(max(-1.0, min(1.0, cosine))))
        smallest = min(smallest, angle)
        under20 += angle < 20
        under30 += angle < 30
    m = max(1, len(tris))
    return smallest, 100.0 * under20 / m, 100.0 * under30 / m


def timed(cmd, cwd):
    out = subprocess.run(['/usr/bin/time', '-f', '%e %M'] + cmd, cwd=cwd, capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError(f'{cmd[0]} failed: {out.stderr[-500:]}')
    seconds, kb = out.stderr.strip().splitlines()[-1].split()
    return float(seconds), int(kb) / 1024


def run(tool, region, h, work, exe):
    if tool in ('trimoraw', 'baseline'):
        with open(os.path.join(work, 'Grid_In.txt'), 'w') as f:
            f.write(trimoraw_input(region, h))
        t, mb = timed([exe, 'Grid_In.txt', 'Grid_Out.txt'], work)
        if os.path.exists(os.path.join(work, 'trimoraw_error.log')):
            raise RuntimeError(open(os.path.join(work, 'trimoraw_error.log')).read())
        nodes, tris = read_nodes_triangles(os.path.join(work, 'Grid_Out.txt'), True)
    elif tool == 'cgal':
        with open(os.path.join(work, 'cgal.in'), 'w') as f:
            f.write(cgal_input(region, h))
        t, mb = timed([exe, 'cgal.in', 'cgal.out'], work)
        nodes, tris = read_nodes_triangles(os.path.join(work, 'cgal.out'), False)
    else:
        with open(os.path.join(work, 'region.geo'), 'w') as f:
            f.write(gmsh_input(region, h))
        t, mb = timed(['gmsh', 'region.geo', '-2', '-nt', '1', '-format', 'msh2', '-o', 'region.msh', '-v', '1'],
                      work)
        nodes, tris = read_msh2(os.path.join(work, 'region.msh'))
    return t, mb, nodes, tris


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--trimoraw', default=os.path.join(HERE, '..', '..', 'build', 'bin', 'trimoraw'))
    parser.add_argument('--sizes', default='1e3,1e4,1e5,1e6')
    parser.add_argument('--tools', default='trimoraw,cgal,gmsh')
    parser.add_argument('--baseline', help='an earlier trimoraw to compare with')
    args = parser.parse_args()
    trimoraw = os.path.abspath(args.trimoraw)
    if not os.path.exists(trimoraw):
        sys.exit(f'no trimoraw at {trimoraw}: build it first (ninja trimoraw)')
    sizes = [int(float(s)) for s in args.sizes.split(',')]
    tools = args.tools.split(',')
    if args.baseline:
        tools.append('baseline')
    results = {}
    identical = {}
    spacings = {}
    with tempfile.TemporaryDirectory(prefix='mesher_bench_') as work:
        cgal = ensure_peers(work) if 'cgal' in tools or 'gmsh' in tools else None
        exes = {'trimoraw': trimoraw, 'cgal': cgal, 'gmsh': None,
                'baseline': os.path.abspath(args.baseline) if args.baseline else None}
        print(f'{"region":20} {"tool":9} {"target":>8} {"triangles":>9} {"time s":>7} {"peak MB":>8} '
              f'{"min angle":>9} {"<20 %":>7} {"<30 %":>7}')
        for name, region in REGIONS.items():
            for tool in tools:
                # Each tool's triangle count for a spacing is learned from a small run,
                # then the spacing is scaled (count ~ 1 / h^2) to meet each target.
                h0 = region['length'] / 100
                _, _, _, tris = run(tool, region, h0, work, exes[tool])
                per_h2 = len(tris) * h0 * h0
                for target in sizes:
                    h = math.sqrt(per_h2 / target)
                    # The baseline meshes the very input the new trimoraw meshed.
                    if tool == 'trimoraw':
                        spacings[(name, target)] = h
                    elif tool == 'baseline':
                        h = spacings.get((name, target), h)
                    t, mb, nodes, tris = run(tool, region, h, work, exes[tool])
                    smallest, u20, u30 = quality(nodes, tris)
                    results[(name, tool, target)] = (t, mb, len(tris), smallest)
                    mesh = os.path.join(work, 'Grid_Out.txt')
                    kept = f'{mesh}.{target}'
                    if tool == 'trimoraw' and args.baseline:
                        shutil.copyfile(mesh, kept)
                    elif tool == 'baseline':
                        identical[(name, target)] = filecmp.cmp(mesh, kept, shallow=False)
                    print(f'{name:20} {tool:9} {target:>8} {len(tris):>9} {t:>7.2f} {mb:>8.1f} '
                          f'{smallest:>9.2f} {u20:>7.2f} {u30:>7.2f}', flush=True)
    print_ratios(results, identical, sizes)


def print_ratios(results, identical, sizes):
    print('\ntrimoraw against CGAL (goals: time per triangle <= 0.5, peak memory <= 1.0)'
          + (' and against the baseline' if identical else ''))
    for name in REGIONS:
        for target in sizes:
            ours = results.get((name, 'trimoraw', target))
            if not ours:
                continue
            line = f'{name:20} {target:>8}'
            cgal = results.get((name, 'cgal', target))
            if cgal and cgal[0] > 0:
                line += f'  time/triangle {ours[0] / ours[2] / (cgal[0] / cgal[2]):5.2f}  memory {ours[1] / cgal[1]:5.2f}'
            old = results.get((name, 'baseline', target))
            if old:
                line += (f'  smallest angle {ours[3]:.2f} against {old[3]:.2f}'
                         f'  mesh {"identical" if identical.get((name, target)) else "DIFFERENT"}')
            print(line)

if __name__ == '__main__':
    main()

// A results file with a three-dimensional scene, for the 3D windows' tests.
#pragma once

namespace viewer::testing {

// A results file of one small frame and a "#3D" block: a red prism about the
// centre and a blue frustum in a corner of the scene.
inline const char *const Scene3dFile =
    "#version 5\r\nA f1\r\nCat\r\n#materials\r\n1\r\n1 Glass\r\n#end\r\n"
    "#points\r\n3\r\n0 0\r\n1 0\r\n0 1\r\n#end\r\n"
    "#blocks\r\n1\r\nID=1 B1 kind=1 mat=1 NCells=1\r\n#end\r\n"
    "#boundaries\r\n0\r\n#end\r\n#cuvette' boundaries\r\n0\r\n#end\r\n"
    "#cells\r\n1\r\n0.3 0.3 3 1 2 3\r\n#end\r\n"
    "#points_values\r\n1 T,[K]\r\n1\r\n2\r\n3\r\n#end\r\n#cells_values\r\n0\r\n#end\r\n"
    "#BOUNDARIES\r\n0\r\n#end\r\n#vectors\r\n1 x #end\r\n"
    "#3D\r\n0 0 0 0 1 1\r\n1 1\r\n"
    "255 -1 -1 1 -1 0 1 0 0.5 1 1 1\r\n"
    "16711680 1.2 1.2 1.6 1.6 0 1.3 1.3 1.5 1.5 0.4\r\n#END\r\n";

}  // namespace viewer::testing

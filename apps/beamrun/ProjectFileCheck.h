#pragma once

#include <string>

// Whether a file can be a project of the suite before the solver reads it: a
// regular text file (no zero byte) with at least one section line ("%LED",
// "%Geometry": a '%' and a letter at the start of a line). A picture or any
// other binary file is not; the solver would only find its sections missing.
bool IsProjectFile(const std::string &path);

#pragma once

#include <string>

class TConversList;
class TPhosphor;
class TPhosphorList;

// The solver's reading of the phosphor set ("%Glowmix") and the conversion
// media ("%Conversion") of a project, done by the phosphor library's own
// section readers so that both libraries hold the same phosphors and media
// (version-1 sections upgraded alike). The solver uses only each phosphor's
// name and parameter text and each medium's name and phosphor lines: before a
// ray pass it rebuilds the optics from the parameter texts and frees them again.
// Readers report through the module log, which reaches the host callback once
// the solver's catalog is filled, and return false.

bool ReadParameters(TPhosphorList &phosphors, int file);
bool ReadParameters(TConversList &media, int file);

// After TConversList::Prepare has linked the used media to their phosphors:
// builds every used phosphor at temperature T (K) from its parameter text, its
// simulation tables from the result, and frees the phosphor's own property
// tables. False with the reason in error ("Invalid phosphor index.",
// "Concentration not specified.", a builder's text, ...).
bool BuildTablesAndRelease(TConversList &media, TPhosphorList &phosphors, std::u16string &error, double temperatureK);

// Frees the property tables that only the build needs.
void ReleasePropertyTables(TPhosphor &phosphor);

#pragma once

class Tarray_one;
class Tarray_two;

// Operations on the tabulated functions of the optics code that only the
// solver needs: adding, scaling and integrating spectra, the extent of a
// spectrum above a level, and patterns turned into angle-sampling tables.

// target[i] += source[i]; a target of another size is first re-sized to the
// source's (zeros, the source's range). Nothing for a source with N = 0.
void AddTo(const Tarray_one &source, Tarray_one &target);
// Every value times x.
void Scale(Tarray_one &table, double x);
// Trapezoid sum over the N intervals; 0 without values.
double Integral(const Tarray_one &table);
// first: the smallest j with v[j+1] > level (N when none); last: the largest i
// with v[i-1] > level (0 when none). Returns last - first.
int LevelRange(double level, const Tarray_one &table, int &first, int &last);
// Each row of a pattern over the polar angle 0..90 degrees becomes 1001 cosines
// at the probabilities 0, 0.001, ..., 1. False (table unchanged) when the table
// is not built or a row has no weight.
bool BuildAngleSampling(Tarray_two &table);

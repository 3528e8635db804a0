/*
 * Works on tables whose N intervals have N + 1 values, and turns angle patterns into sampling
 * tables. AddTo and Scale change a table in place, while BuildAngleSampling fills a separate table
 * and copies it over only after every row has succeeded.
 */
#include "solver/model/TableOps.h"

#include "phosphor/services/Tables.h"

void AddTo(const Tarray_one &source, Tarray_one &target) {
    if (source.N == 0 || !source.HasValues())
        return;
    // Only the size is compared: a target of equal N keeps its own range, and values are added
    // index by index.
    if (target.N != source.N || !target.HasValues()) {
        if (!target.SetSize(source.N))
            return;
        target.min = source.min;
        target.max = source.max;
        target.step = source.step;
    }
    for (int i = 0; i <= source.N; ++i)
        target.values[static_cast<std::size_t>(i)] += source.values[static_cast<std::size_t>(i)];
}

void Scale(Tarray_one &table, double x) {
    for (double &v : table.values)
        v *= x;
}

// Values 1, 3, 5 with step 2 give 4 + 8 = 12.
double Integral(const Tarray_one &table) {
    if (!table.HasValues() || static_cast<int>(table.values.size()) < table.N + 1)
        return 0;
    double sum = 0;
    for (int i = 1; i <= table.N; ++i)
        sum += (table.values[static_cast<std::size_t>(i - 1)] + table.values[static_cast<std::size_t>(i)]) *
               table.step / 2;
    return sum;
}

// The range takes in one neighbour on each side: for 0, 0, 5, 5, 0 and level 1, first is 1, last
// is 4 and the result 3. With no value above the level the result is -N.
int LevelRange(double level, const Tarray_one &table, int &first, int &last) {
    const int n = table.HasValues() ? table.N : 0;
    first = n;
    for (int j = 0; j < n; ++j) {
        if (table.values[static_cast<std::size_t>(j) + 1] > level) {
            first = j;
            break;
        }
    }
    last = 0;
    for (int i = n; i >= 1; --i) {
        if (table.values[static_cast<std::size_t>(i) - 1] > level) {
            last = i;
            break;
        }
    }
    return last - first;
}

bool BuildAngleSampling(Tarray_two &table) {
    if (!table.IsOk || !table.HasRows())
        return false;
    Tarray_two work;
    work.SetSize(1000, table.Np);
    work.SetPRange(table.p_min, table.p_max);
    work.SetXRange(0, 1);
    for (int i = 0; i <= table.Np; ++i)
        if (!BuildAngleSamplingTable(table.Row(i), table.Nx, work.Row(i), 1000, true))
            return false;
    table.CopyFrom(work);
    table.IsOk = true;
    return true;
}

/*
 * Collects named values point by point into fixed tables and derives a resistance series from two
 * of them. NextPoint must open a point before AddValue can store into it; AddValue finds the
 * series by name or starts a new one. Series and point numbers count from 1, with 0 for none,
 * while the arrays behind them count from 0. The derived series needs all points in place, so it
 * is computed last.
 */
#include "viewer/model/VVInteg.h"

#include "viewer/model/RdData.h"
#include "viewer/model/Utils.h"

#include <QString>

namespace viewer {

namespace {

std::string Trim(const std::string &text) {
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

void ViewIntegral::Clear(int level) {
    ViewProbes::Clear(level);
    if (level != ClearAll)
        return;
    for (Series &s : series) {
        // The values must return to 0 because a point that does not name a series leaves its entry
        // untouched, and that entry reads as 0.
        s.name.clear();
        s.values.fill(0);
    }
    seriesCount = pointCount = 0;
    currentPoint = 0;
    integralOverflow = false;
}

void ViewIntegral::NextPoint() {
    if (pointCount >= MaxPoints) {
        // With point 0, AddValue ignores the lines of this block and does not overwrite the last
        // point.
        currentPoint = 0;
        integralOverflow = true;
        return;
    }
    currentPoint = ++pointCount;
}

void ViewIntegral::AddValue(const std::string &text) {
    std::size_t equals = text.find('=');
    if (equals == std::string::npos || currentPoint == 0)
        return;
    std::string name = Trim(text.substr(0, equals));
    std::string valueText = Trim(text.substr(equals + 1));
    double value;
    // A line is checked completely before a series is looked up, so a bad number never starts an
    // empty series.
    if (name.empty() || valueText.empty() || !TokenToDouble(valueText, value))
        return;
    int s = FindQuantity(name);
    if (s == 0) {
        if (seriesCount >= MaxSeries) {
            integralOverflow = true;
            return;
        }
        s = ++seriesCount;
        series[std::size_t(s - 1)].name = name;
    }
    series[std::size_t(s - 1)].values[std::size_t(currentPoint - 1)] = value;
}

int ViewIntegral::FindQuantity(const std::string &name) const {
    int found = 0;
    QString wanted = QString::fromStdString(name);
    // The search goes on after a match, so of two series with one name the later is returned.
    for (int s = 1; s <= seriesCount; ++s)
        if (QString::fromStdString(series[std::size_t(s - 1)].name)
                .compare(wanted, Qt::CaseInsensitive) == 0)
            found = s;
    return found;
}

double ViewIntegral::Value(int s, int point) const {
    // The bounds are those of the tables, not the filled counts; an unfilled entry gives 0.
    if (s < 1 || s > MaxSeries || point < 1 || point > MaxPoints)
        return 0;
    return series[std::size_t(s - 1)].values[std::size_t(point - 1)];
}

void ViewIntegral::AddDifferentialResistance() {
    int u = FindQuantity("U"), j = FindQuantity("J");
    if (u == 0 || j == 0)
        return;
    if (seriesCount >= MaxSeries) {
        integralOverflow = true;
        return;
    }
    int r = ++seriesCount;
    Series &rold = series[std::size_t(r - 1)];
    rold.name = "ROLD";
    auto slope = [&](int a, int b, double &out) {
        double dj = Value(j, b) - Value(j, a);
        // Equal currents give no slope; the point keeps the other side's.
        if (dj == 0)
            return false;
        out = (Value(u, b) - Value(u, a)) / dj;
        return true;
    };
    // Inner points take the mean of the slopes on both sides, end points the only one they have.
    // With U = 0, 1, 3 and J = 0, 2, 4 the slopes are 0.5 and 1, so the three points get 500, 750
    // and 1000.
    for (int k = 1; k <= pointCount; ++k) {
        double sum = 0, s;
        int n = 0;
        if (k < pointCount && slope(k, k + 1, s))
            sum += s, ++n;
        if (k >= 2 && slope(k - 1, k, s))
            sum += s, ++n;
        rold.values[std::size_t(k - 1)] = n == 0 ? 0 : 1000 * sum / n;
    }
}

}  // namespace viewer

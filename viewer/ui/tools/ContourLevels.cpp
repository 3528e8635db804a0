/*
 * Turns the texts of a range and of a step or interval count into a list of contour levels.
 * FillByDelta and FillByIntervals both parse the range through ReadLimits, check the numbers, then
 * fill the list from the lower limit upwards. The first failed check returns with its message and
 * an empty list.
 */
#include "viewer/ui/tools/ContourLevels.h"

#include "foundation/Utils.h"

#include <cmath>

namespace viewer {

namespace {

constexpr int MaxContours = 200;

bool ReadLimits(const std::string &minText, const std::string &maxText, double &minimum,
                double &maximum, std::string &error) {
    bool ok = false;
    TextToDouble(QString::fromStdString(minText), minimum, ok);
    if (!ok) {
        error = "Invalid \"min\" value.";
        return false;
    }
    TextToDouble(QString::fromStdString(maxText), maximum, ok);
    if (!ok) {
        error = "Invalid \"max\" value.";
        return false;
    }
    return true;
}

}  // namespace

ContourFill FillByDelta(const std::string &minText, const std::string &maxText,
                        const std::string &stepText) {
    ContourFill fill;
    double minimum = 0, maximum = 0, step = 0;
    if (!ReadLimits(minText, maxText, minimum, maximum, fill.error))
        return fill;
    bool ok = false;
    TextToDouble(QString::fromStdString(stepText), step, ok);
    if (!ok || step < 1e-20) {
        fill.error = "Invalid \"step\" value.";
        return fill;
    }
    // Reversed limits give a negative quotient and fall through to the next check. 0 to 200 by 1
    // passes and gives 201 levels.
    if ((maximum - minimum) / step > MaxContours) {
        fill.error = "Too many contours.";
        return fill;
    }
    if (minimum >= maximum) {
        fill.error = "Lower limit exceeds the upper one.";
        return fill;
    }
    const double last = maximum + 1e-6 * step;
    // For 0 to 0.3 by 0.1, 3 x 0.1 comes out just above 0.3; the slack admits it and std::min
    // stores exactly 0.3.
    for (int i = 0; minimum + i * step <= last; ++i)
        fill.levels.push_back(std::min(minimum + i * step, maximum));
    return fill;
}

ContourFill FillByIntervals(const std::string &minText, const std::string &maxText,
                            const std::string &intervalsText, bool logScale) {
    ContourFill fill;
    double minimum = 0, maximum = 0;
    if (!ReadLimits(minText, maxText, minimum, maximum, fill.error))
        return fill;
    bool ok = false;
    const long long n = QString::fromStdString(intervalsText).trimmed().toLongLong(&ok);
    if (!ok || n <= 0) {
        fill.error = "Invalid \"intervals\" value.";
        return fill;
    }
    // Limited before narrowing to int, so a huge count cannot overflow.
    fill.intervals = int(std::min<long long>(n, MaxContours));
    if (minimum >= maximum) {
        fill.error = "Lower limit exceeds the upper one.";
        return fill;
    }
    const int count = fill.intervals;
    for (int i = 0; i <= count; ++i) {
        const double t = double(i) / count;
        double level = minimum + (maximum - minimum) * t;
        // Equal steps of the exponent: 10 to 1000 in 2 intervals gives 10, 100, 1000. Limits such
        // as 0.5 to 100 stay linear.
        if (logScale && minimum > 1 && maximum > 1)
            level = std::pow(10.0, std::log10(minimum) +
                                       (std::log10(maximum) - std::log10(minimum)) * t);
        else if (logScale && minimum < -1 && maximum < -1)
            level = -std::pow(10.0, std::log10(-minimum) +
                                        (std::log10(-maximum) - std::log10(-minimum)) * t);
        fill.levels.push_back(level);
    }
    return fill;
}

}  // namespace viewer

/*
 * Moves a grid step along an ascending table and turns typed ids into a comma list; the two jobs
 * share no state.
 */
#include "geometry/editor/GridSteps.h"

#include <array>
#include <cmath>

namespace {

// Single precision as stored; the second entry is 0.0125, not 0.01.
constexpr std::array<float, 16> Steps{0.001f, 0.0125f, 0.025f, 0.05f, 0.1f, 0.125f, 0.25f, 0.5f,
                                      1.0f,   2.0f,    5.0f,   10.0f, 20.0f, 50.0f, 100.0f, 250.0f};
constexpr float Slack = 0.00001f;

// 1-based index of the nearest entry (the lowest on a tie), 0 outside the table.
int NearestStep(float step) {
    if (step < Steps.front() - Slack || step > Steps.back() + Slack) return 0;
    int best = 1;
    for (int i = 2; i <= int(Steps.size()); ++i)
        if (std::fabs(step - Steps[i - 1]) < std::fabs(step - Steps[best - 1])) best = i;
    return best;
}

}  // namespace

float NextGridStep(float step, bool increase) {
    const int e = NearestStep(step);
    const int last = int(Steps.size());
    // The index is 1-based, so Steps[e] is the entry after the nearest one and Steps[e - 2] the
    // one before it: 0.3 is nearest to 0.25, entry 7, and goes to 0.5 or to 0.125.
    if (increase) return e >= 1 && e < last ? Steps[e] : step * 2.0f;
    return e >= 2 ? Steps[e - 2] : step / 2.0f;
}

QString ParseIdList(const QString &text, bool &ok) {
    QString list, id;
    ok = true;
    // An empty id is skipped, so runs of separators, or one at either end, add no commas: ";12, 7"
    // gives "12,7".
    auto flush = [&] {
        if (id.isEmpty()) return;
        if (!list.isEmpty()) list += QLatin1Char(',');
        list += id;
        id.clear();
    };
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            id += c;
            if (id.size() > 9) ok = false;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            flush();
        } else {
            ok = false;
        }
    }
    flush();
    if (!ok) list.clear();
    return list;
}

/*
 * Builds a type's spectrum, radiation pattern and I-V curve in that order, stops at the first that
 * fails, then validates a copy of the curve and reads the operating point off it. Solver messages
 * arrive through one global callback, so a capture object diverts it during this work and keeps
 * the first line for the case that a builder leaves no text. The result text is put together after
 * the former callback is back in place.
 */
#include "outside/led/LedCheck.h"

#include "outside/led/LedSet.h"
#include "solver/model/IvCurve.h"
#include "solver/model/LedTypes.h"
#include "solver/model/SolverChannel.h"

#include <cstdio>

namespace {

// The first line the solver's reporting sends while a check runs.
std::u16string *firstReport = nullptr;
void KeepFirstReport(const char16_t *line) {
    if (firstReport && firstReport->empty() && line)
        *firstReport = line;
}

// Captures must not be nested: the destructor sets firstReport to null, not to an earlier target.
// The string passed in has to outlive the object.
class ReportCapture {
  public:
    explicit ReportCapture(std::u16string &line) : previous(MessageCallback()) {
        firstReport = &line;
        SetMessageCallback(KeepFirstReport);
    }
    ~ReportCapture() {
        SetMessageCallback(previous);
        firstReport = nullptr;
    }

  private:
    SolverMessageCallback previous;
};

std::u16string OperatingPoint(const LedCheckReport &report, double temperatureK, double currentMA) {
    char text[160];
    std::snprintf(text, sizeof text, "U = %.4g V, P = %.4g mW, WPE = %.4g at T = %g K, I = %g mA.", report.voltageV,
                  report.powerMW, report.wpe, temperatureK, currentMA);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

LedCheckReport CheckLedType(TLed &type, double temperatureK, double currentMA) {
    LedCheckReport report;
    FillCatalogOnce();
    BindUserFunctions();
    // Set before the builders run, as BuildSpectrum and BuildRadiationPattern get neither value as
    // an argument.
    type.evaluationT = temperatureK;
    type.evaluationI = currentMA;
    std::u16string runMessage;
    {
        const ReportCapture capture(runMessage);
        report.text = type.BuildSpectrum();
        if (report.text.empty())
            report.text = type.BuildRadiationPattern();
        if (report.text.empty() && !type.BuildIvCurve(temperatureK))
            report.text = type.error.empty() ? runMessage : type.error;
        if (!report.text.empty())
            return report;
        // The run validates a copy of the curve at the die's temperature.
        Ttivc curve;
        curve.CopyFrom(type.iv.current);
        curve.T = temperatureK;
        report.ok = curve.Validate(type.name);
        double slope = 0;
        // Read even when Validate has refused the curve, because the refusal text starts with the
        // operating point.
        type.iv.current.AtCurrent(currentMA, report.voltageV, report.wpe, report.powerMW, slope);
    }
    const std::u16string point = OperatingPoint(report, temperatureK, currentMA);
    // Beyond the type's I-V data the figures are an extrapolation, which the
    // run accepts with a warning.
    const TIvCoverage coverage = IvCoverage(type, type.iv.current);
    report.extrapolated = !coverage.Covers(temperatureK, currentMA);
    // A refusal goes before extrapolation: the text is then the refusal, though extrapolated may
    // be true as well.
    if (!report.ok)
        report.text = point + u"\n" + runMessage;
    else if (report.extrapolated)
        report.text = u"Extrapolated: " + point + u" The I-V data cover " + coverage.Text() + u".";
    else
        report.text = u"OK: " + point;
    return report;
}

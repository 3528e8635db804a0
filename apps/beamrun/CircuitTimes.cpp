#include "apps/beamrun/CircuitTimes.h"

#include "platform/NumberText.h"

#include <cmath>
#include <sstream>

namespace {

void Take(const std::string &line, const std::string &key, double &value) {
    if (line.rfind(key + "=", 0) != 0)
        return;
    std::string text = line.substr(key.size() + 1);
    text = text.substr(0, text.find(';'));
    // The editor reads a comma as the decimal point.
    if (const std::size_t comma = text.find(','); comma != std::string::npos)
        text[comma] = '.';
    double read = 0;
    if (platform::ParseDouble(text, read) && std::isfinite(read) && read > 0)
        value = read;
}

}  // namespace

void ReadCircuitTimes(const std::string &projectText, double &fullTimeMs, double &timeStepMs) {
    std::istringstream lines(projectText);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!inside) {
            inside = line == "%LedLinking";
            continue;
        }
        if (line == "%END" || line.rfind("Nblock", 0) == 0)
            return;
        Take(line, "MaxTime", fullTimeMs);
        Take(line, "TimeStep", timeStepMs);
    }
}

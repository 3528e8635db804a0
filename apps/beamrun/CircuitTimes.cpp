/*
 * Finds the %LedLinking section in a project text, has the circuit text library parse it, and
 * overwrites the caller's times with those that are usable. The header search and the section
 * collector draw from one fetch function, so collecting starts right after the header and the line
 * numbers count from the top of the file.
 */
#include "apps/beamrun/CircuitTimes.h"

#include "circuit/CircuitSectionText.h"
#include "platform/Utf16.h"

#include <cmath>
#include <sstream>

std::string ReadCircuitTimes(const std::string &projectText, double &fullTimeMs, double &timeStepMs) {
    std::istringstream text(projectText);
    int number = 0;
    // The file's lines as the sectioned-text library gives them.
    const circuit_text::FetchLine fetch = [&](std::u16string &line, int &n) {
        std::string bytes;
        if (!std::getline(text, bytes))
            return false;
        if (!bytes.empty() && bytes.back() == '\r')
            bytes.pop_back();
        // A byte order mark would keep a header on the first line from matching.
        if (number == 0 && bytes.rfind("\xEF\xBB\xBF", 0) == 0)
            bytes.erase(0, 3);
        line = platform::Utf8ToUtf16(bytes);
        n = ++number;
        return true;
    };
    std::u16string line;
    int n = 0;
    bool found = false;
    while (!found && fetch(line, n))
        found = circuit_text::Trim(line) == u"%LedLinking";
    if (!found)
        return "";
    std::vector<circuit_text::NumberedLine> lines;
    circuit_text::SectionFault fault;
    circuit_text::LinkingRecords records;
    if (const auto unended = circuit_text::CollectSection(fetch, lines))
        fault = *unended;
    else if (circuit_text::ParseLedLinking(lines, records, fault) == 0)
        fault.cause.clear();
    if (!fault.cause.empty())
        return "Error: " + platform::Utf16ToUtf8(circuit_text::FaultText(u"%LedLinking", fault));
    for (const auto &[read, value] : {std::pair{records.maxTime, &fullTimeMs}, std::pair{records.timeStep, &timeStepMs}})
        if (read && std::isfinite(*read) && *read > 0)
            *value = *read;
    return "";
}

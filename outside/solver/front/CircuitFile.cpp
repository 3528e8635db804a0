/*
 * Carries a circuit run through a temporary copy of the project. Prepare writes the copy, the
 * solver works on it at WorkPath(), and Finish commits it as the results file or discards it.
 * ReadCircuitReport draws the warnings from a results file.
 */
#include "outside/solver/front/CircuitFile.h"

#include "circuit/CircuitSectionText.h"
#include "platform/Utf16.h"

#include <fstream>
#include <sstream>

std::string TCircuitFile::Prepare(const std::string &project, const std::string &results) {
    std::ifstream in(project, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    if (!in || in.bad())
        return "Error: File " + project + " not found.";
    file = &set.Add();
    if (!file->Open(results) || !file->Write(text.str()))
        return "Error: " + file->Error();
    this->project = project;
    return "";
}

std::string TCircuitFile::Finish(const std::string &answer) {
    std::string error = answer;
    if (answer.empty()) {
        // Links are followed at the commit: a result name that now leads to
        // the project is refused.
        error = set.Commit({project}) ? "" : "Error: " + set.Error();
    } else if (file) {
        const std::string work = file->TemporaryPath();
        // An empty path would match at every position, so it skips the search. Each search resumes
        // behind the inserted name, so a results path containing the temporary one is not replaced
        // again.
        for (std::size_t at = work.empty() ? std::string::npos : error.find(work); at != std::string::npos;
             at = error.find(work, at + file->Path().size()))
            error.replace(at, work.size(), file->Path());
    }
    // Comes after set.Error() has been read. With the pointer null, WorkPath() returns "" from
    // here on.
    set.Cancel();
    file = nullptr;
    return error;
}

TCircuitReport ReadCircuitReport(const std::string &results) {
    static const std::string stoppedLine = platform::Utf16ToUtf8(circuit_text::StoppedRunLine);
    TCircuitReport report;
    std::ifstream in(results, std::ios::binary);
    bool inReport = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Warnings outside these two marks are ignored; a file that cannot be opened gives an
        // empty report.
        if (line == "#Report" || line == "#End") {
            inReport = line == "#Report";
        } else if (inReport && line.rfind("Warning: ", 0) == 0) {
            report.warnings.push_back(line);
            report.stopped = report.stopped || line == stoppedLine;
        }
    }
    return report;
}

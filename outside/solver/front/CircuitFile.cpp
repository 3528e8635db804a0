#include "outside/solver/front/CircuitFile.h"

#include <fstream>
#include <sstream>

std::string TCircuitFile::Prepare(const std::string &project, const std::string &results) {
    std::ifstream in(project, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    if (!in || in.bad())
        return "Error: File " + project + " not found.";
    if (!file.Open(results) || !file.Write(text.str()))
        return "Error: " + file.Error();
    this->project = project;
    return "";
}

std::string TCircuitFile::Finish(const std::string &answer) {
    if (answer.empty()) {
        // Links are followed at the commit, as a set's are.
        if (const std::string read = file.InPlace() ? "" : platform::InputReplacedBy(file.Target(), {project});
            !read.empty())
            file.Fail(read);
        return file.Commit() ? "" : "Error: " + file.Error();
    }
    std::string error = answer;
    const std::string &work = file.TemporaryPath();
    for (std::size_t at = work.empty() ? std::string::npos : error.find(work); at != std::string::npos;
         at = error.find(work, at + file.Path().size()))
        error.replace(at, work.size(), file.Path());
    file.Cancel();
    return error;
}

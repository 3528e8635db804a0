#include "outside/solver/SolverSettings.h"

#include "outside/solver/options/SolverOptions.h"
#include "platform/KeyedRecord.h"
#include "platform/NumberText.h"
#include "platform/SectionText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace {

std::string Trimmed(const std::string &text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

int SolverOptionIndexAnyCase(const std::string &key) {
    const auto &options = SolverOptions();
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    for (std::size_t i = 0; i < options.size(); ++i)
        if (lower(key) == lower(options[i].key))
            return static_cast<int>(i);
    return -1;
}

bool IsNumberKind(const TSolverOption &option) {
    const std::string kind = option.kind;
    return kind == "count" || kind == "rays" || kind == "final rays" || kind == "real" ||
           kind == "growth";
}

}  // namespace

TSolverSettings::TSolverSettings() : values(DefaultSolverOptionValues()) {}

void TSolverSettings::Clear() {
    std::vector<std::string> defaults = DefaultSolverOptionValues();
    if (defaults != values || !keptLines.empty())
        ++nChanges;
    values = std::move(defaults);
    keptLines.clear();
}

std::string TSolverSettings::Normalized(std::size_t option, const std::string &text, std::string *error) {
    const TSolverOption &spec = SolverOptions()[option];
    std::string value = Trimmed(text);
    // An empty value leaves the choice to the run where the option has no default
    // (ray tracing instead of a heat mode, the machine's cores, no temperature file).
    if (value.empty() && std::string(spec.fallback).empty())
        return value;
    // Heat mode 0, however written, is ray tracing, as beamrun reads it.
    if (std::int32_t mode = -1; spec.target == TSolverOptionTarget::HeatMode && platform::ParseInt32(value, mode) &&
                                mode == 0)
        return "";
    if (IsNumberKind(spec))
        std::replace(value.begin(), value.end(), ',', '.');
    const std::string what = SolverOptionValueError(spec, value);
    if (what.empty())
        return value;
    if (error)
        *error = std::string(spec.key) + " takes " + what + ", not \"" + Trimmed(text) + "\".";
    return "";
}

std::string TSolverSettings::Apply(const std::vector<std::pair<std::size_t, std::string>> &edits) {
    std::vector<std::string> next = values;
    for (const auto &[option, text] : edits) {
        if (option >= next.size())
            continue;
        std::string error;
        std::string value = Normalized(option, text, &error);
        if (!error.empty())
            return error;
        next[option] = std::move(value);
    }
    for (std::size_t i = 0; i < next.size(); ++i)
        if (next[i] != values[i])
            ++nChanges;
    values = std::move(next);
    return "";
}

void TSolverSettings::ReadLines(const std::vector<std::string> &lines, std::vector<std::string> *warnings,
                                int firstLine) {
    std::vector<std::string> next = DefaultSolverOptionValues();
    std::vector<std::string> kept;
    // Where each setting was met, so that a repeat is named with both lines.
    std::vector<int> setOn(next.size(), -1);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string line = lines[k];
        const std::string where = firstLine > 0 ? "line " + std::to_string(firstLine + int(k)) + ": " : "";
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (Trimmed(line).empty())
            continue;
        const std::size_t eq = line.find('=');
        // Keys are read regardless of case, as the options file's are.
        const int option = eq == std::string::npos ? -1 : SolverOptionIndexAnyCase(Trimmed(line.substr(0, eq)));
        if (option < 0) {
            // Kept, so that the save loses nothing, but named: a misspelt key
            // would otherwise leave its setting at the default without a word.
            if (warnings) {
                const std::string key = Trimmed(line.substr(0, eq));
                warnings->push_back(where +
                                    (eq == std::string::npos ? "\"" + Trimmed(line) + "\" is no setting"
                                                             : "the key \"" + key + "\" is not known") +
                                    "; the line is kept as it is.");
            }
            kept.push_back(line);
            continue;
        }
        if (int &first = setOn[static_cast<std::size_t>(option)]; first >= 0 && warnings) {
            const std::string there = firstLine > 0 ? "line " + std::to_string(firstLine + first) : "an earlier line";
            warnings->push_back(where + SolverOptions()[static_cast<std::size_t>(option)].key +
                                " is set again (first on " + there + "); the last setting is taken.");
        }
        setOn[static_cast<std::size_t>(option)] = static_cast<int>(k);
        // "Nmesh=50;Nmesh=30;": neither value is more the user's than the other.
        if (const std::string cause = platform::RepeatedKeyCause(line); !cause.empty()) {
            if (warnings)
                warnings->push_back(where + cause + " The default is kept.");
            continue;
        }
        std::string text = Trimmed(line.substr(eq + 1));
        if (!text.empty() && text.back() == ';')
            text.pop_back();
        std::string error;
        std::string value = Normalized(static_cast<std::size_t>(option), text, &error);
        if (error.empty())
            next[static_cast<std::size_t>(option)] = std::move(value);
        else if (warnings)
            warnings->push_back(where + error + " The default is kept.");
    }
    if (next != values || kept != keptLines)
        ++nChanges;
    values = std::move(next);
    keptLines = std::move(kept);
}

std::vector<std::string> TSolverSettings::Lines() const {
    std::vector<std::string> lines;
    const auto &options = SolverOptions();
    for (std::size_t i = 0; i < options.size(); ++i)
        lines.push_back(std::string(options[i].key) + "=" + values[i] + ";");
    lines.insert(lines.end(), keptLines.begin(), keptLines.end());
    return lines;
}

bool LoadSolverSection(TSolverSettings &settings, const std::string &file, const std::string &section,
                       std::vector<std::string> *warnings) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        settings.Clear();
        return false;
    }
    std::vector<std::string> body;
    bool inSection = false;
    bool found = false;
    int sectionLine = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!inSection) {
            ++sectionLine;
            if (platform::IsSectionLine(line, section))
                inSection = found = true;
            continue;
        }
        // The section ends at "%END" or, cut short, at the next section line.
        if (!line.empty() && line[0] == '%')
            break;
        body.push_back(line);
    }
    if (in.bad()) {
        settings.Clear();
        return false;
    }
    if (found) {
        std::vector<std::string> read;
        settings.ReadLines(body, &read, sectionLine + 1);
        if (warnings)
            for (const std::string &warning : read)
                warnings->push_back("Section " + section + ", " + warning);
    }
    else
        settings.Clear();
    return true;
}

bool AppendSolverSection(const TSolverSettings &settings, const std::string &file, const std::string &section) {
    std::ostringstream text;
    text << section << "\n";
    for (const std::string &line : settings.Lines())
        text << line << "\n";
    text << "%END\n";
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out)
        return false;
    out << text.str();
    out.close();
    return !out.fail();
}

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
    refusedLines.clear();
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
        if (next[i] != values[i]) {
            ++nChanges;
            // The user set the settings on the page: they replace the refused lines.
            refusedLines.clear();
        }
    values = std::move(next);
    return "";
}

std::string TSolverSettings::ReadLines(const std::vector<std::string> &lines, std::vector<std::string> *warnings,
                                       int firstLine) {
    std::vector<std::string> next = DefaultSolverOptionValues();
    std::vector<std::string> kept;
    const auto lineName = [firstLine](std::size_t k) {
        return firstLine > 0 ? "line " + std::to_string(firstLine + int(k)) : "an earlier line";
    };
    // The settings' lines (those whose key names an option) as one record, a
    // line an item or more, so that "Nray=3000;Nray=4000;" and the same on two
    // lines are judged alike, by the rule of every keyed record.
    std::vector<std::string> texts(lines.size());
    std::vector<int> options(lines.size(), -1);
    std::string record;
    std::vector<std::size_t> lineOf;  // the line of each byte of record
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string &line = texts[k] = lines[k];
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        const std::size_t eq = line.find('=');
        // Keys are read regardless of case, as the options file's are.
        options[k] = eq == std::string::npos ? -1 : SolverOptionIndexAnyCase(Trimmed(line.substr(0, eq)));
        if (options[k] < 0)
            continue;
        record += line + ";";
        lineOf.resize(record.size(), k);
    }
    platform::KeyedItem<char> earlier, later;
    if (platform::FindRepeatedKey(record, &earlier, &later)) {
        const std::size_t first = lineOf[static_cast<std::size_t>(earlier.key.data() - record.data())];
        const std::size_t again = lineOf[static_cast<std::size_t>(later.key.data() - record.data())];
        std::string cause = platform::KeyGivenTwice(later.key, earlier.value, later.value);
        if (first != again)
            cause.insert(cause.size() - 1, " (first on " + lineName(first) + ")");
        Clear();
        // No value can be taken, but the save must not put defaults in the user's place.
        refusedLines = texts;
        return (firstLine > 0 ? lineName(again) + ": " : "") + cause;
    }
    std::vector<bool> set(next.size(), false);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The same value again is the one setting: taken once.
        const std::string line = options[k] >= 0 ? platform::FoldedRecord(texts[k]) : texts[k];
        const std::string where = firstLine > 0 ? lineName(k) + ": " : "";
        if (Trimmed(line).empty())
            continue;
        const std::size_t eq = line.find('=');
        const int option = options[k];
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
        if (set[static_cast<std::size_t>(option)])
            continue;
        set[static_cast<std::size_t>(option)] = true;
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
    refusedLines.clear();
    return "";
}

std::vector<std::string> TSolverSettings::Lines() const {
    if (!refusedLines.empty())
        return refusedLines;
    std::vector<std::string> lines;
    const auto &options = SolverOptions();
    for (std::size_t i = 0; i < options.size(); ++i)
        lines.push_back(std::string(options[i].key) + "=" + values[i] + ";");
    lines.insert(lines.end(), keptLines.begin(), keptLines.end());
    return lines;
}

bool LoadSolverSection(TSolverSettings &settings, const std::string &file, const std::string &section,
                       std::vector<std::string> *warnings, std::string *refusal) {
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
        if (const std::string refused = settings.ReadLines(body, &read, sectionLine + 1); !refused.empty()) {
            if (refusal)
                *refusal = "Section " + section + ", " + refused;
            return false;
        }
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

#include "outside/solver/SolverSettings.h"

#include "outside/solver/options/SolverOptions.h"
#include "platform/KeyedRecord.h"
#include "platform/NumberText.h"
#include "platform/SectionText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <optional>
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

std::string TSolverSettings::Apply(const std::vector<std::pair<std::size_t, std::string>> &edits, bool replacesRefused) {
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
    // Applied on the page after a refusal, the settings shown are the user's
    // choice, the same values or not.
    if (replacesRefused && !refusedLines.empty()) {
        ++nChanges;
        refusedLines.clear();
    }
    values = std::move(next);
    return "";
}

std::string TSolverSettings::ReadLines(const std::vector<std::string> &lines, std::vector<std::string> *warnings,
                                       int firstLine) {
    const std::size_t nOptions = SolverOptions().size();
    const auto lineName = [firstLine](std::size_t k) {
        return firstLine > 0 ? "line " + std::to_string(firstLine + int(k)) : "an earlier line";
    };
    std::vector<std::string> texts(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        texts[k] = lines[k];
        while (!texts[k].empty() && (texts[k].back() == '\r' || texts[k].back() == '\n'))
            texts[k].pop_back();
    }
    // The settings are one keyed record, a line an item or more: each item is
    // read once, and the rule of a key given twice compares what was read, so
    // "Imin=0,02;" and "Imin=0.02;" are one setting.
    struct Reading {
        std::string_view key, written;  // the first item of the setting, as written
        std::size_t line = 0;
        std::string value, error;       // as read
        bool repeated = false;
    };
    std::vector<std::optional<Reading>> readings(nOptions);
    struct Note {
        int option;  // the setting a warning is about, -1 for a kept item
        std::string text;
    };
    std::vector<Note> notes;
    std::vector<std::string> kept;
    std::vector<std::string> causes, repeatedKeys;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::string where = firstLine > 0 ? lineName(k) + ": " : "";
        // A file name may hold ";": its value is the rest of the line, less the final ";".
        const std::vector<platform::KeyedItem<char>> items =
            platform::KeyedItems(texts[k], ';', [](std::string_view key) {
                const int option = SolverOptionIndexAnyCase(std::string(key));
                return option >= 0 && std::string(SolverOptions()[std::size_t(option)].kind) == "file";
            });
        std::vector<int> options(items.size(), -1);
        bool settings = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Keys are read regardless of case, as the options file's are.
            if (items[i].keyed)
                options[i] = SolverOptionIndexAnyCase(std::string(items[i].key));
            settings = settings || options[i] >= 0;
        }
        std::string keptLine;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const platform::KeyedItem<char> &item = items[i];
            if (options[i] < 0) {
                // Kept, so that the save loses nothing, but named: a misspelt key
                // would otherwise leave its setting at the default without a word.
                notes.push_back({-1, where +
                                         (item.keyed ? "the key \"" + std::string(item.key) + "\" is not known"
                                                     : "\"" + std::string(item.value) + "\" is no setting") +
                                         (settings ? "; it is kept as written." : "; the line is kept as it is.")});
                keptLine += item.piece;
                continue;
            }
            const std::size_t option = static_cast<std::size_t>(options[i]);
            std::string error;
            std::string value = Normalized(option, std::string(item.value), &error);
            std::optional<Reading> &reading = readings[option];
            if (!reading) {
                if (!error.empty())
                    notes.push_back({options[i], where + error + " The default is kept."});
                reading = Reading{item.key, item.value, k, std::move(value), std::move(error)};
                continue;
            }
            // A value the option refuses is compared as written.
            const std::string &read = reading->error.empty() ? reading->value : std::string(reading->written);
            if (platform::SameKeyedValue(read, error.empty() ? value : std::string(item.value)))
                continue;
            // Every setting given twice is named, each once.
            if (!reading->repeated) {
                std::string cause = platform::KeyGivenTwice(item.key, reading->written, item.value,
                                                            reading->line != k ? lineName(reading->line) : "");
                cause.pop_back();
                causes.push_back(firstLine > 0 ? lineName(k) + ": " + cause : cause);
                repeatedKeys.push_back(SolverOptions()[option].key);
            }
            reading->repeated = true;
        }
        // A line of settings alone is written as the settings are; what else it
        // holds is kept on a line of its own, so no item is lost or doubled.
        if (!settings && !items.empty())
            kept.push_back(texts[k]);
        else if (!keptLine.empty())
            kept.push_back(Trimmed(keptLine));
    }
    std::string refusal;
    for (const std::string &cause : causes)
        refusal += (refusal.empty() ? "" : "; ") + cause;
    if (!refusal.empty()) {
        std::string keys;
        for (std::size_t i = 0; i < repeatedKeys.size(); ++i)
            keys += (i == 0 ? "" : i + 1 == repeatedKeys.size() ? " and " : ", ") + repeatedKeys[i];
        refusal += ". " + keys + (repeatedKeys.size() == 1 ? " keeps its default." : " keep their defaults.");
    }
    // A setting given twice with two values keeps its default: no value can be
    // taken. The others are read all the same, so that the page shows them and
    // an edit there saves them as they were.
    std::vector<std::string> next = DefaultSolverOptionValues();
    for (std::size_t option = 0; option < nOptions; ++option)
        if (const std::optional<Reading> &reading = readings[option];
            reading && !reading->repeated && reading->error.empty())
            next[option] = reading->value;
    if (warnings)
        for (const Note &note : notes)
            if (note.option < 0 || !readings[static_cast<std::size_t>(note.option)]->repeated)
                warnings->push_back(note.text);
    // Refused, the section is written back as the user wrote it until a
    // setting is edited on the page.
    std::vector<std::string> refused = refusal.empty() ? std::vector<std::string>() : texts;
    if (next != values || kept != keptLines || refused != refusedLines)
        ++nChanges;
    values = std::move(next);
    keptLines = std::move(kept);
    refusedLines = std::move(refused);
    return refusal;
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
        const std::string refused = settings.ReadLines(body, &read, sectionLine + 1);
        if (warnings)
            for (const std::string &warning : read)
                warnings->push_back("Section " + section + ", " + warning);
        if (!refused.empty()) {
            if (refusal)
                *refusal = "Section " + section + ", " + refused;
            return false;
        }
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

#pragma once

// One hand edit each of a project's "%Electric" and "%LedLinking" sections, as
// lamp engineers and their scripts make them: a count one higher or lower, an
// "%END" deleted or doubled, a record copied, blanks around keys, values and
// names, keys in another case, CR LF line ends, a byte-order mark, a blank
// line among records, an ID that names nothing. Each edit says whether it
// keeps what the user meant (the project must then read as the unedited one)
// or damages a section (which must then be refused, naming it).

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace hand_edits {

struct Edit {
    std::string name;
    std::string text;     // the edited project
    std::string refused;  // the section that must be refused; empty: the meaning is kept
    // A kept edit that the program keeps as written: the saved sections differ
    // from the unedited project's by this replacement.
    std::string savedFrom, savedTo;
    // A kept edit the open may name in a warning (where the project holds the
    // dice and LED types to match): a text its box holds.
    std::string warned;
};

struct Lines {
    std::vector<std::string> lines;
    explicit Lines(const std::string &text) {
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t next = text.find('\n', at);
            if (next == std::string::npos)
                next = text.size();
            lines.push_back(text.substr(at, next - at));
            at = next + 1;
        }
    }
    // The text with each line's own end kept.
    std::string Text() const {
        std::string text;
        for (const std::string &line : lines)
            text += line + "\n";
        return text;
    }
    std::size_t Find(const std::string &line, std::size_t from = 0) const {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (Plain(lines[i]) == line)
                return i;
        return lines.size();
    }
    static std::string Plain(std::string line) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
};

// Every key of a line ("key=" after a line start, a blank, ";" or "|") passed through change.
inline std::string Keys(const std::string &line, const std::function<std::string(const std::string &)> &change) {
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        const bool start = i == 0 || line[i - 1] == ' ' || line[i - 1] == ';' || line[i - 1] == '|';
        std::size_t j = i;
        while (start && j < line.size() && std::isalpha(static_cast<unsigned char>(line[j])))
            ++j;
        if (start && j > i && j < line.size() && line[j] == '=') {
            out += change(line.substr(i, j - i));
            i = j;
        } else {
            out += line[i++];
        }
    }
    return out;
}

inline std::string Lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
inline std::string Upper(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Blanks around "=" and ";" and at both ends of a line; between words too where
// blanks part words, never inside a name.
inline std::string Blanks(const std::string &line, bool betweenWords) {
    std::string out = " \t";
    for (char c : Lines::Plain(line)) {
        if (c == '=' || c == ';')
            out += std::string(" ") + c + "  ";
        else if (c == ' ' && betweenWords)
            out += " \t ";
        else
            out += c;
    }
    return out + "  \t" + (!line.empty() && line.back() == '\r' ? "\r" : "");
}

inline std::vector<Edit> EditsOf(const std::string &project) {
    const Lines base(project);
    const std::size_t electric = base.Find("%Electric"), electricEnd = base.Find("%END", electric);
    const std::size_t linking = base.Find("%LedLinking"), linkingEnd = base.Find("%END", linking);
    std::vector<Edit> edits;
    const auto add = [&](const std::string &name, const std::function<void(std::vector<std::string> &)> &change,
                         const std::string &refused, const std::string &savedFrom = "",
                         const std::string &savedTo = "") {
        Lines edited = base;
        change(edited.lines);
        edits.push_back({name, edited.Text(), refused, savedFrom, savedTo, ""});
    };
    const auto number = [&](std::size_t i) { return std::stoi(Lines::Plain(base.lines[i])); };
    const auto setNumber = [](std::string &line, int n) {
        line = std::to_string(n) + (!line.empty() && line.back() == '\r' ? "\r" : "");
    };

    // The counts of the circuit section (version 6): nodes, elements (two
    // lines each), node sources.
    const std::size_t nodes = electric + 2;
    const std::size_t elements = nodes + 1 + static_cast<std::size_t>(number(nodes));
    const std::size_t sources = elements + 1 + 2 * static_cast<std::size_t>(number(elements));
    std::size_t nblockLine = linking;
    while (nblockLine < linkingEnd && Lines::Plain(base.lines[nblockLine]).rfind("Nblock=", 0) != 0)
        ++nblockLine;
    for (const auto &count : {std::pair{"node", nodes}, std::pair{"element", elements},
                              std::pair{"node-source", sources}}) {
        // Named, not bound: clang 14 lets no lambda capture a structured binding.
        const char *what = count.first;
        const auto at = count.second;
        for (const int delta : {1, -1}) {
            if (number(at) + delta < 0)
                continue;
            add(std::string(what) + " count " + (delta > 0 ? "one higher" : "one lower"),
                [&, at, delta](std::vector<std::string> &l) { setNumber(l[at], number(at) + delta); }, "%Electric");
        }
    }
    const int nBlocks = std::stoi(Lines::Plain(base.lines[nblockLine]).substr(7));
    for (const int delta : {1, -1})
        if (nBlocks + delta >= 0)
            add(std::string("Nblock ") + (delta > 0 ? "one higher" : "one lower"),
                [&, delta](std::vector<std::string> &l) {
                    l[nblockLine] = "Nblock=" + std::to_string(nBlocks + delta) +
                                    (l[nblockLine].back() == '\r' ? "\r" : "");
                },
                "%LedLinking");

    // Terminators.
    add("%Electric's %END deleted", [&](std::vector<std::string> &l) { l.erase(l.begin() + long(electricEnd)); },
        "%Electric");
    add("%Electric's %END doubled",
        [&](std::vector<std::string> &l) { l.insert(l.begin() + long(electricEnd), l[electricEnd]); }, "");
    add("%LedLinking's %END deleted", [&](std::vector<std::string> &l) { l.erase(l.begin() + long(linkingEnd)); },
        "%LedLinking");
    add("%LedLinking's %END doubled",
        [&](std::vector<std::string> &l) { l.insert(l.begin() + long(linkingEnd), l[linkingEnd]); }, "");

    // A record copied, its count left.
    add("a node record copied", [&](std::vector<std::string> &l) { l.insert(l.begin() + long(nodes + 1), l[nodes + 1]); },
        "%Electric");
    add("an element record copied",
        [&](std::vector<std::string> &l) {
            l.insert(l.begin() + long(elements + 1), {l[elements + 1], l[elements + 2]});
        },
        "%Electric");
    add("a source record copied",
        [&](std::vector<std::string> &l) { l.insert(l.begin() + long(sources + 1), l[sources + 1]); }, "%Electric");
    add("a block line copied",
        [&](std::vector<std::string> &l) { l.insert(l.begin() + long(nblockLine + 1), l[nblockLine + 1]); },
        "%LedLinking");

    // Blank lines among records; among the key lines they are nothing.
    add("a blank line among the node records",
        [&](std::vector<std::string> &l) { l.insert(l.begin() + long(nodes + 2), ""); }, "%Electric");
    add("a blank line among the block lines",
        [&](std::vector<std::string> &l) { l.insert(l.begin() + long(nblockLine + 1), ""); }, "%LedLinking");
    add("a blank line among the key lines",
        [&](std::vector<std::string> &l) { l.insert(l.begin() + long(linking + 2), ""); }, "");

    // What the user plainly meant.
    add("blanks around keys, values and names",
        [&](std::vector<std::string> &l) {
            for (std::size_t i = electric + 1; i < linkingEnd; ++i)
                if (i != electricEnd && i != linking)
                    l[i] = Blanks(l[i], i < electricEnd);
        },
        "");
    add("keys in another case",
        [&](std::vector<std::string> &l) {
            for (std::size_t i = electric + 1; i < electricEnd; ++i)
                l[i] = Keys(l[i], Lower);
            for (std::size_t i = linking + 1; i < linkingEnd; ++i)
                l[i] = Keys(l[i], Upper);
        },
        "");
    add("CR LF line ends",
        [&](std::vector<std::string> &l) {
            for (std::string &line : l)
                if (line.empty() || line.back() != '\r')
                    line += '\r';
        },
        "");
    add("a byte-order mark", [&](std::vector<std::string> &l) { l[0] = "\xEF\xBB\xBF" + l[0]; }, "");

    // IDs that name nothing: a node the circuit does not hold is damage; an
    // element or an LED type a block names is kept as written for Check to name.
    add("an element naming a node the section lacks",
        [&](std::vector<std::string> &l) {
            std::string &line = l[elements + 1];
            const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
            line = line.substr(0, first + 1) + "99" + line.substr(second);
        },
        "%Electric");
    add("a source naming a node the section lacks",
        [&](std::vector<std::string> &l) {
            std::string &line = l[sources + 1];
            const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
            line = line.substr(0, first + 1) + "99" + line.substr(second);
        },
        "%Electric");
    const std::string block = Lines::Plain(base.lines[nblockLine + 1]);
    const std::size_t n = block.find(";N="), led = block.find(";Led=");
    const std::string link = block.substr(n, block.find(';', n + 1) - n);
    const std::string type = block.substr(led, block.find(';', led + 1) - led);
    add("a block linked to an element the circuit lacks",
        [&](std::vector<std::string> &l) { l[nblockLine + 1].replace(n, link.size(), ";N=99"); }, "", link + ";",
        ";N=99;");
    add("a block of an LED type the project lacks",
        [&](std::vector<std::string> &l) { l[nblockLine + 1].replace(led, type.size(), ";Led=Nowhere"); }, "",
        type + ";", ";Led=Nowhere;");
    edits.back().warned = "has Led=Nowhere";
    return edits;
}

}  // namespace hand_edits

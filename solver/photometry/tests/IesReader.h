/*
 * Loads one photometric file into plain fields and integrates its candela table to a luminous
 * flux. Read works front to back: line ends, format line, keyword lines up to TILT, then the
 * remaining text as one stream of numbers, returning at the first problem. Fields filled before a
 * problem keep their values, so SphereIntegral, which indexes candela by the sizes of the two
 * angle lists, needs a Read that returned an empty text.
 */
#pragma once

// A small reader of photometric files, written from ANSI/IESNA LM-63-1995
// ("IESNA Standard File Format for Electronic Transfer of Photometric Data")
// and independent of the writer: the tests read the writer's files with it.

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Use a fresh object for each file: Read does not reset keywords, tilt or lineEndsCrLf before it
// starts.
struct IesPhotometry {
    std::string format;  // first line
    std::map<std::string, std::string> keywords;
    std::string tilt;
    int lamps = 0;
    double lumensPerLamp = 0;
    double multiplier = 0;
    int nVertical = 0;
    int nHorizontal = 0;
    int photometricType = 0;
    int unitsType = 0;
    double width = 0, length = 0, height = 0;
    double ballastFactor = 0, futureUse = 0, inputWatts = 0;
    std::vector<double> vertical;
    std::vector<double> horizontal;
    std::vector<std::vector<double>> candela;  // [horizontal][vertical]
    bool lineEndsCrLf = true;

    // Reads the file; an empty text on success, else what is wrong.
    std::string Read(const std::string &path) {
        // Binary mode keeps the carriage returns, which text mode would drop on Windows, so the
        // line-end test sees the bytes as stored.
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return "cannot open";
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // One line feed without a carriage return before it clears the flag for the whole file.
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == '\n' && (i == 0 || all[i - 1] != '\r'))
                lineEndsCrLf = false;
        std::istringstream lines(all);
        std::string line;
        auto next = [&](std::string &target) {
            if (!std::getline(lines, target))
                return false;
            if (!target.empty() && target.back() == '\r')
                target.pop_back();
            return true;
        };
        if (!next(format) || format != "IESNA:LM-63-1995")
            return "not LM-63-1995: " + format;
        // Keyword lines until the TILT line.
        while (next(line)) {
            if (line.rfind("TILT=", 0) == 0) {
                tilt = line.substr(5);
                break;
            }
            if (line.size() < 2 || line[0] != '[')
                return "bad keyword line: " + line;
            const std::size_t close = line.find(']');
            if (close == std::string::npos)
                return "bad keyword line: " + line;
            // For "[TEST] abc" close is 5, the key is "TEST" and the value starts at 7, "abc"; the
            // character after the bracket is skipped unchecked. A repeated keyword replaces the
            // earlier value.
            keywords[line.substr(1, close - 1)] = close + 1 < line.size() ? line.substr(close + 2) : "";
        }
        // Also catches a file that ends before a TILT line, as tilt is then still empty.
        if (tilt != "NONE")
            return "TILT must be NONE here";
        // The rest is numbers separated by blanks and line ends.
        std::istringstream numbers(std::string(std::istreambuf_iterator<char>(lines), {}));
        if (!(numbers >> lamps >> lumensPerLamp >> multiplier >> nVertical >> nHorizontal >> photometricType >>
              unitsType >> width >> length >> height))
            return "bad lamp line";
        if (!(numbers >> ballastFactor >> futureUse >> inputWatts))
            return "bad ballast line";
        // Must come before the casts below, where a negative count would turn into a huge size.
        if (nVertical < 1 || nHorizontal < 1)
            return "no angles";
        vertical.resize(static_cast<std::size_t>(nVertical));
        horizontal.resize(static_cast<std::size_t>(nHorizontal));
        for (double &v : vertical)
            if (!(numbers >> v))
                return "bad vertical angles";
        for (double &h : horizontal)
            if (!(numbers >> h))
                return "bad horizontal angles";
        candela.assign(static_cast<std::size_t>(nHorizontal), std::vector<double>(static_cast<std::size_t>(nVertical)));
        for (auto &column : candela)
            for (double &c : column)
                if (!(numbers >> c))
                    return "bad candela values";
        std::string rest;
        if (numbers >> rest)
            return "data after the candela values: " + rest;
        // Equal neighbours fail too: 0, 45, 45 is rejected, while a single angle passes.
        for (std::size_t i = 1; i < vertical.size(); ++i)
            if (!(vertical[i] > vertical[i - 1]))
                return "vertical angles not rising";
        for (std::size_t i = 1; i < horizontal.size(); ++i)
            if (!(horizontal[i] > horizontal[i - 1]))
                return "horizontal angles not rising";
        return "";
    }

    // Luminous flux (lm): the candela over the sphere, trapezoidal in both
    // angles (type C: vertical angle from nadir, horizontal 0..360).
    double SphereIntegral() const {
        const double toRad = 3.14159265358979323846 / 180;
        double flux = 0;
        for (std::size_t h = 0; h + 1 < horizontal.size(); ++h) {
            const double dPhi = (horizontal[h + 1] - horizontal[h]) * toRad;
            for (std::size_t v = 0; v + 1 < vertical.size(); ++v) {
                const double a = vertical[v] * toRad;
                const double b = vertical[v + 1] * toRad;
                const double mean = (candela[h][v] + candela[h][v + 1] + candela[h + 1][v] + candela[h + 1][v + 1]) / 4;
                // cos a - cos b integrates the sine weight exactly, so only the candela are
                // averaged. A constant 100 cd over 0..180 and 0..360 gives 100 * 2 * 2 pi = 1256.6
                // lm.
                flux += mean * (std::cos(a) - std::cos(b)) * dPhi;
            }
        }
        return flux * multiplier;
    }
};

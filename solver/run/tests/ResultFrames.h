#pragma once

// A reader of results text files (".cgs") for the tests, from the frame layout:
// it checks the structure of every frame and keeps its counts and cell columns.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// One frame of a results text file, as its layout lays it down.
struct ResultFrame {
    std::string version;
    int nPoints = 0;
    int nCells = 0;
    int nCellColumns = 0;
    std::vector<std::string> cellColumns;
};

// Reads every frame of a results file's text token by token: points, cells with their
// node numbers (each within the points), and the cell-value rows. Empty text
// on success, else what is wrong.
inline std::string ReadResultFrames(const std::string &text, std::vector<ResultFrame> &frames) {
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token != "#version")
            continue;
        ResultFrame frame;
        in >> frame.version;
        while (in >> token && token != "#points") {
        }
        if (!(in >> frame.nPoints) || frame.nPoints < 1)
            return "no points";
        const int perPoint = frame.version == "7" ? 5 : 2;
        double x;
        for (int i = 0; i < frame.nPoints * perPoint; ++i)
            if (!(in >> x) || !std::isfinite(x))
                return "bad point";
        while (in >> token && token != "#cells") {
        }
        if (!(in >> frame.nCells) || frame.nCells < 1)
            return "no cells";
        for (int c = 0; c < frame.nCells; ++c) {
            double cx, cy;
            int n;
            if (!(in >> cx >> cy >> n) || n < 3)
                return "bad cell";
            for (int k = 0; k < n; ++k) {
                int node;
                if (!(in >> node) || node < 1 || node > frame.nPoints)
                    return "bad cell node";
            }
        }
        while (in >> token && token != "#cells_values") {
        }
        if (!(in >> frame.nCellColumns))
            return "no cell values";
        for (int i = 0; i < frame.nCellColumns; ++i) {
            in >> token;
            frame.cellColumns.push_back(token.substr(0, token.find(',')));
        }
        for (int i = 0; i < frame.nCells * frame.nCellColumns; ++i)
            if (!(in >> x) || !std::isfinite(x))
                return "bad cell value";
        frames.push_back(frame);
    }
    return frames.empty() ? "no frame" : "";
}

// The results text reader of the complete view: one pass over the file, each
// record a frame of its category, parked in its temporary stream as soon as it
// is complete.

#include "viewer/model/VvComplete.h"

#include "viewer/model/ClrUtils.h"
#include "viewer/model/DebugProc.h"
#include "viewer/model/FillHatch.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/RdData.h"
#include "viewer/model/Utils.h"

#include <algorithm>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>

namespace viewer {

namespace {

// The limit applies to the names of the cell variables. The name loop in ReadValues stops at the
// 101st name, and the read then ends with "Too many variables."
constexpr int MaxVariables = 100;
// This is the largest value that fits in 16 bits. It caps the blocks, the cuvette boundaries, the
// marking points and the announced number of boundary data sets.
constexpr int MaxListItems = 65535;

// Only blanks and tabs are stripped, and a text made of nothing else gives "". Frame names,
// keywords and text ends are compared after this step.
std::string Trim(const std::string &text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Only the letters a to z change, whatever the locale, so other bytes in names and titles pass
// through untouched.
std::string Upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// The word ends at a blank and not at a tab, so ReadTail turns tabs into spaces before it calls
// this. A text without a blank is returned whole.
std::string FirstWord(const std::string &trimmed) { return trimmed.substr(0, trimmed.find(' ')); }

// Room for count items of at least bytesPerItem bytes each, as far as the rest
// of the file can hold them: a count never sizes a list on its own.
template <typename T>
void ReserveFor(std::vector<T> &list, std::int64_t count, std::int64_t bytesPerItem) {
    // The added 1 leaves room for a last item cut short by the end of the file. With 1000 bytes
    // left and 4 bytes per item, a count of two billion reserves only 251 places. A low estimate
    // does no harm, because push_back still grows the list.
    std::int64_t possible = RemainingBytes() / bytesPerItem + 1;
    std::int64_t n = std::min(count, possible);
    if (n > 0)
        list.reserve(list.size() + std::size_t(n));
}

// One run of ReadResultsFile. Every step does nothing once the error is set.
class ResultsReader {
  public:
    // The fixed name is trimmed here, so a name of blanks counts as no fixed name and the frames
    // take their names from the record headers.
    ResultsReader(ViewComplete &view, const std::string &fixedFrameName, bool oneFrame)
        : view(view), fixedName(Trim(fixedFrameName)), oneFrame(oneFrame) {}

    void Run(std::string &error);

  private:
    // Token helpers.
    std::string Token(const std::string &kind) {
        std::string token;
        ReadToken(kind, token, error);
        return token;
    }
    // ReadPlainInteger is tried first, and the token path serves whatever it does not take. Once
    // the error is set the result is 0, so callers test the error before they use the number as an
    // index or store it.
    std::int32_t Int() {
        std::int32_t value = 0;
        if (error.empty() && ReadPlainInteger(value))
            return value;
        std::string token = Token("I");
        if (error.empty())
            TokenToInt(token, value);
        return value;
    }
    double Real() {
        double value = 0;
        if (error.empty() && ReadPlainReal(value))
            return value;
        std::string token = Token("R");
        // A number beyond the range of a double is not read as 0.
        if (error.empty() && !TokenToDouble(token, value))
            Fail("Invalid value.");
        return value;
    }
    // A real whose failure is the reader's own "Invalid value.".
    double Value() {
        // The token is asked for as "A" and not as "R", so a malformed number gets through to
        // TokenToDouble and is reported here with this reader's own message.
        double value = 0;
        if (error.empty() && ReadPlainReal(value))
            return value;
        std::string token = Token("A");
        if (error.empty() && !TokenToDouble(token, value))
            Fail("Invalid value.");
        return value;
    }
    // The first failure wins: later calls leave the message alone. The line prefix is taken at the
    // moment of the call, so call this before reading any further.
    void Fail(const std::string &message) {
        if (error.empty())
            error = LinePrefix() + message;
    }
    void Progress() { view.ShowReadProgress(); }

    void ReadHeader(const std::string &line);
    void ChooseCategory();
    void ReadMaterials();
    void ReadPoints();
    void ReadBlocks();
    void ReadBoundaries();
    void ReadCuvette();
    void ReadCells();
    void ReadValues();
    void ReadBoundsData();
    void ReadVectors();
    // Reads the tail; returns the header line of the next record, or false at
    // the end of the file.
    bool ReadTail(std::string &nextHeader);
    void ReadPolylines(const std::string &title);
    void ReadPolyText();
    void ReadPolyline();
    void ReadRuler();
    void ReadIntegral();
    void ReadMarkPoints();
    void ReadTrace();
    void Read3dPoints();
    void SkipAddGeom();
    void SkipAddBlock();
    // Stores the displayed frame when the layers hold data of its own that its
    // stream lacks (never a record's data into the frame of an earlier
    // record), then the category.
    void StoreDisplayed() {
        if (unstoredData && recordHasFrame) {
            view.StoreFrame(view.currentFrame);
            unstoredData = false;
        }
        view.StoreCategory(view.currentCategory);
    }
    // The layers count as stored once the frame is added. When this runs before a record's tables
    // are read, Run sets unstoredData again, and the data goes to the frame at the next store.
    void AddFrameNow(const std::string &name) {
        view.AddFrame(name);
        recordHasFrame = true;
        unstoredData = false;
    }

    ViewComplete &view;
    std::string fixedName;
    // Run stops after the first record and then searches the rest of the file only for #INTEGRAL
    // blocks.
    bool oneFrame;
    // All the steps share this message, and an empty text means that the read may go on. Run
    // copies it to the caller's string at its end.
    std::string error;

    // ReadHeader sets this anew for each record. From 3 on there is a line with the symmetry flag
    // and frame name, from 5 on a category line, and 7 brings three more coordinates per point.
    int version = 0;
    bool symmetric = true;
    bool radiation = false;
    std::string frameName;
    std::string categoryName;
    std::vector<std::string> pointNames;
    // The layers hold data that no frame stream has yet.
    bool unstoredData = false;
    // The record being read already has its frame (a fixed frame name).
    bool recordHasFrame = false;
};

// Everything taken from the header is reset for each record, so nothing carries over from the one
// before. A version 2 record has no further header lines: it is symmetric and has an empty frame
// name and an empty category name.
void ResultsReader::ReadHeader(const std::string &line) {
    if (Upper(FirstWord(line)) != "#VERSION") {
        error = LinePrefix() + "\"#version\" expected.";
        return;
    }
    // The 8 is the length of "#version", so "#version 7" leaves "7".
    std::string rest = line.size() > 8 ? Trim(line.substr(8)) : "";
    std::int32_t value = 0;
    if (!TokenToInt(rest, value)) {
        error = LinePrefix() + "Integer value expected.";
        return;
    }
    // The value 50 stands for a radiation record laid out as version 5. Mapping it here lets the
    // version tests further down work without a special case.
    radiation = value == 50;
    version = radiation ? 5 : value;
    symmetric = true;
    frameName.clear();
    categoryName.clear();
    if (version >= 3) {
        std::string flagLine;
        ReadWholeLine(flagLine);
        // The first character is the flag and the rest is the frame name: "A Run 1" gives a
        // symmetric record named "Run 1". An empty line gives a record that is not symmetric and
        // has no name.
        symmetric = !flagLine.empty() && (flagLine[0] == 'A' || flagLine[0] == 'a');
        frameName = flagLine.empty() ? "" : Trim(flagLine.substr(1));
    }
    if (version >= 5)
        ReadWholeLine(categoryName);
}

// Makes the record's category the current one, found by its exact name or newly added. It must run
// before Run clears the tables, because it stores what the layers still hold from the record
// before.
void ResultsReader::ChooseCategory() {
    // The record before, read into a frame it already had, goes to that frame.
    if (unstoredData && recordHasFrame) {
        view.StoreFrame(view.currentFrame);
        unstoredData = false;
    }
    // Categories are numbered from 1 and 0 means not found. The loop runs to the end, so the last
    // category of that name would win.
    int found = 0;
    for (std::size_t i = 0; i < view.categories.size(); ++i)
        if (view.categories[i].name == categoryName)
            found = int(i) + 1;
    if (found != 0) {
        if (found != view.currentCategory) {
            // The category being left is stored before LoadCategory brings in the other one.
            // Nothing is loaded when the record stays in the current category.
            StoreDisplayed();
            std::string message = view.LoadCategory(found);
            // The exception skips the rest of Run, including its final stores, and ReadResultsFile
            // turns it into the error text.
            if (!message.empty())
                throw FatalErrorException(message);
        }
        // With a fixed name the frame exists before the tables are read, and the data follows at
        // the next store. Without one, Run adds the frame once the record's tail has been read.
        recordHasFrame = false;
        if (!fixedName.empty())
            AddFrameNow(fixedName);
        return;
    }
    // Under a fixed frame name, a new category has no frame while its first record is read. If the
    // next record opens yet another category, the frame is added here, while the layers still hold
    // the data.
    if (view.currentCategory != 0 && view.frames.empty())
        AddFrameNow(fixedName);
    StoreDisplayed();
    view.AddCategory(categoryName);
    recordHasFrame = false;
}

// Each entry is a number, a name and, if the line goes on, one option. "C=255" sets the colour
// 255, and "H=" is followed by a hatch. The numbers go into materialList, against which ReadBlocks
// checks each block.
void ResultsReader::ReadMaterials() {
    Token("#materials");
    std::int32_t count = Int();
    for (std::int32_t i = 0; i < count && error.empty(); ++i) {
        MaterialItemType material;
        material.number = Int();
        material.name = Token("A");
        if (!error.empty())
            break;
        view.materialList.push_back(material);
        view.AddMaterial(material.name);
        // Without this test the next material's number would be read as the option.
        if (!MoreOnLine())
            continue;
        std::string option = Token("A");
        std::string head = Upper(option.substr(0, 2)), value = option.size() > 2 ? option.substr(2) : "";
        if (head == "C=") {
            std::int32_t color;
            if (!TokenToInt(value, color))
                Fail("Invalid color value.");
            else
                view.SetMaterialColor(material.name, color);
        } else if (head == "H=") {
            if (!IsValidHatch(value))
                Fail("Invalid hatch value.");
            else
                view.SetMaterialHatch(material.name, value);
        } else {
            Fail("\"C=\" or \"H=\" expected.");
        }
    }
    Token("#end");
}

// The points come before the boundaries and cells, since both are checked against the number of
// points read here.
void ResultsReader::ReadPoints() {
    Token("#points");
    if (!error.empty())
        return;
    std::string line;
    ReadWholeLine(line);
    DropLineRest();
    std::int32_t count = 0;
    // A count that is not an integer is reported as a wrong file version, without a line number.
    if (!TokenToInt(line, count)) {
        error = "Invalid file version";
        return;
    }
    // The category's frames share one point layout: a plane record in a
    // three-dimensional category has no place in space (zeros), and a
    // three-dimensional record gives the frames before it such places.
    if (version == 7 && !view.frames.empty())
        view.MakeCategoryFramesThreeD();
    else if (view.frames.empty())
        view.threeD = version == 7;
    // A plane record that joins a three-dimensional category leaves the flag on. Only a category
    // without frames can have it turned off, by the branch above.
    view.threeD = view.threeD || version == 7;
    // Two one-digit coordinates with their separators take 4 bytes, the least a point can occupy.
    ReserveFor(view.points, count, 4);
    for (std::int32_t i = 0; i < count && error.empty(); ++i) {
        PointItemType p;
        p.x = float(Real());
        // The sign of y is turned here and likewise for cells, cuvette, texts, polylines, rulers
        // and marks. Leaving it out in one place would mirror that layer against the others.
        p.y = float(-Real());
        if (version == 7) {
            p.X = float(Real());
            p.Y = float(Real());
            p.Z = float(-Real());
        }
        if (error.empty())
            view.points.push_back(p);
    }
    Token("#end");
}

// Blocks own consecutive runs of cells, numbered from 0 in file order. Counts of 10 and 5 give the
// ranges 0 to 9 and 10 to 14. A block with no cells gets a lastCell one below its firstCell.
void ResultsReader::ReadBlocks() {
    Token("#blocks");
    std::int32_t count = Int();
    // The sum is kept in 64 bits so that it can be compared with the 32-bit limit before it is
    // narrowed.
    std::int64_t total = 0;
    auto word = [&](std::int32_t value) {
        // The tables keep these fields in 16 bits: refuse what would wrap.
        if (value < 0 || value > 65535)
            Fail("Invalid value.");
        // After a failure the wrapped value is still returned, but the loop leaves at its next
        // error test, before the block is added.
        return std::uint16_t(value);
    };
    for (std::int32_t i = 0; i < count && error.empty(); ++i) {
        BlockItemType block;
        Token("ID=");
        block.id = word(Int());
        block.name = Token("A");
        Token("kind=");
        block.kind = word(Int());
        Token("mat=");
        std::int32_t material = Int();
        if (!error.empty())
            break;
        // The block names its material by the number given in the file and not by a position in
        // the list, so ReadMaterials must have run first.
        bool known = false;
        for (const MaterialItemType &m : view.materialList)
            known = known || m.number == material;
        if (!known) {
            error = LinePrefix() + "\rBlock " + block.name + "\rMaterial not found.";
            break;
        }
        block.material = word(material);
        Token("NCells=");
        block.cellCount = Int();
        if (error.empty() && view.NBlocks() >= MaxListItems)
            Fail("Invalid value.");
        if (!error.empty())
            break;
        block.firstCell = std::int32_t(total);
        total += block.cellCount;
        if (total > std::numeric_limits<std::int32_t>::max()) {
            Fail("Invalid value.");
            break;
        }
        block.lastCell = std::int32_t(total) - 1;
        view.blocks.push_back(std::move(block));
    }
    Token("#end");
}

void ResultsReader::ReadBoundaries() {
    Token("#boundaries");
    std::int32_t count = Int();
    for (std::int32_t i = 0; i < count && error.empty(); ++i) {
        BoundaryItemType b;
        b.point1 = Int();
        b.point2 = Int();
        if (!error.empty())
            break;
        // Point numbers start at 1, and both ends must name a point that has already been read.
        if (b.point1 < 1 || b.point1 > view.NPoints() || b.point2 < 1 || b.point2 > view.NPoints())
            Fail("Invalid point number.");
        else
            view.boundaries.push_back(b);
    }
    Token("#end");
}

void ResultsReader::ReadCuvette() {
    Token("#cuvette'");
    Token("boundaries");
    std::int32_t count = Int();
    for (std::int32_t i = 0; i < count && error.empty(); ++i) {
        CuvetteItemType c;
        c.x1 = float(Real());
        c.y1 = float(-Real());
        c.x2 = float(Real());
        c.y2 = float(-Real());
        if (error.empty() && view.cuvetteBoundaries.size() >= std::size_t(MaxListItems))
            Fail("Invalid value.");
        // The item is added only when all four numbers were read, so a failure never leaves a
        // half-filled boundary behind.
        if (error.empty())
            view.cuvetteBoundaries.push_back(c);
    }
    Token("#end");
}

// The cells follow one another without block headings. Their count must therefore equal the sum
// over the blocks, or the cell ranges set by ReadBlocks would not match the list.
void ResultsReader::ReadCells() {
    Token("#cells");
    std::int32_t count = Int();
    if (!error.empty())
        return;
    std::int64_t total = 0;
    for (const BlockItemType &b : view.blocks)
        total += b.cellCount;
    if (count != total) {
        Fail("Number of cells and number of cells in blocks are different.");
        return;
    }
    std::int32_t vertices[ViewBlocks::MaxCellVertices];
    ReserveFor(view.cells, count, 12);
    // Four vertices per cell is only an estimate for the reservation; the real number is read with
    // each cell.
    ReserveFor(view.cellVertices, std::int64_t(count) * 4, 3);
    for (std::int32_t i = 0; i < count && error.empty(); ++i) {
        float cx = float(Real());
        float cy = float(-Real());
        std::int32_t n = Int();
        if (!error.empty())
            break;
        // This check must come before the vertices are read, because they go into an array of
        // fixed size. It also guarantees at least one vertex, which ReadValues relies on when it
        // divides by n.
        if (n < 1 || n > ViewBlocks::MaxCellVertices) {
            Fail("Invalid value.");
            break;
        }
        for (int k = 0; k < n && error.empty(); ++k) {
            vertices[k] = Int();
            if (error.empty() && (vertices[k] < 1 || vertices[k] > view.NPoints()))
                Fail("Invalid point number.");
        }
        if (error.empty())
            view.AppendCell(cx, cy, vertices, n);
    }
    Token("#end");
    if (!error.empty())
        return;
    // These steps derive their results from the finished cell list, so they wait until all cells
    // and the closing #end have been read without error.
    view.ComputeBlockBoxes();
    view.FindBorderEdges();
    view.BuildCellIndex();
}

// Reads the point variables with their values, then the cell variables. A cell count of zero means
// that the cells take over the point variables, with values computed from the points.
void ResultsReader::ReadValues() {
    Token("#points_values");
    std::int32_t count = Int();
    pointNames.clear();
    for (std::int32_t i = 0; i < count && error.empty(); ++i) {
        std::string name = Token("A");
        if (error.empty())
            pointNames.push_back(name);
    }
    if (!error.empty())
        return;
    view.nPointValues = pointNames.size();
    // The product is formed in 64 bits, since points times variables can pass the 32-bit range.
    ReserveFor(view.pointValues, std::int64_t(view.NPoints()) * count, 2);
    // The values lie point by point, with all variables of one point together. The cell values
    // below are laid out the same way.
    for (std::int32_t p = 0; p < view.NPoints() && error.empty(); ++p)
        for (std::size_t v = 0; v < pointNames.size() && error.empty(); ++v)
            view.pointValues.push_back(Value());
    Token("#end");
    Progress();

    Token("#cells_values");
    // The position is kept here because a mismatch is found only after all the cell values have
    // been read. The message then points to the start of this section.
    std::string mismatchPrefix = LinePrefix();
    count = Int();
    if (!error.empty())
        return;
    std::vector<std::string> names;
    if (count > 0) {
        // Once a hidden variable has been seen, an ordinary one after it is an error, so the
        // ordinary variables form an unbroken run at the front.
        bool hiddenSeen = false;
        for (std::int32_t i = 0; i < count && error.empty(); ++i) {
            std::string name = Token("A");
            if (!error.empty())
                break;
            if (ViewParam::IsHiddenVariable(name))
                hiddenSeen = true;
            else if (hiddenSeen)
                Fail("Hidden variables should be last ones.");
            names.push_back(name);
            if (int(names.size()) > MaxVariables)
                break;
        }
    } else {
        names = pointNames;
    }
    if (!error.empty())
        return;
    // This runs on the point names too when the cells have taken them over.
    for (const std::string &name : names)
        if (name.find('=') != std::string::npos) {
            Fail("Invalid char in variable name: \"" + name + "\".");
            return;
        }
    if (int(names.size()) > MaxVariables) {
        error = "Too many variables.";
        return;
    }
    view.nCellValues = names.size();
    if (count > 0) {
        ReserveFor(view.cellValues, std::int64_t(view.NCells()) * count, 2);
        for (std::int32_t c = 0; c < view.NCells() && error.empty(); ++c)
            for (std::size_t v = 0; v < names.size() && error.empty(); ++v)
                view.cellValues.push_back(Value());
    } else {
        // The cell variables are the point variables: each cell takes the mean
        // of its vertices.
        view.cellValues.reserve(std::size_t(view.NCells()) * names.size());
        // Cells count from 1 for CellVertex, while the cells vector counts from 0. Vertex values
        // of 2, 4 and 6 give the cell the value 4.
        for (std::int32_t c = 1; c <= view.NCells(); ++c) {
            int n = view.cells[std::size_t(c - 1)].n;
            for (std::size_t v = 0; v < names.size(); ++v) {
                double sum = 0;
                for (int k = 0; k < n; ++k)
                    sum += view.PointValue(view.CellVertex(c, k), int(v));
                view.cellValues.push_back(sum / n);
            }
        }
    }
    if (!error.empty())
        return;
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i)
        joined += (i == 0 ? "" : "\n") + names[i];
    // The first list met while the view has no variables defines them. Each later record must
    // bring the same list, or the read ends with an error.
    if (view.VariableCount() == 0) {
        view.AddVariables(joined);
        view.fileVariables = std::uint16_t(view.VariableCount());
    } else if (!view.VariableListEquals(joined)) {
        error = mismatchPrefix + "Variables list mismatch.";
    }
}

// The first token closes the cell values that ReadValues left open. The #boundaries section here
// holds named tables, unlike the point pairs of ReadBoundaries.
void ResultsReader::ReadBoundsData() {
    Token("#end");
    Token("#boundaries");
    std::int32_t count = Int();
    if (error.empty() && count > MaxListItems)
        Fail("Invalid value.");
    for (std::int32_t i = 0; i < count && error.empty(); ++i) {
        BoundsDataItemType d;
        d.name = Token("A");
        d.caption = Token("A");
        d.columns = Int();
        d.rows = Int();
        if (error.empty() && (d.columns < 0 || d.rows < 0))
            Fail("Invalid value.");
        if (!error.empty())
            break;
        for (std::int32_t k = 0; k < d.columns && error.empty(); ++k) {
            std::string name = Token("A");
            if (error.empty())
                d.columnNames.push_back(name);
        }
        // Rows times columns is computed in 64 bits: 70000 by 70000 is already beyond 32 bits. The
        // loop stops at the first failing value, so a large announced size costs nothing by
        // itself.
        for (std::int64_t k = 0; k < std::int64_t(d.rows) * d.columns && error.empty(); ++k)
            d.values.push_back(Value());
        if (error.empty())
            view.boundsData.push_back(std::move(d));
    }
    Token("#end");
}

// Names are read in pairs up to #end. A first token of "1" stands for the pair U and V, but its
// second token is still consumed to keep the reading in step.
void ResultsReader::ReadVectors() {
    Token("#vectors");
    std::vector<std::pair<std::string, std::string>> pairs;
    while (error.empty()) {
        std::string first = Token("A");
        if (!error.empty() || Upper(first) == "#END")
            break;
        std::string second = Token("A");
        if (!error.empty())
            break;
        if (first == "1")
            pairs.emplace_back("U", "V");
        else
            pairs.emplace_back(first, second);
    }
    if (error.empty())
        view.AddVectorPairs(pairs);
    DropLineRest();
}

// Errors are set here without a line number, as in ReadPolyline and ReadRuler; ReadPolylines adds
// it for all three.
void ResultsReader::ReadPolyText() {
    Token("justify=");
    std::string justify = Upper(Token("Left|Right|Center"));
    Token("position=");
    std::string position;
    ReadBracketText(position, error);
    if (!error.empty())
        return;
    std::size_t comma = position.find(',');
    std::int32_t x = 0, y = 0;
    if (comma == std::string::npos || !TokenToInt(position.substr(0, comma), x) ||
        !TokenToInt(position.substr(comma + 1), y)) {
        error = "Invalid text position.";
        return;
    }
    DropLineRest();
    std::string text, line;
    bool ended = false;
    // The text runs line by line to $END, and the lines are joined with line breaks. Reaching the
    // end of the file first is an error.
    while (ReadDataLine(line)) {
        if (Upper(Trim(line)) == "$END") {
            ended = true;
            break;
        }
        text += (text.empty() ? "" : "\n") + line;
    }
    if (!ended) {
        error = "Unexpected end of file.";
        return;
    }
    // The justification codes are 0 for left, 1 for right and 2 for centre.
    view.AddPolyText(justify == "LEFT" ? 0 : justify == "RIGHT" ? 1 : 2, x, -y, text);
}

void ResultsReader::ReadPolyline() {
    std::string ignored, title;
    // The quoted text after the keyword is read only to get past it.
    ReadQuotedText(ignored, error);
    Token("style=");
    std::string style = Upper(Token("solid|dotted|dash"));
    Token("width=");
    std::int32_t width = Int();
    Token("color=");
    std::string code = Token("A");
    if (!error.empty())
        return;
    TColor color = 0;
    bool found = false;
    ColorFromCode(code, color, found);
    if (!found) {
        error = "Invalid color value.";
        return;
    }
    Token("spline=");
    bool spline = Upper(Token("yes|no")) == "YES";
    Token("Title=");
    ReadQuotedText(title, error);
    Token("t=");
    double t = Real();
    if (!error.empty())
        return;
    DropLineRest();
    // The polyline is added before its points, because AddPolylinePoint is given no polyline to
    // add to. MeasurePolyline follows the last point.
    view.AddPolyline(style == "SOLID" ? 0 : style == "DOTTED" ? 1 : 2, width, color, spline, title, t);
    std::string line;
    int pairs = 0;
    while (true) {
        if (!ReadDataLine(line)) {
            error = "Unexpected end of file.";
            return;
        }
        std::string trimmed = Trim(line);
        if (Upper(trimmed) == "$END")
            break;
        TabsToSpaces(trimmed);
        std::size_t blank = trimmed.find(' ');
        double x = 0, y = 0;
        if (blank == std::string::npos || !TokenToDouble(trimmed.substr(0, blank), x) ||
            !TokenToDouble(trimmed.substr(blank + 1), y)) {
            error = "Invalid value.";
            return;
        }
        // The count is tested before the point is added, so a polyline never gets more than
        // MaxPolylinePoints from here.
        if (++pairs > ViewPolyLines::MaxPolylinePoints) {
            error = "Too many XY pairs.";
            return;
        }
        view.AddPolylinePoint(x, -y);
    }
    view.MeasurePolyline();
}

void ResultsReader::ReadRuler() {
    Token("style=");
    std::string style = Upper(Token("left|right|top|bottom"));
    Token("position=");
    std::string position;
    ReadBracketText(position, error);
    if (!error.empty())
        return;
    double corner[4];
    int parts = 0;
    bool valid = true;
    std::size_t start = 0;
    // The bound includes the position just past the end, so a trailing comma yields an empty extra
    // part. "1,2,3,4" gives four parts, while "1,2,3,4," makes a fifth and is refused. Testing
    // parts before the conversion keeps the index inside corner.
    while (valid && start <= position.size()) {
        std::size_t comma = position.find(',', start);
        if (comma == std::string::npos)
            comma = position.size();
        valid = parts < 4 && TokenToDouble(position.substr(start, comma - start), corner[parts]);
        ++parts;
        start = comma + 1;
    }
    if (!valid || parts != 4) {
        error = "Invalid ruler position.";
        return;
    }
    Token("min=");
    double minimum = Real();
    Token("max=");
    double maximum = Real();
    Token("N=");
    std::int32_t intervals = Int();
    Token("format=");
    std::string format;
    ReadQuotedText(format, error);
    Token("$end");
    if (!error.empty())
        return;
    // A width and a precision, "w.d" with w > d, before one of F, E, G.
    std::string f = Upper(Trim(format));
    bool good = !f.empty() && (f.back() == 'F' || f.back() == 'E' || f.back() == 'G');
    if (good) {
        std::string numbers = f.substr(0, f.size() - 1);
        std::size_t point = numbers.find('.');
        std::int32_t w = 0, d = 0;
        // "8.2F" passes because 8 is at least 3, while "3.3F" fails because 3 is less than 4.
        // Signs and letters before the final one are refused.
        good = numbers.find_first_not_of("0123456789.") == std::string::npos &&
               point != std::string::npos && TokenToInt(numbers.substr(0, point), w) &&
               TokenToInt(numbers.substr(point + 1), d) && w >= d + 1;
    }
    if (!good) {
        error = "Invalid ruler \"format\" value.";
        return;
    }
    int styleCode = style == "LEFT" ? 0 : style == "RIGHT" ? 1 : style == "TOP" ? 2 : 3;
    view.AddRuler(styleCode, corner[0], -corner[1], corner[2], -corner[3], minimum, maximum,
                  intervals, format);
}

void ResultsReader::ReadPolylines(const std::string &title) {
    // The category is stored before its objects are cleared to make way for the new group.
    StoreDisplayed();
    view.ClearObjects();
    Token("mirror=");
    std::string mirror = Upper(Token("No|None|Left|Right|Up|Down"));
    int group = 0;
    if (error.empty()) {
        char mode = mirror == "LEFT" ? 'L' : mirror == "RIGHT" ? 'R' : mirror == "UP" ? 'U'
                  : mirror == "DOWN" ? 'D' : 'N';
        // Group number 0 means that there was no room for another group.
        group = view.AddGroup(title, mode);
        if (group == 0)
            error = "Too many polyline groups.";
    }
    while (error.empty()) {
        // Token is relied on to accept only these four words, since the last branch below takes
        // any remaining word for a ruler.
        std::string word = Upper(Token("$text|$polyline|$ruler|#end"));
        if (!error.empty() || word == "#END")
            break;
        if (word == "$TEXT")
            ReadPolyText();
        else if (word == "$POLYLINE")
            ReadPolyline();
        else
            ReadRuler();
    }
    // Messages that already begin with "Line" keep their own position; the others get the current
    // one.
    if (!error.empty() && error.rfind("Line", 0) != 0)
        error = LinePrefix() + error;
    // A group is stored only when it was read to its end without error.
    if (error.empty())
        view.StorePolyline(group);
    DropLineRest();
}

// NextPoint opens a new point before its values arrive, one per line. The end of the file closes
// the block just as #END does.
void ResultsReader::ReadIntegral() {
    view.NextPoint();
    std::string line;
    while (ReadDataLine(line)) {
        std::string trimmed = Trim(line);
        if (Upper(trimmed) == "#END")
            break;
        view.AddValue(trimmed);
    }
}

void ResultsReader::ReadMarkPoints() {
    // The count is read as a plain token so that a bad one gets its own message. The marks already
    // held are dropped only after the count has been accepted.
    std::string token = Token("A");
    std::int32_t count = 0;
    if (error.empty() && !TokenToInt(token, count)) {
        Fail("Invalid number of marking points.");
        return;
    }
    view.markPoints.clear();
    for (std::int32_t i = 0; i < count && error.empty(); ++i) {
        MarkPointItemType m;
        m.x = float(Real());
        m.y = float(-Real());
        std::int32_t code = Int();
        if (!error.empty())
            break;
        if (code < 1 || code > 4) {
            Fail("Invalid marking code.");
            break;
        }
        m.code = std::uint8_t(code);
        std::string colorCode = Token("A");
        bool found = false;
        if (error.empty())
            ColorFromCode(colorCode, m.color, found);
        if (error.empty() && !found)
            Fail("Invalid color value.");
        if (error.empty() && view.markPoints.size() >= std::size_t(MaxListItems))
            Fail("Invalid value.");
        if (error.empty())
            view.markPoints.push_back(m);
    }
    Token("#END");
    DropLineRest();
}

// The total counts points, which come in lines that each start with their own length. A total of 5
// may be lines of 2 and 3, with lineEnd set on the second and fifth points.
void ResultsReader::ReadTrace() {
    std::int32_t total = Int();
    view.tracePoints.clear();
    std::int64_t read = 0;
    std::string ownError;
    while (error.empty() && read < total) {
        std::int32_t n = Int();
        if (!error.empty())
            break;
        // A line running past the total would make the total a lie.
        if (n < 1 || read + n > total) {
            ownError = LinePrefix() + "Invalid value.";
            break;
        }
        for (std::int32_t k = 0; k < n && error.empty(); ++k) {
            SpacePointType p;
            // The coordinates in space keep their signs here and in Read3dPoints, unlike those of
            // the plane layers.
            p.x = Real();
            p.y = Real();
            p.z = Real();
            p.lineEnd = k == n - 1;
            if (error.empty())
                view.tracePoints.push_back(p);
        }
        read += n;
    }
    // A bad line length keeps its own message and skips the #end test, which would otherwise
    // replace it.
    if (!ownError.empty()) {
        error = ownError;
    } else {
        std::string token = Token("A");
        if (Upper(token) != "#END")
            error = "#end expected.";
    }
    DropLineRest();
}

void ResultsReader::Read3dPoints() {
    std::int32_t count = Int();
    view.spacePoints.clear();
    for (std::int32_t i = 0; i < count && error.empty(); ++i) {
        SpacePointType p;
        p.x = Real();
        p.y = Real();
        p.z = Real();
        // The fourth item of each point is read and dropped.
        Token("A");
        if (error.empty())
            view.spacePoints.push_back(p);
    }
    std::string token = Token("A");
    if (Upper(token) != "#END")
        error = "#end expected.";
    DropLineRest();
}

// Token errors go into a local string, so a block that runs to the end of the file does not fail
// the read. SkipAddBlock, by contrast, reports a missing #END.
void ResultsReader::SkipAddGeom() {
    std::string token, ignored;
    while (true) {
        ReadToken("A", token, ignored);
        if (!ignored.empty() || Upper(token) == "#END")
            break;
    }
    DropLineRest();
}

void ResultsReader::SkipAddBlock() {
    std::string line;
    while (true) {
        if (!ReadDataLine(line)) {
            error = "Unexpected end of file.";
            return;
        }
        if (Upper(Trim(line)) == "#END")
            return;
    }
}

// Handles the optional sections after the tables, in whatever order they come. False means either
// the end of the file or an error, and Run tells them apart by the error text. Unknown lines
// outside a #TEXT section are passed over.
bool ResultsReader::ReadTail(std::string &nextHeader) {
    bool inText = false;
    std::string line;
    while (error.empty()) {
        if (!ReadDataLine(line))
            return false;
        // This test comes first, so a new record also ends a #TEXT section that was never closed.
        if (line.find("#version") != std::string::npos) {
            TabsToSpaces(line);
            nextHeader = Trim(line);
            return true;
        }
        // The report gets the line as it stood in the file, tabs included; only the copy used for
        // matching is changed.
        std::string raw = line;
        TabsToSpaces(line);
        std::string trimmed = Trim(line);
        if (trimmed.empty())
            continue;
        std::string upper = Upper(trimmed);
        std::string word = Upper(FirstWord(trimmed));
        if (upper == "#TEXT") {
            inText = true;
        } else if (upper == "#END") {
            // The keyword counts only with a title on the same line. Without one, the line is
            // treated like any other and goes into the report if a text is open.
            inText = false;
        } else if (word == "#POLYLINES" && trimmed.size() > word.size()) {
            inText = false;
            ReadPolylines(Trim(trimmed.substr(word.size())));
        } else if (upper == "#INTEGRAL") {
            inText = false;
            ReadIntegral();
        } else if (upper == "#3D") {
            inText = false;
            view.Read3dBlock(error);
            // These three sections leave an open text open. Their heading line goes into the
            // report, while their data lines do not.
            DropLineRest();
        } else if (upper == "#RPOINTS" || upper == "#TRACE" || upper == "#3DPOINT") {
            if (upper == "#RPOINTS")
                ReadMarkPoints();
            else if (upper == "#TRACE")
                ReadTrace();
            else
                Read3dPoints();
            if (inText)
                view.pendingReport += raw + "\n";
        } else if (word == "#ADD_GEOM") {
            inText = false;
            // The section may close on its own heading line. Only when no #END is found there are
            // the following lines skipped, or the skip would swallow the next section.
            std::istringstream rest(upper.substr(word.size()));
            std::string token;
            bool ended = false;
            while (!ended && rest >> token)
                ended = token == "#END";
            if (!ended)
                SkipAddGeom();
        } else if (upper.rfind("#ADD", 0) == 0) {
            inText = false;
            SkipAddBlock();
        } else if (inText) {
            view.pendingReport += raw + "\n";
        }
        Progress();
    }
    return false;
}

// Handles one record per turn: header, category, tables, derived data, tail and frame. ReadTail
// hands over the header line of the next record, which has already been consumed from the file.
void ResultsReader::Run(std::string &result) {
    std::string header;
    ReadWholeLine(header);
    bool more = true;
    while (more && error.empty()) {
        ReadHeader(header);
        if (!error.empty())
            break;
        ChooseCategory();
        // In a one-frame run, report text that is already pending is kept and added to.
        if (!oneFrame)
            view.pendingReport.clear();
        view.symmetric = symmetric;
        view.radiationPattern = radiation;
        view.ClearTables();
        // From here on the layers hold the new record, so the flag is set before the first table
        // is read.
        unstoredData = true;
        // The order is that of the file, and the checks depend on it: blocks need the materials,
        // boundaries and cells need the points, cells need the block counts, and the values need
        // both points and cells.
        ReadMaterials();
        Progress();
        ReadPoints();
        Progress();
        ReadBlocks();
        ReadBoundaries();
        ReadCuvette();
        ReadCells();
        Progress();
        ReadValues();
        ReadBoundsData();
        if (error.empty()) {
            // The point cell lists were built with the border edges.
            view.SetAllBlocksOn();
            view.ComputeExtents();
            if (view.NCells() > 0)
                view.UpdateBlockLimits(0);
        }
        ReadVectors();
        Progress();
        more = ReadTail(header);
        // The frame is added after the tail, so that what the tail brought in is already there.
        if (error.empty() && fixedName.empty())
            AddFrameNow(frameName);
        if (oneFrame)
            break;
    }
    if (oneFrame && error.empty()) {
        // Further records are not read here; their lines are only searched for #INTEGRAL blocks.
        std::string line;
        while (ReadDataLine(line))
            if (Upper(Trim(line)) == "#INTEGRAL")
                ReadIntegral();
    }
    // A category opened under a fixed name may still have no frame when the file ends, and it gets
    // one here.
    if (error.empty() && view.currentCategory != 0 && view.frames.empty())
        AddFrameNow(fixedName);
    // After an error the frame is not stored, so an incomplete record does not reach a frame's
    // stream; only the category is stored.
    if (error.empty())
        StoreDisplayed();
    else
        view.StoreCategory(view.currentCategory);
    result = error;
}

}  // namespace

// Resets the view's reading state, runs the reader and turns its exceptions into the error text.
// An empty error means success, while readWarning may be filled even then.
void ViewComplete::ReadResultsFile(const std::string &fileName, const std::string &fixedFrameName,
                                   std::string &error, bool oneFrame) {
    error.clear();
    readWarning.clear();
    integralOverflow = false;
    reading = true;
    currentCategory = currentFrame = 0;
    threeD = false;
    barTick = titleTick = GetTicks();
    if (!OpenDataFile(fileName)) {
        error = "Can't open file " + fileName;
        reading = false;
        return;
    }
    try {
        ResultsReader(*this, fixedFrameName, oneFrame).Run(error);
    } catch (const std::length_error &e) {
        // The line position is taken while the file is still open, since CloseDataFile comes only
        // after the handlers.
        error = LinePrefix() + e.what();
    } catch (const FatalErrorException &e) {
        // A temporary stream was lost: what is shown could be half of anything.
        error = LoadFailed(e.what());
    } catch (const std::bad_alloc &) {
        error = LinePrefix() + "Unknown error:\rOut of memory.";
    }
    CloseDataFile();
    // Surplus integral values do not fail the read; the caller finds only this warning.
    if (integralOverflow)
        readWarning = "Too many integral values: only 500 points and 20 series are kept.";
    if (progressDisplay && progress != nullptr) {
        progress->ShowBar(1);
        progress->RestoreTitle();
    }
    // The flag is also cleared on the early return above, so it does not stay on when the file
    // cannot be opened.
    reading = false;
}

}  // namespace viewer

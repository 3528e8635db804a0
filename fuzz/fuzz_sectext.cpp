// The entries of the sectioned-text library on any file: line, word and number
// reading, sections, and lists. Lines read and written again read back the same,
// and a second copy has the first copy's bytes.

#include "fuzz/FuzzSupport.h"

#include <vector>

namespace {

using Open = std::int32_t (*)(const char16_t *, std::int32_t);
using Handle = std::int32_t (*)(std::int32_t);
using Text = const char16_t *(*)(std::int32_t);
using Real = double (*)(std::int32_t);
using Put = std::int32_t (*)(const char16_t *, std::int32_t);

// The entries are bound by library and export name when the object is made, so the compiler cannot
// check the signatures: the alias given to a member must match the real parameters and result of
// its export.
struct Sectext {
    Open openFile = fuzz::Bind<Open>("Sectext", "RwOpenFile");
    Text read = fuzz::Bind<Text>("Sectext", "RwRead");
    Text word = fuzz::Bind<Text>("Sectext", "RwWord");
    Handle integer = fuzz::Bind<Handle>("Sectext", "RwInteger");
    Real real = fuzz::Bind<Real>("Sectext", "RwDouble");
    Handle lineIndex = fuzz::Bind<Handle>("Sectext", "RwLineIndex");
    Put goToSection = fuzz::Bind<Put>("Sectext", "RwGoToSection");
    Put writeLn = fuzz::Bind<Put>("Sectext", "RwWriteLn");
    Handle closeFile = fuzz::Bind<Handle>("Sectext", "RwCloseFile");
    Open listOpen = fuzz::Bind<Open>("Sectext", "RwListOpen");
    Handle listMaxIndex = fuzz::Bind<Handle>("Sectext", "RwListMaxIndex");
    Handle listSeekToStart = fuzz::Bind<Handle>("Sectext", "RwListSeekToStart");
    Handle listCurrentIndex = fuzz::Bind<Handle>("Sectext", "RwListCurrentIndex");
    Put listIndexToSection = fuzz::Bind<Put>("Sectext", "RwListIndexToSection");
    Text listRead = fuzz::Bind<Text>("Sectext", "RwListRead");
    Text listWord = fuzz::Bind<Text>("Sectext", "RwListWord");
    Put listWrite = fuzz::Bind<Put>("Sectext", "RwListWrite");
    Handle listClose = fuzz::Bind<Handle>("Sectext", "RwListClose");
};

// The static is made on the first call, so binding happens once per process and every later input
// and helper shares the same pointers.
const Sectext &Rw() {
    static const Sectext rw;
    return rw;
}

// Reads until the reader gives null. An empty line is still a pointer, so it stays in the result
// as an empty string and the line count holds.
std::vector<std::u16string> Lines(const std::u16string &path) {
    std::vector<std::u16string> lines;
    // Mode 1 reads and mode 2, in WriteLines, writes. A handle is positive; zero or less means the
    // open failed.
    const std::int32_t file = Rw().openFile(path.c_str(), 1);
    if (file <= 0)
        fuzz::Fail("cannot open a file for reading");
    // Each line is copied before the next call, so nothing here depends on how long the library
    // keeps its text.
    while (const char16_t *line = Rw().read(file))
        lines.emplace_back(line);
    Rw().closeFile(file);
    return lines;
}

void WriteLines(const std::u16string &path, const std::vector<std::u16string> &lines) {
    const std::int32_t file = Rw().openFile(path.c_str(), 2);
    if (file <= 0)
        fuzz::Fail("cannot open a file for writing");
    for (const std::u16string &line : lines)
        if (Rw().writeLn(line.c_str(), file) != 1)
            fuzz::Fail("a line was not written");
    Rw().closeFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const Sectext &rw = Rw();
    const std::u16string path = fuzz::U16(fuzz::WriteFile("input.txt", fuzz::Bytes(data, size)));
    const std::u16string copy1 = fuzz::U16(fuzz::Folder() + "copy1.txt");
    const std::u16string copy2 = fuzz::U16(fuzz::Folder() + "copy2.txt");

    const std::vector<std::u16string> lines = Lines(path);
    WriteLines(copy1, lines);
    // The reader takes U+FEFF at the start of a file for the byte-order mark, and
    // the writer writes a first line that starts with one as it is: such a line
    // loses its mark (known, left to the library).
    const bool leadingMark = !lines.empty() && !lines[0].empty() && lines[0][0] == u'\uFEFF';
    // Two checks in turn: copy1 must give the lines of the input, then copy2, written from copy1's
    // lines, must match copy1 byte for byte. The input's own bytes are not compared, only its
    // lines.
    if (!leadingMark) {
        if (Lines(copy1) != lines)
            fuzz::Fail("written lines read back differently");
        WriteLines(copy2, Lines(copy1));
        if (fuzz::ReadFile(fuzz::Folder() + "copy1.txt") != fuzz::ReadFile(fuzz::Folder() + "copy2.txt"))
            fuzz::Fail("the second copy differs from the first");
    }

    // Words and numbers in turn, then a section named by the first word.
    std::int32_t file = rw.openFile(path.c_str(), 1);
    std::u16string firstWord;
    // k picks the call: 0 a word, 1 an integer, 2 a real, 3 a word again. Only a null word ends
    // the loop, so after a last word at k = 3 the number readers still run at the end of the file
    // (k = 4 and 5) before k = 6 breaks.
    for (int k = 0;; ++k) {
        const char16_t *word = k % 3 == 0 ? rw.word(file) : nullptr;
        if (k % 3 == 0 && !word)
            break;
        // Kept as a copy for the section searches below. A file without words leaves it empty, and
        // the searches then run with an empty name.
        if (k == 0)
            firstWord = word;
        if (k % 3 == 1)
            rw.integer(file);
        if (k % 3 == 2)
            rw.real(file);
        rw.lineIndex(file);
    }
    rw.closeFile(file);
    // Opened afresh, because the loop above has read the first handle to its end.
    file = rw.openFile(path.c_str(), 1);
    if (rw.goToSection(firstWord.c_str(), file) == 1)
        rw.read(file);
    rw.closeFile(file);

    const std::int32_t list = rw.listOpen(path.c_str(), 1);
    if (list <= 0)
        fuzz::Fail("cannot open the list");
    const std::int32_t count = rw.listMaxIndex(list);
    // The largest index must equal the number of lines: a file of three lines gives 3, an empty
    // one 0.
    if (count != std::int32_t(lines.size()))
        fuzz::Fail("the list counts other lines than the file reader");
    // The result is ignored on purpose: found or not, the word loop runs from wherever the list
    // stands until null.
    rw.listIndexToSection(firstWord.c_str(), list);
    while (rw.listWord(list)) {
    }
    // The word loop stopped at the end of the list; without going back to the start the line loop
    // would have nothing left to read.
    rw.listSeekToStart(list);
    while (rw.listRead(list))
        rw.listCurrentIndex(list);
    rw.listClose(list);

    // Mode 3 appends. copy1 was written from `lines`, so one more line must make lines.size() + 1,
    // and it is counted only after the list is closed.
    const std::int32_t append = rw.listOpen(copy1.c_str(), 3);
    rw.listWrite(u"appended", append);
    rw.listClose(append);
    if (Lines(copy1).size() != lines.size() + 1)
        fuzz::Fail("a line appended to a list was lost");
    return 0;
}

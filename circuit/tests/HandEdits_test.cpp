// Hand edits of the circuit sections, through the circuit library's own load and
// save (the exports the host calls) and the solver's readers of the same file:
// an edit that keeps what the user meant reads as the unedited project and
// saves back every record; one that damages a section is refused by both,
// naming the section and a line of it.
#include "circuit/ElectricExports.h"
#include "circuit/tests/DialogCapture.h"
#include "circuit/tests/HandEdits.h"
#include "phosphor/services/Sectext.h"
#include "platform/SharedLibrary.h"
#include "solver/circuit/Circuit.h"
#include "solver/model/Dice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

const std::string BinDir = LUCIDRA_BIN_DIR;

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// What the solver reads of the two sections, as comparable text; empty when
// either reader refuses, with why in cause.
std::string SolverView(const std::string &path, std::u16string *cause = nullptr) {
    const std::u16string file = QString::fromStdString(path).toStdU16String();
    std::ostringstream view;
    TCircuit circuit;
    std::u16string why;
    const int handle = SectextOpen(file.c_str(), u"r");
    const int read = ReadElectricSection(circuit, handle, &why);
    SectextClose(handle);
    TDice dice;
    if (read != 0 || dice.ReadFromFile(file) != 0) {
        if (cause)
            *cause = read != 0 ? why : dice.readFault;
        return "";
    }
    const auto u8 = [](const std::u16string &s) { return QString::fromStdU16String(s).toStdString(); };
    for (int i = 1; i <= circuit.NNodes(); ++i)
        view << "node " << circuit.Node(i).id << ' ' << circuit.Node(i).flag << '\n';
    for (int i = 1; i <= circuit.NElements(); ++i) {
        const TCircuitElement &e = circuit.Element(i);
        view << "element " << e.id << ' ' << e.node1 << ' ' << e.node2 << ' ' << e.type << ' ' << e.state << ' '
             << e.waveform << ' ' << e.count << ' ' << e.linked << " [" << u8(e.value) << "] [" << u8(e.a) << "] ["
             << u8(e.w) << "] [" << u8(e.f) << "] [" << u8(e.r) << "]\n";
    }
    for (int i = 1; i <= circuit.NGrounds(); ++i)
        view << "ground " << circuit.Ground(i) << '\n';
    view << "dice " << dice.currentSettings << ' ' << dice.maxTime << ' ' << dice.timeStep << '\n';
    for (int i = 1; i <= dice.Count(); ++i) {
        const TDie &d = dice.Die(i);
        view << "die " << d.id << ' ' << d.n << ' ' << d.c << " [" << u8(d.typeName) << "] [" << u8(d.name) << "] ["
             << u8(d.settings) << "]\n";
    }
    return view.str();
}

// The circuit sections of a saved file.
std::string Sections(const std::string &text) {
    const std::size_t begin = text.find("%Electric\n");
    return begin == std::string::npos ? std::string() : text.substr(begin);
}

struct HandEdits : ::testing::Test {
    static void SetUpTestSuite() {
        ASSERT_TRUE(library.Load(BinDir + "/libElectric.so"));
        ASSERT_TRUE(BindSectext(BinDir + "/libSectext.so"));
    }
    // Loads the file through the library and saves it to a fresh file: the
    // load's result, the boxes it showed and the sections saved.
    struct Opened {
        int loaded = 0;
        std::vector<DialogCapture::Box> boxes;
        std::string saved;
    };
    Opened OpenAndSave(const std::string &path) {
        Opened opened;
        DialogCapture capture;
        EXPECT_TRUE(capture.Ready());
        const std::u16string file = QString::fromStdString(path).toStdU16String();
        opened.loaded = library.Function<ElLoadFromFileFn>("ElLoadFromFile")(file.c_str(), u"%Electric");
        opened.boxes = capture.boxes;
        const std::string out = folder.filePath("saved.kvr").toStdString();
        QFile::remove(QString::fromStdString(out));
        EXPECT_EQ(library.Function<ElSaveToFileFn>("ElSaveToFile")(
                      QString::fromStdString(out).toStdU16String().c_str(), u"%Electric"),
                  1);
        opened.saved = Sections(ReadText(out));
        return opened;
    }

    void Walk(const std::string &original) {
        const std::string unedited = folder.filePath("unedited.kvr").toStdString();
        WriteText(unedited, original);
        const Opened reference = OpenAndSave(unedited);
        ASSERT_EQ(reference.loaded, 1);
        ASSERT_TRUE(reference.boxes.empty());
        const std::string solverReference = SolverView(unedited);
        ASSERT_FALSE(solverReference.empty());

        const std::vector<hand_edits::Edit> edits = hand_edits::EditsOf(original);
        ASSERT_GE(edits.size(), 25u);
        for (const hand_edits::Edit &edit : edits) {
            SCOPED_TRACE(edit.name);
            const std::string path = folder.filePath("edited.kvr").toStdString();
            WriteText(path, edit.text);
            const Opened opened = OpenAndSave(path);
            if (edit.refused.empty()) {
                EXPECT_EQ(opened.loaded, 1);
                for (const DialogCapture::Box &box : opened.boxes) {
                    const std::string text = QString::fromStdU16String(box.text).toStdString();
                    if (edit.warned.empty() || text.find(edit.warned) == std::string::npos)
                        ADD_FAILURE() << text;
                }
                std::string expected = reference.saved;
                if (!edit.savedFrom.empty()) {
                    const std::size_t at = expected.find(edit.savedFrom);
                    ASSERT_NE(at, std::string::npos);
                    expected.replace(at, edit.savedFrom.size(), edit.savedTo);
                }
                EXPECT_EQ(opened.saved, expected);
                // The solver takes what the editor shows; only a name kept as
                // written differs.
                if (edit.savedFrom.empty())
                    EXPECT_EQ(SolverView(path), solverReference);
                else
                    EXPECT_FALSE(SolverView(path).empty());
                continue;
            }
            EXPECT_EQ(opened.loaded, 0);
            ASSERT_EQ(opened.boxes.size(), 1u);
            const std::string box = QString::fromStdU16String(opened.boxes[0].text).toStdString();
            // The section and one of its lines in the edited file.
            std::smatch match;
            ASSERT_TRUE(std::regex_search(box, match, std::regex("^Section (%[A-Za-z]+) cannot be read: "
                                                                 "line ([0-9]+): .+")))
                << box;
            EXPECT_EQ(match[1].str(), edit.refused) << box;
            const hand_edits::Lines lines(edit.text);
            const std::size_t first = lines.Find(edit.refused);
            const std::size_t line = std::stoul(match[2].str());
            EXPECT_GT(line, first + 1) << box;
            EXPECT_LE(line, lines.Find("%END", first) + 2) << box;
            // Neither section of a damaged pair is kept.
            EXPECT_NE(opened.saved.find("\nNblock=0\n"), std::string::npos);
            // The solver refuses it for the same cause.
            std::u16string cause;
            EXPECT_EQ(SolverView(path, &cause), "");
            EXPECT_EQ(cause, opened.boxes[0].text);
        }
    }

    static platform::SharedLibrary library;
    QTemporaryDir folder;
};
platform::SharedLibrary HandEdits::library;

}  // namespace

TEST_F(HandEdits, OfTheExample) {
    Walk(ReadText(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr"));
}

// Several sources, LED chains of two, three dice with their own waveforms.
TEST_F(HandEdits, OfACircuitWithSeveralSourcesAndDice) {
    const std::string fixture = ReadText(LUCIDRA_SOURCE_DIR "/circuit/tests/data/two_chains.kvr");
    const std::string path = folder.filePath("fixture.kvr").toStdString();
    WriteText(path, fixture);
    // The fixture is what the library writes: it reads back byte for byte.
    EXPECT_EQ(OpenAndSave(path).saved, fixture);
    Walk(fixture);
}

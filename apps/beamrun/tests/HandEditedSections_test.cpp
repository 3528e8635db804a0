// The LED, phosphor and conversion sections edited by hand, one edit at a time,
// in the example and in a project with two phosphors, two media and a medium of
// two phosphors. For every edit beamrun either refuses the project naming the
// damaged section (status 1), or runs it as the unedited one: the same summary
// at the same seed. An edit that only changes how a line is written (blanks,
// case, line ends, a blank line) always runs as the unedited one, and what the
// libraries read of it is written back as the unedited sections.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "outside/led/LedSet.h"
#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Sectext.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const std::string Example = LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

using Lines = std::vector<std::string>;

// A project as lines, each with its own line end.
Lines SplitLines(const std::string &text) {
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::string Joined(const Lines &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line;
    return text;
}

std::string Bare(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

std::string EndOf(const std::string &line) { return line.substr(Bare(line).size()); }

// Index of the first line at or after from that is exactly text (line end aside).
std::size_t Find(const Lines &lines, const std::string &text, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (Bare(lines[i]) == text)
            return i;
    return lines.size();
}

std::size_t FindStarting(const Lines &lines, const std::string &start, std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (Bare(lines[i]).rfind(start, 0) == 0)
            return i;
    return lines.size();
}

// The example with a second phosphor (the garnet at 600 nm), held with the
// first by its medium, and a second medium of the second phosphor alone.
std::string RicherProject(const std::string &example) {
    Lines lines = SplitLines(example);
    const std::size_t glowmix = Find(lines, "%Glowmix");
    const std::size_t first = Find(lines, "#PHOSPHOR", glowmix);
    const std::size_t end = Find(lines, "#END", first);
    Lines record(lines.begin() + static_cast<long>(first), lines.begin() + static_cast<long>(end) + 1);
    record[1] = "Name=Garnet 600;" + EndOf(record[1]);
    const std::size_t peak = record[2].find("EmSpMax=560;");
    EXPECT_NE(peak, std::string::npos);
    record[2].replace(peak, 12, "EmSpMax=600;");
    lines.insert(lines.begin() + static_cast<long>(end) + 1, record.begin(), record.end());
    lines[glowmix + 2] = "N=2;" + EndOf(lines[glowmix + 2]);

    const std::size_t conversion = Find(lines, "%Conversion");
    const std::size_t medium = Find(lines, "#CONVERSION", conversion);
    const std::size_t mediumEnd = Find(lines, "#END", medium);
    Lines second(lines.begin() + static_cast<long>(medium), lines.begin() + static_cast<long>(mediumEnd) + 1);
    second[1] = "Name=Cool white;" + EndOf(second[1]);
    second[2] = "Garnet 600" + EndOf(second[2]);
    lines.insert(lines.begin() + static_cast<long>(mediumEnd) + 1, second.begin(), second.end());
    lines.insert(lines.begin() + static_cast<long>(Find(lines, "#End", medium)), "Garnet 600" + EndOf(lines[medium]));
    lines[conversion + 2] = "N=2;" + EndOf(lines[conversion + 2]);
    return Joined(lines);
}

// One hand edit of a section's lines: from the section line to its "%END".
struct Edit {
    const char *name;
    bool keepsMeaning;  // then it must run as the unedited project
    std::function<void(Lines &, std::size_t section, std::size_t end)> apply;
    // What a refusal may name in place of the section: a run refuses a name
    // that names nothing when it looks it up.
    std::vector<std::string> orNamed = {};
    // A parameter line is kept as written: compare what it reads, not its text.
    bool keptAsWritten = false;
};

// Each "key=value" pair of the records' parameter lines rewritten by edit.
void EditParameterLines(Lines &lines, std::size_t section, std::size_t end,
                        const std::function<std::string(const std::string &, const std::string &)> &edit) {
    for (std::size_t i = section + 1; i < end; ++i) {
        const std::string bare = Bare(lines[i]);
        if (bare.find("WlMax=") == std::string::npos && bare.find("EmSpMax=") == std::string::npos &&
            bare.find("Spectrum=") == std::string::npos)
            continue;
        std::string edited;
        std::size_t start = 0;
        while (start < bare.size()) {
            std::size_t stop = bare.find(';', start);
            if (stop == std::string::npos)
                stop = bare.size();
            const std::string pair = bare.substr(start, stop - start);
            const std::size_t equals = pair.find('=');
            edited += equals == std::string::npos ? pair : edit(pair.substr(0, equals), pair.substr(equals + 1));
            edited += stop < bare.size() ? ";" : "";
            start = stop + 1;
        }
        lines[i] = edited + EndOf(lines[i]);
    }
}

std::string Lowered(std::string text) {
    for (char &c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::size_t Count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The lines that hold a section's own keys: its version and count, the names
// and the I-V block's count line.
bool KeyLine(const Lines &lines, std::size_t section, std::size_t i) {
    return i == section + 1 || i == section + 2 || Bare(lines[i]).rfind("Name=", 0) == 0 ||
           Bare(lines[i - 1]) == "#Ivpc";
}

void SetCount(Lines &lines, std::size_t at, int delta) {
    const std::string bare = Bare(lines[at]);
    const bool keyed = bare.rfind("N=", 0) == 0;
    const int n = std::stoi(keyed ? bare.substr(2) : bare);
    lines[at] = (keyed ? "N=" + std::to_string(n + delta) + ";" : std::to_string(n + delta)) + EndOf(lines[at]);
}

// The first record's lines: from its mark (or, without marks, its Name line) to
// the line before the next record or the section's end.
std::pair<std::size_t, std::size_t> FirstRecord(const Lines &lines, std::size_t section, std::size_t end) {
    const std::string section_ = Bare(lines[section]);
    const std::string mark = section_ == "%Glowmix" ? "#PHOSPHOR" : section_ == "%Conversion" ? "#CONVERSION" : "";
    if (!mark.empty()) {
        const std::size_t first = Find(lines, mark, section);
        return {first, Find(lines, "#END", first)};
    }
    const std::size_t first = FindStarting(lines, "Name=", section);
    std::size_t next = FindStarting(lines, "Name=", first + 1);
    return {first, std::min(next, end) - 1};
}

const Edit Edits[] = {
    {"count one higher", false, [](Lines &l, std::size_t s, std::size_t) { SetCount(l, s + 2, 1); }},
    {"count one lower", false, [](Lines &l, std::size_t s, std::size_t) { SetCount(l, s + 2, -1); }},
    {"inner count one lower", false,
     [](Lines &l, std::size_t s, std::size_t e) {
         // The I-V point count, the chart settings' or the first medium's phosphors.
         const std::size_t ivpc = Find(l, "#Ivpc", s);
         if (ivpc < e)
             return SetCount(l, ivpc + 3, -1);
         const std::size_t charts = FindStarting(l, "Charts=", s);
         if (charts < e)
             l[charts] = "Charts=12;" + EndOf(l[charts]);
     }},
    {"inner count one higher", false,
     [](Lines &l, std::size_t s, std::size_t e) {
         const std::size_t ivpc = Find(l, "#Ivpc", s);
         if (ivpc < e)
             return SetCount(l, ivpc + 3, 1);
         const std::size_t table = FindStarting(l, "Version=1;IsOk=N;N=0;", s + 3);
         l[table] = "Version=1;IsOk=Y;N=1;min=0;max=1;" + EndOf(l[table]) + "1 2 3" + EndOf(l[table]);
     }},
    {"end line deleted", false, [](Lines &l, std::size_t, std::size_t e) { l.erase(l.begin() + static_cast<long>(e)); }},
    {"record terminator deleted", false,
     [](Lines &l, std::size_t s, std::size_t e) {
         const auto [first, last] = FirstRecord(l, s, e);
         if (Bare(l[last]) == "#END")
             l.erase(l.begin() + static_cast<long>(last));
         else
             l.erase(l.begin() + static_cast<long>(Find(l, "#Ivpc", first)));
     }},
    {"record terminator doubled", false,
     [](Lines &l, std::size_t s, std::size_t e) {
         const auto [first, last] = FirstRecord(l, s, e);
         l.insert(l.begin() + static_cast<long>(last), l[last]);
     }},
    {"record copied", false,
     [](Lines &l, std::size_t s, std::size_t e) {
         const auto [first, last] = FirstRecord(l, s, e);
         const Lines copy(l.begin() + static_cast<long>(first), l.begin() + static_cast<long>(last) + 1);
         l.insert(l.begin() + static_cast<long>(last) + 1, copy.begin(), copy.end());
     }},
    {"record copied and renamed, count raised", true,
     [](Lines &l, std::size_t s, std::size_t e) {
         const auto [first, last] = FirstRecord(l, s, e);
         Lines copy(l.begin() + static_cast<long>(first), l.begin() + static_cast<long>(last) + 1);
         const std::size_t name = FindStarting(copy, "Name=", 0);
         copy[name] = "Name=Unused copy;" + EndOf(copy[name]);
         l.insert(l.begin() + static_cast<long>(last) + 1, copy.begin(), copy.end());
         SetCount(l, s + 2, 1);
     }},
    {"blanks around keys, values and names", true,
     [](Lines &l, std::size_t s, std::size_t e) {
         for (std::size_t i = s + 1; i < e; ++i) {
             const std::string bare = Bare(l[i]);
             if (KeyLine(l, s, i)) {
                 const std::size_t equals = bare.find('=');
                 const std::string value = bare.substr(equals + 1, bare.size() - equals - 2);
                 l[i] = "  " + bare.substr(0, equals) + " = " + value + " ; " + EndOf(l[i]);
             }
         }
         const std::size_t phosphor = Find(l, "Garnet", s);
         if (phosphor < e)
             l[phosphor] = "Garnet  " + EndOf(l[phosphor]);
     }},
    {"keys in another case", true,
     [](Lines &l, std::size_t s, std::size_t e) {
         for (std::size_t i = s + 1; i < e; ++i) {
             const std::string bare = Bare(l[i]);
             if (!KeyLine(l, s, i))
                 continue;
             for (const std::string key : {"Version=", "N=", "Name=", "IsOk="})
                 if (bare.rfind(key, 0) == 0 || bare.find(";" + key) != std::string::npos) {
                     std::string lower = key;
                     for (char &c : lower)
                         c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                     const std::size_t at = bare.rfind(key, 0) == 0 ? 0 : bare.find(";" + key) + 1;
                     l[i].replace(at, key.size(), lower);
                 }
         }
     }},
    {"other line ends", true,
     [](Lines &l, std::size_t s, std::size_t e) {
         for (std::size_t i = s; i <= e; ++i)
             l[i] = Bare(l[i]) + (EndOf(l[i]) == "\r\n" ? "\n" : "\r\n");
     }},
    {"blank lines among records", true,
     [](Lines &l, std::size_t s, std::size_t e) {
         const auto [first, last] = FirstRecord(l, s, e);
         l.insert(l.begin() + static_cast<long>(last) + 1, EndOf(l[last]));
         l.insert(l.begin() + static_cast<long>(first), EndOf(l[first]));
         const std::size_t point = Find(l, "2.95 200 206.5 0.35", s);
         if (point < e)
             l.insert(l.begin() + static_cast<long>(point), "\n");
     }},
    {"a phosphor that names nothing", false,
     [](Lines &l, std::size_t s, std::size_t e) {
         const std::size_t phosphor = Find(l, "Garnet", s);
         if (phosphor < e)
             l[phosphor] = "Nothing" + EndOf(l[phosphor]);
         else
             l[FindStarting(l, "Name=", s)] = "Name=Nothing;" + EndOf(l[s]);
     },
     // The medium's phosphor, the medium's phosphor renamed, the dice's LED
     // type renamed (its die is then no die: the counts differ).
     {"phosphor Nothing is not in the list", "phosphor Garnet is not in the list",
      "Different number of LEDs in \"Dice\" (0)"}},
    {"blanks around the parameter lines' keys and values", true,
     [](Lines &l, std::size_t s, std::size_t e) {
         EditParameterLines(l, s, e, [](const std::string &key, const std::string &value) {
             return " " + key + " = " + value + " ";
         });
     },
     {}, true},
    {"the parameter lines' keys in another case", true,
     [](Lines &l, std::size_t s, std::size_t e) {
         EditParameterLines(l, s, e, [](const std::string &key, const std::string &value) {
             return Lowered(key) + "=" + value;
         });
     },
     {}, true},
};

const char *const Sections[] = {"%LED", "%Glowmix", "%Conversion"};

std::string EditedProject(const std::string &text, const std::string &section, const Edit &edit) {
    Lines lines = SplitLines(text);
    const std::size_t at = Find(lines, section);
    const std::size_t end = Find(lines, "%END", at);
    edit.apply(lines, at, end);
    return Joined(lines);
}

std::string SummaryOf(const std::string &output) {
    const std::size_t start = output.find("Summary:");
    if (start == std::string::npos)
        return "";
    const std::size_t end = output.find("-----------------------------------------------", start);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The three sections as the libraries read and write them back.
std::string Rewritten(const std::string &path, const std::string &scratch) {
    std::u16string error;
    LedSet leds;
    if (!leds.Load(path, "%LED", error))
        return "";
    std::string text = leds.SectionText("%LED");
    TPhosphorList phosphors;
    TConversList media;
    const int in = SectextOpen(platform::Utf8ToUtf16(path).c_str(), u"r");
    const bool read = in > 0 && phosphors.Read(in, u"%Glowmix") && media.Read(in, u"%Conversion");
    SectextClose(in);
    if (!read)
        return "";
    const int out = SectextOpen(platform::Utf8ToUtf16(scratch).c_str(), u"w");
    phosphors.Write(out, u"%Glowmix");
    media.Write(out, u"%Conversion");
    SectextClose(out);
    return text + beamrun_testing::ReadText(scratch);
}

class HandEditedSections : public beamrun_testing::BeamrunTest {
  protected:
    void SetUp() override {
        BeamrunTest::SetUp();
        ASSERT_TRUE(BindSectext(platform::ExecutableFolder() + "libSectext.so"));
    }

    beamrun_testing::Run Run(const std::string &project) {
        return beamrun_testing::RunBeamrun({"--no-progress", "--threads=1", "--Nray=3000", "--Nmesh=20", project});
    }

    void EditEach(const std::string &text) {
        const std::string unedited = File("unedited.kvr");
        beamrun_testing::WriteText(unedited, text);
        const beamrun_testing::Run reference = Run(unedited);
        ASSERT_EQ(reference.status, 0) << reference.output;
        const std::string summary = SummaryOf(reference.output);
        ASSERT_FALSE(summary.empty()) << reference.output;
        const std::string plain = Rewritten(unedited, File("scratch.txt"));
        ASSERT_FALSE(plain.empty());
        for (const char *section : Sections)
            for (const Edit &edit : Edits) {
                SCOPED_TRACE(std::string(section) + ": " + edit.name);
                const std::string edited = EditedProject(text, section, edit);
                if (edited == text)
                    continue;
                const std::string project = File("edited.kvr");
                beamrun_testing::WriteText(project, edited);
                const beamrun_testing::Run run = Run(project);
                if (edit.keepsMeaning) {
                    EXPECT_EQ(run.status, 0) << run.output;
                    EXPECT_EQ(SummaryOf(run.output), summary) << run.output;
                    const std::string rewritten = Rewritten(project, File("scratch.txt"));
                    if (edit.keptAsWritten) {
                        // Read whole and written back with no value emptied.
                        ASSERT_FALSE(rewritten.empty());
                        EXPECT_LE(Count(rewritten, "=;"), Count(plain, "=;"));
                    } else if (std::string(edit.name).find("renamed") == std::string::npos) {
                        EXPECT_EQ(rewritten, plain);
                    }
                } else if (run.status == 0) {
                    EXPECT_EQ(SummaryOf(run.output), summary) << run.output;
                } else {
                    EXPECT_EQ(run.status, 1);
                    bool named = run.output.find(std::string("Section ") + section) != std::string::npos ||
                                 run.output.find(std::string("section ") + section) != std::string::npos;
                    for (const std::string &name : edit.orNamed)
                        named = named || run.output.find(name) != std::string::npos;
                    EXPECT_TRUE(named) << run.output;
                }
            }
    }
};

}  // namespace

TEST_F(HandEditedSections, TheExampleIsRefusedNamingTheSectionOrRunsAsItWas) {
    EditEach(beamrun_testing::ReadText(Example));
}

TEST_F(HandEditedSections, TwoPhosphorsAndTwoMediaAreRefusedNamingTheSectionOrRunAsTheyWere) {
    EditEach(RicherProject(beamrun_testing::ReadText(Example)));
}

TEST_F(HandEditedSections, AMediumWhosePhosphorListLostItsEndIsRefusedForThat) {
    Lines lines = SplitLines(beamrun_testing::ReadText(Example));
    const std::size_t conversion = Find(lines, "%Conversion");
    lines.erase(lines.begin() + static_cast<long>(Find(lines, "#End", Find(lines, "Garnet", conversion))));
    const std::string project = File("edited.kvr");
    beamrun_testing::WriteText(project, Joined(lines));
    const beamrun_testing::Run run = Run(project);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Section %Conversion"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("have no \"#End\" line"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("named twice"), std::string::npos) << run.output;
}

/*
 * Exercises platform::IniFile from outside: text comes in through SetText or a file, is read and
 * changed by section and key, and goes out through Text or UpdateFile, where the exact bytes are
 * compared. The fixture gives each test its own folder, so files written by one test cannot reach
 * another. Contents turns an object into what its readers report, which lets two readings be
 * compared by meaning as well as by text. The last test covers the choice of a settings path and
 * changes the process environment while it runs.
 */
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class IniFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the pattern is a mutable string and holds the
        // real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "IniFileTest.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The slash at the end is relied on throughout: tests append a file name directly to
        // folder.
        folder = pattern + "/";
    }
    void TearDown() override {
        // The saving test takes write permission off the folder; were it still missing here,
        // remove_all could not delete the files inside.
        chmod(folder.c_str(), 0700);
        fs::remove_all(folder);
    }
    // Binary mode keeps "\r\n" visible to the comparisons. A missing file gives "" just as an
    // empty one does, so a test that needs the difference asks fs::exists.
    static std::string ReadFile(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The unnamed stream is destroyed at the end of the statement, so the content is flushed and
    // the file closed before the caller opens it.
    static void WriteFile(const std::string &path, const std::string &content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string folder;
};

TEST_F(IniFileTest, RoundTripKeepsBlanksOrderAndBytes) {
    // FF and FE never occur in UTF-8 and the final C3 starts a sequence that is cut short, so any
    // conversion on the way would change the bytes. The blank after \xFE also ends that escape; a
    // "b" directly behind it would be taken as another hex digit.
    const std::string invalidUtf8 = "a\xFF\xFE b\xC3";
    const std::string path = folder + "my settings.ini";
    {
        // The file does not exist yet, which counts as an empty file and not as an error.
        platform::IniFile ini(path);
        EXPECT_TRUE(ini.LastError().empty());
        EXPECT_TRUE(ini.SectionNames().empty());
        EXPECT_TRUE(ini.WriteString("Main Window", "Grid step", "10"));
        EXPECT_TRUE(ini.WriteString("Main Window", "Caption", "two  words"));
        EXPECT_TRUE(ini.WriteString("Zeta", "Key", invalidUtf8));
        EXPECT_TRUE(ini.WriteString("Alpha", "Padded", "  kept blanks  "));
        EXPECT_TRUE(ini.WriteString("Alpha", "Quoted", "\"in quotes\""));
        EXPECT_TRUE(ini.WriteString("Alpha", "Empty", ""));
        EXPECT_TRUE(ini.WriteString("Alpha", "Eq", "a=b"));
        // Written last, yet expected as the third key of the first section: a new key goes to the
        // end of its own section, and sections keep the order in which they first appeared.
        EXPECT_TRUE(ini.WriteString("Main Window", "Font", "MS Sans Serif;8;B;204;0;"));
        std::string error;
        ASSERT_TRUE(ini.UpdateFile(&error)) << error;
    }
    const std::string text = ReadFile(path);
    // Reading trims blanks and takes off one pair of quotes, so a value with outer blanks is
    // written in quotes, and one already in quotes gets a second pair: "in quotes" becomes ""in
    // quotes"" and comes back whole. Blanks inside a value, as in Caption, need no quotes.
    EXPECT_EQ(text,
              "[Main Window]\r\nGrid step=10\r\nCaption=two  words\r\nFont=MS Sans Serif;8;B;204;0;\r\n"
              "\r\n[Zeta]\r\nKey=" +
                  invalidUtf8 +
                  "\r\n"
                  "\r\n[Alpha]\r\nPadded=\"  kept blanks  \"\r\nQuoted=\"\"in quotes\"\"\r\n"
                  "Empty=\r\nEq=a=b\r\n");

    platform::IniFile ini(path);
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Main Window", "Zeta", "Alpha"}));
    // Lookup ignores case, while the names returned keep the spelling of the file.
    EXPECT_EQ(ini.KeyNames("main window"),
              (std::vector<std::string>{"Grid step", "Caption", "Font"}));
    EXPECT_EQ(ini.ReadString("MAIN WINDOW", "grid STEP", "x"), "10");
    EXPECT_EQ(ini.ReadString("Main Window", "Caption", "x"), "two  words");
    EXPECT_EQ(ini.ReadString("zeta", "key", "x"), invalidUtf8);
    EXPECT_EQ(ini.ReadString("Alpha", "Padded", "x"), "  kept blanks  ");
    EXPECT_EQ(ini.ReadString("Alpha", "Quoted", "x"), "\"in quotes\"");
    // A key present with no value gives the empty string; the default is only for a key that is
    // absent, as two lines below.
    EXPECT_EQ(ini.ReadString("Alpha", "Empty", "x"), "");
    EXPECT_EQ(ini.ReadString("Alpha", "Eq", "x"), "a=b");
    EXPECT_EQ(ini.ReadString("Alpha", "Missing", "x"), "x");
    EXPECT_EQ(ini.Text(), text);
    EXPECT_FALSE(ini.Modified());
}

TEST_F(IniFileTest, ReadsWindowsFilesWithLfBlanksAndComments) {
    platform::IniFile ini;
    ini.SetText("; first comment\n"
                "  [ Colors ]  \n"
                "  Back Color  =  255  \r\n"
                "; a comment\n"
                "Name = 'single'\n"
                "NoValueLine\n"
                "\n"
                "[Colors]\n"  // a repeated section joins the first one
                "Extra=1\n"
                "back color=999\n"  // a repeated key: the first one counts
                "[Other]\n"
                "Flag=1");
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Colors", "Other"}));
    EXPECT_EQ(ini.KeyNames("colors"), (std::vector<std::string>{"Back Color", "Name", "Extra"}));
    // The first of the two values is read, but the later 999 is not dropped: it stays in the text
    // expected at the end.
    EXPECT_EQ(ini.ReadInteger("colors", "back color", 0), 255);
    EXPECT_EQ(ini.ReadString("Colors", "Name", ""), "single");
    // A line without "=" is no key for the readers, yet it is kept and written back in its place.
    EXPECT_FALSE(ini.ValueExists("Colors", "NoValueLine"));
    EXPECT_TRUE(ini.ReadBool("other", "flag", false));
    // Comments stay where they were; the written form is normalised.
    EXPECT_EQ(ini.Text(),
              "; first comment\r\n\r\n[Colors]\r\nBack Color=255\r\n; a comment\r\nName=single\r\n"
              "NoValueLine\r\nExtra=1\r\nback color=999\r\n\r\n[Other]\r\nFlag=1\r\n");
}

// Sections, keys and values as the reading functions see them.
std::string Contents(const platform::IniFile &ini) {
    std::string out;
    for (const std::string &section : ini.SectionNames()) {
        out += "[" + section + "]\n";
        for (const std::string &key : ini.KeyNames(section))
            out += key + "=" + ini.ReadString(section, key, "<none>") + "\n";
    }
    return out;
}

TEST_F(IniFileTest, ReadSaveReadKeepsTheMeaning) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string text;
        std::string contents;  // on the first reading
    };
    // The byte order mark is skipped only where nothing but blank lines precede it. After other
    // text or an earlier mark it spoils the header: the k=1 that follows then has no section and
    // is not reported, or, in the fifth case, falls to [A]. In the last case one pair of quotes
    // comes off each value, and "[a]x" adds nothing.
    const Case cases[] = {
        {"\n" + bom + "[A]\nk=1\n", "[A]\nk=1\n"},
        {" \r\n\t\n" + bom + "[A]\nk=1\n", "[A]\nk=1\n"},
        {"x\n" + bom + "[A]\nk=1\n", ""},
        {bom + "\n" + bom + "[A]\nk=1\n", ""},
        {"[A]\n" + bom + "[B]\nk=1\n", "[A]\nk=1\n"},
        {"[A]\nk=\"\"x\"\"\nj='  '\n[a]x\n", "[A]\nk=\"x\"\nj=  \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        platform::IniFile first, second;
        first.SetText(c.text);
        EXPECT_EQ(Contents(first), c.contents);
        second.SetText(first.Text());
        // Writing normalises blank lines, and that must not move an ignored mark to the start of
        // the text, where it would suddenly count and bring [A] to life.
        EXPECT_EQ(Contents(second), c.contents);
        // One pass reaches the final form: writing what was read back gives the same bytes.
        EXPECT_EQ(second.Text(), first.Text());
    }
}

TEST_F(IniFileTest, TypedValuesAndTheirDefaults) {
    platform::IniFile ini;
    EXPECT_TRUE(ini.WriteInteger("S", "Int", -42));
    EXPECT_TRUE(ini.WriteBool("S", "On", true));
    EXPECT_TRUE(ini.WriteBool("S", "Off", false));
    EXPECT_TRUE(ini.WriteFloat("S", "Real", 0.1));
    EXPECT_FALSE(ini.WriteFloat("S", "NaN", std::nan("")));
    EXPECT_EQ(ini.ReadString("S", "Real", ""), "0.1");
    EXPECT_EQ(ini.ReadString("S", "On", ""), "1");
    EXPECT_EQ(ini.ReadInteger("S", "Int", 0), -42);
    EXPECT_TRUE(ini.ReadBool("S", "On", false));
    EXPECT_FALSE(ini.ReadBool("S", "Off", true));
    // Exact equality is meant: the stored text "0.1" converts back to the very same double.
    EXPECT_EQ(ini.ReadFloat("S", "Real", 0), 0.1);
    EXPECT_FALSE(ini.ValueExists("S", "NaN"));

    struct Case {
        const char *text;
        int integer;      // default 7
        bool flag;        // default true
        double real;      // default 2.5
    };
    // Text must be a number as a whole, so "12abc" gives the default 7 and not 12. A comma serves
    // as a decimal point for ReadFloat, and 99999999999 is too large for a 32-bit int but fits a
    // double. As the flag's default is true, only the row "0" tells a flag that was read from one
    // that was defaulted.
    const Case cases[] = {
        {"12", 12, true, 12},         {" -3 ", -3, true, -3},
        {"0", 0, false, 0},           {"1,5", 7, true, 1.5},
        {"1.5", 7, true, 1.5},        {"true", 7, true, 2.5},
        {"", 7, true, 2.5},           {"99999999999", 7, true, 99999999999.0},
        {"12abc", 7, true, 2.5},      {"1e3", 7, true, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ini.WriteString("T", "V", c.text));
        EXPECT_EQ(ini.ReadInteger("T", "V", 7), c.integer);
        EXPECT_EQ(ini.ReadBool("T", "V", true), c.flag);
        EXPECT_EQ(ini.ReadFloat("T", "V", 2.5), c.real);
    }
    EXPECT_EQ(ini.ReadInteger("T", "Missing", 7), 7);
}

TEST_F(IniFileTest, EditingSectionsAndKeys) {
    platform::IniFile ini;
    ini.SetText("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\n");
    EXPECT_TRUE(ini.SectionExists("b"));
    EXPECT_TRUE(ini.SectionExists("C"));  // empty sections exist too
    EXPECT_FALSE(ini.SectionExists("D"));
    ini.EraseSection("b");
    ini.DeleteKey("a", "X");
    // Deleting a key that is not there is a quiet no-op.
    ini.DeleteKey("A", "missing");
    EXPECT_TRUE(ini.WriteString("a", "Y", "20"));   // existing key keeps its spelling and place
    EXPECT_TRUE(ini.WriteString(" A ", "w", "4"));  // names are trimmed as Windows does
    EXPECT_EQ(ini.Text(), "[A]\r\ny=20\r\nw=4\r\n\r\n[C]\r\n");

    // What the format cannot hold is refused and changes nothing.
    const struct {
        // Each row would read back as something else: key "a=b" with value "v" would split at the
        // first "=" into a and "b=v", "[k" would look like a header, and a line break would start
        // a new line. An "=" in a value is harmless for the same reason.
        const char *section, *key, *value;
    } refused[] = {{"", "k", "v"},   {"S", "", "v"},    {"S", "a=b", "v"}, {"S", "[k", "v"},
                   {"S", "k", "a\nb"}, {"S\rT", "k", "v"}, {"S", "k\n", "v"}};
    for (const auto &r : refused) {
        SCOPED_TRACE(std::string(r.section) + "|" + r.key + "|" + r.value);
        EXPECT_FALSE(ini.WriteString(r.section, r.key, r.value));
    }
    // Several rows name a valid section S, so this also shows that a refused write leaves no empty
    // [S] behind.
    EXPECT_EQ(ini.Text(), "[A]\r\ny=20\r\nw=4\r\n\r\n[C]\r\n");
}

TEST_F(IniFileTest, SavingIsAtomicAndNeverLosesTheOldFile) {
    const std::string path = folder + "a.ini";
    WriteFile(path, "[Old]\nKey=1\n");
    chmod(path.c_str(), 0640);
    {
        platform::IniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("old", "key", 0), 1);
        // The result is not saved explicitly; the end of the block is what writes it.
        ini.WriteInteger("Old", "Key", 2);
    }  // unsaved changes are written when the object goes
    EXPECT_EQ(ReadFile(path), "[Old]\r\nKey=2\r\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // Unchanged: nothing is written, not even a missing file.
    platform::IniFile untouched(folder + "none.ini");
    EXPECT_TRUE(untouched.UpdateFile());
    EXPECT_FALSE(fs::exists(folder + "none.ini"));

    if (geteuid() != 0) {
        // A folder that cannot be written: the old file stays as it was.
        platform::IniFile ini(path);
        ini.WriteInteger("Old", "Key", 3);
        // The file itself stays writable, so only a save that has to create or rename an entry in
        // the folder fails here. Root is left out because permission bits do not stop it.
        chmod(folder.c_str(), 0500);
        std::string error;
        EXPECT_FALSE(ini.UpdateFile(&error));
        EXPECT_EQ(error.rfind("Can not write file " + path + ": ", 0), 0u) << error;
        chmod(folder.c_str(), 0700);
        EXPECT_EQ(ReadFile(path), "[Old]\r\nKey=2\r\n");
        // The failed save kept the change pending, so the same object can write it once the folder
        // allows it.
        EXPECT_TRUE(ini.UpdateFile(&error)) << error;
        EXPECT_EQ(ReadFile(path), "[Old]\r\nKey=3\r\n");
    }

    // A path that exists but cannot be read is never replaced.
    fs::create_directory(folder + "dir.ini");
    platform::IniFile unreadable;
    std::string error;
    EXPECT_FALSE(unreadable.Open(folder + "dir.ini", &error));
    EXPECT_EQ(error.rfind("Can not read file " + folder + "dir.ini: ", 0), 0u) << error;
    // An object without changes has nothing to save, and UpdateFile succeeded on such a one above;
    // this write makes the next call a real attempt.
    unreadable.WriteString("S", "K", "V");
    EXPECT_FALSE(unreadable.UpdateFile(&error));
    EXPECT_TRUE(fs::is_directory(folder + "dir.ini"));
}

TEST_F(IniFileTest, SettingsFileLocation) {
    // A writable program folder keeps the file beside the program.
    EXPECT_EQ(platform::SettingsFileLocation(folder + "casedeck.ini", "casedeck"),
              folder + "casedeck.ini");

    const char *old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards old only
    // tells whether the variable was set.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
    EXPECT_EQ(platform::SettingsFileLocation("/no/such/folder/casedeck.ini", "casedeck"),
              folder + "config/casedeck/casedeck.ini");
    // The call creates the folder it names, here with its parent "config", which did not exist
    // either.
    EXPECT_TRUE(fs::is_directory(folder + "config/casedeck"));
    // A test run keeps the program folder as built, writable or not.
    ASSERT_NE(std::getenv(platform::ProgramFolderReadOnlyVariable), nullptr);
    EXPECT_EQ(platform::SettingsFileLocation(platform::ExecutableFolder() + "casedeck.ini", "casedeck"),
              folder + "config/casedeck/casedeck.ini");
    // A variable that was set but empty is put back as empty, and one that was not set is removed
    // again.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

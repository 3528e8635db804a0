/*
 * Checks how phosphors are taken over from another project's file and which item names are
 * accepted. Each import test starts with a file holding A, B and C and a destination holding B and
 * D, so B is the only shared name. An import loads the source, takes the ticked items, asks a
 * callback about namesakes and only then changes the destination. The callback's answer 0 goes
 * ahead, while the negative answers used here leave the destination and the change count as they
 * were. The last test covers trimming, forbidden characters, section markers and duplicate names
 * without any file.
 */
#include "phosphor/module/Importlums.h"

#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"
#include "phosphor/module/Formeditparam.h"
#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using phosphor_test::TempFolder;
using phosphor_test::U16;
using phosphor_test::U8;

// The Conc value works as a tag that shows where a phosphor came from: 1 to 3 in the source file,
// 20 and 40 in the destination.
TPhosphor &AddPhosphor(TPhosphorList &set, const char16_t *name, const char16_t *conc) {
    TPhosphor &p = set.Add();
    p.Name.Assign(name);
    p.params.SetParam(u"Conc", conc);
    return p;
}

class PhosphorImport : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_SECTEXT();
        path = TempFolder() + "other.kvr";
        TPhosphorList other;
        AddPhosphor(other, u"A", u"1");
        AddPhosphor(other, u"B", u"2");
        AddPhosphor(other, u"C", u"3");
        // The file is written and closed before any test loads it, and a failed open stops the
        // test here.
        const int file = SectextOpen(U16(path).c_str(), u"w");
        ASSERT_GT(file, 0);
        ASSERT_TRUE(other.Write(file, u"%Glowmix"));
        SectextClose(file);
        AddPhosphor(destination, u"B", u"20");
        AddPhosphor(destination, u"D", u"40");
    }
    std::u16string Conc(int i) {
        std::u16string v;
        destination.Item(i).params.GetParam(u"Conc", v);
        return v;
    }
    std::string path;
    TPhosphorList source, destination;
    // Handed to the importer by address, so each test can see whether an import was counted as a
    // change.
    int changes = 0;
};

TEST_F(PhosphorImport, NamesakeIsAskedOnceAndNoImportsNothing) {
    TPhosphorImport import(source, destination, &changes);
    ASSERT_TRUE(import.LoadImportSource(U16(path).c_str(), u"%Glowmix"));
    ASSERT_EQ(import.Count(), 3);
    EXPECT_EQ(import.SourceName(2), u"C");
    EXPECT_FALSE(import.Ticked(0));
    import.SetTicked(0, true);
    import.SetTicked(1, true);

    int asked = 0;
    std::u16string question;
    // Answers -1 for No and keeps the message, so the number of questions and their wording can be
    // checked after the call.
    auto no = [&](const std::u16string &message) {
        ++asked;
        question = message;
        return -1;
    };
    EXPECT_FALSE(import.Import(no));
    EXPECT_EQ(asked, 1);
    // A is ticked as well but is missing from the destination, so the question names only B.
    EXPECT_EQ(question, u"Destination set already contains Phosphors:\nB.\nAfter import all will be replaced.");
    ASSERT_EQ(destination.Count(), 2);
    EXPECT_EQ(Conc(0), u"20");
    EXPECT_EQ(changes, 0);

    asked = 0;
    // The comma expression counts the call and then returns 0, which accepts. The ticks on A and B
    // outlive the refused import, so they are not set again.
    EXPECT_TRUE(import.Import([&](const std::u16string &) { return ++asked, 0; }));
    EXPECT_EQ(asked, 1);
    // Two items were there, B is replaced where it stands and A is appended, which makes three. C
    // was not ticked.
    ASSERT_EQ(destination.Count(), 3);
    EXPECT_EQ(Conc(0), u"2");  // B replaced in place
    EXPECT_EQ(destination.Item(1).Name.Str(), u"D");
    EXPECT_EQ(destination.Item(2).Name.Str(), u"A");
    // The whole import counts as one change, although it touched two phosphors.
    EXPECT_EQ(changes, 1);
}

TEST_F(PhosphorImport, NoNamesakesAppendsWithoutAQuestion) {
    TPhosphorImport import(source, destination, &changes);
    ASSERT_TRUE(import.LoadImportSource(U16(path).c_str(), u"%Glowmix"));
    import.SetTicked(2, true);
    import.SetTicked(0, true);
    int asked = 0;
    // The callback would refuse with -1, so the import can succeed only if it is not asked.
    EXPECT_TRUE(import.Import([&](const std::u16string &) { return ++asked, -1; }));
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(destination.Count(), 4);
    // C was ticked before A, but items are appended in source order, not in the order of ticking.
    EXPECT_EQ(destination.Item(2).Name.Str(), u"A");
    EXPECT_EQ(destination.Item(3).Name.Str(), u"C");

    // Select All then the namesakes are named in source order.
    import.SelectAll();
    // The import above has added A and C to B and D, so now all three source names collide.
    EXPECT_EQ(import.NamesakeQuestion(),
              u"Destination set already contains Phosphors:\nA, B, C.\nAfter import all will be replaced.");
}

TEST_F(PhosphorImport, QuestionGoesThroughTheDialogLibrary) {
    phosphor_test::FakeDialog dialog;
    ASSERT_TRUE(dialog.Load());
    // Sets the answer the fake dialog gives: -1 refuses here, and the later Reset(0) accepts.
    dialog.Reset(-1);
    TPhosphorImport import(source, destination, &changes);
    ASSERT_TRUE(import.LoadImportSource(U16(path).c_str(), u"%Glowmix"));
    import.SelectAll();
    EXPECT_FALSE(import.Import(TPhosphorImport::AskWithDialog));
    EXPECT_EQ(dialog.Count(dialog.Questions), 1);
    EXPECT_EQ(dialog.LastCaption(), u"Phosphor");
    EXPECT_EQ(destination.Count(), 2);
    dialog.Reset(0);
    EXPECT_TRUE(import.Import(TPhosphorImport::AskWithDialog));
    // B is replaced in place and A and C are appended: 2 + 2 = 4.
    EXPECT_EQ(destination.Count(), 4);
    dialog.Unload();

    // Without the Dialog library the answer is -3: nothing is imported.
    EXPECT_EQ(TPhosphorImport::AskWithDialog(u"?"), -3);
}

TEST_F(PhosphorImport, UnreadableSourceOffersNothing) {
    TPhosphorImport import(source, destination, &changes);
    // Covers a readable file without the wanted section; the second load covers a file that does
    // not exist. Both have to leave the list empty.
    EXPECT_FALSE(import.LoadImportSource(U16(path).c_str(), u"%Missing"));
    EXPECT_EQ(import.Count(), 0);
    EXPECT_FALSE(import.LoadImportSource(U16(path + ".none").c_str(), u"%Glowmix"));
    EXPECT_EQ(import.Count(), 0);
    // "Import" changes only the change count.
    EXPECT_TRUE(import.Import(nullptr));
    EXPECT_EQ(destination.Count(), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(PhosphorImport, NamesThatCannotBeStoredAreSkipped) {
    TPhosphorList other;
    AddPhosphor(other, u"Good", u"1");
    AddPhosphor(other, u"x=y", u"2");
    const int file = SectextOpen(U16(path).c_str(), u"w");
    ASSERT_GT(file, 0);
    ASSERT_TRUE(other.Write(file, u"%Glowmix"));
    SectextClose(file);
    TPhosphorImport import(source, destination, &changes);
    ASSERT_TRUE(import.LoadImportSource(U16(path).c_str(), u"%Glowmix"));
    // The name survives writing and reading, so it is the import step that rejects it, not the
    // loader.
    EXPECT_EQ(import.SourceName(1), u"x=y");
    import.SelectAll();
    EXPECT_TRUE(import.Import(nullptr));
    // The rejected name is reported here while the import itself still succeeds, and the good
    // phosphor next to it is stored.
    EXPECT_EQ(import.skipped, u"x=y");
    ASSERT_EQ(destination.Count(), 3);
    EXPECT_EQ(destination.Item(2).Name.Str(), u"Good");
}

TEST(ItemNames, InputIsTrimmedAndCheckedBeforeItIsStored) {
    EXPECT_EQ(TrimInputName(u"  Yellow 1 \t\r\n"), u"Yellow 1");
    // Control characters are trimmed like blanks, so this input ends up empty, which CheckItemName
    // refuses as not specified.
    EXPECT_EQ(TrimInputName(u" \x01 "), u"");

    const std::u16string refusedText = u"Invalid name: \";\", \"=\" and line breaks are not allowed.";
    const std::u16string markerText =
        u"Invalid name: it must not begin with \"#\" or \"%\" or hold a section marker such as \"#END\".";
    struct Case {
        const char16_t *name;
        std::u16string error;
    };
    // A "#" or "%" inside a name is allowed, as in "YAG:Ce #2". It is refused at the start, or
    // anywhere when END follows in upper or lower case, as in "red#end".
    const Case cases[] = {
        {u"YAG:Ce #2", u""},
        {u"100% red", u""},
        {u"", u"Name not specified."},
        {u"a;b", refusedText},
        {u"a=b", refusedText},
        {u"two\nlines", refusedText},
        {u"#END", markerText},
        {u"%Conversion", markerText},
        {u"red#end", markerText},
        {u"Mix %END", markerText},
        {u"#CONVERSION", markerText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(U8(c.name));
        EXPECT_EQ(CheckItemName(c.name), c.error);
    }

    TPhosphorList phosphors;
    phosphors.Add().Name.Assign(u"Yellow");
    phosphors.Add().Name.Assign(u"Red");
    // The last argument is the index of the item being renamed, or -1 for a new one. Red stands at
    // index 1, so it may keep its name there but collides for index 0 and for a new item.
    EXPECT_EQ(CheckPhosphorName(phosphors, u"Red", -1), u"Phosphor with name Red already exists.");
    EXPECT_EQ(CheckPhosphorName(phosphors, u"Red", 1), u"");  // renamed to its own name
    EXPECT_EQ(CheckPhosphorName(phosphors, u"Red", 0), u"Phosphor with name Red already exists.");
    EXPECT_EQ(CheckPhosphorName(phosphors, u"a;b", -1), refusedText);
    TConversList media;
    media.Add().Name.Assign(u"Warm");
    EXPECT_EQ(CheckMediumName(media, u"Warm", -1), u"Conversion medium with name Warm already exists.");
    EXPECT_EQ(CheckMediumName(media, u"Cold", -1), u"");
}

}  // namespace

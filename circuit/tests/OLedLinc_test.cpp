/*
 * Checks how dice are matched with the single LEDs of a circuit. Each test builds a net with
 * AddLed and a die list with Dice, then runs CheckLinks, which lists the net's LEDs, validates the
 * links stored in the blocks and returns a message that is empty on success. Links are read back
 * from both sides, the block and the net LED. The last test runs the dialog helpers on a list that
 * CheckLinks has already filled.
 */
#include "circuit/OLedLinc.h"

#include "circuit/LinkEditing.h"

#include <gtest/gtest.h>

namespace {

// TypeOf numbers these names from 1, so u"W" is type 1 and u"V" is type 2.
const std::vector<std::u16string> Types = {u"W", u"V"};

// Two kinds of bad name are told apart: 3 exceeds the two-entry list and makes CheckLinks fail,
// while -1 means unknown and is merely not counted.
int TypeOf(const std::u16string &name) {
    if (name == u"W")
        return 1;
    if (name == u"V")
        return 2;
    if (name == u"X")
        return 3;  // beyond the list
    return -1;
}

// An LED element of type and count between two new nodes; its index.
int AddLed(ONet &net, const char16_t *type, int count) {
    // NNodes() grows with each call, so no two nodes share an x: in a fresh net the pair lands at
    // x = 2 and x = 3.
    const int a = net.AddNode(net.NNodes(), 0), b = net.AddNode(net.NNodes(), 1);
    const int e = net.AddContact(a, b);
    net.Contact(e).kind = 3;
    net.Contact(e).count = count;
    net.Contact(e).SetText(ContactText::C, type);
    return e;
}

// Ids run from 1 in list order, so at first a block's id equals its index.
OLedLinc Dice(std::initializer_list<const char16_t *> types) {
    OLedLinc linc;
    int id = 0;
    for (const char16_t *t : types) {
        OBlockLed b;
        b.id = ++id;
        b.ledTypeName = t;
        linc.AddBlock(b);
    }
    return linc;
}

}  // namespace

TEST(OLedLinc, SeriesElementAgainstThreeDice) {
    ONet net;
    const int e = AddLed(net, u"W", 3);
    OLedLinc linc = Dice({u"W", u"W", u"W"});
    // A link names the element by id, not by index, and C picks the LED within its series.
    linc.Block(2).N = net.Contact(e).id;
    linc.Block(2).C = 2;
    EXPECT_EQ(linc.CheckLinks(net, Types, TypeOf), u"");
    // One element with count 3 unfolds into three net LEDs, with positions 1 to 3. Only the second
    // has a die, so two remain unlinked.
    ASSERT_EQ(linc.NNetLeds(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(linc.NetLed(i).position, i);
    EXPECT_EQ(linc.NetLed(2).linkedBlock, 2);
    EXPECT_EQ(linc.Block(2).linkedLed, 2);
    EXPECT_EQ(linc.CountUnlinked(), 2);
    EXPECT_EQ(linc.FindNetLed(2, 0, true), 2);
}

TEST(OLedLinc, CheckMessages) {
    struct Case {
        const char *name;
        std::vector<std::pair<const char16_t *, int>> leds;
        std::initializer_list<const char16_t *> dice;
        std::u16string message;
    };
    // Totals are compared before types. In the first case both sides hold three LEDs, so the
    // message goes type by type; in the second 1 against 2 already differs, and only the totals
    // are reported.
    const Case cases[] = {
        {"per type", {{u"W", 2}, {u"V", 1}}, {u"W", u"W", u"W"},
         u"Different number of led 'W' in electric net and active geometry: 2 and 3.\n"
         u"Different number of led 'V' in electric net and active geometry: 1 and 0.\n"},
        {"totals", {{u"W", 1}}, {u"W", u"W"}, u"Different number of leds in electric net and active geometry: 1 and 2."},
        {"type beyond the list in the circuit", {{u"X", 1}}, {u"W"}, u"Invalid led index in electric net."},
        {"type beyond the list in the dice", {{u"W", 1}}, {u"X"}, u"Invalid led index in active geometry."},
        {"unknown types count as none", {{u"Q", 1}}, {u"R"}, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ONet net;
        for (auto [type, count] : c.leds)
            AddLed(net, type, count);
        OLedLinc linc = Dice(c.dice);
        EXPECT_EQ(linc.CheckLinks(net, Types, TypeOf), c.message);
    }
}

TEST(OLedLinc, ChangedTypeUnlinksAndRestoreFollowsIds) {
    // The W die is linked to the V element: the check passes by type counts and unlinks it.
    ONet net;
    const int w = AddLed(net, u"W", 1), v = AddLed(net, u"V", 1);
    OLedLinc linc = Dice({u"W", u"V"});
    // Both dice point at the V element. Die 1 has the wrong type; die 2 has the right one but asks
    // for position 1, whereas an element with a single LED is listed at position 0. Neither link
    // survives the check.
    linc.Block(1).N = net.Contact(v).id;
    linc.Block(2).N = net.Contact(v).id;
    linc.Block(2).C = 1;
    EXPECT_EQ(linc.CheckLinks(net, Types, TypeOf), u"");
    EXPECT_EQ(linc.Block(1).N, 0);
    EXPECT_EQ(linc.Block(1).C, 0);
    EXPECT_EQ(linc.NetLed(1).elementId, net.Contact(w).id);
    EXPECT_EQ(linc.NetLed(2).linkedBlock, 0) << "position 0 sought, block 2 has position 1";
    EXPECT_EQ(linc.CountUnlinked(), 2);

    // Dice renumbered: settings follow ids, links only with the same type name.
    OLedLinc dice = Dice({u"W", u"V"});
    dice.Block(1).settings = u"a=1;";
    dice.Block(1).N = 5;
    dice.Block(2).settings = u"a=2;";
    dice.Block(2).N = 6;
    // The backup has to come before FreeBlocks, which empties the list it reads; the restore needs
    // the new blocks in place.
    dice.BackupBlockSettings();
    dice.FreeBlocks();
    // The ids come in reverse, so index and id disagree. Block 1 has the new id 3 and gets the
    // defaults, block 2 keeps the settings of id 2 but loses its link, and block 3 takes over both
    // from id 1.
    for (auto [id, type] : {std::pair{3, u"W"}, {2, u"W"}, {1, u"W"}}) {
        OBlockLed b;
        b.id = id;
        b.ledTypeName = type;
        dice.AddBlock(b);
    }
    dice.RestoreBlockSettings();
    EXPECT_EQ(dice.Block(1).settings, OBlockLed::DefaultSettings);
    EXPECT_EQ(dice.Block(2).settings, u"a=2;");
    EXPECT_EQ(dice.Block(2).N, 0) << "type changed from V";
    EXPECT_EQ(dice.Block(3).settings, u"a=1;");
    EXPECT_EQ(dice.Block(3).N, 5);
}

// The link dialog's edits: a block is offered the LEDs of its type that are free
// or its own; linking frees the LED it had; an entry naming no LED changes nothing.
TEST(OLedLinc, LinkDialogChoicesAndEdits) {
    ONet net;
    const int single = AddLed(net, u"W", 1), series = AddLed(net, u"W", 2);
    AddLed(net, u"V", 1);
    ASSERT_EQ(net.Contact(single).id, 2);  // after the built-in contact
    ASSERT_EQ(net.Contact(series).id, 3);
    OLedLinc linc = Dice({u"W", u"W", u"W", u"V"});
    linc.Block(2).name = u"Die 2";
    ASSERT_EQ(linc.CheckLinks(net, Types, TypeOf), u"");

    // A series element yields one entry per LED, with its position as count; a single LED has no
    // count part.
    const std::vector<std::u16string> all = {u"ID =   2;W;", u"ID =   3;count=1;W;", u"ID =   3;count=2;W;"};
    EXPECT_EQ(LedChoicesFor(linc, 1).entries, all);
    EXPECT_EQ(LedChoicesFor(linc, 1).selected, -1);
    EXPECT_EQ(LedChoicesFor(linc, 4).entries, std::vector<std::u16string>{u"ID =   4;V;"});
    EXPECT_TRUE(LedChoicesFor(linc, 5).entries.empty());

    // The selection is a 0-based index into the entries offered, so all[2] comes back as 2. Block
    // 2 is no longer offered that LED, which leaves it two entries.
    ASSERT_TRUE(LinkBlockToEntry(linc, 1, all[2]));
    EXPECT_EQ(BlockEntryText(linc.Block(1)), u"\"W\"-<No Name>(ID  1) = ID 3 (count 2);");
    EXPECT_EQ(LedChoicesFor(linc, 1).selected, 2);
    EXPECT_EQ(LedChoicesFor(linc, 2).entries.size(), 2u);
    EXPECT_EQ(linc.CountUnlinked(), 3);

    ASSERT_TRUE(LinkBlockToEntry(linc, 1, all[0]));
    EXPECT_EQ(BlockEntryText(linc.Block(1)), u"\"W\"-<No Name>(ID  1) = ID 2;");
    EXPECT_EQ(LedChoicesFor(linc, 2).entries, (std::vector<std::u16string>{all[1], all[2]}));

    // Neither an unknown element id nor block 0 is accepted, and block 2 still has no link
    // afterwards.
    EXPECT_FALSE(LinkBlockToEntry(linc, 2, u"ID =  99;W;"));
    EXPECT_FALSE(LinkBlockToEntry(linc, 0, all[1]));
    EXPECT_EQ(BlockEntryText(linc.Block(2)), u"\"W\"-\"Die 2\"(ID  2) = none;");

    UnlinkBlock(linc, 1);
    EXPECT_EQ(BlockEntryText(linc.Block(1)), u"\"W\"-<No Name>(ID  1) = none;");
    EXPECT_EQ(LedChoicesFor(linc, 2).entries, all);
    EXPECT_EQ(linc.CountUnlinked(), 4);
}

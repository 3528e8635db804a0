/*
 * Checks the named value columns that belong to a grid: numbering of groups, growth, replacement,
 * arithmetic between columns and bounds on single entries, plus the plain list of text lines.
 * Columns are found by name, and entry 0 is left out of the column arithmetic because cells and
 * nodes count from 1.
 */
#include "solver/model/ValueGroup.h"

#include "solver/model/tests/SolverTesting.h"

#include <gtest/gtest.h>

using namespace solver_testing;

namespace {

// Parses the digits behind the "#GV" prefix.
int GroupNumber(const TValueGroup &group) { return std::stoi(platform::Utf16ToUtf8(group.name.substr(3))); }

TEST(ValueGroup, GroupsAreNumberedInOrder) {
    TValueGroup first, second;
    EXPECT_EQ(first.name.substr(0, 3), u"#GV");
    // Compares two neighbours instead of fixed numbers, since groups made earlier in the program
    // move the count on.
    EXPECT_EQ(GroupNumber(second), GroupNumber(first) + 1);
}

TEST(ValueGroup, GrowthKeepsColumnsFlagsAndAddresses) {
    TValueGroup group;
    group.SetCapacity(1);
    const double a[] = {0, 1, 2};
    group.Add(u"T", u"T", u"[K]", u"T", a, 3);
    group.MarkForOutput(u"T", 1);
    // This pointer is held across two growths; code that keeps column pointers relies on the
    // columns not moving.
    TValue *column = group.Get(u"T");
    ASSERT_NE(column, nullptr);
    group.Add(u"Power", u"Power", u"[W]", u"P", a, 3);  // grows
    // The last argument is the highest index, not the count, so 0 makes a column with one entry.
    group.AddConst(u"Zero", 0, u"[-]", 0);              // grows again
    EXPECT_EQ(group.Count(), 3);
    EXPECT_EQ(group.Get(u"T"), column);
    EXPECT_EQ(column->outputFlag, 1);
    EXPECT_EQ(column->data, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(group.Get(u"Zero")->Count(), 1);
    EXPECT_EQ(group.Get(u"Zero")->defineName, u"Zero");
}

TEST(ValueGroup, ReplacingKeepsPlaceAndFlagWithAWarning) {
    MessageCapture messages;
    TValueGroup group;
    group.SetCapacity(2);
    const double a[] = {0, 1}, b[] = {0, 5, 6};
    group.Add(u"T", u"T", u"[K]", u"T", a, 2);
    group.Add(u"S", u"S", u"[W]", u"S", a, 2);
    group.MarkForOutput(u"S", 1);
    // The name exists already, so unit and data are replaced, even with another length, while the
    // position and the output flag stay.
    group.Add(u"S", u"S2", u"[mW]", u"Q", b, 3);
    EXPECT_EQ(group.IndexOf(u"S"), 1);
    EXPECT_EQ(group.Count(), 2);
    EXPECT_EQ(group.Item(1).outputFlag, 1);
    EXPECT_EQ(group.Item(1).unit, u"[mW]");
    EXPECT_EQ(group.Item(1).data, (std::vector<double>{0, 5, 6}));
    EXPECT_EQ(messages.Take(), (std::vector<std::string>{"Warning: Add Value: Value with name 'S' already exist"}));
    group.caption = u"Geometry cells";
    EXPECT_EQ(group.Get(u"Missing"), nullptr);
    EXPECT_EQ(messages.Take(),
              (std::vector<std::string>{"Warning: Get Value: value with name 'Missing' in group 'Geometry cells' not found"}));
}

TEST(ValueGroup, EntryOperations) {
    TValueGroup group;
    // Entries 2, 3 and 4 of the divisor are zero, negative and tiny, the cases in which Divide
    // leaves the target alone.
    const double num[] = {9, 1, 4, 9, 2}, den[] = {9, 2, 0, -1, 1e-17};
    group.Add(u"N", u"N", u"", u"N", num, 5);
    group.Add(u"D", u"D", u"", u"D", den, 5);
    group.AddConst(u"Q", 7, u"", 4);
    EXPECT_TRUE(group.Divide(u"N", u"Q", u"D", 1));
    // Only entry 1 changes, to 1 / 2. Entry 0 keeps its 7 although 9 / 9 could be formed.
    EXPECT_EQ(group.Get(u"Q")->data, (std::vector<double>{7, 0.5, 7, 7, 7}));
    EXPECT_EQ(group.Get(u"Q")->outputFlag, 1);
    EXPECT_TRUE(group.Scale(u"N", u"D", 2));
    // The target becomes twice N from entry 1 on, so 1, 4, 9, 2 give 2, 8, 18, 4, and entry 0
    // keeps its 9.
    EXPECT_EQ(group.Get(u"D")->data, (std::vector<double>{9, 2, 8, 18, 4}));
    group.AddConst(u"Short", 0, u"", 1);
    // A target with two entries does not match the five of the others, so the call is refused.
    EXPECT_FALSE(group.Divide(u"N", u"Short", u"D", 1));
    EXPECT_FALSE(group.Scale(u"N", u"Nope", 2));

    group.AddConst(u"Twin", 1, u"", 1);  // entries 0..1
    group.SetAt(u"N", 5, 3);             // i = count: nothing
    EXPECT_EQ(group.Get(u"N")->data[4], 2);
    group.SetAt(u"N", 4, 3);
    EXPECT_EQ(group.Get(u"N")->data[4], 3);
    group.SetDefineName(u"N", u"n");
    EXPECT_EQ(group.Get(u"N")->defineName, u"n");
}

TEST(ValueGroup, LineList) {
    TLineList list;
    // A line of 5000 characters must come back whole, so no fixed line length may apply.
    list.Add(std::u16string(5000, u'x'));
    list.Add(u"NAME=Cu;");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Line(0).size(), 5000u);
    EXPECT_EQ(list.Line(1), u"NAME=Cu;");
}

}  // namespace

/*
 * Checks how a drawing document is written, read, exported and edited, by running it and comparing
 * bytes, fields or states. Most of the file tests start from BuildSample, save it to bytes, change
 * those bytes and load them into a second document, where the result must match or the load must
 * be refused. The undo tests call StoreUndo before an edit and then walk back and forth through
 * the snapshots. The last test plays random editing steps on a document and on Reference, a simple
 * model of the same drawing, and compares both after the steps. Fragment files go through the
 * shared Ser stream functions, in the order reset, open, read or write, close.
 */
#include "geometry/model/tests/DocFixture.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A small lamp drawing: two materials, a category pair, six points (one alone, one
// in frame 2) and four lines with styles, a coincide mark and a bound key.
void BuildSample(DwgComplete &d) {
    d.AddMaterial(QStringLiteral("Al"), QStringLiteral("Aluminium"), QStringLiteral("metal"),
                  QStringLiteral("K=237;"));
    // The apostrophes in this name matter: the section quotes its strings with them, so the
    // round-trip test expects them back as double quotes.
    d.AddMaterial(QStringLiteral("PMMA"), QStringLiteral("Acrylic 'clear'"),
                  QStringLiteral("plastic"), QString());
    d.AddCoinsideCategories(QStringLiteral("metal,plastic"));
    // The empty middle line has to survive the file, so the comment counts as three lines.
    d.CommentText = QStringLiteral("First line\n\nThird line");
    d.GridShown = true;
    d.AxisOrigin = {0.5f, -1.25f};
    d.AxisOriginSet = true;
    const int p1 = DocTest::Point(d, 0, 0);
    const int p2 = DocTest::Point(d, 2, 0);
    const int p3 = DocTest::Point(d, 2, -1.5f);
    const int p4 = DocTest::Point(d, 0, -1.5f);
    const int p5 = DocTest::Point(d, 1, -3);
    d.Points[p5].StandAlone = true;
    d.CurrentColour = 2;
    d.CurrentWidth = 1;
    DocTest::Line(d, p1, p2);
    DocTest::Line(d, p2, p3);
    d.CurrentColour = 5;
    DocTest::Line(d, p3, p4);
    DocTest::Line(d, p4, p1);
    // The tables count from 1, so these are the second and third lines drawn. The older-version
    // test looks for the mark and the key in exactly these places.
    d.Lines[2].Coinside = true;
    d.Lines[3].BoundKey = 7;
    d.CurrentFrame = 2;
    DocTest::Point(d, 4, -4);
    d.CurrentFrame = 1;
    // An arc right of the p2-p3 side, a circle, a spline and a polyline.
    QString error;
    // With p2 at (2, 0) and p3 at (2, -1.5) this point makes a half circle of radius 0.75 around
    // (2, -0.75).
    const int p7 = DocTest::Point(d, 2.75f, -0.75f);
    d.AddArcByPoints(p2, p7, p3, error);
    d.Arcs[1].BoundKey = 4;
    // The circle goes into the arc table as number 2 with start point 0. It adds two points of its
    // own, 8 as the centre and 9 on the rim, so its record reads "Arc#2=15 0 8 9".
    d.AddCircle(error, 1, -0.75f, 0.5f);
    d.Arcs[2].Coinside = true;
    const int s1 = DocTest::Point(d, 0.5f, 1), s2 = DocTest::Point(d, 1, 1.4f);
    const int s3 = DocTest::Point(d, 1.5f, 1);
    // The mode is set before NewSpline: 1 gives the spline written with N, 2 below gives the
    // polyline written with Y.
    d.SplineKindMode = 1;
    d.NewSpline(error);
    for (int p : {s1, s2, s3}) d.AppendPointToSpline(d.SplineCount, p);
    d.Splines[1].Coinside = true;
    const int q1 = DocTest::Point(d, 2.5f, 1.2f), q2 = DocTest::Point(d, 3, 1.5f);
    d.SplineKindMode = 2;
    d.NewSpline(error);
    // The polyline starts at s3, the last point of the first spline, so point 12 appears in both
    // records and is used twice.
    for (int p : {s3, q1, q2}) d.AppendPointToSpline(d.SplineCount, p);
    d.Splines[2].BoundKey = 3;
    d.SplineKindMode = 0;
    // Texts and flags placed with the mouse (scale 1, the axis at pixel 10).
    d.AddText(1, 60, 40, error, QStringLiteral("Lamp body"), false);
    // Side 2 and the callout are set here because a file older than version 12 has no side, and
    // the text must then come back on side 1.
    d.AddText(2, 20, 80, error, QStringLiteral("Lens"), true);
    d.CurrentColour = 7;
    d.AddFlag(30, 30, error);
    // The second flag lies in frame 2, so that a reader losing the frame of a flag is noticed.
    // Frame 1 is set again afterwards for the tests that go on drawing.
    d.CurrentFrame = 2;
    d.AddFlag(40, 50, error);
    d.CurrentFrame = 1;
    EXPECT_EQ(error, QString());
}

// The line number (from 1) of the first line of text holding the bytes.
int LineOf(const QByteArray &text, const char *bytes) {
    const qsizetype at = text.indexOf(bytes);
    return at < 0 ? -1 : int(text.left(at).count('\n')) + 1;
}

// A section of the current version as an older version wrote it: before 14 no
// tolerance line, before 12 no text side, 10 a dropped text in place of an edge's
// bound key, before 10 neither.
QByteArray AsVersion(const QByteArray &text, int version) {
    // The section is split at the line feeds only, so each line may still end in a carriage
    // return. That is taken off before the tokens are touched and put back when the line is
    // appended.
    QList<QByteArray> out;
    for (QByteArray line : text.split('\n')) {
        const bool cr = line.endsWith('\r');
        if (cr) line.chop(1);
        if (line.startsWith("Version=")) line = "Version=" + QByteArray::number(version);
        // Leaving the line out shifts all later records up by one, as in a file that never had it.
        if (version < 14 && line.startsWith("GeomZero=")) continue;
        const bool edge = line.startsWith("Line#") || line.startsWith("Arc#") || line.startsWith("Splain#");
        const bool text12 = line.startsWith("Text#");
        if ((edge && version <= 10) || (text12 && version < 12)) {
            // trimmed() below would also remove a blank at the end of the record, so its presence
            // is noted here and the blank is added again after the join.
            const bool blank = line.endsWith(' ');
            // Splitting and joining with the same single blank leaves a quoted text such as 'Lamp
            // body' as it was, although it spans two tokens in between.
            QList<QByteArray> tokens = line.trimmed().split(' ');
            // The bound key is the last token of an edge. Version 10 gets a quoted text in its
            // place, which the reader has to skip, while version 9 has one token fewer.
            if (edge && version == 10)
                tokens.last() = "'old'";
            else if (edge)
                tokens.removeLast();
            else
                tokens.removeAt(10);  // key and position, height, frame, colour, callout, tip, knee
            line = tokens.join(' ') + (blank ? " " : "");
        }
        out.append(cr ? line + '\r' : line);
    }
    return out.join('\n');
}

}  // namespace

using DwComplete = DocTest;

// One save is checked against the stored golden text, loaded into a second document, compared
// field by field and saved again. The field checks say what went wrong; the final byte comparison
// also covers fields that are not listed.
TEST_F(DwComplete, SectionRoundTripsByteForByte) {
    BuildSample(*doc);
    const QString nameBefore = doc->Materials[2].UserName;
    const QByteArray first = Save(*doc);
    // Writing replaces apostrophes only in the written copy.
    EXPECT_EQ(doc->Materials[2].UserName, nameBefore);
    ExpectGolden(first, QStringLiteral("sample_section.txt"));

    auto copy = MakeDoc();
    // LoadText returns its error message, so an empty string means success. The assertion stops
    // the test here, since the later checks would read tables that were not filled.
    ASSERT_EQ(LoadText(*copy, first), QString());
    EXPECT_EQ(copy->MaterialCount, 2);
    EXPECT_EQ(copy->Materials[1].Params, QStringLiteral("K=237;"));
    EXPECT_EQ(copy->Materials[2].UserName, QStringLiteral("Acrylic \"clear\""));
    EXPECT_EQ(copy->Materials[2].Colour, doc->Materials[2].Colour);
    EXPECT_EQ(copy->FeatureCount, 2);
    EXPECT_EQ(copy->CategoryPairs[1], QStringLiteral("metal,plastic"));
    EXPECT_EQ(copy->CommentText, doc->CommentText);
    EXPECT_EQ(copy->PointCount, doc->PointCount);
    // The tables are numbered from 1 up to and including the count, and the records refer to
    // points by these numbers.
    for (int i = 1; i <= doc->PointCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy->Points[i].Id, doc->Points[i].Id);
        // Coordinates are compared exactly, 1.4f among them, so the text must carry enough digits
        // to give the same float back.
        EXPECT_EQ(copy->Points[i].X, doc->Points[i].X);
        EXPECT_EQ(copy->Points[i].Y, doc->Points[i].Y);
        EXPECT_EQ(copy->Points[i].Frame, doc->Points[i].Frame);
        EXPECT_EQ(copy->Points[i].StandAlone, doc->Points[i].StandAlone);
    }
    ASSERT_EQ(copy->LineCount, 4);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const LineRecType &a = copy->Lines[i], &b = doc->Lines[i];
        EXPECT_EQ(a.Id, b.Id);
        EXPECT_EQ(a.P1, b.P1);
        EXPECT_EQ(a.P2, b.P2);
        EXPECT_EQ(a.Colour, b.Colour);
        EXPECT_EQ(a.Width, b.Width);
        EXPECT_EQ(a.Coinside, b.Coinside);
        EXPECT_EQ(a.BoundKey, b.BoundKey);
    }
    ASSERT_EQ(copy->ArcCount, 2);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const ArcRecType &a = copy->Arcs[i], &b = doc->Arcs[i];
        EXPECT_EQ(a.Id, b.Id);
        EXPECT_EQ(a.StartPoint, b.StartPoint);
        EXPECT_EQ(a.MiddlePoint, b.MiddlePoint);
        EXPECT_EQ(a.EndPoint, b.EndPoint);
        EXPECT_EQ(a.Coinside, b.Coinside);
        EXPECT_EQ(a.BoundKey, b.BoundKey);
    }
    // Start point 0 is what marks this entry of the arc table as a circle, so it must not be taken
    // for a missing point.
    EXPECT_EQ(copy->Arcs[2].StartPoint, 0);
    ASSERT_EQ(copy->SplineCount, 2);
    // The lengths compared below are cached values. The original is brought up to date first,
    // because the copy rebuilt its own while loading.
    doc->UpdateAllSplines();
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const SplainRecType &a = copy->Splines[i], &b = doc->Splines[i];
        EXPECT_EQ(a.Id, b.Id);
        EXPECT_EQ(a.IsPolyline, b.IsPolyline);
        EXPECT_EQ(a.NPoints(), b.NPoints());
        // The point list inside a spline counts from 0, unlike the tables, so index 2 is the third
        // point: 12 for the spline and 14 for the polyline.
        EXPECT_EQ(a.Points[2].PointNo, b.Points[2].PointNo);
        EXPECT_EQ(a.Coinside, b.Coinside);
        EXPECT_EQ(a.BoundKey, b.BoundKey);
        // The cache is rebuilt after reading.
        EXPECT_FLOAT_EQ(a.Length, b.Length);
    }
    ASSERT_EQ(copy->TextCount, 2);
    EXPECT_EQ(copy->Texts[1].Text, QStringLiteral("Lamp body"));
    EXPECT_EQ(copy->Texts[2].Side, 2);
    EXPECT_TRUE(copy->Texts[2].Callout);
    EXPECT_EQ(copy->Texts[2].KneeX, doc->Texts[2].KneeX);
    EXPECT_EQ(copy->Texts[2].Height, 12.0f);
    ASSERT_EQ(copy->FlagCount, 2);
    EXPECT_EQ(copy->FlagTable[2].Frame, 2);
    EXPECT_EQ(copy->FlagTable[1].Colour, 7);
    EXPECT_EQ(copy->FlagTable[2].Y, doc->FlagTable[2].Y);
    // The point marks follow the objects read.
    EXPECT_TRUE(HasMark(copy->Points[copy->Arcs[2].EndPoint].Flags, Of::HiddenPoint));
    // The marks depend on the role of a point: the middle point of a circle is its centre, while
    // the middle point of a true arc is an inner point.
    EXPECT_TRUE(HasMark(copy->Points[copy->Arcs[2].MiddlePoint].Flags, Of::CentrePoint));
    EXPECT_TRUE(HasMark(copy->Points[copy->Arcs[1].MiddlePoint].Flags, Of::InnerPoint));
    EXPECT_EQ(copy->AxisOrigin.Y, -1.25f);
    // The copy writes the same bytes again.
    EXPECT_EQ(Save(*copy, QStringLiteral("again.kvr")), first);
}

// Readers check counts against the tables and point numbers against the points read.
TEST_F(DwComplete, DamagedSectionsFailWithTheLineInsteadOfOverrunning) {
    // The sample has 14 points, 4 lines, 2 arcs and 2 splines, and the texts to be replaced below
    // quote these numbers.
    BuildSample(*doc);
    const QByteArray good = Save(*doc);
    // A case swaps one piece of the good section for another. The old piece must occur in the
    // section, which is asserted before the replacement.
    struct Case {
        const char *name;
        const char *from;
        const char *to;
        const char *message;  // null: the invalid-format message for the line changed
    };
    // The bad point numbers are small on purpose: an end of 19 or an arc point of 70 would fit the
    // point table, but the section only has 14 points. Start point 0 is allowed for an arc, where
    // it means a circle, whereas 0 as a line end, as a centre or in a spline is refused.
    const Case cases[] = {
        {"too many materials", "NMaterials=2", "NMaterials=101", nullptr},
        {"too many features", "'plastic' '' 2", "'plastic' '' 101", nullptr},
        {"too many pairs", "NCatsCoinside=1", "NCatsCoinside=301", nullptr},
        {"too many points", "Number of points=14", "Number of points=50001", nullptr},
        {"too many lines", "Number of lines=4", "Number of lines=20001", nullptr},
        {"end beyond the points", "Line#2=7 2 3", "Line#2=7 2 19", nullptr},
        {"end zero", "Line#3=8 3 4", "Line#3=8 0 4", nullptr},
        {"line id zero", "Line#2=7 2 3", "Line#2=0 2 3", nullptr},
        {"negative arc id", "Arc#1=12 2 7 3", "Arc#1=-12 2 7 3", nullptr},
        {"spline id of the lowest integer", "Splain#1=19 N", "Splain#1=-2147483648 N", nullptr},
        {"too many arcs", "Number of arcs=2", "Number of arcs=5001", nullptr},
        {"arc point beyond the points", "Arc#1=12 2 7 3", "Arc#1=12 2 70 3", nullptr},
        {"circle without a centre", "Arc#2=15 0 8 9", "Arc#2=15 0 0 9", nullptr},
        {"too many splines", "Number of splains=2", "Number of splains=1001", nullptr},
        {"spline point beyond the points", "Splain#1=19 N 3 10 11 12",
         "Splain#1=19 N 3 10 99 12", nullptr},
        {"spline point zero", "Splain#2=22 Y 3 12 13 14", "Splain#2=22 Y 3 12 0 14", nullptr},
        {"spline shorter than its count", "Splain#2=22 Y 3 12 13 14", "Splain#2=22 Y 9 12 13 14",
         nullptr},
        {"too many texts", "Number of texts=2", "Number of texts=501", nullptr},
        {"too many flags", "Number of flags=2", "Number of flags=501", nullptr},
        {"newer version", "Version=14", "Version=15", "Invalid program version."},
        {"comma in a real", "Scale=1.0000000000", "Scale=1,5", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = good;
        ASSERT_TRUE(text.contains(c.from));
        // The line number is looked up in the undamaged section. That works because no replacement
        // adds or removes a line feed, so the damaged record stays on the same line.
        const QString message = c.message ? QString::fromLatin1(c.message)
                                          : QStringLiteral("Invalid file format (line %1)")
                                                .arg(LineOf(good, c.from));
        // replace() changes each occurrence while LineOf finds the first one, so a new case needs
        // a text that occurs once in the section.
        text.replace(c.from, c.to);
        auto d = MakeDoc();
        EXPECT_EQ(LoadText(*d, text), message);
        // A failed load leaves an empty document with the default scale, also when the records
        // before the damaged one were already read.
        EXPECT_TRUE(d->IsEmpty());
        EXPECT_EQ(d->Scale, 1.0f);
    }
}

// Header values a file may hold are kept within what the view and the settings allow.
TEST_F(DwComplete, HeaderValuesFromAFileAreClamped) {
    // No sample is built here, so the section holds the defaults the cases start from: scale 1,
    // grid 4, tolerance 0.001 and 4 digits.
    const QByteArray good = Save(*doc);
    struct Case {
        const char *name;
        const char *from;
        const char *to;
        float scale, gridStep, geomZero;
        int digits;
    };
    // Each row changes one field and expects the other three at their defaults. A zero or negative
    // scale becomes 1, whereas a positive one is moved to the nearer limit: 1E9 gives 10000 and
    // 1E-12 gives MinScale. A zero grid becomes 5, not the 4 of a new document. The tolerance 0.5
    // is within range and stays as it is.
    const Case cases[] = {
        {"zero scale", "Scale=1.0000000000", "Scale=0.0000000000", 1, 4, 0.001f, 4},
        {"negative scale", "Scale=1.0000000000", "Scale=-2.0000000000", 1, 4, 0.001f, 4},
        {"huge scale", "Scale=1.0000000000", "Scale=1E9", 10000, 4, 0.001f, 4},
        {"tiny scale", "Scale=1.0000000000", "Scale=1E-12", MinScale, 4, 0.001f, 4},
        {"zero grid", "Grid=4.0000000000", "Grid=0.0000000000", 1, 5, 0.001f, 4},
        {"tiny tolerance", "GeomZero=0.0010000000", "GeomZero=0.0000100000", 1, 4, 0.001f, 4},
        {"wide tolerance", "GeomZero=0.0010000000", "GeomZero=0.5000000000", 1, 4, 0.5f, 4},
        {"many digits", "NDigitsXY=4", "NDigitsXY=60000", 1, 4, 0.001f, MaxDigitsXY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = good;
        ASSERT_TRUE(text.contains(c.from));
        text.replace(c.from, c.to);
        auto d = MakeDoc();
        // A header value out of range is corrected without a message, in contrast to a damaged
        // record, which fails the load.
        ASSERT_EQ(LoadText(*d, text), QString());
        EXPECT_FLOAT_EQ(d->Scale, c.scale);
        EXPECT_FLOAT_EQ(d->GridStep, c.gridStep);
        EXPECT_FLOAT_EQ(d->GeomZero, c.geomZero);
        EXPECT_EQ(d->NDigitsXY, c.digits);
    }
}

// AsVersion turns the sample into sections of versions 13 down to 9. Each must load with defaults
// for what it lacks and then be saved as version 14.
TEST_F(DwComplete, OlderVersionsReadAndAreWrittenAsTheCurrentOne) {
    BuildSample(*doc);
    const QByteArray good = Save(*doc);
    struct Case {
        int version;
        bool keys;   // edges keep their bound keys
        bool sides;  // texts keep their sides
    };
    // Version 11 is the first without the text side, version 10 the first without bound keys, so
    // the two flags turn false at different rows.
    const Case cases[] = {{13, true, true}, {12, true, true}, {11, true, false},
                          {10, false, false}, {9, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        const QByteArray old = AsVersion(good, c.version);
        ASSERT_FALSE(old.contains("GeomZero="));
        auto d = MakeDoc();
        // Before version 14 the tolerance comes from the settings.
        d->GeomZero = 0.25f;
        ASSERT_EQ(LoadText(*d, old), QString());
        // The loaded document remembers the version of its file, although saving it writes the
        // current number.
        EXPECT_EQ(d->Version, c.version);
        EXPECT_EQ(d->GeomZero, 0.25f);
        ASSERT_EQ(d->LineCount, 4);
        ASSERT_EQ(d->ArcCount, 2);
        ASSERT_EQ(d->SplineCount, 2);
        ASSERT_EQ(d->TextCount, 2);
        ASSERT_EQ(d->FlagCount, 2);
        EXPECT_TRUE(d->Lines[2].Coinside);
        EXPECT_TRUE(d->Arcs[2].Coinside);
        // A key the file does not hold becomes 0. For version 10 this also shows that the text
        // standing in its place was not read as a key.
        EXPECT_EQ(d->Lines[3].BoundKey, c.keys ? 7 : 0);
        EXPECT_EQ(d->Arcs[1].BoundKey, c.keys ? 4 : 0);
        EXPECT_EQ(d->Splines[2].BoundKey, c.keys ? 3 : 0);
        EXPECT_EQ(d->Texts[2].Side, c.sides ? 2 : 1);
        EXPECT_EQ(d->Texts[2].Text, QStringLiteral("Lens"));
        EXPECT_EQ(d->Splines[2].Points[2].PointNo, doc->Splines[2].Points[2].PointNo);
        // Written back at the current version, with what the old one held.
        const QByteArray rewritten = Save(*d, QStringLiteral("old.kvr"));
        EXPECT_TRUE(rewritten.contains("Version=14\r\n"));
        EXPECT_TRUE(rewritten.contains("GeomZero=0.2500000000\r\n"));
        // Versions 12 and 13 lack only the tolerance, so apart from that one line the rewritten
        // section must equal the original. Older ones have lost keys or sides, and a byte
        // comparison would fail for them.
        if (c.keys && c.sides) {
            QByteArray expected = good;
            expected.replace("GeomZero=0.0010000000", "GeomZero=0.2500000000");
            EXPECT_EQ(rewritten, expected);
        }
    }
}

// A record line beyond 65,535 characters reads back whole.
TEST_F(DwComplete, VeryLongRecordLinesRoundTrip) {
    // A pair has at least 402 characters: a digit, a comma and the padding. 164 pairs already make
    // 65,928, so the full table is well past the limit tested below.
    const QString pad(400, QLatin1Char('x'));
    for (int i = 1; i <= MaxCategoryPairs; ++i)
        ASSERT_TRUE(doc->AddCoinsideCategories(QString::number(i) + QLatin1Char(',') + pad));
    // The table is full at this point, and one more pair is refused by the return value.
    EXPECT_FALSE(doc->AddCoinsideCategories(QStringLiteral("a,b")));
    const QByteArray text = Save(*doc);
    // All pairs are written on the single line that starts with this key, so the distance to its
    // line end is the length of the record.
    const qsizetype start = text.indexOf("NCatsCoinside="), end = text.indexOf("\r\n", start);
    EXPECT_GT(end - start, 65535);
    auto copy = MakeDoc();
    ASSERT_EQ(LoadText(*copy, text), QString());
    ASSERT_EQ(copy->CategoryPairCount, MaxCategoryPairs);
    EXPECT_EQ(copy->CategoryPairs[MaxCategoryPairs], doc->CategoryPairs[MaxCategoryPairs]);
}

// Line breaks inside a value would split its record and shift the lines after it. Comments may
// have several lines, each with its own record; in a material name a break becomes a blank.
TEST_F(DwComplete, CommentsAndTextsKeepTheirRecordsOnOneLine) {
    struct Case {
        const char *name;
        QString comment;
        // The number of comment lines the section must announce, which has to agree with the lines
        // that follow it.
        int lines;
        QString readBack;
    };
    // A line feed at the end closes the last line and does not open another, so "a\n" is one line
    // and comes back as "a". A lone carriage return is no line break: "a\rb" stays one line, with
    // a blank in place of the return.
    const Case cases[] = {
        {"empty", QString(), 0, QString()},
        {"empty middle line", QStringLiteral("a\n\nb"), 3, QStringLiteral("a\n\nb")},
        {"final line feed", QStringLiteral("a\n"), 1, QStringLiteral("a")},
        {"carriage return inside", QStringLiteral("a\rb"), 1, QStringLiteral("a b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        doc->CommentText = c.comment;
        doc->AddMaterial(QStringLiteral("M"), QStringLiteral("two\nlines"), QString(), QString());
        const QByteArray text = Save(*doc);
        // The replacements are made while writing; the comment in the document itself keeps its
        // characters.
        EXPECT_EQ(doc->CommentText, c.comment);
        EXPECT_TRUE(text.contains("Number of comment lines=" + QByteArray::number(c.lines)));
        auto copy = MakeDoc();
        ASSERT_EQ(LoadText(*copy, text), QString());
        EXPECT_EQ(copy->CommentText, c.readBack);
        EXPECT_EQ(copy->Materials[1].UserName, QStringLiteral("two lines"));
        // The cases share one document, so it is emptied before the next one adds its material as
        // number 1 again.
        doc->Clear(1);
    }
}

// A file that can be read but lacks the section gives a different message from a file that cannot
// be opened.
TEST_F(DwComplete, MissingSectionAndFileAreReported) {
    WriteAll(Path(QStringLiteral("other.kvr")), "%Other\r\n%END\r\n");
    EXPECT_EQ(Load(*doc, Path(QStringLiteral("other.kvr"))),
              QStringLiteral("Section %Geometry not found."));
    EXPECT_EQ(Load(*doc, Path(QStringLiteral("missing.kvr"))), QStringLiteral("I/O error."));
}

// ---------------------------------------------------------------------------
// Undo store

TEST_F(DwComplete, UndoIsEmptyAfterLoadingUntilTheFirstStore) {
    BuildSample(*doc);
    const QByteArray text = Save(*doc);
    // A store alone is no step yet. It becomes one through the change after it, here the extra
    // point.
    doc->StoreUndo();
    Point(*doc, 40, 0);
    EXPECT_TRUE(doc->CanUndo());
    // The section is loaded into the document that already has an undo step, to show that loading
    // drops the history of the drawing it replaces.
    ASSERT_EQ(LoadText(*doc, text), QString());
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->CanRedo());
    // The store holds the document as it is: there is nothing to go back to yet.
    doc->StoreUndo();
    EXPECT_FALSE(doc->CanUndo());
    Point(*doc, 40, 0);
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_FALSE(editor.mainWindowEnabled == false);
    EXPECT_GT(editor.focusCalls, 0);
}

// At the oldest state Undo is not offered and does nothing: no store, no position
// moved, Redo one press per Undo, and an edit made there can be undone.
TEST_F(DwComplete, UndoAtTheOldestStateDoesNothing) {
    // Counts the calls of the undo-state callback, so that a refused Undo can be shown to notify
    // nobody.
    int calls = 0;
    doc->OnUndoStateChanged = [&] { ++calls; };
    doc->StoreUndo();
    Point(*doc, 1, 0);
    ASSERT_TRUE(doc->Undo());
    ASSERT_EQ(doc->PointCount, 0);
    // Two presses, because a first refused Undo could leave something behind that only the second
    // one shows.
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        EXPECT_FALSE(doc->CanUndo());
        EXPECT_TRUE(doc->CanRedo());
        // Position and top describe the snapshots held. Both must stay the same, since a moved
        // position would later cost an extra Redo and a moved top would mean a new snapshot.
        const std::uint16_t position = doc->UndoPosition, top = doc->UndoTop;
        const int callsBefore = calls, changes = doc->ChangeCount;
        EXPECT_FALSE(doc->Undo());
        EXPECT_EQ(doc->UndoPosition, position);
        EXPECT_EQ(doc->UndoTop, top);
        EXPECT_EQ(calls, callsBefore);
        EXPECT_EQ(doc->ChangeCount, changes);
        EXPECT_EQ(doc->PointCount, 0);
    }
    // A single Redo brings the point back although Undo was pressed three times: the two refused
    // presses do not count.
    ASSERT_TRUE(doc->Redo());
    EXPECT_EQ(doc->PointCount, 1);
    EXPECT_FALSE(doc->CanRedo());
    EXPECT_FALSE(doc->Redo());

    // Back at the oldest state, an edit instead of Redo.
    ASSERT_TRUE(doc->Undo());
    EXPECT_FALSE(doc->Undo());
    // The new edit starts while a Redo is still on offer. Storing at the oldest state has to end
    // that branch and still make the edit undoable.
    doc->StoreUndo();
    Point(*doc, 2, 0);
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_FALSE(doc->CanRedo());
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(doc->PointCount, 0);
    EXPECT_FALSE(doc->CanUndo());
    ASSERT_TRUE(doc->Redo());
    ASSERT_EQ(doc->PointCount, 1);
    // The x of 2 tells the new point from the earlier one at x = 1, so Redo is shown to follow the
    // new edit and not the dropped branch.
    EXPECT_EQ(doc->Points[1].X, 2.0f);
}

// The present state takes one of the fifty places, because Redo has to return to it. After 60
// edits the states of 60 down to 11 points are kept, and those of 10 points or fewer are gone.
TEST_F(DwComplete, UndoKeepsFiftySnapshots) {
    // Store before every edit, as the editor does: 60 edits of one point each.
    for (int i = 1; i <= 60; ++i) {
        doc->StoreUndo();
        Point(*doc, float(i), 0);
    }
    std::vector<int> counts;
    for (int k = 0; k < 60; ++k) {
        const int before = doc->PointCount;
        doc->Undo();
        // An Undo that leaves the point count unchanged has met the oldest state, which ends the
        // loop before its 60 rounds are used up.
        if (doc->PointCount == before) break;
        counts.push_back(doc->PointCount);
    }
    // The document of 60 points and the 49 before it: 50 states in all.
    ASSERT_EQ(counts.size(), 49u);
    EXPECT_EQ(counts.front(), 59);
    EXPECT_EQ(counts.back(), 11);
    EXPECT_FALSE(doc->CanUndo());
    // Each of the 49 redos brings one point back.
    for (int k = 12; k <= 60; ++k) {
        ASSERT_TRUE(doc->Redo());
        ASSERT_EQ(doc->PointCount, k);
    }
    EXPECT_FALSE(doc->CanRedo());
}

// The snapshot brings back objects and their marks, but not how the user is looking at the
// drawing. View and page are therefore changed after the store and must keep the later values.
TEST_F(DwComplete, UndoKeepsZoomAndPanButRestoresTheSelection) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 1, 0);
    Line(*doc, a, b);
    // The line is selected before the store, so its selection belongs to the snapshot and must
    // return together with the line.
    doc->SelectLine('Y', 1);
    doc->StoreUndo();
    doc->PageSize.Width = 77;
    doc->DeleteSelected(0);
    ASSERT_EQ(doc->LineCount, 0);
    doc->Scale = 3.5f;
    doc->ViewOrigin = {120, -40};
    doc->Undo();
    ASSERT_EQ(doc->LineCount, 1);
    EXPECT_TRUE(HasMark(doc->Lines[1].Flags, Of::Selected));
    EXPECT_EQ(doc->Lines[1].SelOrder, 1);
    // The use count of the end point went down with the deleted line and has to be 1 again, or the
    // point would seem unused.
    EXPECT_EQ(doc->Points[a].UseCount, 1);
    EXPECT_EQ(doc->SelectionCounter, 1);
    EXPECT_EQ(doc->Scale, 3.5f);
    EXPECT_EQ(doc->ViewOrigin.X, 120);
    EXPECT_EQ(doc->ViewOrigin.Y, -40);
    // Snapshots hold no header field a file shows.
    EXPECT_EQ(doc->PageSize.Width, 77);
}

// After undos, a new snapshot ends the redo branch: redo never skips the new edit.
TEST_F(DwComplete, NewSnapshotAfterUndoDropsTheRedoBranch) {
    // The points lie at x = 1, 2 and 3, and two undos leave the first. The point at x = 4 then
    // takes the place of the one at x = 2 as number 2, so its x tells which branch is being
    // followed.
    doc->StoreUndo();
    Point(*doc, 1, 0);
    doc->StoreUndo();
    Point(*doc, 2, 0);
    doc->StoreUndo();
    Point(*doc, 3, 0);
    doc->Undo();
    doc->Undo();
    ASSERT_EQ(doc->PointCount, 1);
    EXPECT_TRUE(doc->CanRedo());
    Point(*doc, 4, 0);
    doc->StoreUndo();
    EXPECT_FALSE(doc->CanRedo());
    // There is nothing left to redo, so this call must change nothing; the two points with x = 4
    // last confirm it.
    doc->Redo();
    ASSERT_EQ(doc->PointCount, 2);
    EXPECT_EQ(doc->Points[2].X, 4.0f);
    doc->Undo();
    EXPECT_EQ(doc->PointCount, 1);
    doc->Redo();
    ASSERT_EQ(doc->PointCount, 2);
    EXPECT_EQ(doc->Points[2].X, 4.0f);
}

// A store withdrawn because nothing changed after it leaves undo and redo walking
// through the same states as if it had never been made: with no step yet, with the
// ring full, and after undos.
TEST_F(DwComplete, AWithdrawnStoreLeavesUndoAndRedoAsBefore) {
    const struct {
        const char *name;
        // How many points are added with a store before each, and how many undos follow, before
        // the store under test is made.
        int edits, undos;
    } cases[] = {{"empty", 0, 0}, {"one step", 1, 0}, {"ring full", 60, 0}, {"after undos", 5, 2}};
    // The point counts that undo and then redo pass through, from the present state.
    auto walk = [](DwgComplete &d) {
        std::vector<int> counts;
        // Undo may be tried here even when it is not offered, because the pending flag alone keeps
        // the loop going. The break ends it once an Undo changes nothing.
        while (d.CanUndo() || d.UndoPending) {
            const int before = d.PointCount;
            d.Undo();
            if (d.PointCount == before) break;
            counts.push_back(d.PointCount);
        }
        while (d.CanRedo()) {
            d.Redo();
            counts.push_back(d.PointCount);
        }
        return counts;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both documents get the same history. Only the second also gets the store and its
        // withdrawal, so any difference in the walks comes from that pair.
        auto plain = MakeDoc(), withdrawn = MakeDoc();
        for (DwgComplete *d : {plain.get(), withdrawn.get()}) {
            for (int i = 1; i <= c.edits; ++i) {
                d->StoreUndo();
                Point(*d, float(i), 0);
            }
            for (int k = 0; k < c.undos; ++k) d->Undo();
            // The change an action is about to store a step for.
            Point(*d, 100, 0);
        }
        withdrawn->StoreUndo();
        withdrawn->WithdrawUndo();
        // These two checks come before the walks, which move both documents through their states.
        EXPECT_EQ(withdrawn->CanUndo(), plain->CanUndo());
        EXPECT_EQ(withdrawn->CanRedo(), plain->CanRedo());
        EXPECT_EQ(walk(*withdrawn), walk(*plain));
    }
}

// A store followed by a change is a step of its own: withdrawing it does nothing.
TEST_F(DwComplete, AStoreFollowedByAChangeIsNotWithdrawn) {
    // The change comes after the store, so WithdrawUndo must leave the step in place. Had it been
    // removed, the Undo below could not get back to no points.
    doc->StoreUndo();
    Point(*doc, 1, 0);
    doc->WithdrawUndo();
    doc->Undo();
    EXPECT_EQ(doc->PointCount, 0);
}

TEST_F(DwComplete, DamagedSnapshotIsRefusedAndTheDocumentKept) {
    // Three points with a store before each give real steps to go back to, so an Undo that is
    // refused is refused because of the damage.
    doc->StoreUndo();
    Point(*doc, 1, 0);
    doc->StoreUndo();
    Point(*doc, 2, 0);
    doc->StoreUndo();
    Point(*doc, 3, 0);
    // A damage works directly on the bytes of a stored snapshot and has no effect on the document
    // itself.
    struct Damage {
        const char *name;
        std::function<void(MemoryStream &)> apply;
    };
    // Five bytes end inside the leading fields, an emptied stream has not even those, and 60000 is
    // more points than the table can hold, so the count must be checked before points are read.
    const Damage damages[] = {
        {"cut short", [](MemoryStream &s) { s.SetSize(5); }},
        {"empty", [](MemoryStream &s) { s.Clear(); }},
        // Selection counter and view origin take 10 bytes; then the point count.
        {"point count past the table", [](MemoryStream &s) {
             s.SetPosition(10);
             s.WriteU16(60000);
         }},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        // Each round makes its own snapshot to damage. The document is the same before and after a
        // round, so the cases do not influence one another.
        doc->StoreUndo();
        const std::uint16_t position = doc->UndoPosition;
        // The newest snapshot lies one below the position, which is the number of the place after
        // it.
        d.apply(doc->UndoSnapshot(position - 1));
        const int points = doc->PointCount;
        doc->Undo();
        EXPECT_EQ(doc->PointCount, points);
        // The count alone would not show a partly applied snapshot, so the coordinate of the last
        // point is checked too.
        EXPECT_EQ(doc->Points[points].X, 3.0f);
        EXPECT_EQ(doc->UndoPosition, position);
        doc->Redo();
        EXPECT_EQ(doc->PointCount, points);
    }
}

// ---------------------------------------------------------------------------
// Fragments and the paste buffer

namespace {

// Writes the selected objects of the document as a fragment file. The four numbers are the box
// stored with it, in the order minimum x, minimum y, maximum x, maximum y.
void WriteFragmentFile(DwgComplete &d, const QString &path) {
    QFile::remove(path);
    SerResetStreamSize();
    SerOpen(SerTextWrite, path, QString(), nullptr);
    d.WriteFragment(0, 0, 2, 1.5f);
    SerClose();
}

// Returns an empty string on success. Two sources of errors are joined here: a message from
// ReadFragment itself, such as "Too many points.", goes first, and otherwise the error state of
// the stream, which can still be asked after closing.
QString ReadFragmentFile(DwgComplete &d, const QString &path, float dx, float dy) {
    QString error;
    SerResetStreamSize();
    SerOpen(SerTextRead, path, QString(), nullptr);
    d.ReadFragment(error, dx, dy);
    SerClose();
    if (!error.isEmpty()) return error;
    return SerOk() ? QString() : SerErrorText();
}

}  // namespace

TEST_F(DwComplete, FragmentCopiesSelectedObjectsIntoAnotherDocument) {
    BuildSample(*doc);
    doc->SelectLine('Y', 1);
    doc->SelectLine('Y', 3);
    const QString path = Path(QStringLiteral("part.frg"));
    WriteFragmentFile(*doc, path);
    ExpectGolden(ReadAll(path), QStringLiteral("sample_fragment.txt"));

    auto other = MakeDoc();
    // This point lies where the first point of the fragment will land: (0, 0) moved by 10 in x.
    // The two must still not be merged.
    const int existing = Point(*other, 10, 0);
    other->SelectPoint('Y', existing);
    ASSERT_EQ(ReadFragmentFile(*other, path, 10, 0), QString());
    // The fragment's lines join only the fragment's own points.
    ASSERT_EQ(other->PointCount, 5);
    // The numbers in the fragment are shifted by the one point already present, so end 1 of its
    // first line becomes point 2, at x = 10, and the other end point 3, at x = 12.
    ASSERT_EQ(other->LineCount, 2);
    EXPECT_EQ(other->Lines[1].P1, 2);
    EXPECT_EQ(other->Points[2].X, 10.0f);
    EXPECT_EQ(other->Points[3].X, 12.0f);
    EXPECT_EQ(other->Lines[1].Colour, 2);
    EXPECT_EQ(other->Lines[2].Colour, 5);
    // Reading sets the current colour as it goes, so the colour of the last line read remains.
    EXPECT_EQ(other->CurrentColour, 5);
    EXPECT_TRUE(HasMark(other->Lines[1].Flags, Of::Selected));
    EXPECT_FALSE(HasMark(other->Points[existing].Flags, Of::Selected));
    EXPECT_EQ(other->SearchFrom, 1);
}

// A fragment is taken over whole or not at all. The expected messages name the line of the
// fragment file at which reading stopped.
TEST_F(DwComplete, MalformedFragmentAppendsNothing) {
    BuildSample(*doc);
    doc->SelectLine('Y', 1);
    doc->SelectLine('Y', 3);
    const QString path = Path(QStringLiteral("part.frg"));
    WriteFragmentFile(*doc, path);
    const QByteArray good = ReadAll(path);
    struct Case {
        const char *name;
        const char *from;
        const char *to;
        const char *message;
    };
    // The damage to Line#2 is the stronger test: four points and a first line are already read by
    // then and have to be removed again.
    const Case cases[] = {
        {"end beyond the fragment", "Line#2=3 4", "Line#2=3 9", "Invalid file format (line 9)"},
        {"end zero", "Line#1=1 2", "Line#1=0 2", "Invalid file format (line 8)"},
        {"broken token", "Line#2=3 4 5", "Line#2=3 x 5", "Invalid file format (line 9)"},
        {"points past the table", "Number of points=4", "Number of points=60000",
         "Too many points."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = good;
        ASSERT_TRUE(text.contains(c.from));
        text.replace(c.from, c.to);
        WriteAll(Path(QStringLiteral("bad.frg")), text);
        auto other = MakeDoc();
        // One selected point of its own lets the test see both sides of a refusal: the point
        // stays, its selection does not.
        const int p = Point(*other, 10, 0);
        other->SelectPoint('Y', p);
        EXPECT_EQ(ReadFragmentFile(*other, Path(QStringLiteral("bad.frg")), 0, 0),
                  QString::fromLatin1(c.message));
        EXPECT_EQ(other->PointCount, 1);
        EXPECT_EQ(other->LineCount, 0);
        EXPECT_EQ(other->CountSelected(QStringLiteral("*")), 0);
    }
}

// The point given to the paste is where the lower left corner of the copied box goes. For the box
// from (0, 0) to (2, 0) and the target (5, 5), the copy runs from (5, 5) to (7, 5).
TEST_F(DwComplete, PasteMovesTheCopiedBoxCornerInTheSameFrameOnly) {
    BuildSample(*doc);
    doc->SelectLine('Y', 1);  // (0,0)-(2,0)
    doc->CopyToPasteBuffer();
    EXPECT_EQ(doc->PasteIds, QString::number(doc->Lines[1].Id));
    QString error;
    doc->PasteFromBuffer(error, 5, 5);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(doc->LineCount, 5);
    float x1, y1, x2, y2;
    doc->GetLineCoords(5, x1, y1, x2, y2);
    EXPECT_EQ(x1, 5.0f);
    EXPECT_EQ(y1, 5.0f);
    EXPECT_EQ(x2, 7.0f);
    EXPECT_TRUE(HasMark(doc->Lines[5].Flags, Of::Selected));
    // Only the pasted line is selected now; the line it was copied from has lost its selection.
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 1);

    // In another frame the copy keeps its own coordinates.
    doc->CurrentFrame = 3;
    doc->PasteFromBuffer(error, 5, 5);
    ASSERT_EQ(doc->LineCount, 6);
    // The target (5, 5) is ignored in frame 3, so the copy lies exactly where the original does in
    // its own frame.
    doc->GetLineCoords(6, x1, y1, x2, y2);
    EXPECT_EQ(x1, 0.0f);
    EXPECT_EQ(x2, 2.0f);
    EXPECT_EQ(doc->Lines[6].Frame, 3);
}

// ---------------------------------------------------------------------------
// Text export

TEST_F(DwComplete, TextExportOfASmallDrawingMatchesTheGolden) {
    // The second argument of the export is the frame. Frame 1 holds most of the sample and frame 9
    // holds nothing, which leaves the headers with zero counts.
    BuildSample(*doc);
    doc->NDigitsXY = 3;
    const QString path = Path(QStringLiteral("export.txt"));
    EXPECT_EQ(doc->ExportToTextFile(path, 1), QString());
    ExpectGolden(ReadAll(path), QStringLiteral("sample_export.txt"));
    // A second export replaces the first file; an empty frame writes the headers only.
    EXPECT_EQ(doc->ExportToTextFile(path, 9), QString());
    EXPECT_EQ(ReadAll(path),
              QByteArray("* Number of points\r\n0\r\n* Points (ID,X,Y)\r\n"
                         "* Number of lines\r\n0\r\n"
                         "* Lines (ID, ID_Point1, ID_Point2, Color, Width)\r\n"
                         "* Number of Arcs\r\n0\r\n"
                         "* Arcs (ID, ID_PointStart, ID_PointMiddle, ID_PointEnd, Color, Width)\r\n"
                         "* Number of Circles\r\n0\r\n"
                         "* Circles (ID, ID_PointCener, Id_PointOnCircle, Color, Width)\r\n"
                         "* Number of Splines\r\n0\r\n"
                         "* Splines (ID, NPoints, ID_Point1, ID_Point2, ... Color, Width)\r\n"
                         "* Number of Polylines\r\n0\r\n"
                         "* Polylines (ID, NPoints, ID_Point1, ID_Point2, ... Color, Width)\r\n"
                         "* Number of Konturs\r\n0\r\n"
                         "* Konturs (Id, IdParent, NObjects, ID_Object1,ID_Object2,...)\r\n"));
    // A path in a folder that does not exist gives a message with the path and the reason of the
    // system, and does not pass as an export.
    const QString missing = Path(QStringLiteral("no/such/folder/x.txt"));
    EXPECT_EQ(doc->ExportToTextFile(missing, 1),
              "Can not write file " + missing + ": No such file or directory.");
}

// The colour column is the drawing colour after the scheme's substitution.
TEST_F(DwComplete, ExportColourFollowsTheColourScheme) {
    // The same line with colour number 2 is exported twice: scheme 1 turns the number into 128 and
    // scheme 2 into 255. The other columns in the searched text are the two points and the width.
    const int a = Point(*doc, 0, 0), b = Point(*doc, 1, 0);
    doc->CurrentColour = 2;
    Line(*doc, a, b);
    const QString path = Path(QStringLiteral("e.txt"));
    SetColorScheme(1);
    doc->ExportToTextFile(path, 1);
    EXPECT_TRUE(ReadAll(path).contains(" 1 2 128 0\r\n")) << ReadAll(path).toStdString();
    SetColorScheme(2);
    doc->ExportToTextFile(path, 1);
    EXPECT_TRUE(ReadAll(path).contains(" 1 2 255 0\r\n")) << ReadAll(path).toStdString();
    // The scheme is set by a free function and so outlives this document. Scheme 1 is set again
    // for the tests that run afterwards.
    SetColorScheme(1);
}

// Tables at their capacity go through the file and a snapshot whole.
TEST_F(DwComplete, FullTablesRoundTrip) {
    // The points form rows of 250, so point n + 250 lies straight above point n. The edges below
    // use this to get distinct points from plain numbers.
    for (int i = 0; i < MaxPoints; ++i) doc->AppendPoint(float(i % 250), float(i / 250));
    doc->DuplicateCheck = false;
    QString error;
    for (int i = 1; i <= MaxLines; ++i) doc->AddLine(i, i + 1, error);
    ASSERT_EQ(error, QString());
    // One line more than the table holds is refused with a message. That message still stands in
    // error here, so a later call has to clear it for the check after the loops to succeed.
    doc->AddLine(1, 3, error);
    EXPECT_EQ(error, QStringLiteral("Too many lines."));
    // Every third entry has start point 0 and so becomes a circle: its centre is point i + 1 and
    // its rim point i + 251 is one row above, which makes the radius 1.
    for (int i = 1; i <= MaxArcs; ++i) doc->AddArcByPoints(i % 3 == 0 ? 0 : i, i + 1, i + 251, error);
    for (int i = 1; i <= MaxSplines; ++i) {
        doc->NewSpline(error);
        for (int k = 0; k < 3; ++k) doc->AppendPointToSpline(i, i + k * 250);
    }
    // Texts with an even number get a callout, so both forms of the record occur in the full
    // table.
    for (int i = 1; i <= MaxTexts; ++i) doc->AddText(1, i, i, error, QStringLiteral("t"), i % 2 == 0);
    for (int i = 1; i <= MaxFlags; ++i) doc->AddFlag(i, 2 * i, error);
    ASSERT_EQ(error, QString());
    const QByteArray text = Save(*doc);
    auto copy = MakeDoc();
    ASSERT_EQ(LoadText(*copy, text), QString());
    EXPECT_EQ(copy->PointCount, MaxPoints);
    EXPECT_EQ(copy->LineCount, MaxLines);
    EXPECT_EQ(copy->Lines[MaxLines].P2, MaxLines + 1);
    EXPECT_EQ(copy->ArcCount, MaxArcs);
    EXPECT_EQ(copy->SplineCount, MaxSplines);
    // Points were appended as i, i + 250 and i + 500, and index 2 is the third of them, as this
    // list counts from 0.
    EXPECT_EQ(copy->Splines[MaxSplines].Points[2].PointNo, MaxSplines + 500);
    EXPECT_EQ(copy->TextCount, MaxTexts);
    EXPECT_EQ(copy->FlagCount, MaxFlags);
    EXPECT_EQ(Save(*copy, QStringLiteral("again.kvr")), text);

    // The store comes before the selection, so the snapshot holds the full tables with nothing
    // deleted. A table at its limit must be restored without losing its last entry.
    copy->StoreUndo();
    copy->SelectLine('Y', 1);
    copy->DeleteSelected(0);
    EXPECT_EQ(copy->LineCount, MaxLines - 1);
    copy->Undo();
    EXPECT_EQ(copy->LineCount, MaxLines);
    EXPECT_EQ(copy->PointCount, MaxPoints);
    EXPECT_EQ(Save(*copy, QStringLiteral("undone.kvr")), text);
}

// A snapshot holds every layer with its run-time marks; a file holds none of them.
TEST_F(DwComplete, SnapshotsRestoreEveryLayerWithItsSelection) {
    // One object each of arc, spline, text and flag is selected, then all are deleted and brought
    // back, so each of these layers has to pass through the snapshot.
    BuildSample(*doc);
    doc->SelectArc('Y', 1);
    doc->SelectSpline('Y', 2);
    doc->SelectText('Y', 2);
    doc->Texts[2].TipSelected = true;
    doc->SelectFlag('Y', 1);
    const QByteArray before = Save(*doc);
    doc->StoreUndo();
    doc->DeleteSelected(0);
    ASSERT_EQ(doc->ArcCount, 1);
    ASSERT_EQ(doc->SplineCount, 1);
    ASSERT_EQ(doc->TextCount, 1);
    ASSERT_EQ(doc->FlagCount, 1);
    doc->Undo();
    EXPECT_EQ(Save(*doc, QStringLiteral("undone.kvr")), before);
    EXPECT_TRUE(HasMark(doc->Arcs[1].Flags, Of::Selected));
    EXPECT_TRUE(HasMark(doc->Splines[2].Flags, Of::Selected));
    EXPECT_TRUE(HasMark(doc->Texts[2].Flags, Of::Selected));
    EXPECT_TRUE(doc->Texts[2].TipSelected);
    EXPECT_TRUE(HasMark(doc->FlagTable[1].Flags, Of::Selected));
    // Index 1 is the second point of the polyline, point 13, which no other object uses. Its use
    // count must therefore be exactly 1 after the Undo.
    EXPECT_EQ(doc->Points[doc->Splines[2].Points[1].PointNo].UseCount, 1);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("*")), 4);
    // Four objects are selected while the counter stands at 2, so it must not be read as the
    // number of selected objects.
    EXPECT_EQ(doc->SelectionCounter, 2);
    // A snapshot cut short in its layers is refused and the document kept.
    doc->StoreUndo();
    doc->DeleteSelected(0);
    const QByteArray deleted = Save(*doc, QStringLiteral("deleted.kvr"));
    doc->StoreUndo();
    // The snapshot just stored is cut at 300 bytes, far beyond the leading fields, so reading
    // fails only after part of it was taken in. The bytes saved afterwards must be those from
    // before the Undo.
    MemoryStream &s = doc->UndoSnapshot(doc->UndoPosition - 1);
    s.SetSize(300);
    doc->Undo();
    EXPECT_EQ(Save(*doc, QStringLiteral("kept.kvr")), deleted);
}

// ---------------------------------------------------------------------------
// Editing sequences against a plain reference model

namespace {

// A document whose arcs tell their point numbers.
class ProbedDoc : public DwgComplete {
  public:
    using DwgComplete::DwgComplete;
    using DwgComplete::ArcPointRefs;
};

// An edge as the reference knows it: 'L' with its two ends, 'A' with the points
// it is drawn through (start, middle, end; a circle its centre and a point on it).
struct Shape {
    char kind = 'L';
    std::vector<std::pair<float, float>> points;
    // Returns a moved copy and leaves the shape as it is, so the reference can compute where a
    // paste or a fragment should land.
    Shape Moved(float dx, float dy) const {
        Shape s = *this;
        for (auto &p : s.points) p = {p.first + dx, p.second + dy};
        return s;
    }
    // Coordinates are compared exactly, without a tolerance. This holds only because the random
    // test places and moves its edges by whole numbers.
    bool operator==(const Shape &) const = default;
    auto operator<=>(const Shape &) const = default;
};

// Lets a failed comparison print the shapes with their coordinates instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Shape &s) {
    os << s.kind;
    for (const auto &p : s.points) os << " (" << p.first << ", " << p.second << ")";
    return os;
}

// The document's edges by serial, which no other edge is ever given.
std::map<std::uint32_t, Shape> EdgesOf(const ProbedDoc &d) {
    std::map<std::uint32_t, Shape> edges;
    // Turns a point number into coordinates. The reference knows no point numbers, as these differ
    // between an edge and its copy.
    auto at = [&d](int n) { return std::make_pair(d.Points[n].X, d.Points[n].Y); };
    for (int i = 1; i <= d.LineCount; ++i)
        edges[d.Lines[i].Serial] = Shape{'L', {at(d.Lines[i].P1), at(d.Lines[i].P2)}};
    for (int i = 1; i <= d.ArcCount; ++i) {
        // Room for three points; ArcPointRefs returns how many it filled in, and only those are
        // taken, so an arc and a circle get shapes of different length.
        std::uint16_t refs[3] = {0, 0, 0};
        Shape s{'A', {}};
        for (int k = 0, n = d.ArcPointRefs(i, refs); k < n; ++k) s.points.push_back(at(refs[k]));
        edges[d.Arcs[i].Serial] = s;
    }
    return edges;
}

// Collects lines and arcs in one set, which works because a serial is not used for two edges of
// different kinds. Selected points are left out.
std::set<std::uint32_t> SelectedOf(const DwgComplete &d) {
    std::set<std::uint32_t> selected;
    for (int i = 1; i <= d.LineCount; ++i)
        if (HasMark(d.Lines[i].Flags, Of::Selected)) selected.insert(d.Lines[i].Serial);
    for (int i = 1; i <= d.ArcCount; ++i)
        if (HasMark(d.Arcs[i].Flags, Of::Selected)) selected.insert(d.Arcs[i].Serial);
    return selected;
}

// What the user has: the edges, the selection, the paste buffer (the serials of
// the last copy), and the states Undo and Redo walk through (the last 50).
struct Reference {
    std::map<std::uint32_t, Shape> edges;
    std::set<std::uint32_t> selected, buffer;
    // The history starts with one state, the empty drawing, and current is the index of the state
    // shown. It must always name an existing entry.
    std::vector<std::map<std::uint32_t, Shape>> history{{}};
    std::size_t current = 0;

    // Called after edges was changed. States beyond the current one are cut off, the new state is
    // appended and becomes the current one. After two undos among 5 states, current is 2, so 3
    // remain and the new one is number 4. A full history of 50 loses its oldest state, and current
    // stays at 49.
    void Edited() {
        history.resize(current + 1);
        history.push_back(edges);
        if (history.size() > UndoDepth) history.erase(history.begin());
        current = history.size() - 1;
    }
    // Going back restores the edges only. The selection is not part of the history here; the test
    // takes it from the document after each press.
    bool Undo() {
        if (current == 0) return false;
        edges = history[--current];
        return true;
    }
    bool Redo() {
        if (current + 1 >= history.size()) return false;
        edges = history[++current];
        return true;
    }
    // No shape of the given ones, moved so, would lie on an edge of the drawing.
    bool FreeAt(const std::vector<Shape> &shapes, float dx, float dy) const {
        // Shapes are tried one by one at the moved place, and the first that meets an edge ends
        // the search.
        for (const Shape &s : shapes) {
            const Shape moved = s.Moved(dx, dy);
            // A line is the same edge in both directions, so its reversed form counts as taken
            // too. For an arc only the given order of its points is compared.
            Shape reversed = moved;
            std::reverse(reversed.points.begin(), reversed.points.end());
            for (const auto &[serial, e] : edges)
                if (e == moved || (e.kind == 'L' && e == reversed)) return false;
        }
        return true;
    }
    // Serials that are no longer in the drawing are left out. The buffer keeps serials and not
    // shapes, so a copied edge that was deleted is not pasted, and can be pasted again once an
    // Undo has brought it back.
    std::vector<Shape> ShapesOf(const std::set<std::uint32_t> &serials) const {
        std::vector<Shape> shapes;
        for (std::uint32_t s : serials)
            if (auto it = edges.find(s); it != edges.end()) shapes.push_back(it->second);
        return shapes;
    }
};

// The edges a step added to the document, checked against the shapes expected.
void AdoptNew(const ProbedDoc &d, Reference &ref, std::vector<Shape> expected) {
    // New edges are those whose serials the reference does not know yet. They are entered under
    // the serials the document gave them, since the reference cannot foresee these.
    std::vector<Shape> added;
    std::set<std::uint32_t> serials;
    for (const auto &[serial, shape] : EdgesOf(d))
        if (!ref.edges.contains(serial)) {
            added.push_back(shape);
            serials.insert(serial);
            ref.edges[serial] = shape;
        }
    // The document need not add the edges in the order in which they are expected, so both lists
    // are sorted before they are compared.
    std::sort(added.begin(), added.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(added, expected);
    // The new edges become the whole selection, as after a paste. The caller that only draws an
    // edge has to put the old selection back.
    ref.selected = serials;
}

}  // namespace

// Random sequences of new edges, selections, copies, pastes, deletions, Undo,
// Redo and fragment writes and reads (good and damaged) in one drawing, as the
// editor runs them, against the reference after every step: the edges, the
// selection, the paste buffer, Undo and Redo as the document and the window
// (told by the undo-state callback) see them, and a change count that moves only
// with an edit. LUCIDRA_EDIT_STEPS and LUCIDRA_EDIT_SEED run it longer locally.
TEST_F(DwComplete, EditingSequencesKeepTheBufferAndTheUndoStoreOfTheReference) {
    const char *stepsText = std::getenv("LUCIDRA_EDIT_STEPS");
    const char *seedText = std::getenv("LUCIDRA_EDIT_SEED");
    const int nSteps = stepsText ? std::atoi(stepsText) : 1500;
    const unsigned seed = seedText ? unsigned(std::atoi(seedText)) : 20261213u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The raw generator values are reduced with a remainder. The standard fixes the values of
    // mt19937 but not those of its distributions, so a seed repeats the same sequence with another
    // library.
    auto chance = [&random](int percent) { return int(random() % 100) < percent; };

    ProbedDoc d(&editor, &hub);
    d.Clear(1);
    // The Undo and Redo buttons, refreshed by the callback (and after Undo and Redo,
    // as the editor does).
    bool undoShown = false, redoShown = false;
    // The flags change only when the document reports it or after an Undo or Redo press. An edit
    // that fails to call back leaves them stale, and the comparison at the end of the step shows
    // it.
    d.OnUndoStateChanged = [&] {
        undoShown = d.CanUndo();
        redoShown = d.CanRedo();
    };
    Reference ref;
    // Each written fragment keeps the shapes it had at that time, because the file does not change
    // when its edges are later moved away or deleted.
    std::vector<std::pair<QString, std::vector<Shape>>> fragments;
    int nNew = 0;
    std::map<std::string, int> ran;

    // Finds the present table number of an edge and tells through kind which table it is in; the
    // comma expression sets kind and returns i. The result is 0 if the edge is gone. Table numbers
    // may change as edges are deleted, so the steps hold on to serials.
    auto indexOf = [&d](std::uint32_t serial, char &kind) {
        for (int i = 1; i <= d.LineCount; ++i)
            if (d.Lines[i].Serial == serial) return kind = 'L', i;
        for (int i = 1; i <= d.ArcCount; ++i)
            if (d.Arcs[i].Serial == serial) return kind = 'A', i;
        return 0;
    };
    // A displacement that puts no copy of the shapes onto an edge of the drawing.
    auto freeOffset = [&](const std::vector<Shape> &shapes) {
        // Tries whole displacements from -30 to 30 in both directions until one is free. No
        // displacement at all is excluded. Without shapes the first other one is taken, so a paste
        // of nothing gets a target as well.
        for (;;) {
            const float dx = float(int(random() % 61) - 30), dy = float(int(random() % 61) - 30);
            if ((dx != 0 || dy != 0) && ref.FreeAt(shapes, dx, dy)) return std::make_pair(dx, dy);
        }
    };

    // A step that cannot be done in the present state is skipped with continue. It still uses up
    // its number, but neither the checks nor the counters below see it.
    for (int step = 1; step <= nSteps; ++step) {
        int changes = d.ChangeCount;
        bool edited = false;
        // Of 100 values, 16 draw an edge, 16 select, 12 copy, 14 paste, 8 delete, 10 undo, 8 redo,
        // 7 write a fragment, 4 read one and 5 read a damaged one.
        int kind = int(random() % 100);
        // While Redo is offered, the steps that must leave it so come more often.
        if (redoShown && chance(50)) {
            // In the ranges below 20 selects, 40 copies, 70 undoes, 80 redoes, and 96 and 97 read
            // a damaged fragment. If a range is moved, these numbers must follow.
            const int keep[] = {20, 40, 70, 80, 96, 97};
            kind = keep[random() % std::size(keep)];
        }
        std::string name;
        if (kind < 16) {
            name = "new edge";
            // Integer positions keep every copy's coordinates exact.
            Shape s;
            // Each new edge starts 3 units right of the one before, which keeps new edges apart.
            // Pasted copies can still lie there, so the place is checked before it is used.
            const float x = float(3 * (++nNew)), y = float(int(random() % 20));
            const int shape = int(random() % 3);
            if (shape == 0)
                s = {'L', {{x, y}, {x + 1 + float(random() % 3), y + float(random() % 3)}}};
            else if (shape == 1)
                s = {'A', {{x, y}, {x + 1, y + 1}, {x + 2, y}}};
            else
                s = {'A', {{x + 1, y}, {x, y}}};
            if (!ref.FreeAt({s}, 0, 0)) continue;
            d.StoreUndo();
            QString error;
            // The expected circle has its centre at (x + 1, y) and its second point at (x, y), so
            // AddCircle must put the rim point left of the centre. It makes its own points,
            // whereas the other two kinds get theirs from the loop below.
            if (shape == 2) {
                d.AddCircle(error, x + 1, y, 1);
            } else {
                int p[3] = {0, 0, 0};
                for (std::size_t k = 0; k < s.points.size(); ++k)
                    p[k] = Point(d, s.points[k].first, s.points[k].second);
                if (shape == 0)
                    d.AddLine(p[0], p[1], error);
                else
                    d.AddArcByPoints(p[0], p[1], p[2], error);
            }
            ASSERT_EQ(error, QString()) << step;
            // Drawing an edge does not change what is selected, but AdoptNew makes the new edge
            // the selection. The old one is therefore saved and put back.
            const auto selectedBefore = ref.selected;
            AdoptNew(d, ref, {s});
            ref.selected = selectedBefore;
            edited = true;
        } else if (kind < 32) {
            name = "select";
            d.UnselectAll(false);
            ref.selected.clear();
            // A few edges at a time, so that pastes do not double the drawing.
            const int percent = std::clamp(int(600 / std::max<std::size_t>(ref.edges.size(), 1)), 1, 30);
            // The percentage aims at about six edges: 100 edges give 6, ten give the upper limit
            // of 30 and 1000 the lower limit of 1. An empty drawing counts as one edge, which
            // avoids a division by zero.
            for (const auto &[serial, shape] : ref.edges) {
                if (!chance(percent)) continue;
                char k = ' ';
                const int n = indexOf(serial, k);
                ASSERT_NE(n, 0);
                if (k == 'L')
                    d.SelectLine('Y', n);
                else
                    d.SelectArc('Y', n);
                ref.selected.insert(serial);
            }
        } else if (kind < 44) {
            name = "copy";
            d.CopyToPasteBuffer();
            // Copying an empty selection empties the buffer, and a later paste then has nothing to
            // do.
            ref.buffer = ref.selected;
        } else if (kind < 58) {
            // Only copied edges that are still in the drawing can be pasted, so the list may be
            // shorter than the buffer, or empty.
            const std::vector<Shape> copies = ref.ShapesOf(ref.buffer);
            name = copies.empty() ? "paste of nothing" : "paste";
            const auto [dx, dy] = freeOffset(copies);
            QString error;
            // Store and withdrawal surround each paste, whether or not it adds something. After a
            // real paste the withdrawal has no effect, and after an empty one it takes the store
            // back, so Redo stays on offer.
            d.StoreUndo();
            // The paste wants the target of the box corner, so the displacement is added to the
            // corner of the copied box.
            d.PasteFromBuffer(error, float(d.PasteBox.minX + dx), float(d.PasteBox.minY + dy));
            d.WithdrawUndo();
            ASSERT_EQ(error, QString()) << step;
            std::vector<Shape> moved;
            for (const Shape &s : copies) moved.push_back(s.Moved(dx, dy));
            // With nothing to paste the expected list is empty, and the reference then expects an
            // empty selection as well.
            AdoptNew(d, ref, moved);
            edited = !copies.empty();
        } else if (kind < 66) {
            if (ref.selected.empty()) continue;
            name = "delete";
            d.StoreUndo();
            d.DeleteSelected(0);
            d.ChangedGeometry();
            for (std::uint32_t s : ref.selected) ref.edges.erase(s);
            ref.selected.clear();
            edited = true;
        } else if (kind < 84) {
            // Mostly one press while the window offers it; now and then all the way
            // to the oldest or the newest state and one press more, which must do
            // nothing (the key is refused by the button, the call by the store).
            const bool undo = kind < 76;
            const bool walk = chance(undo ? 5 : 15);
            if (!walk && !(undo ? undoShown : redoShown)) continue;
            // A walk takes one press more than there are states in that direction. At index 49 of
            // 50 states this makes 50 undos, of which the last must be refused; at the oldest
            // state it is a single refused press.
            const std::size_t nPresses =
                walk ? (undo ? ref.current : ref.history.size() - 1 - ref.current) + 1 : 1;
            if (walk && undo && ref.history.size() == UndoDepth) ++ran["undo walk over 50 states"];
            for (std::size_t press = 1; press <= nPresses; ++press) {
                // The reference moves first and says whether the step exists. The buttons must
                // agree before the document is asked, and the document must give the same answer.
                const bool possible = undo ? ref.Undo() : ref.Redo();
                ASSERT_EQ(possible, undo ? undoShown : redoShown) << step << " press " << press;
                name = possible ? (undo ? "undo" : "redo") : (undo ? "undo at the oldest state" : "redo at the newest state");
                // Taken anew before each press, so that the check after the step compares with the
                // last press only. When that one was refused, the change count must not have
                // moved.
                changes = d.ChangeCount;
                ASSERT_EQ(undo ? d.Undo() : d.Redo(), possible) << step << " press " << press;
                undoShown = d.CanUndo();
                redoShown = d.CanRedo();
                // A snapshot keeps the selection of its time: take it from the document.
                ref.selected = SelectedOf(d);
                ASSERT_EQ(EdgesOf(d), ref.edges) << step << " press " << press;
            }
            // A selected edge has to be in the drawing; a serial left over from a deleted edge
            // would be found here.
            for (std::uint32_t s : ref.selected) EXPECT_TRUE(ref.edges.contains(s)) << step;
        } else if (kind < 91) {
            if (ref.selected.empty()) continue;
            name = "write fragment";
            // The number of fragments so far makes the name unique, so earlier files stay
            // available for the reading steps.
            const QString path = Path(QStringLiteral("f%1.frg").arg(fragments.size()));
            bool any = false;
            ModelBox box;
            d.GetFlaggedBounds(Of::Selected, any, box);
            SerResetStreamSize();
            SerOpen(SerTextWrite, path, QString(), nullptr);
            d.WriteFragment(box.minX, box.minY, box.maxX, box.maxY);
            SerClose();
            ASSERT_TRUE(SerOk());
            fragments.push_back({path, ref.ShapesOf(ref.selected)});
        } else {
            if (fragments.empty()) continue;
            // Values 91 to 94 read a fragment as written, 95 to 99 a damaged copy of one.
            const bool damaged = kind >= 95;
            // A damaged one of two lines or more where there is one.
            std::vector<std::size_t> candidates;
            // For a good read all fragments qualify. For a damaged one at least two lines are
            // wanted, so that the first is already added when the last one fails and has to be
            // taken back.
            for (std::size_t i = 0; i < fragments.size(); ++i)
                if (!damaged || std::count_if(fragments[i].second.begin(), fragments[i].second.end(),
                                              [](const Shape &s) { return s.kind == 'L'; }) > 1)
                    candidates.push_back(i);
            // If no fragment has two lines, a damaged read makes do with any of them.
            if (candidates.empty())
                for (std::size_t i = 0; i < fragments.size(); ++i) candidates.push_back(i);
            const auto &[path, shapes] = fragments[candidates[random() % candidates.size()]];
            name = damaged ? "damaged fragment" : "read fragment";
            QString file = path;
            if (damaged) {
                // The fragment's last line names a point the fragment lacks: the read
                // fails after the lines before it were added. Without lines the count
                // of points is broken.
                const QString text = QString::fromLatin1(ReadAll(path));
                static const QRegularExpression line(QStringLiteral("Line#\\d+=(\\d+) (\\d+)"));
                // The loop below keeps overwriting this match, so it ends as the last line record,
                // with the two point numbers as captures 1 and 2.
                QRegularExpressionMatch last;
                int nLines = 0;
                for (auto it = line.globalMatch(text); it.hasNext(); ++nLines) last = it.next();
                QString damagedText = text;
                if (nLines > 0)
                    damagedText.replace(last.capturedStart(2), last.capturedLength(2), QStringLiteral("999"));
                else
                    damagedText.replace(QStringLiteral("Number of points="), QStringLiteral("Number of points=x"));
                // Counts the damaged reads that begin while Redo is on offer, where the store made
                // before the read would cost the redo states if it were not withdrawn.
                if (nLines > 1 && redoShown) ++ran["damaged fragment with Redo on"];
                file = Path(QStringLiteral("damaged.frg"));
                WriteAll(file, damagedText.toLatin1());
            }
            const auto [dx, dy] = freeOffset(shapes);
            // The store must come before the read, when it is not yet known whether the read will
            // succeed. It is withdrawn below if it does not.
            d.StoreUndo();
            QString error;
            SerResetStreamSize();
            SerOpen(SerTextRead, file, QString(), nullptr);
            d.ReadFragment(error, dx, dy);
            SerClose();
            // Both places are asked, because a failure can show in the stream or in the message of
            // ReadFragment.
            const bool ok = SerOk() && error.isEmpty();
            if (!ok) d.WithdrawUndo();
            ASSERT_EQ(ok, !damaged) << step << " " << error.toStdString();
            if (ok) {
                std::vector<Shape> moved;
                for (const Shape &s : shapes) moved.push_back(s.Moved(dx, dy));
                AdoptNew(d, ref, moved);
                edited = true;
            } else {
                // A refused read leaves nothing selected.
                ref.selected.clear();
            }
        }
        // The history entry is made once the reference holds the new edges, so each edited step
        // adds exactly one state, as one store does in the document.
        if (edited) ref.Edited();
        ++ran[name];

        SCOPED_TRACE("step " + std::to_string(step) + ": " + name);
        ASSERT_EQ(EdgesOf(d), ref.edges);
        ASSERT_EQ(SelectedOf(d), ref.selected);
        // The buffer is compared in each step and not only after a copy, since no other step may
        // change what is in it.
        std::set<std::uint32_t> buffer;
        for (const auto &item : d.PasteItems) buffer.insert(item.Serial);
        ASSERT_EQ(buffer, ref.buffer);
        // Undo is possible when an older state exists, Redo when a newer one does. The document is
        // held to this first, then the buttons to the document.
        ASSERT_EQ(d.CanUndo(), ref.current > 0);
        ASSERT_EQ(d.CanRedo(), ref.current + 1 < ref.history.size());
        ASSERT_EQ(undoShown, d.CanUndo());
        ASSERT_EQ(redoShown, d.CanRedo());
        // An edit must raise the change count. Selecting, copying, writing a fragment, refused
        // presses and refused reads must leave it alone. A successful Undo or Redo is left out of
        // both checks.
        if (edited) {
            ASSERT_GT(d.ChangeCount, changes);
        } else if (name != "undo" && name != "redo") {
            ASSERT_EQ(d.ChangeCount, changes);
        }
    }
    // The sequence met every kind of step, the damaged read after an Undo too.
    for (const char *name : {"new edge", "select", "copy", "paste", "paste of nothing", "delete", "undo", "redo",
                             "undo at the oldest state", "redo at the newest state",
                             "undo walk over 50 states", "write fragment", "read fragment", "damaged fragment", "damaged fragment with Redo on"})
        EXPECT_GT(ran[name], 0) << name;
}

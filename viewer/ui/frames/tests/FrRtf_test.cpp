/*
 * Exercises the report editor and its RTF reader and writer. Brace markup goes in through
 * FormatText and is checked character by character in the editor's QTextDocument; RTF is checked
 * by loading what one frame produced into a second one, or by reading hand-written samples. The
 * later tests drive the tool buttons, with scripted file and printer dialogs and recorded message
 * boxes standing in for the user. SetToolsVisible(true) comes before the editing steps, because
 * the editor is read-only until then.
 */
#include "viewer/ui/frames/FrRtf.h"
#include "viewer/ui/frames/RtfText.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/ui/frames/tests/ScriptedCommonDialogs.h"
#include "viewer/ui/tools/tests/CutSaves.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

#include <gtest/gtest.h>

namespace viewer {
namespace {

// The format of the character at position i of the editor's text.
QTextCharFormat At(const QTextDocument &doc, int i) {
    // QTextCursor takes a non-const document, but this cursor selects and reads without changing
    // it.
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(i);
    // A cursor reports the format of the character before it, so it has to stand at i + 1. At the
    // start of a non-empty block it reports the character after it instead, so for a newline at i
    // the result belongs to the next paragraph's first character.
    c.setPosition(i + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

// value(0) yields an empty string when the format names no family, where indexing would fail.
QString Family(const QTextCharFormat &f) {
    return f.fontFamilies().toStringList().value(0);
}

bool Bold(const QTextCharFormat &f) { return f.fontWeight() >= QFont::DemiBold; }

// Tags take no room in the text, so positions count shown characters: "Plain line" fills 0 to 9,
// the break is 10, "Bold" starts at 11 and the "r" of "red" is 16. One tag can hold several codes:
// {B-I+CR18} ends bold, starts italic and sets red at 18 points.
TEST(FrameRtf, MarkupFormatsTheReport) {
    TFrameRtf frame;
    frame.FormatText("Plain line\n{B+}Bold{B-I+CR18} red{AC}\ncentred");
    const QTextDocument &doc = *frame.Editor()->document();
    EXPECT_EQ(doc.toPlainText(), "Plain line\nBold red\ncentred");
    EXPECT_EQ(Family(At(doc, 0)), "Arial");
    EXPECT_EQ(At(doc, 0).fontPointSize(), 10);
    EXPECT_FALSE(Bold(At(doc, 0)));
    const QTextCharFormat bold = At(doc, 11);
    EXPECT_TRUE(Bold(bold));
    // The text before any tag has 10 points, while after {B+}, which gives no size, 12 is
    // expected.
    EXPECT_EQ(bold.fontPointSize(), 12);
    const QTextCharFormat red = At(doc, 16);
    EXPECT_FALSE(Bold(red));
    EXPECT_TRUE(red.fontItalic());
    EXPECT_EQ(red.fontPointSize(), 18);
    EXPECT_EQ(red.foreground().color(), QColor(Qt::red));
    // {AC} stands at the end of the second line, yet the paragraph that follows it must be
    // centred.
    EXPECT_EQ(doc.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHCenter,
              Qt::AlignHCenter);
    EXPECT_TRUE(frame.Editor()->isReadOnly());
}

// A closing brace with no opener leaves the whole string as text, even the valid {B+} after it. An
// opener with no closer is kept as text from there on, while tags before it still work, so
// "{B+}a{b" shows a bold "a{b".
TEST(FrameRtf, UnmatchedBracesStayText) {
    struct Case {
        const char *markup, *shown;
        bool firstBold;
    };
    const Case cases[] = {{"a}b{B+}c", "a}b{B+}c", false},
                          {"{B+}a{b", "a{b", true},
                          {"x{B+", "x{B+", false},
                          {"{", "{", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markup);
        TFrameRtf frame;
        frame.FormatText(c.markup);
        const QTextDocument &doc = *frame.Editor()->document();
        EXPECT_EQ(doc.toPlainText(), c.shown);
        EXPECT_EQ(Bold(At(doc, 0)), c.firstBold);
    }
}

TEST(FrameRtf, RichTextRoundTripKeepsTextAndAttributes) {
    TFrameRtf frame;
    frame.FormatText(
        "Title {B+U+16CB}bold{B-U-C+CG} struck\n{C-I+AR}Сomputational error for this variable."
        "\n{I-CN12}tab\there \\ {brace}");
    const QByteArray rtf = frame.RichText();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // RTF writes characters outside its code page as a signed decimal number, here U+0421 as 1057,
    // followed by a substitute for readers without Unicode.
    EXPECT_TRUE(rtf.contains("\\u1057?"));  // the Cyrillic capital Es
    TFrameRtf loaded;
    ASSERT_TRUE(loaded.SetRichText(rtf));
    const QTextDocument &a = *frame.Editor()->document();
    const QTextDocument &b = *loaded.Editor()->document();
    // The texts must match before the loop, since one position is used to index both documents.
    ASSERT_EQ(b.toPlainText(), a.toPlainText());
    // characterCount includes the final paragraph separator, which toPlainText leaves out.
    // Stopping one short keeps at(i) in range.
    for (int i = 0; i < a.characterCount() - 1; ++i) {
        SCOPED_TRACE(i);
        const QTextCharFormat x = At(a, i), y = At(b, i);
        // A newline is a paragraph break with no character format of its own to compare here;
        // paragraph alignment is compared block by block afterwards.
        if (a.toPlainText().at(i) == '\n')
            continue;
        EXPECT_EQ(Family(y), Family(x));
        EXPECT_EQ(y.fontPointSize(), x.fontPointSize());
        EXPECT_EQ(Bold(y), Bold(x));
        EXPECT_EQ(y.fontItalic(), x.fontItalic());
        EXPECT_EQ(y.fontUnderline(), x.fontUnderline());
        EXPECT_EQ(y.fontStrikeOut(), x.fontStrikeOut());
        EXPECT_EQ(y.foreground().color(), x.foreground().color());
    }
    for (int n = 0; n < a.blockCount(); ++n)
        EXPECT_EQ(b.findBlockByNumber(n).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  a.findBlockByNumber(n).blockFormat().alignment() & Qt::AlignHorizontal_Mask)
            << n;
}

// The sample has features the viewer's own markup does not need. Font sizes are in half points, so
// \fs22 is 11 and \fs28 is 14. The colour table begins with an empty entry, which makes \cf1 red
// and \cf2 blue. Font, style, info and picture groups must leave no text behind, and \bin3 makes
// the next three bytes, "{}}", raw data that must not count as braces.
TEST(FrameRtf, RtfFromAWordProcessorLoadsAsText) {
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033"
        "{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}{\\f1\\froman Times New Roman;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "{\\*\\generator Riched20 10.0.19041}{\\stylesheet{\\s0 Normal;}}"
        "{\\info{\\title Hidden title}{\\author Somebody}}\\viewkind4\\uc1 \r\n"
        "\\pard\\sa200\\sl276\\slmult1\\qc\\f0\\fs22\\lang9 Caf\\'e9 {\\b bold}\\par\r\n"
        "\\pard\\f1\\fs28\\cf1\\i red \\i0\\cf2\\ul blue\\ulnone\\strike  x\\strike0"
        "\\u1057?\\par\r\n"
        "{\\pict\\wmetafile8 0123456789abcdef}\\bin3 {}}end\\par\r\n}\r\n";
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(rtf, doc));
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("Café bold\nred blue x\u0421\nend\n"));
    EXPECT_EQ(doc.findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHCenter,
              Qt::AlignHCenter);
    EXPECT_EQ(Family(At(doc, 0)), "Calibri");
    EXPECT_EQ(At(doc, 0).fontPointSize(), 11);
    EXPECT_FALSE(Bold(At(doc, 0)));
    EXPECT_TRUE(Bold(At(doc, 5)));
    EXPECT_FALSE(Bold(At(doc, 9)));  // the group's bold ended with it
    const QTextCharFormat red = At(doc, 10);
    EXPECT_EQ(Family(red), "Times New Roman");
    EXPECT_EQ(red.fontPointSize(), 14);
    EXPECT_TRUE(red.fontItalic());
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
    const QTextCharFormat blue = At(doc, 14);
    EXPECT_TRUE(blue.fontUnderline());
    EXPECT_EQ(blue.foreground().color(), QColor(0, 0, 255));
    // Position 19 is the "x": one space ends the \strike word, and the second is text at 18.
    EXPECT_TRUE(At(doc, 19).fontStrikeOut());

    // Input that does not start as RTF is refused. The call after it reuses the document and
    // expects just the new text, so a read replaces what was there.
    EXPECT_FALSE(ReadRtf("plain text", doc));
    EXPECT_TRUE(ReadRtf("{\\rtf1 cut {\\b short", doc));  // ends early: what was read stays
    EXPECT_EQ(doc.toPlainText(), "cut short");
}

// With the focus elsewhere, the first click just moves it to the editor. The second bolds the
// character at the caret and steps past it, leaving no selection, so repeated clicks would work
// along the text.
TEST(FrameRtf, BoldFirstFocusesThenBoldsTheCharacterAtTheCaret) {
    QWidget window;
    auto *other = new QToolButton(&window);
    auto *frame = new TFrameRtf(&window);
    frame->move(0, 30);
    window.resize(600, 600);
    window.show();
    window.activateWindow();
    // A widget has the keyboard focus only in an active window, so hasFocus could not be relied on
    // earlier.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    frame->SetToolsVisible(true);
    EXPECT_FALSE(frame->Editor()->isReadOnly());
    frame->FormatText("abc");
    other->setFocus();
    frame->BoldButtonClick();
    EXPECT_TRUE(frame->Editor()->hasFocus());
    EXPECT_FALSE(Bold(At(*frame->Editor()->document(), 0)));
    frame->BoldButtonClick();
    EXPECT_TRUE(Bold(At(*frame->Editor()->document(), 0)));
    EXPECT_FALSE(Bold(At(*frame->Editor()->document(), 1)));
    EXPECT_EQ(frame->Editor()->textCursor().position(), 1);
    EXPECT_FALSE(frame->Editor()->textCursor().hasSelection());
}

TEST(FrameRtf, FilesAndChanges) {
    QTemporaryDir dir;
    TFrameRtf frame;
    int changes = 0;
    frame.changeCallback = [&] { ++changes; };
    frame.FormatText("{B+}Report");
    EXPECT_EQ(changes, 0);  // formatting is not an edit
    frame.SetToolsVisible(true);
    // The cursor starts at the beginning of the document, so the "x" lands before "Report".
    frame.Editor()->textCursor().insertText("x");
    // One insertion may be reported more than once, so the exact number is left open.
    EXPECT_GT(changes, 0);
    // A name without an extension is saved with .rtf added.
    ASSERT_TRUE(frame.SaveToFile(dir.filePath("report")));
    EXPECT_TRUE(QFile::exists(dir.filePath("report.rtf")));
    TFrameRtf loaded;
    ASSERT_TRUE(loaded.LoadFromFile(dir.filePath("report.rtf")));
    EXPECT_EQ(loaded.Editor()->toPlainText(), "xReport");
    EXPECT_FALSE(loaded.LoadFromFile(dir.filePath("missing.rtf")));
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just text");
    text.close();
    // A file that is not RTF is loaded as plain text, not refused.
    ASSERT_TRUE(loaded.LoadFromFile(dir.filePath("notes.txt")));
    EXPECT_EQ(loaded.Editor()->toPlainText(), "just text");
}

// Follows a bullet from the tool button through saved RTF into a second frame, then from a word
// processor's older \pn form, and finally off again through the same button.
TEST(FrameRtf, BulletsTravelThroughRtf) {
    TFrameRtf frame;
    frame.FormatText("one\ntwo\nthree");
    frame.SetToolsVisible(true);
    QTextCursor caret(frame.Editor()->document()->findBlockByNumber(1));
    frame.Editor()->setTextCursor(caret);
    auto *bullets = frame.findChild<QToolButton *>("BulletsButton");
    bullets->click();
    ASSERT_NE(frame.Editor()->document()->findBlockByNumber(1).textList(), nullptr);

    // Gives one mark per paragraph, "*" for a member of a list and "-" for others, so "-*-" means
    // just the middle one has a bullet.
    const auto bulleted = [](const QTextDocument &doc) {
        QString marks;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            marks += b.textList() != nullptr ? '*' : '-';
        return marks;
    };
    TFrameRtf loaded;
    ASSERT_TRUE(loaded.SetRichText(frame.RichText()));
    EXPECT_EQ(loaded.Editor()->toPlainText(), "one\ntwo\nthree");
    EXPECT_EQ(bulleted(*loaded.Editor()->document()), "-*-");

    // A word processor names the bullet once; it holds until \pard.
    QTextDocument doc;
    // The \pntext groups hold a ready-made bullet for readers that know no lists, and must not
    // show up as text. The second paragraph has no \pn group of its own but stays bulleted,
    // because \pard has not come yet.
    ASSERT_TRUE(ReadRtf("{\\rtf1 {\\pntext\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0"
                        "{\\pntxtb\\'B7}}\\fi-360\\li360 a\\par {\\pntext\\'B7\\tab}b\\par"
                        "\\pard c\\par}",
                        doc));
    EXPECT_EQ(doc.toPlainText(), "a\nb\nc\n");
    // There are four marks for three lines, because the last \par opens an empty paragraph.
    EXPECT_EQ(bulleted(doc), "**--");

    // The button shows the caret's paragraph, and takes the bullet off again.
    frame.Editor()->setTextCursor(QTextCursor(frame.Editor()->document()->findBlockByNumber(0)));
    EXPECT_FALSE(bullets->isChecked());
    frame.Editor()->setTextCursor(QTextCursor(frame.Editor()->document()->findBlockByNumber(1)));
    EXPECT_TRUE(bullets->isChecked());
    bullets->click();
    EXPECT_EQ(bulleted(*frame.Editor()->document()), "---");
}

// Saved and read, the report saves to the same RTF: paragraph marks keep the
// format of the paragraph they open (a bullet list before them included), and
// control characters survive the first save.
TEST(FrameRtf, SaveAndReadIsAFixedPoint) {
    const struct {
        const char *name;
        const char *markup;
        int bulleted;  // the paragraph given a bullet, -1 none
    } cases[] = {
        {"sizes change at line ends", "Title {CB16}big\n{CN10}small\nlast", -1},
        {"a bullet list before a paragraph", "one\n{CB14}two\n{CN9}three", 1},
        {"control characters", "a\x01b\x1f c\x0b d\te", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFrameRtf frame;
        frame.FormatText(c.markup);
        if (c.bulleted >= 0) {
            frame.SetToolsVisible(true);
            frame.Editor()->setTextCursor(QTextCursor(frame.Editor()->document()->findBlockByNumber(c.bulleted)));
            frame.findChild<QToolButton *>("BulletsButton")->click();
        }
        const QByteArray first = frame.RichText();
        TFrameRtf loaded;
        ASSERT_TRUE(loaded.SetRichText(first));
        EXPECT_EQ(loaded.Editor()->toPlainText(), frame.Editor()->toPlainText());
        // Comparing the bytes of the second save catches attributes that the text comparison
        // cannot see.
        EXPECT_EQ(loaded.RichText(), first);
    }
}

// Runs each button through cancel and success, and Open through failure too. The dialogs are
// created before the frame and so outlive it.
TEST(FrameRtf, PrintOpenAndSaveGoThroughTheirDialogs) {
    QTemporaryDir dir;
    testing::RecordingDialogs boxes;
    testing::ScriptedCommonDialogs dialogs;
    TFrameRtf frame;
    frame.FormatText("{B+}Report");
    frame.SetToolsVisible(true);

    // Printing to a file stands in for the printer the dialog chose.
    const QString pdf = dir.filePath("report.pdf");
    // No printer step is set yet, so the scripted dialog answers false, as a cancel does.
    frame.PrintButtonClick();
    EXPECT_EQ(dialogs.printersAsked, 1);
    EXPECT_FALSE(QFile::exists(pdf)) << "cancelled: nothing printed";
    dialogs.setUpPrinter = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    frame.PrintButtonClick();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(4) == "%PDF");

    // Each file dialog takes the next name: the save gets "saved", the first open "saved.rtf" and
    // the second the missing file. The third open finds the list empty, which counts as a cancel.
    dialogs.fileNames << dir.filePath("saved") << dir.filePath("saved.rtf")
                      << dir.filePath("missing.rtf");
    frame.SaveButtonClick();
    ASSERT_TRUE(QFile::exists(dir.filePath("saved.rtf")));
    TFrameRtf other;
    other.OpenButtonClick();
    EXPECT_EQ(other.Editor()->toPlainText(), "Report");
    EXPECT_TRUE(boxes.shown.empty());
    other.OpenButtonClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Error loading from file.");
    EXPECT_EQ(boxes.shown[0].caption, "");
    // A failed load must leave the text already in the editor untouched.
    EXPECT_EQ(other.Editor()->toPlainText(), "Report");
    other.OpenButtonClick();  // cancelled
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// A report saved by its button and cut early or in its last buffer keeps the
// earlier file and says so.
TEST(FrameRtf, ACutReportKeepsTheEarlierFile) {
    QTemporaryDir dir;
    testing::RecordingDialogs boxes;
    testing::ScriptedCommonDialogs dialogs;
    TFrameRtf frame;
    frame.FormatText("{B+}Report");
    frame.SetToolsVisible(true);
    // Saves once under the given name and reports success when no new message box appeared, since
    // the button itself returns nothing.
    const auto save = [&](const QString &file) {
        const std::size_t before = boxes.shown.size();
        dialogs.fileNames << file;
        frame.SaveButtonClick();
        return boxes.shown.size() == before;
    };
    testing::ExpectCutSavesKeepTheEarlierFile(dir.path(), save, [&] { return boxes.shown.size(); });
    // Calling back() on an empty list is undefined, so the test stops here if no box was shown.
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text,
              "Error saving to file \"" + dir.filePath("earlier.txt").toStdString() + "\": File too large.");
}

}  // namespace
}  // namespace viewer

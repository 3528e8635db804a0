/*
 * Turns a QTextDocument into RTF bytes and RTF bytes back into a QTextDocument. WriteRtf walks the
 * blocks once, collecting fonts and colours while it builds the body, then puts their tables in
 * front. For reading, Read scans the bytes and keeps a stack of groups for the braces, ControlWord
 * splits off control words and Apply acts on them. Characters gather in pending until Flush
 * inserts them with the top group's format, so a change of formatting or paragraph has to flush
 * first.
 */
#include "viewer/ui/frames/RtfText.h"

#include <QColor>
#include <QMap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace viewer {

namespace {

// ---- Writing ----

int IndexOf(QStringList &list, const QString &item) {
    // The place in the list becomes the font's number in the file. With "Arial" held, "Courier" is
    // added and gets 1, while another "Arial" still gets 0.
    const qsizetype at = list.indexOf(item);
    if (at >= 0)
        return int(at);
    list.append(item);
    return int(list.size() - 1);
}

void AppendEscaped(QByteArray &out, const QString &text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The space ends the control word; without it a following letter would become part of
            // the word.
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else {
            // Signed 16 bits, with "?" for readers that cannot show it; control
            // characters too, so that none is lost.
            out += "\\u" + QByteArray::number(int(std::int16_t(u))) + '?';
        }
    }
}

// Writes the whole character state for a run, off codes included, so that no run depends on the
// one before it.
QByteArray CharFormatCodes(const QTextCharFormat &f, QStringList &fonts, QList<QColor> &colors) {
    QByteArray codes;
    const QString family = f.fontFamilies().toStringList().value(0);
    codes += "\\f" + QByteArray::number(IndexOf(fonts, family.isEmpty() ? "Arial" : family));
    const double points = f.fontPointSize() > 0 ? f.fontPointSize() : 10;
    // \fs counts half points: 10.5 points give \fs21, which the reader halves again.
    codes += "\\fs" + QByteArray::number(int(std::lround(points * 2)));
    codes += f.fontWeight() >= QFont::DemiBold ? "\\b" : "\\b0";
    codes += f.fontItalic() ? "\\i" : "\\i0";
    codes += f.fontUnderline() ? "\\ul" : "\\ulnone";
    codes += f.fontStrikeOut() ? "\\strike" : "\\strike0";
    const QColor color = f.foreground().style() == Qt::NoBrush ? QColor(Qt::black)
                                                                : f.foreground().color();
    qsizetype at = colors.indexOf(color);
    if (at < 0) {
        colors.append(color);
        at = colors.size() - 1;
    }
    // Numbers start at 1 because WriteRtf opens the colour table with an empty entry 0. The space
    // closes the last code so that text can follow.
    codes += "\\cf" + QByteArray::number(int(at) + 1) + ' ';
    return codes;
}

// ---- Reading ----

struct CharState {
    QString family;
    double points = 12;
    bool bold = false, italic = false, underline = false, strike = false;
    int color = 0;
    int skipAfterUnicode = 1;
};

enum class Destination { Text, FontTable, ColorTable, Skip };

// What braces save and restore: '{' pushes a copy of the top group and '}' drops it, which brings
// back the earlier formatting and destination.
struct Group {
    CharState chars;
    Destination destination = Destination::Text;
};

// Words whose group is dropped; groups nested inside inherit Skip through the copy.
bool IsSkippedDestination(const QByteArray &word) {
    static const char *const names[] = {
        "stylesheet", "info",      "pict",        "header",       "footer",    "headerl",
        "headerr",    "headerf",   "footerl",     "footerr",      "footerf",   "footnote",
        "object",     "listtable", "listoverridetable", "rsidtbl", "generator", "themedata",
        "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "fldinst", "template",
        "filetbl",    "revtbl",    "pgdsctbl",    "bkmkstart",    "bkmkend",   "field",
        "pntext"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char *n) { return word == n; });
}

class RtfReader {
  public:
    RtfReader(const QByteArray &rtf, QTextDocument &document)
        : in(rtf), doc(document), cursor(&document) {}

    bool Read() {
        // Tested before the document is cleared, so input that is not RTF leaves it untouched.
        if (!in.trimmed().startsWith("{\\rtf"))
            return false;
        doc.clear();
        cursor = QTextCursor(&doc);
        // A base group lies below the outermost brace, so there is a top group before the first
        // '{'. A surplus '}' empties the stack and ends the loop.
        stack.push_back(Group{});
        QTextBlockFormat block;
        cursor.setBlockFormat(block);
        while (pos < in.size() && !stack.empty()) {
            const char c = in.at(pos);
            if (c == '{') {
                ++pos;
                stack.push_back(stack.back());
                if (stack.back().destination == Destination::FontTable)
                    fontName.clear();
            } else if (c == '}') {
                ++pos;
                // Has to come before the pop, while the format of the closing group is still on
                // top.
                Flush();
                if (stack.back().destination == Destination::FontTable && fontNumber >= 0)
                    StoreFont();
                stack.pop_back();
            } else if (c == '\\') {
                ++pos;
                ControlWord();
            } else if (c == '\r' || c == '\n') {
                ++pos;
            } else {
                ++pos;
                Character(QChar(QLatin1Char(c)));
            }
        }
        Flush();
        return true;
    }

  private:
    Group &Top() { return stack.back(); }

    void Character(QChar c) {
        switch (Top().destination) {
        case Destination::Text: pending += c; break;
        case Destination::FontTable:
            if (c == ';')
                StoreFont();
            else
                fontName += c;
            break;
        case Destination::ColorTable:
            // Only ';' matters here, as it ends an entry. The first ';' in "{\colortbl ;" follows
            // no colour word and stores black as entry 0, so the first real colour lands at 1.
            if (c == ';') {
                colors.append(colorSet ? QColor(red, green, blue) : QColor(Qt::black));
                red = green = blue = 0;
                colorSet = false;
            }
            break;
        case Destination::Skip: break;
        }
    }

    // Runs at ';' and again at a closing brace if an entry is still open. Setting fontNumber back
    // to -1 keeps that second call from overwriting the name with an empty one.
    void StoreFont() {
        if (fontNumber >= 0)
            fonts[fontNumber] = fontName.trimmed();
        fontName.clear();
        fontNumber = -1;
    }

    // Reads the top group, so the stack must not be empty; Flush checks this first.
    QTextCharFormat Format() const {
        const CharState &s = stack.back().chars;
        QTextCharFormat f;
        f.setFontFamilies({s.family.isEmpty() ? QString("Arial") : s.family});
        f.setFontPointSize(s.points);
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strike);
        // Entry 0 of the table is the automatic colour, black here.
        f.setForeground(s.color > 0 && s.color < colors.size() ? colors.at(s.color)
                                                               : QColor(Qt::black));
        return f;
    }

    // Text of the current run goes into the document with the run's format.
    void Flush() {
        if (pending.isEmpty() || stack.empty())
            return;
        cursor.insertText(pending, Format());
        pending.clear();
    }

    // Paragraph properties, bullets too, hold until \pard.
    void Paragraph() {
        Flush();
        // Fetched before insertBlock moves the cursor. The new block's fresh format belongs to no
        // list, so the block is added below.
        QTextList *list = cursor.block().textList();
        QTextBlockFormat block;
        block.setAlignment(alignment);
        cursor.insertBlock(block, Format());
        if (list != nullptr)
            list->add(cursor.block());
    }

    void ResetParagraph() {
        Flush();
        const QTextBlock block = cursor.block();
        if (QTextList *list = block.textList()) {
            list->remove(block);
            // Read after the removal so that the copy no longer ties the block to the list.
            // Setting it back with indent 0 clears the indent left over from the list.
            QTextBlockFormat format = cursor.blockFormat();
            format.setIndent(0);
            cursor.setBlockFormat(format);
        }
        SetAlignment(Qt::AlignLeft);
    }

    // A bulleted paragraph joins the list of the paragraph before it.
    void SetBullet() {
        Flush();
        const QTextBlock block = cursor.block();
        if (block.textList() != nullptr)
            return;
        // For a list from WriteRtf, \par puts the second item into the list, \pard takes it out
        // and this step lets it rejoin its predecessor. The items thus stay one list.
        QTextList *previous = block.previous().isValid() ? block.previous().textList() : nullptr;
        if (previous != nullptr)
            previous->add(block);
        else
            cursor.createList(QTextListFormat::ListDisc);
    }

    // Changes the current block and keeps the value for blocks that Paragraph opens later.
    void SetAlignment(Qt::Alignment a) {
        Flush();
        alignment = a;
        QTextBlockFormat block = cursor.blockFormat();
        block.setAlignment(a);
        cursor.setBlockFormat(block);
    }

    // Starts with pos just after the backslash and moves it past the control, its number and one
    // delimiting space. Apply can move it further.
    void ControlWord() {
        if (pos >= in.size())
            return;
        const char c = in.at(pos);
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos;
            if (c == '\'' && pos + 1 < in.size()) {
                bool ok = false;
                // Two hex digits: \'41 gives 65, the letter A. A pair that is not hex is passed
                // over.
                const int code = in.mid(pos, 2).toInt(&ok, 16);
                pos += 2;
                if (ok)
                    Character(QChar(QLatin1Char(char(code))));
            } else if (c == '*') {
                // Marks only the top group, so its closing brace ends the skipping.
                Top().destination = Destination::Skip;
            } else if (c == '~') {
                Character(QChar(0xA0));
            } else if (c == '\\' || c == '{' || c == '}') {
                Character(QChar(QLatin1Char(c)));
            } else if (c == '\r' || c == '\n') {
                // A backslash before a line end acts as \par. With CR LF the CR opens the
                // paragraph and Read passes over the LF.
                if (Top().destination == Destination::Text)
                    Paragraph();
            }
            return;
        }
        const qsizetype start = pos;
        while (pos < in.size() && std::isalpha(static_cast<unsigned char>(in.at(pos))))
            ++pos;
        const QByteArray word = in.mid(start, pos - start);
        bool hasNumber = false;
        int number = 0;
        const qsizetype numberStart = pos;
        if (pos < in.size() && (in.at(pos) == '-' || std::isdigit(static_cast<unsigned char>(in.at(pos))))) {
            ++pos;
            while (pos < in.size() && std::isdigit(static_cast<unsigned char>(in.at(pos))))
                ++pos;
            number = in.mid(numberStart, pos - numberStart).left(10).toInt(&hasNumber);
        }
        // Just one space belongs to the control word; a second one is text.
        if (pos < in.size() && in.at(pos) == ' ')
            ++pos;
        Apply(word, hasNumber, number);
    }

    void Apply(const QByteArray &word, bool hasNumber, int n) {
        Group &g = Top();
        CharState &s = g.chars;
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasNumber || n != 0;
        // Stands before the Skip test because a skipped picture may hold raw bytes, and a brace
        // among them would upset the group stack.
        if (word == "bin") {
            pos += std::max(n, 0);  // binary data is never text
            return;
        }
        // Bullet numbering is told inside a starred group that is skipped otherwise.
        if (word == "pnlvlblt") {
            SetBullet();
            return;
        }
        if (g.destination == Destination::Skip)
            return;
        // Font names travel as \u codes too.
        if (word == "u") {
            // Undoes the signed form: -3913 becomes 61623, which is U+F0B7.
            Character(QChar(char16_t(std::uint16_t(std::int16_t(n)))));
            // Skip the fallback characters that follow.
            for (int k = 0; k < s.skipAfterUnicode && pos < in.size(); ++k) {
                if (in.at(pos) == '\\' && pos + 1 < in.size() && in.at(pos + 1) == '\'')
                    pos += 4;
                else if (in.at(pos) == '{' || in.at(pos) == '}')
                    break;
                else
                    ++pos;
            }
            return;
        }
        if (word == "fonttbl") {
            g.destination = Destination::FontTable;
            return;
        }
        if (word == "colortbl") {
            g.destination = Destination::ColorTable;
            return;
        }
        if (IsSkippedDestination(word)) {
            g.destination = Destination::Skip;
            return;
        }
        // Inside the table \f opens an entry instead of choosing a font; other words, such as
        // \fnil, are ignored.
        if (g.destination == Destination::FontTable) {
            if (word == "f")
                fontNumber = n;
            return;
        }
        if (g.destination == Destination::ColorTable) {
            colorSet = true;
            if (word == "red")
                red = std::clamp(n, 0, 255);
            else if (word == "green")
                green = std::clamp(n, 0, 255);
            else if (word == "blue")
                blue = std::clamp(n, 0, 255);
            return;
        }
        if (word == "par") {
            Paragraph();
            return;
        }
        if (word == "line") {
            Character(QChar::LineSeparator);
            return;
        }
        if (word == "tab") {
            Character('\t');
            return;
        }
        if (word == "uc") {
            s.skipAfterUnicode = std::max(n, 0);
            return;
        }
        if (word == "pard") {
            ResetParagraph();
            return;
        }
        // Justified text is read as left-aligned.
        if (word == "ql" || word == "qj") {
            SetAlignment(Qt::AlignLeft);
            return;
        }
        if (word == "qc") {
            SetAlignment(Qt::AlignHCenter);
            return;
        }
        if (word == "qr") {
            SetAlignment(Qt::AlignRight);
            return;
        }
        // Character formatting: flush the run before the change.
        static const char *const charWords[] = {"plain", "f", "fs", "b", "i", "ul", "ulnone",
                                                "strike", "cf"};
        if (std::none_of(std::begin(charWords), std::end(charWords),
                         [&](const char *w) { return word == w; }))
            return;  // unknown control words are skipped
        // In "ab\b cd" this inserts "ab" with the old format; "cd" gathers afterwards and becomes
        // bold.
        Flush();
        if (word == "plain") {
            // \plain resets the look of the text, but the fallback count steers the parsing and
            // has to survive.
            const int skip = s.skipAfterUnicode;
            s = CharState{};
            s.skipAfterUnicode = skip;
        } else if (word == "f") {
            // An unknown number gives an empty family, which Format turns into Arial.
            s.family = fonts.value(n);
        } else if (word == "fs") {
            if (n > 0)
                s.points = n / 2.0;
        } else if (word == "b") {
            s.bold = on;
        } else if (word == "i") {
            s.italic = on;
        } else if (word == "ul") {
            s.underline = on;
        } else if (word == "ulnone") {
            s.underline = false;
        } else if (word == "strike") {
            s.strike = on;
        } else if (word == "cf") {
            s.color = n;
        }
    }

    // Refers to the caller's bytes, which must outlive the reader.
    const QByteArray &in;
    QTextDocument &doc;
    QTextCursor cursor;
    qsizetype pos = 0;
    std::vector<Group> stack;
    QString pending;
    QMap<int, QString> fonts;
    QString fontName;
    // -1 while no font entry is open.
    int fontNumber = -1;
    QList<QColor> colors;
    int red = 0, green = 0, blue = 0;
    bool colorSet = false;
    Qt::Alignment alignment = Qt::AlignLeft;
};

}  // namespace

QByteArray WriteRtf(const QTextDocument &document) {
    QStringList fonts;
    QList<QColor> colors;
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment a = block.blockFormat().alignment();
        body += "\\pard";
        body += a & Qt::AlignHCenter ? "\\qc" : a & Qt::AlignRight ? "\\qr" : "\\ql";
        // Bullets as word processors write them, with the bullet as text for
        // readers without numbering.
        if (block.textList() != nullptr)
            body += "{\\pntext\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'B7}}"
                    "\\fi-200\\li200";
        // Ends the last control word, so the reader swallows it instead of taking it as text.
        body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            body += CharFormatCodes(fragment.charFormat(), fonts, colors);
            AppendEscaped(body, fragment.text());
        }
        // The codes before a paragraph mark give the next paragraph's own format
        // (what typing into it starts with), as the reader takes them.
        if (block.next().isValid()) {
            body += CharFormatCodes(block.next().charFormat(), fonts, colors);
            body += "\\par\r\n";
        }
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    // The list order must stay as collected, since the body already refers to these numbers.
    for (int i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil ";
        AppendEscaped(out, fonts.at(i));
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (const QColor &c : colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
               "\\blue" + QByteArray::number(c.blue()) + ';';
    out += "}\r\n" + body + "}\r\n";
    return out;
}

// Uses a fresh reader for each call because Read does not reset its position or tables. Input that
// breaks off early still returns true, with the text read so far in the document.
bool ReadRtf(const QByteArray &rtf, QTextDocument &document) {
    RtfReader reader(rtf, document);
    return reader.Read();
}

}  // namespace viewer

/*
 * Draws one line of text whose style is switched by codes in braces. DrawAttributedLine cuts the
 * text into plain runs and codes, and ApplyCode changes the one font that the following runs are
 * drawn with. A style therefore lasts until a later code turns it off or the line ends; the next
 * call starts from the application font again.
 */
#include "viewer/ui/DrTxtAttr.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace viewer {

namespace {

void ApplyCode(QFont &font, const QString &code) {
    // The minus codes are tested after the plus codes, so "B+B-" in one pair of braces ends with
    // bold off. A style the code does not mention keeps its state.
    if (code.contains("B+"))
        font.setBold(true);
    if (code.contains("B-"))
        font.setBold(false);
    if (code.contains("I+"))
        font.setItalic(true);
    if (code.contains("I-"))
        font.setItalic(false);
    if (code.contains("U+"))
        font.setUnderline(true);
    if (code.contains("U-"))
        font.setUnderline(false);
    if (code.contains("C+"))
        font.setStrikeOut(true);
    if (code.contains("C-"))
        font.setStrikeOut(false);
}

}  // namespace

int DrawAttributedLine(QPainter &painter, const QRect &box, const QString &text) {
    painter.fillRect(box, QApplication::palette().color(QPalette::Button));
    QFont font = QApplication::font();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    painter.setPen(Qt::black);
    int x = box.left();
    qsizetype at = 0;
    auto drawText = [&](const QString &part) {
        if (part.isEmpty())
            return;
        painter.setFont(font);
        const int width = QFontMetrics(font).horizontalAdvance(part);
        // The rectangle is one pixel wider than the measured run, but x moves on by the measured
        // width alone, so runs join without a gap.
        painter.drawText(QRect(x, box.top(), width + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         part);
        x += width;
    };
    while (at < text.size()) {
        const qsizetype open = text.indexOf('{', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf('}', open);
        if (close < 0) {
            drawText(text.mid(at));
            break;
        }
        drawText(text.mid(at, open - at));
        const QString code = text.mid(open + 1, close - open - 1);
        ApplyCode(font, code);
        // No separator is drawn before the first text. With x at 100 the white line falls at 108
        // and the grey one at 111, and the text goes on at 119.
        if (code.contains('S') && x > box.left()) {
            x += 8;
            painter.setPen(Qt::white);
            painter.drawLine(x, box.top(), x, box.bottom());
            x += 3;
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.drawLine(x, box.top(), x, box.bottom());
            painter.setPen(Qt::black);
            x += 8;
        }
        at = close + 1;
    }
    return x;
}

}  // namespace viewer

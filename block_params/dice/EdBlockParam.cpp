/*
 * Edits a block parameter text as plain lines: a display splits the text at "|" into the memo, and
 * reading it back joins the lines again. Typing reaches the edit count through the memo's
 * textChanged signal, while a display blocks that signal and counts by hand. The panel size is
 * fixed at construction from the font and reported when the mode is set.
 */
#include "block_params/dice/EdBlockParam.h"

#include "foundation/Utils.h"

#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace blockpeek {

namespace {

// The panel's size in the original design, in pixels of a 13-pixel-high font.
const QSize MemoDesignSize(280, 202);
constexpr double DesignFontHeight = 13;

// An empty line is blank too, as are control characters below 32.
bool IsBlank(const QString &line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace() || c.unicode() < 32; });
}

}  // namespace

TFormBlockParam::TFormBlockParam() {
    setObjectName("FormBlockParam");
    panelMemo = new QWidget(this);
    panelMemo->setObjectName("PanelMemo");
    memoParam = new QPlainTextEdit(panelMemo);
    memoParam->setObjectName("MemoParam");
    memoParam->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoParam->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoParam->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(panelMemo);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memoParam);

    // A font 26 pixels high doubles the panel to 560 by 404; a font under 13 keeps the design
    // size.
    const double scale = std::max(1.0, fontMetrics().height() / DesignFontHeight);
    memoSize = QSize(int(std::lround(MemoDesignSize.width() * scale)), int(std::lround(MemoDesignSize.height() * scale)));
    panelMemo->resize(memoSize);
    resize(memoSize);
    connect(memoParam, &QPlainTextEdit::textChanged, this, [this] { CountEdit(); });
}

bool TFormBlockParam::SetBlockOrBoundsMode(int, int &width, int &height) {
    panelMemo->move(0, 0);
    panelMemo->resize(memoSize);
    width = memoSize.width();
    height = memoSize.height();
    return true;
}

void TFormBlockParam::DisplayParam(const QString &text) {
    // Emptying a filled edit and every line added count as edits, as typing would.
    const QSignalBlocker quiet(memoParam);
    // Loading three pieces into a filled edit counts 4: one for the clearing and one for each
    // line.
    if (!memoParam->document()->isEmpty()) {
        memoParam->clear();
        CountEdit();
    }
    int position = 0;
    QString line;
    QStringList lines;
    while (NextToken(position, text, u'|', line))
        lines.append(line);
    if (!lines.isEmpty())
        memoParam->setPlainText(lines.join(u'\n'));
    for (qsizetype i = 0; i < lines.size(); ++i)
        CountEdit();
}

QString TFormBlockParam::GetParam() const {
    // Blank lines inside the text survive: the lines "a", "", "b", " " give "a||b".
    QStringList lines = memoParam->toPlainText().split(u'\n');
    while (!lines.isEmpty() && IsBlank(lines.last()))
        lines.removeLast();
    return lines.join(u'|');
}

void TFormBlockParam::Enable(bool flag) {
    memoParam->setEnabled(flag);
    QPalette palette = memoParam->palette();
    palette.setColor(QPalette::Base, style()->standardPalette().color(flag ? QPalette::Base : QPalette::Button));
    memoParam->setPalette(palette);
    // Runs with signals on, so emptying a filled edit counts as an edit; enabling again does not
    // bring the lines back.
    if (!flag)
        memoParam->clear();
}

}  // namespace blockpeek

/*
 * Shows a small modal editor for a piece of text and hands the result back in a normalised form.
 * EditNotes builds the dialog, runs it and copies the text out only when Saved() holds. The Save
 * button, the Close button and the user's own close end in done(), which settles whether to save
 * and stores the window size. The flags typing, modified and saving carry the state between these
 * steps.
 */
#include "geometry/editor/EdText.h"

#include "foundation/CentWnd.h"
#include "foundation/FDialogs.h"
#include "foundation/Scale.h"
#include "platform/IniFile.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("Notes");
constexpr const char *Section = "Notes";

QString RightTrimmed(const QString &line) {
    qsizetype n = line.size();
    while (n > 0 && line[n - 1].isSpace()) --n;
    return line.left(n);
}

}  // namespace

QString NotesTextFromLines(const QStringList &lines) {
    // Scans back from the end, so blank lines between texts stay. The lines "a  ", "", "b", " "
    // give last = 3 and the result "a", " ", "b" joined by line feeds; blank lines alone give an
    // empty string.
    qsizetype last = lines.size();
    while (last > 0 && lines[last - 1].trimmed().isEmpty()) --last;
    QStringList kept;
    for (qsizetype i = 0; i < last; ++i) {
        const QString line = RightTrimmed(lines[i]);
        kept << (line.isEmpty() ? QStringLiteral(" ") : line);
    }
    return kept.join(u'\n');
}

TFormEdComment::TFormEdComment(QWidget *owner, const QString &text, platform::IniFile *settings)
    : QDialog(owner), settings(settings) {
    setObjectName(QStringLiteral("FormEdComment"));
    setWindowTitle(Caption);
    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo"));
    QFont font = memo->font();
    font.setPointSize(10);
    memo->setFont(font);
    memo->setPlainText(text);
    memo->moveCursor(QTextCursor::Start);
    memo->installEventFilter(this);
    connect(memo, &QPlainTextEdit::textChanged, this, [this] {
        // Changes count only from the first show on, when typing is set. The flag modified is not
        // reset, so typing a letter and deleting it again still leaves the text changed.
        if (!typing || modified) return;
        modified = true;
        buttonSave->setEnabled(true);
    });

    auto *buttons = new QDialogButtonBox(this);
    buttonSave = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttonSave->setObjectName(QStringLiteral("BitBtnSave"));
    buttonSave->setDefault(true);
    buttonSave->setEnabled(false);
    QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BitBtnClose"));
    connect(buttonSave, &QPushButton::clicked, this, [this] {
        saving = true;
        done(QDialog::Accepted);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memo);
    layout->addWidget(buttons);
    resize(480, 320);
    if (settings) {
        // A missing key reads as 0, and then the default of 480 by 320 stays. The key names must
        // match those written in done().
        const int w = settings->ReadInteger(Section, "X-szie", 0), h = settings->ReadInteger(Section, "Y-szie", 0);
        if (w > 0 && h > 0) resize(w, h);
    }
    FitFormToScreen(this);
}

QString TFormEdComment::Text() const {
    QStringList lines;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
    return NotesTextFromLines(lines);
}

void TFormEdComment::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!firstShow) return;
    firstShow = false;
    CenterWindow(parentWidget(), this);
    typing = true;
    memo->setFocus();
}

bool TFormEdComment::eventFilter(QObject *watched, QEvent *event) {
    // An apostrophe would end the comment's string in the drawing's section.
    if (watched == memo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->text() == QStringLiteral("'")) {
        // Goes through the normal insert, so it replaces a selection and fires textChanged like
        // typed text; returning true keeps the apostrophe from the memo.
        memo->insertPlainText(QStringLiteral("\""));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormEdComment::done(int result) {
    if (result != QDialog::Accepted) saving = false;
    if (modified && !saving) {
        // Yes saves and closes, No closes without saving; any other answer returns before
        // QDialog::done, so the dialog stays open and the size is not stored.
        switch (YesNoCancelBox(this, QStringLiteral("Text modified. Save ?"), Caption)) {
        case MrYes:
            saving = true;
            break;
        case MrNo:
            break;
        default:
            return;
        }
    }
    if (settings) {
        settings->WriteInteger(Section, "X-szie", width());
        settings->WriteInteger(Section, "Y-szie", height());
    }
    QDialog::done(saving ? QDialog::Accepted : QDialog::Rejected);
}

bool EditNotes(QWidget *owner, QString &text, platform::IniFile *settings) {
    TFormEdComment form(owner, text, settings);
    form.exec();
    if (!form.Saved()) return false;
    text = form.Text();
    return true;
}

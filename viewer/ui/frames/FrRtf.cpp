/*
 * Provides a rich text editor with a tool panel above it. Text enters through FormatText, which
 * turns a report with codes in braces into formatted text, through SetRichText, or from a file; it
 * leaves as RTF, to a file or to a printer. The tool handlers change the document at the caret,
 * mostly through ChangeAttributes, and EditorSelectionChange works the other way, setting buttons
 * and lists from the format at the caret. Two flags keep these paths apart: formatting silences
 * the change callback and the tool refresh while code fills the editor, and updating makes tool
 * handlers return while the tools are being set.
 */
#include "viewer/ui/frames/FrRtf.h"

#include "foundation/ColorType.h"
#include "platform/SafeFile.h"
#include "viewer/model/ClrUtils.h"
#include "viewer/model/DifClrs.h"
#include "viewer/model/TxtUtils.h"
#include "viewer/ui/frames/CommonDialogs.h"
#include "viewer/ui/frames/FDialogs.h"
#include "viewer/ui/frames/ReportGlyphs.h"
#include "viewer/ui/frames/RtfText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace viewer {

namespace {

// Init fills the size list in this order and EditorSelectionChange uses an index into this array
// as the list's index, so the two must stay in step. The same holds for the colours below.
const int FontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 30, 34, 36, 40, 44, 50};
// Black, maroon, green, olive, navy, purple, teal, red, lime, yellow, blue,
// fuchsia, aqua: the colours of the markup's two-letter codes.
const TColor OfferedColors[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                0x800080, 0x808000, 0x0000FF, 0x00FF00, 0x00FFFF,
                                0xFF0000, 0xFF00FF, 0xFFFF00};
const char *const FileFilter = "Rich Text Files (*.RTF);;Text Files (*.TXT)";

// The format of text that stands before the first code of a report, and the typing format after
// Init.
QTextCharFormat DefaultFormat() {
    QTextCharFormat f;
    f.setFontFamilies({QString("Arial")});
    f.setFontPointSize(10);
    f.setFontWeight(QFont::Normal);
    f.setFontItalic(false);
    f.setFontUnderline(false);
    f.setFontStrikeOut(false);
    f.setForeground(QColor(Qt::black));
    return f;
}

Qt::Alignment ToQtAlignment(int alignment) {
    return alignment == AlignRight ? Qt::AlignRight : alignment == AlignCenter ? Qt::AlignHCenter
                                                                               : Qt::AlignLeft;
}

// Paints a colour item: navy behind the selected one, the colour inset by 4
// and 2 pixels, outlined white when selected, black otherwise.
class ColorItemDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const bool enabled = option.state & QStyle::State_Enabled;
        p->fillRect(option.rect, selected ? QColor(0, 0, 0x80) : QColor(Qt::white));
        const QRect inner = option.rect.adjusted(4, 2, -4, -2);
        // The item's text is the colour as a decimal number, the form in which Init adds it.
        const TColor c = TColor(index.data().toString().toInt());
        p->fillRect(inner, enabled ? ToQColor(c) : QColor(Qt::white));
        p->setPen(selected ? Qt::white : Qt::black);
        // A one-pixel outline covers one column and one row more than its rectangle, so the
        // rectangle is shrunk by one to keep the outline on the edge of the filled area.
        p->drawRect(inner.adjusted(0, 0, -1, -1));
    }
};

// The colour list shows the chosen colour as its items do.
class ColorComboBox final : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    void paintEvent(QPaintEvent *) override {
        QStylePainter p(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The current text is the colour's number; it is cleared so that the style does not write
        // it into the field.
        option.currentText.clear();
        p.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        const QRect inner = field.adjusted(4, 2, -4, -2);
        p.fillRect(inner, isEnabled() ? ToQColor(TColor(currentText().toInt())) : QColor(Qt::white));
        p.setPen(Qt::black);
        p.drawRect(inner.adjusted(0, 0, -1, -1));
    }
};

// ".rtf" for a name given without an extension.
QString WithRtfExtension(const QString &name) {
    // "report" becomes "report.rtf", while "report.txt" stays. Whatever follows the last dot
    // counts as an extension, so "v1.2" stays too.
    return QFileInfo(name).suffix().isEmpty() ? name + ".rtf" : name;
}

// Whether a printed file ends as a whole PDF does, with its end-of-file mark.
bool EndsAsPdf(const std::string &path) {
    QFile file(QString::fromStdString(path));
    // Only the last 32 bytes are read, which leaves room for a line end after the mark. A shorter
    // file is read from its start.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(std::max<qint64>(0, file.size() - 32)))
        return false;
    return file.readAll().contains("%%EOF");
}

}  // namespace

TFrameRtf::TFrameRtf(QWidget *parent) : QWidget(parent) {
    setObjectName("FrameRtf");
    panelTop = new QWidget(this);
    panelTop->setObjectName("PanelTop");
    // The tools are built before the editor exists. This works because their handlers reach the
    // editor through this, and only once a button is clicked.
    BuildTools();
    panelUnderEditor = new QWidget(this);
    panelUnderEditor->setObjectName("PanelUnderEditor");
    editor = new QTextEdit(panelUnderEditor);
    editor->setObjectName("Editor");
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setLineWrapMode(QTextEdit::NoWrap);
    editor->setTabChangesFocus(false);
    auto *underLayout = new QVBoxLayout(panelUnderEditor);
    underLayout->setContentsMargins(0, 0, 0, 0);
    underLayout->addWidget(editor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panelTop);
    layout->addWidget(panelUnderEditor, 1);
    // Changes made by FormatText, SetRichText and ClearRtf run with formatting set and are not
    // reported as edits.
    connect(editor, &QTextEdit::textChanged, this, [this] {
        if (!formatting && changeCallback)
            changeCallback();
    });
    connect(editor, &QTextEdit::cursorPositionChanged, this, [this] { EditorSelectionChange(); });
    connect(editor, &QTextEdit::selectionChanged, this, [this] { EditorSelectionChange(); });
    resize(562, 550);
    // Comes last, since it fills the lists and sets up the editor, which must all exist by now.
    Init();
}

void TFrameRtf::BuildTools() {
    panelTools = new QWidget(panelTop);
    panelTools->setObjectName("PanelTools");
    auto *rows = new QVBoxLayout(panelTools);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto *row1 = new QHBoxLayout;
    auto *row2 = new QHBoxLayout;
    rows->addLayout(row1);
    rows->addLayout(row2);
    // Makes one button, connects it and adds it to the row. The glyph is optional; without one the
    // text is shown.
    auto tool = [this](QHBoxLayout *row, const char *name, const QString &text, const QString &hint,
                       auto handler, bool checkable = false, const char *glyph = nullptr) {
        auto *b = new QToolButton(panelTools);
        b->setObjectName(name);
        b->setText(text);
        if (glyph != nullptr)
            b->setIcon(ReportGlyph(glyph));
        b->setToolTip(hint);
        b->setCheckable(checkable);
        b->setAutoRaise(true);
        b->setMinimumWidth(26);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, handler);
        row->addWidget(b);
        return b;
    };
    tool(row1, "OpenButton", "Open", "Open ftr-file", [this] { OpenButtonClick(); }, false,
         "Open");
    tool(row1, "SaveButton", "Save", "Save rft-file", [this] { SaveButtonClick(); }, false,
         "Save");
    tool(row1, "PrintButton", "Print", "Print", [this] { PrintButtonClick(); }, false, "Print");
    row1->addSpacing(8);
    tool(row1, "CutButton", "Cut", "Cut", [this] { editor->cut(); editor->setFocus(); }, false,
         "Cut");
    tool(row1, "CopyButton", "Copy", "Copy", [this] { editor->copy(); editor->setFocus(); }, false,
         "Copy");
    tool(row1, "PasteButton", "Paste", "Paste", [this] { editor->paste(); editor->setFocus(); },
         false, "Paste");
    tool(row1, "UndoButton", "Undo", "Undo", [this] { editor->undo(); editor->setFocus(); }, false,
         "Undo");
    tool(row1, "ToolButtonSelAll", "All", "Select all", [this] {
        editor->selectAll();
        editor->setFocus();
    }, false, "SelectAll");
    row1->addSpacing(8);
    comboBoxColor = new ColorComboBox(panelTools);
    comboBoxColor->setObjectName("ComboBoxColor");
    comboBoxColor->setToolTip("Font color");
    comboBoxColor->setItemDelegate(new ColorItemDelegate(comboBoxColor));
    comboBoxColor->setMaxVisibleItems(13);
    comboBoxColor->setFixedWidth(64);
    // activated comes only from a choice by the user, so setting the index in
    // EditorSelectionChange does not recolour the text. The font lists use textActivated for the
    // same reason.
    connect(comboBoxColor, &QComboBox::activated, this, [this](int i) {
        SetColor(std::uint32_t(comboBoxColor->itemText(i).toInt()));
    });
    row1->addWidget(comboBoxColor);
    row1->addStretch();

    const char *styleNames[3] = {"BoldButton", "ItalicButton", "UnderlineButton"};
    const char *styleTexts[3] = {"B", "I", "U"};
    const char *styleHints[3] = {"Bold", "Italic", "Underline"};
    for (int i = 0; i < 3; ++i) {
        QToolButton *b = tool(row2, styleNames[i], styleTexts[i], styleHints[i], [this, i] {
            i == 0 ? BoldButtonClick() : i == 1 ? ItalicButtonClick() : UnderlineButtonClick();
        }, true);
        QFont f = b->font();
        f.setBold(i == 0);
        f.setItalic(i == 1);
        f.setUnderline(i == 2);
        b->setFont(f);
    }
    row2->addSpacing(8);
    // A button group is exclusive by default, so pressing one alignment releases the other two.
    auto *alignments = new QButtonGroup(this);
    alignments->addButton(tool(row2, "BtnLeftAlign", "Left", "Align left",
                               [this] { SetAlignment(AlignLeft); }, true, "AlignLeft"));
    alignments->addButton(tool(row2, "BtnCenterAlign", "Center", "Center",
                               [this] { SetAlignment(AlignCenter); }, true, "AlignCenter"));
    alignments->addButton(tool(row2, "BtnRightAlign", "Right", "Align right",
                               [this] { SetAlignment(AlignRight); }, true, "AlignRight"));
    bulletsButton = tool(row2, "BulletsButton", "Bullets", "Bullets|",
                         [this] { BulletsButtonClick(); }, true, "Bullets");
    row2->addSpacing(8);
    comboBoxFontSize = new QComboBox(panelTools);
    comboBoxFontSize->setObjectName("ComboBoxFontSize");
    comboBoxFontSize->setToolTip("Font size");
    comboBoxFontSize->setEditable(true);
    comboBoxFontSize->setFixedWidth(56);
    connect(comboBoxFontSize, &QComboBox::textActivated, this, [this](const QString &text) {
        // The list is editable, so any text can arrive; only a whole number above zero is applied.
        bool ok = false;
        const int size = text.toInt(&ok);
        if (ok && size > 0)
            SetFontSize(size);
    });
    row2->addWidget(comboBoxFontSize);
    comboBoxFontName = new QComboBox(panelTools);
    comboBoxFontName->setObjectName("ComboBoxFontName");
    comboBoxFontName->setToolTip("Font name");
    comboBoxFontName->setMinimumWidth(150);
    connect(comboBoxFontName, &QComboBox::textActivated, this,
            [this](const QString &name) { SetFontName(name); });
    row2->addWidget(comboBoxFontName);
    row2->addStretch();

    // A child of panelTop, not of panelTools, so it stays usable when SetRtfEnabled disables the
    // tools.
    panelContTools = new QToolButton(panelTop);
    panelContTools->setObjectName("PanelContTools");
    panelContTools->setText(">>");
    panelContTools->setAutoRaise(true);
    connect(panelContTools, &QToolButton::clicked, this, [this] {
        if (widthCallback)
            widthCallback();
    });
    auto *topLayout = new QHBoxLayout(panelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(panelTools, 1);
    topLayout->addWidget(panelContTools, 0, Qt::AlignTop);
    panelTop->setFixedHeight(std::max(64, panelTools->sizeHint().height()));
}

// Resets the frame to its starting state: tools hidden, editor read-only, lists refilled. It also
// drops changeCallback, so an owner has to set that after calling Init, not before.
void TFrameRtf::Init() {
    updating = false;
    formatting = false;
    changeCallback = nullptr;
    comboBoxFontName->clear();
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    comboBoxFontName->addItems(families);
    editor->document()->setDefaultFont(QFont("Arial", 10));
    editor->setCurrentCharFormat(DefaultFormat());
    SetToolsVisible(false);
    comboBoxFontSize->clear();
    for (int size : FontSizes)
        comboBoxFontSize->addItem(QString::number(size));
    comboBoxColor->clear();
    for (TColor c : OfferedColors)
        comboBoxColor->addItem(QString::number(c));
    // Needs the filled lists, as it selects entries in them by index.
    EditorSelectionChange();
}

// Works in two passes: the first takes the codes out of the text and notes where each one stood,
// the second inserts the plain text and formats the stretch from each code to the next. Text
// before the first code keeps DefaultFormat.
void TFrameRtf::FormatText(const std::string &report) {
    formatting = true;
    BeginRtfUpdating();
    editor->clear();
    editor->document()->setDefaultFont(QFont("Arial", 10));
    editor->setCurrentCharFormat(DefaultFormat());

    struct Item {
        // Index into the text without codes. All earlier codes are already removed when it is
        // taken, so "ab{x}cd{y}ef" gives 2 and 4, and the stretches are 2 to 4 and 4 to 6.
        qsizetype position;
        int style, alignment, size;
        TColor color;
    };
    std::vector<Item> items;
    QString text = QString::fromStdString(report);
    // Leaves each line end as one character, which becomes one paragraph break in the document.
    // Text indexes then equal cursor positions, which the second pass relies on.
    text.remove('\r');
    // These values carry over from code to code: ParseTextAttributes gets them by reference, and
    // each item stores the state reached so far. The size starts at 12, unlike the 10 points of
    // DefaultFormat.
    int style = 0, alignment = AlignLeft, size = 12;
    TColor color = 0;
    for (;;) {
        const qsizetype open = text.indexOf('{');
        const qsizetype close = text.indexOf('}');
        // No code left, a "}" alone or first, or a "{" never closed: the
        // rest stays as it is.
        if (open < 0 || close < 0 || close < open)
            break;
        const std::string code = text.mid(open + 1, close - open - 1).toStdString();
        text.remove(open, close - open + 1);
        ParseTextAttributes(code, style, alignment, size, color);
        items.push_back({open, style, alignment, size, color});
    }
    QTextCursor cursor(editor->document());
    cursor.insertText(text, DefaultFormat());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        // The last stretch runs to the end of the text.
        const qsizetype end = i + 1 < items.size() ? items[i + 1].position : text.size();
        cursor.setPosition(int(item.position));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setFontFamilies({QString("Arial")});
        f.setFontPointSize(item.size);
        f.setFontWeight(item.style & StyleBold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(item.style & StyleItalic);
        f.setFontUnderline(item.style & StyleUnderline);
        f.setFontStrikeOut(item.style & StyleStrikeOut);
        f.setForeground(ToQColor(item.color));
        cursor.setCharFormat(f);
        QTextBlockFormat paragraph;
        paragraph.setAlignment(ToQtAlignment(item.alignment));
        // Alignment belongs to whole paragraphs, so it reaches beyond the stretch to the full
        // lines it touches. Where two codes share a line, the later one decides.
        cursor.mergeBlockFormat(paragraph);
    }
    EndRtfUpdating();
    editor->moveCursor(QTextCursor::Start);
    formatting = false;
}

// Disables the editor and everything inside panelTools, at any depth.
void TFrameRtf::SetRtfEnabled(bool enabled) {
    panelUnderEditor->setEnabled(enabled);
    for (QWidget *w : panelTools->findChildren<QWidget *>())
        w->setEnabled(enabled);
    // The colour list paints white instead of its colour when disabled, so it has to be drawn
    // again.
    comboBoxColor->update();
}

// Emptying the report is no edit of it.
void TFrameRtf::ClearRtf() {
    formatting = true;
    editor->clear();
    formatting = false;
}

// These calls do not nest: one EndRtfUpdating turns painting back on however many begins came
// before. FormatText uses the pair itself, so painting is on again after it even inside an outer
// pair.
void TFrameRtf::BeginRtfUpdating() { editor->setUpdatesEnabled(false); }

void TFrameRtf::EndRtfUpdating() { editor->setUpdatesEnabled(true); }

bool TFrameRtf::IsEmpty() const { return editor->document()->isEmpty(); }

bool TFrameRtf::IsFocused() const {
    for (const QWidget *w : {static_cast<QWidget *>(editor), static_cast<QWidget *>(comboBoxColor),
                             static_cast<QWidget *>(comboBoxFontSize),
                             static_cast<QWidget *>(comboBoxFontName)})
        if (w->hasFocus())
            return true;
    // An open drop-down list is a separate popup, so the three lists count as focused while theirs
    // is showing.
    for (const QComboBox *c : {comboBoxColor, comboBoxFontSize, comboBoxFontName})
        if (c->view()->isVisible())
            return true;
    return false;
}

// Editing is tied to the tools: hiding them also makes the editor read-only.
void TFrameRtf::SetToolsVisible(bool visible) {
    panelTop->setVisible(visible);
    editor->setReadOnly(!visible);
    SetToolsArrow();
}

// Asks for the panel's own hidden state, so the answer is right even while the frame itself is not
// on screen.
bool TFrameRtf::ToolsVisible() const { return !panelTop->isHidden(); }

int TFrameRtf::WidthByTools() const {
    // Where the font-name list ends when every tool has its natural width.
    return panelTools->layout()->minimumSize().width() + panelContTools->sizeHint().width();
}

// The ">>" button appears only when the frame is too narrow for all tools. WidthByTools takes the
// button's size hint, not its actual state, so showing or hiding it does not change the
// comparison.
void TFrameRtf::SetToolsArrow() {
    panelContTools->setVisible(width() < WidthByTools());
}

void TFrameRtf::UpdateEditor() {
    editor->viewport()->update();
    SetToolsArrow();
}

void TFrameRtf::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    UpdateEditor();
}

QByteArray TFrameRtf::RichText() const { return WriteRtf(*editor->document()); }

// Runs with formatting set, so putting in a text from code does not count as an edit.
bool TFrameRtf::SetRichText(const QByteArray &rtf) {
    formatting = true;
    const bool ok = ReadRtf(rtf, *editor->document());
    editor->moveCursor(QTextCursor::Start);
    formatting = false;
    return ok;
}

bool TFrameRtf::SaveToFile(const QString &name, std::string *cause) {
    const QString fileName = WithRtfExtension(name);
    // Beside the file and renamed: a failed write keeps an earlier report.
    const QByteArray rtf = RichText();
    platform::SafeFile file;
    if (file.Open(fileName.toStdString()) &&
        file.Write(std::string_view(rtf.constData(), std::size_t(rtf.size()))) && file.Commit())
        return true;
    if (cause != nullptr)
        *cause = file.Cause();
    return false;
}

// Returns false only when the file cannot be opened: bytes that ReadRtf refuses are shown as plain
// UTF-8 text. Unlike SetRichText this leaves formatting off, so the loaded text is reported
// through changeCallback like an edit.
bool TFrameRtf::LoadFromFile(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (ReadRtf(bytes, *editor->document()))
        return true;
    editor->setPlainText(QString::fromUtf8(bytes));
    return true;
}

// Without an output file name the document goes straight to the printer and true is returned
// without any check. With one, the result is judged from the file that was written.
bool TFrameRtf::Print(QPrinter &printer, std::string *cause) {
    const QString fileName = printer.outputFileName();
    if (fileName.isEmpty()) {
        editor->document()->print(&printer);
        return true;
    }
    // A file is printed into the safe writer's temporary, which replaces an
    // earlier file only when whole; the printer tells no write error of its own.
    platform::SafeFile file;
    if (file.Open(fileName.toStdString())) {
        const std::string temporary = file.TemporaryPath();
        printer.setOutputFileName(QString::fromStdString(temporary));
        editor->document()->print(&printer);
        // The chosen name is put back at once, because the caller still uses it, for instance in
        // the message of PrintButtonClick.
        printer.setOutputFileName(fileName);
        // A reason found for the temporary file comes first. If there is none, a printer in the
        // error state or a PDF without its end mark is reported as a general input/output error.
        const std::string reason = platform::WriteFailureCause(temporary);
        if (!reason.empty())
            file.Fail(reason);
        else if (printer.printerState() == QPrinter::Error ||
                 (printer.outputFormat() == QPrinter::PdfFormat && !EndsAsPdf(temporary)))
            file.Fail(std::strerror(EIO));
        if (!file.Failed() && file.Commit())
            return true;
    }
    if (cause != nullptr)
        *cause = file.Cause();
    return false;
}

void TFrameRtf::OpenButtonClick() {
    if (updating)
        return;
    const QString name = CommonDialogs().OpenFileName(this, QString(), QString(), FileFilter);
    if (!name.isEmpty() && !LoadFromFile(name))
        MsgError(this, "Error loading from file.", QString());
    editor->setFocus();
}

void TFrameRtf::SaveButtonClick() {
    if (updating)
        return;
    const QString name = CommonDialogs().SaveFileName(this, QString(), QString(), FileFilter);
    std::string cause;
    // An empty name means the dialog was cancelled. The message adds the extension again so that
    // it names the file SaveToFile really tried to write.
    if (!name.isEmpty() && !SaveToFile(name, &cause))
        MsgError(this, "Error saving to file \"" + WithRtfExtension(name) + "\": " +
                           QString::fromStdString(cause) + ".",
                 QString());
    editor->setFocus();
}

void TFrameRtf::PrintButtonClick() {
    if (updating)
        return;
    QPrinter printer;
    std::string cause;
    // If the set-up dialog is refused, Print is not called and no message appears.
    if (CommonDialogs().SetUpPrinter(this, printer) && !Print(printer, &cause))
        MsgError(this, "Error printing to file \"" + printer.outputFileName() + "\": " +
                           QString::fromStdString(cause) + ".",
                 QString());
    editor->setFocus();
}

void TFrameRtf::BulletsButtonClick() {
    if (updating)
        return;
    QTextCursor c = editor->textCursor();
    // The click has already flipped the button, so checked means that bullets are now wanted.
    if (bulletsButton->isChecked()) {
        c.createList(QTextListFormat::ListDisc);
    } else if (QTextList *list = c.currentList()) {
        list->remove(c.block());
        // Read after the removal, since a format taken earlier would still tie the paragraph to
        // the list. The indent is then cleared to bring the paragraph back to the margin.
        QTextBlockFormat f = c.blockFormat();
        f.setIndent(0);
        c.setBlockFormat(f);
    }
    editor->setFocus();
}

// Applies one change to the selection or, without one, to the single character after the caret.
// With "abc" and the caret after "a", "b" changes and the caret moves behind it, so repeated
// presses walk through the text.
void TFrameRtf::ChangeAttributes(const std::function<void(QTextCharFormat &)> &change) {
    if (updating)
        return;
    // An empty document has no character to change, so the change goes into the format for the
    // text typed next.
    if (IsEmpty()) {
        QTextCharFormat f = editor->currentCharFormat();
        change(f);
        editor->setCurrentCharFormat(f);
        editor->setFocus();
        return;
    }
    QTextCursor c = editor->textCursor();
    const bool single = !c.hasSelection();
    if (single) {
        // At the end of the document no character follows, so the last one is taken instead.
        if (c.atEnd())
            c.movePosition(QTextCursor::PreviousCharacter);
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    }
    QTextCharFormat f = c.charFormat();
    change(f);
    c.mergeCharFormat(f);
    if (single)
        c.clearSelection();  // the caret stays after the changed character
    editor->setTextCursor(c);
    editor->setFocus();
    EditorSelectionChange();
}

// Decides whether the style goes on or off, then leaves the change to ChangeAttributes.
void TFrameRtf::StyleToggle(int bit) {
    QTextCursor c = editor->textCursor();
    QTextCharFormat at = c.hasSelection() ? c.charFormat() : editor->currentCharFormat();
    // Looks at the same character that ChangeAttributes will change. The editor's current format
    // describes the one before the caret: between a bold "a" and a plain "b" it would say bold,
    // and the press would not make "b" bold.
    if (!c.hasSelection() && !IsEmpty()) {
        QTextCursor next = c;
        if (next.atEnd())
            next.movePosition(QTextCursor::PreviousCharacter);
        next.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        at = next.charFormat();
    }
    // Bold counts from DemiBold upwards, the same limit by which EditorSelectionChange presses the
    // button.
    const bool on = bit == StyleBold        ? at.fontWeight() < QFont::DemiBold
                    : bit == StyleItalic    ? !at.fontItalic()
                                            : !at.fontUnderline();
    ChangeAttributes([bit, on](QTextCharFormat &f) {
        if (bit == StyleBold)
            f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        else if (bit == StyleItalic)
            f.setFontItalic(on);
        else
            f.setFontUnderline(on);
    });
}

void TFrameRtf::BoldButtonClick() {
    // A first press only gives the editor the focus, so the caret is seen.
    if (!editor->hasFocus()) {
        editor->setFocus();
        // Sets the button back to the format at the caret, as the click has flipped it without
        // changing any text.
        EditorSelectionChange();
        return;
    }
    StyleToggle(StyleBold);
}

void TFrameRtf::ItalicButtonClick() { StyleToggle(StyleItalic); }

void TFrameRtf::UnderlineButtonClick() { StyleToggle(StyleUnderline); }

void TFrameRtf::SetAlignment(int alignment) {
    if (updating)
        return;
    // Holds nothing but the alignment, so merging it leaves indents and list membership of the
    // paragraphs alone.
    QTextBlockFormat f;
    f.setAlignment(ToQtAlignment(alignment));
    editor->textCursor().mergeBlockFormat(f);
    editor->setFocus();
}

void TFrameRtf::SetFontSize(int points) {
    ChangeAttributes([points](QTextCharFormat &f) { f.setFontPointSize(points); });
}

void TFrameRtf::SetFontName(const QString &name) {
    ChangeAttributes([name](QTextCharFormat &f) { f.setFontFamilies({name}); });
}

void TFrameRtf::SetColor(std::uint32_t color) {
    ChangeAttributes([color](QTextCharFormat &f) { f.setForeground(ToQColor(TColor(color))); });
}

// Runs on each caret or selection change, and directly after a change of attributes, so that the
// buttons show the format reached and not just their own click.
void TFrameRtf::EditorSelectionChange() {
    if (formatting || updating)
        return;
    updating = true;
    const QTextCharFormat f = editor->currentCharFormat();
    auto check = [this](const char *name, bool on) {
        if (auto *b = findChild<QToolButton *>(name))
            b->setChecked(on);
    };
    check("BoldButton", f.fontWeight() >= QFont::DemiBold);
    check("ItalicButton", f.fontItalic());
    check("UnderlineButton", f.fontUnderline());
    check("BulletsButton", editor->textCursor().currentList() != nullptr);
    const Qt::Alignment a = editor->textCursor().blockFormat().alignment();
    check("BtnLeftAlign", !(a & (Qt::AlignHCenter | Qt::AlignRight)));
    check("BtnCenterAlign", a & Qt::AlignHCenter);
    check("BtnRightAlign", a & Qt::AlignRight);
    // A family that is not in the list gives index -1, which leaves the list without a choice.
    const QString family = f.fontFamilies().toStringList().value(0);
    comboBoxFontName->setCurrentIndex(comboBoxFontName->findText(family));
    // A format without a size in points counts as 10.
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : 10;
    // The list is left alone if it already shows this size, so a typed 13 stays. Otherwise the
    // nearest offered size is chosen, the smaller one on a tie: 13 lies 1 from both 12 and 14 and
    // shows as 12.
    if (comboBoxFontSize->currentText().toDouble() != size) {
        int nearest = 0;
        for (int i = 1; i < int(std::size(FontSizes)); ++i)
            if (std::abs(FontSizes[i] - size) < std::abs(FontSizes[nearest] - size))
                nearest = i;
        comboBoxFontSize->setCurrentIndex(nearest);
    }
    // Text without a foreground brush of its own counts as black.
    const TColor color =
        FromQColor(f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color());
    // A list without a choice has an empty text, which reads as 0 and would pass for black; the
    // check of the index catches that case.
    if (TColor(comboBoxColor->currentText().toInt()) != color || comboBoxColor->currentIndex() < 0) {
        int nearest = 0;
        for (int i = 1; i < int(std::size(OfferedColors)); ++i)
            if (ColorDifference(OfferedColors[i], color) <
                ColorDifference(OfferedColors[nearest], color))
                nearest = i;
        comboBoxColor->setCurrentIndex(nearest);
    }
    updating = false;
}

}  // namespace viewer

#pragma once

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <string>

class QComboBox;
class QPrinter;
class QTextCharFormat;
class QTextEdit;
class QToolButton;

namespace viewer {

// The report panel: a rich-text editor that shows the frame's report, built
// from its markup by FormatText, read-only until the user opens the tool bar
// (SetToolsVisible), where the report can be edited, saved and loaded as RTF
// and printed. The editor's rich text is what the view file keeps for the
// frame (RichText/SetRichText).
//
// The main window: installs FormatText as the view's report callback, sets
// changeCallback to the view's MarkModifiedIfIdle and widthCallback to widen
// the docked panel (the ">>" arrow), and stores RichText() with the frame.
class TFrameRtf : public QWidget {
  public:
    explicit TFrameRtf(QWidget *parent = nullptr);

    void Init();
    // Shows a report whose lines carry markup codes in braces. Text before the
    // first code is Arial 10; a code without a size gives 12 points. A "{"
    // without its "}", or a "}" before the next "{", ends the formatting: the
    // rest is shown as it stands, braces included.
    void FormatText(const std::string &text);
    void SetRtfEnabled(bool enabled);
    void ClearRtf();
    void BeginRtfUpdating();
    void EndRtfUpdating();
    bool IsEmpty() const;
    bool IsFocused() const;
    void SetToolsVisible(bool visible);
    bool ToolsVisible() const;
    int WidthByTools() const;
    void SetToolsArrow();
    void UpdateEditor();

    QByteArray RichText() const;
    bool SetRichText(const QByteArray &rtf);
    // The file as RTF, ".rtf" added to a name without extension, through the
    // safe writer; false on failure with the reason in *cause, the earlier file kept.
    bool SaveToFile(const QString &fileName, std::string *cause = nullptr);
    // RTF, or plain text when the file is not RTF; false when it cannot be read.
    bool LoadFromFile(const QString &fileName);
    // Prints the report. A printer that prints to a file writes a temporary
    // beside it, checked and renamed when whole; false on failure with the
    // reason in *cause, an earlier file of that name kept byte for byte.
    bool Print(QPrinter &printer, std::string *cause = nullptr);

    QTextEdit *Editor() const { return editor; }

    // The report was edited (not while it is being formatted).
    std::function<void()> changeCallback;
    // The ">>" arrow asks the owner to widen the panel to WidthByTools().
    std::function<void()> widthCallback;

    // Tool handlers, public so that tests drive them.
    void BoldButtonClick();
    void ItalicButtonClick();
    void UnderlineButtonClick();
    void SetAlignment(int alignment);  // 0 left, 1 right, 2 centre
    void SetFontSize(int points);
    void SetFontName(const QString &name);
    void SetColor(std::uint32_t color);  // 0x00BBGGRR
    // Bullets on or off for the caret's paragraph, as the button shows.
    void BulletsButtonClick();
    void OpenButtonClick();
    void SaveButtonClick();
    void PrintButtonClick();

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void BuildTools();
    // Applies a change to the selection, or to the character at the caret
    // when nothing is selected (the caret then moves past it), or to the
    // defaults of an empty editor.
    void ChangeAttributes(const std::function<void(QTextCharFormat &)> &change);
    void EditorSelectionChange();
    void StyleToggle(int bit);

    QWidget *panelTop = nullptr;
    QWidget *panelTools = nullptr;
    QToolButton *panelContTools = nullptr;
    QWidget *panelUnderEditor = nullptr;
    QTextEdit *editor = nullptr;
    QToolButton *bulletsButton = nullptr;
    QComboBox *comboBoxColor = nullptr;
    QComboBox *comboBoxFontSize = nullptr;
    QComboBox *comboBoxFontName = nullptr;
    bool updating = false;
    bool formatting = false;
};

}  // namespace viewer

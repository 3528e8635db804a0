#pragma once

#include "geometry/model/GeomImport.h"

#include <QString>
#include <QWidget>

#include <memory>

class DwgComplete;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace platform {
class IniFile;
}

// The import window: a stay-on-top tool window listing the items of a text or DXF
// file, from which the selected ones are added to the document. The file is read
// once, after the window first shows; reading lets events run, and the window
// refuses to close while it reads or imports.
class TFormImpGeom final : public QWidget {
  public:
    // settings: where the split distance is kept; null keeps it nowhere.
    TFormImpGeom(QWidget *owner, DwgComplete &document, const QString &fileName, platform::IniFile *settings);
    ~TFormImpGeom() override;

    bool Busy() const { return busy; }
    // Closes at once, or as soon as the running read ends.
    void RequestClose();
    void ImportSelectedClick();
    void SelectAllClick();
    const GeomImport &Import() const { return import; }

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void ReadFile();
    void ShowItems();
    void TakeSelection();
    void ShowLineNumber();
    void UpdateSplitEdit();

    GeomImport import;
    QWidget *owner;
    QString fileName;
    bool busy = true;
    bool firstShow = true;
    bool closeRequested = false;
    QListWidget *listBoxImport;
    QLabel *labelNLine;
    QLabel *panelErrors;
    QCheckBox *checkBoxRotate;
    QCheckBox *checkBoxConvMm;
    QCheckBox *checkBoxAutoSplit;
    QLabel *labelDeltaSplit;
    QLineEdit *editDeltaSplit;
    QPushButton *bitBtnImport;
    QPushButton *bitBtnSelectAll;
    QPushButton *bitBtnClose;
};

// Opens the import window on the file as a tool window of owner (the document must
// outlive owner); "File not found." in a box when the file does not exist.
void OpenImport(QWidget *owner, DwgComplete &document, const QString &fileName, platform::IniFile *settings);
// The open import window, null when none.
TFormImpGeom *ImportWindow();
bool IsImportOpen();
// Closes the import window when it is open.
void CloseImport();

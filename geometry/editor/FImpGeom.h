#pragma once

#include "geometry/model/GeomImport.h"

#include <QPointer>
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
    // The owner goes away: a running read stops, and the window, hidden and no
    // longer the owner's child, deletes itself once its work has unwound.
    void Abandon();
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
    // After a nested event loop: true (and the window on its way out) when abandoned.
    bool LeftBehind();

    GeomImport import;
    QPointer<QWidget> owner;
    QString fileName;
    bool busy = true;
    bool abandoned = false;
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
// Ends the import window with its owner, also while it reads or imports.
void AbandonImport();

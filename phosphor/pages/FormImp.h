#pragma once

#include "phosphor/module/Importlums.h"

#include <QDialog>

class QListWidget;
class TPhosphorList;

// The import of phosphors from another project file: the source phosphors with
// tick boxes on the left, the project's phosphors on the right, "Select All",
// "Import" and "Close". "Import" asks once about namesakes (a "no" keeps the
// dialog open and imports nothing) and closes after copying.
class TFormImp : public QDialog {
  public:
    TFormImp(TPhosphorList &source, TPhosphorList &destination, int *changeCounter, QWidget *owner = nullptr);

    // Reads the source set from the file's section and fills both lists; an
    // unreadable file or section leaves the tick list empty.
    bool LoadImportSource(const char16_t *file, const char16_t *section);
    void SelectAll();
    void Import();

    // How the namesake question is asked (the Dialog library by default).
    TPhosphorImport::Question question = TPhosphorImport::AskWithDialog;

  private:
    void FillDestination();

    TPhosphorList &destination;
    TPhosphorImport import;
    QListWidget *sourceList = nullptr;
    QListWidget *destinationList = nullptr;
};

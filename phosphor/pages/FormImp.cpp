/*
 * Keeps two records of the user's choice in step: the tick boxes on screen and the ticks held by
 * the import object, which does the reading and the copying. LoadImportSource has that object read
 * a set and then makes one row per source phosphor, so a row number is also the phosphor's index
 * in the object. Ticks travel through itemChanged, and Import works from the object's ticks, not
 * from the list.
 */
#include "phosphor/pages/FormImp.h"

#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

// The project's set is kept by reference, so it must outlive the dialog.
TFormImp::TFormImp(TPhosphorList &source, TPhosphorList &destinationSet, int *changeCounter, QWidget *owner)
    : QDialog(owner), destination(destinationSet), import(source, destinationSet, changeCounter) {
    setObjectName("FormImp");
    setWindowTitle("Import from");
    sourceList = new QListWidget(this);
    sourceList->setObjectName("CheckListBoxImport");
    destinationList = new QListWidget(this);
    destinationList->setObjectName("ListBoxDestination");
    destinationList->setSelectionMode(QAbstractItemView::NoSelection);
    // The right list only shows what the project holds, so it takes neither selection nor focus.
    destinationList->setFocusPolicy(Qt::NoFocus);
    auto *selectAll = new QPushButton("Select All", this);
    selectAll->setObjectName("BitBtnSelectAll");
    auto *importButton = new QPushButton("Import", this);
    importButton->setObjectName("BitBtnImport");
    auto *close = new QPushButton("Close", this);
    close->setObjectName("BitBtnClose");
    connect(selectAll, &QPushButton::clicked, this, [this] { SelectAll(); });
    connect(importButton, &QPushButton::clicked, this, [this] { Import(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(sourceList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        import.SetTicked(sourceList->row(item), item->checkState() == Qt::Checked);
    });

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Source:", this), 0, 0);
    layout->addWidget(new QLabel("Destination:", this), 0, 1);
    layout->addWidget(sourceList, 1, 0);
    layout->addWidget(destinationList, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(selectAll);
    buttons->addStretch();
    buttons->addWidget(importButton);
    buttons->addWidget(close);
    layout->addLayout(buttons, 2, 0, 1, 2);
    resize(460, 320);
    FillDestination();
}

bool TFormImp::LoadImportSource(const char16_t *file, const char16_t *section) {
    sourceList->clear();
    const bool ok = import.LoadImportSource(file, section);
    for (int i = 0; i < import.Count(); ++i) {
        auto *item = new QListWidgetItem(QString::fromStdU16String(import.SourceName(i)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Set before the item joins the list, so that itemChanged is not sent for the starting
        // state.
        item->setCheckState(Qt::Unchecked);
        sourceList->addItem(item);
    }
    FillDestination();
    return ok;
}

void TFormImp::FillDestination() {
    destinationList->clear();
    for (int i = 0; i < destination.Count(); ++i)
        destinationList->addItem(QString::fromStdU16String(destination.Item(i).Name.Str()));
}

// A row whose state changes reports itself through itemChanged; import.SelectAll then sets the
// object's own ticks as a whole.
void TFormImp::SelectAll() {
    for (int i = 0; i < sourceList->count(); ++i)
        sourceList->item(i)->setCheckState(Qt::Checked);
    import.SelectAll();
}

void TFormImp::Import() {
    // On false the dialog stays open with its ticks, and the user can choose again or close it.
    if (!import.Import(question))
        return;
    // Names left out are reported after the copying, just before the dialog closes as accepted.
    if (!import.skipped.empty())
        ModuleDialogLib().Exclamation(
            (u"These phosphors were not imported, their names cannot be stored: " + import.skipped + u".").c_str(),
            u"Phosphor");
    accept();
}

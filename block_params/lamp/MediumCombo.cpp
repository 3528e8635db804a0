#include "block_params/lamp/MediumCombo.h"

#include "foundation/Utils.h"

#include <QBrush>
#include <QComboBox>
#include <QPalette>

namespace {

// The medium's name (the text of an ordinary item) and the extra item's mark.
constexpr int NameRole = Qt::UserRole;
constexpr int MissingRole = Qt::UserRole + 1;

}  // namespace

void FillMediumList(QComboBox *list, const QString &names) {
    list->clear();
    int position = 0;
    QString name;
    while (NextToken(position, names, u';', name))
        list->addItem(name, name);
    // Adding to an empty list selects its first item: a load selects nothing.
    list->setCurrentIndex(-1);
}

void SelectMedium(QComboBox *list, const QString &name) {
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->itemData(i, MissingRole).toBool())
            list->removeItem(i);
    list->setCurrentIndex(-1);
    if (name.isEmpty())
        return;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemData(i, NameRole).toString() == name) {
            list->setCurrentIndex(i);
            return;
        }
    }
    list->addItem(name + QStringLiteral(" (not in the list)"), name);
    const int extra = list->count() - 1;
    list->setItemData(extra, true, MissingRole);
    list->setItemData(extra, list->palette().brush(QPalette::Disabled, QPalette::Text), Qt::ForegroundRole);
    list->setCurrentIndex(extra);
}

QString SelectedMedium(const QComboBox *list) {
    const int i = list->currentIndex();
    return i < 0 ? QString() : list->itemData(i, NameRole).toString();
}

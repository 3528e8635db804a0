#pragma once

#include <QString>

class QComboBox;

// The conversion-medium drop-down lists of the lamp form. A name that a text
// asks for but the phosphor library does not list is kept as an extra item
// marked " (not in the list)", so that applying the text writes it unchanged.

// Empties the list and adds every name of a ";"-closed list, in order.
void FillMediumList(QComboBox *list, const QString &names);
// Selects the item of the name exactly; a name not in the list becomes the
// selected extra item; an empty name selects nothing. Drops an earlier extra item.
void SelectMedium(QComboBox *list, const QString &name);
// The selected medium's name, empty when none.
QString SelectedMedium(const QComboBox *list);

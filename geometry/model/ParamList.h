#pragma once

#include <QStringList>

class DwgParam;

// The items of the list of all parameter sets, for blocks or for bounds: each
// "<key>;<text>", from the last set to the first, after "0;<No Parameters>"
// while some block (or edge) has none.
QStringList ParamListItems(const DwgParam &document, bool bounds);

#pragma once

#include <QString>
#include <QStringList>

namespace viewer {

// Names of results files that form a series by a value in brackets at the end
// of their name: "led(20).cgs", "run(2.5).cgs".

// Where the bracketed suffix of a name (without extension) starts: the last "("
// when the name ends with ")" and that is the only ")" after it; -1 otherwise.
int BracketedSuffixAt(const QString &name);

// The series a file belongs to: its name without extension and without a bracketed suffix.
QString SeriesBaseName(const QString &fileName);

// The number in a file name's bracketed suffix ("," read as "."); false when
// there is none or it is no number.
bool SeriesValue(const QString &fileName, double &value);

// Orders file names by their series value, those without one last, then by name.
void SortSeriesFiles(QStringList &fileNames);

// The base names of the series in a folder: those ".cgs" files with a bracketed
// suffix, each base once, ordered without regard to case.
QStringList SeriesInFolder(const QString &folder);
// The files of one series in the folder, in series order.
QStringList SeriesFiles(const QString &folder, const QString &baseName);

// The number of a chosen multi-file entry (folder and name): the text between
// the first "(" and the next ")" of the file name, "," read as "."; 0 without one.
double EntryValue(const QString &entry);
// Orders the entries by EntryValue; equal values keep their order.
void SortEntries(QStringList &entries);

}  // namespace viewer

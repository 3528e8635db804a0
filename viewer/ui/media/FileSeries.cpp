/*
 * Groups results files by a number in brackets at the end of their names and orders them by that
 * number. File names lose their folder and extension first, then BracketedSuffixAt splits them
 * into base name and suffix. SeriesInFolder yields the base names, and SeriesFiles takes one of
 * them to list that series. The entry functions at the end read the number by a looser rule of
 * their own and do not use the suffix search.
 */
#include "viewer/ui/media/FileSeries.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

// Cuts at the last dot, so "led(2.5).cgs" gives "led(2.5)". Pass names with their extension:
// "run(2.5)" alone would be cut to "run(2" and lose its suffix. A leading dot does not count as an
// extension.
QString WithoutExtension(const QString &fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

bool ReadNumber(QString text, double &value) {
    text.replace(',', '.');
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

}  // namespace

int BracketedSuffixAt(const QString &name) {
    if (!name.endsWith(')'))
        return -1;
    const int open = name.lastIndexOf('(');
    // "a(1)(2)" passes with the bracket at 4, while "a(1))" fails, as the first ")" after the "("
    // is not the last character.
    if (open < 0 || name.indexOf(')', open) != name.size() - 1)
        return -1;
    return open;
}

QString SeriesBaseName(const QString &fileName) {
    const QString name = WithoutExtension(fileName);
    const int open = BracketedSuffixAt(name);
    return open < 0 ? name : name.left(open);
}

bool SeriesValue(const QString &fileName, double &value) {
    const QString name = WithoutExtension(fileName);
    const int open = BracketedSuffixAt(name);
    return open >= 0 && ReadNumber(name.mid(open + 1, name.size() - open - 2), value);
}

void SortSeriesFiles(QStringList &fileNames) {
    std::stable_sort(fileNames.begin(), fileNames.end(), [](const QString &a, const QString &b) {
        double va = 0, vb = 0;
        const bool ha = SeriesValue(a, va), hb = SeriesValue(b, vb);
        // Exactly one of the two has a value here, and that one goes first.
        if (ha != hb)
            return ha;
        if (ha && va != vb)
            return va < vb;
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

namespace {

QStringList ResultsFiles(const QString &folder) {
    return QDir(folder).entryList({"*.cgs"}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
}

bool InSeries(const QString &file, const QString &base) {
    const QString name = WithoutExtension(file);
    // The suffix must start right where the base ends: for "led(20)" and base "led" both are 3. A
    // name without a suffix gives -1, which no length equals. Case counts, so "Led(1)" is not in
    // the series "led".
    return BracketedSuffixAt(name) == base.size() && name.startsWith(base);
}

}  // namespace

QStringList SeriesInFolder(const QString &folder) {
    QStringList bases;
    for (const QString &file : ResultsFiles(folder)) {
        const QString name = WithoutExtension(file);
        if (BracketedSuffixAt(name) < 0)
            continue;
        const QString base = SeriesBaseName(file);
        if (!bases.contains(base))
            bases << base;
    }
    std::sort(bases.begin(), bases.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return bases;
}

QStringList SeriesFiles(const QString &folder, const QString &baseName) {
    QStringList files;
    for (const QString &file : ResultsFiles(folder))
        if (InSeries(file, baseName))
            files << file;
    SortSeriesFiles(files);
    return files;
}

double EntryValue(const QString &entry) {
    // Only the file name: a folder "run (2)" must not decide the order.
    const QString name = QFileInfo(entry).fileName();
    // Takes the first bracket pair wherever it stands: "a(3)b(7).cgs" gives 3 here but 7 from
    // SeriesValue. Entries without a number count as 0 and so sort after negative values and
    // before positive ones.
    const int open = name.indexOf('(');
    const int close = open < 0 ? -1 : name.indexOf(')', open);
    double value = 0;
    if (close < 0 || !ReadNumber(name.mid(open + 1, close - open - 1), value))
        return 0;
    return value;
}

void SortEntries(QStringList &entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QString &a, const QString &b) { return EntryValue(a) < EntryValue(b); });
}

}  // namespace viewer

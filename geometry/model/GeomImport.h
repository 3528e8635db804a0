#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class DwgComplete;

namespace platform {
class IniFile;
}

// One item of an import list: a line of a text file or an entity of a DXF file.
// Mark 'N' not yet imported, 'E' an error, 'I' imported. The content is numbers
// separated by blanks, tabs, commas or semicolons: two are a point, 2n (n > 1) a
// chain of n - 1 lines; a text-file comment ("*", "!", "//" or blank) is never imported.
struct ImportItem {
    QChar Mark = u'N';
    QString Content;
    int Line = 0;  // line of the file where the item starts (of the fault for errors)
    bool Selected = false;
};

// Counts of one import.
struct ImportCounts {
    int PointsAdded = 0;
    int LinesAdded = 0;
    int PointsIgnored = 0;
    int LinesIgnored = 0;
};

// GeomImport: points and straight lines brought from a text or an ASCII DXF file
// into a drawing, in user coordinates. Reading fills the item list; importing adds
// the selected items to the document, merges close points and splits the new
// lines at points on them and at their crossings. The document is not owned and
// must outlive this; the objects numbered above the document's counts at creation
// are the "new" ones that merging and splitting work on.
//
// Every failure is a text in the system's own words (empty on success). A list
// with an error item cannot be imported; an import that fails leaves the document
// as it was, so an import changes everything or nothing, after one undo snapshot.
class GeomImport {
  public:
    // settings: where the split distance lives (section "Import", key "Delta split");
    // null keeps it in memory only.
    explicit GeomImport(DwgComplete &document, platform::IniFile *settings = nullptr);

    // Reads the file (as DXF when its extension is ".dxf" in any case, else as text)
    // into the list. keepAlive is called every few hundred lines; its false stops
    // the reading with the items read so far. Returns "File not
    // found.", "Can't open " + file name, "Error in line " + n + "." for the first
    // error item, or empty.
    QString ReadFile(const QString &fileName, const std::function<bool()> &keepAlive = {});
    QString ReadText(const QByteArray &bytes, const std::function<bool()> &keepAlive = {});
    QString ReadDxf(const QByteArray &bytes, const std::function<bool()> &keepAlive = {});

    std::vector<ImportItem> Items;
    // The item to show after reading or importing (0-based), -1 for none.
    int CurrentItem = -1;
    bool HasErrors() const;
    void SelectAll();

    // Options of the import.
    bool Rotate = false;     // "Rotate 90 degr.": x and y exchanged
    bool ConvertMm = false;  // "Convert m into mm": both multiplied by 1000
    bool AutoSplit = true;
    QString DeltaSplit = QStringLiteral("0.001");
    // Writes the split distance to the settings (the dialog does it on closing).
    void StoreDeltaSplit() const;

    // The two conversions of the options on one position; false when a result
    // leaves the range of a 32-bit float.
    bool ConvXY(double &x, double &y) const;

    // Adds the selected items to the document. Returns the error text, or the
    // summary "Import Ok." with the counts; errorFound tells which.
    QString ImportSelected(bool &errorFound);
    const ImportCounts &Counts() const { return counts; }

  private:
    struct ImportPosition;
    QString CheckSelected(int &badItem);
    void ImportItemContent(const QString &content, QString &error);
    void FindOrAddEnd(double ux, double uy, int &n, QString &error);
    bool RemoveDuplicateImportLines(int firstLine);
    void AutoSplitImport(int firstPoint, int firstLine, double d, QString &error);
    QString FirstErrorText() const;

    DwgComplete &doc;
    platform::IniFile *settings;
    int basePoints;
    int baseLines;
    ImportCounts counts;
};

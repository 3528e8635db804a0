#pragma once

#include <functional>
#include <string>
#include <vector>

class TPhosphorList;

// The import of phosphors from the phosphor section of another project file into
// the project's set: what the import dialog does, without its window. The source
// set (the module's import source) and the destination belong to the caller.
class TPhosphorImport {
  public:
    // Asks a yes/no question; an answer of 0 or more means yes.
    using Question = std::function<int(const std::u16string &message)>;

    TPhosphorImport(TPhosphorList &source, TPhosphorList &destination, int *changeCounter = nullptr);

    // Empties the source and reads it from the file's section (the reader reports
    // a missing file or section through the log); the source names are offered
    // unticked. False, with an empty source, when the read failed.
    bool LoadImportSource(const char16_t *file, const char16_t *section);

    int Count() const { return static_cast<int>(ticked.size()); }
    std::u16string SourceName(int i) const;
    bool Ticked(int i) const { return i >= 0 && i < Count() && ticked[static_cast<std::size_t>(i)]; }
    void SetTicked(int i, bool tick);
    void SelectAll();

    // The question for the ticked phosphors that have a namesake in the
    // destination, "" when none has; remembers each namesake's index.
    std::u16string NamesakeQuestion();

    // Copies the ticked phosphors: a namesake is replaced, any other appended in
    // source order. When a namesake exists the question is asked once and a "no"
    // imports nothing (false: the dialog stays open). Names that cannot be stored
    // are skipped and listed in skipped. One change is counted; true: done.
    bool Import(const Question &ask);

    // The question through the Dialog library, caption "Phosphor" (-3 unbound).
    static int AskWithDialog(const std::u16string &message);

    std::u16string skipped;

  private:
    TPhosphorList &source;
    TPhosphorList &destination;
    int *changes;
    std::vector<bool> ticked;
    std::vector<int> namesakes;
};

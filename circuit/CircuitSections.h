#pragma once

#include "circuit/CircuitSectionText.h"
#include "circuit/ONet.h"

#include <optional>
#include <string>
#include <vector>

// An open text read by sections, line by line. The sectioned-text library stands
// behind it in the program; tests read from memory.
class SectionSource {
  public:
    virtual ~SectionSource() = default;
    virtual bool IsOpen() const = 0;
    // Moves to the line after the line equal to name; false when there is none.
    virtual bool GoToSection(const std::u16string &name) = 0;
    virtual bool ReadLine(std::u16string &line) = 0;
    // The number of the line last read (from 1; 0 before the first).
    virtual int LineIndex() const = 0;
};

// The section's lines after the current line up to its "%END" line, numbered;
// a section without its "%END" is a fault.
std::optional<circuit_text::SectionFault> CollectSection(SectionSource &source,
                                                          std::vector<circuit_text::NumberedLine> &lines);

// A section source over a text held in memory ("\r\n" or "\n" line ends).
class TextSectionSource : public SectionSource {
  public:
    explicit TextSectionSource(std::u16string text, bool open = true) : text(std::move(text)), open(open) {}
    bool IsOpen() const override { return open; }
    bool GoToSection(const std::u16string &name) override;
    bool ReadLine(std::u16string &line) override;
    int LineIndex() const override { return lineIndex; }

  private:
    std::u16string text;
    std::size_t at = 0;
    int lineIndex = 0;
    bool open;
};

// Reads the whole file at path (UTF-8); an unreadable file gives a source that is not open.
class FileSectionSource : public TextSectionSource {
  public:
    explicit FileSectionSource(const std::u16string &path);

  private:
    FileSectionSource(std::optional<std::u16string> text, bool)
        : TextSectionSource(text.value_or(u""), text.has_value()) {}
};

// Appends the circuit section to the file: 0 written, 1 not opened or not written whole.
int WriteCircuitSection(const ONet &net, const std::u16string &path, const std::u16string &section);
// Reads the circuit section, versions 1 to 6, up to its "%END": 0, or 1 not open,
// 2 no section, 3 no version line, records that disagree with their counts or
// that the circuit cannot hold (the run refuses them alike), 4 a newer version; fault, when given, then says where and why. The circuit is
// cleared first, a section refused leaves it so, and whatever the result it
// holds its invariants with the built-in element. A section read without a
// supply gets the built-in one; noSupplyLine, when given, is then the section's
// line (else 0).
int ReadCircuitSection(ONet &net, SectionSource &source, const std::u16string &section,
                       circuit_text::SectionFault *fault = nullptr, int *noSupplyLine = nullptr);
// The section text as the writer appends it.
std::u16string CircuitSectionText(const ONet &net, const std::u16string &section);

// Undo snapshots: the whole circuit as entries of a text list, positions at full precision.
using TextList = std::vector<std::u16string>;
void WriteSnapshot(const ONet &net, TextList &list, const std::u16string &label);
// 0, or 2 when the first entry is not label (circuit cleared to the built-in element
// then), 3 when entries are missing or an element's kind or direction is none the
// section takes.
int ReadSnapshot(ONet &net, const TextList &list, const std::u16string &label);

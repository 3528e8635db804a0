/*
 * Extracts material and LED type names from section text and drawing descriptions, and words the
 * messages for names that are missing, unknown or in disagreement. The readers turn text into
 * lists of names or block records; the message functions compare such names and return an empty
 * text when there is nothing to report. No state is kept between calls. Names are compared
 * exactly, and a difference in case alone is only mentioned as a hint.
 */
#include "platform/BlockMaterial.h"

#include "platform/NumberText.h"
#include "platform/SectionText.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// The result is a view into the caller's text and is valid only as long as that text.
std::u16string_view Trimmed(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Cuts only ASCII blanks. All bytes of a multi-byte UTF-8 character are above that range, so no
// character is split.
std::string_view Trimmed8(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// No material reads alike however a hand edit wrote it.
std::string_view Meant(std::string_view material) {
    // Trimming comes first so that a dash with blanks around it also counts as no material.
    material = Trimmed8(material);
    return material == "-" ? std::string_view() : material;
}

}  // namespace

std::string DrawingMaterial(std::string_view description) {
    // The drawing's own reader finds a tag after a ';' or at the start.
    std::size_t at = 0;
    // The position may equal the size, where substr still gives an empty pair. After the last pair
    // it becomes size + 1 and the loop ends before substr could throw. For a;$M=Al the pairs start
    // at 0 and 2.
    while (at <= description.size()) {
        const std::size_t end = std::min(description.find(';', at), description.size());
        const std::string_view pair = description.substr(at, end - at);
        // The tag must open the pair without a blank before it. The first one found decides, even
        // if it names no material.
        if (pair.substr(0, 3) == "$M=") return std::string(Meant(pair.substr(3)));
        at = end + 1;
    }
    return {};
}

std::vector<BlockWhat> ReadBlockMaterials(std::string_view body, int nameLine) {
    std::vector<BlockWhat> whats;
    int id = 0, lineNumber = nameLine;
    for (std::size_t at = 0; at < body.size();) {
        const TextLine line = LineAt(body, at);
        at = line.next;
        // Counted before the line is used, so the first line of the body is nameLine + 1.
        ++lineNumber;
        const std::string_view text = Trimmed8(line.text);
        if (text.substr(0, 7) == "#BLOCK_") {
            std::int32_t n = 0;
            // An unreadable number sets the block to 0, so that the lines below it are not
            // credited to the block before.
            id = ParseInt32(Trimmed8(text.substr(7)), n) ? n : 0;
        } else if (text.substr(0, 5) == "#WHAT" && (text.size() == 5 || text[5] == ' ' || text[5] == '\t')) {
            // The check of the sixth character keeps out longer words that merely begin with
            // #WHAT. A dash is stored as written; MaterialDisagreement is what treats it as no
            // material.
            whats.push_back({id, std::string(Trimmed8(text.substr(5))), lineNumber, false, {}, 0});
        } else if (text.substr(0, 5) == "#NAME" && (text.size() == 5 || text[5] == ' ' || text[5] == '\t') &&
                   !whats.empty() && whats.back().id == id) {
            // A name belongs to the latest #WHAT of the same block. One that comes before its
            // block's #WHAT is passed over, and a repeated one replaces the earlier.
            whats.back().named = true;
            whats.back().name = std::string(text.substr(5));
            whats.back().nameLine = lineNumber;
        }
    }
    return whats;
}

std::string MaterialDisagreement(int blockId, std::string_view what, int whatLine, std::string_view drawing,
                                 std::string_view section) {
    // Both sides are normalised, so a dash in one place and nothing in the other agree.
    what = Meant(what);
    drawing = Meant(drawing);
    if (what == drawing) return {};
    // Real names are quoted, which keeps a missing material distinct from one that is called that.
    const auto shown = [](std::string_view m) { return m.empty() ? std::string("no material") : "\"" + std::string(m) + "\""; };
    return "Section %BLOCKS, line " + std::to_string(whatLine) + ": #WHAT gives block " + std::to_string(blockId) +
           " " + shown(what) + ", the drawing (" + std::string(section) + ") " + shown(drawing) + "; " +
           std::string(section) + " is taken over %BLOCKS, and the next save writes the drawing's material here.";
}

bool HeldMaterialNames(std::string_view text, std::vector<std::string> *names) {
    const SectionBody body = FindSectionBody(text, "%Materials");
    int version = 0;
    std::vector<std::string> records;
    std::string error;
    if (!body.found || !ReadMaterialRecords(text, body, &version, &records, &error)) return false;
    // Cleared only once the records have been read, so a false return leaves the caller's list as
    // it was.
    names->clear();
    for (const std::string &record : records) {
        // Only the first field of a record is looked at; a record that does not start with NAME=
        // adds nothing, so the list can be shorter than the records.
        const std::string_view first = std::string_view(record).substr(0, record.find(';'));
        if (first.substr(0, 5) == "NAME=") names->emplace_back(Trimmed8(first.substr(5)));
    }
    return true;
}

bool HeldLedTypeNames(std::string_view text, std::vector<std::string> *names) {
    const SectionBody body = FindSectionBody(text, "%LED");
    if (!body.found || !body.ended) return false;
    // From here the old contents are gone, even if no version is found and the result is false.
    names->clear();
    int version = 0;
    // From version 4 a type opens with "#LED" and may hold a later writer's
    // lines: only the first "Name=" after each "#LED" is a type's.
    bool awaitingName = false;
    for (std::size_t at = 0; at < body.body.size();) {
        const TextLine line = LineAt(body.body, at);
        at = line.next;
        const std::string_view trimmed = Trimmed8(line.text);
        // Everything before the version line is skipped, since the version decides how the names
        // are read.
        if (version == 0) {
            if (trimmed.substr(0, 8) == "Version=")
                ParseInt32(Trimmed8(trimmed.substr(8, trimmed.find(';') - 8)), version);
            continue;
        }
        if (trimmed == "#LED") awaitingName = true;
        // Below version 4 each Name= line counts. From 4 on, #LED, Name=A, Name=B gives A alone,
        // as the flag is dropped after the first name.
        if (trimmed.substr(0, 5) != "Name=" || (version >= 4 && !awaitingName)) continue;
        awaitingName = false;
        // Without a semicolon find returns npos, and npos - 5 still reaches beyond the line, so
        // the whole rest is taken.
        names->emplace_back(Trimmed8(trimmed.substr(5, trimmed.find(';') - 5)));
    }
    return version > 0;
}

// Returns an empty text when the material is held, or when a block that is no die has none. The
// flag die switches the wording between LED types and materials, and a line of 0 or less is left
// out of the message.
std::string UnheldMaterialRefusal(std::string_view material, std::string_view name, int blockId,
                                  std::string_view section, int line, const std::vector<std::string> &materials,
                                  bool die) {
    material = Meant(material);
    name = Trimmed8(name);
    const std::string shownName = name.empty() || name == "-" ? "No Name" : std::string(name);
    const std::string where =
        "Section " + std::string(section) + (line > 0 ? ", line " + std::to_string(line) : std::string());
    // A die without its LED type would only drop out of the dice count.
    if (material.empty())
        return die ? "LED type of die \"" + shownName + "\" is not assigned. " + where + ": block \"" + shownName +
                         "\" (ID=" + std::to_string(blockId) +
                         ") has no LED type. Choose an LED type for the die on the Blocks page of the dice geometry."
                   : std::string();
    // Lowers ASCII letters only; other UTF-8 bytes are compared as they are.
    const auto lower = [](std::string_view text) {
        std::string low(text);
        for (char &c : low)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return low;
    };
    std::string held, caseOnly;
    // The search goes on after a match that differs in case, because an exact one may still follow
    // and then there is no refusal. The same pass collects the quoted list of held names for the
    // message.
    for (const std::string &m : materials) {
        const std::string_view heldName = Trimmed8(m);
        if (heldName == material) return {};
        if (caseOnly.empty() && lower(heldName) == lower(material)) caseOnly = heldName;
        held += (held.empty() ? "\"" : ", \"") + std::string(heldName) + "\"";
    }
    const std::string quoted = "\"" + std::string(material) + "\"";
    std::string text = (die ? "LED type " : "Material ") + quoted + " is not specified. " + where;
    text += ": block \"" + shownName + "\" (ID=" + std::to_string(blockId) + ") has the " +
            (die ? "LED type " : "material ") + quoted + ", which section " + (die ? "%LED" : "%Materials") +
            " does not hold (it holds " + (held.empty() ? std::string("none") : held) + ")";
    if (!caseOnly.empty())
        text += "; \"" + caseOnly + "\" differs from it only in the case of letters, and names are matched exactly";
    text += die ? ". Choose an LED type for the die on the Blocks page of the dice geometry, or add " + quoted +
                      " on the LED page."
                : ". Choose a material for the block on the Blocks page, or add " + quoted + " on the Materials page.";
    return text;
}

// Checks only whether a material is given, not whether a section holds it; blanks and a dash both
// count as not given.
std::u16string UnassignedMaterialRefusal(std::u16string_view material, std::u16string_view name) {
    material = Trimmed(material);
    if (!material.empty() && material != u"-") return u"";
    name = Trimmed(name);
    const std::u16string_view shown = name.empty() || name == u"-" ? std::u16string_view(u"No Name") : name;
    return u"Material of block \"" + std::u16string(shown) + u"\" is not assigned.";
}

// The two types are compared as passed, without trimming, so blanks around a name make a
// difference here. Equal types give an empty text, and the line is named only when it is above 0.
std::u16string DieTypeRefusal(int blockId, int number, int line, std::u16string_view linked, std::u16string_view die) {
    if (linked == die) return u"";
    const auto count = [](int value) { return Utf8ToUtf16(std::to_string(value)); };
    return u"Differnent LED for block ID=" + count(blockId) + u" in \"Dice\" (" + count(number) +
           u") and \"Circuit\". Section %LedLinking" + (line > 0 ? u", line " + count(line) : std::u16string()) +
           u": its LED type is \"" + std::u16string(linked) + u"\", the die's block in section %ActiveGeometry is of type \"" +
           std::u16string(die) + u"\"." + CaseOnlyDifference(linked, die) +
           u" Show the Circuit page, which gives the link the die's LED type, and link the die there again.";
}

}  // namespace platform

/*
 * Keeps a project's materials as raw text lines and edits names and values by splicing one line,
 * so pairs an edit does not touch keep their bytes and order. Loading fills a local vector that
 * replaces the set only after the section parser and the version check accept it; saving rebuilds
 * the section text and appends it. Edits that succeed raise nChanges, SetValues only when the line
 * really differs. Rename and Remove note the lost name after raising the count, so DroppedSince
 * can find it under the number of the edit that removed it.
 */
#include "outside/materials/MaterialSet.h"

#include "outside/pagekit/NameRule.h"
#include "outside/pagekit/SectionFile.h"
#include "platform/NumberText.h"
#include "platform/SectionText.h"
#include "platform/Utf16.h"

#include <fstream>
#include <sstream>

namespace {

// Pair k of the line: [begin, end) of its text without the closing ";".
struct Pair {
    std::size_t begin;
    std::size_t end;
};

// Walks from one ";" to the next, so "A=1;B=2" gives only [0,3) and the unclosed tail is left out.
// Two ";" in a row still give a pair, with begin equal to end.
std::vector<Pair> ClosedPairs(const std::string &line) {
    std::vector<Pair> pairs;
    std::size_t begin = 0;
    for (std::size_t close = line.find(';'); close != std::string::npos; close = line.find(';', begin)) {
        pairs.push_back({begin, close});
        begin = close + 1;
    }
    return pairs;
}

// A new material is transparent and takes the smallest absorption the ray
// tracer passes without a warning.
const char *const DefaultValues = "COND=1;RHO=1;CP=1;RERFINDEX=1;ABSORINDEX=1e-4;OPAQUE=N;";

// The ray tracer's bound on constant optical values of a material that is not opaque.
constexpr double OpticalLowerBound = 1e-16;

std::u16string SectionError(const std::string &section, const std::string &reason) {
    return platform::Utf8ToUtf16("Section " + section + " cannot be read: " + reason);
}

}  // namespace

bool FindPair(const std::string &line, const std::string &key, std::string &value) {
    for (const Pair &pair : ClosedPairs(line)) {
        const std::string_view text(line.data() + pair.begin, pair.end - pair.begin);
        const std::size_t equals = text.find('=');
        // The whole key has to match, and only the first "=" splits the pair: "A=b=c" has the key
        // "A" and the value "b=c".
        if (equals != std::string_view::npos && text.substr(0, equals) == key) {
            value = std::string(text.substr(equals + 1));
            return true;
        }
    }
    return false;
}

// The value goes in as it is, so it must not hold a ";", which would end the pair early. For
// "COND=1;RHO=2;" and COND set to 35, the pair is [0,6) and at is 5, which gives "COND=" + "35" +
// ";RHO=2;".
std::string SetPair(const std::string &line, const std::string &key, const std::string &value) {
    for (const Pair &pair : ClosedPairs(line)) {
        const std::string_view text(line.data() + pair.begin, pair.end - pair.begin);
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos && text.substr(0, equals) == key) {
            const std::size_t at = pair.begin + equals + 1;
            return line.substr(0, at) + value + line.substr(pair.end);
        }
    }
    std::string result = line;
    // An unclosed tail is closed before the new pair is appended; otherwise "A=1" and "B=2;" would
    // run together into one pair.
    if (!result.empty() && result.back() != ';')
        result += ';';
    return result + key + "=" + value + ";";
}

std::u16string OpticalRefusal(const std::string &line) {
    std::string value;
    // Any stored value other than exactly "N" counts as opaque and skips the bounds, even "n" or
    // an empty one. A line without the key goes on to the bounds as not opaque.
    if (FindPair(line, "OPAQUE", value) && value != "N")
        return u"";
    const struct {
        const char *key;
        const char16_t *refusal;
    } bounds[] = {
        {"RERFINDEX", u"Invalid value of RERFINDEX: a material that is not opaque needs a refractive index of at least "
                      u"1e-16, or the run refuses it."},
        {"ABSORINDEX", u"Invalid value of ABSORINDEX: a material that is not opaque needs an absorption coefficient of "
                       u"at least 1e-16 1/cm, or the run refuses it; a transparent medium such as air takes a small "
                       u"one, e.g. 1e-4."},
    };
    for (const auto &bound : bounds) {
        // FindPair leaves value alone when the key is absent, so without this the text of the key
        // looked up before would be tested again.
        value.clear();
        FindPair(line, bound.key, value);
        if (!value.empty() && value.front() == '#')
            continue;
        std::u16string normalized;
        double number = 0;
        // The negated comparison also refuses a NaN, which a plain "number < OpticalLowerBound"
        // would let through.
        if (!pagekit::ParseDecimal(platform::Utf8ToUtf16(value), number, normalized) || !(number >= OpticalLowerBound))
            return bound.refusal;
    }
    return u"";
}

std::u16string MaterialSet::Name(int i) const {
    const std::string &line = Line(i);
    std::string name;
    // The name is the first pair's value only when that pair is NAME.
    const std::size_t close = line.find(';');
    // rfind with position 0 tests only the start of the line. In "NAME=Cu;COND=1;" close is 7, so
    // two characters are taken from position 5, behind "NAME=".
    if (line.rfind("NAME=", 0) == 0 && close != std::string::npos)
        name = line.substr(5, close - 5);
    return platform::Utf8ToUtf16(name);
}

// The comparison is exact, case included. When two lines carry the same name, the first one is
// found.
int MaterialSet::IndexOf(const std::u16string &name) const {
    for (int i = 0; i < Count(); ++i)
        if (Name(i) == name)
            return i;
    return -1;
}

bool MaterialSet::Get(int i, const std::string &key, std::u16string &value) const {
    std::string text;
    // Cleared before the search, so a missing key does not leave the caller with the text of an
    // earlier call.
    value.clear();
    if (!FindPair(Line(i), key, text))
        return false;
    value = platform::Utf8ToUtf16(text);
    return true;
}

bool MaterialSet::Load(const std::string &path, const std::string &section, std::u16string &error) {
    // Whatever the file holds, nothing of the project before stays.
    Clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = platform::Utf8ToUtf16("File " + path + " not found.");
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    const platform::SectionBody body = platform::FindSectionBody(text, section);
    // Records gather in a local vector, so a parse failure or an unsupported version leaves the
    // set as empty as Clear made it.
    std::vector<std::string> read;
    if (body.found) {
        std::int32_t version = 0;
        std::string cause;
        if (!platform::ReadMaterialRecords(text, body, &version, &read, &cause)) {
            error = SectionError(section, cause);
            return false;
        }
        if (version < 1 || version > HighestVersion) {
            error = SectionError(section, "line " + std::to_string(body.line + 1) + ": version " +
                                              std::to_string(version) + " is not supported.");
            return false;
        }
    }
    lines = std::move(read);
    nChanges = 0;
    dropped.Clear();
    return true;
}

// The section is written as version 1 whatever version was read.
std::string MaterialSet::SectionText(const std::string &section) const {
    std::string text = section + "\n1 " + std::to_string(Count()) + "\n";
    // A line that ends in a carriage return of its own keeps it behind a CR LF,
    // which the reader takes for the line's end.
    for (const std::string &line : lines)
        text += line + (!line.empty() && line.back() == '\r' ? "\r\n" : "\n");
    return text + "%END\n";
}

bool MaterialSet::Save(const std::string &path, const std::string &section, std::u16string &error) const {
    return pagekit::AppendToFile(path, SectionText(section), error);
}

void MaterialSet::Clear() {
    lines.clear();
    nChanges = 0;
    // The notes are filed under change numbers, so they have to go when the count restarts at 0;
    // old numbers would otherwise mix with new ones.
    dropped.Clear();
}

std::u16string MaterialSet::NamedList() const {
    std::u16string list;
    for (int i = 0; i < Count(); ++i)
        list += Name(i) + u"|" + Name(i) + u";";
    return list;
}

// except is the index whose own name may stay: Rename passes i, so renaming to the same name is
// accepted, while Add and Copy pass -1 and accept no name already in the list.
bool MaterialSet::CheckNewName(const std::u16string &name, int except, std::u16string &error) const {
    if (!pagekit::IsValidName(name)) {
        error = pagekit::NameRefusal;
        return false;
    }
    const int existing = IndexOf(name);
    if (existing >= 0 && existing != except) {
        error = u"Material with name " + name + u" already exists.";
        return false;
    }
    return true;
}

bool MaterialSet::Add(const std::u16string &name, std::u16string &error) {
    if (!CheckNewName(name, -1, error))
        return false;
    // A new line goes to the end, so existing indices stay valid; the page counts on this when it
    // selects the last row after Add.
    lines.push_back("NAME=" + platform::Utf16ToUtf8(name) + ";" + DefaultValues);
    ++nChanges;
    return true;
}

bool MaterialSet::Rename(int i, const std::u16string &name, std::u16string &error) {
    if (i < 0 || i >= Count() || !CheckNewName(name, i, error))
        return false;
    // Read before the line is rewritten, as the name lives only in the line itself.
    const std::u16string oldName = Name(i);
    std::string &line = lines[static_cast<std::size_t>(i)];
    const std::string newName = platform::Utf16ToUtf8(name);
    const std::size_t close = line.find(';');
    // substr(close) begins at the ";", so the other pairs follow untouched: "NAME=Cu;RHO=1;"
    // renamed to Ag becomes "NAME=Ag;RHO=1;". A line that does not start with a closed NAME pair
    // gets one put in front.
    if (line.rfind("NAME=", 0) == 0 && close != std::string::npos)
        line = "NAME=" + newName + line.substr(close);
    else
        line = "NAME=" + newName + ";" + line;
    ++nChanges;
    // Renaming to the same name counts as a change but takes no name out of the list.
    if (oldName != name)
        dropped.Note(oldName, nChanges);
    return true;
}

bool MaterialSet::Copy(int i, const std::u16string &name, std::u16string &error) {
    if (i < 0 || i >= Count() || !CheckNewName(name, -1, error))
        return false;
    lines.insert(lines.begin() + i + 1, lines[static_cast<std::size_t>(i)]);
    // Taken after the insert, which may move the vector's storage and would leave an earlier
    // reference dangling. The copy stands directly behind its source, where the page selects it as
    // row i + 1.
    std::string &line = lines[static_cast<std::size_t>(i + 1)];
    const std::size_t close = line.find(';');
    line = "NAME=" + platform::Utf16ToUtf8(name) + (close == std::string::npos ? ";" : line.substr(close));
    ++nChanges;
    return true;
}

bool MaterialSet::Remove(int i) {
    if (i < 0 || i >= Count())
        return false;
    // The name has to be read before the erase; afterwards index i means the next material.
    const std::u16string name = Name(i);
    lines.erase(lines.begin() + i);
    ++nChanges;
    dropped.Note(name, nChanges);
    return true;
}

bool MaterialSet::SetValues(int i, const std::vector<std::pair<std::string, std::u16string>> &values,
                            std::u16string &error) {
    if (i < 0 || i >= Count())
        return false;
    std::string &line = lines[static_cast<std::size_t>(i)];
    // The pairs are applied one after another to a copy and judged together. ABSORINDEX=0 alone is
    // refused on a line with OPAQUE=N, but passes when the same call also sets OPAQUE=Y.
    std::string edited = line;
    for (const auto &[key, value] : values)
        edited = SetPair(edited, key, platform::Utf16ToUtf8(value));
    // An unchanged line returns before the optical check, so a material read from a file with
    // constants below the bound is not refused when nothing was edited.
    if (edited == line)
        return true;
    error = OpticalRefusal(edited);
    if (!error.empty())
        return false;
    line = edited;
    ++nChanges;
    return true;
}

/*
 * Keeps groups of named variables and the user functions written over them, compiles each function
 * body with muParser and evaluates it on demand. AddGroup declares a group and its variables,
 * LoadSectionLines or ReplaceFunctions supplies the functions, SetGlobalVar writes variable
 * values, and Execute then runs a function by index. Parsers read the variables through pointers
 * into their group, so a new value takes effect on the next Execute without recompiling. Group and
 * function numbers count from 1, and 0 means not found. Loading and replacing build the new
 * functions aside and touch the shared lists once nothing can be refused any more.
 */
#include "outside/functions/FunctionSet.h"

#include "outside/sectext/LineCursor.h"
#include "platform/SectionText.h"

#include <muParser.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

// The "%Functions" section
// ------------------------
// FnSaveToFile appends it to a project file, FnLoadFromFile reads it back; what
// is read is written again byte for byte. UTF-8, every line ended with CR LF:
//
//   %Functions                 the section name the caller gives
//   Version=1;
//   Groups=<n>;                then n group records, in declaration order:
//   #GROUP
//   Text=<group text>          "0;Wavelength": id, ";", caption
//   Variables=<variables>      "wl;T;" as declared
//   Functions=<m>;             then m function records, in the group's order:
//   #FUNCTION
//   Name=<name>
//   Body=<expression>
//   #END                       end of the function
//   #END                       end of the group
//   %END
//
// Texts after "=" are escaped so that each stays on its line and no line of ours
// can pass for another library's section line: "\\" backslash, "\n" line feed,
// "\r" carriage return, "\p" percent sign; every other byte stands for itself.
// Numbers are decimal integers closed by ";". A name is not empty, has no blanks
// at its ends, does not begin with "#" and holds none of ";", "=", "(", ")" or
// control characters; names are unique across all groups.
//
// Reading is strict: any other line where one of these is expected, a newer
// version, a bad escape, a bad name or a group id given twice refuses the whole
// section and leaves the set as it was. File groups are matched to declared
// groups by id (the text before the first ";"); a declared group keeps its own
// caption and variables, and a group that is not declared is added from the file.

namespace functions {

struct FunctionSet::Group {
    std::string text;
    std::string id;
    std::string variablesText;
    std::vector<std::string> variables;
    // One value per name ever declared; parsers hold pointers to them, so the
    // values live as long as the group, whatever is re-declared.
    std::map<std::string, std::unique_ptr<double>, std::less<>> values;
};

// Points at its group without owning it. Groups are held by unique_ptr, so this address stays
// valid when the group list grows. While compiled is false, parser is null, and error holds the
// message of the last failed compilation, if there was one.
struct FunctionSet::Function {
    std::string name;
    std::string body;
    Group *group = nullptr;
    std::unique_ptr<mu::Parser> parser;
    bool compiled = false;
    std::string error;
};

namespace {

constexpr int SectionVersion = 1;
// Returned wherever a value can not be computed. It compares unequal even to itself, so callers
// have to test it with std::isnan.
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Lets callers give a function as "f" or "#f". One leading mark is removed and blanks are trimmed
// before it but not after it, so " #f " gives "f" while "# f" gives " f", which matches no valid
// name.
std::string_view WithoutHash(std::string_view name) {
    name = Trimmed(name);
    if (!name.empty() && name.front() == '#')
        name.remove_prefix(1);
    return name;
}

// Without a ";" the whole text is the id, because find then yields npos and substr takes
// everything. "5;Temperature" and "5 ; Temp" both give "5" and therefore mean the same group.
std::string GroupId(std::string_view text) {
    return std::string(Trimmed(text.substr(0, text.find(';'))));
}

// Letters are compared by ASCII range, so the answer does not depend on the locale and UTF-8
// letters are refused.
bool IsIdentifier(std::string_view name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (name.empty() || !letter(name.front()))
        return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

// Splits "x;y;T;" into names; false for a name that is not an identifier or is
// given twice.
bool ParseVariables(std::string_view text, std::vector<std::string> &names) {
    names.clear();
    std::set<std::string, std::less<>> seen;
    while (!text.empty()) {
        std::size_t end = text.find(';');
        std::string_view item = Trimmed(text.substr(0, end));
        // Without a further ";" this was the last item, and the empty rest ends the loop. "x;y;"
        // takes x, then y, and stops; the closing ";" adds no empty name.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Empty items are skipped rather than refused, so "x;;y" is the same as "x;y".
        if (item.empty())
            continue;
        if (!IsIdentifier(item) || !seen.emplace(item).second)
            return false;
        names.emplace_back(item);
    }
    return true;
}

// The leading "#" is excluded because lookups strip one, so such a name could never be found. The
// ";" is excluded because FuncListByGroup uses it to close each name.
bool IsValidName(std::string_view name) {
    if (name.empty() || name != Trimmed(name) || name.front() == '#')
        return false;
    for (char c : name) {
        // The cast matters for UTF-8: where char is signed, bytes from 0x80 up would be negative
        // and would be taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == ';' || c == '=' || c == '(' || c == ')')
            return false;
    }
    return true;
}

// The backslash itself is doubled so that Unescape can reverse the result unambiguously: "50%"
// becomes "50\p", while a literal "\p" becomes "\\p".
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '%': out += "\\p"; break;
        default: out += c;
        }
    }
    return out;
}

// On false, out holds the part decoded so far and must not be used.
bool Unescape(std::string_view text, std::string &out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps onto the character after the backslash; a lone backslash at the end of the text
        // has none and is refused.
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'p': out += '%'; break;
        default: return false;
        }
    }
    return true;
}

struct ParsedFunction {
    std::string name;
    std::string body;
};

struct ParsedGroup {
    std::string text;
    std::string variablesText;
    std::vector<std::string> variables;
    std::vector<ParsedFunction> functions;
};

// Strict reader of the section's lines after the section line.
class SectionParser {
  public:
    // Keeps a reference to the lines and a view of the section name, so both must outlive the
    // parser. The argument first is the index of the line after the section line.
    SectionParser(const std::vector<std::string> &lines, std::size_t first, std::string_view section)
        : lines(lines), pos(first), section(section) {}

    // Reads the records in file order and stops at the first fault. On false, groups may already
    // hold some complete records, so the caller has to discard it.
    bool Parse(std::vector<ParsedGroup> &groups) {
        int version = 0;
        if (!ReadNumber("Version", version))
            return false;
        // A newer version is tested before anything else is read, so that it gets its own message
        // instead of a format error from a layout this reader does not know.
        if (version > SectionVersion)
            return Fail("Invalid program version (section " + std::string(section) + ", line " +
                        std::to_string(pos) + ").");
        if (version < 1)
            return FailFormat();
        int nGroups = 0;
        if (!ReadNumber("Groups", nGroups))
            return false;
        std::set<std::string, std::less<>> ids;
        // Declared outside the group loop because function names must be unique across groups: a
        // lookup by name does not say which group is meant.
        std::set<std::string, std::less<>> names;
        for (int i = 1; i <= nGroups; ++i) {
            ParsedGroup group;
            if (!ReadExact("#GROUP") || !ReadText("Text", group.text) ||
                !ReadText("Variables", group.variablesText))
                return false;
            // Two records "5;A" and "5;B" share the id "5", and the second one refuses the
            // section.
            if (Trimmed(group.text).empty() || !ids.insert(GroupId(group.text)).second)
                return FailFormat();
            if (!ParseVariables(group.variablesText, group.variables))
                return FailFormat();
            int nFunctions = 0;
            if (!ReadNumber("Functions", nFunctions))
                return false;
            for (int k = 1; k <= nFunctions; ++k) {
                ParsedFunction function;
                if (!ReadExact("#FUNCTION") || !ReadText("Name", function.name))
                    return false;
                if (!IsValidName(function.name) || !names.insert(function.name).second)
                    return FailFormat();
                if (!ReadText("Body", function.body) || !ReadExact("#END"))
                    return false;
                group.functions.push_back(std::move(function));
            }
            if (!ReadExact("#END"))
                return false;
            groups.push_back(std::move(group));
        }
        return ReadExact("%END");
    }

    const std::string &Error() const { return error; }

  private:
    bool Fail(std::string text) {
        error = std::move(text);
        return false;
    }

    // The line last taken (or the end of the file) is at fault.
    bool FailFormat() {
        return Fail("Invalid format of section " + std::string(section) + " in line " +
                    std::to_string(pos) + ".");
    }

    bool Next(std::string_view &line) {
        if (pos >= lines.size()) {
            ++pos;
            return false;
        }
        line = lines[pos++];
        return true;
    }

    // Blanks around a mark, a key or a number, and the key's case, are what a
    // hand edit leaves: the line means the same.
    bool ReadExact(std::string_view expected) {
        std::string_view line;
        if (!Next(line) || platform::SectionLineName(line) != expected)
            return FailFormat();
        return true;
    }

    // The value after "key=" of the next line; false when the line holds another key.
    bool KeyedLine(std::string_view key, std::string_view &value) {
        std::string_view line;
        if (!Next(line))
            return false;
        // The first "=" ends the key, so the value may hold more of them: "Body=x=2" gives "x=2".
        // The value is not trimmed here, which keeps the blanks of captions and expressions for
        // writing back.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return false;
        const std::string_view name = platform::SectionLineName(line.substr(0, eq));
        // The lengths are compared first because std::equal reads as many characters from key as
        // name has.
        if (name.size() != key.size() ||
            !std::equal(name.begin(), name.end(), key.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return false;
        value = line.substr(eq + 1);
        return true;
    }

    bool ReadText(std::string_view key, std::string &value) {
        std::string_view text;
        if (!KeyedLine(key, text) || !Unescape(text, value))
            return FailFormat();
        return true;
    }

    bool ReadNumber(std::string_view key, int &value) {
        std::string_view text;
        if (!KeyedLine(key, text))
            return FailFormat();
        text = platform::SectionLineName(text);
        // At least one character must precede the ";". For "Groups=2;" the text is "2;" and the
        // digits are "2".
        if (text.size() < 2 || text.back() != ';')
            return FailFormat();
        std::string_view digits = platform::SectionLineName(text.substr(0, text.size() - 1));
        // from_chars works on the range without a terminating null and reports overflow through
        // ec. It stops at the first foreign character, so "12x;" is caught by comparing end; it
        // accepts a minus sign, hence the separate test for negative values.
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size() || value < 0)
            return FailFormat();
        return true;
    }

    const std::vector<std::string> &lines;
    std::size_t pos;
    std::string_view section;
    std::string error;
};

}  // namespace

// Defined here, where Group and Function are complete types, because destroying the unique_ptr
// elements needs their full definitions.
FunctionSet::FunctionSet() = default;
FunctionSet::~FunctionSet() = default;

int FunctionSet::GroupById(std::string_view id) const {
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i]->id == id)
            return static_cast<int>(i) + 1;
    return 0;
}

// The pointer belongs to funcs and is valid until the functions are cleared, replaced or loaded
// anew.
const FunctionSet::Function *FunctionSet::FindFunction(std::string_view name) const {
    name = WithoutHash(name);
    for (const auto &f : funcs)
        if (f->name == name)
            return f.get();
    return nullptr;
}

// Returns the group's number, or 0 when the text is blank or the variables are malformed.
// Variables are parsed into a local list first, so a refusal changes nothing. A known id updates
// the existing group in place: its number and address stay, and so do the values of names it
// already had; new names start at 0.
int FunctionSet::AddGroup(std::string_view text, std::string_view variables) {
    if (Trimmed(text).empty())
        return 0;
    std::vector<std::string> names;
    if (!ParseVariables(variables, names))
        return 0;
    const std::string id = GroupId(text);
    int index = GroupById(id);
    if (index == 0) {
        groups.push_back(std::make_unique<Group>());
        index = static_cast<int>(groups.size());
    }
    Group &group = *groups[index - 1];
    group.text = std::string(text);
    group.id = id;
    group.variablesText = std::string(variables);
    group.variables = std::move(names);
    for (const std::string &name : group.variables)
        if (group.values.find(name) == group.values.end())
            group.values.emplace(name, std::make_unique<double>(0.0));
    // A re-declared group may have other variables: its functions follow them.
    for (auto &f : funcs)
        if (f->group == &group)
            Compile(*f, group);
    return index;
}

// Parses the body and binds it to the group's live values. The outcome is left in compiled and
// error instead of being thrown. The old parser is dropped first, so a failure can not leave an
// outdated expression running.
void FunctionSet::Compile(Function &function, Group &group) {
    function.compiled = false;
    function.error.clear();
    function.parser.reset();
    try {
        auto parser = std::make_unique<mu::Parser>();
        // muparser parses on the first evaluation. That evaluation runs on copies
        // of the variables, so an assignment inside the expression changes nothing.
        std::vector<double> scratch;
        scratch.reserve(group.variables.size());
        for (const std::string &name : group.variables)
            scratch.push_back(*group.values.at(name));
        // The addresses are taken only after scratch is completely filled, since a growing vector
        // would move its elements.
        for (std::size_t i = 0; i < group.variables.size(); ++i)
            parser->DefineVar(group.variables[i], &scratch[i]);
        parser->SetExpr(function.body);
        parser->Eval();
        // Rebinds the same names from the scratch copies, which end with this block, to the
        // group's own values. Without this step the stored parser would point at freed memory.
        for (const std::string &name : group.variables)
            parser->DefineVar(name, group.values.at(name).get());
        function.parser = std::move(parser);
        function.compiled = true;
    } catch (const mu::Parser::exception_type &e) {
        function.error = "Function " + function.name + ": " + e.GetMsg();
    } catch (...) {
        function.error = "Function " + function.name + " can not be compiled.";
    }
}

// Compile runs before the result is combined, so one bad function does not keep the later ones
// from being compiled. An empty set gives true.
bool FunctionSet::CompileAll() {
    bool all = true;
    for (auto &f : funcs) {
        Compile(*f, *f->group);
        all = all && f->compiled;
    }
    return all;
}

// An empty string means the function is ready to execute; otherwise the text gives the reason.
std::string FunctionSet::CompileState(std::string_view name) const {
    const Function *f = FindFunction(name);
    if (!f)
        return "Function " + std::string(WithoutHash(name)) + " not found.";
    if (f->compiled)
        return std::string();
    return f->error.empty() ? "Function " + f->name + " is not compiled." : f->error;
}

// The number is a position in funcs and is what Execute expects. Look it up again after a clear, a
// replace or a load, as the positions may have changed.
int FunctionSet::FuncIndex(std::string_view name) const {
    name = WithoutHash(name);
    for (std::size_t i = 0; i < funcs.size(); ++i)
        if (funcs[i]->name == name)
            return static_cast<int>(i) + 1;
    return 0;
}

bool FunctionSet::SetGlobalVar(int group, std::string_view name, double value) {
    if (group < 1 || group > NGroups())
        return false;
    Group &g = *groups[group - 1];
    // Searches the currently declared names and not the values map, which also keeps names dropped
    // by a later declaration. Each declared name has an entry in the map, so at() finds it.
    for (const std::string &variable : g.variables) {
        if (variable == name) {
            *g.values.at(variable) = value;
            return true;
        }
    }
    return false;
}

// Evaluates with whatever SetGlobalVar stored last. A bad number, a function that is not compiled
// and an evaluation error all give NaN; CompileState tells the reason for a failed compilation.
double FunctionSet::Execute(int index) {
    if (index < 1 || index > NFunctions())
        return NotANumber;
    Function &f = *funcs[index - 1];
    if (!f.compiled || !f.parser)
        return NotANumber;
    try {
        return f.parser->Eval();
    } catch (...) {
        return NotANumber;
    }
}

// Each name is closed by ";", as in "f;g;". An unknown group and a group without functions both
// give an empty string.
std::string FunctionSet::FuncListByGroup(int group) const {
    std::string list;
    if (group < 1 || group > NGroups())
        return list;
    const Group *g = groups[group - 1].get();
    for (const auto &f : funcs)
        if (f->group == g)
            list += f->name + ";";
    return list;
}

// Removes the functions but keeps the groups, their variables and the values.
void FunctionSet::Clear() {
    funcs.clear();
    nChanges = 0;
    ++generation;
}

std::string FunctionSet::GroupText(int group) const {
    return group >= 1 && group <= NGroups() ? groups[group - 1]->text : std::string();
}

std::vector<std::string> FunctionSet::GroupVariables(int group) const {
    return group >= 1 && group <= NGroups() ? groups[group - 1]->variables
                                            : std::vector<std::string>();
}

// Copies the functions out with their group numbers, in the order of funcs. ReplaceFunctions takes
// the same form back and also compares against it to detect a change.
std::vector<FunctionDraft> FunctionSet::Drafts() const {
    std::vector<FunctionDraft> drafts;
    for (const auto &f : funcs) {
        int number = 0;
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (groups[i].get() == f->group)
                number = static_cast<int>(i) + 1;
        drafts.push_back({number, f->name, f->body});
    }
    return drafts;
}

// Tries an expression without touching the set: the parser and the variables are local. Returns an
// empty string on success, otherwise the message, with value left at NaN.
std::string FunctionSet::Evaluate(int group, std::string_view body,
                                  const std::vector<double> &values, double &value) const {
    value = NotANumber;
    if (group < 1 || group > NGroups())
        return "Group " + std::to_string(group) + " not found.";
    const Group &g = *groups[group - 1];
    // Sized to the group's variables, so missing values count as 0 and surplus ones are ignored:
    // for variables x and y, the values {3} give x = 3 and y = 0. The size must not change once
    // the parser holds the addresses.
    std::vector<double> copies(g.variables.size(), 0.0);
    for (std::size_t i = 0; i < copies.size() && i < values.size(); ++i)
        copies[i] = values[i];
    try {
        mu::Parser parser;
        for (std::size_t i = 0; i < g.variables.size(); ++i)
            parser.DefineVar(g.variables[i], &copies[i]);
        parser.SetExpr(std::string(body));
        value = parser.Eval();
        return std::string();
    } catch (const mu::Parser::exception_type &e) {
        return e.GetMsg();
    } catch (...) {
        return "The expression can not be compiled.";
    }
}

// All or nothing: names and groups are checked, then each body is compiled into a new list, and
// funcs stays untouched if any draft is refused. The error pointer may be null.
bool FunctionSet::ReplaceFunctions(const std::vector<FunctionDraft> &drafts, std::string *error) {
    auto fail = [error](std::string text) {
        if (error)
            *error = std::move(text);
        return false;
    };
    std::set<std::string, std::less<>> names;
    for (const FunctionDraft &d : drafts) {
        if (d.group < 1 || d.group > NGroups())
            return fail("Group " + std::to_string(d.group) + " not found.");
        if (!IsValidName(d.name))
            return fail("Invalid function name \"" + d.name + "\".");
        if (!names.insert(d.name).second)
            return fail("Function " + d.name + " is defined twice.");
    }
    std::vector<std::unique_ptr<Function>> replaced;
    std::vector<FunctionDraft> ordered;
    // Sorts the drafts by group while keeping their order within a group: drafts of groups 2, 1, 2
    // are stored as 1, 2, 2.
    for (int g = 1; g <= NGroups(); ++g) {
        for (const FunctionDraft &d : drafts) {
            if (d.group != g)
                continue;
            auto f = std::make_unique<Function>();
            f->name = d.name;
            f->body = d.body;
            f->group = groups[g - 1].get();
            Compile(*f, *f->group);
            if (!f->compiled)
                return fail(f->error);
            replaced.push_back(std::move(f));
            ordered.push_back(d);
        }
    }
    // Storing an unedited set does not count as a change, and the functions already held stay in
    // place. The generation below advances in either case.
    if (ordered != Drafts()) {
        funcs = std::move(replaced);
        ++nChanges;
    }
    ++generation;
    return true;
}

// Writes groups without functions too, so that their declaration survives in the file. The text
// begins with the section line and ends with "%END", both followed by CR LF.
std::string FunctionSet::SectionText(std::string_view section) const {
    std::string text;
    auto line = [&text](std::string_view s) {
        text += s;
        text += "\r\n";
    };
    line(Trimmed(section));
    line("Version=" + std::to_string(SectionVersion) + ";");
    line("Groups=" + std::to_string(groups.size()) + ";");
    for (const auto &g : groups) {
        line("#GROUP");
        line("Text=" + Escape(g->text));
        line("Variables=" + Escape(g->variablesText));
        // The count stands before the records in the file, so the functions of the group are
        // counted in a pass of their own.
        int n = 0;
        for (const auto &f : funcs)
            n += f->group == g.get();
        line("Functions=" + std::to_string(n) + ";");
        for (const auto &f : funcs) {
            if (f->group != g.get())
                continue;
            line("#FUNCTION");
            line("Name=" + Escape(f->name));
            line("Body=" + Escape(f->body));
            line("#END");
        }
        line("#END");
    }
    line("%END");
    return text;
}

bool FunctionSet::SaveSection(const std::string &path, std::string_view section,
                              std::string *error) const {
    sectext::FileWriter writer;
    // The order matters: a blank section name fails before the file is opened, and a failed step
    // skips those after it. A failing Close also counts as a failed save.
    if (Trimmed(section).empty() || !writer.Open(path, true) || !writer.Write(SectionText(section)) ||
        !writer.Close()) {
        if (error)
            *error = "Can not write file " + path + ".";
        return false;
    }
    return true;
}

bool FunctionSet::LoadSection(const std::string &path, std::string_view section,
                              std::string *error) {
    std::vector<std::string> lines;
    if (!sectext::ReadAllLines(path, lines)) {
        if (error)
            *error = "Can not read file " + path + ".";
        return false;
    }
    return LoadSectionLines(lines, section, error);
}

// Replaces the functions with those of the section. Groups already declared stay, and groups known
// only to the file are appended after them, so existing group numbers keep their meaning.
bool FunctionSet::LoadSectionLines(const std::vector<std::string> &lines, std::string_view section,
                                   std::string *error) {
    section = Trimmed(section);
    if (section.empty()) {
        if (error)
            *error = "Section name not specified.";
        return false;
    }
    std::size_t first = 0;
    while (first < lines.size() && !platform::IsSectionLine(lines[first], section))
        ++first;
    // A missing section, or one closed by "%END" right after its name, is a success with no
    // functions. A section name on the very last line does not qualify: the parser gets it and
    // reports the missing lines.
    if (first == lines.size() || (first + 1 < lines.size() && platform::IsSectionLine(lines[first + 1], "%END"))) {
        // A project without user functions.
        Clear();
        return true;
    }

    std::vector<ParsedGroup> parsed;
    SectionParser parser(lines, first + 1, section);
    if (!parser.Parse(parsed)) {
        if (error)
            *error = parser.Error();
        return false;
    }

    // Build the new state aside, then swap it in: a failure leaves the set as it was.
    std::vector<std::unique_ptr<Group>> added;
    // Runs parallel to parsed: target[i] is the group that receives the functions of parsed[i],
    // whether already declared or newly added.
    std::vector<Group *> target;
    for (const ParsedGroup &pg : parsed) {
        const std::string id = GroupId(pg.text);
        int index = GroupById(id);
        if (index > 0) {
            target.push_back(groups[index - 1].get());
            continue;
        }
        auto group = std::make_unique<Group>();
        group->text = pg.text;
        group->id = id;
        group->variablesText = pg.variablesText;
        group->variables = pg.variables;
        for (const std::string &name : group->variables)
            group->values.emplace(name, std::make_unique<double>(0.0));
        target.push_back(group.get());
        added.push_back(std::move(group));
    }

    std::vector<Group *> order;
    for (const auto &g : groups)
        order.push_back(g.get());
    for (const auto &g : added)
        order.push_back(g.get());
    std::vector<std::unique_ptr<Function>> loaded;
    // Functions are collected in the order of the groups in the set, not in file order.
    // ReplaceFunctions compares a list ordered this way with Drafts, so file order could make an
    // unedited set look changed.
    for (Group *g : order) {
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            if (target[i] != g)
                continue;
            for (const ParsedFunction &pf : parsed[i].functions) {
                auto f = std::make_unique<Function>();
                f->name = pf.name;
                f->body = pf.body;
                f->group = g;
                // The result is not tested: a body that fails to compile does not refuse the
                // section. The function is kept with its error, Execute gives NaN for it, and its
                // body is still written on saving. For a declared group it is compiled against the
                // declared variables, not those in the file.
                Compile(*f, *g);
                loaded.push_back(std::move(f));
            }
        }
    }

    // Allocates before the first change, so that the push_back calls below can not fail halfway.
    // Moving the unique_ptrs leaves the groups at their addresses, and the pointers in the loaded
    // functions remain valid.
    groups.reserve(groups.size() + added.size());
    for (auto &g : added)
        groups.push_back(std::move(g));
    funcs = std::move(loaded);
    // The loaded state is the new starting point for counting changes.
    nChanges = 0;
    ++generation;
    return true;
}

}  // namespace functions

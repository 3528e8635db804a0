#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mu {
class Parser;
}

namespace functions {

// One function as the editor holds it: its group's number, its name and its
// expression.
struct FunctionDraft {
    int group = 0;
    std::string name;
    std::string body;
    bool operator==(const FunctionDraft &) const = default;
};

// User functions in named groups. A group is declared by its text ("2;Materials":
// an id, a semicolon and a caption) and its variables ("x;y;T;"); groups are
// numbered from 1 in declaration order, and that number is what callers pass as
// "group". Each function belongs to one group, is an expression over the group's
// variables in the muparser language (https://beltoforion.de/en/muparser/), and
// is numbered from 1 across all groups, in group order; numbers change when the
// set is loaded or cleared. Variables are global: one value per group variable,
// set by SetGlobalVar and read by every evaluation of the group's functions.
//
// Not thread-safe by itself: the exported interface serialises every call.
// Texts are UTF-8. Failures are returned as false, 0, NaN or an error text; the
// set is never left half-changed.
class FunctionSet {
  public:
    FunctionSet();
    ~FunctionSet();
    FunctionSet(const FunctionSet &) = delete;
    FunctionSet &operator=(const FunctionSet &) = delete;

    // Declares a group, or re-declares the group with the same id (its caption
    // and variables are replaced and its functions compiled anew). Returns the
    // group's number, or 0 when the text is empty or a variable name is not an
    // identifier or is given twice.
    int AddGroup(std::string_view text, std::string_view variables);
    int NGroups() const { return static_cast<int>(groups.size()); }

    // Unsaved edits since the last load or clear.
    int NChanges() const { return nChanges; }

    // Compiles every function; true when all compiled.
    bool CompileAll();
    // "" when the function compiled, else the reason. A leading "#" of the name
    // is ignored.
    std::string CompileState(std::string_view name) const;
    // The function's number, or 0 when there is none. A leading "#" is ignored.
    int FuncIndex(std::string_view name) const;
    int NFunctions() const { return static_cast<int>(funcs.size()); }

    bool SetGlobalVar(int group, std::string_view name, double value);
    // The function's value for the variables as set; NaN when the number names no
    // compiled function or the evaluation fails. Other non-finite results are
    // passed on as they are: callers test them.
    double Execute(int index);

    // The names of the group's functions, each followed by ";" ("" for an
    // unknown group).
    std::string FuncListByGroup(int group) const;

    // Removes every function; the groups and their variable values stay.
    void Clear();

    // The group's text ("5;Temperature") and its variable names; empty for an
    // unknown group.
    std::string GroupText(int group) const;
    std::vector<std::string> GroupVariables(int group) const;
    // Every function, in the set's order.
    std::vector<FunctionDraft> Drafts() const;
    // Compiles the expression over the group's variables and evaluates it with
    // the given values (in the group's variable order; missing ones are 0):
    // "" and the value, or the compiler's message. The set is not changed.
    std::string Evaluate(int group, std::string_view body, const std::vector<double> &values,
                         double &value) const;
    // Replaces every function by the drafts (kept in group order) and counts one
    // change when they differ from the set. Refused, with the reason and nothing
    // changed, for an unknown group, a bad or repeated name or an expression that
    // does not compile.
    bool ReplaceFunctions(const std::vector<FunctionDraft> &drafts, std::string *error = nullptr);
    // Rises whenever the functions are replaced, loaded or cleared, so that an
    // editor can tell that its copy is stale.
    int Generation() const { return generation; }

    // The section text as SaveSection writes it, lines ended with CR LF.
    std::string SectionText(std::string_view section) const;
    // Appends the section to the file. False (with the reason) when it cannot be
    // written.
    bool SaveSection(const std::string &path, std::string_view section,
                     std::string *error = nullptr) const;
    // Replaces all functions by those of the file's section and compiles them.
    // A file without the section holds no functions: the set becomes empty. A
    // file that cannot be read or a section that is not well formed changes
    // nothing and returns false with the reason.
    bool LoadSection(const std::string &path, std::string_view section,
                     std::string *error = nullptr);
    // The same from lines already read (without line ends).
    bool LoadSectionLines(const std::vector<std::string> &lines, std::string_view section,
                          std::string *error = nullptr);

  private:
    struct Group;
    struct Function;

    int GroupById(std::string_view id) const;
    const Function *FindFunction(std::string_view name) const;
    static void Compile(Function &function, Group &group);

    std::vector<std::unique_ptr<Group>> groups;
    std::vector<std::unique_ptr<Function>> funcs;  // in group order
    int nChanges = 0;
    int generation = 0;
};

}  // namespace functions

/*
 * Translates a formula such as "f = a*(b+1)" into operations on numbered value slots and runs
 * them. CompileExpression checks the text; Compile then works from the innermost bracket outwards,
 * replacing each solved part by "$n", the name of the slot with its result, until one such name is
 * left. All functions share one static state, so order matters: reset, declare and forbid names,
 * compile, set the variables' slots, run. A run can be repeated with new values. Compiling appends
 * operations and a run stops at the first end operation, so another formula needs a reset first.
 */
#include "viewer/model/Compile.h"

#include "foundation/Utils.h"
#include "viewer/model/Utils.h"

#include <QString>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace viewer {
namespace {

// Constants are entered here as well, under their text, so a second "2" in a formula finds the
// slot of the first.
struct IdentItemType {
    std::string name;
    std::uint16_t slot = 0;
};

// Tables counted from 1, so entry 0 of each is unused.
struct CompilerState {
    std::array<IdentItemType, MaxIdentifiers + 1> identifiers;
    // Variables, constants and intermediate results share these slots; slot 0 stands for "no
    // operand" or "no result".
    std::array<double, MaxValueSlots + 1> values{};
    std::array<OperationType, MaxOperations + 1> program{};
    int nIdentifiers = 0;
    int nSlots = 0;
    int nOperations = 0;
    std::string forbidden;  // names, one a line
    std::string used;       // names, comma separated
    std::string error;      // the first error of the formula being compiled
};

// One state serves the whole process, so two formulas can't be compiled or run side by side.
CompilerState &State() {
    static CompilerState state;
    return state;
}

// The stored message begins with a Cyrillic capital ES.
const char *const ComputationalError = "\xD0\xA1omputational error";

constexpr const char *OperatorChars = "*+-/^";

// strchr also finds the terminating zero of the string, so a zero character has to be excluded
// first.
bool IsOperator(char c) { return c != '\0' && std::strchr(OperatorChars, c) != nullptr; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsAllowed(char c) {
    return c == ' ' || c == '(' || c == ')' || IsOperator(c) || c == '.' || c == '_' || IsDigit(c) ||
           IsLetter(c);
}

std::string Trim(const std::string &text) {
    std::size_t first = 0, last = text.size();
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and being cut
    // off as blanks.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

std::string Upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// The whole text as a finite real with "." as the decimal point.
bool ParseNumber(const std::string &text, double &value) {
    const char *end = text.data() + text.size();
    auto [at, status] = std::from_chars(text.data(), end, value);
    // A number followed by anything else is refused: in "1E+" the reading stops after the 1, short
    // of the end.
    return status == std::errc() && at == end && std::isfinite(value);
}

// "$" and the digits of a slot in use; 0 for anything else.
int TempSlotNumber(const std::string &text) {
    if (text.size() < 2 || text[0] != '$')
        return 0;
    int slot = 0;
    const char *end = text.data() + text.size();
    auto [at, status] = std::from_chars(text.data() + 1, end, slot);
    if (status != std::errc() || at != end || slot < 1 || slot > State().nSlots)
        return 0;
    return slot;
}

// A formula can't contain "$" itself, since IsAllowed rejects it, so these names don't clash with
// the user's.
std::string TempName(int slot) { return "$" + std::to_string(slot); }

// The character at text[at] as whole UTF-8 sequence, for the message.
std::string CharacterAt(const std::string &text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte tells the length of the sequence. The caller stops at the first byte that is
    // not allowed, which in valid UTF-8 is a lead byte.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return text.substr(at, length);
}

// Keeps the first message, the one nearest the cause, and returns false so that callers can fail
// in a single statement.
bool Fail(const std::string &message) {
    std::string &error = State().error;
    if (error.empty())
        error = message;
    return false;
}

// Returns 0 when the slots are used up, with the error already recorded.
int NewValueSlot() {
    CompilerState &st = State();
    if (st.nSlots >= MaxValueSlots) {
        Fail("Expression too long.");
        return 0;
    }
    return ++st.nSlots;
}

bool EmitOperation(int code, int operand1, int operand2, int result) {
    CompilerState &st = State();
    if (st.nOperations >= MaxOperations)
        return Fail("Too many operators.");
    // The count is raised first, so the first operation goes to entry 1.
    st.program[std::size_t(++st.nOperations)] = {std::uint16_t(code), std::uint16_t(operand1),
                                                   std::uint16_t(operand2), std::uint16_t(result)};
    return true;
}

struct FunctionItem {
    const char *name;
    int code;
};

// Two spellings may share a code, as TAN and TG do. The names must be in capitals because
// FunctionCode raises its argument before comparing, and each code needs its case in RunProgram
// and OperationName.
constexpr FunctionItem Functions[] = {
    {"ABS", 100},    {"SIGN", 101},   {"SQRT", 102},  {"EXP", 103},   {"LN", 104},
    {"LG", 105},     {"SIN", 106},    {"COS", 107},   {"TAN", 108},   {"TG", 108},
    {"ARCSIN", 109}, {"ARCCOS", 110}, {"ARCTAN", 111}, {"ARCTG", 111}, {"SH", 112},
    {"CH", 113},     {"STEP", 114},
};

int FunctionCode(const std::string &name) {
    const std::string key = Upper(Trim(name));
    for (const FunctionItem &f : Functions)
        if (key == f.name)
            return f.code;
    return 0;
}

// Names of the operations in run-time messages; null for none.
const char *OperationName(int code) {
    switch (code) {
    case 3: return "- (change of the sign)";
    case 4: return "+ (summation)";
    case 5: return "- (subtraction)";
    case 6: return "* (multiplication)";
    case 7: return "/ (division)";
    case 8: return "^ (exponentiation)";
    case 100: return "Abs";
    case 101: return "Sign";
    case 102: return "Sqrt";
    case 103: return "Exp";
    case 104: return "Ln";
    case 105: return "Log10";
    case 106: return "Sin";
    case 107: return "Cos";
    case 108: return "Tan";
    case 109: return "ArcSin";
    case 110: return "ArcCos";
    case 111: return "ArcTan";
    case 112: return "Sh";
    case 113: return "Ch";
    case 114: return "Step";
    // Codes 1 and 2 have no name. Code 1 ends the run before the check, and a failure in code 2
    // gives the bare error text.
    default: return nullptr;
    }
}

bool CheckBrackets(const std::string &formula) {
    int depth = 0;
    for (char c : formula) {
        depth += (c == '(') - (c == ')');
        // The depth must not drop below zero on the way: "a)(b" ends at zero but fails at its
        // second character.
        if (depth < 0)
            return Fail("Syntax error.");
    }
    return depth == 0 || Fail("brackets not balanced");
}

// Numbers like 1.5E-3 become constants before parsing, or their sign would
// be read as an operator.
bool ExtractExponentNumbers(std::string &formula) {
    // The bounds make sure that a character exists on both sides of position i.
    for (std::size_t i = 1; i + 1 < formula.size(); ++i) {
        const char c = formula[i], before = formula[i - 1], after = formula[i + 1];
        if ((c != 'E' && c != 'e') || !(IsDigit(before) || before == '.') ||
            !(IsDigit(after) || after == '+' || after == '-'))
            continue;
        // Widens from the "E" to both sides. In "2*1.5E-3" it finds "1.5E-3", and with no slots
        // taken before, the formula becomes "2*$1".
        std::size_t begin = i;
        while (begin > 0 && (IsDigit(formula[begin - 1]) || formula[begin - 1] == '.'))
            --begin;
        std::size_t end = i + 1;
        if (formula[end] == '+' || formula[end] == '-')
            ++end;
        while (end < formula.size() && IsDigit(formula[end]))
            ++end;
        const std::string number = formula.substr(begin, end - begin);
        double value = 0;
        if (!ParseNumber(number, value))
            return Fail("Invalid value: " + formula);
        int slot = 0;
        const std::string error = AddIdentifier(true, number, slot);
        if (!error.empty())
            return Fail(error);
        formula.replace(begin, end - begin, TempName(slot));
        i = 0;  // scan again from the start
    }
    return true;
}

// Finds the slot of one operand, trying in turn a temporary, a known name or earlier constant, and
// last a new number. Fails on an empty or forbidden operand and on an undeclared name.
bool ResolveOperand(const std::string &operand, int &slot) {
    CompilerState &st = State();
    std::string text = Trim(operand);
    if (text.empty())
        return Fail("Syntax error.");
    while (text.size() >= 3 && text.front() == '(' && text.back() == ')')
        text = text.substr(1, text.size() - 2);
    if (text[0] == '$') {
        // A temporary; one joined to a name or number no longer names it.
        slot = TempSlotNumber(text);
        return slot != 0 || Fail("Syntax error.");
    }
    // The coordinates match in either case, so "X" finds a variable declared as "x"; other names
    // must match exactly.
    const bool coordinate = text == "x" || text == "X" || text == "y" || text == "Y";
    slot = 0;
    for (int i = 1; i <= st.nIdentifiers && slot == 0; ++i) {
        const IdentItemType &item = st.identifiers[std::size_t(i)];
        if (coordinate ? Upper(item.name) == Upper(text) : item.name == text) {
            slot = item.slot;
            // A name goes into the list of used names once, however often the formula contains it.
            if (!InCommaList(QString::fromStdString(item.name), QString::fromStdString(st.used)))
                AppendListItem(st.used, item.name);
        }
    }
    if (slot == 0) {
        const char first = text[0];
        // Text that starts like a number is entered as a constant, and AddIdentifier judges
        // whether it is one. Anything else must have been declared.
        if (!(first == '+' || first == '-' || first == '.' || IsDigit(first)))
            return Fail("Variable " + text + " not declared.");
        const std::string error = AddIdentifier(true, text, slot);
        if (!error.empty())
            return Fail(error);
    }
    if (InLineList(QString::fromStdString(text), QString::fromStdString(st.forbidden)))
        return Fail("Variable " + text + " can not be used in expression.");
    return true;
}

// Position of the operator to apply next in s: "^" first, then "*" and "/",
// then "+" and "-", the leftmost of its class; npos when none is left.
std::size_t NextOperator(const std::string &s) {
    // Taking the leftmost operator of a class makes "2^3^2" mean (2^3)^2 = 64. A leading minus
    // comes after powers and products, so "-2^2" gives -4.
    for (const char *ops : {"^", "*/", "+-"}) {
        const std::size_t at = s.find_first_of(ops);
        if (at != std::string::npos)
            return at;
    }
    return std::string::npos;
}

// Turns the operators of the bracket's content s into operations, left to
// right within each class, leaving s as one temporary's name.
bool ReduceOperators(std::string &s) {
    for (std::size_t e = NextOperator(s); e != std::string::npos; e = NextOperator(s)) {
        const char op = s[e];
        // For e = 0 the position e - 1 would wrap around; the next line sets the start to 0 in
        // that case.
        std::size_t leftStart = s.find_last_of(OperatorChars, e == 0 ? std::string::npos : e - 1);
        leftStart = (e == 0 || leftStart == std::string::npos) ? 0 : leftStart + 1;
        std::size_t rightEnd = s.find_first_of(OperatorChars, e + 1);
        if (rightEnd == std::string::npos)
            rightEnd = s.size();
        const std::string left = Trim(s.substr(leftStart, e - leftStart));
        const std::string right = Trim(s.substr(e + 1, rightEnd - e - 1));
        const bool binaryOnly = op == '*' || op == '/' || op == '^';
        // Only plus and minus may lack a left operand. "2*-3" fails because the right operand of
        // "*" ends at the minus and is empty; it has to be written "2*(-3)".
        if (right.empty() || (binaryOnly && left.empty()))
            return Fail("Syntax error.");
        int leftSlot = 0, rightSlot = 0;
        if (!left.empty() && !ResolveOperand(left, leftSlot))
            return false;
        if (!ResolveOperand(right, rightSlot))
            return false;
        int code = 0;
        switch (op) {
        case '*': code = 6; break;
        case '/': code = 7; break;
        case '^': code = 8; break;
        // Without a left operand, plus and minus become the one-operand codes 2 and 3.
        case '+': code = left.empty() ? 2 : 4; break;
        default: code = left.empty() ? 3 : 5; break;
        }
        const int result = NewValueSlot();
        if (result == 0)
            return false;
        const bool ok = left.empty() ? EmitOperation(code, rightSlot, 0, result)
                                     : EmitOperation(code, leftSlot, rightSlot, result);
        if (!ok)
            return false;
        // With "b+1" solved into slot 4, the text becomes "$4", which the next round reads as an
        // ordinary operand.
        s.replace(leftStart, rightEnd - leftStart, TempName(result));
    }
    return true;
}

// After the bracket that stood at `open` became the temporary `argument`: a
// name right before it calls a function.
bool ApplyFunction(std::string &formula, std::size_t open, const std::string &argument) {
    if (open == 0 || formula[open - 1] == '(' || IsOperator(formula[open - 1]))
        return true;
    // The name reaches back to the nearest blank, bracket or operator: in "(SIN$1)" with the
    // bracket opened at 4, it starts at 1.
    std::size_t start = formula.find_last_of(" (*+-/^", open - 1);
    start = start == std::string::npos ? 0 : start + 1;
    const std::string name = formula.substr(start, open - start);
    if (name.empty())
        return true;  // a blank before the bracket: no call
    for (char c : name)
        if (!IsLetter(c) && !IsDigit(c))
            return Fail("Syntax error.");
    // "2(x)" ends here, as there is no implied multiplication.
    if (IsDigit(name[0]))
        return Fail("Syntax error.");
    const int code = FunctionCode(name);
    if (code == 0)
        return Fail("Unknown function name: " + name);
    const int result = NewValueSlot();
    if (result == 0 || !EmitOperation(code, TempSlotNumber(argument), 0, result))
        return false;
    // Replaces the name together with its argument, so "(SIN$1)" becomes "($2)" when the result
    // has slot 2.
    formula.replace(start, open - start + argument.size(), TempName(result));
    return true;
}

bool Compile(std::string formula) {
    for (std::size_t at = formula.find("**"); at != std::string::npos; at = formula.find("**"))
        formula.replace(at, 2, "^");
    if (!CheckBrackets(formula) || !ExtractExponentNumbers(formula))
        return false;
    // The outer bracket lets the loop treat the whole formula like any other bracket.
    formula = "(" + formula + ")";
    for (;;) {
        // The last "(" has no other bracket inside it, so the next ")" belongs to it. With a and b
        // in slots 1 and 2, "(a*(b+1))" becomes "(a*$4)", as the constant 1 takes slot 3, and then
        // "$5".
        const std::size_t open = formula.rfind('(');
        const std::size_t close = open == std::string::npos ? open : formula.find(')', open);
        if (close == std::string::npos)
            return Fail("Syntax error.");
        std::string s = formula.substr(open + 1, close - open - 1);
        if (NextOperator(s) != std::string::npos) {
            if (!ReduceOperators(s))
                return false;
        } else {
            // A bracket with a single operand needs no operation; the name of that operand's slot
            // takes its place.
            int slot = 0;
            if (!ResolveOperand(s, slot))
                return false;
            s = TempName(slot);
        }
        formula.replace(open, close - open + 1, s);
        // "(a)b" or "(a)2" would join the temporary's name to what follows.
        const std::size_t after = open + s.size();
        if (after < formula.size() &&
            (IsLetter(formula[after]) || IsDigit(formula[after]) || formula[after] == '_' ||
             formula[after] == '.' || formula[after] == '$'))
            return Fail("Syntax error.");
        if (!ApplyFunction(formula, open, s))
            return false;
        // Once the formula is nothing but one temporary, the end operation returns its slot. Each
        // round removes one pair of brackets, so the loop ends.
        const int whole = TempSlotNumber(formula);
        if (whole != 0)
            return EmitOperation(1, whole, 0, 0);
    }
}

}  // namespace

void AllocCompilerTables() {
    ResetCompiler();
    CompilerState &st = State();
    st.values.fill(0);
    st.program.fill({});
}

void FreeCompilerTables() {
    CompilerState &st = State();
    // Swapping with an empty string gives up the name's memory, which clear() may keep.
    for (IdentItemType &item : st.identifiers)
        std::string().swap(item.name);
    ResetCompiler();
}

void ResetCompiler() {
    CompilerState &st = State();
    // Only the counts are set back; old table entries stay but lie beyond them. Values of new
    // identifiers are cleared in AddIdentifier, and temporaries are written before they are read.
    st.nIdentifiers = st.nSlots = st.nOperations = 0;
    st.forbidden.clear();
    st.used.clear();
    st.error.clear();
}

// Variables declared right after a reset get the slots 1, 2, 3 and so on, the numbers to pass to
// SetSlotValue. An error from a full table is not reported here.
void DeclareVariable(const std::string &name) {
    int slot = 0;
    AddIdentifier(false, name, slot);
}

std::string AddIdentifier(bool constant, const std::string &name, int &slot) {
    CompilerState &st = State();
    slot = 0;
    // Both limits are tested before a count changes, so a full table stays as it was.
    if (st.nIdentifiers >= MaxIdentifiers)
        return "Too many variables.";
    if (st.nSlots >= MaxValueSlots)
        return "Expression too long.";
    const int newSlot = ++st.nSlots;
    IdentItemType &item = st.identifiers[std::size_t(++st.nIdentifiers)];
    item.name = name;
    item.slot = std::uint16_t(newSlot);
    slot = newSlot;
    st.values[std::size_t(newSlot)] = 0;
    if (constant) {
        double value = 0;
        if (!ParseNumber(name, value))
            return "Invalid value: " + name;
        st.values[std::size_t(newSlot)] = value;
    }
    return "";
}

void ForbidName(const std::string &name) {
    std::string &forbidden = State().forbidden;
    if (!forbidden.empty())
        forbidden += '\n';
    forbidden += name;
}

std::string CompileExpression(const std::string &text) {
    CompilerState &st = State();
    st.error.clear();
    // The first "=" separates the name from the formula; a second one is reported as an illegal
    // symbol.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return "Error in expression - \"=\" symbol missing.";
    if (Trim(text.substr(0, equals)).empty())
        return "Expression name missing.";
    const std::string formula = Trim(text.substr(equals + 1));
    for (std::size_t i = 0; i < formula.size(); ++i)
        if (!IsAllowed(formula[i]))
            return "Illegal symbol: \"" + CharacterAt(formula, i) + "\".";
    // The outcome is read from the recorded error, which stays empty on success.
    Compile(formula);
    return st.error;
}

std::string UsedNames() { return State().used; }

std::span<const OperationType> CompiledProgram() {
    const CompilerState &st = State();
    // The span looks straight into the static table, past the unused entry 0, so a later reset or
    // compilation can change what it shows.
    return {st.program.data() + 1, std::size_t(st.nOperations)};
}

void SetSlotValue(int slot, double value) {
    if (slot >= 1 && slot <= MaxValueSlots)
        State().values[std::size_t(slot)] = value;
}

// Returns an empty text and the result, or an error text with value left at 0. Results go to slots
// of their own, so variables and constants keep their values for the next run.
std::string RunProgram(double &value) {
    CompilerState &st = State();
    value = 0;
    const double *values = st.values.data();
    for (int i = 1; i <= st.nOperations; ++i) {
        const OperationType &op = st.program[std::size_t(i)];
        const double a = op.operand1 ? values[op.operand1] : 0;
        const double b = op.operand2 ? values[op.operand2] : 0;
        double r = 0;
        bool ok = true;
        switch (op.code) {
        // The end operation hands over its operand; operations after it are not reached.
        case 1: value = a; return "";
        case 2: r = a; break;
        case 3: r = -a; break;
        case 4: r = a + b; break;
        case 5: r = a - b; break;
        case 6: r = a * b; break;
        case 7:
            ok = std::fabs(b) > 1e-100;
            r = ok ? a / b : 0;
            break;
        // A negative base with a fractional exponent gives no number from std::pow, which the
        // check for finite results catches.
        case 8: r = b == 2.0 ? a * a : std::pow(a, b); break;  // squares are common and exact
        case 100: r = std::fabs(a); break;
        case 101: r = a > 0 ? 1 : a < 0 ? -1 : 0; break;
        case 102:
            ok = a >= 0;
            r = ok ? std::sqrt(a) : 0;
            break;
        case 103:
            // The exponential overflows a double a little above 709, so 700 stays clear of it.
            ok = a < 700;
            r = ok ? std::exp(a) : 0;
            break;
        case 104:
        case 105:
            ok = a > 0;
            r = ok ? (op.code == 104 ? std::log(a) : std::log10(a)) : 0;
            break;
        case 106: r = std::sin(a); break;
        case 107: r = std::cos(a); break;
        case 108: r = std::tan(a); break;
        case 109:
        case 110:
            ok = std::fabs(a) <= 1;
            r = ok ? (op.code == 109 ? std::asin(a) : std::acos(a)) : 0;
            break;
        case 111: r = std::atan(a); break;
        case 112:
        case 113:
            // Only large positive arguments are stopped here. For -800 the term exp(-a) becomes
            // infinite, and the check for finite results turns that into the error.
            ok = a < 700;
            r = ok ? (op.code == 112 ? (std::exp(a) - std::exp(-a)) / 2 : (std::exp(a) + std::exp(-a)) / 2)
                   : 0;
            break;
        case 114: r = a < 0 ? 0 : 1; break;
        default: ok = false; break;
        }
        // Overflow and invalid operations do not trap here: test the result.
        if (!ok || !std::isfinite(r)) {
            const char *name = OperationName(op.code);
            return name ? std::string(ComputationalError) + ", operation: " + name + "."
                        : std::string(ComputationalError);
        }
        if (op.result)
            st.values[op.result] = r;
    }
    return ComputationalError;  // nothing compiled: no end operation
}

}  // namespace viewer

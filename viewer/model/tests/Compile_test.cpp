/*
 * Compiles one-line formulas and runs them, checking values, error texts, the generated steps and
 * the table limits. Prepare declares the names, compiles and fills the value slots; RunProgram
 * then computes from those slots. The compiler's tables are shared by these calls, so the order is
 * allocate, reset, declare, compile, set values, run. Compile and run-time failures come back as
 * texts, empty on success.
 */
#include "viewer/model/Compile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace viewer {
namespace {

// The first letter is two UTF-8 bytes, not an ASCII C, so retyping the text plainly would break
// the comparisons.
const std::string CompError = "\xD0\xA1omputational error";

struct Declared {
    std::string name;
    double value;
};

// Declares the variables, then x and y, and compiles; returns the error.
std::string Prepare(const std::vector<Declared> &variables, double x, double y,
                    const std::string &formula, const std::string &forbidden = "") {
    AllocCompilerTables();
    ResetCompiler();
    for (const Declared &v : variables)
        DeclareVariable(v.name);
    DeclareVariable("x");
    DeclareVariable("y");
    if (!forbidden.empty())
        ForbidName(forbidden);
    const std::string error = CompileExpression(formula);
    // Slots count from 1 in order of declaration, so with variables a and b, x is slot 3 and y
    // slot 4. A change in the declaring order above must be repeated here. The values are set even
    // when compiling failed.
    int slot = 1;
    for (const Declared &v : variables)
        SetSlotValue(slot++, v.value);
    SetSlotValue(slot++, x);
    SetSlotValue(slot, y);
    return error;
}

TEST(Compile, FormulasAndTheirErrors) {
    struct Case {
        const char *formula;
        std::vector<Declared> variables;
        double x;
        std::string compileError;
        std::string runError;
        double value;
        // A declared name that the formula may not use on its right side; empty forbids nothing.
        const char *forbidden = "";
    };
    // Powers group from the left, so 2^3^2 is 8^2 = 64, while a leading minus comes after the
    // power and -2^2 is -4. A minus right after another operator needs brackets. Variable names
    // keep their case, T and t being different, yet X finds x. Division still works by 1e-99 and
    // fails by 1e-101.
    const Case cases[] = {
        {"V = 2^3^2", {}, 0, "", "", 64},
        {"V = -2^2", {}, 0, "", "", -4},
        {"V = 2**3", {}, 0, "", "", 8},
        {"V = 1+2*3^2", {}, 0, "", "", 19},
        {"V = 10-4-3", {}, 0, "", "", 3},
        {"V = 8/4/2", {}, 0, "", "", 1},
        {"V = 2*(-x)", {}, 3, "", "", -6},
        {"V = -x*2", {}, 3, "", "", -6},
        {"V = ((x))", {}, 5, "", "", 5},
        {"V = 1.5E-3*x", {}, 2, "", "", 0.003},
        {"V = 1e5", {}, 0, "", "", 100000},
        {"V = sin(x)", {}, 0.5, "", "", std::sin(0.5)},
        {"V = SIN(x)", {}, 0.5, "", "", std::sin(0.5)},
        {"V = X+1", {}, 2, "", "", 3},
        {"V = TG(x)-TAN(x)+ARCTG(x)-ARCTAN(x)", {}, 0.3, "", "", 0},
        {"V = SQRT(dTdx^2+dTdy^2)", {{"dTdx", 3}, {"dTdy", -4}}, 0, "", "", 5},
        {"V = STEP(a)+STEP(-1)", {{"a", 0}}, 0, "", "", 1},
        {"V = SIGN(a)*ABS(a)", {{"a", -2.5}}, 0, "", "", -2.5},
        {"V = 1/a", {{"a", 1e-99}}, 0, "", "", 1e99},
        {"Name = (a + b) * 2", {{"a", 1}, {"b", 2}}, 0, "", "", 6},
        // Compile errors.
        {"V = 2*-x", {}, 0, "Syntax error.", "", 0},
        {"V = 2^-1", {}, 0, "Syntax error.", "", 0},
        {"V = (a", {{"a", 1}}, 0, "brackets not balanced", "", 0},
        {"V = a)", {{"a", 1}}, 0, "Syntax error.", "", 0},
        {"V = (a)b", {{"a", 1}, {"b", 2}}, 0, "Syntax error.", "", 0},
        {"V = (a)2", {{"a", 1}}, 0, "Syntax error.", "", 0},
        {"V = sin(x)2", {}, 0, "Syntax error.", "", 0},
        {"V = (a)(b)", {{"a", 1}, {"b", 2}}, 0, "Syntax error.", "", 0},
        {"V = 1e5x", {}, 0, "Syntax error.", "", 0},
        {"V =", {}, 0, "Syntax error.", "", 0},
        {"V = a%2", {{"a", 1}}, 0, "Illegal symbol: \"%\".", "", 0},
        {"V = 1,5", {}, 0, "Illegal symbol: \",\".", "", 0},
        {"V = a\xC2\xB7" "2", {{"a", 1}}, 0, "Illegal symbol: \"\xC2\xB7\".", "", 0},
        {"= a", {{"a", 1}}, 0, "Expression name missing.", "", 0},
        {"V a", {{"a", 1}}, 0, "Error in expression - \"=\" symbol missing.", "", 0},
        {"V = sinus(x)", {}, 0, "Unknown function name: sinus", "", 0},
        {"V = my_f(x)", {}, 0, "Syntax error.", "", 0},
        // With a blank the name and the bracket read as one variable name.
        {"V = sin (x)", {}, 0, "Variable sin $1 not declared.", "", 0},
        {"V = T+1", {{"t", 1}}, 0, "Variable T not declared.", "", 0},
        {"V = 1.2.3", {}, 0, "Invalid value: 1.2.3", "", 0},
        {"V = V+1", {{"V", 1}}, 0, "Variable V can not be used in expression.", "", 0, "V"},
        // Run-time errors.
        {"V = 1/a", {{"a", 1e-101}}, 0, "", CompError + ", operation: / (division).", 0},
        {"V = LN(a)", {{"a", 0}}, 0, "", CompError + ", operation: Ln.", 0},
        {"V = LG(a)", {{"a", -1}}, 0, "", CompError + ", operation: Log10.", 0},
        {"V = SQRT(a)", {{"a", -1}}, 0, "", CompError + ", operation: Sqrt.", 0},
        {"V = EXP(a)", {{"a", 700}}, 0, "", CompError + ", operation: Exp.", 0},
        {"V = SH(a)", {{"a", 700}}, 0, "", CompError + ", operation: Sh.", 0},
        {"V = ARCSIN(a)", {{"a", 1.0000001}}, 0, "", CompError + ", operation: ArcSin.", 0},
        {"V = a*a", {{"a", 1e200}}, 0, "", CompError + ", operation: * (multiplication).", 0},
        {"V = a^0.5", {{"a", -4}}, 0, "", CompError + ", operation: ^ (exponentiation).", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Prepare(c.variables, c.x, 0, c.formula, c.forbidden), c.compileError);
        // A rejected formula leaves no program whose value could be checked.
        if (!c.compileError.empty())
            continue;
        // Starting at -1 shows that a failing run sets the value to 0 itself.
        double value = -1;
        EXPECT_EQ(RunProgram(value), c.runError);
        // The tolerance grows with the expected value, since 1e-12 alone would be far below the
        // rounding of 1e99; below 1 it stays absolute.
        EXPECT_NEAR(value, c.value, 1e-12 * std::max(1.0, std::fabs(c.value)));
    }
    FreeCompilerTables();
}

TEST(Compile, ProgramOfASmallFormula) {
    // x is slot 1, y 2; then the constant 2, a temporary, the constant 1, a temporary.
    ASSERT_EQ(Prepare({}, 4, 0, "V = 2*x+1"), "");
    const auto program = CompiledProgram();
    ASSERT_EQ(program.size(), 3u);
    // A step is a code, two operand slots and a result slot. With x = 4, slot 3 times slot 1 puts
    // 8 in slot 4, adding the 1 in slot 5 puts 9 in slot 6, and the last step names slot 6 as the
    // result.
    const OperationType expected[] = {{6, 3, 1, 4}, {4, 4, 5, 6}, {1, 6, 0, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(program[i].code, expected[i].code);
        EXPECT_EQ(program[i].operand1, expected[i].operand1);
        EXPECT_EQ(program[i].operand2, expected[i].operand2);
        EXPECT_EQ(program[i].result, expected[i].result);
    }
    double value = 0;
    EXPECT_EQ(RunProgram(value), "");
    EXPECT_EQ(value, 9);

    // A repeated constant shares its slot and is then listed as used; X names x.
    ASSERT_EQ(Prepare({{"a", 1}}, 0, 0, "V = a+a+2+2+X"), "");
    EXPECT_EQ(UsedNames(), "a,2,x");

    // Nothing compiled: running gives an error, not a silent zero.
    EXPECT_NE(Prepare({}, 0, 0, "V = (1"), "");
    EXPECT_EQ(RunProgram(value), CompError);
    EXPECT_EQ(value, 0);
}

// An empty term gives distinct constants, so Sum(3, "") is V = 1+2+3 and fills the identifier
// table; Sum(3, "x") is V = x+x+x and adds only temporaries.
std::string Sum(int terms, const std::string &term) {
    std::string formula = "V = ";
    for (int i = 1; i <= terms; ++i)
        formula += (i > 1 ? "+" : "") + (term.empty() ? std::to_string(i) : term);
    return formula;
}

TEST(Compile, TableLimits) {
    // a, x, y and 498 distinct constants are 501 identifiers.
    EXPECT_EQ(Prepare({{"a", 1}}, 0, 0, Sum(498, "")), "Too many variables.");
    // With 497 constants the identifiers number exactly 500, the most that fit.
    ASSERT_EQ(Prepare({{"a", 1}}, 0, 0, Sum(497, "")), "");
    double value = 0;
    EXPECT_EQ(RunProgram(value), "");
    EXPECT_EQ(value, 497.0 * 498 / 2);

    // Identifiers and temporaries share 1000 slots.
    EXPECT_EQ(Prepare({}, 1, 0, Sum(1000, "x")), "Expression too long.");
    // Each addition takes a temporary: 1000 terms need 999 besides x and y, 1001 slots in all,
    // while 997 terms need 998.
    ASSERT_EQ(Prepare({}, 1, 0, Sum(997, "x")), "");
    EXPECT_EQ(RunProgram(value), "");
    EXPECT_EQ(value, 997);
    FreeCompilerTables();
}

}  // namespace
}  // namespace viewer

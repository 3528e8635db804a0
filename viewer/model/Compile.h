#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace viewer {

// The formula compiler of user variables: "name = expression" becomes a short
// program of operations on a table of 1000 value slots, run once per cell.
// One module state: one formula is compiled and run at a time.
//
// Order of use: AllocCompilerTables; ResetCompiler; DeclareVariable for each
// variable, then "x" and "y" (slots 1, 2, ... in that order); ForbidName as
// needed; CompileExpression; then per cell SetSlotValue for each declared
// variable and RunProgram; FreeCompilerTables.
//
// Failures are returned texts, "" meaning success; the first error wins.

constexpr int MaxIdentifiers = 500;
constexpr int MaxValueSlots = 1000;
constexpr int MaxOperations = 1000;

struct OperationType {
    std::uint16_t code;      // 1 end, 2..8 operators, 100..114 functions
    std::uint16_t operand1;  // slot numbers, 0 for none
    std::uint16_t operand2;
    std::uint16_t result;
};

void AllocCompilerTables();
void FreeCompilerTables();
void ResetCompiler();

void DeclareVariable(const std::string &name);
// Adds an identifier with a new slot; a constant's name is its value's text.
std::string AddIdentifier(bool constant, const std::string &name, int &slot);
void ForbidName(const std::string &name);

std::string CompileExpression(const std::string &text);
// Comma list of the names the compiled formula refers to, each once.
std::string UsedNames();
// The compiled program, end operation included.
std::span<const OperationType> CompiledProgram();

// Slot numbers outside 1..1000 are ignored.
void SetSlotValue(int slot, double value);
// value is 0 when the text is not empty.
std::string RunProgram(double &value);

}  // namespace viewer

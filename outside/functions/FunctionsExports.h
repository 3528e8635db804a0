#pragma once

#include <cstdint>

// The exports of libFunctions.so and libCurvebank.so (one source, separate
// state): user functions in named groups and their editor. Texts are
// zero-terminated UTF-16; a returned text belongs to the library until the next
// call of the same export. Flags are 32-bit integers, 1 true and 0 false. Window
// handles are void* holding a QWidget*.
extern "C" {
// Declares a group ("5;Temperature") with its variables ("T;"); its number (from
// 1, in declaration order), 0 when refused.
using FnAddGroupFn = std::int32_t (*)(const char16_t *group, const char16_t *variables);
// Edits of the user functions since the last load or clear.
using FnGetNChangesFn = std::int32_t (*)();
// Compiles every function; 1 when all compiled.
using FnCompileFn = std::int32_t (*)();
// "" when the function (leading "#" allowed) compiled, else the reason.
using FnIsFuncCompiledFn = const char16_t *(*)(const char16_t *name);
// The function's number (from 1), 0 when there is none.
using FnGetFuncIndexFn = std::int32_t (*)(const char16_t *name);
// 1 when the group has the variable.
using FnSetGlobalVarFn = std::int32_t (*)(std::int32_t group, const char16_t *name, double value);
// The function's value; NaN when the number names no compiled function.
using FnExecuteByIndexFn = double (*)(std::int32_t index);
// The group's function names, each followed by ";".
using FnFuncListByGroupFn = const char16_t *(*)(std::int32_t group);
// Replaces the functions by the file's section: 1 success, 0 failure (nothing changed).
using FnLoadFromFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// Why the last load failed, "" after a success.
using FnGetLoadErrorFn = const char16_t *(*)();
// Appends the section to the file: 1 success, 0 failure.
using FnSaveToFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// Removes every function; the groups stay.
using FnClearFn = std::int32_t (*)();
// The project file pattern ("*.kvr").
using FnStorePrjFileExtFn = std::int32_t (*)(const char16_t *extension);
// The group (its number, from 1) the editor opens on.
using FnSetActiveLayoutFn = std::int32_t (*)(std::int32_t group);
// The function editor, owned by the parent window: modal (returns 1 when OK
// stored the edits, 0 otherwise), without modality (returns 1 when shown), and
// closing the modeless one (without storing). Needs a QApplication (else 0).
// The editor is the QDialog "FormFunctions", a child of the parent; its controls:
// ComboGroups, LabelVariables, ListFunctions, BitBtnNew, BitBtnDelete, EditName,
// EditExpression, GridVariables (trial values), BitBtnCheck, LabelResult
// ("<name> = <value>" or the compiler's message), BitBtnOk, BitBtnCancel. Tests
// drive the modal one from a QTimer::singleShot(0, ...) started before the call.
using FnShowFuncEditorModalFn = std::int32_t (*)(void *parentWindow);
using FnShowFuncEditorFn = std::int32_t (*)(void *parentWindow);
using FnCloseFuncEditorFn = std::int32_t (*)();
}

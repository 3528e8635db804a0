/*
 * Defines the window pointers with C linkage and default visibility, so other modules can find
 * them by their plain, unmangled names.
 */
#include "circuit/ui/FormVariables.h"

extern "C" {
__attribute__((visibility("default"))) void *_FormTest = nullptr;
__attribute__((visibility("default"))) void *_Form1 = nullptr;
__attribute__((visibility("default"))) void *_FormColor = nullptr;
__attribute__((visibility("default"))) void *_FormElement = nullptr;
__attribute__((visibility("default"))) void *_FormLink = nullptr;
__attribute__((visibility("default"))) void *_FormSolver = nullptr;
}

#pragma once

// The library's windows as exported variables (a QWidget* each, null while the
// window is closed).
extern "C" {
extern void *_FormTest;
extern void *_Form1;
extern void *_FormColor;
extern void *_FormElement;
extern void *_FormLink;
extern void *_FormSolver;
}

#pragma once

// Installs the factory of the library's editor pages into the module (once; the
// first page shown does it, so that no widget exists before the host's
// application object).
void InstallPageFactory();

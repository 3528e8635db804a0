/*
 * Loads the function library from the program folder unless one is loaded already; a failed
 * attempt is not repeated.
 */
#include "solver/model/UserFunctions.h"

#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"

void BindUserFunctions() {
    TFunctLib &functions = ModuleFunctLib();
    static bool tried = false;
    if (!tried && !functions.IsLoaded()) {
        tried = true;
        functions.Load(platform::ExecutableFolder() + platform::SharedLibraryFileName("Functions"));
    }
}

// Run stages that this build of the library does not carry yet: each reports a
// fatal error, so that a run ends cleanly (stage 4, callback cleared) with false.

#include "solver/model/SolverCatalog.h"
#include "solver/run/Solver.h"

bool TSolver::SetupFarField() {
    SolverReport("ER", u"#ER_FTL");
    return false;
}

bool TSolver::TraceRays() {
    SolverReport("ER", u"#ER_FTL");
    return false;
}

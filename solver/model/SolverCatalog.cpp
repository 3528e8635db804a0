/*
 * Holds the solver's message, error and warning texts and turns a code or a plain text into the
 * line the host receives. FillSolverCatalog has to run first: it loads the three lists and
 * attaches the window. After that, the solver's own reports pass through Report, and those of the
 * shared optics code through HostLogWindow; both end in FormatSolverLine and the host's callback.
 * Reports look codes up in ModuleLog(), so that is the log whose lists must be filled. The message
 * lock guards the lists and the callback alike.
 */
#include "solver/model/SolverCatalog.h"

#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Module.h"
#include "solver/model/SolverChannel.h"

#include <cstring>
#include <string>

namespace {

// The solver's catalog, "code=text" per entry, lists in fill order. "#ER_NSL"
// carries a "%lf" and is refused by its list when added, as intended.
const char16_t *const MessageLines[] = {
    u"#ST_TMP=Process time: %ls s.",
    u"#PB_RVF=View Factor Calculation (%ls/%ls):",
    u"#PB_GMD=Minimuzation matrix filling:",
    u"#PB_EIV=Eigenvalues calculation:",
    u"#PB_EIF=Eigenfunctions calculation:",
    u"#PB_CMP=Completed:",
    u"#ST_+OK=+Ok.",
    u"#ST_+ER=+Error.",
    u"#MS1484=Creating radiative blocks (N=%ls):+",
    u"#ST0068=Loading grids: %ls.",
    u"#ST0082=Minimum degree time: %ls s.",
    u"#ST0083=Number of elements: %ls, %ls.",
    u"#ST0379=Eigenvalue found: %ls; time:  %ls s.",
    u"#ST0343=Lanczos time: %ls s.",
    u"#ST0458=Number of iterations: %ls. Eigenvalue found: %ls.",
    u"#ST0383=Eigenfunctions time: %ls s.",
    u"#MT0977=LU decompesition time: %ls s.",
    u"#ST0490=Number of cholessky decompesitions: %ls.",
    u"#MT0692=Number of elements: %ls.",
    u"#MT0693=Matrix size: %ls.",
    u"#MT0604=Matrix is symmetric.",
    u"#MT0624=Matrix is antisymmetric.",
    u"#MT0638=Matrix is positive defined.",
    u"#MT0669=Matrix have symmetric portret.",
    u"#RF0001=Reading blocks:+",
    u"#RF0002=Reading materials:+",
    u"#RF0003=Reading inductors:+",
    u"#RF0004=Reading grids:+",
    u"#RF0005=Creating ambient grid:+",
    u"#RF0006=Preparations:+",
    u"#RF0007=Initialization task:+",
    u"#RF0008=Calculations:+",
};
// A code is looked up only in the list of the report's type, so one of these sent with kind "WR"
// is not found. The texts carry no "Error: " of their own because FormatSolverLine puts it in
// front.
const char16_t *const ErrorLines[] = {
    u"#ER_FTL=Fatal error.",
    u"#ER_EXC=Exception.",
    u"#ER_PNS=You must save project befor.",
    u"#ER_FOF=Failed to open file %ls.",
    u"#ER_FRS=Failed to read section %ls.",
    u"#ER_IFF=Invalid file format. Line %ls.",
    u"#ER_SCD=Section %ls cannot be read: %ls",
    u"#ER_IFV=Invalid file version.",
    u"#ER_SNF=Section %ls not found.",
    u"#ER_OFM=Invalid mode for open file.",
    u"#ER_OOM=Failed to allocate memory for array N=%ls of %ls.",
    u"#ER_USM=Unknowed solver message wparam=%ls lparam=%ls.",
    u"#ER_LNF=Library %ls not found.",
    u"#ER_IVL=Invalid version of library %ls.",
    u"#ER_FLL=Failed to load library %ls.",
    u"#ER_FIC=Function %ls is not compiled.",
    u"#ER_IPV=Invalid value for parameter %ls.",
    u"#ER_NSL=Solver %lf not found.",
    u"#ER_FSS=Failed start solver %ls.",
    u"#PB0118=Failed to initializate variables.",
    u"#VF1368=Invalid parameters of bound ID=%ls.",
    u"#VF1363=Invalid bound ID=%ls in block (N=%ls).",
    u"#VF1495=Invalid bound ID=%ls.",
    u"#VF1496=External bound (ID=%ls) can not be boundary of  radiative block.",
    u"#VF1527=Block corresponding  bound (ID=%ls) not found.",
    u"#VF1574=Failed to create matrix.",
    u"#VF1584=Failed to define normal form bound (ID=%ls) to block (N=%ls).",
    u"#VF1784=Invalid \"Distance Ratio\" parameter.",
    u"#VF1785=Invalid \"Corner cut off\" parameter.",
    u"#VF1786=Invalid \"Residial\" parameter.",
    u"#VF1841=Invalid emissivity factor, bound parameter %ls.",
    u"#VF1992=Function %ls not found.",
    u"#VF2016=Bound with ID=%ls not found.",
    u"#VF2018=Block with ID=%ls not found.",
    u"#VF2019=Different number of cells in the bound ID=%ls.",
    u"#VF2023=Block (ID=%ls) in bound (ID=%ls) not found.",
    u"#VF2209=Emissivity factor not specified for bound ID=%ls.",
    u"#VF2212=Material for bound ID=%ls not specified.",
    u"#VF2219=Failed to calculate emissivity factor for bound ID=%ls.",
    u"#VF2249=Invalid emissivity factor, bound ID=%ls.",
    u"#GR0033=Failed to normirate zero vector.",
    u"#GR0152=Failed to allocate memory in node (N=%ls).",
    u"#GR0219=Failed to allocate memory in cell (N=%ls).",
    u"#GR0337=Failed to allocate memory in bound (N=%ls).",
    u"#GR0348=Side for base nodes not found in cell %ls.",
    u"#GR0366=Cells number in bound (ID=%ls) not equal bounds number in cell (N=%ls).",
    u"#GR0386=For bound (ID=%ls) in cell (%ls) boundary side not found.",
    u"#GR0414=Failed to define node in bound (ID=%ls).",
    u"#GR0426=Failed to define node in bound (ID=%ls).",
    u"#GR0512=Failed to allocate memory in contur (ID=%ls).",
    u"#GR0594=Failed to create system of conturs.",
    u"#GR0627=Different bounds in contur (ID=%ls).",
    u"#GR0632=Different direction of bounds in contur (ID=%ls).",
    u"#GR0701=Mismatch boundary (ID=%ls).",
    u"#GR0695=Failed to allocate memory in block (N=%ls) for %ls nodes.",
    u"#GR0707=Failed to allocate memory in block (N=%ls) for %ls cells.",
    u"#GR0719=Failed to allocate memory in block (N=%ls) for %ls bounds.",
    u"#GR0789=Failed to allocate memory in node for cells.",
    u"#GR0800=Error in list of cells in node (N=%ls)",
    u"#GR0816=Error in node (N=%ls), iteration %ls.",
    u"#GR0825=Failed to create for node (N=%ls) list of cells.",
    u"#GR0964=Invalid number of node in cell (N=%ls), block (N=%ls).",
    u"#GR0975=Invalid number of cell in bound (N=%ls), block (N=%ls).",
    u"#GR1099=In block %ls bound %ls have ID=0.",
    u"#GR1104=Common node not found in block (N=%ls) for contur of bounds.",
    u"#GR1109=Different directions of bounds in block  (N=%ls).",
    u"#GR1157=Number of blocks for boundary (ID=%ls) out of limit [1-2].",
    u"#GR1364=Invalid number of block %ls.",
    u"#GR1370=In block (N=%ls) bound (ID=%ls) not found.",
    u"#GR1478=Failed to create conturs (ID=%ls).",
    u"#GR1941=Different number of bound and conturs for block ID=%ls.",
    u"#GR1721=Block ID=%ls without grid found.",
    u"#GR1893=Failed to define disposition block around boundary (ID=%ls).",
    u"#AG0010=Grid generator trimoraw.exe not found.",
    u"#AG0198=Contur for ambient grid not found.",
    u"#AG0214=Failed to generate grid with trimoraw.exe.",
    u"#AG0217=Failed to read ambient grid.",
    u"#AG0219=Error in ambient grid.",
    u"#AM0198=Contur for ambient grid not found.",
    u"#AM0214=Failed to generate grid with trimoraw.exe.",
    u"#AM0217=Failed to read ambient grid.",
    u"#AM0219=Error in ambient grid.",
    u"#RF0604=Failed to calculate electrical conductivity.",
    u"#RF0615=Invalid material ID (%ls).",
    u"#RF0617=Invalid property ID (%ls, %ls).",
    u"#RF0782=Failed to read %ls geometry block.",
    u"#RF0809=Failed to initialize variables for RF solver.",
    u"#RF0971=RF-heater (N=%ls) not found.",
    u"#RF0262=Inductors not found.",
    u"#RF0972=Invalid power of RF-heater (N=%ls).",
    u"#RF0973=Result for RF-heater (N=%ls) not found.",
    u"#RF0974=Different number of cells in grid (%ls-%ls).",
    u"#RF0666=No actual blocks for RF heating.",
    u"#RF0989=Value with name %ls not found.",
    u"#RF0677=Failed to calculate temperature distribution.",
    u"#RF0681=Temperature out of range [1-100000] K.",
    u"#FN0343=An unknown operator code=%ls.",
    u"#LC0134=Failed to ortogonalize vectors.",
    u"#IV0355=Failed to read I-V characteristic.",
    u"#IV0304=Diod '%ls' iv-characteristic is not monotonic for T=%ls.",
    u"#IV0306=Invalid value for diod '%ls' wall-plug efficiency (WPE=%ls).",
    u"#IV0307=Invalid value for diod '%ls' light power (Power=%ls).",
    u"#MD0485=Refraction factor for %ls isn't defined.",
    u"#MD0496=Absorption factor for %ls isn't defined.",
    u"#MD0364=Dissipation factor for %ls isn't defined.",
    u"#MD0373=Property %ls for %ls isn't defined.",
    u"#MD0695=There isn't material with ID=%ls in the property.dat file.",
};
// FillSlots has two arguments to give, and no entry in these tables has more than two "%ls" slots.
// A third slot in a new entry would repeat the second argument.
const char16_t *const WarningLines[] = {
    u"#CM0417=Full Edit list in ICOMPONENT.",
    u"#CM0428=Full ComboBox list in ICOMPONENT.",
    u"#CM0441=Full RadioGroup list in ICOMPONENT.",
    u"#CM0454=Full CheckBox list in ICOMPONENT.",
    u"#CM0464=Full StringGrid list in ICOMPONENT.",
    u"#CM0000=%ls %ls not found.",
    u"#WR_SCK=Section %ls: %ls",
    u"#GR1892=Dangerous geometry of the bound ID=%ls.",
    u"#VF1241=Found  %ls non symmetric elemnts in VF matrix for radiative block %ls.",
    u"#MT0595=Matrix portret is not symmetric: (row %ls, col %ls).",
    u"#MT0566=Matrix is not positive defined (row %ls).",
    u"#MT0552=Matrix is not symmetric (%ls, %ls).",
    u"#MT0618=Matrix is not antisymmetric (%ls, %ls).",
    u"#WR0369=Value %ls is not eigenvalue, error %ls.",
    u"#WR0446=Loss of ortogonalization. Stop Lanczos solver.",
    u"#AL0284=Lancos step %ls. Complex eigenvalue found %ls.",
    u"#EI1237=Failed to find eigenfunction in step %ls, for value %ls.",
    u"#MT1505=Dangerous element,",
    u"#MT1708=CG solver not convergence.",
    u"#PB1228=Eigenvalue neff=%ls<1.0 was deleted.",
    u"#MT1624=Dangerous row %ls in point interpolation matrix.",
    u"#MT1821=Diagonal matrix element %ls is zero.",
    u"#PH1647=Different refractive index of matrix for conversion medium %ls.",
};

// The array's length is deduced, so a line can be added to a table without changing a count. The
// result of Add is not looked at: a line the list refuses is passed over and the rest still go in.
template <std::size_t N>
void AddLines(WStringParams &list, const char16_t *const (&lines)[N]) {
    for (const char16_t *line : lines)
        list.Add(line);
}

// Gives 0 for null and for a kind it doesn't know, which Report takes as "send nothing". The
// comparison is exact, so "er" is unknown.
int TypeOfKind(const char *kind) {
    if (!kind)
        return 0;
    if (std::strcmp(kind, "ER") == 0)
        return LogTypeError;
    if (std::strcmp(kind, "WR") == 0)
        return LogTypeWarning;
    if (std::strcmp(kind, "MS") == 0)
        return LogTypeMessage;
    return 0;
}

// Fills the "%ls" slots of a pattern in order; every other character, "%"
// included, is copied as it stands.
std::u16string FillSlots(const std::u16string &pattern, int nSlots, const std::u16string &arg1,
                         const std::u16string &arg2) {
    std::u16string result;
    int slot = 0;
    for (std::size_t i = 0; i < pattern.size();) {
        // At most nSlots slots are filled; any further "%ls" stays in the text. Near the end of
        // the pattern compare looks only at the characters left, so it doesn't run past them. An
        // inserted argument is not scanned again, and a "%ls" inside it comes out unchanged.
        if (pattern.compare(i, 3, u"%ls") == 0 && slot < nSlots) {
            ++slot;
            result += slot == 1 ? arg1 : arg2;
            i += 3;
        } else {
            result += pattern[i++];
        }
    }
    return result;
}

// Steps past each match and so counts the same slots that FillSlots would meet: "%ls-%ls" gives 2.
// A plain text, which has no catalog entry to hold the number, gets its slots counted here.
int CountSlots(const std::u16string &text) {
    int n = 0;
    for (std::size_t at = text.find(u"%ls"); at != std::u16string::npos; at = text.find(u"%ls", at + 3))
        ++n;
    return n;
}

// Formats one line and hands it to the host. Null text or arguments become empty strings, so
// callers may leave them out.
void Report(int type, const char16_t *text, const char16_t *arg1, const char16_t *arg2,
            bool withArguments) {
    if (type == 0)
        return;
    // Built locally and sent under the message lock: ray threads report too.
    WithMessageLock([&](SolverMessageCallback callback) {
        // Formatted inside the lock because FillSolverCatalog changes the same lists under it.
        std::u16string line = FormatSolverLine(ModuleLog(), type, text ? text : u"", withArguments,
                                               arg1 ? arg1 : u"", arg2 ? arg2 : u"");
        // Without a callback the line is dropped. The pointer is good only during the call, since
        // the string ends with this block; a host that keeps the text has to copy it.
        if (callback)
            callback(line.c_str());
    });
}

// Reports of the shared optics code (ReportMessage) arrive as the log's pending
// message; they go to the host like the solver's own reports.
class HostLogWindow : public LogWindow {
  public:
    void SendLogMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override {
        // Only a show request with wParam 1 is passed on; everything else is ignored. lParam then
        // carries the log type, which chooses the list and the prefix.
        if (message != LogShowMessage || wParam != 1)
            return;
        const TLogMaster &log = ModuleLog();
        WithMessageLock([&](SolverMessageCallback callback) {
            // Stands in for an argument the pending message doesn't have. With one argument and a
            // two-slot pattern, the second slot shows this word, whereas Report would leave it
            // empty.
            const std::u16string unknown = u"<unknow>";
            const std::u16string line =
                FormatSolverLine(log, static_cast<int>(lParam), log.Text().Str(), true,
                                 log.ArgCount() >= 1 ? log.Arg1().Str() : unknown,
                                 log.ArgCount() >= 2 ? log.Arg2().Str() : unknown);
            if (callback)
                callback(line.c_str());
        });
    }
};

}  // namespace

void FillSolverCatalog(TLogMaster &log) {
    // Static because the log is given its address and uses it after this function has returned.
    static HostLogWindow window;
    log.SetWindow(&window);
    log.EnablePosting(true);
    // The lists are emptied and refilled under the message lock, so a report from another thread
    // waits and doesn't meet a half-filled catalog. The lines go in last, after the sizes and
    // growth steps are set.
    WithMessageLock([&](SolverMessageCallback) {
        log.messages.Reset(20);
        log.errors.Reset(100);
        log.warnings.Reset(20);
        log.messages.growthStep = 1;
        log.errors.growthStep = 1;
        log.warnings.growthStep = 1;
        AddLines(log.messages, MessageLines);
        AddLines(log.errors, ErrorLines);
        AddLines(log.warnings, WarningLines);
    });
}

// Takes no lock itself; the callers here hold the message lock around it. The text is treated as a
// catalog code, as a pattern with arguments or as a finished line, in that order, and the prefix
// for the type is added last.
std::u16string FormatSolverLine(const TLogMaster &catalog, int type, const std::u16string &text,
                                bool withArguments, const std::u16string &arg1,
                                const std::u16string &arg2) {
    // Any type other than error or warning falls back to the messages, which get no prefix.
    const WStringParams &list = type == LogTypeError     ? catalog.errors
                                : type == LogTypeWarning ? catalog.warnings
                                                         : catalog.messages;
    std::u16string line;
    // The marker alone doesn't make a code: a text of maxCodeLength characters or more is taken as
    // plain text even if it begins with it.
    const bool isCode = !text.empty() && text[0] == catalog.codeMarker &&
                        static_cast<int>(text.size()) < catalog.maxCodeLength;
    if (isCode) {
        const int at = list.IndexOf(text.c_str());
        // An unknown code still yields a line, made of the list's name, the code and a full stop,
        // so the report is not lost.
        if (at < 0) {
            line = list.Name().Str() + u" " + text + u".";
        } else {
            // A catalog entry has its slots filled even when withArguments is false. "#ER_FOF"
            // sent through SolverReport has empty arguments, so its slot closes up and the host
            // reads "Error: Failed to open file .".
            const WStringParam &entry = list.Item(at);
            line = FillSlots(entry.text.Str(), entry.argCount, arg1, arg2);
        }
    } else if (withArguments) {
        line = FillSlots(text, CountSlots(text), arg1, arg2);
    } else {
        // A plain text sent without arguments is left alone, including any "%ls" in it.
        line = text;
    }
    if (type == LogTypeWarning)
        return u"Warning: " + line;
    // SolverErrorText strips exactly this prefix, so the two must be changed together.
    if (type == LogTypeError)
        return u"Error: " + line;
    return line;
}

// Returns the text of an error without sending it: "#ER_IPV" with "Lx" gives "Invalid value for
// parameter Lx.". Unlike in the report functions, code must not be null, because it is converted
// straight to a string.
std::u16string SolverErrorText(const char16_t *code, const std::u16string &arg1, const std::u16string &arg2) {
    std::u16string line;
    // The finished line is copied out, so nothing refers to the catalog once the lock is released.
    WithMessageLock([&](SolverMessageCallback) { line = FormatSolverLine(ModuleLog(), LogTypeError, code, true, arg1, arg2); });
    const std::u16string prefix = u"Error: ";
    return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
}

// For a code without slots or a finished text.
void SolverReport(const char *kind, const char16_t *text) {
    Report(TypeOfKind(kind), text, u"", u"", false);
}

// The arguments stand apart in the parameter list: first comes before kind, second after text.
// They fill slots one and two, so u"3", "ER", u"#VF2023", u"7" gives "Error: Block (ID=3) in bound
// (ID=7) not found.".
void SolverReportTexts(const char16_t *first, const char *kind, const char16_t *text,
                       const char16_t *second) {
    Report(TypeOfKind(kind), text, first, second, true);
}

// Always an error, with the number in decimal as the first argument: 12 with "#GR1364" gives
// "Error: Invalid number of block 12.". second may be null when the text has a single slot.
void SolverReportError(int number, const char16_t *text, const char16_t *second) {
    // Kept in a local because Report receives only a pointer to the digits; it has finished with
    // them by the time it returns.
    const std::u16string digits = FormatPattern(u"%i", {number});
    Report(LogTypeError, text, digits.c_str(), second, true);
}

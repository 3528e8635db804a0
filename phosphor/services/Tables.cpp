/*
 * Holds grid tables of numbers in one and two dimensions, moves them between memory and text
 * blocks, and builds the sampling tables derived from them. A block is a name line, a header line
 * of keys and, when its IsOk flag is set, the numbers; BlockReader and BlockWriter keep the place
 * in the file while the Read and Write methods handle the keys. Read collects the numbers before
 * it sizes the table, and sets IsOk as its last step. The step of a grid is derived from its range
 * and count, so the methods that change either one compute it again. The builders at the end form
 * running sums of a spectrum or pattern and invert them, so that equal fractions map to
 * wavelengths or cosines.
 */
#include "phosphor/services/Tables.h"

#include "phosphor/services/Module.h"
#include "phosphor/services/Numerics.h"
#include "phosphor/services/SectionReader.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/services/Wstring.h"
#include "platform/KeyedRecord.h"
#include "platform/NumberText.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

// Counts may come from files: a table never holds more values than this (512 MB).
constexpr long long MaxTableValues = 1LL << 26;

// Fills v with count zeros, or reports and returns false. reportedN is the size named in the
// message, which can differ from count; it is capped at 2147483647 because the message takes an
// int. A count out of range is refused before v is touched.
bool Allocate(std::vector<double> &v, long long count, long long reportedN) {
    if (count < 0 || count > MaxTableValues) {
        ReportMessage("ER", u"#ER_OOM", static_cast<int>(std::min<long long>(reportedN, 2147483647)),
                      u"double");
        return false;
    }
    try {
        v.assign(static_cast<std::size_t>(count), 0.0);
    } catch (const std::bad_alloc &) {
        ReportMessage("ER", u"#ER_OOM", static_cast<int>(std::min<long long>(reportedN, 2147483647)),
                      u"double");
        return false;
    }
    return true;
}

// A count of 0 gives step 0, which the lookups test for before they divide by it.
double StepOf(double lo, double hi, int n) { return n > 0 ? (hi - lo) / n : 0; }

// Index of the grid point at or below position t (in steps), clamped to [0, n].
int ClampedIndex(double t, int n) {
    // Written as a negated comparison so that NaN also gives 0. The test against n comes before
    // the cast, because casting a double too large for int is undefined.
    if (!(t > 0))
        return 0;
    if (t >= n)
        return n;
    return static_cast<int>(t);
}

// Reads one block: its name line, its header and its numbers. The name line must
// be the next line that is not blank, and the numbers must end with the block:
// a value too many or too few is damage, never a value dropped or taken from
// the next block.
class BlockReader {
  public:
    explicit BlockReader(int file_) : file(file_), line(1024) {}

    // Leaves the reader just after the name line, so Header must be the next call. Blank lines are
    // skipped, but the first other line has to match exactly after trimming. With a name shorter
    // than two characters no line is read, and the next line is taken as the header at once.
    bool Find(const char16_t *name_, const char16_t *) {
        name = name_ ? name_ : u"";
        if (file <= 0) {
            ReportMessage("ER", u"#ER_FOF", name.c_str(), u"");
            return false;
        }
        // Names of fewer than two characters have no line of their own.
        if (name.size() < 2)
            return true;
        while (SectextReadLine(line, file)) {
            const std::u16string text = TrimmedText(line.Str());
            if (text.empty())
                continue;
            if (text == name)
                return true;
            return Fail(u"\"" + text + u"\" where \"" + name + u"\" was expected.");
        }
        return Fail(u"the file ends where \"" + name + u"\" was expected.");
    }
    // Keeps the header in its own buffer, since line is reused for the values; the key methods
    // below work on that copy and can be called in any order. Blanks are dropped first, and a
    // header with a repeated key is refused before a value is taken from it.
    bool Header() {
        if (!SectextReadLine(line, file))
            return Fail(u"the file ends inside " + name + u".");
        header.Assign(PlainParameterText(line.Str()).c_str());
        const std::u16string cause = platform::RepeatedKeyCause(header.Str());
        return cause.empty() || Fail(cause);
    }
    // A missing key is reported here, so callers can chain these calls with || and simply return
    // false. The chain stops at the first failure, and later keys are not looked up.
    bool Int(const char16_t *key, int &n) { return header.GetParamInt(key, n) || NoKey(key); }
    bool Real(const char16_t *key, double &x) {
        if (!header.GetParamDouble(key, x))
            return NoKey(key);
        return std::isfinite(x) || Fail(u"the value of " + std::u16string(key) + u" in " + name + u" is no number.");
    }
    bool Flag(const char16_t *key, bool &b) { return header.GetParamBool(key, b) || NoKey(key); }
    // Starts the values on the next line.
    bool BeginValues() {
        if (!SectextReadLine(line, file))
            return Fail(u"the file ends inside " + name + u".");
        return true;
    }
    // The next number, across line ends. A token that is no number (the next
    // block's name line, say) means the values stopped early.
    bool Number(double &v) {
        if (!line.NextTokenFromFile(file, token))
            return Fail(u"the file ends inside " + name + u".");
        std::u16string text = token.Str();
        // A decimal comma is accepted: "0,25" is parsed as "0.25". The first comma or point is the
        // one rewritten, and the message below still quotes the token as it stands in the file.
        std::size_t comma = text.find_first_of(u",.");
        if (comma != std::u16string::npos)
            text[comma] = u'.';
        if (!platform::ParseDouble(platform::Utf16ToUtf8(text), v))
            return Fail(u"\"" + token.Str() + u"\" where a value of " + name + u" was expected: fewer values than its count.");
        return true;
    }
    // The count values of a built table, collected as read: a count beyond
    // what the block holds fails at the line where the values stop, before
    // the table is made.
    bool Values(long long count, std::vector<double> &out) {
        out.clear();
        if (!BeginValues())
            return false;
        for (long long i = 0; i < count; ++i) {
            double v = 0;
            if (!Number(v))
                return false;
            out.push_back(v);
        }
        return EndValues();
    }
    // Nothing may follow the last value on its line.
    bool EndValues() {
        // Together with the check in Number this ties the block to its count: with a count of 3, a
        // line "1 2 3 4" leaves "4" behind and is refused.
        return line.IsBlank() || Fail(u"more values in " + name + u" than its count.");
    }
    bool Fail() { return Fail(u"the line of " + name + u" cannot be read."); }
    bool Fail(const std::u16string &cause) {
        ReportDamagedLine(file, cause);
        return false;
    }
    // Counts must be sane before anything is allocated.
    bool CheckCount(long long n) {
        // Takes long long so that a product of two counts can be checked. Two int counts of
        // 2147483647 give 2^62 values, which still fits, so the product is refused here and does
        // not wrap to a small number.
        return (n >= 0 && n <= MaxTableValues) || Fail(u"the count of " + name + u" is out of range.");
    }

  private:
    bool NoKey(const char16_t *key) { return Fail(u"the header of " + name + u" has no " + key + u"= key."); }

    int file;
    std::u16string name;
    Wbuffer line;
    Wbuffer header;
    Wstring token;
};

// Writes the numbers of a block in lines of a little more than 800 characters.
class BlockWriter {
  public:
    explicit BlockWriter(int file_) : file(file_), line(1024) {}

    void Piece(double v, const char16_t *after) {
        line.Append(FormatCompact(v, 8));
        line.Append(after);
    }
    // Called after a complete piece, so a line breaks between pieces and a pair of x and y stays
    // together. The length is tested after appending, which is why lines run somewhat past 800
    // characters.
    void EndPiece() {
        if (line.Length() > 800) {
            SectextWriteLine(line.Text(), file);
            line.Assign(u"");
        }
    }
    // Must be called after the last piece, or the values still held in the buffer are lost. When
    // the last EndPiece has just written a line, the buffer is empty and no blank line is added.
    void Finish() {
        if (line.Length() >= 2)
            SectextWriteLine(line.Text(), file);
    }

  private:
    int file;
    Wbuffer line;
};

// Mirrors BlockReader::Find: a name shorter than two characters gets no line, so a block written
// without a name is read back without one.
bool BeginWrite(int file, const char16_t *name) {
    if (file <= 0) {
        ReportMessage("ER", u"#ER_FOF", name, u"");
        return false;
    }
    if (TextLength(name) >= 2)
        SectextWriteLine(name, file);
    return true;
}

void EndWrite(int file, const char16_t *end) {
    if (TextLength(end) >= 2)
        SectextWriteLine(end, file);
}

void SetCompact(Wbuffer &header, const char16_t *key, double v) {
    header.SetParam(key, FormatCompact(v, 8));
}

// Scales by the largest signed value, not the largest magnitude: 1, 2, -4 becomes 0.5, 1, -2. When
// that value is not finite or is nearer to zero than 1e-16, the values stay as they are and the
// result is false.
bool NormalizeValues(double *v, std::size_t n) {
    if (n == 0)
        return false;
    double largest = *std::max_element(v, v + n);
    if (!std::isfinite(largest) || std::fabs(largest) < 1e-16)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        v[i] /= largest;
    return true;
}

}  // namespace

// ---- Ttable --------------------------------------------------------------------

void Ttable::Clear() {
    IsOk = false;
    N = 0;
    x.clear();
    y.clear();
}

// The old contents are gone even when this fails. N counts intervals, so each column gets N + 1
// entries; x starts as the index 0..N and y as zeros. IsOk stays false until the caller has filled
// the table.
bool Ttable::SetSize(int n) {
    Clear();
    if (n < 0)
        return false;
    const long long count = static_cast<long long>(n) + 1;
    // Both columns must succeed together; otherwise Clear drops the one already made, so x and y
    // keep the same length.
    if (!Allocate(x, count, 2LL * n) || !Allocate(y, count, 2LL * n)) {
        Clear();
        return false;
    }
    N = n;
    for (int i = 0; i <= N; ++i)
        x[static_cast<std::size_t>(i)] = i;
    return true;
}

void Ttable::CopyFrom(const Ttable &other) {
    IsOk = other.IsOk;
    N = other.N;
    x = other.x;
    y = other.y;
}

bool Ttable::MinMaxY(double &lo, double &hi) const {
    if (y.empty())
        return false;
    auto [a, b] = std::minmax_element(y.begin(), y.end());
    lo = *a;
    hi = *b;
    return true;
}

bool Ttable::NormalizeMax() { return NormalizeValues(y.data(), y.size()); }

bool Ttable::DivideY(double v) {
    // The negated test refuses zero and NaN alike, before a value is changed.
    if (!(std::fabs(v) > 0) || !std::isfinite(v))
        return false;
    for (double &value : y)
        value /= v;
    return true;
}

// Narrows lo..hi to the part above the threshold, keeping one point at or below it on each side
// where there is one. For y = 0, 0, 1, 1, 0 and threshold 0, lo becomes 1 and hi stays 4, so the
// result is 3. When no value exceeds the threshold the ends cross: lo is N, hi is 0 and the result
// is -N.
int Ttable::FindRange(double threshold, int &lo, int &hi) const {
    lo = 0;
    hi = N;
    if (y.empty())
        return 0;
    while (lo < N && y[static_cast<std::size_t>(lo) + 1] <= threshold)
        ++lo;
    while (hi > 0 && y[static_cast<std::size_t>(hi) - 1] <= threshold)
        --hi;
    return hi - lo;
}

// Finds the interval of y that holds v and interpolates x across it with the same fraction.
// Returns 0 both for an empty table and when no interval is found, so a caller cannot tell these
// from a true 0.
double Ttable::InverseValue(double v) const {
    if (y.empty())
        return 0;
    const int i = FindInterval(0, N, y.data(), v);
    if (i < 1)
        return 0;
    const double t = InterpolationFraction(v, y[i - 1], y[i]);
    return (1 - t) * x[i - 1] + t * x[i];
}

bool Ttable::Read(int file, const char16_t *name, const char16_t *stop) {
    Clear();
    BlockReader reader(file);
    int n = 0;
    bool ok = false;
    if (!reader.Find(name, stop) || !reader.Header() || !reader.Int(u"N", n))
        return false;
    // An empty table is valid and stays cleared. This comes before the IsOk key is read, so a
    // header with N=0 does not need that key.
    if (n == 0)
        return true;
    if (!reader.CheckCount(n) || !reader.Flag(u"IsOk", ok))
        return false;
    std::vector<double> read;
    if (ok && !reader.Values(2 * (static_cast<long long>(n) + 1), read))
        return false;
    // Sized only after all the numbers were read. A block with IsOk off ends here as a success,
    // with N set, x holding its indexes and y zero.
    if (!SetSize(n))
        return false;
    if (!ok)
        return true;
    // The file holds the columns as pairs: for N=1 the four numbers are x0 y0 x1 y1, so x takes
    // the even places and y the odd ones.
    for (int i = 0; i <= N; ++i) {
        x[i] = read[2 * static_cast<std::size_t>(i)];
        y[i] = read[2 * static_cast<std::size_t>(i) + 1];
    }
    IsOk = true;
    return true;
}

bool Ttable::Write(int file, const char16_t *name, const char16_t *end) const {
    if (!BeginWrite(file, name))
        return false;
    Wbuffer header(u"Version=1;");
    header.SetParamBool(u"IsOk", IsOk);
    header.SetParamInt(u"N", N);
    SectextWriteLine(header.Text(), file);
    // Values are written only under IsOk, which the header has just stated; Read relies on that
    // flag to know whether numbers follow.
    if (IsOk && HasValues()) {
        BlockWriter writer(file);
        for (int i = 0; i <= N; ++i) {
            writer.Piece(x[i], u" ");
            writer.Piece(y[i], u"  ");
            writer.EndPiece();
        }
        writer.Finish();
    }
    EndWrite(file, end);
    return true;
}

// ---- Tarray_one ----------------------------------------------------------------

void Tarray_one::Clear() {
    IsOk = false;
    N = 0;
    values.clear();
    min = max = step = 0;
}

// Unlike Clear, this keeps min and max and derives the step from them, so SetRange may be called
// before or after it. With the range 0 to 1 and n = 4 the step is 0.25.
bool Tarray_one::SetSize(int n) {
    IsOk = false;
    values.clear();
    N = 0;
    step = 0;
    if (n < 0)
        return false;
    if (!Allocate(values, static_cast<long long>(n) + 1, n))
        return false;
    N = n;
    step = StepOf(min, max, N);
    return true;
}

void Tarray_one::SetRange(double newMin, double newMax) {
    min = newMin;
    max = newMax;
    step = StepOf(min, max, N);
}

void Tarray_one::CopyFrom(const Tarray_one &other) { *this = other; }

bool Tarray_one::MinMax(double &lo, double &hi) const {
    if (values.empty())
        return false;
    auto [a, b] = std::minmax_element(values.begin(), values.end());
    lo = *a;
    hi = *b;
    return true;
}

// Interpolates between the two neighbouring grid points. With min 0, max 10 and N 5 the step is 2;
// x = 3 gives t = 1.5, so the result is halfway between values[1] and values[2]. IsOk is not
// consulted, and a table without a usable step answers with its first value.
double Tarray_one::Value(double x) const {
    if (values.empty())
        return 0;
    if (N <= 0 || step == 0 || !std::isfinite(step))
        return values[0];
    // Clamped at both ends (also for positions just below min).
    const double t = (x - min) / step;
    const int i = ClampedIndex(t, N);
    // Catches positions at or below min, where t - i would be a negative weight, and NaN. The
    // check of the upper end must also precede the interpolation, which reads the entry at i + 1.
    if (!(t > 0))
        return values[0];
    if (i >= N)
        return values[static_cast<std::size_t>(N)];
    const double w = t - i;
    return (1 - w) * values[i] + w * values[static_cast<std::size_t>(i) + 1];
}

// Adds to one entry without sharing v between neighbours: entry i collects positions from i up to
// i + 1 steps. The cast rounds toward zero, so positions less than one step below min also go to
// entry 0. With min 0, step 1 and N 10, both -0.5 and 0.5 land in entry 0, and 10.9 in entry 10.
// Positions further out are refused.
bool Tarray_one::AddAt(double x, double v) {
    if (values.empty() || step == 0 || !std::isfinite(step))
        return false;
    const double t = (x - min) / step;
    if (!(t > -1) || !(t < N + 1.0))
        return false;
    const int i = static_cast<int>(t);
    if (i < 0 || i > N)
        return false;
    values[static_cast<std::size_t>(i)] += v;
    return true;
}

double Tarray_one::InverseValue(double v) const {
    if (values.empty())
        return 0;
    const int i = FindInterval(0, N, values.data(), v);
    if (i >= 1) {
        const double t = InterpolationFraction(v, values[i - 1], values[i]);
        return (1 - t) * XAt(i - 1) + t * XAt(i);
    }
    // Reached when no interval holds v: a value beyond the first or last entry gives that end of
    // the range, and anything else gives 0.
    if (v <= values.front())
        return min;
    if (v >= values.back())
        return max;
    return 0;
}

bool Tarray_one::NormalizeMax() { return NormalizeValues(values.data(), values.size()); }

bool Tarray_one::DivideBy(double v) {
    if (!(std::fabs(v) > 0) || !std::isfinite(v))
        return false;
    for (double &value : values)
        value /= v;
    return true;
}

void Tarray_one::ShowInSeries(ChartLineSink &series, std::uint32_t colour) const {
    // The series is emptied and coloured in every case, so a table that is not ready shows as no
    // points, not as the previous curve.
    series.ClearPoints();
    if (IsOk && N > 0 && static_cast<int>(values.size()) == N + 1)
        for (int i = 0; i <= N; ++i)
            series.AddPoint(min + i * (max - min) / N, values[static_cast<std::size_t>(i)]);
    series.SetColour(colour);
}

bool Tarray_one::Read(int file, const char16_t *name, const char16_t *stop) {
    Clear();
    BlockReader reader(file);
    int n = 0;
    double lo = 0, hi = 0;
    bool ok = false;
    if (!reader.Find(name, stop) || !reader.Header() || !reader.Int(u"N", n) ||
        !reader.Real(u"min", lo) || !reader.Real(u"max", hi) || !reader.Flag(u"IsOk", ok))
        return false;
    if (n == 0)
        return true;
    // Both ends can be finite while their difference is not: -1e308 to 1e308 overflows to
    // infinity, and the step would be infinite too.
    if (!reader.CheckCount(n) || !std::isfinite(hi - lo))
        return reader.Fail();
    std::vector<double> read;
    if (ok && !reader.Values(static_cast<long long>(n) + 1, read))
        return false;
    // The range goes in before SetSize, which derives the step from it.
    min = lo;
    max = hi;
    if (!SetSize(n))
        return false;
    if (!ok)
        return true;
    // read holds exactly n + 1 numbers here, the length SetSize has just made, so the move keeps
    // values in line with N.
    values = std::move(read);
    IsOk = true;
    return true;
}

bool Tarray_one::Write(int file, const char16_t *name, const char16_t *end) const {
    if (!BeginWrite(file, name))
        return false;
    Wbuffer header(u"Version=1;");
    header.SetParamBool(u"IsOk", IsOk);
    header.SetParamInt(u"N", N);
    SetCompact(header, u"min", min);
    SetCompact(header, u"max", max);
    SectextWriteLine(header.Text(), file);
    if (IsOk && HasValues()) {
        BlockWriter writer(file);
        for (double v : values) {
            writer.Piece(v, u" ");
            writer.EndPiece();
        }
        writer.Finish();
    }
    EndWrite(file, end);
    return true;
}

// ---- Tarray_two ----------------------------------------------------------------

void Tarray_two::Clear() {
    IsOk = false;
    Nx = Np = 0;
    p_min = p_max = x_min = x_max = p_step = x_step = 0;
    data.clear();
}

// Makes Np + 1 rows of Nx + 1 values in one block: Nx = 2 and Np = 3 give 3 * 4 = 12 values. The
// product is formed in long long, as it can exceed an int. Both ranges are kept and both steps
// derived again.
bool Tarray_two::SetSize(int nx, int np) {
    IsOk = false;
    data.clear();
    Nx = Np = 0;
    p_step = x_step = 0;
    if (nx < 0 || np < 0)
        return false;
    const long long count = (static_cast<long long>(nx) + 1) * (static_cast<long long>(np) + 1);
    if (!Allocate(data, count, static_cast<long long>(nx) * np))
        return false;
    Nx = nx;
    Np = np;
    x_step = StepOf(x_min, x_max, Nx);
    p_step = StepOf(p_min, p_max, Np);
    return true;
}

void Tarray_two::SetXRange(double newMin, double newMax) {
    x_min = newMin;
    x_max = newMax;
    x_step = StepOf(x_min, x_max, Nx);
}

void Tarray_two::SetPRange(double newMin, double newMax) {
    p_min = newMin;
    p_max = newMax;
    p_step = StepOf(p_min, p_max, Np);
}

void Tarray_two::CopyFrom(const Tarray_two &other) { *this = other; }

bool Tarray_two::MinMaxRow(int i, double &lo, double &hi) const {
    if (!HasRows() || i < 0 || i > Np)
        return false;
    auto [a, b] = std::minmax_element(Row(i), Row(i) + Nx + 1);
    lo = *a;
    hi = *b;
    return true;
}

bool Tarray_two::NormalizeRow(int i) {
    if (!HasRows() || i < 0 || i > Np)
        return false;
    return NormalizeValues(Row(i), static_cast<std::size_t>(Nx) + 1);
}

// Interpolates in x and p between the four surrounding grid values. Unlike the one-dimensional
// lookup it returns 0 while IsOk is off.
double Tarray_two::Value(double x, double p) const {
    if (!IsOk || !HasRows())
        return 0;
    // Lower and upper grid index around a position, both clamped into the grid.
    auto bracket = [](double v, double lo, double step, int n, int &i0, int &i1) {
        i0 = i1 = 0;
        if (n <= 0 || step == 0 || !std::isfinite(step))
            return;
        const double t = (v - lo) / step;
        if (!(t > -1))
            return;
        // With lo 0, step 2 and n 5, v = 3 gives the indexes 1 and 2, while v = 12 gives 5 and 5.
        // Equal indexes make both neighbours the same value, and the read stays inside the grid.
        i0 = t >= n ? n : static_cast<int>(t);
        i1 = i0 + 1;
        if (i1 > n)
            i0 = i1 = n;
    };
    int u0, u1;
    bracket(x, x_min, x_step, Nx, u0, u1);
    // A single row has no extent in p, so p is ignored and only x is interpolated.
    if (Np == 0) {
        const double wx = InterpolationFraction(x, x_min + u0 * x_step, x_min + u1 * x_step);
        return (1 - wx) * At(0, u0) + wx * At(0, u1);
    }
    int h0, h1;
    bracket(p, p_min, p_step, Np, h0, h1);
    const double wp = InterpolationFraction(p, p_min + h0 * p_step, p_min + h1 * p_step);
    const double wx = InterpolationFraction(x, x_min + u0 * x_step, x_min + u1 * x_step);
    return (1 - wx) * ((1 - wp) * At(h0, u0) + wp * At(h1, u0)) +
           wx * ((1 - wp) * At(h0, u1) + wp * At(h1, u1));
}

bool Tarray_two::Read(int file, const char16_t *name, const char16_t *stop) {
    Clear();
    BlockReader reader(file);
    int nx = 0, np = 0;
    double xlo = 0, xhi = 0, plo = 0, phi = 0;
    bool ok = false;
    if (!reader.Find(name, stop) || !reader.Header() || !reader.Int(u"Nx", nx) ||
        !reader.Int(u"Np", np) || !reader.Real(u"x_min", xlo) || !reader.Real(u"x_max", xhi) ||
        !reader.Real(u"p_min", plo) || !reader.Real(u"p_max", phi) || !reader.Flag(u"IsOk", ok))
        return false;
    // Write states Np as -1 for a table without rows, so a negative Np is a valid empty table here
    // and not damage. The table stays cleared and the ranges in the header are not kept.
    if (np < 0 || nx == 0)
        return true;
    if (!reader.CheckCount(nx) || !reader.CheckCount(np) ||
        !reader.CheckCount((static_cast<long long>(nx) + 1) * (static_cast<long long>(np) + 1)) ||
        !std::isfinite(xhi - xlo) || !std::isfinite(phi - plo))
        return reader.Fail();
    std::vector<double> read;
    if (ok && !reader.Values((static_cast<long long>(nx) + 1) * (static_cast<long long>(np) + 1), read))
        return false;
    x_min = xlo;
    x_max = xhi;
    p_min = plo;
    p_max = phi;
    if (!SetSize(nx, np))
        return false;
    if (!ok)
        return true;
    data = std::move(read);
    IsOk = true;
    return true;
}

bool Tarray_two::Write(int file, const char16_t *name, const char16_t *end) const {
    if (!BeginWrite(file, name))
        return false;
    Wbuffer header(u"Version=1;");
    header.SetParamBool(u"IsOk", IsOk);
    header.SetParamInt(u"Nx", Nx);
    header.SetParamInt(u"Np", HasRows() ? Np : -1);
    SetCompact(header, u"x_min", x_min);
    SetCompact(header, u"x_max", x_max);
    SetCompact(header, u"p_min", p_min);
    SetCompact(header, u"p_max", p_max);
    SectextWriteLine(header.Text(), file);
    if (IsOk && HasRows()) {
        BlockWriter writer(file);
        for (double v : data) {
            writer.Piece(v, u" ");
            writer.EndPiece();
        }
        writer.Finish();
    }
    EndWrite(file, end);
    return true;
}

// ---- Sampling builders ---------------------------------------------------------

bool BuildPhotonSamplingTable(const Tarray_one &spectrum, Tarray_one &out, int size) {
    if (!spectrum.HasValues() || spectrum.N <= 0 || size <= 0)
        return false;
    const int n = spectrum.N;
    Tarray_one cumulative;
    cumulative.SetRange(spectrum.min, spectrum.max);
    if (!cumulative.SetSize(n))
        return false;
    double *c = cumulative.values.data();
    const double *s = spectrum.values.data();
    c[0] = 0;
    for (int i = 1; i <= n; ++i) {
        const double wavelength = spectrum.min + (i - 0.5) * (spectrum.max - spectrum.min) / n;
        // Each interval adds its mean spectrum value times its middle wavelength, because the
        // photon number for a given energy grows with wavelength. The interval width is left out
        // and the 1239.0 cancels, since every sum is divided by the total below. For 400 to 600
        // with values 0, 1, 1 the terms are in the ratio 225 to 550, so c becomes 0, 0.290, 1.
        c[i] = c[i - 1] + (s[i - 1] + s[i]) / 2 * wavelength / 1239.0;
    }
    if (!(c[n] >= 1e-32) || !std::isfinite(c[n]))
        return false;
    const double total = c[n];
    for (int i = 0; i <= n; ++i)
        c[i] /= total;
    // A table that already has the right size is reused; all its entries are overwritten below.
    if (out.N != size || !out.HasValues()) {
        out.SetRange(0, 1);
        if (!out.SetSize(size))
            return false;
    }
    out.SetRange(0, 1);

    // The photons lie in the spectrum intervals first..last (1-based, interval i
    // from XAt(i - 1) to XAt(i)); a table that starts or ends with intervals
    // of no photons never reaches into them.
    int first = 1;
    while (first < n && !(c[first] > 0))
        ++first;
    int last = n;
    while (last > first && !(c[last - 1] < 1))
        --last;
    // The interval holding the fraction v (c[k - 1] < v <= c[k]) and the
    // wavelength there: the photon density is constant inside an interval.
    auto interval = [&](double v) { return static_cast<int>(std::lower_bound(c + first, c + last, v) - c); };
    auto quantile = [&](double v, int k) {
        const double t = InterpolationFraction(v, c[k - 1], c[k]);
        return (1 - t) * cumulative.XAt(k - 1) + t * cumulative.XAt(k);
    };
    double *table = out.values.data();
    for (int i = 1; i < size; ++i) {
        // In the example above with size 2, v = 0.5 lies in interval 2 at (0.5 - 0.290) / 0.710 =
        // 0.295, which gives the wavelength 529.5.
        const double v = static_cast<double>(i) / size;
        table[i] = quantile(v, interval(v));
    }
    table[0] = cumulative.XAt(first - 1);
    table[size] = cumulative.XAt(last);
    if (size >= 2) {
        // Sampling interpolates the table linearly, which spreads the photons
        // of each table interval evenly between its ends. The first and the
        // last hold the spectrum's tails, which may reach over hundreds of
        // spectrum intervals of almost no photons; spread from the spectrum's
        // ends they put wavelengths where it emits next to nothing. Their
        // outer ends are placed so that each keeps the mean wavelength of its
        // photons (never beyond the spectrum's ends); where the tail lies in
        // one spectrum interval this is the interval's own end.
        const double w = 1.0 / size;
        const int kLow = interval(w);
        // sum / w is the mean wavelength of the first table interval. An even spread between a and
        // table[1] has the mean (a + table[1]) / 2, so a is twice the mean less table[1]. In the
        // example sum is 238.6, the mean 477.2 and table[0] moves from 400 to 424.8.
        if (kLow > first) {
            double sum = 0;
            for (int k = first; k < kLow; ++k)
                sum += (c[k] - c[k - 1]) * (cumulative.XAt(k - 1) + cumulative.XAt(k)) / 2;
            sum += (w - c[kLow - 1]) * (cumulative.XAt(kLow - 1) + table[1]) / 2;
            table[0] = std::max(table[0], 2 * sum / w - table[1]);
        }
        const double v = static_cast<double>(size - 1) / size;
        const int kHigh = interval(v);
        // The same from the other end: the sum starts with the part of interval kHigh above v,
        // then takes the whole intervals up to last. The tail holds the fraction 1 - v, hence the
        // divisor.
        if (kHigh < last) {
            double sum = (c[kHigh] - v) * (table[size - 1] + cumulative.XAt(kHigh)) / 2;
            for (int k = kHigh + 1; k <= last; ++k)
                sum += (c[k] - c[k - 1]) * (cumulative.XAt(k - 1) + cumulative.XAt(k)) / 2;
            table[size] = std::min(table[size], 2 * sum / (1 - v) - table[size - 1]);
        }
    }
    out.IsOk = true;
    return true;
}

// Fills out[0..m] with cosines of the angle at equal fractions of the emission; row needs n + 1
// values, evenly spaced from 0 to 90 degrees with half, else to 180. out is written only once the
// total has been accepted.
bool BuildAngleSamplingTable(const double *row, int n, double *out, int m, bool half) {
    if (!row || !out || n <= 0 || m <= 0)
        return false;
    Ttable cumulative;
    if (!cumulative.SetSize(n))
        return false;
    const double span = half ? std::numbers::pi / 2 : std::numbers::pi;
    cumulative.x[0] = 1;
    cumulative.y[0] = 0;
    for (int q = 1; q <= n; ++q) {
        const double theta = q * span / n;
        const double middle = (q - 0.5) * span / n;
        // The sine weighs each ring by its share of the sphere, since rings near the axis are
        // small. For a constant row with n = 2 and half, the terms are 0.383 and 0.924, so y[1] is
        // 0.293 and x is 1, 0.707, 0; the fraction 0.5 then gives the cosine 0.5.
        cumulative.y[q] = cumulative.y[q - 1] + std::sin(middle) * (row[q - 1] + row[q]) / 2;
        cumulative.x[q] = std::cos(theta);
    }
    const double total = cumulative.y[n];
    if (!(total >= 1e-32) || !std::isfinite(total))
        return false;
    for (double &v : cumulative.y)
        v /= total;
    for (int i = 0; i <= m; ++i)
        out[i] = cumulative.InverseValue(static_cast<double>(i) / m);
    return true;
}

// Treats entry i as the total of the ring from i to i + 1 steps of pi / n, divides it by a measure
// of the ring's solid angle and scales the largest result to 1. Constant factors in that measure
// cancel in the scaling. With n = 3 the cosine differences are 0.5, 1 and 0.5, so equal entries
// become 1, 0.5, 1.
bool PatternPerSolidAngle(Tarray_one &table) {
    const int n = table.N;
    if (n <= 0 || !table.HasValues())
        return false;
    double largest = -1;
    for (int i = 0; i < n; ++i) {
        const double solidAngle =
            std::fabs(std::cos((i + 1) * std::numbers::pi / n) - std::cos(i * std::numbers::pi / n)) /
            (2 * std::numbers::pi);
        table.values[i] /= solidAngle;
        largest = std::max(largest, table.values[i]);
    }
    // The values have already been divided at this point, so a false result does not mean the
    // table is unchanged.
    if (!(largest >= 1e-16))
        return false;
    for (int i = 0; i < n; ++i)
        table.values[i] /= largest;
    return true;
}

/*
 * Turns axis values into text by a format pattern and chooses where ticks stand. ParseFormat
 * reduces the pattern to digit counts, FixedDigits writes the digits, and FormatAxisValue adds
 * sign and exponent; getTickLabel passes ticks through it. Logarithmic axes get decade ticks,
 * while linear ones use QCustomPlot's placement unless the ticks are to start exactly at the
 * range's lower end.
 */
#include "foundation/ChartTicker.h"

#include <algorithm>
#include <cmath>

namespace {

// The parts of a format text that decide how a value is written.
struct ValueFormat {
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool exponent = false;
    bool exponentAlwaysSigned = false;
    int minExponentDigits = 1;
};

// For "0.0#E+00" this gives one integer digit, one to two decimals, an exponent that is always
// signed and at least two exponent digits.
ValueFormat ParseFormat(const QString &format) {
    ValueFormat parsed;
    int e = format.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    QString mantissa = e < 0 ? format : format.left(e);
    if (e >= 0) {
        parsed.exponent = true;
        QString rest = format.mid(e + 1);
        parsed.exponentAlwaysSigned = rest.startsWith(QLatin1Char('+'));
        parsed.minExponentDigits = std::max<int>(1, rest.count(QLatin1Char('0')));
    }
    int point = mantissa.indexOf(QLatin1Char('.'));
    QString integerPart = point < 0 ? mantissa : mantissa.left(point);
    QString decimalPart = point < 0 ? QString() : mantissa.mid(point + 1);
    parsed.minIntegerDigits = integerPart.count(QLatin1Char('0'));
    parsed.minDecimals = decimalPart.count(QLatin1Char('0'));
    parsed.maxDecimals = parsed.minDecimals + decimalPart.count(QLatin1Char('#'));
    return parsed;
}

// |value| with between min and max decimals and at least minInteger integer digits.
QString FixedDigits(double magnitude, const ValueFormat &format) {
    // Written with the most decimals first, then trailing zeros are cut: under "0.0##" 2.500
    // becomes 2.5, and under "0.##" 3.00 loses its point too and becomes 3.
    QString text = QString::number(magnitude, 'f', format.maxDecimals);
    int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        int keep = text.size();
        while (keep > point + 1 + format.minDecimals && text[keep - 1] == QLatin1Char('0'))
            --keep;
        if (keep == point + 1)
            keep = point;
        text.truncate(keep);
        point = text.indexOf(QLatin1Char('.'));
    }
    int integerDigits = point < 0 ? text.size() : point;
    // A pattern with no 0 before the point writes 0.5 as .5. A text without decimals keeps its
    // single 0, or it would be empty.
    if (integerDigits == 1 && text.startsWith(QLatin1Char('0')) && format.minIntegerDigits == 0 &&
        point >= 0)
        text.remove(0, 1);
    while (integerDigits < format.minIntegerDigits) {
        text.prepend(QLatin1Char('0'));
        ++integerDigits;
    }
    return text;
}

} // namespace

QString FormatAxisValue(double value, const QString &format) {
    if (!std::isfinite(value))
        return QString::number(value);
    ValueFormat parsed = ParseFormat(format);
    double magnitude = std::fabs(value);
    int exponent = 0;
    // Zero keeps exponent 0, because its logarithm is minus infinity.
    if (parsed.exponent && magnitude > 0) {
        // Rounding down also serves values below 1: 0.05 has logarithm -1.3, so the exponent is -2
        // and the mantissa 5.
        exponent = static_cast<int>(std::floor(std::log10(magnitude)));
        double mantissa = magnitude / std::pow(10.0, exponent);
        // Rounding to the shown decimals can carry into a new digit: 9.996 -> 10.00.
        double shown = QString::number(mantissa, 'f', parsed.maxDecimals).toDouble();
        // With two decimals 9.996 becomes 0.9996 and exponent 1, which is then written as 1.00.
        if (shown >= 10) {
            ++exponent;
            mantissa /= 10;
        }
        magnitude = mantissa;
    }
    QString text = FixedDigits(magnitude, parsed);
    // The sign depends on the rounded text, so -0.001 under "0.00" is written 0.00 and not -0.00.
    bool negative = value < 0 && text.toDouble() != 0;
    if (negative)
        text.prepend(QLatin1Char('-'));
    if (parsed.exponent) {
        QString digits = QString::number(std::abs(exponent))
                             .rightJustified(parsed.minExponentDigits, QLatin1Char('0'));
        QString sign = exponent < 0 ? QStringLiteral("-")
                                    : (parsed.exponentAlwaysSigned ? QStringLiteral("+") : QString());
        text += QLatin1Char('E') + sign + digits;
    }
    return text;
}

QString ChartAxisTicker::getTickLabel(double tick, const QLocale &, QChar, int) {
    return FormatAxisValue(tick, valueFormat);
}

QVector<double> ChartAxisTicker::createTickVector(double tickStep, const QCPRange &range) {
    if (logarithmic) {
        QVector<double> ticks;
        // Without a positive, non-empty range there are no decades to mark, so the list stays
        // empty.
        if (!(range.lower > 0) || !(range.upper > range.lower))
            return ticks;
        // Both ends are rounded outward: 3..2000 gives exponents 0 to 4. With a tick count of 2
        // every second decade is kept: 1, 100 and 10000.
        const double first = std::floor(std::log10(range.lower));
        const double last = std::ceil(std::log10(range.upper));
        // Every n-th decade, so that about tickCount() labels remain.
        const int every = std::max(1, static_cast<int>(std::ceil((last - first) / std::max(1, tickCount()))));
        for (double e = first; e <= last + 0.5; e += every)
            ticks.append(std::pow(10.0, e));
        return ticks;
    }
    // The standard placement puts ticks at multiples of the step; the code below counts from the
    // range's lower end instead.
    if (roundFirstLabel || !(tickStep > 0))
        return QCPAxisTicker::createTickVector(tickStep, range);
    QVector<double> ticks;
    double span = range.upper - range.lower;
    // The small factor saves the last tick from rounding error: 0.3 / 0.1 comes out just below 3
    // and would lose the tick at 0.3.
    int count = static_cast<int>(std::floor(span / tickStep * (1 + 1e-9)));
    if (count < 0 || count > 1000)
        return QCPAxisTicker::createTickVector(tickStep, range);
    for (int i = 0; i <= count; ++i)
        ticks.append(range.lower + i * tickStep);
    return ticks;
}

int ChartAxisTicker::getSubTickCount(double tickStep) {
    // Eight marks fit between neighbouring decades, matching the multiples 2 to 9 in
    // createSubTickVector.
    return logarithmic ? 8 : QCPAxisTicker::getSubTickCount(tickStep);
}

QVector<double> ChartAxisTicker::createSubTickVector(int subTickCount, const QVector<double> &ticks) {
    if (!logarithmic)
        return QCPAxisTicker::createSubTickVector(subTickCount, ticks);
    // 2..9 times each decade, only where the ticks are one decade apart.
    QVector<double> subTicks;
    for (int i = 0; i + 1 < ticks.size(); ++i) {
        // Decades are compared by ratio, since their differences grow with the value. When decades
        // are skipped the ratio is 100 or more and no sub-ticks appear.
        if (std::fabs(ticks[i + 1] / ticks[i] - 10) > 1e-6)
            continue;
        for (int k = 2; k <= 9; ++k)
            subTicks.append(ticks[i] * k);
    }
    return subTicks;
}

ChartAxisTicker &AxisTickerOf(QCPAxis &axis) {
    auto ticker = axis.ticker().dynamicCast<ChartAxisTicker>();
    // The axis shares ownership of the new ticker, so the returned reference stays valid only
    // while the axis keeps it. Replacing it also loses the stored format and flags.
    if (!ticker) {
        ticker.reset(new ChartAxisTicker);
        axis.setTicker(ticker);
    }
    return *ticker;
}

void SetAxisLabels(QCPAxis &axis, const QString &format, bool roundFirstLabel) {
    ChartAxisTicker &ticker = AxisTickerOf(axis);
    ticker.SetValueFormat(format);
    ticker.SetRoundFirstLabel(roundFirstLabel);
}

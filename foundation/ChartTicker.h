#pragma once

#include <QString>
#include <qcustomplot.h>

// Axis labels of the charts: a value format text and the round-first-label switch.
//
// A format is a mantissa of "#" and "0" digits with an optional "." and decimals,
// optionally followed by "E+" or "E-" and the exponent's "0" digits: "##0.###"
// (fixed, up to three decimals, trailing zeros dropped), "0.00E+0", "0E+0",
// "0.0E+0". A "0" is a digit always written, a "#" one written only when needed;
// "E+" always signs the exponent, "E-" only when it is negative.

// The value written with the format; labels use "." whatever the locale.
QString FormatAxisValue(double value, const QString &format);

// Ticks at the usual readable steps. With the first label rounded (the default)
// the ticks sit on multiples of the step; without, they start at the axis
// minimum and go up by the step, so the first label shows the minimum itself.
// On a logarithmic axis the ticks sit on the decades (every few decades when the
// range spans many), with 2..9 between them.
class ChartAxisTicker : public QCPAxisTicker {
  public:
    const QString &ValueFormat() const { return valueFormat; }
    void SetValueFormat(const QString &format) { valueFormat = format; }
    bool RoundFirstLabel() const { return roundFirstLabel; }
    void SetRoundFirstLabel(bool round) { roundFirstLabel = round; }
    bool Logarithmic() const { return logarithmic; }
    void SetLogarithmic(bool on) { logarithmic = on; }

  protected:
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                         int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;
    int getSubTickCount(double tickStep) override;
    QVector<double> createSubTickVector(int subTickCount, const QVector<double> &ticks) override;

  private:
    QString valueFormat = QStringLiteral("##0.###");
    bool roundFirstLabel = true;
    bool logarithmic = false;
};

// The axis' ChartAxisTicker, installed in place of any other ticker on first use.
ChartAxisTicker &AxisTickerOf(QCPAxis &axis);

// Sets the axis' value format and round-first-label switch.
void SetAxisLabels(QCPAxis &axis, const QString &format, bool roundFirstLabel);

/*
 * Reads and writes the parameter texts of the block-parameter forms, as free functions with no
 * shared state. The forms pull a value out of a text by its key, parse it where they need a
 * number, and format computed results for their edits. Failures come back as an empty text or
 * false.
 */
#include "block_params/ParamText.h"

#include "foundation/Utils.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <string>

QString ExtractParamValue(const QString &text, const QString &key) {
    // Holds the characters since the last separator, so a key only matches from the start of a
    // pair: in "CD=5;D=2" the key "D" passes over "CD" and gives "2". The first matching pair
    // wins.
    QString collected;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u';' || c == u'|') {
            collected.clear();
        } else if (c == u'=' && collected == key) {
            qsizetype end = i + 1;
            while (end < text.size() && text[end] != u';' && text[end] != u'|')
                ++end;
            return text.mid(i + 1, end - i - 1);
        } else {
            collected += c;
        }
    }
    return QString();
}

QString FormatParamNumber(double x) {
    if (!std::isfinite(x))
        return QString();
    char buffer[64];
    const double magnitude = std::fabs(x);
    // Zero has to stay out of this branch although its magnitude is below 0.001; it prints as "0"
    // further down.
    if (x != 0 && (magnitude <= 0.001 || magnitude >= 10000)) {
        // "5.000e-05" -> "5.000E-5": the exponent's sign kept, its leading zeros cut.
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 3);
        const std::string text(buffer, ec == std::errc() ? end : buffer);
        const std::size_t e = text.find('e');
        if (e == std::string::npos)
            return QString();
        const int exponent = std::atoi(text.c_str() + e + 1);
        const std::string out = text.substr(0, e) + "E" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
        return QString::fromStdString(out);
    }
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 7);
    return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
}

bool ReadParamNumber(const QString &text, double &value) {
    bool ok = false;
    TextToDouble(text, value, ok);
    return ok;
}

QString BuildDateText(const char *compilerDate) {
    static const char *const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The compiler pads a one-digit day with a blank; without collapsing the double blank the
    // split would give four parts. "Jan  5 yyyy" becomes "05-JAN-yyyy".
    const QString date = QString::fromLatin1(compilerDate).simplified();
    const QStringList parts = date.split(u' ');
    if (parts.size() != 3)
        return QString();
    for (const char *month : Months)
        if (parts[0] == QLatin1String(month))
            return QStringLiteral("%1-%2-%3").arg(parts[1].toInt(), 2, 10, QChar(u'0')).arg(parts[0].toUpper(), parts[2]);
    return QString();
}

/*
 * Turns numbers into text and back for the current language, and trims, compares and converts
 * text. Figures are first written with '.' (through the C locale or fixedDecimals), and the '.' is
 * then swapped for the current language's separator, which separatorsOf caches per thread;
 * TryStrToFloat undoes that swap before a C-locale parse. Format expands printf-style
 * specifications from a typed argument list and throws EConvertError on a bad format or argument.
 * FormatFloat renders masks of '0', '#', ',', '.' and exponent places, in up to three sections.
 * The remaining helpers trim, change case and compare in ASCII only, and convert to Latin-1 with
 * '?' for what Latin-1 cannot hold.
 */
#include "platform/core/Text.h"

#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

// ---- separators ---------------------------------------------------------------------------------

namespace {

// The separators of a language's own locale ("es" -> es_ES), kept for the last language asked:
// every figure on screen asks, and the language changes only when the user or the report switches it.
struct LanguageSeparators {
    std::string language;
    QChar decimal = QLatin1Char('.');
    QChar thousand = QLatin1Char(',');
};

// Rebuilds the cache only when the language differs from the last one asked on this thread. The
// returned reference stays valid until this thread asks for another language, so callers copy the
// QChar at once. An empty separator falls back to '.' or ','; of a longer one only the first
// UTF-16 unit is kept.
const LanguageSeparators& separatorsOf(const std::string& language)
{
    thread_local LanguageSeparators cached{"", QLatin1Char('.'), QLatin1Char(',')};
    // Kept apart from the cached language so the first call always looks the locale up, even when
    // it asks for the same name the cache starts with.
    thread_local bool filled = false;
    if (!filled || cached.language != language) {
        const QLocale locale(QString::fromStdString(language));
        const QString decimal = locale.decimalPoint();
        const QString group = locale.groupSeparator();
        cached.language = language;
        cached.decimal = decimal.isEmpty() ? QLatin1Char('.') : decimal.at(0);
        cached.thousand = group.isEmpty() ? QLatin1Char(',') : group.at(0);
        filled = true;
    }
    return cached;
}

} // namespace

QChar DecimalSeparator()
{
    return separatorsOf(zuvo::i18n::currentLanguage()).decimal;
}

QChar ThousandSeparator()
{
    return separatorsOf(zuvo::i18n::currentLanguage()).thousand;
}

QChar DecimalSeparatorOf(const std::string& language)
{
    return separatorsOf(language).decimal;
}

// ---- printf family in the C locale --------------------------------------------------------------

namespace {

// A "C" locale object for the *_l functions: the user's LC_NUMERIC never reaches a file.
locale_t cLocale()
{
    // Made once per process and never freed. It is shared by every thread, and each thread
    // switches to it with uselocale only for the span of one format.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

std::string vformatC(const char* format, va_list args)
{
    // uselocale changes only the calling thread's locale, so the user's LC_NUMERIC stays in force
    // elsewhere; the previous locale is restored before returning.
    const locale_t previous = uselocale(cLocale());
    va_list copy;
    // The first vsnprintf consumes its list, so the measuring pass works on a copy and the writing
    // pass uses args.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // A failing format (negative count) or an empty result gives an empty string.
    if (needed > 0) {
        // One extra byte for the terminator vsnprintf writes; the resize after drops it.
        out.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(needed));
    }
    uselocale(previous);
    return out;
}

std::string snprintfC(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = vformatC(format, args);
    va_end(args);
    return out;
}

} // namespace

std::string cFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = vformatC(format, args);
    va_end(args);
    return out;
}

// Rounds the shortest decimal text that reads back as value, not the binary value, half away from
// zero. For example, 2.675 at 2 decimals reads "2.675", keeps digits "267", and the dropped '5'
// makes it "2.68". Negative decimals count as 0; NaN and infinities go to printf.
std::string fixedDecimals(double value, int decimals)
{
    decimals = std::max(decimals, 0);
    if (!std::isfinite(value))
        return snprintfC("%.*f", decimals, value);
    // The shortest fixed text that reads back as the same double: at most 309 integer digits, or a
    // point and 324 decimals.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const size_t point = text.find('.');
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // All kept digits with no point: the integer digits, then the first places decimals, padded
    // with zeros when the fraction is shorter (1.5 at 3 places gives "1500").
    std::string digits(text.substr(0, point));
    const size_t places = static_cast<size_t>(decimals);
    digits += fraction.substr(0, std::min(places, fraction.size()));
    digits.append(places - std::min(places, fraction.size()), '0');
    // A first dropped digit of 5 or more is a half or above: away from zero.
    if (fraction.size() > places && fraction[places] >= '5') {
        // Carries through trailing nines: 9.995 at 2 decimals has digits "999", which become "000"
        // and then take a leading '1' to give "1000", read as "10.00".
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    // The last places digits are decimals and the rest is the integer part; at 0 decimals no point
    // is written.
    std::string out = digits.substr(0, digits.size() - places);
    if (places > 0)
        out += '.' + digits.substr(digits.size() - places);
    // The minus is kept only if a nonzero digit survives, so -0.004 at 2 decimals gives "0.00".
    if (negative && digits.find_first_not_of('0') != std::string::npos)
        out.insert(out.begin(), '-');
    return out;
}

QString fixedDecimals(double value, int decimals, QChar separator)
{
    QString text = QString::fromLatin1(fixedDecimals(value, decimals));
    text.replace(QLatin1Char('.'), separator);
    return text;
}

// ---- Format -------------------------------------------------------------------------------------

namespace {

[[noreturn]] void badFormat(const QString& format)
{
    throw EConvertError("Format '" + format.toStdString() + "' invalid or incompatible with argument");
}

// Text arguments must be std::string (read as Latin-1) or QString; any other alternative throws
// through badFormat.
QString argText(const FormatArg& arg, const QString& format)
{
    if (const auto* s = std::get_if<std::string>(&arg))
        return QString::fromLatin1(*s);
    if (const auto* q = std::get_if<QString>(&arg))
        return *q;
    badFormat(format);
}

// A long long is accepted where a number is expected. argInteger accepts only long long, so a
// double given for %d throws.
double argNumber(const FormatArg& arg, const QString& format)
{
    if (const auto* d = std::get_if<double>(&arg))
        return *d;
    if (const auto* i = std::get_if<long long>(&arg))
        return static_cast<double>(*i);
    badFormat(format);
}

long long argInteger(const FormatArg& arg, const QString& format)
{
    if (const auto* i = std::get_if<long long>(&arg))
        return *i;
    badFormat(format);
}

QString withDecimalSeparator(const std::string& s)
{
    QString q = QString::fromLatin1(s);
    q.replace(QLatin1Char('.'), DecimalSeparator());
    return q;
}

std::string roundedDecimal(double value, int decimals);

// "%f" as the class library writes it: half away from zero (printf would round 3.25 to 3.2), and no
// "-" before a value that rounds to zero.
QString fixedText(double v, int decimals)
{
    return fixedDecimals(v, decimals, DecimalSeparator());
}

} // namespace

// Walks format once, copying text and replacing each % specification. A specification is an
// optional '-' for left alignment, a width, then '.' and a precision, each given as digits or as
// '*' taking the next argument as an integer, then the kind letter. Arguments are consumed in
// order; running out of them, an unknown kind or a '%' at the end throws. For example, "%-6.2f|"
// with 3.256 gives "3.26  |" where the separator is '.'.
QString Format(const QString& format, std::initializer_list<FormatArg> args)
{
    QString out;
    auto next = args.begin();
    const auto take = [&]() -> const FormatArg& {
        if (next == args.end())
            badFormat(format);
        return *next++;
    };
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= n)
            badFormat(format);
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        bool left = false;
        if (format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        // -1 means not given: a width of -1 never pads, and a precision of -1 leaves strings whole
        // and picks the kind's default digits.
        int width = -1, precision = -1;
        const auto readNumber = [&](int& target) {
            if (i < n && format[i] == QLatin1Char('*')) {
                target = static_cast<int>(argInteger(take(), format));
                ++i;
                return;
            }
            int v = -1;
            while (i < n && format[i].isDigit()) {
                // Values above 10000 throw, so v cannot overflow and no enormous padding is asked
                // for.
                v = (v < 0 ? 0 : v * 10) + format[i].digitValue();
                if (v > 10000)
                    badFormat(format);
                ++i;
            }
            target = v;
        };
        readNumber(width);
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            readNumber(precision);
            // A point with no digits after it means precision 0.
            if (precision < 0)
                precision = 0;
        }
        if (i >= n)
            badFormat(format);
        // Lowercased, so %D and %d are the same; kind 'e' still prints an uppercase 'E' below.
        const char kind = static_cast<char>(format[i].toLower().toLatin1());
        QString piece;
        switch (kind) {
        case 'd': {
            const long long v = argInteger(take(), format);
            // The magnitude is computed unsigned so the most negative long long has digits too.
            // Precision pads the digits with zeros after the sign: -5 with "%.3d" gives "-005".
            std::string digits = std::to_string(v < 0 ? -static_cast<unsigned long long>(v) : v);
            if (precision > 0 && static_cast<int>(digits.size()) < precision)
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            piece = QString::fromLatin1((v < 0 ? "-" : "") + digits);
            break;
        }
        case 'u': {
            const long long v = argInteger(take(), format);
            // Only the low 32 bits are printed, so -1 gives 4294967295.
            piece = QString::number(static_cast<unsigned long long>(v) & 0xFFFFFFFFULL);
            break;
        }
        case 'x': {
            const long long v = argInteger(take(), format);
            // Uppercase hexadecimal of the 64-bit pattern, zero-padded to the precision: 255 with
            // "%.4x" gives "00FF".
            piece = QString::number(static_cast<unsigned long long>(v), 16).toUpper();
            if (precision > 0 && piece.size() < precision)
                piece = QString(precision - piece.size(), QLatin1Char('0')) + piece;
            break;
        }
        case 's':
            piece = argText(take(), format);
            // For text, precision is a maximum length: "%.3s" of "abcdef" gives "abc".
            if (precision >= 0)
                piece.truncate(precision);
            break;
        case 'f':
        case 'e':
        case 'g':
        case 'n': {
            const double v = argNumber(take(), format);
            // Without a precision, %g keeps 15 significant digits and the others 2 decimals.
            const int digits = precision < 0 ? (kind == 'g' ? 15 : 2) : precision;
            if (kind == 'n') {
                // %n uses the system locale's separators, grouping included, not the current
                // language's.
                piece = QLocale::system().toString(v, 'f', digits);
            } else if (kind == 'f') {
                piece = fixedText(v, digits);
            } else {
                // %e and %g go through C-locale printf, then '.' is swapped for the language's
                // separator; only %f gets the half-away-from-zero rounding of fixedDecimals.
                const char spec[] = {'%', '.', '*', kind == 'e' ? 'E' : kind, 0};
                piece = withDecimalSeparator(snprintfC(spec, digits, v));
            }
            break;
        }
        default:
            badFormat(format);
        }
        // Width pads with spaces; a piece longer than the width is never cut.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}

std::string FormatLatin1(const std::string& format, std::initializer_list<FormatArg> args)
{
    // Characters of the result beyond Latin-1 become '?'.
    return toLatin1(Format(QString::fromLatin1(format), args));
}

// ---- FormatFloat --------------------------------------------------------------------------------

namespace {

struct FloatSection {
    QString prefix, suffix;
    int minInt = 0;         // "0" places before the point
    int minDec = 0;         // "0" places after the point
    int maxDec = 0;         // "0" and "#" places after the point
    // Set by a ',' anywhere before the number ends; groups the integer digits by three.
    bool thousands = false;
    bool exponent = false;
    bool expSign = false;   // "E+" prints "+" for positive exponents
    // Number of '0' after E+ or E-, used as the exponent's minimum width.
    int expDigits = 0;
};

// Reads the mask left to right. Literal text before the first place goes to prefix, and text after
// the number has ended goes to suffix. Before the point only '0' counts (minInt). After it, every
// place raises maxDec and each '0' raises minDec to that count, so "0.0##" gives minDec 1 and
// maxDec 3.
FloatSection parseSection(const QString& text)
{
    FloatSection s;
    bool inNumber = false, afterPoint = false, numberDone = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Quoted text is copied without its quotes, and an unclosed quote runs to the end of the
        // section. A quote met inside the number ends the number.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() : end;
            (inNumber || numberDone ? s.suffix : s.prefix) += text.mid(i + 1, stop - i - 1);
            if (inNumber)
                numberDone = true, inNumber = false;
            i = stop;
            continue;
        }
        if (!numberDone && (c == QLatin1Char('0') || c == QLatin1Char('#'))) {
            inNumber = true;
            if (afterPoint) {
                ++s.maxDec;
                if (c == QLatin1Char('0'))
                    s.minDec = s.maxDec;
            } else if (c == QLatin1Char('0')) {
                ++s.minInt;
            }
            continue;
        }
        if (!numberDone && c == QLatin1Char('.')) {
            inNumber = true;
            afterPoint = true;
            continue;
        }
        if (!numberDone && c == QLatin1Char(',')) {
            s.thousands = true;
            continue;
        }
        // E or e is an exponent only inside the number and only when followed by '+' or '-';
        // otherwise it ends the number as plain text.
        if (inNumber && (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < text.size()
            && (text[i + 1] == QLatin1Char('+') || text[i + 1] == QLatin1Char('-'))) {
            s.exponent = true;
            s.expSign = text[i + 1] == QLatin1Char('+');
            i += 2;
            while (i < text.size() && text[i] == QLatin1Char('0'))
                ++s.expDigits, ++i;
            // Steps back one so the loop's ++i lands on the first character after the exponent's
            // zeros.
            --i;
            numberDone = true;
            inNumber = false;
            continue;
        }
        // Any other character ends the number: " kg" in "0.0 kg" becomes the suffix.
        if (inNumber) {
            numberDone = true;
            inNumber = false;
        }
        (numberDone ? s.suffix : s.prefix) += c;
    }
    return s;
}

// The magnitude rounded at the given number of decimals: its integer digits followed by the decimals,
// no point.
std::string roundedDecimal(double value, int decimals)
{
    // The sign is dropped and left to the caller. For example, 3.14159 at 2 decimals gives "3.14",
    // then "314".
    std::string digits = fixedDecimals(std::fabs(value), decimals);
    if (decimals > 0)
        digits.erase(digits.size() - static_cast<size_t>(decimals) - 1, 1);
    return digits;
}

// Renders a magnitude through one section; FormatFloat decides the sign.
QString formatSection(const FloatSection& s, double value)
{
    QString number;
    if (s.exponent) {
        const int decimals = s.maxDec;
        // exp is chosen so the mantissa has max(minInt,1) integer digits. For example, 12345 under
        // "0.00E+00" gives exp 4 and mantissa 1.2345, so digits "123" and the text "1.23E+04".
        int exp = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
        exp -= std::max(s.minInt, 1) - 1;
        double mant = std::fabs(value) / std::pow(10.0, exp);
        std::string digits = roundedDecimal(mant, decimals);
        // Rounding can carry into one more integer digit, so the exponent is raised and the
        // mantissa rounded again. For example, 9.996 under "0.00E+00" first gives "1000", then
        // becomes "1.00E+01".
        if (static_cast<int>(digits.size()) - decimals > std::max(s.minInt, 1)) {
            ++exp;
            mant /= 10;
            digits = roundedDecimal(mant, decimals);
        }
        QString intPart = QString::fromLatin1(digits.substr(0, digits.size() - static_cast<size_t>(decimals)));
        QString decPart = QString::fromLatin1(digits.substr(digits.size() - static_cast<size_t>(decimals)));
        while (decPart.size() > s.minDec && decPart.endsWith(QLatin1Char('0')))
            decPart.chop(1);
        number = intPart + (decPart.isEmpty() ? QString() : DecimalSeparator() + decPart);
        QString e = QString::number(std::abs(exp)).rightJustified(s.expDigits, QLatin1Char('0'));
        // The exponent gets '-' whenever it is negative, and '+' only for E+.
        number += QLatin1Char('E') + QString(exp < 0 ? QStringLiteral("-") : (s.expSign ? QStringLiteral("+") : QString())) + e;
    } else {
        const std::string digits = roundedDecimal(value, s.maxDec);
        QString intPart = QString::fromLatin1(digits.substr(0, digits.size() - static_cast<size_t>(s.maxDec)));
        QString decPart = QString::fromLatin1(digits.substr(digits.size() - static_cast<size_t>(s.maxDec)));
        // Leading zeros are dropped, then restored only up to minInt: 0.5 shows as ".5" under
        // "#.##" and as "0.5" under "0.##".
        while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
            intPart.remove(0, 1);
        if (intPart == QLatin1String("0") && s.minInt == 0)
            intPart.clear();
        if (intPart.size() < s.minInt)
            intPart = QString(s.minInt - intPart.size(), QLatin1Char('0')) + intPart;
        // For example, 1234.5 under "#,##0.00" gives integer part "1,234" and the text "1,234.50".
        if (s.thousands)
            for (qsizetype p = intPart.size() - 3; p > 0; p -= 3)
                intPart.insert(p, ThousandSeparator());
        while (decPart.size() > s.minDec && decPart.endsWith(QLatin1Char('0')))
            decPart.chop(1);
        number = intPart + (decPart.isEmpty() ? QString() : DecimalSeparator() + decPart);
        // A value that rounds to nothing under a mask without '0' places still shows "0".
        if (number.isEmpty())
            number = QStringLiteral("0");
    }
    return s.prefix + number + s.suffix;
}

// True when value rounds to zero at decimals: 0.004 at 2 decimals is zero, 0.005 is not.
bool isZeroAt(double value, int decimals)
{
    const std::string digits = roundedDecimal(value, decimals);
    return digits.find_first_not_of('0') == std::string::npos;
}

} // namespace

// The mask holds up to three ';' sections: positive, negative and zero. NaN and infinities print
// as fixed words whatever the mask.
QString FormatFloat(const QString& format, double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QStringList sections;
    {
        QString current;
        QChar quote;
        // Splits on ';' outside quotes; the quote characters stay in the section text for
        // parseSection.
        for (const QChar c : format) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char(';')) {
                sections.append(current);
                current.clear();
                continue;
            }
            current += c;
        }
        sections.append(current);
    }
    // An empty mask prints up to 15 significant digits with the language's separator.
    if (format.isEmpty())
        return QString::number(value, 'g', 15).replace(QLatin1Char('.'), DecimalSeparator());

    const FloatSection positive = parseSection(sections[0]);
    // The zero section wins when the value rounds to zero at the positive section's decimals (15
    // with an exponent), before the sign is looked at. Under "0.00;(0.00);zero", -0.004 shows as
    // "zero".
    if (isZeroAt(value, positive.exponent ? 15 : positive.maxDec) && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(parseSection(sections[2]), 0.0);
    // The negative section gets the magnitude, so its own text supplies any sign: -3 under
    // "0.00;(0.00)" gives "(3.00)". Without a negative section, '-' goes before the positive
    // rendering. A negative value that rounds to zero falls through and shows without '-'.
    if (value < 0 && !isZeroAt(value, positive.maxDec)) {
        if (sections.size() >= 2 && !sections[1].isEmpty())
            return formatSection(parseSection(sections[1]), -value);
        return QLatin1Char('-') + formatSection(positive, -value);
    }
    return formatSection(positive, std::fabs(value));
}

// ---- numbers from text --------------------------------------------------------------------------

bool TryStrToInt(const QString& text, int& value)
{
    // The text is trimmed first. A "$", "0x" or "0X" prefix reads hex, otherwise decimal with an
    // optional sign. A value outside int32 fails, so "$FFFFFFFF" is rejected, and on failure value
    // is left untouched.
    const QString t = text.trimmed();
    bool ok = false;
    long long v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(const QString& text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError("'" + text.toStdString() + "' is not a valid integer value");
    return v;
}

int StrToInt(const std::string& text)
{
    // Plain digits are parsed directly; anything else (sign, spaces, hex, ten digits) goes through
    // the QString parse.
    const int plain = PlainDigitsToInt(text);
    return plain >= 0 ? plain : StrToInt(QString::fromLatin1(text));
}

int PlainDigitsToInt(std::string_view text)
{
    // Nine digits at most, so value * 10 never overflows: 999999999 fits in int. Returns -1 for
    // empty text or any non-digit; a successful parse is never negative.
    if (text.empty() || text.size() > 9)
        return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

int StrToIntDef(const QString& text, int fallback)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : fallback;
}

bool TryStrToFloat(const QString& text, double& value)
{
    QString t = text.trimmed();
    // The language's decimal separator becomes '.' before a C-locale parse: where the separator is
    // ',', "1,5" reads as 1.5.
    t.replace(DecimalSeparator(), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString& text)
{
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw EConvertError("'" + text.toStdString() + "' is not a valid floating point value");
    return v;
}

// ---- Trim ---------------------------------------------------------------------------------------

namespace {
// Bytes up to space count as blank, control characters included. The cast to unsigned keeps
// Latin-1 bytes from 0x80 up.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}

std::string TrimLeft(const std::string& text)
{
    size_t b = 0;
    while (b < text.size() && isBlank(text[b]))
        ++b;
    return text.substr(b);
}

std::string TrimRight(const std::string& text)
{
    size_t e = text.size();
    while (e > 0 && isBlank(text[e - 1]))
        --e;
    return text.substr(0, e);
}

std::string Trim(const std::string& text)
{
    return TrimRight(TrimLeft(text));
}

// The same blank rule, applied to UTF-16 units.
QString Trim(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= ' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= ' ')
        --e;
    return text.mid(b, e - b);
}

// Only ASCII A-Z change; accented letters stay as they are.
QString LowerCase(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

// Compares case-insensitively in ASCII and returns the difference of the first differing
// uppercased units. When one text is a prefix of the other, the shorter sorts first.
int CompareText(const QString& a, const QString& b)
{
    const auto upper = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 'a' && u <= 'z' ? char16_t(u - ('a' - 'A')) : u;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(upper(a[i])) - int(upper(b[i]));
        if (d != 0)
            return d;
    }
    return int(a.size() - b.size());
}

// ---- Latin-1 ------------------------------------------------------------------------------------

std::string toLatin1(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one "?" for one character
        // Any unit above 0xFF becomes '?', a lone surrogate included.
        out += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
    }
    return out;
}

QString fromLatin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string latin1ToUtf8(const std::string& text)
{
    // Each byte is read as one Latin-1 character, then toStdString writes the text out as UTF-8.
    return fromLatin1(text).toStdString();
}

std::string utf8ToLatin1(const std::string& text)
{
    // Characters outside Latin-1 become '?' through toLatin1.
    return toLatin1(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

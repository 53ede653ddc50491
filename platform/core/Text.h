#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// The class library's text helpers, as the system's code uses them.

// One argument of Format: an integer, a floating-point number or a text (Latin-1 or QString).
using FormatArg = std::variant<long long, double, std::string, QString>;

// The class library's Format: "%d" signed decimal, "%u", "%x", "%s", "%e", "%g", "%n",
// "%f" ("%f" without precision prints two decimals), widths, "-" for left alignment, "%%". The
// decimal separator is the interface language's (DecimalSeparator). Throws EConvertError when an argument is missing or of another kind.
QString Format(const QString& format, std::initializer_list<FormatArg> args);
std::string FormatLatin1(const std::string& format, std::initializer_list<FormatArg> args);

// The class library's FormatFloat: "0" and "#" digit places, "." decimal point, "," thousands,
// "E+00" exponents, quoted literals, ";" sections for positive, negative and zero. Rounds half away
// from zero and uses the interface language's decimal and thousands separators.
QString FormatFloat(const QString& format, double value);

// The decimal and thousands separators of the language the program speaks (zuvo::i18n::useLanguage),
// whatever the system's locale: a Spanish screen writes "48,39" under LANG=C as a Spanish report does.
QChar DecimalSeparator();
QChar ThousandSeparator();
// The decimal separator of a language given by its code ("en", "es"): a text printed in that language
// (the report) uses it whatever the user's locale.
QChar DecimalSeparatorOf(const std::string& language);

// Whole decimal number with optional sign and surrounding blanks; "$" hex too. Throws EConvertError
// "'x' is not a valid integer value".
int StrToInt(const QString& text);
int StrToIntDef(const QString& text, int fallback);
bool TryStrToInt(const QString& text, int& value);
int StrToInt(const std::string& text);
// Plain decimal digits as the program writes numbers (one to nine, no sign or blanks), read without
// the detour through QString; -1 for anything else, which StrToInt reads.
int PlainDigitsToInt(std::string_view text);

// A number with "." or the interface language's decimal separator. Throws EConvertError.
double StrToFloat(const QString& text);
bool TryStrToFloat(const QString& text, double& value);

// Removes leading and trailing characters up to and including the blank (control characters too).
std::string Trim(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);
QString Trim(const QString& text);

// The class library's LowerCase and CompareText: only the letters A to Z change case; CompareText
// folds them to capitals and compares the other characters by code (negative: a before b).
QString LowerCase(const QString& text);
int CompareText(const QString& a, const QString& b);

// Single-byte texts of the core are Latin-1. Characters above U+00FF become "?".
std::string toLatin1(const QString& text);
QString fromLatin1(const std::string& text);
std::string latin1ToUtf8(const std::string& text);
std::string utf8ToLatin1(const std::string& text);

// The standard library's printf family in the "C" locale, whatever the user's locale ("." decimal
// point, ties to even as glibc rounds).
std::string cFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The number with that many decimals, "." as the point and a "-" only before a result other than
// zero, rounded half away from zero: the one rounding of every figure the program shows or prints. A
// double stands for the shortest decimal that reads back to it, the number as computed or typed:
// 0.265 (held as 0.26500000000000001332...) and 2.675 (held as 2.67499999999999982236...) are halves
// and give 0.27 and 2.68, as 0.125 gives 0.13. Those digits are rounded as digits, with no arithmetic
// that could move a half. Not finite: "nan", "inf" or "-inf".
std::string fixedDecimals(double value, int decimals);
// The same with the separator given in place of the point.
QString fixedDecimals(double value, int decimals, QChar separator);

#pragma once

#include <QDateTime>
#include <QString>
#include <string>

// Days since 1899-12-30 with the time of day as the fraction.
using TDateTime = double;

// Encoding validates and throws EConvertError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);

// A number read from a file as a date and time: false, leaving result alone, for one outside the
// years 1 to 9999 (or not a number), which no decoding below accepts.
bool TryFloatToDateTime(double value, TDateTime& result);

// Decoding rounds the time of day to whole milliseconds first: truncating the double would read
// 14:30 as 14:29:59.999. A value outside the years 1 to 9999 throws EConvertError.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond);

// The time of day as whole minutes (0..1439), after millisecond rounding.
int MinuteOfDay(TDateTime value);
// Whole milliseconds of the time of day (0..86 399 999).
int MillisecondOfDay(TDateTime value);
// The date part (whole days); DateOf(x) + TimeOf(x) == x for non-negative x.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Local date and time, with milliseconds.
TDateTime Now();
TDateTime Date();

// The date and the time of day as the value reads them, tied to no time zone: a clock reading in
// any zone, including one that local time skips or repeats.
QDate ToQDate(TDateTime value);
QTime ToQTime(TDateTime value);
// As local time: a reading that local time skips gives an invalid QDateTime, so format a reading
// through ToQDate/ToQTime. FromQDateTime takes an instant (a file time, the clock) to local time; a
// reading held in universal time, as the pickers hold theirs, is read from its date() and time().
QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDateTime(const QDateTime& value);

// The class library's pattern formatting: "yyyy"/"yy" year, "mm"/"m" month (minutes right after an
// hour), "dd"/"d" day, "ddddd" the date in the user's short date format, "hh"/"h" hour, "nn"/"n"
// minute, "ss"/"s" second, "zzz"/"z" millisecond, "/" and ":" the user's date and time separators,
// text in quotes literal, patterns case-insensitive.
std::string FormatDateTime(const std::string& pattern, TDateTime value);
QString FormatDateTimeQ(const QString& pattern, TDateTime value);

// The user's formats and separators, from the system locale. A two-digit year is widened to four
// digits; a C or POSIX locale gives "dd/MM/yyyy". Returned as Qt patterns.
QString ShortDateFormat();
QString LongDateFormat();
QString ShortTimeFormat();
QChar DateSeparator();
QChar TimeSeparator();

// Date text in the user's short date format and back; StrToDate throws EConvertError.
QString DateToStr(TDateTime value);
TDateTime StrToDate(const QString& text);
bool TryStrToDate(const QString& text, TDateTime& result);

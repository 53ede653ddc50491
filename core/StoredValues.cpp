#include "core/StoredValues.h"

#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"

#include <QDate>
#include <QRegularExpression>

#include <cstdio>

namespace stored {

namespace {

const char* const GenderWords[] = {"N/C", "Femenino", "Masculino"};

// A date text in parts: three runs of digits with one or two other characters between them, and at
// most a point after the last.
struct DateParts {
    int first = 0, second = 0, third = 0;
    int firstDigits = 0, thirdDigits = 0;
};

bool dateParts(const std::string& text, DateParts& parts)
{
    size_t i = 0;
    const size_t n = text.size();
    const auto blank = [&](size_t at) { return at < n && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')); };
    const auto digit = [&](size_t at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
    const auto number = [&](int maxDigits, int& value, int& digits) {
        value = 0;
        digits = 0;
        while (digit(i) && digits < maxDigits) {
            value = value * 10 + (text[i++] - '0');
            ++digits;
        }
        return digits > 0 && !digit(i);
    };
    const auto separator = [&] {
        int count = 0;
        while (i < n && !digit(i) && count < 2) {
            ++i;
            ++count;
        }
        return count > 0;
    };
    while (blank(i))
        ++i;
    int secondDigits = 0;
    if (!number(4, parts.first, parts.firstDigits) || !separator() || !number(2, parts.second, secondDigits)
        || !separator() || !number(4, parts.third, parts.thirdDigits))
        return false;
    if (i < n && text[i] == '.')
        ++i;
    while (blank(i))
        ++i;
    return i == n;
}

// The year of a short date's last part: a two-digit year is the latest such year not after today's.
int fullYear(int year, int digits)
{
    if (digits != 2)
        return year;
    const int thisYear = QDate::currentDate().year();
    year += thisYear / 100 * 100;
    return year > thisYear ? year - 100 : year;
}

// A short date day first, month first, or both (neither: no date, or not a short date).
struct ShortDateReadings {
    TDateTime dayFirst = 0, monthFirst = 0;
    bool asDayFirst = false, asMonthFirst = false;
};

bool shortDateReadings(const DateParts& p, ShortDateReadings& out)
{
    if (p.firstDigits > 2 || (p.thirdDigits != 2 && p.thirdDigits != 4))
        return false;
    const int year = fullYear(p.third, p.thirdDigits);
    out.asDayFirst = TryEncodeDate(year, p.second, p.first, out.dayFirst);
    out.asMonthFirst = TryEncodeDate(year, p.first, p.second, out.monthFirst);
    return true;
}

} // namespace

std::string dateText(TDateTime date)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
    return text;
}

TDateTime studyDate(const std::string& studyDateTime)
{
    int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
    std::sscanf(studyDateTime.c_str(), "%4d%2d%2d%2d%2d%2d", &year, &month, &day, &hours, &minutes, &seconds);
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError(
            qtr("La fecha del estudio no es válida: \"%1\".").arg(fromLatin1(studyDateTime)).toStdString());
    return date;
}

void DateOrderEvidence::add(const std::string& storedDate)
{
    DateParts parts;
    ShortDateReadings readings;
    if (!dateParts(storedDate, parts) || !shortDateReadings(parts, readings))
        return;
    if (readings.asDayFirst && !readings.asMonthFirst)
        m_dayFirst = true;
    else if (readings.asMonthFirst && !readings.asDayFirst)
        m_monthFirst = true;
}

DateOrder DateOrderEvidence::order() const
{
    if (m_dayFirst == m_monthFirst)
        return DateOrder::Unproven;
    return m_dayFirst ? DateOrder::DayFirst : DateOrder::MonthFirst;
}

bool readBirthDate(const std::string& text, TDateTime& date, DateOrder order)
{
    DateParts parts;
    if (!dateParts(text, parts))
        return false;
    if (parts.firstDigits == 4)
        return parts.thirdDigits <= 2 && TryEncodeDate(parts.first, parts.second, parts.third, date);
    ShortDateReadings readings;
    if (!shortDateReadings(parts, readings))
        return false;
    // One date either way ("3/3/1975") needs no proof; two need the folder's.
    const bool same = readings.asDayFirst && readings.asMonthFirst && readings.dayFirst == readings.monthFirst;
    if (readings.asDayFirst && (!readings.asMonthFirst || same || order == DateOrder::DayFirst)) {
        date = readings.dayFirst;
        return true;
    }
    if (readings.asMonthFirst && (!readings.asDayFirst || order == DateOrder::MonthFirst)) {
        date = readings.monthFirst;
        return true;
    }
    return false;
}

std::string timeText(TDateTime timeOfDay)
{
    const int minute = MinuteOfDay(timeOfDay);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
    return text;
}

std::optional<int> minuteOfTime(const std::string& text)
{
    int hour = -1, minute = -1;
    char separator = 0, rest = 0;
    if (std::sscanf(text.c_str(), "%2d%c%2d%c", &hour, &separator, &minute, &rest) != 3 || hour < 0 || hour > 23
        || minute < 0 || minute > 59 || (separator >= '0' && separator <= '9'))
        return std::nullopt;
    return hour * 60 + minute;
}

std::string colonTime(const std::string& text)
{
    const std::optional<int> minute = minuteOfTime(text);
    if (!minute)
        return text;
    char colon[8];
    std::snprintf(colon, sizeof colon, "%02d:%02d", *minute / 60, *minute % 60);
    return colon;
}

std::string genderCode(const QString& shown)
{
    const QString text = shown.trimmed();
    if (text.isEmpty())
        return {};
    for (const char* word : GenderWords)
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return word;
    // The translations of every language the program has, the interface's own first.
    for (const char* word : GenderWords)
        if (text.compare(QString::fromUtf8(_(word)), Qt::CaseInsensitive) == 0)
            return word;
    const zuvo::i18n::Scope restore;
    for (const QString& language : zuvo::i18n::availableLanguages()) {
        zuvo::i18n::useLanguage(language.toStdString());
        for (const char* word : GenderWords)
            if (text.compare(QString::fromUtf8(_(word)), Qt::CaseInsensitive) == 0)
                return word;
    }
    return text.toLatin1().toStdString();
}

QString genderText(const std::string& stored)
{
    const std::string code = genderCode(fromLatin1(stored));
    for (const char* word : GenderWords)
        if (code == word)
            return QString::fromUtf8(_(word));
    return fromLatin1(stored);
}

std::optional<std::string> decimalCode(const QString& shown)
{
    static const QRegularExpression figure(QStringLiteral("^\\s*([0-9]*)[.,]?([0-9]*)\\s*$"));
    const QRegularExpressionMatch m = figure.match(shown);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return std::nullopt;
    const QString text = shown.trimmed();
    QString code = m.captured(1);
    if (text.size() > code.size())
        code += QLatin1Char('.') + m.captured(2);
    return code.toStdString();
}

QString decimalText(const std::string& stored, QChar separator)
{
    const std::optional<std::string> code = decimalCode(fromLatin1(stored));
    if (!code)
        return fromLatin1(stored);
    return QString::fromStdString(*code).replace(QLatin1Char('.'), separator);
}

} // namespace stored

#include "core/StoredValues.h"

#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"

#include <QLocale>
#include <QRegularExpression>

#include <cstdio>

namespace stored {

namespace {

const char* const GenderWords[] = {"N/C", "Femenino", "Masculino"};

// Whether the user's short date format puts the month before the day.
bool monthFirst()
{
    const QString format = ShortDateFormat().toLower();
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    const qsizetype month = format.indexOf(QLatin1Char('m'));
    return month >= 0 && day >= 0 && month < day;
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

bool readBirthDate(const std::string& text, TDateTime& date)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,4})\\D{1,2}(\\d{1,2})\\D{1,2}(\\d{1,4})\\.?\\s*$"));
    const QRegularExpressionMatch m = form.match(fromLatin1(text));
    if (!m.hasMatch())
        return false;
    const int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
    if (m.captured(1).size() == 4)
        return m.captured(3).size() <= 2 && TryEncodeDate(a, b, c, date);
    if (m.captured(1).size() > 2 || (m.captured(3).size() != 2 && m.captured(3).size() != 4))
        return false;
    int year = c;
    if (m.captured(3).size() == 2) {
        const int thisYear = QDate::currentDate().year();
        year += thisYear / 100 * 100;
        if (year > thisYear)
            year -= 100;
    }
    // The user's order first: a folder read where it was written reads as it was meant.
    const bool userMonthFirst = monthFirst();
    const int firstDay = userMonthFirst ? b : a, firstMonth = userMonthFirst ? a : b;
    TDateTime result = 0;
    if (TryEncodeDate(year, firstMonth, firstDay, result) || TryEncodeDate(year, firstDay, firstMonth, result)) {
        date = result;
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

std::string colonTime(const std::string& text)
{
    int hour = -1, minute = -1;
    char separator = 0, rest = 0;
    if (std::sscanf(text.c_str(), "%2d%c%2d%c", &hour, &separator, &minute, &rest) != 3 || hour < 0 || hour > 23
        || minute < 0 || minute > 59 || (separator >= '0' && separator <= '9'))
        return text;
    char colon[8];
    std::snprintf(colon, sizeof colon, "%02d:%02d", hour, minute);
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

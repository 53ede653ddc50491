#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <optional>
#include <string>

// The forms in which the data folder keeps dates, times of day and coded choices: one form whatever
// the user's locale and language, so that a folder reads the same under every locale. Earlier
// versions wrote these as the user's texts; the readers below take those too.
namespace stored {

// "yyyy/mm/dd", as the study file keeps the readings' dates.
std::string dateText(TDateTime date);

// The date of a study's date-time "yyyymmddhhnnss" (read as "%4d%2d%2d%2d%2d%2d"; its time is not
// looked at). Throws EConvertError quoting the text when it is no date: a study whose date does not
// decode cannot be shown, nor so brought in.
TDateTime studyDate(const std::string& studyDateTime);

// Which comes first, day or month, in the short dates an earlier version wrote in the user's short
// date format. The locale the program runs in now tells nothing of the one that wrote them.
enum class DateOrder { Unproven, DayFirst, MonthFirst };

// What a folder's old dates prove of the order they were written in: a first number above 12 can
// only be a day ("25/12/1975"), a second one only a day after the month ("12/25/1975"). Unproven
// while none proves it, and when some prove each order (a folder written under two locales).
class DateOrderEvidence {
public:
    void add(const std::string& storedDate);
    DateOrder order() const;
    // Both orders seen: nothing more can prove one.
    bool settled() const { return m_dayFirst && m_monthFirst; }

private:
    bool m_dayFirst = false;
    bool m_monthFirst = false;
};

// A birth date as stored: "yyyy/mm/dd", or a short date an earlier version wrote under any
// separator, whose day and month are read in the order given when either order makes a date;
// Unproven leaves such a text no date, to be shown and kept as it stands. A two-digit year is the
// latest such year not after today's: nobody is born in the future. False, leaving date alone, for
// any other text.
bool readBirthDate(const std::string& text, TDateTime& date, DateOrder order);

// "HH:nn" with a colon, as every reader of the protocol expects it.
std::string timeText(TDateTime timeOfDay);

// A protocol time as stored: hours (0 to 23) and minutes (0 to 59) joined by any one character that
// is no digit (an earlier version wrote the user's time separator, "22.30"), as a minute of the day;
// none for any other text.
std::optional<int> minuteOfTime(const std::string& text);
// Such a time in the colon form; a text that is no time of day is kept as it is.
std::string colonTime(const std::string& text);

// The patient's sex: the system's own words "N/C", "Femenino" and "Masculino" are stored, whatever
// the interface language. codeOfGender takes the word or its translation into any language the
// program has (an earlier version stored the translation) to the stored word; any other text, typed
// by the user, is kept as it is (Latin-1). genderText shows a stored word, or an earlier version's
// translation of it, in the interface language, and any other stored text as it is.
std::string genderCode(const QString& shown);
QString genderText(const std::string& stored);

// A patient's weight or height: its digits with "." as the decimal point. decimalCode takes a figure
// as the user typed it or an earlier version stored it (digits with at most one "," or "." between
// them, under any locale) to that form, and answers none for any other text. decimalText shows a
// stored figure with the given decimal separator, and any other stored text as it is.
std::optional<std::string> decimalCode(const QString& shown);
QString decimalText(const std::string& stored, QChar separator);

} // namespace stored

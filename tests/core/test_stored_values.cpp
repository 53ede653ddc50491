// Dates, times and coded choices as the data folder keeps them, and the texts earlier versions
// wrote there under each user's locale and language.
#include "core/StoredValues.h"
#include "platform/core/I18n.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using stored::DateOrder;

struct BirthDateCase {
    const char* text;
    int year, month, day; // 0: no date
};

void expectBirthDates(DateOrder order, std::initializer_list<BirthDateCase> cases)
{
    for (const BirthDateCase& c : cases) {
        TDateTime date = -1;
        const bool read = stored::readBirthDate(c.text, date, order);
        EXPECT_EQ(read, c.year != 0) << c.text << " order " << static_cast<int>(order);
        if (c.year != 0 && read)
            EXPECT_EQ(date, EncodeDate(c.year, c.month, c.day)) << c.text;
        else
            EXPECT_EQ(date, -1) << c.text;
    }
}

// What every order reads alike: the stored form, old texts only one order makes a date of, the
// same day and month, and what is no date.
const std::initializer_list<BirthDateCase> AnyOrder = {
    {"1975/12/25", 1975, 12, 25},
    {"25/12/1975", 1975, 12, 25}, // es_ES
    {"12/25/1975", 1975, 12, 25}, // en_US
    {"25.12.1975", 1975, 12, 25}, // de_DE, da_DK
    {"1975-12-25", 1975, 12, 25},
    {"25/12/75", 1975, 12, 25},   // a two-digit year is a past year, never 2075
    {"3/3/1975", 1975, 3, 3},
    {"", 0, 0, 0},
    {"no es fecha", 0, 0, 0},
    {"31/31/1975", 0, 0, 0},
    {"1975/13/01", 0, 0, 0},
    {"25/12/1975 10:00", 0, 0, 0},
};

void expectBirthDatesInEveryOrder()
{
    for (const DateOrder order : {DateOrder::Unproven, DateOrder::DayFirst, DateOrder::MonthFirst})
        expectBirthDates(order, AnyOrder);
    // Either order makes a date: only what the folder proves decides, and nothing is guessed.
    expectBirthDates(DateOrder::DayFirst, {{"7/3/1975", 1975, 3, 7}, {"7.3.75", 1975, 3, 7}, {"7/3/05", 2005, 3, 7}});
    expectBirthDates(DateOrder::MonthFirst, {{"7/3/1975", 1975, 7, 3}, {"7/3/75", 1975, 7, 3}});
    expectBirthDates(DateOrder::Unproven, {{"7/3/1975", 0, 0, 0}, {"7.3.75", 0, 0, 0}});
}

} // namespace

TEST(StoredValues, DatesAndTimesHaveOneForm)
{
    EXPECT_EQ(stored::dateText(EncodeDate(1975, 12, 25)), "1975/12/25");
    EXPECT_EQ(stored::dateText(EncodeDate(2005, 3, 7)), "2005/03/07");
    EXPECT_EQ(stored::timeText(EncodeTime(22, 30, 0, 0)), "22:30");
    // A time a hair below the minute is that minute.
    EXPECT_EQ(stored::timeText(EncodeTime(7, 5, 0, 0) - 1e-10), "07:05");
}

// Under every locale alike: the locale the program runs in now says nothing of the one that wrote them.
TEST(StoredValues, OldBirthDatesReadInTheOrderTheFolderProvesUnderAnyLocale)
{
    if (!zuvo::test::inClinicLocalesChild())
        return;
    expectBirthDatesInEveryOrder();
}

TEST(StoredValues, AFoldersOldDatesProveTheOrderTheyWereWrittenIn)
{
    struct Case {
        std::vector<const char*> dates;
        DateOrder order;
    };
    const Case cases[] = {
        {{}, DateOrder::Unproven},
        {{"7/3/1975", "3/3/1960", "1980/12/25", "", "no es fecha"}, DateOrder::Unproven},
        {{"7/3/1975", "25/12/1975"}, DateOrder::DayFirst},
        {{"13.1.60", "7.3.75"}, DateOrder::DayFirst},
        {{"12/25/1975", "7/3/1975"}, DateOrder::MonthFirst},
        // Written under two locales: nothing is proven.
        {{"25/12/1975", "12/25/1975"}, DateOrder::Unproven},
        // Only a date counts: "31/31/1975" and "13/13/1975" are none.
        {{"31/31/1975", "13/13/1975", "32/1/1975"}, DateOrder::Unproven},
    };
    for (const Case& c : cases) {
        stored::DateOrderEvidence evidence;
        for (const char* date : c.dates)
            evidence.add(date);
        EXPECT_EQ(evidence.order(), c.order) << (c.dates.empty() ? "" : c.dates.front());
    }
}

TEST(StoredValues, SexIsStoredAsTheSystemsWordAndReadFromAnyLanguage)
{
    zuvo::i18n::initialize(zuvo::test::localeDir());
    zuvo::i18n::useLanguage("it");
    // What the interface shows, in any language the program has, is stored as the Spanish word.
    for (const auto& [shown, code] : {std::pair{"Masculino", "Masculino"}, {"Male", "Masculino"},
                                      {"Maschile", "Masculino"}, {"female", "Femenino"}, {"Feminino", "Femenino"},
                                      {"N/A", "N/C"}, {"N/D", "N/C"}, {" Femminile ", "Femenino"}})
        EXPECT_EQ(stored::genderCode(QString::fromUtf8(shown)), code) << shown;
    // Anything else the user typed stays as typed.
    EXPECT_EQ(stored::genderCode(QStringLiteral("X")), "X");
    EXPECT_EQ(zuvo::i18n::currentLanguage(), "it");

    EXPECT_EQ(stored::genderText("Masculino"), QStringLiteral("Maschile"));
    EXPECT_EQ(stored::genderText("Female"), QStringLiteral("Femminile"));
    EXPECT_EQ(stored::genderText("X"), QStringLiteral("X"));
    zuvo::i18n::useLanguage("en");
    EXPECT_EQ(stored::genderText("Femenino"), QStringLiteral("Female"));
}

TEST(StoredValues, WeightsAndHeightsHaveOneFormAndReadEveryOldOne)
{
    struct Case {
        const char* text;
        const char* code; // null: no figure, kept as it is
        const char* shownWithComma;
    };
    const Case cases[] = {
        {"1.70", "1.70", "1,70"}, {"1,70", "1.70", "1,70"}, {"68", "68", "68"}, {" 68,5 ", "68.5", "68,5"},
        {"1.", "1.", "1,"},       {",5", ".5", ",5"},       {"", nullptr, ""},   {",", nullptr, ","},
        {"1,7,2", nullptr, "1,7,2"}, {"1.234,5", nullptr, "1.234,5"}, {"1e5", nullptr, "1e5"},
        {"-3", nullptr, "-3"},    {"setenta", nullptr, "setenta"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> code = stored::decimalCode(QString::fromLatin1(c.text));
        EXPECT_EQ(code.has_value(), c.code != nullptr) << c.text;
        if (code && c.code)
            EXPECT_EQ(*code, c.code) << c.text;
        EXPECT_EQ(stored::decimalText(c.text, QLatin1Char(',')), QString::fromLatin1(c.shownWithComma)) << c.text;
    }
    EXPECT_EQ(stored::decimalText("1,70", QLatin1Char('.')), "1.70");
}

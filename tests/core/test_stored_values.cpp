// Dates, times and coded choices as the data folder keeps them, and the texts earlier versions
// wrote there under each user's locale and language.
#include "core/StoredValues.h"
#include "platform/core/I18n.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

struct BirthDateCase {
    const char* text;
    int year, month, day; // 0: no date
};

// The user's order first, then the other one: a day above 12 tells which was meant.
void expectBirthDates(std::initializer_list<BirthDateCase> cases)
{
    for (const BirthDateCase& c : cases) {
        TDateTime date = -1;
        const bool read = stored::readBirthDate(c.text, date);
        EXPECT_EQ(read, c.year != 0) << c.text;
        if (c.year != 0 && read)
            EXPECT_EQ(date, EncodeDate(c.year, c.month, c.day)) << c.text;
        else
            EXPECT_EQ(date, -1) << c.text;
    }
}

// What every locale reads alike: the stored form, unambiguous old texts, and what is no date.
const std::initializer_list<BirthDateCase> AnyLocale = {
    {"1975/12/25", 1975, 12, 25},
    {"25/12/1975", 1975, 12, 25}, // es_ES
    {"12/25/1975", 1975, 12, 25}, // en_US
    {"25.12.1975", 1975, 12, 25}, // de_DE, da_DK
    {"1975-12-25", 1975, 12, 25},
    {"25/12/75", 1975, 12, 25},   // a two-digit year is a past year, never 2075
    {"", 0, 0, 0},
    {"no es fecha", 0, 0, 0},
    {"31/31/1975", 0, 0, 0},
    {"1975/13/01", 0, 0, 0},
    {"25/12/1975 10:00", 0, 0, 0},
};

} // namespace

TEST(StoredValues, DatesAndTimesHaveOneForm)
{
    EXPECT_EQ(stored::dateText(EncodeDate(1975, 12, 25)), "1975/12/25");
    EXPECT_EQ(stored::dateText(EncodeDate(2005, 3, 7)), "2005/03/07");
    EXPECT_EQ(stored::timeText(EncodeTime(22, 30, 0, 0)), "22:30");
    // A time a hair below the minute is that minute.
    EXPECT_EQ(stored::timeText(EncodeTime(7, 5, 0, 0) - 1e-10), "07:05");
}

TEST(StoredValues, BirthDatesOfEveryFormReadUnderDayFirstLocales)
{
    expectBirthDates(AnyLocale);
    // Day first, as the user reads it; a two-digit year this century when that is not yet to come.
    expectBirthDates({{"7/3/1975", 1975, 3, 7}, {"7/3/75", 1975, 3, 7}, {"7/3/05", 2005, 3, 7}});
}

TEST(StoredValues, BirthDatesOfEveryFormReadUnderEnglishUs)
{
    if (!zuvo::test::inLocaleChild("en_US.UTF-8"))
        return;
    expectBirthDates(AnyLocale);
    expectBirthDates({{"7/3/1975", 1975, 7, 3}, {"7/3/75", 1975, 7, 3}});
}

TEST(StoredValues, BirthDatesOfEveryFormReadUnderGerman)
{
    if (!zuvo::test::inLocaleChild("de_DE.UTF-8"))
        return;
    expectBirthDates(AnyLocale);
    expectBirthDates({{"7.3.1975", 1975, 3, 7}});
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

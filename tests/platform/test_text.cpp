#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/MadeOnFirstUse.h"
#include "platform/core/Text.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// The interface language for one test: the separators follow it.
struct InterfaceLanguage {
    explicit InterfaceLanguage(const char* language) { zuvo::i18n::useLanguage(language); }
    zuvo::i18n::Scope restore;
};

} // namespace

TEST(Text, FormatFollowsTheClassLibrary)
{
    const InterfaceLanguage english("en");
    EXPECT_EQ(Format(QStringLiteral("%d"), {-42LL}), QStringLiteral("-42"));
    EXPECT_EQ(Format(QStringLiteral("%f"), {3.14159}), QStringLiteral("3.14"));
    EXPECT_EQ(Format(QStringLiteral("%3.2f|%5d|%-4d|%s|%%"), {1.5, 7LL, 3LL, QStringLiteral("ó")}),
              QStringLiteral("1.50|    7|3   |ó|%"));
    EXPECT_EQ(FormatLatin1("%s=%d", {std::string("Valor"), 5LL}), "Valor=5");
    // "%f" rounds half away from zero, as FormatFloat does, and writes no negative zero.
    EXPECT_EQ(Format(QStringLiteral("%3.1f|%.2f|%.0f|%.1f|%.2f"), {3.25, -2.675, 0.5, -0.04, 1e20}),
              QStringLiteral("3.3|-2.68|1|0.0|100000000000000000000.00"));
    EXPECT_THROW(Format(QStringLiteral("%d"), {}), EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%d"), {1.5}), EConvertError);
}

TEST(Text, FormatFloatPatterns)
{
    const InterfaceLanguage english("en");
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"0", 2.5, "3"},         {"0", -2.5, "-3"},        {"0.0", 0.05, "0.1"},     {"0.00", 2.675, "2.68"},
        {"#.##", 0.5, ".5"},     {"0.##", 1.0, "1"},       {"#,##0", 1234567, "1,234,567"},
        {"000", 7, "007"},       {"0.0", -0.04, "0.0"},    {"0.0;(0.0)", -1.25, "(1.3)"},
        {"0.00E+00", 12345, "1.23E+04"}, {"\"x\"0", 4, "x4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.format), c.value).toStdString(), c.expected)
            << c.format << " " << c.value;
}

// One rounding for every figure: half away from zero on the number as computed, that is on the
// shortest decimal that reads back to the double, so no half is lost to the binary digits beyond it
// (0.265 is held a little above the half, 2.675 a little below: both are halves).
TEST(Text, FiguresRoundHalvesAwayFromZero)
{
    const InterfaceLanguage english("en");
    const struct {
        double value;
        int decimals;
        const char* expected;
    } cases[] = {
        {0.265, 2, "0.27"},    {10.025, 2, "10.03"},  {2.675, 2, "2.68"},   {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},  {12.5, 0, "13"},       {-2.5, 0, "-3"},      {0.5, 0, "1"},
        {99.995, 2, "100.00"}, {9.9949, 2, "9.99"},   {-0.004, 2, "0.00"},  {-0.0, 1, "0.0"},
        {0.1, 5, "0.10000"},   {1e20, 1, "100000000000000000000.0"},       {5e-324, 3, "0.000"},
        {1.7976931348623157e308, 0, nullptr},
    };
    for (const auto& c : cases) {
        const std::string got = fixedDecimals(c.value, c.decimals);
        if (c.expected)
            EXPECT_EQ(got, c.expected) << c.value;
        else
            EXPECT_EQ(got, cFormat("%.0f", c.value));   // 309 digits, no half to round
        EXPECT_EQ(fixedDecimals(c.value, c.decimals, QLatin1Char(',')).toStdString(),
                  QString::fromLatin1(got).replace('.', ',').toStdString());
    }
    EXPECT_EQ(fixedDecimals(std::nan(""), 2), "nan");
    EXPECT_EQ(fixedDecimals(-INFINITY, 2), "-inf");

    // Every half at two decimals up to 200, through each way a figure is written.
    int wrong = 0;
    for (int k = 0; k < 20000 && wrong < 5; ++k) {
        const double value = (10 * k + 5) / 1000.0;
        const std::string expected = std::to_string((k + 1) / 100) + "." + cFormat("%02d", (k + 1) % 100);
        for (const std::string& got :
             {fixedDecimals(value, 2), Format(QStringLiteral("%.2f"), {value}).toStdString(),
              FormatFloat(QStringLiteral("0.00"), value).toStdString(), fixedDecimals(-value, 2).substr(1)})
            if (got != expected && ++wrong)
                ADD_FAILURE() << value << ": " << got << " for " << expected;
    }
}

// Sets LC_NUMERIC to a locale whose decimal point is a comma: an installed one, or one made from a
// definition of that category alone. False when neither can be had.
bool setCommaNumericLocale()
{
    for (const char* name : {"de_DE.UTF-8", "es_ES.UTF-8", "fr_FR.UTF-8", "it_IT.UTF-8", "pt_BR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            return true;
    static QTemporaryDir folder;
    const QString definition = folder.filePath(QStringLiteral("comma.def"));
    QFile file(definition);
    if (!file.open(QIODevice::WriteOnly)
        || file.write("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n") < 0)
        return false;
    file.close();
    QProcess::execute(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-i"), definition,
                                                    QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                    folder.filePath(QStringLiteral("comma.UTF-8"))});
    // Only while this one locale is looked up: LOCPATH hides the system's locales.
    setenv("LOCPATH", QFile::encodeName(folder.path()).constData(), 1);
    const bool set = std::setlocale(LC_NUMERIC, "comma.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return set;
}

// Rounding works on the number's decimal text, written and read in the "C" locale whatever
// LC_NUMERIC a library set: under a decimal comma 2.675 read back as 2.
TEST(Text, DecimalsRoundTheSameUnderADecimalComma)
{
    const InterfaceLanguage english("en");
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!setCommaNumericLocale())
        GTEST_SKIP() << "no locale with a decimal comma";
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    const QString format = Format(QStringLiteral("%.2f|%.1f|%.0f"), {2.675, -0.25, 1e20});
    const QString pattern = FormatFloat(QStringLiteral("0.00"), 2.675);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(format.toStdString(), "2.68|-0.3|100000000000000000000");
    EXPECT_EQ(pattern.toStdString(), "2.68");
}

// The screen writes numbers as the language it speaks does, whatever the system's locale says: a
// Spanish interface under LANG=C writes "48,39" as the Spanish report does, and reads both marks back.
TEST(Text, SeparatorsFollowTheInterfaceLanguage)
{
    const struct {
        const char* language;
        const char* percent;
        const char* grouped;
    } cases[] = {{"es", "48,39%", "1.234.567,5"}, {"en", "48.39%", "1,234,567.5"}, {"it", "48,39%", "1.234.567,5"},
                 {"pt", "48,39%", "1.234.567,5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const InterfaceLanguage language(c.language);
        EXPECT_EQ(Format(QStringLiteral("%.2f%%"), {48.385}).toStdString(), c.percent);
        EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.0"), 1234567.45).toStdString(), c.grouped);
        EXPECT_EQ(DecimalSeparatorOf(c.language), DecimalSeparator());
        EXPECT_EQ(StrToFloat(QStringLiteral("1.5")), 1.5);
        EXPECT_EQ(StrToFloat(QString::fromLatin1(c.percent).chopped(3) + QStringLiteral("25")), 48.25);
        // What goes into files keeps its point.
        EXPECT_EQ(cFormat("%.2f", 48.385), "48.38");
    }
}

TEST(Text, StrToIntAndTrim)
{
    EXPECT_EQ(StrToInt(QStringLiteral(" 42 ")), 42);
    EXPECT_EQ(StrToInt(QStringLiteral("-7")), -7);
    EXPECT_EQ(StrToInt(QStringLiteral("$1F")), 31);
    EXPECT_THROW(StrToInt(QStringLiteral("4x")), EConvertError);
    EXPECT_THROW(StrToInt(QStringLiteral("")), EConvertError);
    EXPECT_THROW(StrToInt(QStringLiteral("99999999999")), EConvertError);
    EXPECT_EQ(Trim(std::string("\t  José \r\n")), "José");
    EXPECT_EQ(Trim(std::string("   ")), "");
}

TEST(Text, CaseFoldingTouchesOnlyAToZ)
{
    EXPECT_EQ(LowerCase(QStringLiteral("GARCÍA Ñandú")), QStringLiteral("garcÍa Ñandú"));
    EXPECT_EQ(CompareText(QStringLiteral("perez"), QStringLiteral("PEREZ")), 0);
    // Folded to capitals: "_" sorts after the letters, as the class library has it.
    EXPECT_LT(CompareText(QStringLiteral("abc"), QStringLiteral("ab_")), 0);
    EXPECT_LT(CompareText(QStringLiteral("Ab"), QStringLiteral("abc")), 0);
    EXPECT_GT(CompareText(QStringLiteral("Ávila"), QStringLiteral("Zapata")), 0) << "accented letters by code";
}

TEST(Text, Latin1Conversions)
{
    EXPECT_EQ(toLatin1(QStringLiteral("José €")), std::string("Jos\xE9 ?"));
    EXPECT_EQ(fromLatin1(std::string("Jos\xE9")), QStringLiteral("José"));
    EXPECT_EQ(latin1ToUtf8(std::string("\xF1")), "ñ");
    EXPECT_EQ(utf8ToLatin1("ñ😀"), std::string("\xF1?"));
}

TEST(Text, CFormatIgnoresTheUserDecimalSeparator)
{
    EXPECT_EQ(cFormat("%.1f|%.0f|%.0f", 2.25, 0.5, 1.5), "2.2|0|2");
}

// A value made on first use is made once, can be used while it is being made, and a making that
// fails leaves nothing half made: the next use makes it again from the start.
TEST(MadeOnFirstUse, MadeOnceAndAgainAfterAFailure)
{
    int makings = 0;
    bool fail = true;
    MadeOnFirstUse<std::vector<int>>* self = nullptr;
    MadeOnFirstUse<std::vector<int>> value([&](std::vector<int>& rows) {
        ++makings;
        rows.push_back(1);
        EXPECT_EQ(self->get().size(), 1u) << "seen as made so far, not made again";
        if (fail)
            throw std::bad_alloc();
        rows.push_back(2);
    });
    self = &value;
    EXPECT_EQ(makings, 0) << "nothing made before the first use";
    EXPECT_THROW(value.get(), std::bad_alloc);
    fail = false;
    EXPECT_EQ(value.get(), (std::vector<int>{1, 2})) << "made again from an empty value";
    EXPECT_EQ(value.get(), (std::vector<int>{1, 2}));
    EXPECT_EQ(makings, 2);
}

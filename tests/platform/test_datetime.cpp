#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(DateTime, EveryMinuteOfTheDaySurvivesEncodeDecodeAndFormat)
{
    const TDateTime day = EncodeDate(2024, 3, 7);
    for (int minute = 0; minute < 24 * 60; ++minute) {
        const TDateTime t = day + EncodeTime(minute / 60, minute % 60, 0, 0);
        int h, n, s, ms;
        DecodeTime(t, h, n, s, ms);
        ASSERT_EQ(h * 60 + n, minute);
        ASSERT_EQ(s, 0);
        ASSERT_EQ(ms, 0);
        ASSERT_EQ(MinuteOfDay(t), minute);
        char expected[6];
        std::snprintf(expected, sizeof expected, "%02d:%02d", minute / 60, minute % 60);
        ASSERT_EQ(FormatDateTime("HH:nn", t), expected);
    }
    // Minutes built by arithmetic on doubles, as the card reader does.
    EXPECT_EQ(FormatDateTime("hh:mm", day + 14.0 / 24 + 30.0 / 1440), "14:30");
    EXPECT_EQ(MinuteOfDay(day + 23.0 / 24), 1380);
}

TEST(DateTime, ImpossibleDatesAndTimesThrowConvertError)
{
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(10, 60, 0, 0), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2.0);
}

TEST(DateTime, DecodeRoundsToTheMillisecondAcrossMidnight)
{
    const TDateTime justBefore = EncodeDate(2024, 3, 7) + 1.0 - 1e-10;
    int y, m, d, h, n, s, ms;
    DecodeDateTime(justBefore, y, m, d, h, n, s, ms);
    EXPECT_EQ(d, 8);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(ms, 0);
}

TEST(DateTime, FixedPatterns)
{
    const TDateTime t = EncodeDate(2014, 3, 7) + EncodeTime(9, 5, 3, 123);
    EXPECT_EQ(FormatDateTime("yyyymmddhhnnss", t), "20140307090503");
    EXPECT_EQ(FormatDateTime("dd", t), "07");
    EXPECT_EQ(FormatDateTime("mm", t), "03");
    EXPECT_EQ(FormatDateTime("yyyy", t), "2014");
    EXPECT_EQ(FormatDateTime("hh", t), "09");
    EXPECT_EQ(FormatDateTime("nn", t), "05");
    EXPECT_EQ(FormatDateTime("hh:mm:ss.zzz", t), "09:05:03.123");
}

TEST(DateTime, CLocaleShortDateFormatIsDayMonthYear)
{
    // The test binaries run in the C locale unless the environment says otherwise.
    if (QLocale::system().language() != QLocale::C)
        GTEST_SKIP() << "system locale is not C";
    EXPECT_EQ(ShortDateFormat(), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd", EncodeDate(2024, 2, 3)), "2024/02/03");
    EXPECT_EQ(DateToStr(EncodeDate(2024, 2, 3)), QStringLiteral("03/02/2024"));
    EXPECT_DOUBLE_EQ(StrToDate(QStringLiteral("03/02/2024")), EncodeDate(2024, 2, 3));
    EXPECT_THROW(StrToDate(QStringLiteral("31/02/2024")), EConvertError);
}

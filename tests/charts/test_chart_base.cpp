#include "charts/ChartMath.h"
#include "charts/ChartPanel.h"
#include "charts/PeriodWindow.h"
#include "charts/PersistText.h"
#include "charts/ProtocolBlock.h"
#include "core/MAPAStudy.h"
#include "platform/core/DateTime.h"
#include "platform/core/Text.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

TDateTime at(int day, int hour, int minute)
{
    return EncodeDate(2024, 3, day) + EncodeTime(hour, minute, 0, 0);
}

TProtocolBlock protocol(const char* sleep, const char* wake, const char* specialFrom, const char* specialTo)
{
    TProtocolBlock p;
    p.sleepTime = sleep;
    p.wakeupTime = wake;
    p.specialTimeInit = specialFrom;
    p.specialTimeEnd = specialTo;
    p.asleepPD = "80";
    p.asleepPS = "120";
    p.awakePD = "90";
    p.awakePS = "135";
    return p;
}

} // namespace

// ---- protocol texts and pixels ------------------------------------------------------------------

TEST(ChartProtocol, TimesAndLimitsAreReadLikeScanfIntoZeroedValues)
{
    struct Case {
        const char* text;
        int hours, minutes;           // "%2d%1c%2d"
        int colonHours, colonMinutes; // "%2d:%2d"
    };
    const Case cases[] = {
        {"23:00", 23, 0, 23, 0}, {"07:30", 7, 30, 7, 30}, {"7:05", 7, 5, 7, 5},
        {"07.30", 7, 30, 7, 0}, // any separator for the charts; the colon form stops there
        {"", 0, 0, 0, 0},       {"xx:30", 0, 0, 0, 0}, {"123", 12, 0, 12, 0},
    };
    for (const Case& c : cases) {
        const TClockTime t = readClockTime(c.text);
        const TClockTime colon = readClockTimeColon(c.text);
        EXPECT_EQ(t.hours, c.hours) << c.text;
        EXPECT_EQ(t.minutes, c.minutes) << c.text;
        EXPECT_EQ(colon.hours, c.colonHours) << c.text;
        EXPECT_EQ(colon.minutes, c.colonMinutes) << c.text;
    }
    // The same double as the encoded clock time, so boundaries compare equal.
    EXPECT_EQ(readClockTime("14:30").dayFraction(), EncodeTime(14, 30, 0, 0));

    struct Limit {
        const char* text;
        int value;
    };
    for (const Limit& l : {Limit{"135", 135}, Limit{" 90", 90}, Limit{"12345", 1234}, Limit{"", 0}, Limit{"x1", 0}})
        EXPECT_EQ(readLimit(l.text), l.value) << l.text;
}

TEST(ChartMath, PixelsTruncateOrRoundToEvenAfterOneClamp)
{
    struct Case {
        double value;
        int truncated, rounded;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2.7, 2, 3},      {-2.7, -2, -3},  {-0.5, 0, 0},       {2.5, 2, 2},   {3.5, 3, 4},
        {-2.5, -2, -2},   {1e300, 1000000, 1000000},            {-inf, -1000000, -1000000},
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chart::truncPixel(c.value), c.truncated) << c.value;
        EXPECT_EQ(chart::roundPixel(c.value), c.rounded) << c.value;
    }
}

// ---- period windows -----------------------------------------------------------------------------

TEST(ChartPeriods, ReadingsFallWhereTheAnalyzersPutThem)
{
    struct Case {
        const char *sleep, *wake, *from, *to;
        TDateTime t;
        bool asleep, special;
    };
    const Case cases[] = {
        // Every night, not only the first; the bounds are awake.
        {"23:00", "07:00", "00:00", "00:00", at(1, 23, 0), false, false},
        {"23:00", "07:00", "00:00", "00:00", at(1, 23, 1), true, false},
        {"23:00", "07:00", "00:00", "00:00", at(2, 6, 59), true, false},
        {"23:00", "07:00", "00:00", "00:00", at(2, 7, 0), false, false},
        {"23:00", "07:00", "00:00", "00:00", at(6, 23, 30), true, false},
        {"23:00", "07:00", "00:00", "00:00", at(1, 0, 30), true, false}, // before the first sleep time
        // A shift worker asleep by day.
        {"08:00", "16:00", "00:00", "00:00", at(1, 10, 0), true, false},
        {"08:00", "16:00", "00:00", "00:00", at(3, 20, 0), false, false},
        // Sleep and wake-up in one clock hour: the 40 minutes of every day.
        {"07:10", "07:50", "00:00", "00:00", at(1, 7, 30), true, false},
        {"07:10", "07:50", "00:00", "00:00", at(1, 12, 0), false, false},
        {"07:10", "07:50", "00:00", "00:00", at(2, 7, 49), true, false},
        // Special from its start, included, to its end, excluded; over midnight too; none when equal.
        {"23:00", "07:00", "22:00", "02:00", at(3, 1, 59), true, true},
        {"23:00", "07:00", "22:00", "02:00", at(2, 2, 0), true, false},
        {"23:00", "07:00", "10:00", "12:00", at(2, 10, 0), false, true},
        {"23:00", "07:00", "10:00", "12:00", at(2, 12, 0), false, false},
        {"23:00", "07:00", "10:00", "10:00", at(1, 10, 0), false, false},
    };
    for (const Case& c : cases) {
        const TStudyPeriods p = periodsOf(protocol(c.sleep, c.wake, c.from, c.to));
        const std::string what = std::string(c.sleep) + "-" + c.wake + " " + c.from + "-" + c.to;
        EXPECT_EQ(belongsToPeriod(grAsleep, p, c.t), c.asleep) << what << " " << c.t;
        EXPECT_EQ(belongsToPeriod(vpAsleep, p, c.t), c.asleep) << what << " " << c.t;
        EXPECT_EQ(belongsToPeriod(grAwake, p, c.t), !c.asleep) << what << " " << c.t;
        EXPECT_EQ(belongsToPeriod(vpAwake, p, c.t), !c.asleep) << what << " " << c.t;
        EXPECT_EQ(belongsToPeriod(grSpecial, p, c.t), c.special) << what << " " << c.t;
        EXPECT_EQ(belongsToPeriod(vpSpecial, p, c.t), c.special) << what << " " << c.t;
    }

    // A reading a hair before 23:00, as a stored double may hold it, is taken at 23:00: awake.
    const TStudyPeriods p = periodsOf(protocol("23:00", "07:00", "00:00", "00:00"));
    EXPECT_FALSE(belongsToPeriod(grAsleep, p, at(1, 23, 0) - 1e-11));
    // Any one separator, as the study reads its texts: "22.30" keeps its minutes.
    EXPECT_TRUE(belongsToPeriod(grAsleep, periodsOf(protocol("22.30", "06.45", "00:00", "00:00")), at(2, 6, 44)));
    EXPECT_FALSE(belongsToPeriod(grAsleep, periodsOf(protocol("22.30", "06.45", "00:00", "00:00")), at(2, 6, 45)));

    // The same numbers mean different periods: a persisted report period 1 is asleep, a screen range
    // 1 is awake; unknown numbers take nothing.
    const TDateTime night = at(2, 3, 0);
    EXPECT_TRUE(belongsToPeriod(static_cast<TViewPeriod>(1), p, night));
    EXPECT_FALSE(belongsToPeriod(static_cast<TGraphRange>(1), p, night));
    EXPECT_TRUE(belongsToPeriod(static_cast<TGraphRange>(0), p, night));
    EXPECT_FALSE(belongsToPeriod(static_cast<TGraphRange>(7), p, night));
    EXPECT_FALSE(belongsToPeriod(static_cast<TViewPeriod>(-1), p, night));
}

TEST(ChartPeriods, LimitStepsAlternateOverTheNightsOfTheAxis)
{
    struct Case {
        const char* name;
        std::vector<TColumns> nights;
        std::vector<TLimitStep> steps;
    };
    const Case cases[] = {
        {"no night", {}, {{40, 300, false}}},
        {"one night inside", {{100, 150}}, {{40, 100, false}, {100, 150, true}, {150, 300, false}}},
        {"starting asleep", {{40, 80}, {200, 260}},
         {{40, 80, true}, {80, 200, false}, {200, 260, true}, {260, 300, false}}},
        {"ending asleep", {{250, 300}}, {{40, 250, false}, {250, 300, true}}},
    };
    for (const Case& c : cases) {
        const std::vector<TLimitStep> steps = limitSteps(c.nights, 40, 300);
        ASSERT_EQ(steps.size(), c.steps.size()) << c.name;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            EXPECT_EQ(steps[k].x1, c.steps[k].x1) << c.name << " " << k;
            EXPECT_EQ(steps[k].x2, c.steps[k].x2) << c.name << " " << k;
            EXPECT_EQ(steps[k].asleep, c.steps[k].asleep) << c.name << " " << k;
        }
    }
}

// ---- numbers under a "," decimal locale ---------------------------------------------------------

// The checks run in a fresh copy of this test binary started under a Spanish locale.
TEST(ChartNumbers, CommaLocaleReachesLabelsButNeverThePersistedText)
{
    if (!zuvo::test::inCommaLocaleChild())
        return;
    ASSERT_EQ(DecimalSeparator(), QLatin1Char(',')); // otherwise this test would prove nothing
    EXPECT_EQ(FormatFloat(QStringLiteral("0.0"), 2.25), QStringLiteral("2,3"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0"), 132.5), QStringLiteral("133"));
    EXPECT_EQ(Format(QStringLiteral("R\u00B2: %0.4f"), {0.98765}), QStringLiteral("R\u00B2: 0,9877"));
    EXPECT_EQ(Format(QStringLiteral("%5.2f (\u00B1%3.1f)"), {120.456, 3.25}), QStringLiteral("120,46 (\u00B13,3)"));
    EXPECT_EQ(FormatDateTimeQ(QStringLiteral("hh:nn:ss"), at(1, 14, 30) - 1e-11), QStringLiteral("14:30:00"));

    TPersistWriter w;
    w.writeDouble(41234.375);
    w.writeDouble(0.5);
    w.writeText("12:30");
    EXPECT_EQ(w.text(), "41234.375 0.5 12:30\xA8 ");
    TPersistReader r(w.text());
    double a = 0, b = 0;
    std::string text;
    EXPECT_TRUE(r.readDouble(a) && r.readDouble(b) && r.readText(text, 10));
    EXPECT_EQ(a, 41234.375);
    EXPECT_EQ(b, 0.5);
    EXPECT_EQ(readClockTime(text).minuteOfDay(), 12 * 60 + 30);
}

// ---- persisted text -----------------------------------------------------------------------------

TEST(ChartPersistText, FieldsAreFramedAsTheStoredReportsHoldThem)
{
    TPersistWriter w;
    w.writeBool(true);
    w.writeInt(3);
    w.writeText("12:30");
    EXPECT_EQ(w.text(), "1 3 12:30\xA8 ");

    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {41234.375, "41234.375 "}, {200.0, "200 "}, {0.1, "0.10000000000000000555 "}, {-1.5, "-1.5 "},
    };
    for (const Case& c : cases) {
        TPersistWriter d;
        d.writeDouble(c.value);
        EXPECT_EQ(d.text(), c.text);
    }

    // Every double reads back to itself, including the extremes, whole numbers short and long (the
    // readings' values) and the values that are no number.
    const double values[] = {1.0 / 3, 0.1, 45352.99999999999, DBL_MAX, -DBL_MIN, 4.9e-324, 0.0,
                             std::numeric_limits<double>::infinity(), 200.0, -65535.0, 123456789012345.0,
                             1e15, 1e17};
    TPersistWriter all;
    for (double v : values)
        all.writeDouble(v);
    all.writeDouble(std::nan(""));
    all.writeInt(-7);
    TPersistReader r(all.text());
    for (double v : values) {
        double back = 0;
        ASSERT_TRUE(r.readDouble(back));
        EXPECT_EQ(back, v);
    }
    double nan = 0;
    int last = 0;
    EXPECT_TRUE(r.readDouble(nan));
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_TRUE(r.readInt(last));
    EXPECT_EQ(last, -7);

    // -0 keeps its sign; digits followed by an exponent or a fraction are one number.
    TPersistReader signs("-0 12e3 7.5 -3");
    double zero = 1, thousands = 0, half = 0, minus = 0;
    EXPECT_TRUE(signs.readDouble(zero) && signs.readDouble(thousands) && signs.readDouble(half) &&
                signs.readDouble(minus));
    EXPECT_TRUE(zero == 0 && std::signbit(zero));
    EXPECT_EQ(thousands, 12000.0);
    EXPECT_EQ(half, 7.5);
    EXPECT_EQ(minus, -3.0);
}

TEST(ChartPersistText, ViewRoundTripWithLatin1TextsAndTheStyleDigit)
{
    // A view's fields: flags, counts, arrays, the protocol block, format, title, colour, series, and the
    // trend view's style digit at the very end.
    const std::vector<double> times{at(1, 9, 0), at(1, 9, 15), at(1, 9, 30)};
    const std::vector<double> values{120, 125.5, 130, 80, 82, 85};
    const std::vector<bool> valid{true, false, true};
    TProtocolBlock p = protocol("23:00", "07:00", "22:00", "02:00");
    const std::string title = toLatin1(QStringLiteral("Presión Sistólica"));

    TPersistWriter w;
    w.writeBool(true);
    w.writeInt(3);
    w.writeInt(2);
    for (double t : times)
        w.writeDouble(t);
    for (double v : values)
        w.writeDouble(v);
    for (bool v : valid)
        w.writeBool(v);
    writeProtocol(w, p);
    w.writeText("0.0");
    w.writeText(title);
    w.writeInt(0xFF0000);
    w.writeText("PS");
    w.writeInt(0xFF0000);
    w.writeBool(true);
    w.appendDigits(2);

    // Through the 8-bit property text and back, as the report stores it.
    const std::string stored = toLatin1(fromLatin1(w.text()));
    ASSERT_EQ(stored, w.text());

    TPersistReader r(stored);
    bool limitLines = false;
    int n = 0;
    short m = 0;
    ASSERT_TRUE(r.readBool(limitLines));
    ASSERT_TRUE(r.readCounts(n, m, 2, 1));
    ASSERT_EQ(n, 3);
    ASSERT_EQ(m, 2);
    std::vector<double> t2(n), v2(static_cast<std::size_t>(n) * m);
    std::vector<bool> valid2(n);
    for (double& t : t2)
        r.readDouble(t);
    for (double& v : v2)
        r.readDouble(v);
    for (int i = 0; i < n; ++i) {
        bool b = false;
        r.readBool(b);
        valid2[i] = b;
    }
    TProtocolBlock p2;
    readProtocol(r, p2);
    std::string format, title2, name;
    int colour = 0, seriesColour = 0, style = 0;
    bool visible = false;
    r.readText(format, 10);
    r.readText(title2, 40);
    r.readInt(colour);
    r.readText(name, 5);
    r.readInt(seriesColour);
    r.readBool(visible);
    EXPECT_FALSE(r.failed());
    EXPECT_TRUE(r.readLastDigit(style));

    EXPECT_EQ(t2, times);
    EXPECT_EQ(v2, values);
    EXPECT_EQ(valid2, valid);
    EXPECT_EQ(p2.sleepTime, "23:00");
    EXPECT_EQ(p2.specialTimeEnd, "02:00");
    EXPECT_EQ(p2.awakePS, "135");
    EXPECT_EQ(format, "0.0");
    EXPECT_EQ(fromLatin1(title2), QStringLiteral("Presión Sistólica"));
    EXPECT_EQ(colour, 0xFF0000);
    EXPECT_EQ(name, "PS");
    EXPECT_TRUE(visible);
    EXPECT_EQ(style, 2);
}

TEST(ChartPersistText, FailureStopsEveryLaterField)
{
    // Texts of 9 characters fit a maximum of 10; one of 10 fails, and so does everything after it:
    // numbers keep their values, texts come back empty.
    // A view's text always starts with a number: a text skips the separator before it.
    TPersistWriter w;
    w.writeInt(1);
    w.writeText("123456789");
    w.writeText("1234567890");
    w.writeInt(5);
    w.writeText("PS");
    TPersistReader r(w.text());
    std::string a, b, c = "old";
    int first = 0, n = 42;
    EXPECT_TRUE(r.readInt(first));
    EXPECT_TRUE(r.readText(a, 10));
    EXPECT_EQ(a, "123456789");
    EXPECT_FALSE(r.readText(b, 10));
    EXPECT_TRUE(r.failed());
    EXPECT_FALSE(r.readInt(n));
    EXPECT_EQ(n, 42);
    EXPECT_FALSE(r.readText(c, 5));
    EXPECT_EQ(c, "");

    // A view that was never filled: every read fails, defaults stay.
    TPersistReader empty("");
    double d = -1.0;
    bool flag = true;
    std::string text = "x";
    EXPECT_FALSE(empty.readBool(flag));
    EXPECT_FALSE(empty.readDouble(d));
    EXPECT_FALSE(empty.readText(text, 10));
    EXPECT_TRUE(flag);
    EXPECT_EQ(d, -1.0);
    EXPECT_EQ(text, "");
    int digit = 9;
    EXPECT_FALSE(empty.readLastDigit(digit));

    // A number where a boolean or a number must be.
    for (const char* bad : {"2 ", "x ", "1.5e ", ".. "}) {
        TPersistReader br(bad);
        bool v = false;
        int i = 0;
        EXPECT_FALSE(br.readBool(v) && br.readInt(i)) << bad;
    }

    // A text byte 0xA8 would end the text early and shift every later field: it is left out.
    TPersistWriter marked;
    marked.writeInt(7);
    marked.writeText(std::string("a\xA8") + "b");
    marked.writeInt(7);
    TPersistReader mr(marked.text());
    std::string ab;
    int seven = 0;
    EXPECT_TRUE(mr.readInt(seven) && mr.readText(ab, 10) && mr.readInt(seven));
    EXPECT_EQ(ab, "ab");
    EXPECT_EQ(seven, 7);
}

TEST(ChartPersistText, TimesOutsideTheCalendarFailTheReader)
{
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"41415.5 ", true}, {"0 ", true}, {"-1.25 ", true},
        {"1e300 ", false}, {"-1e300 ", false}, {"9.3e18 ", false}, {"inf ", false}, {"nan ", false},
        {"2958466 ", false},  // 10000-01-01
    };
    for (const auto& c : cases) {
        TPersistReader r(std::string(c.text) + "7 ");
        double t = -2;
        int next = 0;
        EXPECT_EQ(r.readTime(t), c.ok) << c.text;
        EXPECT_EQ(r.readInt(next), c.ok) << c.text;
        EXPECT_EQ(t, c.ok ? std::stod(c.text) : -2) << c.text;
    }
}

TEST(ChartPersistText, ARunOfTimesReadsTheSameWhenTheNextTextRepeatsIt)
{
    // The second text repeats the first run, the third only its start (its last time goes on), the
    // fourth holds a time outside the calendar.
    const struct {
        const char* text;
        bool ok;
        double second;
        int next;
    } cases[] = {
        {"41234.5 41234.75 7 ", true, 41234.75, 7},   {"41234.5 41234.75 8 ", true, 41234.75, 8},
        {"41234.5 41234.755 9 ", true, 41234.755, 9}, {"41234.5 2958466 9 ", false, 0, 0},
        {"41234.5 41234.75 7 ", true, 41234.75, 7},
    };
    for (const auto& c : cases) {
        TPersistReader r(c.text);
        std::vector<double> times(2, 0.0);
        int next = 0;
        EXPECT_EQ(r.readTimes(times), c.ok) << c.text;
        EXPECT_EQ(r.readInt(next), c.ok) << c.text;
        EXPECT_EQ(times[0], 41234.5) << c.text;
        EXPECT_EQ(times[1], c.second) << c.text;
        EXPECT_EQ(next, c.next) << c.text;
    }
}

TEST(ChartPersistText, CountsThatDoNotFitAllocateNothing)
{
    struct Case {
        const char* text;
        bool ok;
        int n;
        short m;
    };
    const Case cases[] = {
        {"2 1 1 2 3 4 1 1 ", true, 2, 1},             // 2 times, 2 values, 2 flags
        {"2 1 1 2 3 4 1 ", false, 0, 0},              // one number short
        {"2000000000 30000 1 2 ", false, 0, 0},       // a damaged count
        {"-3 1 ", false, 0, 0}, {"3 -1 1 1 1 ", false, 0, 0},
        {"99999999999 1 ", false, 0, 0},              // does not fit an int
        {"0 0 ", true, 0, 0},
    };
    for (const Case& c : cases) {
        TPersistReader r(c.text);
        int n = -5;
        short m = -5;
        EXPECT_EQ(r.readCounts(n, m, 2, 1), c.ok) << c.text;
        EXPECT_EQ(n, c.n) << c.text;
        EXPECT_EQ(m, c.m) << c.text;
        EXPECT_EQ(r.failed(), !c.ok) << c.text;
    }
}

// ---- panel --------------------------------------------------------------------------------------

namespace {

class ProbePanel : public ChartPanel {
public:
    ProbePanel() : ChartPanel(QSize(296 - 2 * Edge, 175), QSize(300, 200)) {}
    int draws = 0, layouts = 0;
    std::vector<QPoint> clicks;
    std::vector<int> keys;
    QSize laidOut;
    int* drawCounter = nullptr;

protected:
    void draw() override
    {
        ++draws;
        if (drawCounter)
            ++*drawCounter;
        bitmap().fill(Qt::black);
    }
    void layoutBitmap(int w, int h) override
    {
        ++layouts;
        laidOut = QSize(w, h);
    }
    void paintBoxClick(QPoint p) override { clicks.push_back(p); }
    void keyDown(int key) override { keys.push_back(key); }
};

class KeyCounter : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

} // namespace

TEST(ChartPanelBase, LaysOutAndRedrawsOnlyWhenThePaintBoxSizeChanges)
{
    QWidget host;
    auto* chart = new ProbePanel;
    EXPECT_EQ(chart->bitmap().size(), QSize(292, 175));
    EXPECT_EQ(chart->layouts, 0);

    // Without a parent the size rule lays out but nothing is drawn.
    chart->setBounds(0, 0, 310, 200);
    EXPECT_EQ(chart->layouts, 1);
    EXPECT_EQ(chart->draws, 0);
    chart->setParent(&host);
    host.show();
    QApplication::processEvents();

    struct Case {
        QRect bounds;
        QSize bitmap;
        bool redrawn;
    };
    const Case cases[] = {
        {QRect(0, 0, 310, 200), QSize(302, 175), false},   // same size
        {QRect(10, 10, 400, 300), QSize(392, 275), true},  // grows
        {QRect(50, 60, 400, 300), QSize(392, 275), false}, // moved only
        {QRect(0, 0, 20, 20), QSize(42, 25), true},        // below 50 x 50 counts as 50 x 50
        {QRect(0, 0, 30, 10), QSize(42, 25), false},
    };
    for (const Case& c : cases) {
        const int layouts = chart->layouts, draws = chart->draws;
        chart->setBounds(c.bounds.x(), c.bounds.y(), c.bounds.width(), c.bounds.height());
        EXPECT_EQ(chart->bitmap().size(), c.bitmap) << c.bounds.width() << "x" << c.bounds.height();
        EXPECT_EQ(chart->paintBox()->size(), c.bitmap);
        EXPECT_EQ(chart->paintBox()->pos(), QPoint(ChartPanel::Edge + 2, 20));
        EXPECT_EQ(chart->layouts - layouts, c.redrawn ? 1 : 0) << c.bounds.width() << "x" << c.bounds.height();
        EXPECT_EQ(chart->draws - draws, c.redrawn ? 1 : 0) << c.bounds.width() << "x" << c.bounds.height();
        if (c.redrawn)
            EXPECT_EQ(chart->laidOut, c.bitmap);
    }

    // A resize by the parent's layout follows the same rule, but a layout may resize several times
    // as it settles: the chart draws once, for the size it ends with, when the events are done.
    const int draws = chart->draws;
    chart->resize(450, 350);
    chart->resize(500, 400);
    EXPECT_EQ(chart->bitmap().size(), QSize(492, 375));
    EXPECT_EQ(chart->laidOut, QSize(492, 375));
    EXPECT_EQ(chart->draws, draws);
    QApplication::processEvents();
    EXPECT_EQ(chart->draws, draws + 1);
}

TEST(ChartPanelBase, AChartOutOfSightDrawsOnlyWhenShownOrAskedTo)
{
    QWidget host;
    auto* view = new QWidget(&host);
    auto* chart = new ProbePanel;
    chart->setParent(view);
    chart->setBounds(0, 0, 310, 200);
    TMAPAStudy study;
    chart->observeStudy(study, true);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(chart->draws, 1);

    // Its view in the background: changes, selections and a new size only mark the picture old.
    view->hide();
    study.notifySelectionChanged();
    for (IMAPAStudyObserver* o : study.observers)
        o->studyChanged(&study);
    chart->updateGraphic();
    chart->setBounds(0, 0, 400, 300);
    QApplication::processEvents();
    EXPECT_EQ(chart->draws, 1);
    EXPECT_EQ(chart->laidOut, QSize(392, 275));

    // Shown again, it draws once; shown again with nothing changed, not at all.
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(chart->draws, 2);
    view->hide();
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(chart->draws, 2);

    // The picture of a hidden chart is drawn when asked for.
    view->hide();
    chart->drawNow();
    EXPECT_EQ(chart->draws, 3);
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(chart->draws, 3);
}

TEST(ChartPanelBase, AChartLeftAtItsFirstSizeIsLaidOutAndDrawnWhenShown)
{
    // Given its parent only after its study, and placed at exactly the size it was made with.
    QWidget host;
    host.resize(300, 200);
    auto* chart = new ProbePanel;
    chart->updateGraphic();
    chart->setParent(&host);
    chart->setGeometry(0, 0, 300, 200);
    EXPECT_EQ(chart->draws, 0);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(chart->layouts, 1);
    EXPECT_EQ(chart->laidOut, QSize(292, 175));
    EXPECT_EQ(chart->draws, 1);

    // Shown again with nothing changed, it does not redraw.
    host.hide();
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(chart->draws, 1);
}

TEST(ChartPanelBase, ClicksDoubleClicksAndKeys)
{
    QWidget host;
    auto* chart = new ProbePanel;
    chart->setParent(&host);
    chart->setBounds(0, 0, 300, 200);
    host.resize(300, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    ChartPanel* doubleClicked = nullptr;
    chart->onDblClick = [&](ChartPanel* sender) { doubleClicked = sender; };
    // The events as the window system delivers a double click: press, release, double click, release.
    const auto send = [&](QEvent::Type type, QPoint at) {
        QMouseEvent e(type, QPointF(at), chart->paintBox()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart->paintBox(), &e);
    };
    send(QEvent::MouseButtonPress, QPoint(30, 40));
    send(QEvent::MouseButtonRelease, QPoint(30, 40));
    ASSERT_EQ(chart->clicks.size(), 1u);
    EXPECT_EQ(chart->clicks[0], QPoint(30, 40));
    EXPECT_EQ(doubleClicked, nullptr);
    send(QEvent::MouseButtonDblClick, QPoint(30, 40));
    send(QEvent::MouseButtonRelease, QPoint(30, 40));
    EXPECT_EQ(doubleClicked, chart);
    EXPECT_EQ(chart->clicks.size(), 1u); // the double click adds no click
    send(QEvent::MouseButtonPress, QPoint(31, 41));
    send(QEvent::MouseButtonRelease, QPoint(31, 41));
    EXPECT_EQ(chart->clicks.size(), 2u);

    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int virtualKey;
    };
    const Key keys[] = {
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B}, {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},
        {Qt::Key_Plus, Qt::NoModifier, 0xBB},     {Qt::Key_Minus, Qt::NoModifier, 0xBD},
        {Qt::Key_Equal, Qt::NoModifier, 0xBB},    {Qt::Key_A, Qt::NoModifier, 0},
    };
    for (const Key& k : keys) {
        QKeyEvent e(QEvent::KeyPress, k.key, k.modifiers);
        EXPECT_EQ(ChartPanel::virtualKeyOf(e), k.virtualKey) << k.key;
    }

    // Keys reach the chart only while it has the focus, and none is passed on to the parent.
    auto* counter = new KeyCounter;
    counter->setParent(&host);
    chart->setParent(counter);
    counter->show();
    chart->show();
    chart->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->hasFocus(); }));
    QTest::keyClick(chart, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(chart, Qt::Key_A);
    QTest::keyClick(chart, Qt::Key_Minus);
    EXPECT_EQ(chart->keys, (std::vector<int>{0x6B, 0xBD}));
    EXPECT_EQ(counter->keys, 0);
}

TEST(ChartPanelBase, StudyObserverRedrawsAndGoesWithItsChart)
{
    QWidget host;
    TMAPAStudy study;
    int redraws = 0;
    auto* follows = new ProbePanel;
    auto* ignores = new ProbePanel;
    for (ProbePanel* c : {follows, ignores}) {
        c->setParent(&host);
        c->drawCounter = &redraws;
    }
    follows->observeStudy(study, true);
    ignores->observeStudy(study, false);
    host.show();
    QApplication::processEvents();
    follows->draws = ignores->draws = redraws = 0;

    study.notifySelectionChanged();
    EXPECT_EQ(follows->draws, 1);
    EXPECT_EQ(ignores->draws, 0);
    for (IMAPAStudyObserver* o : study.observers)
        o->studyChanged(&study);
    EXPECT_EQ(follows->draws, 2);
    EXPECT_EQ(ignores->draws, 1);

    // A chart takes its observers with it; the other one's stay until it goes too.
    delete follows;
    ASSERT_EQ(study.observers.size(), 1u);
    redraws = 0;
    study.notifySelectionChanged();
    study.notifyDataChanged();
    EXPECT_EQ(redraws, 1);
    delete ignores;
    EXPECT_TRUE(study.observers.empty());
}

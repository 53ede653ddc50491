#include "charts/CosinorGraphic.h"
#include "charts/DispersionGraphic.h"
#include "charts/HistoGraphic.h"
#include "core/MAPAStudy.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/Color.h"
#include "tests/charts/PictureChecks.h"
#include "tests/core/ReadingsFixture.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using zuvo::test::colourNear;
using zuvo::test::hasColour;
using zuvo::test::isColour;
using zuvo::test::Reading;
using zuvo::test::readingTime;
using zuvo::test::textAt;

namespace {

// A computed study with a special period from 12:00 to 14:00 and no pressure limits.
struct StudyFixture : zuvo::test::ComputedStudy {
    explicit StudyFixture(const std::vector<Reading>& rows, const char* sleep = "23:00", const char* wake = "07:00",
                          const char* specialFrom = "12:00", const char* specialTo = "14:00")
        : ComputedStudy(rows, sleep, wake, specialFrom, specialTo, false)
    {
    }
};

bool allWhite(const QImage& image)
{
    return !image.isNull() && image == newBitmap(image.width(), image.height());
}

// A number text with the user's decimal separator.
QString dec(const char* text)
{
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1Char('.'), DecimalSeparator());
    return s;
}

void sendMouse(ChartPanel* chart, QEvent::Type type, QPoint at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), chart->paintBox()->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(chart->paintBox(), &e);
}

void click(ChartPanel* chart, QPoint at)
{
    sendMouse(chart, QEvent::MouseButtonPress, at);
    sendMouse(chart, QEvent::MouseButtonRelease, at);
}

void pressKey(ChartPanel* chart, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(chart, &e);
}

std::vector<std::vector<QString>> cells(const QTableWidget* list)
{
    std::vector<std::vector<QString>> rows;
    for (int r = 0; r < list->rowCount(); ++r) {
        std::vector<QString> row;
        for (int c = 0; c < list->columnCount(); ++c)
            row.push_back(list->item(r, c) ? list->item(r, c)->text() : QStringLiteral("<none>"));
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// ---- cosinor ------------------------------------------------------------------------------------

namespace {

// The dial of a chart laid out at 320 x 351: square (20, 20, 292, 292), drawn 30 pixels lower.
constexpr int DialL = 20, DialT = 50, DialR = 135;
constexpr int DialCx = DialL + DialR, DialCy = DialT + DialR;

QPoint clockPoint(double hours, double distance)
{
    const double a = (15 * hours - 90) * std::numbers::pi / 180;
    return QPoint(static_cast<int>(std::lround(DialCx + std::cos(a) * distance)),
                  static_cast<int>(std::lround(DialCy + std::sin(a) * distance)));
}

const std::vector<Reading> morning = {
    {0, 9, 0, 120, 80, 70}, {0, 9, 20, 125, 82, 72}, {0, 9, 50, 130, 85, 75},
    {0, 10, 10, 128, 84, 71}, {0, 10, 30, 122, 81, 69}, {0, 11, 0, 126, 83, 73},
};

// Gives chart its place in host, in sight: a chart out of sight does not draw.
void putInSight(QWidget* chart, QWidget& host)
{
    chart->setParent(&host);
    chart->show();
    host.show();
}

// A cosinor chart as the cosinor view makes it, given a parent (in sight unless told).
std::unique_ptr<TCosinorGraphic> makeCosinor(TMAPAStudy& study, QWidget& host, bool onlySystolic = false,
                                             bool inSight = true)
{
    auto chart = std::make_unique<TCosinorGraphic>();
    chart->setValueLimits(20, 200);
    chart->setScaleInterval(30.0 / 1440, 10);
    chart->setStudy(&study);
    chart->setMeanVisible(true);
    chart->AddSeries("PS", 0x800000, true);
    chart->AddSeries("PD", 0x000080, !onlySystolic);
    chart->AddSeries("FC", 0x808000, !onlySystolic);
    if (inSight)
        putInSight(chart.get(), host);
    else
        chart->setParent(&host);
    return chart;
}

} // namespace

TEST(CosinorChart, DrawsNothingUntilItsPaintBoxFirstChangesSize)
{
    QWidget host;
    StudyFixture f(morning);
    auto chart = makeCosinor(f.study, host, false, false);
    chart->updateGraphic();
    f.study.notifyDataChanged();
    EXPECT_TRUE(allWhite(chart->bitmap()));
    EXPECT_EQ(chart->getResultsList()->rowCount(), 0);
    EXPECT_EQ(chart->getPatternList()->rowCount(), 0);
    EXPECT_EQ(chart->getDialRect(), chart::Rect{});

    host.show();
    chart->setBounds(0, 0, 320, 351);
    EXPECT_EQ(chart->bitmap().size(), QSize(312, 326));
    EXPECT_EQ(chart->getDialRect(), (chart::Rect{20, 20, 292, 292}));
    EXPECT_FALSE(allWhite(chart->bitmap()));
    EXPECT_EQ(chart->getResultsList()->rowCount(), 7);
    EXPECT_EQ(chart->getPatternList()->rowCount(), 4);

    // The lists keep the places they were given at construction.
    EXPECT_EQ(chart->getResultsList()->geometry().top(), 325 + 40);
    EXPECT_EQ(chart->getPatternList()->width(), 214);
    EXPECT_EQ(chart->getPatternList()->geometry().left(), (312 - 4 - 214) / 2 + 2);
}

TEST(CosinorChart, SectorsFollowTheProtocolAndTheStudyColours)
{
    constexpr TColor Asleep = 0x00C000, Special = 0xFF80FF, White = 0xFFFFFF;
    // Where both periods lie, both colours show, multiplied: the night's green at half its strength.
    constexpr TColor both = 0x006000;
    struct Probe {
        double hour;
        TColor colour;
    };
    struct Case {
        const char *sleep, *wake, *from, *to;
        std::vector<Probe> probes; // clock hours of the ring and their colours
    };
    const Case cases[] = {
        {"23:00", "07:00", "12:00", "14:00", {{3.5, Asleep}, {9.5, White}, {13.5, Special}}},
        {"01:00", "06:00", "13:00", "13:00", {{3.5, Asleep}, {0.5, White}, {13.5, White}}},
        // Equal sleep and wake-up times: the whole ring is asleep.
        {"22:00", "22:00", "12:00", "14:00", {{16.5, Asleep}, {13.5, both}}},
        // A special period across the night: the night shows inside it, on either side of midnight.
        {"23:00", "07:00", "21:00", "02:00", {{22.5, Special}, {23.5, both}, {1.5, both}, {4.5, Asleep}, {10.5, White}}},
        {"22:00", "22:00", "21:00", "02:00", {{21.5, both}, {0.5, both}, {3.5, Asleep}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sleep) + "-" + c.wake + ", " + c.from + "-" + c.to);
        QWidget host;
        StudyFixture f(morning, c.sleep, c.wake, c.from, c.to);
        f.study.sleepColor = Asleep;
        f.study.specialColor = Special;
        auto chart = makeCosinor(f.study, host);
        chart->setBounds(0, 0, 320, 351);
        const QImage& img = chart->bitmap();
        for (const Probe& p : c.probes) {
            const QPoint at = clockPoint(p.hour, DialR - 5);
            EXPECT_TRUE(isColour(img, at.x(), at.y(), p.colour)) << p.hour;
            // Only the ring shows them: the inside of the dial stays white.
            const QPoint inner = clockPoint(p.hour, DialR - 20);
            EXPECT_TRUE(isColour(img, inner.x(), inner.y(), White)) << p.hour;
        }
    }

    // The colour is the study's: set on one chart, it is written into the study and redrawn.
    QWidget host;
    StudyFixture f(morning);
    auto chart = makeCosinor(f.study, host);
    chart->setBounds(0, 0, 320, 351);
    chart->setSleepColor(0x0000C0);
    EXPECT_EQ(f.study.sleepColor, 0x0000C0u);
    const QPoint in = clockPoint(3.5, DialR - 5);
    EXPECT_TRUE(isColour(chart->bitmap(), in.x(), in.y(), 0x0000C0));
    chart->setSpecialColor(0x00C0C0);
    EXPECT_EQ(f.study.specialColor, 0x00C0C0u);
}

TEST(CosinorChart, VectorPointsAtTheAcrophaseClockTimeWithTheAmplitudeAsLength)
{
    const double pi = std::numbers::pi;
    struct Case {
        double acrophase, amplitude;
        double hours; // clock time the vector points at
    };
    const Case cases[] = {
        {0.0, 60, 0.0}, {-pi / 2, 60, 6.0}, {pi, 30, 12.0}, {1.0, 45, 20 + 10.0 / 60},
    };
    const TColor ps = 0x800000;
    for (const Case& c : cases) {
        QWidget host;
        StudyFixture f(morning);
        auto chart = makeCosinor(f.study, host, true);
        f.study.completeAnalyzer->stats[0].fitted = true;
        f.study.completeAnalyzer->stats[0].acrophase = c.acrophase;
        f.study.completeAnalyzer->stats[0].amplitude = c.amplitude;
        chart->setBounds(0, 0, 320, 351);
        const QImage& img = chart->bitmap();
        const double length = c.amplitude / 60 * DialR;
        const QPoint shaft = clockPoint(c.hours, length - 6);
        const QPoint inTip = clockPoint(c.hours, length + 5);
        const QPoint rim = clockPoint(c.hours, length + 10);
        const QPoint back = clockPoint(c.hours + 12, 20);
        EXPECT_TRUE(colourNear(img, shaft.x(), shaft.y(), ps)) << c.acrophase;
        EXPECT_FALSE(colourNear(img, inTip.x(), inTip.y(), ps)) << c.acrophase; // the tip circle is hollow
        EXPECT_TRUE(colourNear(img, rim.x(), rim.y(), ps, 2)) << c.acrophase;
        EXPECT_FALSE(colourNear(img, back.x(), back.y(), ps)) << c.acrophase;
    }

    // Amplitude 0: only the circle of radius 11 around the centre.
    QWidget host;
    StudyFixture f(morning);
    auto chart = makeCosinor(f.study, host, true);
    f.study.completeAnalyzer->stats[0].fitted = true;
    f.study.completeAnalyzer->stats[0].amplitude = 0;
    chart->setBounds(0, 0, 320, 351);
    EXPECT_TRUE(colourNear(chart->bitmap(), DialCx, DialCy - 11, ps));
    EXPECT_TRUE(colourNear(chart->bitmap(), DialCx + 11, DialCy, ps));
    EXPECT_FALSE(colourNear(chart->bitmap(), DialCx, DialCy - 5, ps, 2));

    // Hidden series draw no vector.
    EXPECT_FALSE(hasColour(chart->bitmap(), chart->bitmap().rect(), 0x000080));
}

TEST(CosinorChart, ResultsAndDippingPatternTables)
{
    QWidget host;
    StudyFixture f(morning);
    auto chart = makeCosinor(f.study, host);
    TMAPAAnalyzer::StatStruct* s = f.study.completeAnalyzer->stats;
    const double pi = std::numbers::pi;
    s[0] = {};
    s[0].mesor = 123.456;
    s[0].mesorConfidence = 2.25;
    s[0].amplitude = 12.345;
    s[0].acrophase = 1.0;
    s[0].rhythmPercent = 45.678;
    s[0].variationPercent = 9.5;
    s[0].fallPercent = 12.25;
    s[0].hasFall = true;
    s[1].hasFall = true;
    for (int c = 0; c < 3; ++c)
        s[c].fitted = s[c].hasVariation = true;
    s[1].mesor = 75.5;
    s[1].mesorConfidence = 1.04;
    s[1].amplitude = 8;
    s[1].acrophase = -pi / 2;
    s[1].rhythmPercent = 30;
    s[1].variationPercent = 7.125;
    s[1].fallPercent = -3.5;
    s[2].mesor = 70;
    s[2].mesorConfidence = 0.5;
    s[2].amplitude = 5.5;
    s[2].acrophase = pi;
    s[2].rhythmPercent = 2.5;
    s[2].variationPercent = 99;
    s[2].fallPercent = 99;
    chart->setBounds(0, 0, 320, 351);

    const QString none = QStringLiteral("<none>");
    const std::vector<std::vector<QString>> expected = {
        {"", "PAS:   ", "PAD:   ", "FC:   "},
        {"MESOR:", dec("123.46 (\u00B12.3)"), dec("75.50 (\u00B11.0)"), dec("70.00 (\u00B10.5)")},
        {"Amplitud:", dec("12.35"), dec(" 8.00"), dec(" 5.50")},
        {"Acrofase:", "20:10", "06:00", "12:00"},
        {"% Ritmo:", dec("45.68"), dec("30.00"), dec("2.50")},
        {"% Variac.:", dec("9.50"), dec("7.13"), none}, // no heart-rate cell
        {"% VRTA:", dec("12.25"), dec("-3.50"), none},
    };
    EXPECT_EQ(cells(chart->getResultsList()), expected);
    const QTableWidget* results = chart->getResultsList();
    EXPECT_TRUE(results->horizontalHeader()->isHidden());
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(results->columnWidth(c), c == 0 ? 55 : 75);
        EXPECT_TRUE(results->item(1, c)->textAlignment() & Qt::AlignRight);
    }

    const QTableWidget* pattern = chart->getPatternList();
    EXPECT_FALSE(pattern->horizontalHeader()->isHidden());
    const char* headers[3] = {"Patrón", "Rango", "Diag."};
    const int widths[3] = {90, 65, 55};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(pattern->horizontalHeaderItem(c)->text(), QString::fromUtf8(headers[c]));
        EXPECT_EQ(pattern->columnWidth(c), widths[c]);
    }

    // The mark goes by the systolic nocturnal fall alone; without a fall nothing is marked.
    struct Mark {
        double fall;
        bool hasFall;
        int row; // -1: none
        const char* text;
    };
    const Mark marks[] = {{-0.5, true, 0, "-0.50"}, {0, true, 1, "0.00"},   {9.996, true, 1, "10.00"},
                          {10, true, 2, "10.00"},   {19.9, true, 2, "19.90"}, {20, true, 3, "20.00"},
                          {35, true, 3, "35.00"},   {std::nan(""), true, -1, nullptr}, {0, false, -1, "---"}};
    for (const Mark& m : marks) {
        s[0].fallPercent = m.fall;
        s[0].hasFall = m.hasFall;
        chart->updateGraphic();
        std::vector<std::vector<QString>> rows = {
            {"Riser", "< 0%", "-"},
            {"Non-Dipper", "0% - 10%", "-"},
            {"Dipper", "10% - 20%", "-"},
            {"Dipper extremo", "> 20%", "-"},
        };
        if (m.row >= 0)
            rows[m.row][2] = QStringLiteral("X");
        EXPECT_EQ(cells(pattern), rows) << m.fall;
        if (m.text)
            EXPECT_EQ(results->item(6, 1)->text(), dec(m.text)) << m.fall;
    }
    // The table is rebuilt at each redraw, never appended to.
    EXPECT_EQ(results->rowCount(), 7);

    // A level curve has no peak: its amplitude shows 0.00 and its acrophase nothing.
    s[2].amplitude = 0.004;
    chart->updateGraphic();
    EXPECT_EQ(results->item(2, 3)->text(), dec(" 0.00"));
    EXPECT_EQ(results->item(3, 3)->text(), QStringLiteral("---"));
}

TEST(CosinorChart, FiguresOfComputedStudies)
{
    // Awake PS 124, 123, 123 and asleep 111: exactly 10 %, a dipper. A morning: no asleep reading,
    // so no fall, and no curve (its least-squares MESOR would be -15).
    struct Case {
        std::vector<Reading> rows;
        const char* fall;
        const char* diastolicFall;
        int row; // -1: none marked
        bool fitted;
    };
    const Case cases[] = {
        {{{0, 10, 0, 124, 80, 70}, {0, 14, 0, 123, 80, 70}, {0, 18, 0, 123, 80, 70}, {1, 2, 0, 111, 70, 60}},
         "10.00", "12.50", 2, true},
        {morning, "---", "---", -1, false},
    };
    for (const Case& c : cases) {
        QWidget host;
        StudyFixture f(c.rows);
        auto chart = makeCosinor(f.study, host);
        chart->setBounds(0, 0, 320, 351);
        EXPECT_EQ(chart->getResultsList()->item(6, 1)->text(), dec(c.fall));
        EXPECT_EQ(chart->getResultsList()->item(6, 2)->text(), dec(c.diastolicFall));
        for (int r = 1; r <= 4; ++r)
            EXPECT_EQ(chart->getResultsList()->item(r, 1)->text() == QLatin1String("---"), !c.fitted) << c.fall << " row " << r;
        EXPECT_NE(chart->getResultsList()->item(5, 1)->text(), QLatin1String("---")); // the variation needs no curve
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(chart->getPatternList()->item(r, 2)->text(), r == c.row ? QStringLiteral("X") : QStringLiteral("-"))
                << c.fall << " row " << r;
    }
}

TEST(CosinorChart, ShortRecordingsShowNoVectorAndNoFigureWithoutData)
{
    struct Case {
        const char* name;
        std::vector<Reading> rows;
        bool fitted;
        const char* variation; // of "PS"
    };
    const Case cases[] = {
        {"3 readings", zuvo::test::threeReadings(), false, "---"},
        {"4 readings in 3 minutes", zuvo::test::fourReadingsInThreeMinutes(), false, "1.91"},
        {"a morning", morning, false, "2.96"},
        {"a dipper",
         {{0, 10, 0, 124, 80, 70}, {0, 14, 0, 123, 80, 70}, {0, 18, 0, 123, 80, 70}, {1, 2, 0, 111, 70, 60}},
         true,
         "5.14"},
    };
    for (const Case& c : cases) {
        QWidget host;
        StudyFixture f(c.rows);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(f.study.completeAnalyzer->stats[k].fitted, c.fitted) << c.name;
        auto chart = makeCosinor(f.study, host);
        chart->setBounds(0, 0, 320, 351);
        // The dipper's diastolic vector lies under the heart rate's, of the same amplitude and phase.
        EXPECT_EQ(hasColour(chart->bitmap(), 0x800000), c.fitted) << c.name;
        EXPECT_EQ(hasColour(chart->bitmap(), 0x808000), c.fitted) << c.name;
        EXPECT_FALSE(!c.fitted && hasColour(chart->bitmap(), 0x000080)) << c.name;
        EXPECT_EQ(chart->getResultsList()->item(5, 1)->text(), dec(c.variation)) << c.name;
    }
}

TEST(CosinorChart, ClickAndKeysMoveTheStudySelection)
{
    QWidget host;
    StudyFixture f(morning);
    auto chart = makeCosinor(f.study, host);
    chart->setBounds(0, 0, 320, 351);
    int fired = 0;
    chart->OnSelectTime = [&](TCosinorGraphic* sender) {
        EXPECT_EQ(sender, chart.get());
        ++fired;
    };

    // The square's width stands for the whole recording: its middle (10:00) selects 10:10.
    click(chart.get(), QPoint(156, 100));
    EXPECT_EQ(f.study.selectedTime, readingTime(0, 10, 10));
    EXPECT_EQ(chart->getSelectedTime(), readingTime(0, 10, 10));
    EXPECT_EQ(fired, 1);
    // Outside the stored square (not the dial drawn 30 pixels lower): nothing.
    click(chart.get(), QPoint(10, 100));
    click(chart.get(), QPoint(156, 300));
    EXPECT_EQ(f.study.selectedTime, readingTime(0, 10, 10));
    EXPECT_EQ(fired, 1);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TDateTime expected;
    };
    const Step steps[] = {
        {Qt::Key_Plus, Qt::KeypadModifier, readingTime(0, 10, 30)},
        {Qt::Key_Plus, Qt::NoModifier, readingTime(0, 11, 0)},
        {Qt::Key_Plus, Qt::NoModifier, readingTime(0, 11, 0)}, // stays at the last
        {Qt::Key_Minus, Qt::KeypadModifier, readingTime(0, 10, 30)},
        {Qt::Key_A, Qt::NoModifier, readingTime(0, 10, 30)},
    };
    for (const Step& s : steps) {
        pressKey(chart.get(), s.key, s.modifiers);
        EXPECT_EQ(f.study.selectedTime, s.expected) << s.key;
    }
    f.study.setSelectedTime(readingTime(0, 9, 0));
    pressKey(chart.get(), Qt::Key_Minus);
    EXPECT_EQ(f.study.selectedTime, readingTime(0, 9, 0)); // stays at the first

    // Without a study nothing moves and nothing is drawn.
    TCosinorGraphic bare;
    putInSight(&bare, host);
    bare.setBounds(0, 0, 320, 351);
    pressKey(&bare, Qt::Key_Plus);
    click(&bare, QPoint(156, 100));
    EXPECT_TRUE(allWhite(bare.bitmap()));
}

// ---- histogram ----------------------------------------------------------------------------------

namespace {

constexpr TColor BarColour = 0xFF0000;

std::unique_ptr<THistoGraphic> makeHistogram(TMAPAStudy& study, QWidget& host, const char* channel,
                                             THistoGraphic::TGraphRange range, bool laidOut = true)
{
    auto chart = std::make_unique<THistoGraphic>();
    chart->setStudy(&study);
    chart->AddSeries(channel, BarColour, true);
    chart->setParent(&host);
    // Otherwise out of sight and at its first size, as a view that never showed it leaves it.
    if (laidOut) {
        putInSight(chart.get(), host);
        chart->setBounds(0, 0, 300, 201);
    }
    chart->setRange(range);
    return chart;
}

// The top of the bar of bin k, or -1 when the bin has no bar.
int barTop(const THistoGraphic& chart, int k)
{
    const chart::ValueScale& s = chart.getScale();
    const int x = (s.x(5 * k) + s.x(5 * k + 5)) / 2;
    for (int y = s.plot.top; y < s.plot.bottom; ++y)
        if (isColour(chart.bitmap(), x, y, BarColour))
            return y;
    return -1;
}

} // namespace

TEST(HistogramChart, BinsCountValidReadingsAsPercentOfThePeriod)
{
    // PS 101, 120, 250, 130 are valid; 140 is rejected and 150 in error. DP = PS x FC.
    StudyFixture f({{0, 9, 0, 101, 70, 99},
                    {0, 9, 15, 120, 80, 70},
                    {0, 9, 30, 250, 90, 80},
                    {0, 9, 45, 130, 85, 60},
                    {0, 10, 0, 140, 85, 70, 0, true},
                    {0, 10, 15, 150, 85, 70, 1}});
    QWidget host;
    auto ps = makeHistogram(f.study, host, "PS", grComplete, false);
    EXPECT_TRUE(allWhite(ps->bitmap())); // never resized: white
    ps->setBounds(0, 0, 300, 201);
    EXPECT_EQ(ps->getLayout().plot, (chart::Rect{40, 0, 292, 146}));
    EXPECT_EQ(ps->getLayout().bottomBand, (chart::Rect{40, 146, 292, 176}));
    EXPECT_EQ(ps->getLayout().leftBand, (chart::Rect{0, 0, 40, 146}));
    auto dp = makeHistogram(f.study, host, "DP", grComplete);
    for (THistoGraphic* c : {ps.get(), dp.get()}) {
        c->setValueLimits(0, 200, 0, 100);
        c->updateGraphic();
        EXPECT_EQ(c->getPercentBase(), 4);
    }
    EXPECT_EQ(ps->getScale().y(25), 110);

    struct Case {
        THistoGraphic* chart;
        int bin;
        double percent; // 0: no bar
    };
    const Case cases[] = {
        {ps.get(), 20, 25}, {ps.get(), 24, 25}, {ps.get(), 26, 25},
        {ps.get(), 39, 25},                       // 250 lands in the last bin
        {ps.get(), 28, 0}, {ps.get(), 30, 0},     // rejected, error
        {ps.get(), 25, 0},
        {dp.get(), 19, 25},                       // 9999, drawn from 95 to 100; the rejected 9800 is left out
        {dp.get(), 16, 25}, {dp.get(), 15, 25}, {dp.get(), 39, 25}, // 8400, 7800, 20000
        {dp.get(), 24, 0},
    };
    for (const Case& c : cases) {
        const int top = barTop(*c.chart, c.bin);
        if (c.percent == 0)
            EXPECT_EQ(top, -1) << c.bin;
        else
            EXPECT_EQ(top, c.chart->getScale().y(c.percent)) << c.bin;
    }
    // Bin 24 holds 120 to 124 and is drawn from 120 to 125.
    const chart::ValueScale& s = ps->getScale();
    EXPECT_TRUE(isColour(ps->bitmap(), s.x(120), 140, BarColour));
    EXPECT_TRUE(isColour(ps->bitmap(), s.x(125) - 1, 140, BarColour));
    EXPECT_FALSE(isColour(ps->bitmap(), s.x(125), 140, BarColour));
}

TEST(HistogramChart, EveryNightAndTheSpecialPeriodAsTheAnalyzersCountThem)
{
    // From 09:00 on the first day to 11:00 on the third; asleep 23:00-07:00, special 22:00-02:00.
    StudyFixture f({{0, 9, 0, 100, 70, 60},
                    {0, 23, 30, 110, 70, 60},
                    {1, 6, 0, 120, 70, 60},
                    {1, 23, 30, 130, 70, 60},
                    {2, 2, 30, 150, 70, 60},
                    {2, 11, 0, 140, 70, 60}},
                   "23:00", "07:00", "22:00", "02:00");
    struct Case {
        THistoGraphic::TGraphRange range;
        std::vector<int> bars; // bins with a bar among 20 (100), 22, 24, 26, 28 (140), 30 (150)
    };
    const Case cases[] = {
        {grComplete, {20, 22, 24, 26, 28, 30}},
        {grAsleep, {22, 24, 26, 30}},     // every night
        {grAwake, {20, 28}},
        {grSpecial, {22, 26}},            // 23:30 on any day; 02:30 does not
    };
    const TMAPAAnalyzer* analyzers[] = {f.study.completeAnalyzer.get(), f.study.awakeAnalyzer.get(),
                                        f.study.asleepAnalyzer.get(), f.study.specialAnalyzer.get()};
    for (const Case& c : cases) {
        QWidget host;
        auto chart = makeHistogram(f.study, host, "PS", c.range);
        EXPECT_EQ(chart->getPercentBase(), analyzers[c.range]->validCount) << "range " << c.range;
        for (int bin : {20, 22, 24, 26, 28, 30}) {
            const bool expected = std::find(c.bars.begin(), c.bars.end(), bin) != c.bars.end();
            EXPECT_EQ(barTop(*chart, bin) >= 0, expected) << "range " << c.range << " bin " << bin;
        }
    }

    // A special period whose start equals its end: the grid without bars.
    StudyFixture same({{0, 9, 0, 100, 70, 60}, {0, 12, 0, 110, 70, 60}}, "23:00", "07:00", "12:00", "12:00");
    QWidget host;
    auto chart = makeHistogram(same.study, host, "PS", grSpecial);
    EXPECT_EQ(chart->getPercentBase(), 0);
    EXPECT_TRUE(hasColour(chart->bitmap(), chart->bitmap().rect(), 0xD0D0D0));
    EXPECT_FALSE(hasColour(chart->bitmap(), chart->bitmap().rect(), BarColour));
    EXPECT_TRUE(textAt(chart->bitmap(), QPoint(28, 1), QStringLiteral("%")));
    // 30 pixels from the right edge, or further left when the unit is wider: never cut, and two pixels
    // off the edge.
    const int mmHgWidth = zuvo::test::textSize(QStringLiteral("mmHg")).width();
    EXPECT_TRUE(textAt(chart->bitmap(), QPoint(std::min(292 - 30, 292 - 2 - mmHgWidth), 146), QStringLiteral("mmHg")));
}

TEST(HistogramChart, MarkerAndAxisDrag)
{
    // No bar above the axis' 50 %, which the drag then starts from.
    StudyFixture f({{0, 9, 0, 100, 70, 60}, {0, 9, 15, 110, 80, 60}, {0, 9, 30, 110, 90, 60}});
    QWidget host;
    auto chart = makeHistogram(f.study, host, "PD", grComplete);
    const auto markerAt = [&](double value) {
        const int x = chart->getScale().x(value);
        return isColour(chart->bitmap(), x, 10, 0) && isColour(chart->bitmap(), x, 146 + 5, 0);
    };
    const QRect plotRow(41, 10, 250, 1);
    EXPECT_FALSE(hasColour(chart->bitmap(), plotRow, 0)); // no marker at 0
    chart->setMeanValue(140);
    EXPECT_FALSE(hasColour(chart->bitmap(), plotRow, 0)); // shows at the next redraw
    chart->updateGraphic();
    EXPECT_TRUE(markerAt(140));

    // A press inside the plot starts nothing.
    const chart::ValueAxes before = chart->getAxes();
    sendMouse(chart.get(), QEvent::MouseButtonPress, QPoint(100, 50));
    sendMouse(chart.get(), QEvent::MouseMove, QPoint(150, 80));
    sendMouse(chart.get(), QEvent::MouseButtonRelease, QPoint(150, 80));
    EXPECT_EQ(chart->getAxes().xMin, before.xMin);
    EXPECT_EQ(chart->getAxes().yMax, before.yMax);

    // From the value-axis band: both axes pan with the mouse; the marker keeps its value.
    sendMouse(chart.get(), QEvent::MouseButtonPress, QPoint(100, 160));
    sendMouse(chart.get(), QEvent::MouseMove, QPoint(110, 150));
    sendMouse(chart.get(), QEvent::MouseButtonRelease, QPoint(110, 150));
    EXPECT_DOUBLE_EQ(chart->getAxes().xMin, -200.0 * 10 / 292);
    EXPECT_DOUBLE_EQ(chart->getAxes().xMax, 200 - 200.0 * 10 / 292);
    EXPECT_DOUBLE_EQ(chart->getAxes().yMin, -50.0 * 10 / 176);
    EXPECT_TRUE(markerAt(140));
    // The mouse released, moves do nothing.
    sendMouse(chart.get(), QEvent::MouseMove, QPoint(200, 150));
    EXPECT_DOUBLE_EQ(chart->getAxes().xMin, -200.0 * 10 / 292);

    // Zooming until the value range is empty leaves a white chart; widening brings the grid back.
    chart->setInteraction(THistoGraphic::giZoom);
    sendMouse(chart.get(), QEvent::MouseButtonPress, QPoint(10, 160));
    sendMouse(chart.get(), QEvent::MouseMove, QPoint(250, 160));
    EXPECT_LT(chart->getAxes().xMax, chart->getAxes().xMin);
    EXPECT_TRUE(allWhite(chart->bitmap()));
    // An inverted range widens back by going on in the same direction.
    sendMouse(chart.get(), QEvent::MouseMove, QPoint(490, 160));
    sendMouse(chart.get(), QEvent::MouseButtonRelease, QPoint(490, 160));
    EXPECT_GT(chart->getAxes().xMax, chart->getAxes().xMin);
    EXPECT_TRUE(hasColour(chart->bitmap(), chart->bitmap().rect(), 0xD0D0D0));
    EXPECT_TRUE(hasColour(chart->bitmap(), chart->bitmap().rect(), BarColour));
}

// A narrow distribution is not cut off at the top: until the user moves the axes, the percent axis
// reaches the least whole ten above its 50 % that shows the highest bar's top inside the picture.
TEST(HistogramChart, PercentAxisHoldsTheHighestBarUntilTheAxesAreMoved)
{
    const auto readings = [](int shared, int total) {
        std::vector<Reading> rows;
        for (int i = 0; i < total; ++i)
            rows.push_back({0, 9, 5 * i, i < shared ? 128 : 60 + 10 * i, 70, 60});
        return rows;
    };
    struct Case {
        int shared, total;
        double top;
    };
    for (const Case c : {Case{4, 7, 60}, Case{1, 1, 110}, Case{2, 5, 50}, Case{1, 2, 60}}) {
        SCOPED_TRACE(std::to_string(c.shared) + " of " + std::to_string(c.total));
        StudyFixture f(readings(c.shared, c.total));
        QWidget host;
        auto chart = makeHistogram(f.study, host, "PS", grComplete);
        const chart::ValueScale& s = chart->getScale();
        EXPECT_DOUBLE_EQ(s.yMin + (s.plot.top - s.plot.bottom) / s.pxPerY, c.top);
        const int top = barTop(*chart, 25);
        EXPECT_EQ(top, s.y(100.0 * c.shared / c.total));
        EXPECT_GE(top, 2); // a free row above its outline
        EXPECT_EQ(chart->getAxes().yMax, 50); // the axes as set
    }

    // A pan starts from the axis as shown and leaves it where the user puts it, bars cut or not.
    StudyFixture f(readings(4, 7));
    QWidget host;
    auto chart = makeHistogram(f.study, host, "PS", grComplete);
    sendMouse(chart.get(), QEvent::MouseButtonPress, QPoint(100, 160));
    sendMouse(chart.get(), QEvent::MouseMove, QPoint(100, 150));
    sendMouse(chart.get(), QEvent::MouseButtonRelease, QPoint(100, 150));
    EXPECT_DOUBLE_EQ(chart->getAxes().yMax, 60 - 60.0 * 10 / 176);
    EXPECT_EQ(barTop(*chart, 25), 0); // 57 % above 56.6 %: cut off at the picture's top
    // Axes set anew are fitted again.
    chart->setValueLimits(0, 200, 0, 50);
    chart->updateGraphic();
    EXPECT_EQ(barTop(*chart, 25), chart->getScale().y(400.0 / 7));
    EXPECT_GE(barTop(*chart, 25), 2);
}

// The panel writes the title above the picture: the tallest bar the axis holds keeps a free row
// under the title's descenders, as the printed histogram does.
TEST(HistogramChart, TheTallestBarStaysClearOfTheTitlesDescenders)
{
    for (const int shared : {4, 5, 6, 7}) {
        SCOPED_TRACE(std::to_string(shared) + " of 7");
        std::vector<Reading> rows;
        for (int i = 0; i < 7; ++i)
            rows.push_back({0, 9, 5 * i, 128, 70, i < shared ? 72 : 40 + 10 * i});
        StudyFixture f(rows);
        QWidget host;
        auto chart = makeHistogram(f.study, host, "FC", grComplete);
        chart->setTitle(QString::fromUtf8("Frecuencia Card\u00edaca Completo"));
        const QImage panel = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint box = chart->paintBox()->pos();
        // The title's lowest pixel darker than the panel's own colour, above the picture.
        const int background = qGray(panel.pixel(panel.width() - 4, 1));
        int titleBottom = -1;
        for (int y = 0; y < box.y(); ++y)
            for (int x = box.x() + 45; x < 200; ++x)
                if (qGray(panel.pixel(x, y)) < background - 24)
                    titleBottom = y;
        ASSERT_GT(titleBottom, 0);
        EXPECT_GT(box.y() + barTop(*chart, 14), titleBottom + 1);
    }
}

TEST(HistogramChart, TimeLineStyleJoinsValidReadings)
{
    // 09:30 is rejected; the search for a next reading stops before the last one, which stands alone.
    StudyFixture f({{0, 9, 0, 100, 70, 60},
                    {0, 9, 30, 180, 70, 60, 0, true},
                    {0, 10, 0, 140, 70, 60},
                    {0, 11, 0, 160, 70, 60},
                    {0, 11, 30, 170, 70, 60}});
    QWidget host;
    auto chart = makeHistogram(f.study, host, "PS", grComplete);
    chart->setValueLimits(readingTime(0, 8, 0), readingTime(0, 12, 0), 0, 200);
    chart->setColor(0x00C000);
    chart->setStyle(THistoGraphic::gsLine);
    const chart::ValueScale& s = chart->getScale();
    const auto at = [&](int hour, int minute, double value) {
        const double offset = (readingTime(0, hour, minute) - readingTime(0, 8, 0)) * s.pxPerX + 0.5;
        return QPoint(static_cast<int>(std::nearbyint(offset)) + s.plot.left, s.y(value));
    };
    const QImage& img = chart->bitmap();
    const QPoint a = at(9, 0, 100), b = at(10, 0, 140), c = at(11, 0, 160), d = at(11, 30, 170);
    const QPoint mid = (a + b) / 2;
    EXPECT_TRUE(colourNear(img, mid.x(), mid.y(), BarColour));        // 09:00 to 10:00, past the rejected one
    EXPECT_FALSE(colourNear(img, at(9, 30, 180).x(), at(9, 30, 180).y(), BarColour, 2));
    EXPECT_TRUE(colourNear(img, (b + c).x() / 2, (b + c).y() / 2, BarColour));
    EXPECT_FALSE(colourNear(img, (c + d).x() / 2, (c + d).y() / 2, BarColour, 2));
    EXPECT_TRUE(isColour(img, d.x(), d.y(), 0x00C000));               // a lone point in the label colour
}

// ---- dispersion ---------------------------------------------------------------------------------

namespace {

constexpr TColor DotColour = 0x00C000;

// A scatter chart as the dispersion view makes it: y 30-180, x 40-300, laid out at 500 x 301
// (plot 40..492 x 0..246).
std::unique_ptr<TDispersionGraphic> makeDispersion(TMAPAStudy& study, QWidget& host, const char* x, const char* y,
                                                   TDispersionGraphic::TGraphRange range, const QString& title)
{
    auto chart = std::make_unique<TDispersionGraphic>();
    chart->setValueLimits(30, 180);
    chart->setStudy(&study);
    chart->setTimeLimits(40, 300);
    chart->setNumberFormat(QStringLiteral("0"));
    chart->AddSeries(x, y, DotColour, true);
    chart->setRange(range);
    putInSight(chart.get(), host);
    chart->setBounds(0, 0, 500, 301);
    chart->setTitle(title);
    chart->updateGraphic();
    return chart;
}

std::vector<Reading> pairs(const std::vector<std::pair<int, int>>& psPd)
{
    std::vector<Reading> rows;
    int minute = 0;
    for (const auto& [ps, pd] : psPd) {
        rows.push_back({0, 9 + minute / 60, minute % 60, ps, pd, 70});
        minute += 15;
    }
    return rows;
}

// Black pixels in the plot apart from the text cells at the text position.
bool blackInPlot(const QImage& image, const chart::ValueScale& s)
{
    const QRect texts(s.x(240), s.y(170), 200, 40);
    for (int y = s.plot.top; y < s.plot.bottom; ++y)
        for (int x = s.plot.left + 1; x < s.plot.right; ++x)
            if (!texts.contains(x, y) && isColour(image, x, y, 0))
                return true;
    return false;
}

} // namespace

TEST(DispersionChart, RegressionLineRSquaredAndStiffnessIndex)
{
    const QString aasiTitle = QString::fromUtf8("Presión Sistólica vs Presión Diastólica - Completo");
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> psPd; // x = PD, y = PS
        const char* rSquared;                 // nullptr: no line, no text
        const char* aasi;
        bool line;
    };
    const Case cases[] = {
        {"on y = x + 20", {{90, 70}, {100, 80}, {110, 90}, {125, 105}, {140, 120}, {150, 130}}, "R\u00B2: 1.0000",
         "AASI: 0.000", true},
        // r comes out as 1.000000000000002 here: the index must not print as -0.000.
        {"on y = x + 24", {{129, 105}, {147, 123}, {144, 120}, {103, 79}, {96, 72}, {148, 124}}, "R\u00B2: 1.0000",
         "AASI: 0.000", true},
        {"equal y", {{130, 70}, {130, 80}, {130, 90}, {130, 105}, {130, 120}, {130, 130}}, "R\u00B2: 0.0000",
         "AASI: 1.000", true},
        {"five points", {{90, 70}, {100, 80}, {110, 90}, {125, 105}, {140, 120}}, nullptr, nullptr, false},
        // Equal x values have no line of this form; r is 0.
        {"equal x", {{90, 80}, {100, 80}, {110, 80}, {125, 80}, {140, 80}, {150, 80}}, "R\u00B2: 0.0000",
         "AASI: 1.000", false},
    };
    for (const Case& c : cases) {
        StudyFixture f(pairs(c.psPd));
        QWidget host;
        auto chart = makeDispersion(f.study, host, "PD", "PS", grComplete, aasiTitle);
        const QImage& img = chart->bitmap();
        const chart::ValueScale& s = chart->getScale();
        for (const auto& [ps, pd] : c.psPd)
            EXPECT_TRUE(colourNear(img, s.x(pd), s.y(ps), DotColour, 2)) << c.name << " " << pd << "," << ps;
        const QPoint text(s.x(240), s.y(170));
        if (c.rSquared) {
            EXPECT_TRUE(textAt(img, text, dec(c.rSquared))) << c.name;
            EXPECT_TRUE(textAt(img, text + QPoint(0, 14), dec(c.aasi))) << c.name;
        }
        EXPECT_EQ(blackInPlot(img, s), c.line) << c.name;
        if (c.line) {
            // The line passes through the points and reaches 10 units beyond the extreme ones.
            const auto& [ps0, pd0] = c.psPd.front();
            const auto& [ps5, pd5] = c.psPd.back();
            EXPECT_TRUE(colourNear(img, s.x(pd0), s.y(ps0), 0)) << c.name;
            EXPECT_TRUE(colourNear(img, s.x(pd5), s.y(ps5), 0)) << c.name;
            EXPECT_TRUE(colourNear(img, s.x(pd0 - 9), s.y(ps0 - (c.psPd[0].first == c.psPd[1].first ? 0 : 9)), 0))
                << c.name;
            EXPECT_FALSE(colourNear(img, s.x(pd0 - 13), s.y(ps0), 0)) << c.name;
        }

        // The index goes by the channels and the period, whatever the title says.
        chart->setTitle(QStringLiteral("Systolic vs Diastolic Pressure - Complete"));
        chart->updateGraphic();
        if (c.aasi)
            EXPECT_TRUE(textAt(chart->bitmap(), text + QPoint(0, 14), dec(c.aasi))) << c.name;
        EXPECT_TRUE(chart->showsStiffnessIndex(0));
        chart->setRange(grAwake); // every reading is awake: the same points, no index
        if (c.aasi) {
            EXPECT_TRUE(textAt(chart->bitmap(), text, dec(c.rSquared))) << c.name;
            EXPECT_FALSE(textAt(chart->bitmap(), text + QPoint(0, 14), QStringLiteral("AASI:"))) << c.name;
        }
        EXPECT_FALSE(chart->showsStiffnessIndex(0));
    }
}

// In a chart too narrow for them at the data point (240, 170), the fit's texts move left just as far
// as they must to end inside the picture, both by the same amount so they stay aligned.
TEST(DispersionChart, FitTextsMoveLeftOnlyAsFarAsANarrowChartNeeds)
{
    StudyFixture f(pairs({{90, 70}, {100, 80}, {110, 90}, {125, 105}, {140, 120}, {150, 130}}));
    QWidget host;
    auto chart = makeDispersion(f.study, host, "PD", "PS", grComplete, QStringLiteral("x"));
    const QString rSquared = dec("R\u00B2: 1.0000"), aasi = dec("AASI: 0.000");
    const int textWidth = std::max(zuvo::test::textSize(rSquared).width(), zuvo::test::textSize(aasi).width());
    for (int width : {500, 270, 200}) {
        chart->setBounds(0, 0, width, 301);
        chart->updateGraphic();
        const chart::ValueScale& s = chart->getScale();
        const QPoint text(std::min(s.x(240), chart->bitmap().width() - textWidth), s.y(170));
        EXPECT_TRUE(textAt(chart->bitmap(), text, rSquared)) << width;
        EXPECT_TRUE(textAt(chart->bitmap(), text + QPoint(0, 14), aasi)) << width;
    }
}

TEST(DispersionChart, PointsOfThePeriodOnlyAndUnitsByChannel)
{
    // Asleep 23:00-07:00, special 22:00-02:00 over midnight. x = PS, y = FC.
    StudyFixture f({{0, 9, 0, 100, 70, 60},
                    {0, 22, 30, 120, 70, 70},
                    {1, 1, 30, 140, 70, 80},
                    {1, 9, 0, 160, 70, 90},
                    {1, 10, 0, 180, 70, 100, 0, true},
                    {1, 11, 0, 200, 70, 110, 1},
                    // Beyond the x axis: still a reading of the period; the walk goes on past it.
                    {1, 12, 0, 310, 70, 120},
                    {1, 13, 0, 220, 70, 130}},
                   "23:00", "07:00", "22:00", "02:00");
    struct Point {
        int ps, fc;
    };
    const Point points[] = {{100, 60}, {120, 70}, {140, 80}, {160, 90}, {180, 100}, {200, 110}, {220, 130}};
    struct Case {
        TDispersionGraphic::TGraphRange range;
        std::vector<int> drawn; // PS values with a circle
    };
    const Case cases[] = {
        {grComplete, {100, 120, 140, 160, 220}},
        {grAwake, {100, 120, 160, 220}}, // 22:30 is before the sleep time
        {grAsleep, {140}},
        {grSpecial, {120, 140}},
    };
    for (const Case& c : cases) {
        QWidget host;
        auto chart = makeDispersion(f.study, host, "PS", "FC", c.range, QStringLiteral("x"));
        const chart::ValueScale& s = chart->getScale();
        for (const Point& p : points) {
            const bool expected = std::find(c.drawn.begin(), c.drawn.end(), p.ps) != c.drawn.end();
            EXPECT_EQ(colourNear(chart->bitmap(), s.x(p.ps), s.y(p.fc), DotColour, 2), expected)
                << "range " << c.range << " PS " << p.ps;
        }
        EXPECT_TRUE(textAt(chart->bitmap(), QPoint(28, 1), QStringLiteral("bpm")));
        const int mmHgWidth = zuvo::test::textSize(QStringLiteral("mmHg")).width();
        EXPECT_TRUE(textAt(chart->bitmap(), QPoint(std::min(492 - 30, 492 - 2 - mmHgWidth), 246), QStringLiteral("mmHg")));
    }
}

TEST(DispersionChart, ClickSelectsTheFirstReadingAndKeysStep)
{
    StudyFixture f(morning);
    QWidget host;
    auto chart = makeDispersion(f.study, host, "PS", "PD", grComplete, QStringLiteral("x"));
    int fired = 0;
    chart->OnSelectTime = [&](TDispersionGraphic*) { ++fired; };
    f.study.setSelectedTime(readingTime(0, 11, 0));

    click(chart.get(), QPoint(20, 100)); // the value band
    EXPECT_EQ(f.study.selectedTime, readingTime(0, 11, 0));
    click(chart.get(), QPoint(300, 100));
    EXPECT_EQ(f.study.selectedTime, readingTime(0, 9, 0));
    EXPECT_EQ(chart->getSelectedTime(), readingTime(0, 9, 0));
    pressKey(chart.get(), Qt::Key_Plus);
    EXPECT_EQ(f.study.selectedTime, readingTime(0, 9, 20));
    EXPECT_EQ(fired, 2);

    // The colour setters write the study's colours, which this chart does not draw.
    chart->setSleepColor(0x123456);
    EXPECT_EQ(f.study.sleepColor, 0x123456u);
}

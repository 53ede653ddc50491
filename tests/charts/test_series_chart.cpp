// The time-series chart and the trend chart, checked on the pixels they draw for a small study.
//
// Every chart here gets a bitmap of 645 x 230: the plot is (40, 0, 645, 200), the time axis one day
// from 09:00, so 600 pixels per day (25 per hour), and the values 0 to 200 one pixel each.

#include "../core/ReadingsFixture.h"
#include "RecordingFixtures.h"

#include "charts/MAPAGraphic.h"
#include "charts/SeriesDrawing.h"
#include "charts/SeriesGraphic.h"
#include "core/MAPAStudy.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/Color.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

using zuvo::test::Reading;
using zuvo::test::readingTime;

namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor Black = 0x000000;
constexpr TColor Red = 0x0000FF;
constexpr TColor GridGrey = 0xD0D0D0;
constexpr TColor SleepColour = 0xC0C0C0;
constexpr TColor SpecialColour = 0xE0F0E0;
constexpr TColor Navy = 0x800000;

// The reading x of each, with the offset from 09:00 in pixels plus one half an exact integer.
const std::vector<Reading> dayReadings = {
    {0, 9, 0, 130, 80, 70},                      // x 40
    {0, 10, 6, 140, 90, 75},                     // x 68
    {0, 12, 30, 150, 95, 80, 0, true},           // x 128, rejected
    {0, 15, 18, 125, 78, 72, 3},                 // x 198, in error
    {0, 20, 42, 128, 76, 68},                    // x 333
    {0, 23, 30, 110, 65, 60},                    // x 403
    {1, 3, 6, 105, 62, 58},                      // x 493
    {1, 6, 54, 112, 66, 59},                     // x 588
    {1, 9, 0, 160, 85, 72},                      // x 640
};

class Study {
public:
    explicit Study(const std::vector<Reading>& rows) : signal(zuvo::test::makeSignal(rows))
    {
        study.signal = signal.get();
        study.sleepTime = "23:00";
        study.wakeupTime = "07:00";
        study.specialTimeInit = "12:00";
        study.specialTimeEnd = "14:00";
        study.awakePS = "135";
        study.awakePD = "85";
        study.asleepPS = "120";
        study.asleepPD = "70";
        study.sleepColor = SleepColour;
        study.specialColor = SpecialColour;
        study.notifyDataChanged();
    }
    TDateTime time(int index) const { return signal->getTime(index); }

    std::unique_ptr<TRawFileSignal<signed char>> signal;
    TMAPAStudy study;
};

// Reaches the chart's layout and scales.
template <typename Base>
class Probe : public Base {
public:
    using Base::Base;
    using Base::plotRect;
    using Base::valueMax;
    using Base::valueMin;
    using Base::pxPerDay;
    using Base::pxPerValue;
    using Base::timeInterval;
};
using SeriesProbe = Probe<TSeriesGraphic>;
using TrendProbe = Probe<TMAPAGraphic>;

// Configured as the views configure a chart, then given its parent, in sight, and the test size.
template <typename Chart>
Chart* makeChart(QWidget& host, TMAPAStudy& study, const std::vector<TSeriesGraphic::serieStruct>& series = {})
{
    auto* chart = new Chart;
    chart->setValueLimits(0, 200);
    chart->setScaleInterval(EncodeTime(0, 30, 0, 0), 10);
    chart->setStudy(&study);
    for (const auto& s : series)
        chart->AddSeries(s.name, s.colour, s.visible);
    chart->setParent(&host);
    // In sight: a chart out of sight does not draw.
    chart->show();
    host.show();
    chart->setBounds(0, 0, 645 + 2 * ChartPanel::Edge + 4, 230 + 25);
    return chart;
}

TColor at(const ChartPanel* chart, int x, int y)
{
    return fromQRgb(chart->bitmap().pixel(x, y));
}

// Whether text, drawn in the charts' label font at (x, y), shows in the chart in colour. Text is
// antialiased, so the pixels compared are those the text covers mostly on a blank picture: in the
// chart each lies close to the reference, whatever light background the text was drawn on. A wrong
// character, colour or position leaves some of them far off.
bool showsText(const ChartPanel* chart, int x, int y, const QString& text, TColor colour, bool bold = false)
{
    QImage reference = newBitmap(chart->bitmap().width(), chart->bitmap().height());
    {
        TCanvas c(reference);
        c.brush.style = BrushStyle::Clear;
        c.font.setSize(8);
        c.font.bold = bold;
        c.font.color = colour;
        c.textOut(x, y, text);
    }
    const QRgb full = toQRgb(colour);
    const auto inkOf = [](QRgb p) { return 3 * 255 - qRed(p) - qGreen(p) - qBlue(p); };
    int strong = 0;
    for (int row = 0; row < reference.height(); ++row)
        for (int col = 0; col < reference.width(); ++col) {
            const QRgb r = reference.pixel(col, row);
            if (inkOf(r) * 10 < inkOf(full) * 6)
                continue;
            ++strong;
            // Within 48 of the reference, or inked more: a line of the text's colour may cross it.
            const QRgb c = chart->bitmap().pixel(col, row);
            const auto near = [](int chart, int ref, int ink) {
                return std::min(ref, ink) - 48 <= chart && chart <= std::max(ref, ink) + 48;
            };
            if (!near(qRed(c), qRed(r), qRed(full)) || !near(qGreen(c), qGreen(r), qGreen(full))
                || !near(qBlue(c), qBlue(r), qBlue(full)))
                return false;
        }
    return strong >= 5;
}

int countColour(const ChartPanel* chart, QRect area, TColor colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += at(chart, x, y) == colour ? 1 : 0;
    return n;
}

int rowHeight()
{
    QImage image = newBitmap(10, 10);
    TCanvas c(image);
    c.font.setSize(8);
    return c.textHeight(QStringLiteral("0"));
}

void sendKey(QWidget* chart, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(chart, &press);
}

void click(ChartPanel* chart, QPoint p)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(p), chart->paintBox()->mapToGlobal(QPointF(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart->paintBox(), &e);
    }
}

} // namespace

// ---- time-series chart: layout, grid and bands ---------------------------------------------------

TEST(SeriesChart, GridBandsAndRampsFallOnTheirPixels)
{
    QWidget host;
    Study s(dayReadings);
    auto* chart = makeChart<SeriesProbe>(host, s.study);

    EXPECT_EQ(chart->startTime(), s.time(0));
    EXPECT_EQ(chart->endTime(), s.time(8));
    EXPECT_EQ(chart->plotRect.left, 40);
    EXPECT_EQ(chart->plotRect.right, 645);
    EXPECT_EQ(chart->plotRect.bottom, 200);
    EXPECT_DOUBLE_EQ(chart->pxPerDay, 600.0);
    EXPECT_DOUBLE_EQ(chart->pxPerValue, -1.0);

    // The label width asks for the hour step and a 3-hour grid period: lines every 75 pixels.
    EXPECT_DOUBLE_EQ(chart->timeInterval * 86400, 3600.0);
    for (int x : {40, 115, 190, 265, 340, 415, 490, 565, 640})
        EXPECT_EQ(at(chart, x, 50), GridGrey) << x;
    EXPECT_EQ(at(chart, 115, 209), GridGrey);      // 10 pixels into the bottom band, end pixel left out
    EXPECT_EQ(at(chart, 115, 210), 0xE9E9E9);      // the ramp line under it

    // Value lines every 20 (the smallest multiple of 10 taller than a label), from 10 pixels left of
    // the plot: y(100) = 200 + trunc(-99.5) = 101, and y(0) = 200 on the plot's bottom edge.
    EXPECT_EQ(at(chart, 300, 101), GridGrey);
    EXPECT_EQ(at(chart, 30, 101), GridGrey);
    EXPECT_EQ(at(chart, 29, 101), White);
    EXPECT_EQ(at(chart, 300, 111), White);

    // Asleep band 23:00 to 07:00: x 390 to 589; special band 12:00 to 14:00: x 115 to 164 over the
    // plot's height, the 12:00 grid line on top.
    const struct {
        int x, y;
        TColor colour;
    } pixels[] = {
        {389, 50, White},          {390, 50, SleepColour},  {589, 50, SleepColour}, {590, 50, White},
        {390, 0, SleepColour},     {390, 199, SleepColour}, {116, 50, SpecialColour},
        {164, 50, SpecialColour},  {165, 50, White},        {114, 50, White},        {130, 199, SpecialColour},
        // Ramps: left band even columns 0xFDFDFD at x 0 down to 0xD7D7D7 at x 38; bottom band even
        // rows from the bitmap's bottom, 0xFBFBFB at y 228 up to 0xE1E1E1 at y 202.
        {0, 50, 0xFDFDFD},         {36, 50, 0xD9D9D9},      {38, 50, 0xD7D7D7},      {37, 50, White},
        {300, 228, 0xFBFBFB},      {300, 202, 0xE1E1E1},    {300, 201, White},       {300, 200, GridGrey},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(at(chart, p.x, p.y), p.colour) << p.x << "," << p.y;

    // Labels: values in the number format beside their line, times centred under theirs.
    QImage image = newBitmap(10, 10);
    TCanvas measure(image);
    measure.font.setSize(8);
    const int hLabel = measure.textHeight(QStringLiteral("1")) + 5;
    const int wLabel = measure.textWidth(QStringLiteral("00:00:00")) + 10;
    EXPECT_TRUE(showsText(chart, 0, 101 - hLabel / 2, QStringLiteral("100.0"), Black));
    EXPECT_TRUE(showsText(chart, 115 - wLabel / 2, 230 - hLabel, QStringLiteral("12:00:00"), Black));
    EXPECT_TRUE(showsText(chart, 490 - wLabel / 2, 230 - hLabel, QStringLiteral("03:00:00"), Black));

    // The label colour redraws the labels only.
    chart->setColor(Red);
    EXPECT_TRUE(showsText(chart, 0, 101 - hLabel / 2, QStringLiteral("100.0"), Red));
    EXPECT_EQ(at(chart, 300, 101), GridGrey);
}

// Labels at the picture's edges keep their grid position as far as the picture allows: the top value
// (200 at y 1) moves down to the top edge and the last time label (09:00 at x 640) left to the right
// edge, whole; the labels away from the edges stay where the grid puts them.
TEST(SeriesChart, LabelsAtTheEdgesAreMovedInsideThePictureWhole)
{
    QWidget host;
    Study s(dayReadings);
    auto* chart = makeChart<SeriesProbe>(host, s.study);
    QImage image = newBitmap(10, 10);
    TCanvas measure(image);
    measure.font.setSize(8);
    const int hLabel = measure.textHeight(QStringLiteral("1")) + 5;
    const int wLabel = measure.textWidth(QStringLiteral("00:00:00")) + 10;
    const int wTime = measure.textWidth(QStringLiteral("09:00:00"));

    EXPECT_TRUE(showsText(chart, 0, 0, QStringLiteral("200.0"), Black));
    EXPECT_TRUE(showsText(chart, 0, 200 - hLabel / 2, QStringLiteral("0.0"), Black));
    EXPECT_TRUE(showsText(chart, 40 - wLabel / 2, 230 - hLabel, QStringLiteral("09:00:00"), Black));
    ASSERT_GT(640 - wLabel / 2 + wTime, 645);
    EXPECT_TRUE(showsText(chart, 645 - wTime, 230 - hLabel, QStringLiteral("09:00:00"), Black));
    EXPECT_TRUE(showsText(chart, 565 - wLabel / 2, 230 - hLabel, QStringLiteral("06:00:00"), Black));
}

TEST(SeriesChart, LimitLinesAroundTheAsleepBand)
{
    QWidget host;
    Study s(dayReadings);
    auto* chart = makeChart<SeriesProbe>(host, s.study);
    EXPECT_EQ(at(chart, 200, 116), White); // off by default
    chart->setMeanVisible(true);
    chart->updateGraphic();

    // Awake limits from the plot's left to the asleep band and from one pixel after it to the right
    // edge, asleep limits over the band: PD 85 at y 116 and 70 at y 131, PS 135 at y 66 and 120 at y 81.
    for (int y : {116, 66}) {
        EXPECT_EQ(at(chart, 40, y), Black) << y;
        EXPECT_EQ(at(chart, 389, y), Black) << y;
        EXPECT_EQ(at(chart, 390, y), SleepColour) << y;
        EXPECT_EQ(at(chart, 590, y), White) << y;
        EXPECT_EQ(at(chart, 591, y), Black) << y;
        EXPECT_EQ(at(chart, 644, y), Black) << y;
    }
    for (int y : {131, 81}) {
        EXPECT_EQ(at(chart, 389, y), y == 81 ? GridGrey : White) << y;
        EXPECT_EQ(at(chart, 390, y), y == 81 ? GridGrey : SleepColour) << y;
        EXPECT_EQ(at(chart, 391, y), Black) << y;
        EXPECT_EQ(at(chart, 589, y), Black) << y;
        EXPECT_EQ(at(chart, 590, y), y == 81 ? GridGrey : White) << y;
    }
}

TEST(SeriesChart, StudyWithoutReadingsLeavesTheBitmapAsItWas)
{
    QWidget host;
    Study s({});
    auto* chart = makeChart<SeriesProbe>(host, s.study);
    EXPECT_EQ(chart->startTime(), 0.0);
    EXPECT_EQ(chart->endTime(), 0.0);
    chart->bitmap().fill(Qt::green);
    chart->updateGraphic();
    EXPECT_EQ(chart->bitmap().pixel(300, 100), QColor(Qt::green).rgb());
    // Keys do nothing without readings.
    int fired = 0;
    chart->OnSelectTime = [&](TSeriesGraphic*) { ++fired; };
    sendKey(chart, Qt::Key_Plus);
    EXPECT_EQ(fired, 0);

    // Without any study the same, and nothing is selected.
    auto* bare = new SeriesProbe;
    bare->setParent(&host);
    bare->show();
    bare->setBounds(0, 0, 653, 255);
    EXPECT_EQ(bare->startTime(), 0.0);
    bare->setSleepColor(Red);
    bare->setSelectedTime(s.time(0));
    EXPECT_EQ(fired, 0);
}

TEST(SeriesChart, NothingIsDrawnBeforeTheParentAndTheOwnerFreesTheChart)
{
    Study s(dayReadings);
    QPointer<SeriesProbe> chart;
    {
        QWidget owner;
        chart = new SeriesProbe(&owner);
        chart->setValueLimits(0, 200);
        chart->setStudy(&s.study);
        chart->setBounds(0, 0, 653, 255);
        EXPECT_EQ(chart->parentWidget(), nullptr);
        EXPECT_EQ(countColour(chart, QRect(0, 0, 645, 230), White), 645 * 230);

        // The value axis around a channel over every reading, the rejected and error ones included,
        // one value interval beyond.
        chart->setScaleInterval(EncodeTime(0, 30, 0, 0), 10);
        chart->AddSeries("PD", Navy, true);
        chart->normalize(0);
        EXPECT_EQ(chart->valueMin, 52.0);
        EXPECT_EQ(chart->valueMax, 105.0); // the rejected reading's 95
        chart->normalize(1); // no such series: the interval around zero
        EXPECT_EQ(chart->valueMin, -10.0);
        EXPECT_EQ(chart->valueMax, 10.0);
    }
    EXPECT_TRUE(chart.isNull());
}

TEST(SeriesChart, DegenerateAxesStillEndTheDrawing)
{
    // Steps that are zero, negative, or too small to move the values would never end a grid loop;
    // a plot narrower than 5 pixels a day makes the time scale negative. Each drawing must return.
    QWidget host;
    Study s(dayReadings);
    struct Case {
        const char* name;
        double valueInterval, valueMin, valueMax, days;
        QSize panel;
    };
    const Case cases[] = {
        {"zero value interval", 0, 0, 200, 1, {653, 255}},
        {"negative value interval", -10, 0, 200, 1, {653, 255}},
        {"huge values", 10, -1e300, 1e300, 1, {653, 255}},
        {"tiny value range", 10, 1e15, 1e15 + 0.5, 1, {653, 255}},
        {"narrow plot over weeks", 10, 0, 200, 30, {100, 255}},
        {"very long axis", 10, 0, 200, 1e7, {653, 255}},
    };
    for (const Case& c : cases) {
        for (TSeriesGraphic::TGraphStyle style : {TSeriesGraphic::gsLine, TSeriesGraphic::gsBar}) {
            auto* chart = makeChart<SeriesProbe>(host, s.study, {{"PS", Navy, true}});
            chart->setValueLimits(c.valueMin, c.valueMax);
            chart->setScaleInterval(EncodeTime(0, 30, 0, 0), c.valueInterval);
            chart->setTimeLimits(s.time(0), s.time(0) + c.days);
            chart->setBounds(0, 0, c.panel.width(), c.panel.height());
            chart->setStyle(style); // returns: the check is that it does
            delete chart;
        }
    }
}

// ---- time-series chart: curves and bars ---------------------------------------------------------

TEST(SeriesChart, CurvesSkipRejectedAndErrorReadingsAndNameTheirChannel)
{
    QWidget host;
    Study s(dayReadings);
    auto* chart = makeChart<SeriesProbe>(host, s.study, {{"PS", Navy, true}, {"PD", Red, false}});

    // Through the valid readings: (68, 61) and (333, 73) are both points, the rejected (128, 51) and
    // the error reading (198, 76) are not.
    EXPECT_EQ(at(chart, 68, 61), Navy);
    EXPECT_EQ(at(chart, 333, 73), Navy);
    EXPECT_EQ(at(chart, 128, 51), SpecialColour);
    EXPECT_EQ(countColour(chart, QRect(196, 74, 5, 5), Navy), 0);
    EXPECT_EQ(countColour(chart, QRect(128, 62, 1, 4), Navy), 1); // on the straight line from 68 to 333
    // The channel name in bold at (x + 2, y - 10) of the first point (40, 71).
    EXPECT_TRUE(showsText(chart, 42, 61, QStringLiteral("PS"), Navy, true));
    // The hidden series draws nothing.
    EXPECT_EQ(countColour(chart, QRect(40, 0, 605, 200), Red), 0);
}

TEST(SeriesChart, CosinorCurveOnlyForFittedChannels)
{
    QWidget host;
    Study s(dayReadings);
    ASSERT_NE(s.study.completeAnalyzer->stats[0].amplitude, 0.0);
    const auto render = [&](const char* channel, bool cos) {
        auto* chart = makeChart<SeriesProbe>(host, s.study, {{channel, Navy, true}});
        chart->setCosVisible(cos);
        chart->updateGraphic();
        return chart;
    };

    // "PAM" has no fitted curve: the picture is the same with and without.
    EXPECT_EQ(render("PAM", true)->bitmap(), render("PAM", false)->bitmap());

    // "PS": the fitted curve, sampled at each valid reading's time of day, in the series' colour.
    auto* chart = render("PS", true);
    EXPECT_NE(chart->bitmap(), render("PS", false)->bitmap());
    const TMAPAAnalyzer::StatStruct& fit = s.study.completeAnalyzer->stats[0];
    const TDateTime t = s.time(5);
    const double v = fit.mesor + fit.amplitude * std::cos(2 * std::numbers::pi * (t - std::floor(t)) + fit.acrophase);
    EXPECT_EQ(at(chart, 403, 200 + static_cast<int>(std::trunc(-v + 0.5))), Navy);
}

TEST(SeriesChart, WithheldFitDrawsNoCosinorCurve)
{
    const TColor colours[3] = {Navy, 0x000080, 0x808000};
    for (const zuvo::test::FitCase& c : zuvo::test::fitCases(dayReadings)) {
        QWidget host;
        Study s(c.rows);
        const auto render = [&](bool cos) {
            auto* chart = makeChart<SeriesProbe>(host, s.study, {{"PS", colours[0], true}, {"PD", colours[1], true},
                                                                 {"FC", colours[2], true}});
            chart->setCosVisible(cos);
            chart->updateGraphic();
            return chart;
        };
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(s.study.completeAnalyzer->stats[k].fitted, c.fitted) << c.name;
        const SeriesProbe* with = render(true);
        EXPECT_EQ(with->bitmap() != render(false)->bitmap(), c.fitted) << c.name;
        if (!c.fitted) {
            // Nothing in the series' colours along the value 0 (y 200), where the zeros would put it.
            for (const TColor colour : colours)
                EXPECT_EQ(countColour(with, QRect(40, 199, 605, 3), colour), 0) << c.name;
        }
    }
}

TEST(SeriesChart, BarsFromZeroAndRunsCloserThanAPixel)
{
    QWidget host;
    // 09:00 and 09:01 lie within one pixel (144 s); the last reading has no following one.
    Study s({{0, 9, 0, 120, 80, 70}, {0, 9, 1, 150, 80, 70, 0, true}, {0, 21, 6, 100, 70, 60}, {1, 9, 0, 90, 60, 65}});
    auto* chart = makeChart<SeriesProbe>(host, s.study, {{"PS", Navy, true}});
    chart->setStyle(TSeriesGraphic::gsBar);

    // The run: one line at x 40 from the zero line up to its greatest value, 150 (y 51), rejected or not.
    EXPECT_EQ(at(chart, 40, 52), Navy);
    EXPECT_EQ(at(chart, 40, 199), Navy);
    EXPECT_EQ(at(chart, 40, 50), GridGrey); // the 09:00 grid line
    // Then a bar from 09:01 (x 40) to 21:06 (x 343) up to 150, and from 343 to 640 up to 100 (y 101).
    EXPECT_EQ(at(chart, 41, 60), Navy);
    EXPECT_EQ(at(chart, 342, 60), Navy);
    EXPECT_EQ(at(chart, 343, 100), White);
    EXPECT_EQ(at(chart, 343, 102), Navy);
    EXPECT_EQ(at(chart, 639, 150), Navy);
    // The last reading: a line from zero to its value 90 (y 111).
    EXPECT_EQ(at(chart, 640, 112), Navy);
    EXPECT_EQ(at(chart, 641, 150), White);
}

// ---- time-series chart: cursor, read-out and selection ------------------------------------------

TEST(SeriesChart, CursorAndReadOutOfTheSelectedReading)
{
    QWidget host;
    Study s(dayReadings);
    auto* chart = makeChart<SeriesProbe>(host, s.study, {{"PS", Navy, true}, {"PD", Navy, false}, {"FC", Navy, true}});
    const int row = rowHeight();

    struct Case {
        int reading;
        int x;
        TColor background;
        const char* time;
        TColor colour;
        bool values;
    };
    const Case cases[] = {
        {1, 68, White, "10:06:00", Black, true},
        {2, 128, SpecialColour, "12:30:00", Red, true}, // rejected: values in red
        {3, 198, White, "15:18:00", Red, false},        // in error: the time only
        {7, 588, SleepColour, "06:54:00", Black, true}, // within 50 pixels of the right edge: text to the left
    };
    for (const Case& c : cases) {
        s.study.setSelectedTime(s.time(c.reading));
        // The cursor XORs 0xC0C0C0 onto the plot: white turns 0x3F3F3F, a grid line 0x101010.
        EXPECT_EQ(at(chart, c.x, 150), c.background ^ 0xC0C0C0) << c.time;
        EXPECT_EQ(at(chart, c.x, 101), GridGrey ^ 0xC0C0C0) << c.time;
        const int tx = c.x + 50 < 645 ? c.x + 5 : c.x - 50;
        EXPECT_TRUE(showsText(chart, tx, 0, QString::fromLatin1(c.time), c.colour)) << c.time;
        const QString ps = QStringLiteral("PS=%1.0").arg(s.signal->getValue("PS", c.reading));
        const QString fc = QStringLiteral("FC=%1.0").arg(s.signal->getValue("FC", c.reading));
        // Rows at the series' list positions; the hidden "PD" leaves its row empty.
        EXPECT_EQ(showsText(chart, tx, row, ps, c.colour), c.values) << c.time;
        EXPECT_EQ(showsText(chart, tx, 3 * row, fc, c.colour), c.values) << c.time;
        EXPECT_EQ(countColour(chart, QRect(tx, 2 * row, 40, row), c.colour), 0) << c.time;
        // The comparison tells digits and positions apart.
        EXPECT_FALSE(showsText(chart, tx, row, ps.chopped(3) + QStringLiteral("9.0"), c.colour)) << c.time;
        EXPECT_FALSE(showsText(chart, tx + 1, 0, QString::fromLatin1(c.time), c.colour)) << c.time;
    }

    // Outside the time axis: no cursor, no read-out.
    chart->setTimeLimits(s.time(1), s.time(8));
    s.study.setSelectedTime(s.time(0));
    EXPECT_EQ(countColour(chart, QRect(40, 0, 605, 200), 0x3F3F3F), 0);
    EXPECT_EQ(countColour(chart, QRect(40, 0, 605, 3 * row), Black), 0);
}

TEST(SeriesChart, ClicksAndKeysMoveTheStudySelection)
{
    QWidget host;
    Study s(dayReadings);
    auto* chart = makeChart<SeriesProbe>(host, s.study, {{"PS", Navy, true}});
    std::vector<TSeriesGraphic*> fired;
    chart->OnSelectTime = [&](TSeriesGraphic* sender) { fired.push_back(sender); };

    // A click maps x linearly over the whole plot width (605 pixels a day); the study takes the first
    // reading at or after it. Borders and the bottom band select nothing.
    struct Click {
        QPoint at;
        int reading; // -1: nothing happens
    };
    const Click clicks[] = {
        {{100, 50}, 2},  // 11:22
        {{41, 1}, 1},    // 09:02
        {{644, 199}, 8}, // 08:57 the next day
        {{40, 50}, -1},  {{60, 0}, -1}, {{60, 200}, -1}, {{60, 215}, -1},
    };
    for (const Click& c : clicks) {
        s.study.setSelectedTime(s.time(5));
        fired.clear();
        click(chart, c.at);
        EXPECT_EQ(s.study.selectedTime, s.time(c.reading < 0 ? 5 : c.reading)) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(fired.size(), c.reading < 0 ? 0u : 1u) << c.at.x() << "," << c.at.y();
        if (c.reading >= 0)
            EXPECT_EQ(chart->getSelectedTime(), s.time(c.reading));
    }

    // Plus and minus on both keyboards step one reading, rejected and error readings included; at
    // the ends the selection stays and the event still fires. Other keys do nothing.
    struct Key {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int to; // -1: no event
    };
    const Key keys[] = {
        {1, Qt::Key_Plus, Qt::KeypadModifier, 2}, {2, Qt::Key_Plus, Qt::NoModifier, 3},
        {3, Qt::Key_Minus, Qt::KeypadModifier, 2}, {3, Qt::Key_Minus, Qt::NoModifier, 2},
        {8, Qt::Key_Plus, Qt::NoModifier, 8},      {0, Qt::Key_Minus, Qt::KeypadModifier, 0},
        {4, Qt::Key_A, Qt::NoModifier, -1},
    };
    for (const Key& k : keys) {
        s.study.setSelectedTime(s.time(k.from));
        fired.clear();
        sendKey(chart, k.key, k.modifiers);
        EXPECT_EQ(s.study.selectedTime, s.time(k.to < 0 ? k.from : k.to)) << k.from << " " << k.key;
        EXPECT_EQ(fired, k.to < 0 ? std::vector<TSeriesGraphic*>{} : std::vector<TSeriesGraphic*>{chart})
            << k.from << " " << k.key;
    }
    // A selection time between readings moves from the reading at or after it.
    s.study.selectedTime = (s.time(3) + s.time(4)) / 2;
    sendKey(chart, Qt::Key_Plus);
    EXPECT_EQ(s.study.selectedTime, s.time(5));
}

TEST(SeriesChart, KeysStepThroughTwoReadingsOfOneMinute)
{
    // A repeated measurement at 10:06: plus reaches the second and passes it, minus comes back.
    std::vector<Reading> rows(dayReadings.begin(), dayReadings.begin() + 4);
    rows.insert(rows.begin() + 2, {0, 10, 6, 150, 95, 77});
    QWidget host;
    Study s(rows);
    auto* chart = makeChart<SeriesProbe>(host, s.study, {{"PS", Navy, true}});
    s.study.setSelectedIndex(0);
    for (const auto& [key, reading] : {std::pair{Qt::Key_Plus, 1}, {Qt::Key_Plus, 2}, {Qt::Key_Plus, 3},
                                       {Qt::Key_Minus, 2}, {Qt::Key_Minus, 1}}) {
        sendKey(chart, key);
        EXPECT_EQ(s.study.selectedIndex(), reading) << key;
        EXPECT_EQ(chart->getSelectedTime(), s.time(reading));
    }
}

TEST(SeriesChart, ChartsOfOneStudyFollowTheSelectionAndShareThePeriodColours)
{
    QWidget host;
    Study s(dayReadings);
    auto* a = makeChart<SeriesProbe>(host, s.study, {{"PS", Navy, true}});
    auto* b = makeChart<SeriesProbe>(host, s.study, {{"PD", Navy, true}});

    // A click on one moves the cursor of both.
    click(a, {100, 50});
    EXPECT_EQ(at(a, 128, 150), SpecialColour ^ 0xC0C0C0);
    EXPECT_EQ(at(b, 128, 150), SpecialColour ^ 0xC0C0C0);

    // The colours belong to the study: the other chart shows them at its next redraw.
    a->setSleepColor(0x00FFFF);
    a->setSpecialColor(0xFFFF00);
    EXPECT_EQ(s.study.sleepColor, 0x00FFFF);
    EXPECT_EQ(s.study.specialColor, 0xFFFF00);
    EXPECT_EQ(at(a, 450, 150), 0x00FFFF);
    EXPECT_EQ(at(a, 140, 150), 0xFFFF00);
    EXPECT_EQ(at(b, 450, 150), SleepColour);
    s.study.notifySelectionChanged();
    EXPECT_EQ(at(b, 450, 150), 0x00FFFF);
    EXPECT_EQ(at(b, 140, 150), 0xFFFF00);

    // Each setStudy call registers one more observer.
    const std::size_t observers = s.study.observers.size();
    b->setStudy(&s.study);
    EXPECT_EQ(s.study.observers.size(), observers + 1);

    // A special period over midnight is shaded where the special analyzer counts it, 22:00 (x 365)
    // to 06:00 (x 565), and the night (23:00 to 07:00, x 390 to 590) still shows inside it: both
    // colours multiplied, the yellow night under the cyan special period green.
    s.study.specialTimeInit = "22:00";
    s.study.specialTimeEnd = "06:00";
    s.study.notifyDataChanged();
    for (ChartPanel* chart : {static_cast<ChartPanel*>(a), static_cast<ChartPanel*>(b)}) {
        EXPECT_EQ(at(chart, 380, 150), 0xFFFF00);
        EXPECT_EQ(at(chart, 395, 150), 0x00FF00);
        EXPECT_EQ(at(chart, 550, 150), 0x00FF00);
        EXPECT_EQ(at(chart, 577, 150), 0x00FFFF);
        EXPECT_EQ(at(chart, 355, 150), White);
        EXPECT_EQ(at(chart, 600, 150), White);
    }
    // The trend chart's grid is the same.
    auto* trend = makeChart<TrendProbe>(host, s.study);
    EXPECT_EQ(at(trend, 380, 150), 0xFFFF00);
    EXPECT_EQ(at(trend, 495, 150), 0x00FF00);
    EXPECT_EQ(at(trend, 577, 150), 0x00FFFF);
}

// ---- trend chart ---------------------------------------------------------------------------------

namespace {

constexpr TColor BandColour = 0xFF8000;
constexpr TColor Lime = 0x00FF00;
constexpr TColor ZoneGreen = 0x008000;

} // namespace

TEST(TrendChart, BandIsAndedOverTheGridAndSticksJoinEachPair)
{
    QWidget host;
    Study s(dayReadings);
    auto* chart = makeChart<TrendProbe>(host, s.study);
    ASSERT_EQ(chart->getViewStyle(), TMAPAGraphic::mvBand);

    // The band between the valid readings' systolic and diastolic points darkens what lies under it:
    // white, a grid line, the asleep band. The rejected reading (128, 51) bends nothing.
    const struct {
        int x, y;
        TColor colour;
    } band[] = {
        {200, 90, BandColour},                  {200, 101, GridGrey & BandColour},
        {450, 115, SleepColour & BandColour},   {100, 57, White},
        {60, 67, BandColour},                   {68, 94, Lime}, // the mean pressure curve on top
    };
    for (const auto& p : band)
        EXPECT_EQ(at(chart, p.x, p.y), p.colour) << p.x << "," << p.y;

    // Read-out of all four series in whole numbers.
    s.study.setSelectedTime(s.time(1));
    const int row = rowHeight();
    EXPECT_TRUE(showsText(chart, 73, row, QStringLiteral("PS=140"), Black));
    EXPECT_TRUE(showsText(chart, 73, 2 * row, QStringLiteral("PD=90"), Black));
    EXPECT_TRUE(showsText(chart, 73, 4 * row, QStringLiteral("PAM=107"), Black));

    // Sticks: a line from the systolic to the diastolic point, a circle at each end; none for the
    // rejected reading, and no band.
    chart->setViewStyle(TMAPAGraphic::mvSticks);
    EXPECT_EQ(at(chart, 200, 90), White);
    EXPECT_EQ(at(chart, 333, 100), BandColour);
    EXPECT_GE(countColour(chart, QRect(331, 70, 1, 7), BandColour), 1);  // circle around (333, 73)
    EXPECT_GE(countColour(chart, QRect(335, 122, 1, 7), BandColour), 1); // circle around (333, 125)
    EXPECT_EQ(countColour(chart, QRect(124, 30, 9, 100), BandColour), 0);
}

// The band is filled pair by pair for speed; it must stay, to the pixel, the picture of its one
// outline filled and stroked at once: no seam between pairs, nothing more or less at crossings,
// columns holding several readings, or points beyond the picture.
TEST(TrendChart, BandIsItsWholeOutlineFilledToThePixel)
{
    class BandProbe : public TMAPAGraphic {
    public:
        void drawBandOnWhite(const std::vector<QPoint>& ps, const std::vector<QPoint>& pd)
        {
            bitmap().fill(Qt::white);
            TCanvas c(bitmap());
            canvas = &c;
            drawBlue(ps, pd);
            canvas = nullptr;
        }
    };
    BandProbe chart;
    chart.setBounds(0, 0, 645 + 2 * ChartPanel::Edge + 4, 230 + 25);

    // n readings spread evenly from x 40 to 640 (several to a column beyond 600), values jumping
    // at random by up to jump around 130/80; swapped: the diastolic point above the systolic one
    // every third reading.
    const auto recording = [](int n, int jump, bool swapped, int seed) {
        std::minstd_rand random(static_cast<unsigned>(seed));
        std::pair<std::vector<QPoint>, std::vector<QPoint>> points;
        for (int k = 0; k < n; ++k) {
            const int x = 40 + (n > 1 ? k * 600 / (n - 1) : 0);
            int ps = 200 - 130 + static_cast<int>(random() % (2 * jump + 1)) - jump;
            int pd = 200 - 80 + static_cast<int>(random() % (2 * jump + 1)) - jump;
            if (swapped && k % 3 == 0)
                std::swap(ps, pd);
            points.first.emplace_back(x, ps);
            points.second.emplace_back(x, pd);
        }
        return points;
    };
    const struct {
        const char* name;
        std::pair<std::vector<QPoint>, std::vector<QPoint>> points;
    } cases[] = {
        {"a week", recording(2016, 30, false, 1)},
        {"four weeks", recording(8064, 30, false, 2)},
        {"sparse with steep jumps", recording(25, 90, false, 3)},
        {"crossing curves", recording(300, 20, true, 4)},
        {"beyond the picture", recording(120, 160, true, 5)},
        {"one reading", recording(1, 10, false, 6)},
        {"one column", {{{300, 50}, {300, 70}, {300, 40}}, {{300, 120}, {300, 90}, {300, 140}}}},
    };
    for (const auto& c : cases) {
        const auto& [ps, pd] = c.points;
        chart.drawBandOnWhite(ps, pd);
        QImage whole = newBitmap(chart.bitmap().width(), chart.bitmap().height());
        {
            TCanvas canvas(whole);
            canvas.pen.color = 0xFF0000;
            canvas.brush = TBrush{BandColour, BrushStyle::Solid};
            canvas.polygon(chart::bandOutline(ps, pd));
        }
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += chart.bitmap().pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differing, 0) << c.name;
        // The degenerate bands, in one column, are their outline only.
        EXPECT_EQ(countColour(&chart, QRect(0, 0, 645, 230), BandColour) > 0, ps.front().x() != ps.back().x())
            << c.name;
    }
}

TEST(TrendChart, ZonesBetweenEachCurveAndItsLimitProfile)
{
    QWidget host;
    Study s(dayReadings);
    auto* chart = makeChart<TrendProbe>(host, s.study);

    // Limits: PS 135 (y 66) awake and 120 (y 81) asleep, PD 85 (y 116) and 70 (y 131); the asleep
    // stretch runs from x 390 to 590.
    struct Pixel {
        int x, y;
        TColor solid, gradient;
    };
    const Pixel pixels[] = {
        {68, 63, Red, 0x00F9FF},        // PS 140 above 135: 3 rows above the limit
        {333, 70, ZoneGreen, 0x00FFF7}, // PS 128 below 135: 4 rows below
        {403, 85, ZoneGreen, 0x00FFF7}, // PS 110 below the asleep 120
        {68, 113, Red, 0x00F9FF},       // PD 90 above 85
        {333, 120, ZoneGreen, 0x00FFF7},
        {41, 66, Black, Black},         // the limit profile is drawn across the plot
        {41, 116, Black, Black},
        {200, 90, White, White},        // nothing outside the zones: no band, no curves
    };
    // The value and time labels around the plot stay as the sticks leave them (whose circles reach 3
    // pixels beyond a reading).
    chart->setViewStyle(TMAPAGraphic::mvSticks);
    const QImage labels = chart->bitmap();
    const auto outsideThePlot = [](const QImage& image) {
        return std::pair{image.copy(0, 0, 36, 230), image.copy(0, 204, 645, 26)};
    };
    for (TMAPAGraphic::TMAPAViewStyle style : {TMAPAGraphic::mvZones, TMAPAGraphic::mvGradientZones}) {
        chart->setViewStyle(style);
        EXPECT_EQ(outsideThePlot(chart->bitmap()), outsideThePlot(labels)) << style;
        for (const Pixel& p : pixels)
            EXPECT_EQ(at(chart, p.x, p.y), style == TMAPAGraphic::mvZones ? p.solid : p.gradient)
                << style << " " << p.x << "," << p.y;
        // The last reading (640, 41) takes no part: no zone above the limit near it.
        EXPECT_EQ(countColour(chart, QRect(600, 42, 40, 20), style == TMAPAGraphic::mvZones ? Red : 0x00F9FF), 0)
            << style;
    }
}

TEST(TrendChart, RedrawsOnlyWhenTheStyleChangesAndClearsWithoutReadings)
{
    QWidget host;
    Study s(dayReadings);
    auto* chart = makeChart<TrendProbe>(host, s.study);
    chart->bitmap().fill(Qt::green);
    chart->setViewStyle(TMAPAGraphic::mvBand);
    EXPECT_EQ(chart->bitmap().pixel(300, 100), QColor(Qt::green).rgb());
    chart->setViewStyle(TMAPAGraphic::mvSticks);
    EXPECT_NE(chart->bitmap().pixel(300, 100), QColor(Qt::green).rgb());

    Study empty({});
    auto* cleared = makeChart<TrendProbe>(host, empty.study);
    cleared->bitmap().fill(Qt::green);
    cleared->updateGraphic();
    EXPECT_EQ(countColour(cleared, QRect(0, 0, 645, 230), White), 645 * 230);
}

TEST(TrendChart, RejectToggleRecomputesAndRedrawsEveryViewButLeavesTheModifiedFlag)
{
    QWidget host;
    Study s(dayReadings);
    auto* chart = makeChart<TrendProbe>(host, s.study);
    auto* other = makeChart<SeriesProbe>(host, s.study, {{"PS", Navy, true}});
    const int valid = s.study.completeAnalyzer->validCount;
    const int row = rowHeight();

    s.study.setSelectedTime(s.time(1));
    EXPECT_FALSE(chart->signalStateRejected());
    chart->invertSignalState();
    EXPECT_TRUE(chart->signalStateRejected());
    EXPECT_NE(s.signal->getValue("Rejected", 1), 0);
    EXPECT_FALSE(s.study.modified);
    EXPECT_EQ(s.study.completeAnalyzer->validCount, valid - 1);
    // The band no longer reaches up to the reading; the other chart shows it rejected.
    EXPECT_EQ(at(chart, 60, 67), White);
    EXPECT_TRUE(showsText(other, 73, row, QStringLiteral("PS=140.0"), Red));

    chart->invertSignalState();
    EXPECT_FALSE(chart->signalStateRejected());
    EXPECT_EQ(s.signal->getValue("Rejected", 1), 0);
    EXPECT_EQ(s.study.completeAnalyzer->validCount, valid);
    EXPECT_EQ(at(chart, 60, 67), BandColour);

    // The last reading, and a study whose modified flag was set, which stays set.
    s.study.modified = true;
    s.study.setSelectedTime(s.time(8));
    chart->invertSignalState();
    EXPECT_NE(s.signal->getValue("Rejected", 8), 0);
    EXPECT_TRUE(chart->signalStateRejected());
    EXPECT_TRUE(s.study.modified);

    // Without a study nothing happens.
    TMAPAGraphic bare;
    bare.invertSignalState();
    EXPECT_FALSE(bare.signalStateRejected());
}

// ---- periods of real recordings -------------------------------------------------------------------

namespace {

// Whether x lies within `margin` columns of the edge of a stretch, where a reading's column and the
// stretch's edge may fall either side of each other.
bool nearAnEdge(int x, const std::vector<TColumns>& stretches, int margin)
{
    for (const TColumns& s : stretches)
        if (std::abs(x - s.x1) <= margin || std::abs(x - s.x2) <= margin)
            return true;
    return false;
}

int columnCount(const ChartPanel* chart, int x, TColor colour)
{
    return countColour(chart, QRect(x - 1, 0, 3, 200), colour);
}

} // namespace

// A recording that starts asleep, a shift worker's day sleep, 48 hours and 7 days: every night the
// analyzers count is shaded, each limit line runs over its own period, and each reading's zone is
// judged against the limit of its own period.
TEST(ChartPeriodsOnScreen, EveryNightShadedLimitedAndJudgedAsTheAnalyzersDo)
{
    for (const zuvo::test::RecordingCase& c : zuvo::test::recordingCases()) {
        zuvo::test::ComputedStudy s(c.rows, c.sleep, c.wake);
        s.study.sleepColor = SleepColour;
        QWidget host;
        auto* series = makeChart<SeriesProbe>(host, s.study, {{"FC", Navy, true}});
        series->setMeanVisible(true);
        series->updateGraphic();
        auto* trend = makeChart<TrendProbe>(host, s.study);
        trend->setViewStyle(TMAPAGraphic::mvZones);

        const int n = static_cast<int>(c.rows.size());
        const TStudyPeriods periods = s.study.periods();
        const auto nights = periods.asleepSpans(s.signal->getTime(0), s.signal->getTime(n - 1));
        const auto days = periods.awakeSpans(s.signal->getTime(0), s.signal->getTime(n - 1));
        ASSERT_FALSE(nights.empty()) << c.name;
        const std::vector<TColumns> columns = series->asleepColumns();
        ASSERT_EQ(columns.size(), nights.size()) << c.name;

        const int asleepRow = series->valueY(120), awakeRow = series->valueY(135);
        for (const TTimeSpan& night : nights) {
            const int x = series->gridX((night.start + night.end) / 2);
            EXPECT_GT(columnCount(series, x, SleepColour), 100) << c.name << " night at " << night.start;
            EXPECT_EQ(at(series, x, asleepRow), Black) << c.name << " night at " << night.start;
            EXPECT_NE(at(series, x, awakeRow), Black) << c.name << " night at " << night.start;
        }
        for (const TTimeSpan& day : days) {
            if (series->gridX(day.end) - series->gridX(day.start) < 6)
                continue;
            const int x = series->gridX((day.start + day.end) / 2);
            EXPECT_EQ(columnCount(series, x, SleepColour), 0) << c.name << " day at " << day.start;
            EXPECT_EQ(at(series, x, awakeRow), Black) << c.name << " day at " << day.start;
            EXPECT_NE(at(series, x, asleepRow), Black) << c.name << " day at " << day.start;
        }

        // Systolic 128 lies above the asleep limit (rows 73 to 81: red) and below the awake one (rows
        // 66 to 73: green). The first and the last reading close the zone's outline.
        for (int i = 1; i < n - 1; ++i) {
            const TDateTime t = s.signal->getTime(i);
            const int x = trend->readingX(t);
            if (nearAnEdge(x, columns, 2))
                continue;
            const bool asleep = periods.asleep(t);
            ASSERT_EQ(asleep, s.study.asleepAnalyzer->inPeriod(i));
            EXPECT_EQ(at(trend, x, asleep ? 77 : 70), asleep ? Red : ZoneGreen) << c.name << " reading " << i;
        }
    }
}

// A reading at the sleep or the wake-up time is awake: the zone beside it is judged against the awake
// limit, so readings between the two limits there show no red where no reading counts a load.
TEST(ChartPeriodsOnScreen, ZonesShowRedOnlyBesideReadingsThatCountALoad)
{
    // The zones' reds: solid, or a gradient from yellow (full red, no blue).
    const auto red = [](QRgb p) { return qRed(p) == 0xFF && qGreen(p) < 0xFF && qBlue(p) == 0; };
    const auto redColumns = [&](const ChartPanel* chart, int from, int to) {
        int n = 0;
        for (int x = from; x <= to; ++x)
            for (int y = 0; y < 200; ++y)
                if (red(chart->bitmap().pixel(x, y))) {
                    ++n;
                    break;
                }
        return n;
    };
    for (const TMAPAGraphic::TMAPAViewStyle style : {TMAPAGraphic::mvZones, TMAPAGraphic::mvGradientZones}) {
        SCOPED_TRACE(style);
        zuvo::test::ComputedStudy none(zuvo::test::nightWithBoundaryReadings());
        QWidget host;
        auto* chart = makeChart<TrendProbe>(host, none.study);
        chart->setMeanVisible(true);
        chart->setViewStyle(style);
        EXPECT_EQ(redColumns(chart, 40, 644), 0);

        // 23:30 counts a load: red beside it, none beside 23:00.
        zuvo::test::ComputedStudy one(zuvo::test::nightWithBoundaryReadings(7));
        auto* loaded = makeChart<TrendProbe>(host, one.study);
        loaded->setViewStyle(style);
        const int sleepX = loaded->readingX(one.signal->getTime(6));
        const int loadX = loaded->readingX(one.signal->getTime(7));
        EXPECT_GT(redColumns(loaded, loadX, loadX + 2), 0);
        EXPECT_EQ(redColumns(loaded, sleepX - 2, sleepX + 2), 0);
    }
}

TEST(TrendChart, RejectToggleActsOnTheSecondReadingOfAMinute)
{
    std::vector<Reading> rows(dayReadings.begin(), dayReadings.begin() + 4);
    rows.insert(rows.begin() + 2, {0, 10, 6, 150, 95, 77});
    QWidget host;
    Study s(rows);
    auto* chart = makeChart<TrendProbe>(host, s.study);
    s.study.setSelectedIndex(2);
    chart->invertSignalState();
    EXPECT_EQ(s.signal->getValue("Rejected", 1), 0);
    EXPECT_NE(s.signal->getValue("Rejected", 2), 0);
    EXPECT_TRUE(chart->signalStateRejected());
}

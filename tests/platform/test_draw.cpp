#include "platform/draw/Canvas.h"
#include "platform/draw/Color.h"
#include "platform/draw/Fonts.h"

#include <QFontInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <vector>

namespace {

constexpr QRgb White = 0xFFFFFFFF;

bool isSet(const QImage& image, int x, int y)
{
    return image.pixel(x, y) != White;
}

// The smallest rectangle holding every pixel that is not white (left, top, right, bottom exclusive).
QRect inkBox(const QImage& image)
{
    int l = image.width(), t = image.height(), r = -1, b = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isSet(image, x, y)) {
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
            }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

std::string boxText(const QRect& r)
{
    return r.isNull() ? "empty"
                      : "(" + std::to_string(r.left()) + "," + std::to_string(r.top()) + ")-(" +
                            std::to_string(r.right() + 1) + "," + std::to_string(r.bottom() + 1) + ")";
}

} // namespace

TEST(DrawColor, TColorIsBlueGreenRedFromTheHighByte)
{
    struct Case {
        TColor color;
        QRgb rgb;
    };
    const Case cases[] = {
        {0xFF0000, qRgb(0, 0, 255)}, {0x0000FF, qRgb(255, 0, 0)}, {0x008000, qRgb(0, 128, 0)},
        {0x123456, qRgb(0x56, 0x34, 0x12)}, {0xFF8000, qRgb(0, 0x80, 0xFF)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toQRgb(c.color), c.rgb) << std::hex << c.color;
        EXPECT_EQ(fromQColor(toQColor(c.color)), c.color) << std::hex << c.color;
    }
    // The high byte is no colour component.
    EXPECT_EQ(toQRgb(static_cast<TColor>(0x02FF0000)), qRgb(0, 0, 255));

    QImage image = newBitmap(4, 4);
    {
        TCanvas canvas(image);
        canvas.setPixel(1, 1, 0xFF0000);
    }
    EXPECT_EQ(qBlue(image.pixel(1, 1)), 255);
    EXPECT_EQ(qRed(image.pixel(1, 1)), 0);
}

TEST(DrawCanvas, LinesLeaveOutTheirEndPixel)
{
    struct Case {
        QPoint from, to, lastDrawn;
    };
    const Case cases[] = {
        {{2, 5}, {12, 5}, {11, 5}},  // right
        {{12, 5}, {2, 5}, {3, 5}},   // left
        {{5, 2}, {5, 12}, {5, 11}},  // down
        {{5, 12}, {5, 2}, {5, 3}},   // up
        {{2, 2}, {12, 12}, {11, 11}}, // diagonal
    };
    for (const Case& c : cases) {
        QImage image = newBitmap(16, 16);
        {
            TCanvas canvas(image);
            canvas.pen.color = 0;
            canvas.moveTo(c.from.x(), c.from.y());
            canvas.lineTo(c.to.x(), c.to.y());
            EXPECT_EQ(canvas.penPos(), c.to);
        }
        EXPECT_TRUE(isSet(image, c.from.x(), c.from.y())) << "start " << c.from.x() << "," << c.from.y();
        EXPECT_TRUE(isSet(image, c.lastDrawn.x(), c.lastDrawn.y())) << "to " << c.to.x() << "," << c.to.y();
        EXPECT_FALSE(isSet(image, c.to.x(), c.to.y())) << "end " << c.to.x() << "," << c.to.y();
    }

    // Every line of a canvas leaves out its end pixel, not only the first one drawn.
    {
        QImage image = newBitmap(16, 16);
        {
            TCanvas canvas(image);
            for (int y : {3, 6, 9}) {
                canvas.moveTo(2, y);
                canvas.lineTo(12, y);
            }
        }
        for (int y : {3, 6, 9}) {
            EXPECT_TRUE(isSet(image, 11, y)) << y;
            EXPECT_FALSE(isSet(image, 12, y)) << y;
        }
    }

    // A polyline draws its corners and leaves out only its last point.
    QImage image = newBitmap(16, 16);
    {
        TCanvas canvas(image);
        const std::vector<QPoint> points{{1, 1}, {8, 1}, {8, 8}};
        canvas.polyline(points);
    }
    EXPECT_TRUE(isSet(image, 8, 1));
    EXPECT_TRUE(isSet(image, 8, 7));
    EXPECT_FALSE(isSet(image, 8, 8));
}

TEST(DrawCanvas, ShapesCoverLeftTopButNotRightBottom)
{
    enum Shape { Rect, RectNoPen, Fill, Ellipse, EllipseNoPen };
    struct Case {
        Shape shape;
        QRect expected; // covered pixels
        const char* name;
        bool exact = true; // otherwise the shape lies within expected (the fill's rasterisation is Qt's)
    };
    // Drawn with corners (3, 4) and (13, 10).
    const Case cases[] = {
        {Rect, QRect(QPoint(3, 4), QPoint(12, 9)), "rectangle"},
        {RectNoPen, QRect(QPoint(3, 4), QPoint(11, 8)), "rectangle without pen"},
        {Fill, QRect(QPoint(3, 4), QPoint(12, 9)), "fillRect"},
        {Ellipse, QRect(QPoint(3, 4), QPoint(12, 9)), "ellipse"},
        {EllipseNoPen, QRect(QPoint(3, 4), QPoint(11, 8)), "ellipse without pen", false},
    };
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            QImage image = newBitmap(20, 20);
            {
                TCanvas canvas(image);
                canvas.brush.color = 0xFF0000;
                if (c.shape == RectNoPen || c.shape == EllipseNoPen)
                    canvas.pen.style = PenStyle::Clear;
                const int l = reversed ? 13 : 3, r = reversed ? 3 : 13;
                switch (c.shape) {
                case Rect:
                case RectNoPen: canvas.rectangle(l, 4, r, 10); break;
                case Fill: canvas.fillRect(l, 4, r, 10); break;
                case Ellipse:
                case EllipseNoPen: canvas.ellipse(l, 4, r, 10); break;
                }
            }
            if (c.exact)
                EXPECT_EQ(boxText(inkBox(image)), boxText(c.expected)) << c.name << (reversed ? " reversed" : "");
            else
                EXPECT_TRUE(c.expected.contains(inkBox(image))) << c.name << (reversed ? " reversed" : "");
        }
    }

    // A rectangle's outline is in the pen colour, its inside in the brush colour.
    QImage image = newBitmap(20, 20);
    {
        TCanvas canvas(image);
        canvas.pen.color = 0x0000FF;
        canvas.brush.color = 0xFF0000;
        canvas.rectangle(3, 4, 13, 10);
    }
    EXPECT_EQ(image.pixel(12, 9), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(3, 4), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(6, 6), qRgb(0, 0, 255));
}

TEST(DrawCanvas, XorPenRestoresAndAndCopyKeepsTheDarker)
{
    QImage image = newBitmap(10, 10);
    {
        TCanvas canvas(image);
        canvas.pen.color = 0xC0C0C0;
        canvas.pen.mode = PenMode::Xor;
        canvas.moveTo(4, 0);
        canvas.lineTo(4, 10);
    }
    EXPECT_EQ(image.pixel(4, 5), qRgb(0x3F, 0x3F, 0x3F));
    {
        TCanvas canvas(image);
        canvas.pen.color = 0xC0C0C0;
        canvas.pen.mode = PenMode::Xor;
        canvas.moveTo(4, 0);
        canvas.lineTo(4, 10);
        // Back to copy: the pen paints its own colour again.
        canvas.pen.mode = PenMode::Copy;
        canvas.moveTo(0, 8);
        canvas.lineTo(10, 8);
    }
    EXPECT_EQ(image.pixel(4, 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(4, 8), qRgb(0xC0, 0xC0, 0xC0));

    // SRCAND: white leaves the canvas as it is, a colour darkens what lies under it.
    QImage chart = newBitmap(10, 10);
    QImage band = newBitmap(10, 10);
    {
        TCanvas c(chart);
        c.brush.color = 0x808080;
        c.fillRect(0, 0, 10, 5);
        TCanvas b(band);
        b.brush.color = 0xFF8000;
        b.fillRect(0, 3, 10, 10);
    }
    {
        TCanvas canvas(chart);
        canvas.copyMode = CopyMode::SrcAnd;
        canvas.draw(0, 0, band);
    }
    struct Case {
        int y;
        QRgb expected;
    };
    for (const Case& c : {Case{1, qRgb(0x80, 0x80, 0x80)}, Case{4, qRgb(0x00, 0x80, 0x80)}, Case{7, qRgb(0x00, 0x80, 0xFF)}})
        EXPECT_EQ(chart.pixel(5, c.y), c.expected) << c.y;
}

TEST(DrawCanvas, TransparentCopyLeavesOutTheKeyColour)
{
    QImage target = newBitmap(6, 1);
    {
        TCanvas t(target);
        t.brush.color = 0x00FF00;
        t.fillRect(0, 0, 6, 1);
    }
    QImage picture = newBitmap(6, 1);
    picture.setPixel(1, 0, qRgb(255, 0, 0));
    picture.setPixel(2, 0, qRgb(0, 0, 0));
    {
        TCanvas canvas(target);
        canvas.drawTransparent(0, 0, picture, 0xFFFFFF);
    }
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(2, 0), qRgb(0, 0, 0));
    {
        TCanvas canvas(target);
        canvas.drawTransparent(0, 0, picture, 0x000000);
    }
    EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(2, 0), qRgb(0, 0, 0));
}

TEST(DrawCanvas, TextSitsByItsTopLeftCornerAndASolidBrushFillsItsCell)
{
    for (bool opaque : {true, false}) {
        QImage image = newBitmap(120, 60);
        int w = 0, h = 0;
        {
            TCanvas canvas(image);
            canvas.font.name = QStringLiteral("Arial");
            canvas.font.setSize(8);
            canvas.font.color = 0x000000;
            canvas.brush.color = 0xFF0000;
            canvas.brush.style = opaque ? BrushStyle::Solid : BrushStyle::Clear;
            w = canvas.textWidth(QStringLiteral("12:30"));
            h = canvas.textHeight(QStringLiteral("12:30"));
            canvas.textOut(10, 20, QStringLiteral("12:30"));
        }
        ASSERT_GT(w, 10);
        ASSERT_GT(h, 8);
        const QRect cell(10, 20, w, h);
        const QRect ink = inkBox(image);
        EXPECT_TRUE(cell.contains(ink)) << boxText(ink) << " in " << boxText(cell);
        if (opaque) {
            EXPECT_EQ(boxText(ink), boxText(cell));
            EXPECT_EQ(image.pixel(10, 20), qRgb(0, 0, 255));
            EXPECT_EQ(image.pixel(10 + w - 1, 20 + h - 1), qRgb(0, 0, 255));
        } else {
            // The glyphs reach near the top of the cell: the text was not placed by its baseline.
            EXPECT_LT(ink.top(), 20 + h / 2);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ASSERT_NE(image.pixel(x, y), qRgb(0, 0, 255));
        }
    }
}

TEST(DrawCanvas, HatchRisesToTheRightAndLeavesGaps)
{
    QImage image = newBitmap(32, 32);
    {
        TCanvas canvas(image);
        canvas.pen.style = PenStyle::Clear;
        canvas.brush.style = BrushStyle::BDiagonal;
        canvas.brush.color = 0x000000;
        canvas.fillRect(0, 0, 32, 32);
    }
    int set = 0;
    for (int y = 1; y < 32; ++y)
        for (int x = 0; x < 31; ++x)
            if (isSet(image, x, y)) {
                ++set;
                EXPECT_TRUE(isSet(image, x + 1, y - 1)) << x << "," << y; // "/" not "\"
            }
    EXPECT_GT(set, 32);
    EXPECT_LT(set, 32 * 32 / 2);
}

TEST(DrawCanvas, PieRunsCounterclockwiseFromTheFirstRadius)
{
    struct Case {
        QPoint from, to;
        bool topRight, bottomRight, bottomLeft, topLeft;
        const char* name;
    };
    // Circle in (0, 0)-(41, 41), centre (20, 20).
    const Case cases[] = {
        {{40, 20}, {20, 0}, true, false, false, false, "3 o'clock to 12"},
        {{20, 0}, {40, 20}, false, true, true, true, "12 o'clock to 3"},
        {{20, 40}, {20, 0}, true, true, false, false, "6 o'clock to 12, passing 3"},
        {{20, 0}, {20, 0}, true, true, true, true, "one radius: whole disk"},
    };
    for (const Case& c : cases) {
        QImage image = newBitmap(41, 41);
        {
            TCanvas canvas(image);
            canvas.pen.style = PenStyle::Clear;
            canvas.brush.color = 0x000000;
            canvas.pie(0, 0, 41, 41, c.from.x(), c.from.y(), c.to.x(), c.to.y());
        }
        const bool tr = isSet(image, 30, 10), br = isSet(image, 30, 30), bl = isSet(image, 10, 30), tl = isSet(image, 10, 10);
        EXPECT_EQ(tr, c.topRight) << c.name;
        EXPECT_EQ(br, c.bottomRight) << c.name;
        EXPECT_EQ(bl, c.bottomLeft) << c.name;
        EXPECT_EQ(tl, c.topLeft) << c.name;
    }
}

TEST(DrawCanvas, ClipIsNarrowedAndRestored)
{
    QImage image = newBitmap(20, 20);
    {
        TCanvas canvas(image);
        EXPECT_EQ(canvas.clipRect(), QRect(0, 0, 20, 20));
        const TClipState saved = canvas.saveClip();
        canvas.intersectClipRect(5, 5, 15, 15);
        canvas.intersectClipRect(0, 0, 10, 10);
        EXPECT_EQ(canvas.clipRect(), QRect(QPoint(5, 5), QPoint(9, 9)));
        canvas.brush.color = 0x000000;
        canvas.fillRect(0, 0, 20, 20);
        // A line keeps to the clip too (its end pixel is left out by clipping, which must not widen it).
        canvas.pen.color = 0x00FF00;
        canvas.moveTo(0, 7);
        canvas.lineTo(20, 7);
        canvas.restoreClip(saved);
        EXPECT_EQ(canvas.clipRect(), QRect(0, 0, 20, 20));
        canvas.brush.color = 0x0000FF;
        canvas.fillRect(18, 18, 20, 20);
    }
    EXPECT_EQ(image.pixel(5, 7), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(9, 7), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(4, 7), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(12, 7), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(9, 9), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(4, 4), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(19, 19), qRgb(255, 0, 0));
}

TEST(DrawFonts, FaceNamesAndSizesResolveOnTheTargetDevice)
{
    struct Name {
        const char* requested;
        const char* family;
    };
    for (const Name& n : {Name{"Arial", "Liberation Sans"}, Name{"MS Sans Serif", "Liberation Sans"},
                          Name{"ms sans serif", "Liberation Sans"}, Name{"Tahoma", "DejaVu Sans"},
                          Name{"Courier New", "Courier New"}})
        EXPECT_EQ(resolveFontFamily(QString::fromLatin1(n.requested)).toStdString(), n.family);

    // The stand-ins are installed: Qt finds the face itself, not a fallback.
    TFont arial;
    arial.name = QStringLiteral("Arial");
    QImage screen = newBitmap(10, 10);
    EXPECT_EQ(QFontInfo(arial.toQFont(&screen)).family().toStdString(), "Liberation Sans");

    EXPECT_EQ(pointsToPixels(8, 96), 11);
    EXPECT_EQ(pointsToPixels(8, 600), 67);
    EXPECT_EQ(pointsToPixels(10, 72), 10);

    QImage printer(200, 200, QImage::Format_RGB32);
    printer.setDotsPerMeterX(23622); // 600 dpi
    printer.setDotsPerMeterY(23622);
    struct Size {
        int points, height; // height 0: points apply
        int screenPx, printerPx;
    };
    for (const Size& s : {Size{8, 0, 11, 67}, Size{0, -13, 13, 13}, Size{0, -1, 1, 1}}) {
        TFont f;
        if (s.height)
            f.setHeight(s.height);
        else
            f.setSize(s.points);
        EXPECT_EQ(f.toQFont(&screen).pixelSize(), s.screenPx) << s.points << " " << s.height;
        EXPECT_EQ(f.toQFont(&printer).pixelSize(), s.printerPx) << s.points << " " << s.height;
    }

    // Text is measured on the device it is drawn on.
    int screenHeight = 0, printerHeight = 0;
    {
        TCanvas canvas(screen);
        canvas.font.setSize(8);
        screenHeight = canvas.textHeight(QStringLiteral("1"));
    }
    {
        QPainter painter(&printer);
        TCanvas canvas(painter, DeviceKind::Printer);
        canvas.font.setSize(8);
        printerHeight = canvas.textHeight(QStringLiteral("1"));
        EXPECT_EQ(canvas.technology() % 2, 0);
    }
    EXPECT_GT(printerHeight, 5 * screenHeight);
    TCanvas screenCanvas(screen);
    EXPECT_EQ(screenCanvas.technology() % 2, 1);
}

// ---- long paths ---------------------------------------------------------------------------------

namespace {

// The shapes of lines the charts draw: a reading a minute over four weeks puts dozens of points in
// each pixel column, jumping, creeping, flat or at the picture's edges.
std::vector<QPoint> randomLine(std::mt19937& rng, int width, int height)
{
    std::uniform_int_distribution<int> pick(0, 7);
    const int shape = pick(rng);
    const int perColumn = std::uniform_int_distribution<int>(1, shape == 7 ? 3 : 60)(rng);
    const int columns = std::uniform_int_distribution<int>(2, width)(rng);
    const int n = std::min(columns * perColumn, 10000);
    const int x0 = std::uniform_int_distribution<int>(-3, width / 4)(rng);
    const int y0 = std::uniform_int_distribution<int>(0, height - 1)(rng);
    std::uniform_int_distribution<int> anyRow(-2, height + 1);
    std::uniform_int_distribution<int> step(-3, 3);
    std::vector<QPoint> points;
    points.reserve(static_cast<std::size_t>(n));
    int y = y0;
    for (int i = 0; i < n; ++i) {
        // Columns as the charts round a time: some runs longer, some columns skipped.
        const int x = x0 + static_cast<int>(std::lround(double(i) * columns / n));
        switch (shape) {
        case 0: // readings anywhere in the plot
            y = anyRow(rng);
            break;
        case 1: // a slow walk
            y = std::clamp(y + step(rng), 0, height - 1);
            break;
        case 2: // plateaus with rare jumps
            if (std::uniform_int_distribution<int>(0, 9)(rng) == 0)
                y = std::uniform_int_distribution<int>(0, height - 1)(rng);
            break;
        case 3: // the benchmark's recording: 105 + (i * 37) % 41 on a scale of about two pixels a unit
            y = height - 1 - ((105 + (i * 37) % 41) - 60) * (height - 1) / 110;
            break;
        case 4: // a day's rhythm with scatter
            y = std::clamp(height / 2 + static_cast<int>(height / 4 * std::sin(i * 0.002))
                               + std::uniform_int_distribution<int>(-12, 12)(rng),
                           0, height - 1);
            break;
        case 5: // alternating one row up and down
            y = y0 + (i % 2) + (i / 7) % 2;
            break;
        case 6: // two values only, the picture's top and bottom rows and beyond
            y = std::uniform_int_distribution<int>(0, 1)(rng) ? -1 + (i % 3) : height - 2 + (i % 3);
            break;
        default: // few points a column, small moves
            y = std::clamp(y + step(rng) * 4, 0, height - 1);
            break;
        }
        points.emplace_back(x, y);
    }
    return points;
}

// What the canvas did before it shortened long paths, straight on Qt: a polyline with square caps
// whose end pixel is clipped away unless the path passed it before, or an outline alone.
void drawAsBefore(QImage& image, std::span<const QPoint> points, bool outline, TColor colour, const QRect* clip)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (clip)
        painter.setClipRect(*clip);
    if (outline) {
        painter.setPen(QPen(toQColor(colour), 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(points.data(), static_cast<int>(points.size()), Qt::OddEvenFill);
        return;
    }
    painter.setPen(QPen(toQColor(colour), 1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    const QPoint end = points.back();
    if (std::find(points.begin(), points.end() - 1, end) == points.end() - 1) {
        const QRegion whole = clip ? QRegion(*clip) : QRegion(image.rect());
        painter.setClipRegion(whole - QRegion(end.x(), end.y(), 1, 1), Qt::ReplaceClip);
    }
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}

} // namespace

// Long lines, open and closed, are drawn to the same pixel as Qt draws every one of their points,
// however many points share a column, also clipped, at the picture's edges, on a picture drawn on and
// on a high-density one.
TEST(DrawCanvas, LongPathsDrawTheSamePixelsAsEveryPoint)
{
    const QSize sizes[] = {{40, 30}, {200, 120}, {645, 230}, {913, 350}, {1200, 400}};
    for (unsigned seed = 1; seed <= 800; ++seed) {
        std::mt19937 rng(seed);
        const QSize size = sizes[seed % std::size(sizes)];
        std::vector<QPoint> points = randomLine(rng, size.width(), size.height());
        const bool outline = seed % 3 == 0;
        if (outline) {
            // Along the line and back along a second one below it, as the band's outline runs.
            std::vector<QPoint> back = randomLine(rng, size.width(), size.height());
            back.resize(std::min(back.size(), points.size()));
            for (std::size_t i = 0; i < back.size(); ++i)
                back[i].setX(points[i].x());
            points.insert(points.end(), back.rbegin(), back.rend());
        }
        if (seed % 5 == 0 && points.size() > 10)
            points.back() = points[points.size() / 2]; // the end passed before
        const QRect clip(size.width() / 5, 3, size.width() / 2, size.height() - 6);
        const bool clipped = seed % 4 == 1;
        const TColor colour = 0x00FF00 + seed;

        QImage before = newBitmap(size.width(), size.height());
        // A picture for a high-density screen, on which a point covers several pixels (and Qt draws
        // the wider line slowly: a short one will do).
        if (seed % 7 == 0) {
            before.setDevicePixelRatio(2);
            points.resize(std::min<std::size_t>(points.size(), 300));
        }
        QImage after = before;
        // Something drawn already, which the line crosses.
        for (QImage* image : {&before, &after}) {
            QPainter p(image);
            p.fillRect(QRect(0, size.height() / 3, size.width(), size.height() / 3), QColor(0xC0, 0xC0, 0xC0));
        }
        drawAsBefore(before, points, outline, colour, clipped ? &clip : nullptr);
        {
            TCanvas c(after);
            if (clipped)
                c.intersectClipRect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
            c.pen.color = colour;
            if (outline) {
                c.brush.style = BrushStyle::Clear;
                c.polygon(points);
            } else {
                c.polyline(points);
            }
        }
        ASSERT_TRUE(before == after) << "seed " << seed << ", " << points.size() << " points, "
                                     << (outline ? "outline" : "polyline") << (clipped ? ", clipped" : "");
    }
}

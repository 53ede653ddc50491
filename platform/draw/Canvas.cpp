#include "platform/draw/Canvas.h"

#include "platform/draw/Color.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

TCanvas::TCanvas(QImage& image)
    : m_own(std::make_unique<QPainter>(&image)), m_painter(m_own.get()), m_kind(DeviceKind::Screen)
{
    m_painter->setRenderHint(QPainter::Antialiasing, false);
}

TCanvas::TCanvas(QPainter& painter, DeviceKind kind) : m_painter(&painter), m_kind(kind)
{
    const QPaintEngine* engine = painter.paintEngine();
    m_vector = engine && engine->type() != QPaintEngine::Raster;
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
}

TCanvas::~TCanvas()
{
    if (m_own)
        m_own->end();
    else
        m_painter->restore();
}

// ---- state --------------------------------------------------------------------------------------

void TCanvas::applyPen()
{
    if (pen.style == PenStyle::Clear) {
        m_painter->setPen(Qt::NoPen);
        return;
    }
    // Width 0 and 1 are the same one-pixel pen. Flat caps leave out the end pixel of a line.
    QPen p(toQColor(pen.color), std::max(pen.width, 1), pen.style == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine,
           Qt::FlatCap, Qt::RoundJoin);
    m_painter->setPen(p);
}

void TCanvas::applyBrush()
{
    switch (brush.style) {
    case BrushStyle::Solid:
        m_painter->setBrush(QBrush(toQColor(brush.color), Qt::SolidPattern));
        break;
    case BrushStyle::BDiagonal:
        m_painter->setBrush(QBrush(toQColor(brush.color), Qt::BDiagPattern));
        break;
    case BrushStyle::Clear:
        m_painter->setBrush(Qt::NoBrush);
        break;
    }
    // Hatch gaps stay as they are.
    m_painter->setBackgroundMode(Qt::TransparentMode);
}

void TCanvas::applyMode(bool penDrawing)
{
    // Raster operations exist on pictures in memory only; on a printer or PDF the pen copies.
    const bool xorOk = m_painter->paintEngine() && m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    m_painter->setCompositionMode(penDrawing && pen.mode == PenMode::Xor && xorOk
                                      ? QPainter::RasterOp_SourceXorDestination
                                      : QPainter::CompositionMode_SourceOver);
}

// The box a shape is drawn in: its right and bottom edges are the last covered pixels.
QRect TCanvas::shapeBox(int left, int top, int right, int bottom) const
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Sets pen, brush and mode for a shape with these corners and gives the rectangle Qt outlines it on:
// one pixel in from the right and bottom, so the pen covers [left, right) x [top, bottom), while a
// fill without a pen stops one pixel short of those edges, as the class library fills.
std::optional<QRect> TCanvas::prepareShape(int left, int top, int right, int bottom)
{
    const QRect box = shapeBox(left, top, right, bottom);
    if (box.isEmpty())
        return std::nullopt;
    applyPen();
    applyBrush();
    applyMode(true);
    return box.adjusted(0, 0, -1, -1);
}

// ---- lines --------------------------------------------------------------------------------------

namespace {

// Qt's aliased one-pixel stroker draws a path segment by segment and carries from one to the next
// the direction of the last segment and its last pixel: a segment that starts on that pixel leaves
// it out, one that turns back (down, then up) takes in its start, and one after a turn elsewhere
// may add a pixel. Inside one pixel column every segment is vertical and this state is one of two
// directions and a row, so what a run of points in one column draws can be worked out exactly.
// A long recording puts dozens of readings in each column, which the stroker draws over each other
// pixel by pixel; the run is shortened to its extreme rows where that provably draws the same rows
// and leaves the same state to the next column, and kept whole where it does not.
struct ColumnState {
    bool down = false; // the last segment ran downwards (rows growing)
    int lastRow = 0;   // the row of its last pixel
    bool operator==(const ColumnState&) const = default;
};

// The rows, counted from top, that the vertical segment from row a to row b (a != b) sets after
// state s, and the state after it.
void strokeVertical(ColumnState& s, int a, int b, int top, std::vector<char>& rows)
{
    int y = 0;
    int ys = 0;
    if (b > a) {
        y = a;
        ys = b;
        // Starting on the last pixel: that one is not drawn again. (In one column the segment before
        // ended on a, so no pixel is ever added here.)
        if (s.lastRow == a)
            ++y;
        s = ColumnState{true, b - 1};
    } else {
        y = b;
        // Turning back upwards takes in the turning row.
        ys = s.down ? a + 1 : a;
        if (s.lastRow == ys - 1)
            --ys;
        s = ColumnState{false, b};
    }
    // At least one pixel, as the stroker's loop draws.
    do
        rows[static_cast<std::size_t>(y - top)] = 1;
    while (++y < ys);
}

// The rows that the points of one column set, drawn from state s, as flags from row top to row
// bottom (which hold every row the points reach), and the state after them.
std::pair<std::vector<char>, ColumnState> strokeColumn(std::span<const QPoint> points, ColumnState s, int top, int bottom)
{
    std::vector<char> rows(static_cast<std::size_t>(bottom - top + 1), 0);
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].y() != points[i - 1].y())
            strokeVertical(s, points[i - 1].y(), points[i].y(), top, rows);
    return {std::move(rows), s};
}

// Appends to out the points of one column run, shortened where that draws the same pixels.
void appendColumn(std::vector<QPoint>& out, std::span<const QPoint> run)
{
    // The first segment that moves fixes the state the rest of the run starts from; it and
    // everything before it are kept as they are.
    std::size_t k = 1;
    while (k < run.size() && run[k].y() == run[k - 1].y())
        ++k;
    if (run.size() < 5 || k + 3 >= run.size()) {
        out.insert(out.end(), run.begin(), run.end());
        return;
    }
    const bool down = run[k].y() > run[k - 1].y();
    const ColumnState start{down, down ? run[k].y() - 1 : run[k].y()};
    const std::span<const QPoint> rest = run.subspan(k);
    int top = rest.front().y();
    int bottom = top;
    std::size_t iTop = 0;
    std::size_t iBottom = 0;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if (rest[i].y() < top) {
            top = rest[i].y();
            iTop = i;
        }
        if (rest[i].y() > bottom) {
            bottom = rest[i].y();
            iBottom = i;
        }
    }
    const auto whole = strokeColumn(rest, start, top, bottom);
    const std::size_t last = rest.size() - 1;
    // The run's first point, its extremes in their order, then its last one or its last two.
    for (const bool keepLastTwo : {false, true}) {
        std::vector<std::size_t> keep{0, iTop, iBottom, keepLastTwo ? last - 1 : last, last};
        std::sort(keep.begin(), keep.end());
        keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
        std::vector<QPoint> shortened;
        shortened.reserve(keep.size());
        for (const std::size_t i : keep)
            shortened.push_back(rest[i]);
        if (strokeColumn(shortened, start, top, bottom) == whole) {
            out.insert(out.end(), run.begin(), run.begin() + static_cast<std::ptrdiff_t>(k));
            out.insert(out.end(), shortened.begin(), shortened.end());
            return;
        }
    }
    out.insert(out.end(), run.begin(), run.end());
}

// The points of a one-pixel aliased path with each column run shortened, or empty when nothing was
// shortened. The first and last runs keep their points (the path's caps and its closing segment
// start and end there), and so does every run that reaches outside bounds, where the stroker clips.
std::vector<QPoint> shortenColumnRuns(std::span<const QPoint> points, QRect bounds)
{
    std::vector<QPoint> out;
    const std::size_t n = points.size();
    std::size_t from = 0;
    while (from < n) {
        std::size_t to = from + 1;
        bool inside = bounds.contains(points[from]);
        while (to < n && points[to].x() == points[from].x()) {
            inside = inside && bounds.contains(points[to]);
            ++to;
        }
        const std::span<const QPoint> run = points.subspan(from, to - from);
        if (from == 0 || to == n || !inside)
            out.insert(out.end(), run.begin(), run.end());
        else
            appendColumn(out, run);
        from = to;
    }
    if (out.size() == n)
        return {};
    return out;
}

} // namespace

// The columns of a path on a picture may be shortened: an opaque one-pixel solid pen, copied, with
// device coordinates, no antialiasing, drawn by the raster engine.
bool TCanvas::columnsShortenable() const
{
    const QPaintEngine* engine = m_painter->paintEngine();
    return !m_vector && engine && engine->type() == QPaintEngine::Raster && pen.style == PenStyle::Solid
           && pen.width <= 1 && pen.mode == PenMode::Copy && m_painter->deviceTransform().isIdentity()
           && !m_painter->testRenderHint(QPainter::Antialiasing);
}

QRect TCanvas::deviceRect() const
{
    const QPaintDevice* device = m_painter->device();
    return QRect(0, 0, device ? device->width() : 0, device ? device->height() : 0);
}

void TCanvas::moveTo(int x, int y)
{
    m_penPos = QPoint(x, y);
}

// Qt's rasteriser orders a line by its coordinates before it leaves out an end, so a line drawn
// leftwards or upwards would lose its first pixel instead of its last. A one-pixel solid line is
// therefore drawn with both ends and its end pixel is clipped away.
void TCanvas::strokeOpen(std::span<const QPoint> points)
{
    applyPen();
    applyMode(true);
    const int n = static_cast<int>(points.size());
    if (pen.width > 1 || pen.style != PenStyle::Solid || m_vector) {
        m_painter->drawPolyline(points.data(), n);
        return;
    }
    QPen p = m_painter->pen();
    p.setCapStyle(Qt::SquareCap);
    m_painter->setPen(p);
    const QPoint end = points.back();
    bool endReached = false;
    for (int i = 0; i + 1 < n; ++i)
        endReached = endReached || points[i] == end;
    const std::vector<QPoint> shortened = columnsShortenable() ? shortenColumnRuns(points, deviceRect())
                                                               : std::vector<QPoint>{};
    if (!shortened.empty())
        points = shortened;
    if (endReached) {
        // The path comes back to its end point earlier: that pixel stays drawn.
        m_painter->drawPolyline(points.data(), static_cast<int>(points.size()));
        return;
    }
    const TClipState saved = saveClip();
    const QRegion keep = (saved.clipped ? saved.region : QRegion(clipRect())) - QRegion(end.x(), end.y(), 1, 1);
    m_painter->setClipRegion(keep, Qt::ReplaceClip);
    m_painter->drawPolyline(points.data(), static_cast<int>(points.size()));
    restoreClip(saved);
}

void TCanvas::lineTo(int x, int y)
{
    const QPoint to(x, y);
    if (pen.style != PenStyle::Clear && to != m_penPos) {
        const QPoint line[2] = {m_penPos, to};
        strokeOpen(line);
    }
    m_penPos = to;
}

void TCanvas::polyline(std::span<const QPoint> points)
{
    if (points.size() < 2 || pen.style == PenStyle::Clear)
        return;
    strokeOpen(points);
}

// ---- shapes -------------------------------------------------------------------------------------

void TCanvas::polygon(std::span<const QPoint> points)
{
    if (points.empty())
        return;
    applyPen();
    applyBrush();
    applyMode(true);
    // An outline alone is a closed path of the same stroker; a fill needs every point.
    const std::vector<QPoint> shortened = brush.style == BrushStyle::Clear && columnsShortenable()
                                              ? shortenColumnRuns(points, deviceRect())
                                              : std::vector<QPoint>{};
    if (!shortened.empty())
        points = shortened;
    m_painter->drawPolygon(points.data(), static_cast<int>(points.size()), Qt::OddEvenFill);
}

void TCanvas::rectangle(int left, int top, int right, int bottom)
{
    if (const auto path = prepareShape(left, top, right, bottom))
        m_painter->drawRect(*path);
}

void TCanvas::fillRect(int left, int top, int right, int bottom)
{
    if (brush.style == BrushStyle::Clear)
        return;
    const QRect box = shapeBox(left, top, right, bottom);
    if (box.isEmpty())
        return;
    applyBrush();
    applyMode(false);
    m_painter->fillRect(box, m_painter->brush());
}

void TCanvas::ellipse(int left, int top, int right, int bottom)
{
    if (const auto path = prepareShape(left, top, right, bottom))
        m_painter->drawEllipse(*path);
}

void TCanvas::pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2)
{
    const auto path = prepareShape(left, top, right, bottom);
    if (!path)
        return;
    const QPointF c = QRectF(shapeBox(left, top, right, bottom)).center();
    // Qt counts angles counterclockwise on the screen from three o'clock, in sixteenths of a degree;
    // screen y grows downwards, hence the minus.
    const auto angleOf = [&](int x, int y) {
        const double a = std::atan2(-(y - c.y()), x - c.x()) * 180.0 / std::numbers::pi;
        return a < 0 ? a + 360.0 : a;
    };
    const double from = angleOf(x1, y1);
    double span = angleOf(x2, y2) - from;
    if (span <= 0)
        span += 360.0;
    m_painter->drawPie(*path, static_cast<int>(std::lround(from * 16)),
                       static_cast<int>(std::lround(span * 16)));
}

void TCanvas::setPixel(int x, int y, TColor color)
{
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(QRect(x, y, 1, 1), toQColor(color));
}

// ---- text ---------------------------------------------------------------------------------------

namespace {
std::function<void(const QString&)>& textObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}
} // namespace

void TCanvas::setTextObserver(std::function<void(const QString&)> observer)
{
    textObserver() = std::move(observer);
}

void TCanvas::textOut(int x, int y, const QString& text)
{
    if (textObserver())
        textObserver()(text);
    m_painter->setFont(font.toQFont(m_painter->device()));
    const QFontMetrics fm = m_painter->fontMetrics();
    applyMode(false);
    if (brush.style == BrushStyle::Solid)
        m_painter->fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), toQColor(brush.color));
    m_painter->setPen(QPen(toQColor(font.color)));
    // Qt places text by its baseline.
    m_painter->drawText(QPoint(x, y + fm.ascent()), text);
    m_penPos = QPoint(x + fm.horizontalAdvance(text), y);
}

int TCanvas::textWidth(const QString& text)
{
    m_painter->setFont(font.toQFont(m_painter->device()));
    return m_painter->fontMetrics().horizontalAdvance(text);
}

int TCanvas::textHeight(const QString& /*text*/)
{
    // The cell height of the font, whatever the characters.
    m_painter->setFont(font.toQFont(m_painter->device()));
    return m_painter->fontMetrics().height();
}

int TCanvas::textInkHeight(const QString& /*text*/)
{
    m_painter->setFont(font.toQFont(m_painter->device()));
    return inkHeight(m_painter->font(), m_painter->device());
}

// ---- bitmaps ------------------------------------------------------------------------------------

void TCanvas::draw(int x, int y, const QImage& image)
{
    const bool andOk = m_painter->paintEngine() && m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    m_painter->setCompositionMode(copyMode == CopyMode::SrcAnd && andOk ? QPainter::RasterOp_SourceAndDestination
                                                                        : QPainter::CompositionMode_SourceOver);
    m_painter->drawImage(QPoint(x, y), image);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::drawTransparent(int x, int y, const QImage& image, TColor transparent)
{
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = toQRgb(transparent) & 0xFFFFFF;
    for (int row = 0; row < masked.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(row));
        for (int col = 0; col < masked.width(); ++col)
            if ((line[col] & 0xFFFFFF) == key)
                line[col] = 0;
    }
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->drawImage(QPoint(x, y), masked);
}

// ---- clipping -----------------------------------------------------------------------------------

QRect TCanvas::clipRect() const
{
    const QPaintDevice* device = m_painter->device();
    const QRect whole(0, 0, device ? device->width() : 0, device ? device->height() : 0);
    if (!m_painter->hasClipping())
        return whole;
    return m_painter->clipBoundingRect().toAlignedRect() & whole;
}

TClipState TCanvas::saveClip() const
{
    TClipState state;
    state.clipped = m_painter->hasClipping();
    if (state.clipped)
        state.region = m_painter->clipRegion();
    return state;
}

void TCanvas::restoreClip(const TClipState& state)
{
    if (state.clipped)
        m_painter->setClipRegion(state.region);
    else
        // Not setClipping(false): Qt's raster engine would then ignore the next clip region set, and
        // every line after the first would keep its end pixel.
        m_painter->setClipRegion(QRegion(), Qt::NoClip);
}

void TCanvas::intersectClipRect(int left, int top, int right, int bottom)
{
    const QRect r = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                          QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
    m_painter->setClipRect(r, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

QImage newBitmap(int width, int height)
{
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    image.setDotsPerMeterX(3780); // 96 dots per inch
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    return image;
}

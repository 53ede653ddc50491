#pragma once

#include "platform/core/Color.h"
#include "platform/draw/Fonts.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>

class QPainter;

// The kind of device a canvas draws on, numbered as the class library's device-technology query
// answers: the report views leave out what must not reach paper by testing for an odd code.
enum class DeviceKind { Screen = 1, Printer = 2, Picture = 5 };

enum class PenStyle { Solid, Dot, Clear };
// Copy paints the pen colour; Xor combines it with what is there, so drawing twice restores the picture.
enum class PenMode { Copy, Xor };
// BDiagonal: "/" hatch lines, the gaps left as they are.
enum class BrushStyle { Solid, Clear, BDiagonal };
// How draw() puts a bitmap on the canvas: SrcAnd keeps the darker of each bit, so white leaves the
// canvas unchanged.
enum class CopyMode { SrcCopy, SrcAnd };

struct TPen {
    TColor color = 0;
    int width = 1;
    PenStyle style = PenStyle::Solid;
    PenMode mode = PenMode::Copy;
};

struct TBrush {
    TColor color = 0xFFFFFF;
    BrushStyle style = BrushStyle::Solid;
};

// A saved clipping state of a canvas (none: the whole device).
struct TClipState {
    bool clipped = false;
    QRegion region;
};

// A canvas with the class library's drawing rules, over a QPainter:
// - lines (moveTo/lineTo, polyline) leave out their end pixel;
// - rectangle, ellipse and pie cover [left, right) x [top, bottom) with a pen; without a pen the fill
//   is one pixel narrower and lower, as the class library fills it; fillRect covers the whole
//   [left, right) x [top, bottom) with the brush; reversed corners are put in order;
// - text is placed by the top-left corner of its cell and, with a solid brush, fills that cell;
// - no antialiasing of lines and shapes: the charts count pixels.
// Coordinates are device pixels. Pen, brush and font are plain state read at each drawing call.
class TCanvas {
public:
    // Draws on image (RGB32 or ARGB32), a screen picture.
    explicit TCanvas(QImage& image);
    // Draws with painter, which must stay active while the canvas lives; its state is restored at the end.
    TCanvas(QPainter& painter, DeviceKind kind);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen pen;
    TBrush brush;
    TFont font;
    CopyMode copyMode = CopyMode::SrcCopy;

    // What a report view needs to know of its output.
    DeviceKind deviceKind() const { return m_kind; }
    int technology() const { return static_cast<int>(m_kind); }
    double scaleY = 1.0;     // the report pack's vertical drawing scale (1 at 100 % on the screen)
    // A vector device (PDF, printer): coordinates are positions on paper, not pixels to count, so lines
    // are drawn whole and end where their end point is.
    bool isVector() const { return m_vector; }

    QPoint penPos() const { return m_penPos; }
    void moveTo(int x, int y);
    void lineTo(int x, int y);   // from the pen position, without the end pixel; moves the pen there
    void polyline(std::span<const QPoint> points);
    void polygon(std::span<const QPoint> points);
    void rectangle(int left, int top, int right, int bottom);
    void fillRect(int left, int top, int right, int bottom);
    void ellipse(int left, int top, int right, int bottom);
    // The wedge of the ellipse in the box, from the radius through (x1, y1) counterclockwise (as seen
    // on the screen) to the radius through (x2, y2); both radii on one line give the whole ellipse.
    void pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
    void setPixel(int x, int y, TColor color);

    void textOut(int x, int y, const QString& text);
    // While set, every text any canvas writes is also handed to observer: what the charts write
    // can be read back without reading pixels. Empty: none.
    static void setTextObserver(std::function<void(const QString&)> observer);
    int textWidth(const QString& text);
    int textHeight(const QString& text);
    // The rows text written at a point covers down to its descenders' last row (inkHeight): what
    // must stay clear below a title, where the cell height can fall a row short.
    int textInkHeight(const QString& text);

    // Copies image with its top-left corner at (x, y) in copyMode.
    void draw(int x, int y, const QImage& image);
    // Copies image leaving out its pixels of the colour transparent.
    void drawTransparent(int x, int y, const QImage& image, TColor transparent);

    // The clip box: the clipping region's bounds within the device, or the whole device.
    QRect clipRect() const;
    TClipState saveClip() const;
    void restoreClip(const TClipState& state);
    void intersectClipRect(int left, int top, int right, int bottom);

    QPainter& painter() { return *m_painter; }

private:
    void applyPen();
    void applyBrush();
    void applyMode(bool penDrawing);
    void strokeOpen(std::span<const QPoint> points);
    bool columnsShortenable() const;
    QRect deviceRect() const;
    QRect shapeBox(int left, int top, int right, int bottom) const;
    std::optional<QRect> prepareShape(int left, int top, int right, int bottom);

    std::unique_ptr<QPainter> m_own;
    QPainter* m_painter;
    DeviceKind m_kind;
    bool m_vector = false;
    QPoint m_penPos;
};

// A new screen bitmap of w x h pixels, white, at 96 dots per inch.
QImage newBitmap(int width, int height);

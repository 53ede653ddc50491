#pragma once

#include "platform/core/Color.h"

#include <QFont>
#include <QString>

class QPaintDevice;

// A font as the class library describes it: a face name, a size in points or a negative height in
// device pixels (the character height without internal leading), a style and a colour.
class TFont {
public:
    QString name = QStringLiteral("MS Sans Serif");
    bool bold = false;
    TColor color = 0;

    // Points, converted to pixels on the device the text is drawn on, so the same size is the same
    // physical size on the screen, on a printer and in a PDF.
    void setSize(int points);
    // Pixels of the target device, given as the class library gives them: a negative number.
    // A positive height is taken by its size as well.
    void setHeight(int pixels);
    int size() const { return m_points; }
    int height() const { return m_pixels; }

    // The Qt font for painting on device (its vertical resolution turns points into pixels).
    QFont toQFont(const QPaintDevice* device) const;

private:
    int m_points = 8;
    int m_pixels = 0; // 0: the size in points applies
};

// The installed family that stands in for a face name of the class library: "Arial" and
// "MS Sans Serif" become Liberation Sans (the metrics of Arial), "Tahoma" DejaVu Sans. Other names
// are kept as they are; the comparison ignores case.
QString resolveFontFamily(const QString& name);

// The rows a line of text in font covers on device, from the top of its cell to the last row its
// descenders reach: the ascent in whole pixels, where the text's baseline is placed, and the font's
// whole descent, of which the cell height (QFontMetrics::height()) drops the fraction.
int inkHeight(const QFont& font, const QPaintDevice* device);

// Pixels of a size in points on a device of dpi dots per inch, rounded as the class library does
// (8 points at 96 dpi are 11 pixels).
int pointsToPixels(int points, int dpi);

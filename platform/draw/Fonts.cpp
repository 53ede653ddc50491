/*
 * Turns a TFont into a QFont for a given paint device and measures how far a line of its text
 * reaches down. A size in points is converted with pointsToPixels at the device's vertical dpi
 * unless a pixel height is set; setSize clears that height, so whichever of the two setters ran
 * last decides.
 */
#include "platform/draw/Fonts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QStringList>

#include <cmath>
#include <cstdlib>

QString resolveFontFamily(const QString& name)
{
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("arial") || key == QLatin1String("ms sans serif"))
        return QStringLiteral("Liberation Sans");
    if (key == QLatin1String("tahoma"))
        return QStringLiteral("DejaVu Sans");
    return name;
}

int pointsToPixels(int points, int dpi)
{
    // MulDiv: the exact quotient rounded half away from zero.
    const long long num = static_cast<long long>(points) * dpi;
    // Doubling and adding 72 before dividing by 144 rounds |points × dpi| / 72 half up: 8 points
    // at 96 dpi give (1536 + 72) / 144 = 11.
    const long long q = (std::llabs(num) * 2 + 72) / 144;
    return static_cast<int>(num < 0 ? -q : q);
}

void TFont::setSize(int points)
{
    m_points = points;
    m_pixels = 0;
}

void TFont::setHeight(int pixels)
{
    m_pixels = pixels;
}

QFont TFont::toQFont(const QPaintDevice* device) const
{
    QFont font;
    // The stand-in first, then the usual sans faces, so a machine without the first still draws.
    font.setFamilies({resolveFontFamily(name), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // A pixel height is taken by its magnitude, so -13 and 13 both give 13 pixels; without a
    // device 96 dpi is used, and any result below 1 becomes 1.
    int px = m_pixels != 0 ? std::abs(m_pixels) : pointsToPixels(m_points, device ? device->logicalDpiY() : 96);
    font.setPixelSize(px < 1 ? 1 : px);
    font.setBold(bold);
    return font;
}

int inkHeight(const QFont& font, const QPaintDevice* device)
{
    return QFontMetrics(font, device).ascent() + static_cast<int>(std::ceil(QFontMetricsF(font, device).descent()));
}

/*
 * Converts between TColor and Qt colours by swapping the red and blue bytes; qRgb makes the result
 * opaque, and fromQRgb drops the alpha.
 */
#include "platform/draw/Color.h"

QRgb toQRgb(TColor color)
{
    const auto c = static_cast<std::uint32_t>(color);
    // Example: TColor 0x00336699 gives red 0x99, green 0x66, blue 0x33, which is QRgb 0xFF996633.
    return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QColor toQColor(TColor color)
{
    return QColor(toQRgb(color));
}

TColor fromQRgb(QRgb rgb)
{
    return static_cast<TColor>(static_cast<std::uint32_t>(qRed(rgb)) | static_cast<std::uint32_t>(qGreen(rgb)) << 8
                               | static_cast<std::uint32_t>(qBlue(rgb)) << 16);
}

TColor fromQColor(const QColor& color)
{
    return fromQRgb(color.rgb());
}

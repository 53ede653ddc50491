#pragma once

#include "platform/core/Color.h"

#include <QColor>
#include <QRgb>

// The one place where a TColor (0x00BBGGRR) meets Qt's colours (0xAARRGGBB). The high byte of a
// TColor is not a colour component and is ignored.
QRgb toQRgb(TColor color);
QColor toQColor(TColor color);
TColor fromQColor(const QColor& color);
TColor fromQRgb(QRgb rgb);

#pragma once

#include <cmath>

// Turning chart coordinates (doubles) into pixels. Every conversion goes through one clamp first: a
// zoomed-out axis, a huge reading or a NaN must not overflow an int or hand the painter coordinates
// it cannot rasterise. A million pixels is far beyond any device, so clamped lines keep their look.
namespace chart {

inline constexpr double PixelLimit = 1.0e6;

inline double clampPixel(double v)
{
    if (std::isnan(v))
        return 0.0;
    return v < -PixelLimit ? -PixelLimit : (v > PixelLimit ? PixelLimit : v);
}

// Truncation toward zero, as the charts convert most coordinates.
inline int truncPixel(double v)
{
    return static_cast<int>(std::trunc(clampPixel(v)));
}

// Nearest integer with ties to even, as the charts place a reading's x.
inline int roundPixel(double v)
{
    return static_cast<int>(std::nearbyint(clampPixel(v)));
}

} // namespace chart

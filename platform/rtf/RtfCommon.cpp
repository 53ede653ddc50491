/*
 * Converts between twips and 96-dpi pixels (15 twips a pixel) and moves list indents between RTF's
 * form and the document's.
 */
#include "platform/rtf/RtfCommon.h"

#include <algorithm>
#include <cmath>

namespace zuvo::rtf {

double twipsToPixels(int twips)
{
    return twips / kTwipsPerPixel;
}

int pixelsToTwips(double pixels)
{
    return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

ListIndent listIndentFromRtf(int level, int left, int first)
{
    // Level 1 with \li1080 \fi-360 gives left 1080 - 720 = 360 and first 0.
    return {std::max(0, left - (level + 1) * kListIndentTwips), first + kListIndentTwips};
}

ListIndent listIndentToRtf(int level, int left, int first)
{
    return {left + (level + 1) * kListIndentTwips, first - kListIndentTwips};
}

} // namespace zuvo::rtf

#pragma once

// What the RTF reader and writer agree on.

namespace zuvo::rtf {

// Document units are pixels at 96 dots per inch; RTF measures in twips, 1440 per inch.
inline constexpr double kTwipsPerPixel = 15.0;
double twipsToPixels(int twips);
int pixelsToTwips(double pixels);

// In RTF a list paragraph carries the bullet's room in its own indents (a hanging first line); in the
// document the list adds it. 360 twips per level, as the rich-edit control indents a bulleted paragraph.
inline constexpr int kListIndentTwips = 360;
struct ListIndent {
    int left;
    int first;
};
ListIndent listIndentFromRtf(int level, int left, int first);
ListIndent listIndentToRtf(int level, int left, int first);

} // namespace zuvo::rtf

#pragma once

// The engine measures in units of 1/96 inch (a pixel of the 96-dpi reference screen); templates give
// their geometry in millimetres.
namespace report_units {

constexpr double kPerInch = 96.0;
constexpr double kPerMm = kPerInch / 25.4;   // 3.78 units a millimetre
constexpr double kPerPoint = kPerInch / 72.0;

constexpr double fromMm(double mm) { return mm * kPerMm; }
constexpr double toMm(double units) { return units / kPerMm; }

// A4 portrait, the only paper of the reports.
constexpr double kA4Width = fromMm(210.0);
constexpr double kA4Height = fromMm(297.0);

// Inner gap between an object's edge and its text, as the memos and rich texts keep it.
constexpr double kTextGapX = 2.0;
constexpr double kTextGapY = 1.0;

} // namespace report_units

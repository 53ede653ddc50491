#pragma once

// How the trend chart draws the systolic and diastolic readings. The numbers are stored in the report
// settings and persisted by the report's trend view, and the graphs view's menu lists the styles in
// this order: keep them.
enum TMAPAViewStyle {
    mvBand = 0,          // a filled band between the two curves
    mvSticks = 1,        // one stick per reading from the systolic to the diastolic value
    mvZones = 2,         // red above and green below the awake/asleep limits, solid
    mvGradientZones = 3, // the same zones as gradients
};

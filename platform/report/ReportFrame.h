#pragma once

#include <QColor>

// The frame lines of a report object, drawn over its content.
struct ReportFrame {
    enum Side { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };

    int sides = None;
    QColor color = Qt::black;
    double width = 1.0;   // units of 1/96 inch

    bool operator==(const ReportFrame&) const = default;
};

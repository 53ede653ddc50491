#pragma once

#include "platform/report/ReportObject.h"

#include <QColor>

// A straight line from the object's top left corner to its bottom right one (a horizontal rule has no
// height, a vertical one no width).
class ReportLine : public ReportObject {
public:
    explicit ReportLine(QString name) : ReportObject(std::move(name)) {}
    Kind kind() const override { return Kind::Line; }

    const QColor& color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    double penWidth() const { return m_penWidth; }   // units of 1/96 inch
    void setPenWidth(double width) { m_penWidth = width; }

private:
    QColor m_color = Qt::black;
    double m_penWidth = 1;
};

#pragma once

#include "platform/report/ReportObject.h"

#include <QColor>

// A rectangle with an outline and an optional fill.
class ReportShape : public ReportObject {
public:
    explicit ReportShape(QString name) : ReportObject(std::move(name)) {}
    Kind kind() const override { return Kind::Shape; }

    const QColor& color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    double penWidth() const { return m_penWidth; }   // units of 1/96 inch; 0 draws no outline
    void setPenWidth(double width) { m_penWidth = width; }
    const QColor& fill() const { return m_fill; }     // invalid: transparent
    void setFill(const QColor& color) { m_fill = color; }

private:
    QColor m_color = Qt::black;
    double m_penWidth = 1;
    QColor m_fill;
};

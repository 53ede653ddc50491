#pragma once

#include "platform/report/ReportComponent.h"
#include "platform/report/ReportFrame.h"

#include <QRectF>

class ReportBand;

// An object placed on a band. Geometry is in units of 1/96 inch, relative to the top left corner of
// the band (whose left edge is the page's left margin).
class ReportObject : public ReportComponent {
public:
    enum class Kind { Memo, RichText, Picture, Line, Shape, View };

    virtual Kind kind() const = 0;

    // The band that owns the object (null until it is added to one).
    ReportBand* band() const { return m_band; }

    double left() const { return m_bounds.left(); }
    double top() const { return m_bounds.top(); }
    double width() const { return m_bounds.width(); }
    double height() const { return m_bounds.height(); }
    const QRectF& bounds() const { return m_bounds; }
    void setBounds(const QRectF& bounds) { m_bounds = bounds; }
    void setBounds(double left, double top, double width, double height)
    {
        m_bounds = QRectF(left, top, width, height);
    }

    const ReportFrame& frame() const { return m_frame; }
    void setFrame(const ReportFrame& frame) { m_frame = frame; }

protected:
    explicit ReportObject(QString name) : ReportComponent(std::move(name)) {}

private:
    friend class ReportBand;
    ReportBand* m_band = nullptr;
    QRectF m_bounds;
    ReportFrame m_frame;
};

#pragma once

#include "platform/report/ReportBand.h"
#include "platform/report/ReportComponent.h"
#include "platform/report/ReportUnits.h"

#include <QMarginsF>
#include <QSizeF>

#include <memory>
#include <vector>

// A page of a report template: A4 portrait, one column. Each visible page starts a new output page
// and goes on over as many output pages as its bands need.
class ReportPage : public ReportComponent {
public:
    explicit ReportPage(QString name) : ReportComponent(std::move(name)) {}

    QSizeF size() const { return {report_units::kA4Width, report_units::kA4Height}; }
    // Units of 1/96 inch.
    const QMarginsF& margins() const { return m_margins; }
    void setMargins(const QMarginsF& margins) { m_margins = margins; }

    // Bands in template order.
    const std::vector<std::unique_ptr<ReportBand>>& bands() const { return m_bands; }
    ReportBand* addBand(std::unique_ptr<ReportBand> band);
    ReportBand* addBand(const QString& name, ReportBand::Kind kind)
    {
        return addBand(std::make_unique<ReportBand>(name, kind));
    }

private:
    QMarginsF m_margins{report_units::fromMm(10), report_units::fromMm(10), report_units::fromMm(10),
                        report_units::fromMm(10)};
    std::vector<std::unique_ptr<ReportBand>> m_bands;
};

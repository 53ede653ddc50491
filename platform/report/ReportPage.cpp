#include "platform/report/ReportPage.h"

ReportBand* ReportPage::addBand(std::unique_ptr<ReportBand> band)
{
    band->m_page = this;
    m_bands.push_back(std::move(band));
    return m_bands.back().get();
}

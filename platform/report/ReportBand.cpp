#include "platform/report/ReportBand.h"

ReportBand::ReportBand(QString name, Kind kind) : ReportComponent(std::move(name)), m_kind(kind) {}

void ReportBand::adopt(std::unique_ptr<ReportObject> object)
{
    object->m_band = this;
    m_objects.push_back(std::move(object));
}

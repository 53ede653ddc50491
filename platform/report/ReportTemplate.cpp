#include "platform/report/ReportTemplate.h"

#include "platform/report/EReportError.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportView.h"
#include "platform/report/ReportViewRegistry.h"

ReportTemplate::ReportTemplate()
{
    addPage(QStringLiteral("Data"));
}

ReportTemplate::~ReportTemplate() = default;

ReportPage* ReportTemplate::page(int index) const
{
    return index >= 0 && index < pageCount() ? m_pages[size_t(index)].get() : nullptr;
}

ReportPage* ReportTemplate::addPage(const QString& name)
{
    m_pages.push_back(std::make_unique<ReportPage>(name));
    return m_pages.back().get();
}

ReportDataSet* ReportTemplate::addDataSet(const QString& name)
{
    m_dataSets.push_back(std::make_unique<ReportDataSet>(name));
    return m_dataSets.back().get();
}

ReportDataSet* ReportTemplate::dataSet(const QString& name) const
{
    for (const auto& dataSet : m_dataSets)
        if (dataSet->name().compare(name, Qt::CaseInsensitive) == 0)
            return dataSet.get();
    return nullptr;
}

ReportComponent* ReportTemplate::findObject(const QString& name) const
{
    const auto matches = [&](const ReportComponent& c) { return c.name().compare(name, Qt::CaseInsensitive) == 0; };
    for (const auto& page : m_pages) {
        if (matches(*page))
            return page.get();
        for (const auto& band : page->bands()) {
            if (matches(*band))
                return band.get();
            for (const auto& object : band->objects())
                if (matches(*object))
                    return object.get();
        }
    }
    return nullptr;
}

ReportView* ReportTemplate::createView(const QString& className, ReportBand& band)
{
    std::unique_ptr<ReportView> view = ReportViewRegistry::create(className);
    if (!view)
        throw EReportError(QStringLiteral("La clase de vista \"%1\" no existe").arg(className).toStdString());
    return band.add(std::move(view));
}

void ReportTemplate::translateTexts(const std::function<QString(const QString&)>& translate)
{
    for (const auto& page : m_pages)
        for (const auto& band : page->bands())
            for (const auto& object : band->objects())
                if (auto* memo = dynamic_cast<ReportMemo*>(object.get()); memo && !memo->text().isEmpty())
                    memo->setText(translate(memo->text()));
}

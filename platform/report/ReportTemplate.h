#pragma once

#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportEvents.h"
#include "platform/report/ReportPage.h"

#include <functional>
#include <memory>
#include <vector>

class ReportView;

// A report template: its pages with their bands and objects, its data sets and the program's event
// handlers. Page 0 is the data page, which holds the data sets and never prints, so the printable
// pages are numbered from 1.
class ReportTemplate {
public:
    ReportTemplate();
    ~ReportTemplate();
    ReportTemplate(const ReportTemplate&) = delete;
    ReportTemplate& operator=(const ReportTemplate&) = delete;

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    const std::vector<std::unique_ptr<ReportPage>>& pages() const { return m_pages; }
    int pageCount() const { return int(m_pages.size()); }
    ReportPage* page(int index) const;   // null when out of range
    ReportPage* addPage(const QString& name);

    const std::vector<std::unique_ptr<ReportDataSet>>& dataSets() const { return m_dataSets; }
    ReportDataSet* addDataSet(const QString& name);
    ReportDataSet* dataSet(const QString& name) const;   // ignoring case; null when missing

    // A page, band or object by name, ignoring letter case; null when there is none.
    ReportComponent* findObject(const QString& name) const;
    template <class Component>
    Component* find(const QString& name) const
    {
        return dynamic_cast<Component*>(findObject(name));
    }

    // A new view of a registered class, added on top of the band's objects. Throws EReportError when
    // no view class has that name.
    ReportView* createView(const QString& className, ReportBand& band);

    // Passes the text of every memo through translate (the whole text, as written in the template).
    void translateTexts(const std::function<QString(const QString&)>& translate);

    ReportEvents& events() { return m_events; }
    const ReportEvents& events() const { return m_events; }

private:
    QString m_name;
    std::vector<std::unique_ptr<ReportPage>> m_pages;
    std::vector<std::unique_ptr<ReportDataSet>> m_dataSets;
    ReportEvents m_events;
};

#pragma once

#include "platform/report/ReportComponent.h"
#include "platform/report/ReportObject.h"

#include <memory>
#include <vector>

class ReportDataSet;
class ReportPage;

// A horizontal band of a page: its objects print together, one band at a time down the page.
class ReportBand : public ReportComponent {
public:
    enum class Kind {
        ReportTitle,   // on the first output page of its template page only, at the top
        PageHeader,    // at the top of every output page of its template page
        PageFooter,    // at the bottom of every output page; its height is kept free
        MasterData,    // once per row of its data set, or a fixed number of times
        Header,        // before the first row of the next master band; again on new pages if asked
    };

    ReportBand(QString name, Kind kind);

    Kind kind() const { return m_kind; }
    ReportPage* page() const { return m_page; }

    double height() const { return m_height; }   // units of 1/96 inch
    void setHeight(double height) { m_height = height; }
    // Grows with objects that grow to their content (rich texts, stretching memos).
    bool stretches() const { return m_stretch; }
    void setStretches(bool on) { m_stretch = on; }
    // May be cut between two pages, at a line of its texts.
    bool allowsSplit() const { return m_allowSplit; }
    void setAllowsSplit(bool on) { m_allowSplit = on; }

    // Page header: also on the first output page of its template page.
    bool printsOnFirstPage() const { return m_printOnFirstPage; }
    void setPrintsOnFirstPage(bool on) { m_printOnFirstPage = on; }
    // Header: printed again at the top of each new page its master band continues on.
    bool repeatsOnNewPage() const { return m_repeatOnNewPage; }
    void setRepeatsOnNewPage(bool on) { m_repeatOnNewPage = on; }

    // Master data: one row per row of the data set, or rowCount rows when it has none.
    ReportDataSet* dataSet() const { return m_dataSet; }
    void setDataSet(ReportDataSet* dataSet) { m_dataSet = dataSet; }
    int rowCount() const { return m_rowCount; }
    void setRowCount(int rows) { m_rowCount = rows; }

    // Objects in drawing order (a later one lies over an earlier one).
    const std::vector<std::unique_ptr<ReportObject>>& objects() const { return m_objects; }
    template <class Object>
    Object* add(std::unique_ptr<Object> object)
    {
        Object* raw = object.get();
        adopt(std::move(object));
        return raw;
    }

private:
    friend class ReportPage;
    void adopt(std::unique_ptr<ReportObject> object);

    Kind m_kind;
    ReportPage* m_page = nullptr;
    double m_height = 0;
    bool m_stretch = false;
    bool m_allowSplit = false;
    bool m_printOnFirstPage = true;
    bool m_repeatOnNewPage = false;
    ReportDataSet* m_dataSet = nullptr;
    int m_rowCount = 1;
    std::vector<std::unique_ptr<ReportObject>> m_objects;
};

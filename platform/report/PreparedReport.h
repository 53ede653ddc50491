#pragma once

#include "platform/report/PreparedPage.h"

#include <vector>

// A prepared report: its finished pages in output order. Copies share the laid-out documents, pictures
// and rebuilt views; nothing in it changes once preparation has made it.
class PreparedReport {
public:
    int pageCount() const { return int(m_pages.size()); }
    const PreparedPage& page(int index) const { return m_pages.at(size_t(index)); }
    const std::vector<PreparedPage>& pages() const { return m_pages; }
    bool isEmpty() const { return m_pages.empty(); }

    PreparedPage& addPage(PreparedPage page);

    // A readable listing of every page and item, positions in millimetres with one decimal, for tests
    // and for looking at a layout.
    QString dump() const;

private:
    std::vector<PreparedPage> m_pages;
};

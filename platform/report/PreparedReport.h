#pragma once

#include "platform/report/PreparedPage.h"

#include <memory>
#include <ranges>
#include <vector>

// A prepared report: its finished pages in output order. Nothing in a page changes once preparation has
// made it, so copies share the pages: a copy costs a pointer a page.
class PreparedReport {
public:
    int pageCount() const { return int(m_pages.size()); }
    const PreparedPage& page(int index) const { return *m_pages.at(size_t(index)); }
    auto pages() const
    {
        return m_pages | std::views::transform([](const auto& page) -> const PreparedPage& { return *page; });
    }
    bool isEmpty() const { return m_pages.empty(); }

    void addPage(PreparedPage page);

    // A readable listing of every page and item, positions in millimetres with one decimal, for tests
    // and for looking at a layout.
    QString dump() const;

private:
    std::vector<std::shared_ptr<const PreparedPage>> m_pages;
};

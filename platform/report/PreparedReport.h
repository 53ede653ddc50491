#pragma once

#include "platform/report/PreparedPage.h"

#include <memory>
#include <vector>

// A prepared report: its finished pages in output order. Nothing in a page changes once preparation has
// made it, so copies share the pages: a copy costs a pointer a page.
class PreparedReport {
public:
    int pageCount() const { return int(m_pages.size()); }
    const PreparedPage& page(int index) const { return *m_pages.at(size_t(index)); }
    class Pages;
    Pages pages() const;
    bool isEmpty() const { return m_pages.empty(); }

    void addPage(PreparedPage page);

    // A readable listing of every page and item, positions in millimetres with one decimal, for tests
    // and for looking at a layout.
    QString dump() const;

private:
    std::vector<std::shared_ptr<const PreparedPage>> m_pages;
};

// The pages of a report in order, for a range-for.
class PreparedReport::Pages {
public:
    using Shared = std::vector<std::shared_ptr<const PreparedPage>>;

    class Iterator {
    public:
        explicit Iterator(Shared::const_iterator at) : m_at(at) {}
        const PreparedPage& operator*() const { return **m_at; }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        Shared::const_iterator m_at;
    };

    explicit Pages(const Shared& pages) : m_pages(pages) {}
    Iterator begin() const { return Iterator(m_pages.begin()); }
    Iterator end() const { return Iterator(m_pages.end()); }
    const PreparedPage& back() const { return *m_pages.back(); }

private:
    const Shared& m_pages;
};

inline PreparedReport::Pages PreparedReport::pages() const
{
    return Pages(m_pages);
}

#pragma once

#include <QString>

#include <functional>

// A data set whose rows the program walks itself: the engine calls first, then, while check-end says
// there are rows left, prints a row and calls next.
class ReportDataSet {
public:
    explicit ReportDataSet(QString name) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }

    // checkEof answers true once no row is left. A data set without callbacks cannot be printed.
    void bind(std::function<void()> first, std::function<void()> next, std::function<bool()> checkEof)
    {
        m_first = std::move(first);
        m_next = std::move(next);
        m_checkEof = std::move(checkEof);
    }
    bool isBound() const { return m_first && m_next && m_checkEof; }

    void first() const { m_first(); }
    void next() const { m_next(); }
    bool eof() const { return m_checkEof(); }

private:
    QString m_name;
    std::function<void()> m_first;
    std::function<void()> m_next;
    std::function<bool()> m_checkEof;
};

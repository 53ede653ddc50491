#pragma once

#include <QString>

// What pages, bands and objects of a report template share: a name, unique in the template and looked
// up ignoring letter case, and visibility (a hidden component prints nothing).
class ReportComponent {
public:
    virtual ~ReportComponent() = default;
    ReportComponent(const ReportComponent&) = delete;
    ReportComponent& operator=(const ReportComponent&) = delete;

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

protected:
    explicit ReportComponent(QString name) : m_name(std::move(name)) {}

private:
    QString m_name;
    bool m_visible = true;
};

/*
 * Keeps the name-to-factory table in a function-local static, built on first use. registerClass
 * inserts into it, and create looks the name up and calls the stored factory.
 */
#include "platform/report/ReportViewRegistry.h"

#include "platform/report/ReportView.h"

#include <QHash>

namespace {

QHash<QString, ReportViewRegistry::Factory>& factories()
{
    static QHash<QString, ReportViewRegistry::Factory> table;
    return table;
}

} // namespace

void ReportViewRegistry::registerClass(const QString& className, Factory factory)
{
    factories().insert(className, std::move(factory));
}

bool ReportViewRegistry::isRegistered(const QString& className)
{
    return factories().contains(className);
}

std::unique_ptr<ReportView> ReportViewRegistry::create(const QString& className)
{
    const auto it = factories().constFind(className);
    // An unknown name gives null, not an exception.
    if (it == factories().constEnd())
        return nullptr;
    return (*it)();
}

#pragma once

#include <QString>

#include <functional>
#include <memory>

class ReportView;

// The view classes the engine can build by name: a template asks for one when a view is created in a
// band, and a finished page when it draws a view again from its persisted text. Each view class
// registers itself once at program start.
class ReportViewRegistry {
public:
    using Factory = std::function<std::unique_ptr<ReportView>()>;

    // A second registration under the same name replaces the first.
    static void registerClass(const QString& className, Factory factory);
    template <class View>
    static void registerClass(const QString& className)
    {
        registerClass(className, [] { return std::make_unique<View>(); });
    }
    static bool isRegistered(const QString& className);
    // A new view of the class, or null when no class has that name (names are exact).
    static std::unique_ptr<ReportView> create(const QString& className);
};

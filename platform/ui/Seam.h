#pragma once

namespace zuvo::ui {

// The one implementation of an interface in use: the production one unless a test installed another.
template <class Interface, class Production>
class Seam {
public:
    static Interface& get()
    {
        static Production production;
        return s_replacement ? *s_replacement : production;
    }
    // nullptr puts the production one back; answers the one replaced.
    static Interface* replace(Interface* replacement)
    {
        Interface* previous = s_replacement;
        s_replacement = replacement;
        return previous;
    }

private:
    static inline Interface* s_replacement = nullptr;
};

} // namespace zuvo::ui

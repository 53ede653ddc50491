#pragma once

#include <functional>
#include <memory>
#include <utility>

// A value made by the given function the first time it is asked for. Nothing reaches the value but
// get(), so no use can come before it is made. The function runs once: a use of the value while it
// runs (the function handing it to code that calls get() again) sees the value as made so far. A
// function that throws leaves no value half made behind: the next use starts again from a new one.
template <typename T>
class MadeOnFirstUse {
public:
    explicit MadeOnFirstUse(std::function<void(T&)> make) : m_make(std::move(make)), m_value(std::make_unique<T>()) {}
    MadeOnFirstUse(const MadeOnFirstUse&) = delete;
    MadeOnFirstUse& operator=(const MadeOnFirstUse&) = delete;

    T& get() const
    {
        if (m_make) {
            const std::function<void(T&)> make = std::exchange(m_make, nullptr);
            try {
                make(*m_value);
            } catch (...) {
                m_value = std::make_unique<T>();
                m_make = make;
                throw;
            }
        }
        return *m_value;
    }

private:
    mutable std::function<void(T&)> m_make;
    mutable std::unique_ptr<T> m_value;
};

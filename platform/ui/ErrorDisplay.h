#pragma once

#include <QApplication>
#include <QString>

#include <utility>

// The default error display: an error that escapes a command is shown and the program goes on.
// No exception may cross Qt's event loop, so every command handler runs inside runGuarded(), and
// Application::notify catches whatever still escapes an event handler.

namespace zuvo::ui {

// The text of the exception being handled; call only inside a catch block. The system's exception
// class and any std::exception give their message (a conversion error's in the interface language),
// a fixed-text error its translation, anything
// else a translated "unspecified error" text.
QString currentExceptionText();

// Shows a message as the default error display does: an error box titled with the product name,
// a full stop added when the text ends in a letter, digit or other sign above '.'.
void showErrorText(const QString& text);

// currentExceptionText() shown by showErrorText(); call only inside a catch block. Never throws.
void showCurrentException() noexcept;

// Runs a command handler; an exception it throws is shown and swallowed. Answers whether the
// handler ran to its end.
template <class Handler>
bool runGuarded(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        showCurrentException();
        return false;
    }
}

// A slot for connect() that runs handler guarded.
template <class Handler>
auto guarded(Handler handler)
{
    return [handler = std::move(handler)]() mutable { runGuarded(handler); };
}

// The program's application object: the backstop for exceptions that escape an event handler.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace zuvo::ui

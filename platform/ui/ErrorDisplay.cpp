#include "platform/ui/ErrorDisplay.h"

#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/ui/Messages.h"

#include <QRegularExpression>

#include <exception>

namespace zuvo::ui {
namespace {

// The conversion errors keep the class library's English texts, which traces and callers know; the
// user reads them in the interface language. An unknown one shows as it stands.
QString conversionErrorText(const std::string& message)
{
    const QString text = QString::fromUtf8(message.c_str());
    static const QRegularExpression quoted(QStringLiteral("^'(.*)' is not a valid (integer value|floating point value|date)$"));
    const QRegularExpressionMatch match = quoted.match(text);
    if (match.hasMatch()) {
        const QString kind = match.captured(2);
        if (kind == QLatin1String("integer value"))
            return qtr("«%1» no es un número entero válido").arg(match.captured(1));
        if (kind == QLatin1String("floating point value"))
            return qtr("«%1» no es un número válido").arg(match.captured(1));
        return qtr("«%1» no es una fecha válida").arg(match.captured(1));
    }
    if (text == QLatin1String("Invalid argument to date encode"))
        return qtr("La fecha no es válida");
    if (text == QLatin1String("Invalid argument to time encode"))
        return qtr("La hora no es válida");
    return text;
}

} // namespace

QString currentExceptionText()
{
    try {
        throw;
    } catch (const EConvertError& e) {
        return conversionErrorText(e.message());
    } catch (const EFixedTextError& e) {
        return qtr(e.what());
    } catch (const std::exception& e) {
        // The system's Exception is one of these; its messages are UTF-8.
        return QString::fromUtf8(e.what());
    } catch (...) {
        return qtr("Error no especificado.");
    }
}

void showErrorText(const QString& text)
{
    QString shown = text;
    if (!shown.isEmpty() && shown.back() > QLatin1Char('.'))
        shown += QLatin1Char('.');
    showError(shown);
}

void showCurrentException() noexcept
{
    try {
        showErrorText(currentExceptionText());
    } catch (...) {
        // The display itself failed (no memory for the box): nothing better can be done here.
    }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
        return false;
    }
}

} // namespace zuvo::ui

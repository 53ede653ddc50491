#include "tests/support/KeyboardLayouts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace zuvo::test {
namespace {

using Layout = KeyboardLayout;

// A key event as the X server's is given to Qt: its modifiers are those held before it, so that the
// press of Shift reads as Shift held and its release as nothing held. Sent to whatever holds the focus
// now, its shortcut override first, as a keyboard's keys are.
void send(bool press, int key, Qt::KeyboardModifiers held, const QString& text = QString())
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        return;
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, held, text);
    QSpontaneKeyEvent::setSpontaneous(&event);
    if (press && qt_sendShortcutOverrideEvent(target, event.timestamp(), key, event.modifiers(), text))
        return;
    QApplication::sendEvent(target, &event);
}

struct Stroke {
    int key;
    Qt::KeyboardModifiers modifiers;  // Shift, Keypad
};

Stroke strokeFor(Layout layout, QChar c, KeyRow row)
{
    const bool french = layout == Layout::fr;
    const bool slashShifted = layout != Layout::us && layout != Layout::gb;
    if (c.isDigit()) {
        const int key = Qt::Key_0 + c.digitValue();
        if (row == KeyRow::Keypad)
            return {key, Qt::KeypadModifier};
        return {key, french ? Qt::ShiftModifier : Qt::NoModifier};
    }
    switch (c.unicode()) {
    case '/':
        if (row == KeyRow::Keypad)
            return {Qt::Key_Slash, Qt::KeypadModifier};
        return {Qt::Key_Slash, slashShifted ? Qt::ShiftModifier : Qt::NoModifier};
    case ':':
        return {Qt::Key_Colon, french ? Qt::NoModifier : Qt::ShiftModifier};
    case '.':
        return {Qt::Key_Period, french ? Qt::ShiftModifier : Qt::NoModifier};
    case ',':
        return {Qt::Key_Comma, Qt::NoModifier};
    case '-':
        return {Qt::Key_Minus, Qt::NoModifier};
    case ' ':
        return {Qt::Key_Space, Qt::NoModifier};
    default:
        // Letters: upper case with Shift.
        return {c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier};
    }
}

} // namespace

const char* layoutName(KeyboardLayout layout)
{
    switch (layout) {
    case Layout::es: return "es";
    case Layout::it: return "it";
    case Layout::pt: return "pt";
    case Layout::de: return "de";
    case Layout::fr: return "fr";
    case Layout::us: return "us";
    case Layout::gb: return "gb";
    }
    return "?";
}

void typeOnLayout(KeyboardLayout layout, const QString& text, KeyRow row)
{
    for (const QChar c : text) {
        const Stroke s = strokeFor(layout, c, row);
        const bool shifted = s.modifiers & Qt::ShiftModifier;
        if (shifted)
            send(true, Qt::Key_Shift, Qt::NoModifier);
        send(true, s.key, s.modifiers, QString(c));
        send(false, s.key, s.modifiers, QString(c));
        if (shifted)
            send(false, Qt::Key_Shift, Qt::ShiftModifier);
    }
}

void pressAlone(Qt::Key key)
{
    const Qt::KeyboardModifiers own = key == Qt::Key_Shift     ? Qt::ShiftModifier
                                      : key == Qt::Key_AltGr   ? Qt::GroupSwitchModifier
                                      : key == Qt::Key_Control ? Qt::ControlModifier
                                      : key == Qt::Key_Meta    ? Qt::MetaModifier
                                      : key == Qt::Key_Alt     ? Qt::AltModifier
                                                               : Qt::NoModifier;
    send(true, key, Qt::NoModifier);
    send(false, key, own);
}

} // namespace zuvo::test

#pragma once

#include <QString>

#include <Qt>

// Keys as a keyboard of a given layout sends them through the X server, for the dialog suites: QTest's
// own typing never presses Shift for a "/" or a ":", and a real keyboard does on most layouts.

namespace zuvo::test {

// The layouts clinics type on, as setxkbmap names them.
enum class KeyboardLayout { es, it, pt, de, fr, us, gb };
inline constexpr KeyboardLayout EveryLayout[] = {KeyboardLayout::es, KeyboardLayout::it, KeyboardLayout::pt,
                                                 KeyboardLayout::de, KeyboardLayout::fr, KeyboardLayout::us,
                                                 KeyboardLayout::gb};
const char* layoutName(KeyboardLayout layout);

// Where the digits and the "/" come from.
enum class KeyRow { Main, Keypad };

// Types text to whatever holds the focus, each character as the layout makes it: a character the layout
// makes with Shift (a "/" on es, it, pt, de and fr, a ":" on all but fr, every digit of fr's main row)
// comes as the Shift key's own press, the key with Qt::ShiftModifier and its text, and the Shift key's
// release. None of these layouts needs AltGr for a date or a time. From the keypad the digits and "/"
// carry Qt::KeypadModifier, as with Num Lock on; the rest comes from the main row.
void typeOnLayout(KeyboardLayout layout, const QString& text, KeyRow row = KeyRow::Main);

// A modifier or lock key (Shift, AltGr as Qt::Key_AltGr with Qt::GroupSwitchModifier, Ctrl, Meta, Caps
// Lock, Num Lock) pressed and released alone, to whatever holds the focus, as a resting thumb or a lock
// key sends it.
void pressAlone(Qt::Key key);

} // namespace zuvo::test

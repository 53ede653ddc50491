#pragma once

class QMimeData;

// What the clipboard holds for the program's text boxes. A clipboard may hold nothing at all (no
// data, or on X11, when no program owns it, data without a single format, which Qt 6.4's text
// control reads past its end), a picture, or an empty text.

namespace zuvo::ui {

// Whether data holds a text to paste.
bool holdsText(const QMimeData* data);

// Whether the clipboard holds a text to paste. Read again only after the clipboard changed, since on
// X11 each read asks the program that owns it; every action list updates at the change, so paste
// commands follow it.
bool clipboardHoldsText();

} // namespace zuvo::ui

#pragma once

// Where the keyboard goes as dialogs open and close.

class QWidget;

namespace zuvo::ui {

// From now on, each modal dialog that hides asks for its parent's window to be activated. Once is
// enough; later calls do nothing. The window manager gives the focus back by itself only while the
// dialog still holds it: a dialog that closes right after a question of its own (the discard question
// of its reject) is already gone when the manager looks for the next window, and under openbox the
// keyboard then reaches no window of the program until a click.
void returnFocusAfterDialogs();

// Each time the dialog shows it opens on the first box of its Tab chain, as at its first show; its own
// show handler may still choose another. A dialog kept between uses otherwise opens on the control
// that had the keyboard when it last closed, often the button that closed it, and what is typed at
// once is lost.
void openOnFirstBox(QWidget* dialog);

} // namespace zuvo::ui

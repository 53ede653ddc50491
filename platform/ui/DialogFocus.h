#pragma once

// A modal dialog that closes hands the keyboard back to the window it blocked. The window manager
// gives the focus back by itself only while the dialog still holds it: a dialog that closes right
// after a question of its own (the discard question of its reject) is already gone when the manager
// looks for the next window, and under openbox the keyboard then reaches no window of the program
// until a click.

namespace zuvo::ui {

// From now on, each modal dialog that hides asks for its parent's window to be activated. Once is
// enough; later calls do nothing.
void returnFocusAfterDialogs();

} // namespace zuvo::ui

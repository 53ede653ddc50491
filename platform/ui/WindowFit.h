#pragma once

class QWidget;

// Windows and dialogs open within the screen they open on: no larger than its free area, moved
// inside it, and no smaller than their content and their title need where the screen has room for it.

namespace zuvo::ui {

// Sizes and places window (a top-level widget) within its screen's available area, at least as wide
// as its title needs where it may be.
void fitOnScreen(QWidget* window);

// The width the window manager's title bar needs to show the window's title whole: the title in a
// bold face of the application's font, centred between the frame's icon and its three buttons.
int titleWidth(const QWidget* window);

// From now on every window and dialog of the program is fitted when it shows. Once is enough; later
// calls do nothing.
void keepWindowsOnScreen();

} // namespace zuvo::ui

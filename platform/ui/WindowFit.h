#pragma once

class QWidget;

// Windows and dialogs open within the screen they open on: no larger than its free area, moved
// inside it, and no smaller than their content needs where the screen has room for it.

namespace zuvo::ui {

// Sizes and places window (a top-level widget) within its screen's available area.
void fitOnScreen(QWidget* window);

// From now on every window and dialog of the program is fitted when it shows. Once is enough; later
// calls do nothing.
void keepWindowsOnScreen();

} // namespace zuvo::ui

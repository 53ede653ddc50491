#pragma once

#include <QString>

#include <string>

// The program's start-up and shutdown, run by main() once the application object exists.

// A value of the program's own version block: "ProductVersion" or "FileVersion"; an empty text for
// any other name.
std::string getVersionInfoString(const char* name);

// Binds the message catalogues of localeDir and speaks the user's own language until the main window
// reads the configured one.
void startTranslation(const QString& localeDir);

// The trace log in the data folder's "Traza", settings under the program's "TrazaAplicacion" key,
// modules "GUI", "ADQ" and "COR". Settings missing there (a first start) are written once the main
// window has been painted, or at the end of a run that never painted it.
void configureTrace();

// Creates the main window, which makes the study database and chooses the language.
void createForms();
// Shows the main window maximized. What a first start stores waits until it has been painted.
void showMainWindow();
// Destroys the main window with the dialogs it owns and clears its pointer. The database stays.
void destroyForms();

// The whole run: trace, single-instance guard, forms, message loop, closing trace line. Answers the
// program's exit code. A second copy only says that the first one runs, and ends.
int runApplication();

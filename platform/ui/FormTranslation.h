#pragma once

#include <QString>

class QDialog;
class QObject;

// Translation of forms: a form or frame translates itself, with every widget and action it owns, when
// it is created; the report form calls it in the report's language and text domain.

namespace zuvo::ui {

// Translates every user text of root and of the objects it owns, each object once: a second call
// translates only objects added since. Texts: window titles, tool tips and status tips (or a hint set
// with setHint), labels, buttons and check boxes, group-box titles, tab texts, actions (with their
// own icon texts) and menus,
// the header texts of tree and table widgets and the items of combo boxes. domain: a text domain
// other than the current one ("MapaReport").
void translateComponent(QObject* root, const char* domain = nullptr);

// Leaves object and everything it owns out of translateComponent: names, data, the product name.
void keepUntranslated(QObject* object);

// A hint in the class library's form, "Nuevo estudio|Crea un nuevo estudio...": the part before '|'
// becomes the tool tip and the part after it the status-bar text; a hint without '|' serves as both.
// translateComponent translates the hint whole, so the catalogue holds it as one message.
void setHint(QObject* actionOrWidget, const QString& hint);

// Names a dialog and gives it its title, translated at once.
void nameAndTitle(QDialog* dialog, const char* name, const QString& title);

} // namespace zuvo::ui

/*
 * Names and titles a dialog, translating it before any of its controls exist.
 */
#include "platform/ui/MadeWhenShownDialog.h"

#include "platform/ui/FormTranslation.h"

void nameAndTitleBeforeControls(QDialog* dialog, const QString& name, const QString& title)
{
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    zuvo::ui::translateComponent(dialog);
}

#include "platform/ui/PlainTextBox.h"

#include "platform/ui/Clipboard.h"

#include <QDialog>

namespace zuvo::ui {

PlainTextBox::PlainTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

bool PlainTextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return holdsText(source);
}

void PlainTextBox::insertFromMimeData(const QMimeData* source)
{
    if (canInsertFromMimeData(source))
        QPlainTextEdit::insertFromMimeData(source);
}

void PlainTextBox::focusInEvent(QFocusEvent* event)
{
    // Read when the box is entered, where it has its window whatever the order it was made in.
    setTabChangesFocus(qobject_cast<const QDialog*>(window()) != nullptr);
    QPlainTextEdit::focusInEvent(event);
}

} // namespace zuvo::ui

#include "platform/ui/RichTextBox.h"

#include "platform/ui/Clipboard.h"

#include <QDialog>
#include <QMimeData>

namespace zuvo::ui {

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {}

bool RichTextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return holdsText(source) || (source && acceptRichText() && QTextEdit::canInsertFromMimeData(source));
}

void RichTextBox::insertFromMimeData(const QMimeData* source)
{
    if (canInsertFromMimeData(source))
        QTextEdit::insertFromMimeData(source);
}

void RichTextBox::focusInEvent(QFocusEvent* event)
{
    // Read when the box is entered, where it has its window whatever the order it was made in.
    setTabChangesFocus(qobject_cast<const QDialog*>(window()) != nullptr);
    QTextEdit::focusInEvent(event);
}

} // namespace zuvo::ui

/*
 * Message boxes go through a replaceable IMessages held by Seam. QtMessages builds a modal
 * QMessageBox with translated button captions, picks a default button the box really has, and maps
 * the button pressed, or a dismissal by the close box, to an Answer. The helper functions fix the
 * kind, the buttons and the default for common questions.
 */
#include "platform/ui/Messages.h"
#include "platform/ui/Seam.h"

#include "platform/core/I18n.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace zuvo::ui {
namespace {

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Confirmation: return QMessageBox::Question;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    }
    // Any kind value that the switch does not list gets no icon.
    return QMessageBox::NoIcon;
}

} // namespace

QString applicationTitle()
{
    return QStringLiteral("Tessamond ZUVO");
}

IMessages& messages()
{
    return Seam<IMessages, QtMessages>::get();
}

IMessages* setMessages(IMessages* replacement)
{
    return Seam<IMessages, QtMessages>::replace(replacement);
}

Answer firstAnswer(MessageButtons buttons)
{
    // Ok and OkCancel start with Ok, YesNo and YesNoCancel with Yes.
    return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? Answer::Ok : Answer::Yes;
}

Answer QtMessages::show(MessageKind kind, const QString& title, const QString& text, MessageButtons buttons,
                        Answer defaultButton)
{
    // An empty title falls back to the product name; the box is parented to the active window,
    // which may be null.
    QMessageBox box(iconOf(kind), title.isEmpty() ? applicationTitle() : title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Qt's own button texts come from catalogues this program does not load: name them ourselves.
    auto add = [&box](QMessageBox::StandardButton which, const char* caption) {
        box.addButton(which)->setText(qtr(caption));
    };
    switch (buttons) {
    case MessageButtons::Ok:
        add(QMessageBox::Ok, "Aceptar");
        break;
    case MessageButtons::OkCancel:
        add(QMessageBox::Ok, "Aceptar");
        add(QMessageBox::Cancel, "Cancelar");
        break;
    case MessageButtons::YesNo:
        add(QMessageBox::Yes, "Sí");
        add(QMessageBox::No, "No");
        break;
    case MessageButtons::YesNoCancel:
        add(QMessageBox::Yes, "Sí");
        add(QMessageBox::No, "No");
        add(QMessageBox::Cancel, "Cancelar");
        break;
    }
    const auto standard = [](Answer answer) {
        switch (answer) {
        case Answer::Ok: return QMessageBox::Ok;
        case Answer::Cancel: return QMessageBox::Cancel;
        case Answer::Yes: return QMessageBox::Yes;
        case Answer::No: return QMessageBox::No;
        }
        return QMessageBox::NoButton;
    };
    // A default naming a button the box lacks, such as No with OkCancel, falls back to the first
    // button of the set.
    box.setDefaultButton(box.button(standard(defaultButton)) ? standard(defaultButton)
                                                             : standard(firstAnswer(buttons)));
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: break;
    }
    // Closed by the window's close box.
    switch (buttons) {
    // Example: YesNo closed this way answers No, Ok answers Ok, and OkCancel and YesNoCancel
    // answer Cancel.
    case MessageButtons::Ok: return Answer::Ok;
    case MessageButtons::YesNo: return Answer::No;
    default: return Answer::Cancel;
    }
}

void showInformation(const QString& text, const QString& title)
{
    messages().show(MessageKind::Information, title, text, MessageButtons::Ok, Answer::Ok);
}

void showError(const QString& text, const QString& title)
{
    messages().show(MessageKind::Error, title, text, MessageButtons::Ok, Answer::Ok);
}

Answer ask(const QString& text, MessageButtons buttons, const QString& title)
{
    // The default is the first button of the set, Ok or Yes.
    return messages().show(MessageKind::Confirmation, title, text, buttons, firstAnswer(buttons));
}

bool confirmDestructive(const QString& text, const QString& title)
{
    // No is the default, so Enter alone does not confirm; only an explicit Yes returns true.
    return messages().show(MessageKind::Confirmation, title, text, MessageButtons::YesNo, Answer::No) == Answer::Yes;
}

} // namespace zuvo::ui

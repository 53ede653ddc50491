#pragma once

#include <QString>

class QWidget;

// Message boxes. Every form asks through messages(), so that a test can script the answers: the
// production boxes are modal and would block it.

namespace zuvo::ui {

enum class MessageKind { Information, Confirmation, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// The title of a box whose caller gives none: the product name, never translated.
QString applicationTitle();

class IMessages {
public:
    virtual ~IMessages() = default;
    // Shows text and waits for the user's answer. An empty title means applicationTitle(). Enter
    // presses the button of defaultButton, one of the box's buttons. Closing the box without a button
    // answers Cancel where there is one, No for Yes/No, Ok for an Ok box.
    virtual Answer show(MessageKind kind, const QString& title, const QString& text, MessageButtons buttons,
                        Answer defaultButton) = 0;
};

// The default button of a box that does not name one: Ok or Yes.
Answer firstAnswer(MessageButtons buttons);

// The boxes in use: the QMessageBox ones unless a test installed others.
IMessages& messages();
// Installs a replacement (nullptr: the QMessageBox ones again) and returns the one it replaces.
IMessages* setMessages(IMessages* replacement);

// QMessageBox, parented to the active window, with the buttons' texts translated.
class QtMessages : public IMessages {
public:
    Answer show(MessageKind kind, const QString& title, const QString& text, MessageButtons buttons,
                Answer defaultButton) override;
};

// Shorthands over messages().
void showInformation(const QString& text, const QString& title = {});
void showError(const QString& text, const QString& title = {});
// A question whose first button is the default one.
Answer ask(const QString& text, MessageButtons buttons, const QString& title = {});
// A Yes/No question whose Yes deletes or throws away the user's data: No is the default button, so
// that an Enter pressed out of habit keeps the data. Answers whether Yes was chosen.
bool confirmDestructive(const QString& text, const QString& title = {});

} // namespace zuvo::ui

#pragma once

#include <QTextEdit>

namespace zuvo::ui {

// The rich text box of the program's forms. A paste takes only a text or formatted text, whatever
// the clipboard holds (see Clipboard.h). In a dialog Tab leaves the box and Shift+Tab goes back, as
// from any other box; elsewhere (the conclusions) Tab types a tab.
class RichTextBox : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget* parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace zuvo::ui

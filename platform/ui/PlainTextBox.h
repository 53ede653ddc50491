#pragma once

#include <QPlainTextEdit>

namespace zuvo::ui {

// The multi-line plain text box of the program's forms. A paste takes only a text, whatever the
// clipboard holds (see Clipboard.h). In a dialog Tab leaves the box and Shift+Tab goes back, as from
// any other box; elsewhere Tab types a tab.
class PlainTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextBox(QWidget* parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace zuvo::ui

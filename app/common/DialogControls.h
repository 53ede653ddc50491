#pragma once

#include "platform/ui/FormTranslation.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;

// The dialogs' button row, right-aligned: "Aceptar" (btOK, the default button) and "Cancelar"
// (btCancel), both owned by dialog and not yet connected.
QHBoxLayout* makeAcceptCancelRow(QDialog* dialog, QPushButton*& accept, QPushButton*& cancel);

// The program's modal dialogs: FormShow runs (inside the error guard) each time the dialog opens, and
// the Cancel button answers the Escape key: the key clicks the button, so that its own handler
// (trace line included) decides how the dialog closes.
class TModalDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    void setCancelButton(QAbstractButton* button) { m_cancel = button; }

    virtual void FormShow() {}

protected:
    // A row at the right under layout: "Aceptar", the default button, and "Cancelar", the Cancel key.
    void addAcceptCancelRow(QBoxLayout* layout, QPushButton*& accept, QPushButton*& cancel);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QAbstractButton> m_cancel;
};

// The class library's list view in report style as the dialogs use it: fixed columns, one row per
// item with its sub-items, read-only, whole-row selection, and sorting by the owner's comparison
// handler on demand.
class TReportListView : public QTreeWidget {
    Q_OBJECT
public:
    struct Column {
        const char* caption;
        int width; // 0 hides the column
    };
    // Negative when a goes before b.
    using Compare = std::function<int(const QTreeWidgetItem& a, const QTreeWidgetItem& b)>;

    TReportListView(QWidget* parent, std::initializer_list<Column> columns, bool multiSelect);

    void setCompare(Compare compare) { m_compare = std::move(compare); }
    // Sorts with the comparison handler; rows that compare equal keep their order.
    void sortByCompare();

    // A new row at the end: the caption, then the sub-items.
    QTreeWidgetItem* addRow(const QStringList& texts);
    // A row for such a list that is in none yet.
    static QTreeWidgetItem* makeRow(const QStringList& texts);
    // The selected rows in list order.
    QList<QTreeWidgetItem*> selectedRows() const;
    QTreeWidgetItem* selectedRow() const;

signals:
    // The header of a column was clicked.
    void columnClicked(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ReportListItem;
    Compare m_compare;
};

// A push button that shows an action: it takes the action's caption and enabled state whenever they
// change, and a click triggers the action.
void bindButton(QPushButton* button, QAction* action);

// Runs work and reports its failure in two levels: an exception's message is traced after
// tracePrefix and shown after messagePrefix; anything else is traced and shown as unspecified.
// Answers whether work ran to its end.
bool runReportingFailure(const std::function<void()>& work, const std::string& tracePrefix,
                         const QString& messagePrefix, const char* unspecifiedTrace, const QString& unspecifiedMessage);

// A red line that tells, under the boxes of a form, what they refused: hidden until it has something
// to say, its texts translated when shown.
QLabel* makeFieldMessage(QWidget* parent, const char* name);
// Shows what box refused in such a line (hidden for an empty text); several boxes may share one line.
void tellFieldMessage(QLabel* label, const QObject* box, const QString& text);
// Whether the line now tells what that box refused.
bool fieldMessageIsFrom(const QLabel* label, const QObject* box);

// An edit for a whole number within a range, such as a pressure limit: it takes digits only, and a
// key or a pasted text it refuses, or a number outside the range, is told in its message label (set
// by the host, usually right under the box) instead of being kept or cut.
class TNumberBox : public QLineEdit {
    Q_OBJECT
public:
    TNumberBox(int minimum, int maximum, QWidget* parent);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // The label that shows what the box refused; the box shows and hides it.
    void setMessageLabel(QLabel* label) { m_message = label; }
    // The number the box holds, when it is a whole number within the range.
    std::optional<int> number() const;
    // A whole number within [minimum, maximum], digits only (blanks around allowed); nothing else.
    static std::optional<int> readNumber(const QString& text, int minimum, int maximum);
    // What the box asks for: "a whole number between minimum and maximum", translated.
    QString rangeText() const;
    // Answers whether the box holds a number of its range; when not, tells so in the message label
    // and takes the focus.
    bool check();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void tell(const QString& text);

    int m_minimum;
    int m_maximum;
    QPointer<QLabel> m_message;
};

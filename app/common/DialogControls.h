#pragma once

#include "platform/ui/FormTranslation.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <initializer_list>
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

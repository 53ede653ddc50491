#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <initializer_list>

class QAction;
class QPushButton;

// A modal dialog whose Cancel button answers the Escape key: the key clicks the button, so that its
// own handler (trace line included) decides how the dialog closes.
class TCancelKeyDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    void setCancelButton(QAbstractButton* button) { m_cancel = button; }

protected:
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

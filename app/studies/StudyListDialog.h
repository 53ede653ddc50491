#pragma once

#include "app/common/DialogControls.h"
#include "platform/ui/ActionUpdates.h"

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;
// The two dialogs' comparison of study rows by column; reversed negates it.
int compareStudyRows(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column, bool reversed);
// The study id of a row (its caption); 0 when it is no number.
int studyIdOf(const QTreeWidgetItem& row);

// What the two study dialogs share: the search edit above the list, the list with its sort state,
// and their handlers.
class TStudyListDialog : public TModalDialog {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 5;

    ~TStudyListDialog() override;

    // The study lists of the open-study dialog and the study organizer: "Estudio N°", "Apellido",
    // "Nombre", "Fecha estudio", "Estado". Only acquired and processed studies are listed; a
    // non-empty filter keeps the rows whose patient's surname or name holds it. Fills the list from
    // the database, sorts it by the current column and updates the actions.
    void fillStudyList(const QString& filter);
    // Empties the list, and the rows read for it with it. Both make the controls first if need be.
    void clearStudyList();

    // Handlers.
    void FormShow() override = 0;
    void listStudiesColumnClick(int column);
    int listStudiesCompare(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;
    // Refills with the edit's text; a single row left is selected.
    void edSearchFilterChange();
    // Up and Down move to the list and select its first row; answers whether the key was taken.
    bool edSearchFilterKeyDown(int key);
    void btClearSearchClick();

    int sortColumn = 0;
    // Each column's next sort is reversed while its flag is set.
    bool sortReversed[ColumnCount] = {};

    QLabel* Label1 = nullptr;
    QLineEdit* edSearchFilter = nullptr;
    QPushButton* btClearSearch = nullptr;
    TReportListView* listStudies = nullptr;
    std::unique_ptr<zuvo::ui::ActionList> ActionList1;

protected:
    // Names and titles the dialog; no controls yet.
    TStudyListDialog(QWidget* owner, const char* name, const QString& title);

    // Lays out the search row and the list, with the columns' widths (0 hides one): the first
    // controls that each dialog's own make.
    void makeListControls(const int (&widths)[ColumnCount], bool multiSelect);

    bool eventFilter(QObject* watched, QEvent* event) override;

    QVBoxLayout* m_layout = nullptr;

private:
    struct StudyRows;
    // Lists the rows read last that the filter keeps, in the order of the current comparison.
    void showStudyRows(const QString& filter);

    std::unique_ptr<StudyRows> m_rows;
};

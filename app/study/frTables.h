#pragma once

#include "core/StudyObserverRegistration.h"
#include "core/StudyPeriods.h"
#include "platform/core/DateTime.h"
#include "platform/ui/ActionUpdates.h"

#include <QColor>
#include <QFrame>
#include <QStyledItemDelegate>

#include <functional>
#include <initializer_list>
#include <memory>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QTableWidget;
class QToolButton;
class TMAPAStudy;

// The periods by which the review lists colour their rows, as the study's analyzers count the
// readings.
struct TRowPeriods {
    enum Kind { Normal, Asleep, Special };

    TStudyPeriods periods;

    static TRowPeriods fromStudy(const TMAPAStudy& study);

    // The special period when the special analyzer counts the reading (it overlaps the others), else
    // asleep when the asleep analyzer does.
    Kind kindOf(TDateTime t) const;
    // The same for a whole minute of the day.
    Kind kindAt(int minuteOfDay) const;
    // The period of a clock hour (0 to 23): the kind most of its minutes have, each minute taken as a
    // reading in it would be; where two kinds have as many, the one the hour meets first, as the
    // row's start time names it.
    Kind kindOfHour(int hourOfDay) const;
    // The study's colour of the period, or normal for the others.
    QColor background(TDateTime t, const TMAPAStudy& study, const QColor& normal) const;
    static QColor colourOf(Kind kind, const TMAPAStudy& study, const QColor& normal);
};

// A column of a review list: caption (translated with the frame), alignment, width in pixels.
struct TListColumn {
    const char* caption;
    Qt::Alignment alignment;
    int width;
};
// Replaces the cell's text, or makes the cell with its column's alignment when it is missing.
void setListCell(QTableWidget* list, int row, int column, const QString& text);
// Widens each given column that is narrower than its widest entry or its caption; narrowed too
// when shrink is set. Answers the width of the list with every column, frame and scroll bar.
int fitColumns(QTableWidget* list, std::initializer_list<int> columns, bool shrink = false);
// Widens each given column that is narrower than its entry in rows first to last: after a change of
// a few rows, without measuring every other row again.
void widenColumns(QTableWidget* list, std::initializer_list<int> columns, int first, int last);

// Lets a list choose each row's brush and font just before it paints the row.
class TRowPaintDelegate : public QStyledItemDelegate {
public:
    using Styler = std::function<void(int row, QStyleOptionViewItem& option)>;
    TRowPaintDelegate(QObject* parent, Styler styler);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    Styler m_styler;
};

// The two panels of a review frame: a caption band 19 pixels high on top (Panel1 with Label1) and
// the list filling the rest (Panel2). The list has the look of the class library's list view in
// report style: grid lines, whole rows selected one at a time, no editing, the selection kept
// visible without the focus, "MS Sans Serif" 13 pixels high; styler picks each row's brush and font.
struct TReviewPanels {
    QFrame* Panel1;
    QHBoxLayout* band;
    QLabel* Label1;
    QFrame* Panel2;
    QTableWidget* list;
};
TReviewPanels buildReviewPanels(QFrame* frame, const char* caption, const char* listName,
                                std::initializer_list<TListColumn> columns, TRowPaintDelegate::Styler styler);

// The study window's view "tables": one row per reading, in recording order, following the study's
// selected reading both ways; reject, edit and restore of the readings.
class TFrameTables : public QFrame {
    Q_OBJECT
public:
    explicit TFrameTables(QWidget* owner = nullptr);

    // Called once, by the study window: registers the frame's observer and builds the rows.
    void setStudy(TMAPAStudy* study);
    TMAPAStudy* getStudy() const { return study; }

    // Rewrites the texts of every row and reads the period bounds again.
    void updateView();
    // Selects, focuses and scrolls to the row of the study's selected time.
    void showSelectedTime();
    void fillRows();
    // Every row's texts, or those of rows first to last; then the period bounds.
    void fillValues();
    void fillValues(int first, int last);

    // Handlers.
    void tableChange();
    void tableDblClick();
    void acRejectExecute();
    void acRejectUpdate();
    void acEditExecute();
    void acRestoreDataExecute();

    // How a row is painted: its background and whether its font is struck out.
    struct RowPaint {
        QColor background;
        bool struckOut = false;
    };
    RowPaint tableAdvancedCustomDrawItem(int row) const;

    // Components. The study window hooks its own click handler to sbAverages.
    QFrame* Panel1;
    QLabel* Label1;
    QToolButton* sbAverages;
    QFrame* Panel2;
    QTableWidget* table;
    QAction* acReject;
    QAction* acEdit;
    QAction* acRestoreData;
    QMenu* PopupMenu1;
    std::unique_ptr<zuvo::ui::ActionList> ActionList1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int selectedRow() const;
    // The list's menu beside the selected reading.
    void popupAtSelection();

    TMAPAStudy* study = nullptr; // not owned
    std::unique_ptr<StudyObserverRegistration> studyObserver; // leaves the study with the view
    TRowPeriods periods;
};

// Refreshes the table on data changes and follows the selected reading. Owned by its frame, which it
// never outlives.
class TFrameTablesMAPAStudyObserver final : public IMAPAStudyObserver {
public:
    explicit TFrameTablesMAPAStudyObserver(TFrameTables* frame) : frame(frame) {}
    void studyChanged(TMAPAStudy* study) override;
    void selectionChanged(TMAPAStudy* study) override;

private:
    TFrameTables* frame;
};

#pragma once

#include "core/MAPAStudyObserver.h"
#include "platform/core/DateTime.h"
#include "platform/ui/ActionUpdates.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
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

// The bounds of the asleep and special periods by which the review lists colour their rows. The
// times of day are read from the study's protocol texts ("%2d%1c%2d", seconds 0).
struct TRowPeriods {
    enum Kind { Normal, Asleep, Special };

    TDateTime asleepStart = 0; // fractions of a day
    TDateTime wakeup = 0;
    TDateTime specialStart = 0;
    TDateTime specialEnd = 0;

    static TRowPeriods fromStudy(const TMAPAStudy& study);

    // The part of the day elapsed since the last wake-up decides: the special period when it lies
    // within it (a special period that wraps past the wake-up time takes nothing), else asleep when it
    // is past the asleep start. Compared in whole milliseconds of the day, so a reading at a bound's
    // very minute always falls on the same side.
    Kind kindOf(TDateTime t) const;
    // The study's colour of the period, or normal for the others.
    QColor background(TDateTime t, const TMAPAStudy& study, const QColor& normal) const;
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
    void fillValues();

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

private:
    int selectedRow() const;

    TMAPAStudy* study = nullptr; // not owned
    TRowPeriods periods;
};

// Refreshes the table on data changes and follows the selected reading. Holds the frame weakly: the
// study never lets an observer go, and the frame may be destroyed first.
class TFrameTablesMAPAStudyObserver final : public IMAPAStudyObserver {
public:
    explicit TFrameTablesMAPAStudyObserver(TFrameTables* frame) : frame(frame) {}
    void studyChanged(TMAPAStudy* study) override;
    void selectionChanged(TMAPAStudy* study) override;

private:
    QPointer<TFrameTables> frame;
};

#pragma once

#include "app/study/frTables.h"
#include "core/MAPAStudyObserver.h"

#include <QFrame>
#include <QPointer>

#include <vector>

class QLabel;
class QTableWidget;
class TMAPAStudy;

// The hourly averages beside the measurement table: one row per clock hour with readings, the means
// of that hour's valid readings, rows coloured by period as the table colours its own.
class TFrameAverages : public QFrame {
    Q_OBJECT
public:
    explicit TFrameAverages(QWidget* owner = nullptr);

    // Called once, by the study window: registers the frame's observer and builds the rows.
    void setStudy(TMAPAStudy* study);
    // Recomputes the means of the existing rows: of the hours of the readings a change touched, or of
    // every hour.
    void updateView();
    void fillHourRows();
    void calculateAverages();

    // The background of a row: the period of most of its hour.
    QColor AverageAdvancedCustomDrawItem(int row) const;
    // The width that shows every column of the table whole.
    int contentWidth() const { return m_contentWidth; }

    // Hour number of a time: whole hours from the origin of the day count. A time stored a hair
    // below a full hour belongs to that hour.
    static long long hourOf(TDateTime t);

    QFrame* Panel1;
    QLabel* Label1;
    QFrame* Panel2;
    QTableWidget* Average;

private:
    // The means of one row's readings into its cells.
    void averageRow(int row);
    int rowOfReading(int index) const;
    int lastReading() const;

    TMAPAStudy* study = nullptr; // not owned
    TRowPeriods periods;
    std::vector<long long> rowHours; // the hour number of each row
    std::vector<int> rowStart;       // the first reading of each row; a row runs to the next one's
    int m_contentWidth = 0;
};

// Recomputes the means on data changes. Holds the frame weakly, as the table's observer does.
class TFrameAveragesMAPAStudyObserver final : public IMAPAStudyObserver {
public:
    explicit TFrameAveragesMAPAStudyObserver(TFrameAverages* frame) : frame(frame) {}
    void studyChanged(TMAPAStudy* study) override;
    void selectionChanged(TMAPAStudy*) override {}

private:
    QPointer<TFrameAverages> frame;
};

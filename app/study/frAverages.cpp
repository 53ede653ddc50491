#include "app/study/frAverages.h"

#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "platform/core/DateTime.h"
#include "platform/ui/FormTranslation.h"

#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

// The averaged channels, summed in this order.
const char* const AveragedChannels[6] = {"PS", "PD", "FC", "PAM", "PP", "DP"};

// "HH:MM" of an hour's start, with the user's time separator.
QString hourText(long long hour)
{
    return FormatDateTimeQ(QStringLiteral("hh:nn"), static_cast<double>(hour) / 24.0);
}

} // namespace

TFrameAverages::TFrameAverages(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameAverages"));
    const Qt::Alignment left = Qt::AlignLeft, centre = Qt::AlignHCenter;
    const TReviewPanels panels = buildReviewPanels(
        this, "Tabla de promedios", "Average",
        {{"Fecha", left, 80},
         {"Hora", centre, 80},
         {"PA", centre, 70},
         {"FC", centre, 50},
         {"PAM", centre, 50},
         {"PP", centre, 50},
         {"DP", centre, 50}},
        [this](int row, QStyleOptionViewItem& option) {
            if (study)
                option.backgroundBrush = AverageAdvancedCustomDrawItem(row);
        });
    Panel1 = panels.Panel1;
    Label1 = panels.Label1;
    Panel2 = panels.Panel2;
    Average = panels.list;

    zuvo::ui::translateComponent(this);
}

long long TFrameAverages::hourOf(TDateTime t)
{
    return static_cast<long long>(std::floor(t * 24 + 0.00001));
}

void TFrameAverages::setStudy(TMAPAStudy* value)
{
    study = value;
    study->addObserver(new TFrameAveragesMAPAStudyObserver(this));
    fillHourRows();
}

void TFrameAverages::updateView()
{
    if (!study)
        return;
    // Only the hours of the readings the change touched have new means.
    const TMAPAStudy::ReadingRange touched = study->changedReadings();
    const int rows = static_cast<int>(rowStart.size());
    if (touched.first <= 0 && touched.last >= lastReading()) {
        calculateAverages();
        return;
    }
    Average->setUpdatesEnabled(false);
    if (!touched.empty() && rows > 0) {
        const int first = rowOfReading(touched.first);
        const int last = rowOfReading(touched.last);
        for (int row = first; row <= last; ++row)
            averageRow(row);
        widenColumns(Average, {0, 1, 2, 3, 4, 5, 6}, first, last);
        m_contentWidth = std::max(m_contentWidth, fitColumns(Average, {}));
    }
    periods = TRowPeriods::fromStudy(*study);
    Average->setUpdatesEnabled(true);
    Average->viewport()->update();
}

void TFrameAverages::fillHourRows()
{
    const TSignal* signal = study ? study->getSignal() : nullptr;
    const int size = signal ? signal->size() : 0;
    rowHours.clear();
    rowStart.clear();
    for (int i = 0; i < size; ++i) {
        const long long h = hourOf(signal->getTime(i));
        // Every reading counts here, rejected and in error too: only hours without any reading
        // have no row.
        if (rowHours.empty() || rowHours.back() != h) {
            rowHours.push_back(h);
            rowStart.push_back(i);
        }
    }
    Average->setUpdatesEnabled(false);
    Average->clearContents();
    Average->setRowCount(static_cast<int>(rowHours.size()));
    for (int row = 0; row < static_cast<int>(rowHours.size()); ++row) {
        const long long h = rowHours[static_cast<std::size_t>(row)];
        const long long day = h >= 0 ? h / 24 : -((-h + 23) / 24);
        setListCell(Average, row, 0, DateToStr(static_cast<double>(day)));
        setListCell(Average, row, 1, hourText(h) + QStringLiteral(" - ") + hourText(h + 1));
    }
    Average->setUpdatesEnabled(true);
    calculateAverages();
}

int TFrameAverages::lastReading() const
{
    const TSignal* signal = study ? study->getSignal() : nullptr;
    return (signal ? signal->size() : 0) - 1;
}

int TFrameAverages::rowOfReading(int index) const
{
    const auto after = std::upper_bound(rowStart.begin(), rowStart.end(), index);
    return std::max(0, static_cast<int>(after - rowStart.begin()) - 1);
}

void TFrameAverages::averageRow(int row)
{
    const TSignal* signal = study ? study->getSignal() : nullptr;
    if (!signal || row < 0 || row >= Average->rowCount() || row >= static_cast<int>(rowStart.size()))
        return;
    const std::size_t r = static_cast<std::size_t>(row);
    const int end = r + 1 < rowStart.size() ? rowStart[r + 1] : signal->size();
    long long sums[6] = {};
    int count = 0;
    for (int i = rowStart[r]; i < end; ++i) {
        if (signal->getValue(SignalChannel::Rejected, i) != 0 || signal->getValue(SignalChannel::Error, i) != 0)
            continue;
        for (int c = 0; c < 6; ++c)
            sums[c] += signal->getValue(AveragedChannels[c], i);
        ++count;
    }
    QString cells[5];
    if (count > 0) {
        long long mean[6];
        for (int c = 0; c < 6; ++c)
            mean[c] = static_cast<long long>(std::floor(static_cast<double>(sums[c]) / count + 0.5));
        cells[0] = QString::number(mean[0]) + QLatin1Char('/') + QString::number(mean[1]);
        for (int c = 2; c < 6; ++c)
            cells[c - 1] = QString::number(mean[c]);
    }
    for (int c = 0; c < 5; ++c)
        setListCell(Average, row, c + 2, cells[c]);
}

void TFrameAverages::calculateAverages()
{
    if (!study)
        return;
    Average->setUpdatesEnabled(false);
    for (int row = 0; row < static_cast<int>(rowStart.size()); ++row)
        averageRow(row);
    m_contentWidth = fitColumns(Average, {0, 1, 2, 3, 4, 5, 6}, true);
    periods = TRowPeriods::fromStudy(*study);
    Average->setUpdatesEnabled(true);
    Average->viewport()->update();
}

QColor TFrameAverages::AverageAdvancedCustomDrawItem(int row) const
{
    const QColor normal = Average->palette().color(QPalette::Base);
    if (!study || row < 0 || row >= static_cast<int>(rowHours.size()))
        return normal;
    const long long hour = rowHours[static_cast<std::size_t>(row)];
    return TRowPeriods::colourOf(periods.kindOfHour(static_cast<int>((hour % 24 + 24) % 24)), *study, normal);
}

void TFrameAveragesMAPAStudyObserver::studyChanged(TMAPAStudy*)
{
    if (frame)
        frame->updateView();
}

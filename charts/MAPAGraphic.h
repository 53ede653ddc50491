#pragma once

#include "charts/MAPAViewStyle.h"
#include "charts/SeriesGraphic.h"

#include <QImage>
#include <QPoint>

#include <vector>

// The trend chart: the systolic and diastolic readings of the whole recording as a band, as sticks or
// as red/green zones against their awake/asleep limits, with the heart rate and the mean pressure as
// curves and the time-series chart's cursor on top. It can also toggle the rejection of the selected
// reading.
//
// Series positions are fixed: 0 "PS" and 1 "PD" are the pair drawn by the view style (whatever their
// visible flags), 2 "FC" and 3 "PAM" are curves.
class TMAPAGraphic : public TSeriesGraphic {
    Q_OBJECT
public:
    using TMAPAViewStyle = ::TMAPAViewStyle;
    using enum ::TMAPAViewStyle;

    explicit TMAPAGraphic(QWidget* owner = nullptr);

    TMAPAViewStyle getViewStyle() const { return viewStyle; }
    // Redraws only when the style changes.
    void setViewStyle(TMAPAViewStyle value);

    // Toggles the "Rejected" mark of the selected reading and lets the study recompute and tell every
    // view. The study's modified flag is left as it is.
    void invertSignalState();
    bool signalStateRejected() const;

protected:
    void draw() override;

    void drawMAPA();
    void drawBlue(const std::vector<QPoint>& ps, const std::vector<QPoint>& pd);
    void drawStick(const std::vector<QPoint>& ps, const std::vector<QPoint>& pd);
    void drawHipoHiper();

    TMAPAViewStyle viewStyle = mvBand;

private:
    // The selected reading, -1 without a study or readings.
    int selectedIndex() const;
};

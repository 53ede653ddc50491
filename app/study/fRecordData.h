#pragma once

#include "app/common/DialogControls.h"
#include "platform/ui/FormSnapshot.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TMAPAStudy;

// The measurement editor: the reading at the study's selected time, its pressures, heart rate and
// comment editable, the derived values recomputed as the user types. Made for one edit by the
// measurement table and shown modally; an accepted edit writes the reading and tells the study.
// Without a study it shows and writes nothing.
class TFormRecordData : public QDialog {
    Q_OBJECT
public:
    explicit TFormRecordData(QWidget* owner, TMAPAStudy* study = nullptr);

    // Handlers.
    void FormShow();
    void edPSChange();
    bool validateRecordDateTime();

    // The close: a result other than accepted closes without writing; an accepted one whose
    // date-time does not parse keeps the dialog open.
    void done(int result) override;

    QLabel* lbRecord;
    QFrame* pnStudy;
    QLineEdit* edRecordDateTime;
    TNumberBox* edPS;
    TNumberBox* edPD;
    TNumberBox* edFC;
    QLineEdit* edPAM;
    QLineEdit* edPP;
    QLineEdit* edDP;
    QLineEdit* edMedicion;
    QLineEdit* edError;
    QLineEdit* edNote;
    QCheckBox* cbReject;
    // What the value boxes refused, under them.
    QLabel* lbValueMessage;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void makeControls();
    // Answers whether every value the user changed is a whole number of its range and the
    // diastolic pressure is not above the systolic; when not, tells so under the boxes.
    bool validateValues();
    // The value a box gives the reading: the stored one while the box shows it as it opened,
    // otherwise the typed number when it is a whole number of the box's range; none else.
    std::optional<int> fieldValue(int k) const;
    bool valuesChanged() const;
    void writeReading();

    TMAPAStudy* study; // not owned
    // The value texts as the dialog opened: a field left as it was keeps the stored value.
    QString shown[6];
    // The reading's systolic, diastolic and heart rate as stored; none without a study.
    std::optional<int> stored[3];
    // What the editable fields held when the dialog opened: closing without OK asks when they changed.
    zuvo::ui::FormSnapshot m_shown;
};

#pragma once

#include "app/common/DialogControls.h"
#include "app/studies/PatientControls.h"
#include "core/MAPADatabase.h"
#include "platform/ui/FormSnapshot.h"

class QComboBox;
class QLabel;
class QLineEdit;

// "Datos del paciente": one patient record in eleven boxes, for the patient list's new and edit
// commands. The caller sets isNew and patient before showing and reads patient after OK. The birth
// date and the sex show and are stored as in the study data dialog: the date in the user's order and
// stored in the one form every locale reads, the sex in the interface language and stored as the
// system's word.
class TFormPatientData : public TModalDialog {
    Q_OBJECT
public:
    explicit TFormPatientData(QWidget* owner = nullptr);

    // Handlers.
    void FormShow() override;
    // Copies the edits into patient (each cut to its field's width) and closes with OK; a birth date
    // typed and refused keeps the dialog open.
    void btOKClick();
    void btCancelClick();

    bool isNew = false;
    TMAPADatabase::PatientData patient;

    QLineEdit* edName;
    QLineEdit* edSurname;
    QComboBox* edGender;
    TBirthDatePicker* edBirthDate;
    // Under the birth date: why a date typed there was refused.
    QLabel* lbBirthDateMessage;
    QLineEdit* edPersonID;
    QLineEdit* edHospitalID;
    QLineEdit* edSocialSecurity;
    QLineEdit* edAddress;
    QLineEdit* edCity;
    QLineEdit* edState;
    QLineEdit* edPhoneNumber;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    // A close other than OK asks first when a box was changed.
    void done(int result) override;

private:
    void makeControls();

    // What the boxes held when the dialog showed.
    zuvo::ui::FormSnapshot m_shown;
};

#pragma once

#include "app/common/DialogControls.h"
#include "core/MAPADatabase.h"

class QLineEdit;

// "Datos del paciente": one patient record in eleven edits, for the patient list's new and edit
// commands. The caller sets isNew and patient before showing and reads patient after OK.
class TFormPatientData : public TModalDialog {
    Q_OBJECT
public:
    explicit TFormPatientData(QWidget* owner = nullptr);

    // Handlers.
    void FormShow() override;
    // Copies the edits into patient (each cut to its field's width) and closes with OK.
    void btOKClick();
    void btCancelClick();

    bool isNew = false;
    TMAPADatabase::PatientData patient;

    QLineEdit* edName;
    QLineEdit* edSurname;
    QLineEdit* edGender;
    QLineEdit* edBirthDate;
    QLineEdit* edPersonID;
    QLineEdit* edHospitalID;
    QLineEdit* edSocialSecurity;
    QLineEdit* edAddress;
    QLineEdit* edCity;
    QLineEdit* edState;
    QLineEdit* edPhoneNumber;
    QPushButton* btOK;
    QPushButton* btCancel;

private:
    void makeControls();
};

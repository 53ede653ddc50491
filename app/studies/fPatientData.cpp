#include "app/studies/fPatientData.h"

#include "app/studies/PatientControls.h"

#include "platform/core/Text.h"
#include "platform/ui/DialogFocus.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

using PatientData = TMAPADatabase::PatientData;

// The plain edits in tab order with their labels and the record's fields they show; the sex and
// the birth date, which have boxes of their own, come after the surname.
struct EditField {
    const char* name;
    const char* caption;
    QLineEdit* TFormPatientData::*edit;
    std::string PatientData::*field;
};

constexpr std::array<EditField, 9> EditFields{{
    {"edName", "Nombre", &TFormPatientData::edName, &PatientData::name},
    {"edSurname", "Apellido", &TFormPatientData::edSurname, &PatientData::surname},
    {"edPersonID", "DNI/otro", &TFormPatientData::edPersonID, &PatientData::personID},
    {"edHospitalID", "Historia Clínica", &TFormPatientData::edHospitalID, &PatientData::hospitalID},
    {"edSocialSecurity", "Obra social", &TFormPatientData::edSocialSecurity, &PatientData::socialSecurity},
    {"edAddress", "Dirección", &TFormPatientData::edAddress, &PatientData::address},
    {"edCity", "Localidad", &TFormPatientData::edCity, &PatientData::city},
    {"edState", "Provincia", &TFormPatientData::edState, &PatientData::state},
    {"edPhoneNumber", "Teléfono", &TFormPatientData::edPhoneNumber, &PatientData::phoneNumber},
}};

} // namespace

TFormPatientData::TFormPatientData(QWidget* owner) : TModalDialog(owner)
{
    zuvo::ui::nameAndTitle(this, "FormPatientData", QStringLiteral("Datos del paciente"));
    makeControls();
    // Kept by the patient list between uses: each patient starts on the first box.
    zuvo::ui::openOnFirstBox(this);
}

void TFormPatientData::makeControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (const EditField& field : EditFields) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(field.name));
        form->addRow(new QLabel(QString::fromUtf8(field.caption), this), edit);
        this->*field.edit = edit;
        if (field.edit == &TFormPatientData::edSurname) {
            edGender = makeGenderBox(this, "edGender");
            form->addRow(new QLabel(QStringLiteral("Sexo"), this), edGender);
            edBirthDate = new TBirthDatePicker(this);
            edBirthDate->setObjectName(QStringLiteral("edBirthDate"));
            form->addRow(new QLabel(QStringLiteral("Fecha de nac."), this), edBirthDate);
            lbBirthDateMessage = makeFieldMessage(this, "lbBirthDateMessage");
            edBirthDate->setMessageLabel(lbBirthDateMessage);
            form->addRow(QString(), lbBirthDateMessage);
        }
    }
    layout->addLayout(form);
    layout->addStretch();

    addAcceptCancelRow(layout, btOK, btCancel);
    resize(457, 281);

    connect(btOK, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btOKClick(); }));
    connect(btCancel, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btCancelClick(); }));

    zuvo::ui::translateComponent(this);
}

void TFormPatientData::FormShow()
{
    for (const EditField& field : EditFields)
        (this->*field.edit)->setText(isNew ? QString() : fromLatin1(patient.*field.field));
    // A new patient starts with no sex and no birth date, as an empty record would show them.
    showGender(edGender, isNew ? std::string() : patient.gender);
    edBirthDate->showStored(isNew ? std::string() : patient.birthDate);
    m_shown.take({this});
}

void TFormPatientData::done(int result)
{
    if (result != QDialog::Accepted && isVisible() && m_shown.differs() && !zuvo::ui::confirmDiscardChanges())
        return;
    TModalDialog::done(result);
}

void TFormPatientData::btOKClick()
{
    if (!edBirthDate->check())
        return;
    for (const EditField& field : EditFields)
        patient.*field.field = toLatin1((this->*field.edit)->text());
    patient.gender = storedGender(edGender);
    patient.birthDate = edBirthDate->storedText();
    // The edits set no limit; the record holds what its stored row will hold.
    patient.fitToWidths();
    accept();
}

void TFormPatientData::btCancelClick()
{
    reject();
}

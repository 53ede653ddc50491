#include "app/studies/PatientControls.h"

#include "core/MAPADatabase.h"
#include "core/StoredValues.h"
#include "platform/core/Text.h"

#include <QComboBox>
#include <QLineEdit>

#include <iterator>

TBirthDatePicker::TBirthDatePicker(QWidget* parent) : TDateTimePicker(TDateTimePicker::Kind::Date, parent)
{
    // Nobody is born in the future: "58" is 1958, as a stored two-digit year reads.
    setPastYears(true);
}

bool TBirthDatePicker::readStored(const std::string& text, TDateTime& date)
{
    return stored::readBirthDate(text, date,
                                 MAPADatabase ? MAPADatabase->oldDateOrder() : stored::DateOrder::Unproven);
}

void TBirthDatePicker::showStored(const std::string& text)
{
    TDateTime date = 0;
    if (readStored(text, date)) {
        m_kept.reset();
        setSpecialValueText(QString());
        setValue(date);
        return;
    }
    m_kept = text;
    setSpecialValueText(text.empty() ? QStringLiteral(" ") : fromLatin1(text));
    setValue(0);
}

bool TBirthDatePicker::isKept() const
{
    return m_kept && value() == 0;
}

std::string TBirthDatePicker::storedText() const
{
    return isKept() ? *m_kept : stored::dateText(value());
}

namespace {

const char* const GenderChoices[] = {"N/C", "Femenino", "Masculino"};

} // namespace

QComboBox* makeGenderBox(QWidget* parent, const char* name)
{
    // Only its choices, picked with the arrows or a typed first letter: nothing typed in passing (the
    // weight, when Tab did not go where the typist thought) becomes the patient's sex.
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const char* choice : GenderChoices)
        box->addItem(QString::fromUtf8(choice));
    box->setCurrentIndex(-1);
    return box;
}

void showGender(QComboBox* box, const std::string& stored)
{
    // A stored text that is none of the choices stays one, after them, until another patient shows.
    constexpr int choices = static_cast<int>(std::size(GenderChoices));
    while (box->count() > choices)
        box->removeItem(box->count() - 1);
    const std::string code = stored::genderCode(fromLatin1(stored));
    int index = -1;
    for (int i = 0; i < choices && !code.empty(); ++i)
        if (stored::genderCode(box->itemText(i)) == code)
            index = i;
    if (index < 0 && !code.empty()) {
        box->addItem(stored::genderText(stored));
        index = choices;
    }
    box->setCurrentIndex(index);
}

std::string storedGender(const QComboBox* box)
{
    return stored::genderCode(box->currentText()).substr(0, 9);
}

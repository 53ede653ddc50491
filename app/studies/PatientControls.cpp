#include "app/studies/PatientControls.h"

#include "core/MAPADatabase.h"
#include "core/StoredValues.h"
#include "platform/core/Text.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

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

void TBirthDatePicker::keyPressEvent(QKeyEvent* event)
{
    // Showing a kept text the picker has no fields to type into: the first digit starts from today's
    // date, whose fields the typing then replaces one by one.
    const QString text = event->text();
    if (isKept() && text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        setSpecialValueText(QString());
        setValue(Date());
        lineEdit()->selectAll();
    }
    TDateTimePicker::keyPressEvent(event);
}

QComboBox* makeGenderBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems({QStringLiteral("N/C"), QStringLiteral("Femenino"), QStringLiteral("Masculino")});
    return box;
}

void showGender(QComboBox* box, const std::string& stored)
{
    box->setCurrentIndex(-1);
    box->setEditText(stored::genderText(stored));
}

std::string storedGender(const QComboBox* box)
{
    return stored::genderCode(box->currentText()).substr(0, 9);
}

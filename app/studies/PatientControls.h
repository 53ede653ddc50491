#pragma once

#include "app/settings/frConfig.h"

#include <optional>
#include <string>

class QComboBox;

// The birth-date picker of the patient's data. A stored date shows in the user's date order; a stored
// text that is no date (empty, a form no reader knows, or an earlier version's "7/3/1975" whose order
// the data folder does not prove) shows as it is, at the picker's first value, and goes back to the
// file as it was unless the user picks a date: a made-up date would be saved as the patient's.
class TBirthDatePicker : public TDateTimePicker {
    Q_OBJECT
public:
    explicit TBirthDatePicker(QWidget* parent);

    // The stored birth date (any form the data folder has held) into the picker.
    void showStored(const std::string& text);
    // A stored birth date as a date: an earlier version's short date in the order the data folder's
    // own old dates prove (TMAPADatabase::oldDateOrder). False for a text that is no date so.
    static bool readStored(const std::string& text, TDateTime& date);
    // A kept text the user has not replaced by picking a date.
    bool isKept() const;
    // What goes back to the file: the date as stored dates are, or the kept text.
    std::string storedText() const;

private:
    std::optional<std::string> m_kept;
};

// The patient's sex: a box of the system's three words, shown (once the form is translated) in the
// interface language and chosen with the arrows or a typed first letter; a stored word or an earlier
// version's translation shows in that language, and any other stored text as a fourth choice, as it
// is. storedGender gives back the system's word, or that text, in the width the record keeps.
QComboBox* makeGenderBox(QWidget* parent, const char* name);
void showGender(QComboBox* box, const std::string& stored);
std::string storedGender(const QComboBox* box);

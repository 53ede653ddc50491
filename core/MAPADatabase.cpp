/*
 * Defines the program's database pointer, null until it is set, and cuts each text of a study or
 * patient index row to one less than its stored width, which leaves room for the terminator of the
 * stored form.
 */
#include "core/MAPADatabase.h"

TMAPADatabase* MAPADatabase = nullptr;

namespace {

// Keeps at most width - 1 characters, cutting from the end; shorter texts stay as they are. With
// TimeWidth 6, "12:345" becomes "12:34", while "08:30" is kept whole.
void fit(std::string& text, std::size_t width)
{
    if (text.size() > width - 1)
        text.resize(width - 1);
}

} // namespace

void TMAPADatabase::StudyData::fitToWidths()
{
    for (std::string* s : {&studyDateTime, &recordingDateTime})
        fit(*s, DateTimeWidth);
    for (std::string* s : {&sleepTime, &sleepFrec, &wakeupTime, &wakeupFrec, &specialTimeInit, &specialTimeEnd, &specialFrec})
        fit(*s, TimeWidth);
    for (std::string* s : {&asleepPD, &asleepPS, &awakePD, &awakePS})
        fit(*s, LimitWidth);
    for (std::string* s : {&patientAge, &patientWeight, &patientHeight})
        fit(*s, FigureWidth);
    for (std::string* s : {&institutionName, &doctorName, &referringDoctorName})
        fit(*s, NameWidth);
    for (std::string* s : {&treatment, &indication, &comments})
        fit(*s, TextWidth);
    fit(conclusions, ConclusionsWidth);
    for (std::string* s : {&buttonEnabled, &displayEnabled})
        fit(*s, SettingWidth);
}

void TMAPADatabase::PatientData::fitToWidths()
{
    for (std::string* s : {&name, &surname, &personID, &hospitalID, &socialSecurity, &address, &city, &state, &phoneNumber})
        fit(*s, NameWidth);
    fit(gender, GenderWidth);
    fit(birthDate, DateWidth);
}

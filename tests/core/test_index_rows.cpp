#include "core/IndexRows.h"

#include <gtest/gtest.h>

#include <string>

using StudyData = TMAPADatabase::StudyData;
using PatientData = TMAPADatabase::PatientData;

namespace {

// A row that holds a value of its own in every member must come back whole from its packed form, by
// every way a row is handed out and after every way one is put in.
template <typename Row>
void expectEveryMemberKept(const Row& row)
{
    IndexRows<Row> rows;
    rows.push_back(Row());
    rows.push_back(row);
    EXPECT_EQ(rows[1], row) << "a member of the row is missing from its layout";
    Row out;
    rows.copyTo(1, out);
    EXPECT_EQ(out, row);
    EXPECT_TRUE(rows.same(1, row));
    EXPECT_FALSE(rows.same(0, row));

    rows.replace(0, row);
    EXPECT_EQ(rows[0], row);
    rows.insert(0, row);
    EXPECT_EQ(rows[0], row);
    std::vector<Row> assigned{row};
    rows.assign(std::move(assigned));
    EXPECT_EQ(rows[0], row);
}

// Each member by its own value: numbers counting up from 1, texts naming their number.
void setDistinct(std::initializer_list<int*> numbers, std::initializer_list<std::string*> texts)
{
    int n = 0;
    for (int* number : numbers)
        *number = ++n;
    for (std::string* text : texts)
        *text = "member " + std::to_string(++n);
}

} // namespace

// The bindings below name every member of the rows: a member added to a row does not compile here until
// it is set below, and it is lost in the round trip until it has its place in the row's layout.
TEST(IndexRows, EveryMemberOfAStudyRowHasItsPlaceInTheLayout)
{
    StudyData row;
    auto& [id, patientId, status, studyDateTime, recordingDateTime, sleepTime, sleepFrec, wakeupTime, wakeupFrec,
           specialTimeInit, specialTimeEnd, specialFrec, asleepPD, asleepPS, awakePD, awakePS, patientAge,
           patientWeight, patientHeight, institutionName, doctorName, referringDoctorName, treatment, indication,
           comments, conclusions, buttonEnabled, displayEnabled] = row;
    setDistinct({&id, &patientId, &status},
                {&studyDateTime, &recordingDateTime, &sleepTime, &sleepFrec, &wakeupTime, &wakeupFrec,
                 &specialTimeInit, &specialTimeEnd, &specialFrec, &asleepPD, &asleepPS, &awakePD, &awakePS,
                 &patientAge, &patientWeight, &patientHeight, &institutionName, &doctorName, &referringDoctorName,
                 &treatment, &indication, &comments, &conclusions, &buttonEnabled, &displayEnabled});
    static_assert(std::size(IndexRowLayout<StudyData>::numbers) + std::size(IndexRowLayout<StudyData>::texts) == 28,
                  "the layout places every member the bindings name");
    expectEveryMemberKept(row);
}

TEST(IndexRows, EveryMemberOfAPatientRowHasItsPlaceInTheLayout)
{
    PatientData row;
    auto& [id, name, surname, gender, birthDate, personID, hospitalID, socialSecurity, address, city, state,
           phoneNumber] = row;
    setDistinct({&id}, {&name, &surname, &gender, &birthDate, &personID, &hospitalID, &socialSecurity, &address, &city,
                        &state, &phoneNumber});
    static_assert(std::size(IndexRowLayout<PatientData>::numbers) + std::size(IndexRowLayout<PatientData>::texts)
                      == 12,
                  "the layout places every member the bindings name");
    expectEveryMemberKept(row);
}

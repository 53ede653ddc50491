#pragma once

#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "platform/core/I18n.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportEngine.h"
#include "report/fMAPAReport.h"
#include "tests/core/ReadingsFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zuvo::test {

// The report form over a study of a fresh database, in Spanish (interface and report), the
// language set back to Spanish afterwards.
struct ReportFormFixture : ::testing::Test {
    void SetUp() override
    {
        zuvo::i18n::initialize(localeDir());
        zuvo::i18n::useLanguage("es");
        database = std::make_unique<TRawFileMAPADatabase>();
        MAPADatabase = database.get();
        database->writeConfigString("language/report", "es");
    }
    void TearDown() override
    {
        MAPADatabase = nullptr;
        database.reset();
        zuvo::i18n::initialize(localeDir());
        zuvo::i18n::useLanguage("es");
    }

    // A new computed study of the readings: recorded from 10/03/2024 07:55, asleep 23:00 to 07:00,
    // the special period given, limits 135/85 awake and 120/70 asleep.
    void makeStudy(const std::vector<Reading>& rows, const char* specialFrom = "00:00", const char* specialTo = "00:00")
    {
        TMAPADatabase::StudyData row;
        TMAPADatabase::PatientData patient;
        study = database->createStudy(row, patient, makeSignal(rows).release());
        study->setRecordingDateTime("20240310075500");
        study->setSleepTime("23:00");
        study->setWakeupTime("07:00");
        study->setSpecialTimeInit(specialFrom);
        study->setSpecialTimeEnd(specialTo);
        study->setAwakePS("135");
        study->setAwakePD("85");
        study->setAsleepPS("120");
        study->setAsleepPD("70");
        study->updateAnalyzers();
    }

    // The report of a new form over the study, prepared.
    PreparedReport prepare(int style = 0)
    {
        form = std::make_unique<TFormMAPAReport>();
        form->setViewStyle(style);
        form->setStudy(study);
        return ReportEngine::prepare(*form->report);
    }

    std::unique_ptr<TRawFileMAPADatabase> database;
    TMAPAStudy* study = nullptr;
    std::unique_ptr<TFormMAPAReport> form;
};

} // namespace zuvo::test

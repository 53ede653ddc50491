#include "tests/core/DatabaseFixture.h"

// The indexes rebuilt from the study files in the data folder.

TEST(Database, UnreadableStudyFilesFailToOpenAndAreSkippedByRebuilds)
{
    const QByteArray good = studyFileBytes(1, "Bueno");
    const struct {
        const char* name;
        QByteArray bytes; // empty: no file
    } cases[] = {
        {"good", good},
        {"missing", {}},
        {"not well-formed", good.left(good.size() / 2)},
        {"no protocol", QByteArray(good).replace("<protocol id=\"1\">", "<protocolo>").replace("</protocol>", "</protocolo>")},
        {"no resultSet", QByteArray(good).replace("resultSet", "results")},
        {"bad number", QByteArray(good).replace("<ps>120</ps>", "<ps>12x</ps>")},
        {"bad date", QByteArray(good).replace("2024/01/01", "2024/13/45")},
        {"bad id", QByteArray(good).replace("<mapaStudy version=\"1\" id=\"1\"", "<mapaStudy version=\"1\" id=\"uno\"")},
    };
    QDir().mkpath(dataFolderPath());
    QByteArray index = "<studyTable version=\"1\">";
    for (int id = 1; id <= static_cast<int>(std::size(cases)); ++id) {
        index += "<study id=\"" + QByteArray::number(id) + "\"><status>ACQUIRED_STUDY</status></study>";
        const QByteArray& bytes = cases[id - 1].bytes;
        if (!bytes.isEmpty())
            writeFileBytes(dataFile(QStringLiteral("%1.mapa").arg(id, 8, 10, QLatin1Char('0'))),
                           QByteArray(bytes).replace("id=\"1\" patientId", "id=\"" + QByteArray::number(id) + "\" patientId"));
    }
    writeFileBytes(dataFile("STUDIES"), index + "</studyTable>");

    TRawFileMAPADatabase db; // PATIENTS is missing: rebuilt from the readable study files
    EXPECT_EQ(patientIds(db), (std::vector<int>{1, 4, 5, 6, 7}));
    PatientData patient;
    ASSERT_TRUE(db.findPatient(1, patient));
    EXPECT_EQ(patient.surname, "Bueno") << "a patient element after the study element reads the same";

    TMAPAStudy* ok = db.openStudy(1);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getSignal()->size(), 1);
    // The root's id is not read on opening: "bad id" only matters to the rebuilds.
    for (int id = 2; id < static_cast<int>(std::size(cases)); ++id) {
        EXPECT_THROW(db.openStudy(id), Exception) << cases[id - 1].name;
        EXPECT_FALSE(db.isStudyOpen(id)) << cases[id - 1].name;
    }

    db.rebuildStudyTable();
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 4, 5, 6, 7}));
}

TEST(Database, ARebuildListsEachIdOnceFromTheFileNamedByIt)
{
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
        db.closeStudy(newStudy(db, "Dos"));
    }
    // Files carrying id 1 under other names: left by an import that ended half-way, or copied in.
    writeFileBytes(dataFile("00000019.mapa"), studyFileBytes(1, "Copia"));
    writeFileBytes(dataFile("estudio.mapa"), studyFileBytes(2, "Otra"));
    QFile::remove(dataFile("STUDIES"));
    QFile::remove(dataFile("PATIENTS"));
    TRawFileMAPADatabase db;
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2}));
    EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2}));
    PatientData patient;
    db.findPatient(1, patient);
    EXPECT_EQ(patient.surname, "Uno");
    EXPECT_TRUE(QFileInfo::exists(dataFile("00000019.mapa"))) << "a file not listed is still kept";
    PatientData added;
    db.addPatient(added);
    EXPECT_EQ(added.id, 20) << "and its id is not given out again";
}

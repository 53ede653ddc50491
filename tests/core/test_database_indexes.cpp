/*
 * Tests the raw-file database by building studies in the shared data folder, then damaging,
 * blocking or hand-writing the index files and opening a new database on them. Each database lives
 * in its own block, so the next TRawFileMAPADatabase reads only what is on disk. Cases that loop
 * clear the folder first, so no case sees another's files. The reader tests feed one set of bytes
 * to readIndexFileRows, to readDataFileTables and to parseXml, with the fast reader allowed and
 * with it barred. They then compare the rows, or the error messages, among the three.
 */
#include "tests/core/DatabaseFixture.h"

// The indexes "STUDIES" and "PATIENTS": read on first use, damaged ones kept aside, rows written back
// as read until they change, rewrites that fail changing nothing, and the streaming reader against the DOM.

// A damaged index is rebuilt from the study files at its first use, kept aside first, and the user is
// told what happened and where the copy is.
TEST(Database, DamagedStudyIndexIsRebuiltKeptAsideAndToldOf)
{
    {
        // Two studies give ids 1 and 2, and the block ends before the index is damaged.
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
        db.closeStudy(newStudy(db, "Dos"));
    }
    // The first 200 bytes of STUDIES are too few to read. They are kept to compare with the copy
    // that is set aside.
    const QByteArray damaged = readFileBytes(dataFile("STUDIES")).left(200);
    writeFileBytes(dataFile("STUDIES"), damaged);
    // Study 1's files are snapshotted to show that neither the rebuild nor the later new study
    // rewrites them.
    const QByteArray study1 = readFileBytes(dataFile("00000001.mapa"));
    const QByteArray report1 = readFileBytes(dataFile("00000001.report"));

    TRawFileMAPADatabase db;
    // The first studyIds call is what reads the index, rebuilds it and copies the damaged bytes to
    // STUDIES.damaged.
    EXPECT_TRUE(db.takeNotices().isEmpty()) << "nothing is read before the first use";
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2}));
    EXPECT_EQ(readFileBytes(dataFile("STUDIES.damaged")), damaged);
    // The single notice must hold the full path of the copy, so the user can find it.
    const QStringList notices = db.takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(dataFile("STUDIES.damaged"))) << notices[0].toStdString();
    EXPECT_TRUE(db.takeNotices().isEmpty()) << "told once";
    // The rebuilt row's status and doctor's name must be the values taken from study 1's files,
    // not defaults.
    StudyData row;
    db.firstStudy(row);
    EXPECT_EQ(row.status, 1);
    EXPECT_EQ(row.doctorName, "Dra. N\xFA\xF1" "ez");

    // After the rebuild, the next id continues from the largest rebuilt id, 2, so the new study
    // gets 3.
    TMAPAStudy* study = newStudy(db, "Tres");
    EXPECT_EQ(study->getId(), 3);
    db.closeStudy(study);
    EXPECT_EQ(readFileBytes(dataFile("00000001.mapa")), study1);
    EXPECT_EQ(readFileBytes(dataFile("00000001.report")), report1);
    TMAPAStudy* first = db.openStudy(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getProperty("patient/surname"), "Uno");
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2, 3}));
}

// The indexes are read on their first use, not when the database starts: whichever operation comes
// first works on every row of the files, and a damaged index is kept aside before a first use that
// rewrites it.
TEST(Database, TheFirstOperationAfterStartWorksOnEveryRowOfTheIndexes)
{
    using Ids = std::vector<int>;
    // Each case names a first operation and the study and patient ids that a fresh database must
    // read from the files that operation left.
    const struct {
        const char* name;
        std::function<void(TRawFileMAPADatabase&)> first;
        Ids studies;
        Ids patients;
    } cases[] = {
        {"addPatient", [](auto& db) { PatientData p; db.addPatient(p); }, {1, 2, 3}, {1, 2, 3, 4}},
        {"updatePatient",
         [](auto& db) {
             // Only id and surname are set, so the update keeps the other fields at their
             // defaults.
             PatientData p;
             p.id = 2;
             p.surname = "Otro";
             db.updatePatient(p);
         },
         {1, 2, 3}, {1, 2, 3}},
        {"deletePatient", [](auto& db) { db.deletePatient(2); }, {1, 2, 3}, {1, 3}},
        {"new study", [](auto& db) { db.closeStudy(newStudy(db, "Cuatro")); }, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"deleteStudy", [](auto& db) { db.deleteStudy(2); }, {1, 3}, {1, 2, 3}},
        {"openStudy and saveStudy",
         [](auto& db) {
             // Opening and saving an existing study rewrites its rows. The expected ids show that
             // no row is lost or added.
             TMAPAStudy* study = db.openStudy(2);
             ASSERT_NE(study, nullptr);
             db.saveStudy(study);
             db.closeStudy(study);
         },
         {1, 2, 3}, {1, 2, 3}},
        {"addImportedStudies",
         [](auto& db) {
             // As the archives reach it.
             StudyArchiveStore& store = db;
             // The id comes from nextStudyId, which must read the index to give 4. hasPatient
             // makes the import add patient 4 as well, as the expected ids show.
             StudyArchiveStore::ImportedStudy study;
             study.study.id = store.nextStudyId();
             study.hasPatient = true;
             store.beginImport({});
             store.addImportedStudies({study});
         },
         {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"nextStudyId", [](auto& db) { EXPECT_EQ(db.nextStudyId(), 4); }, {1, 2, 3}, {1, 2, 3}},
        {"findPatient", [](auto& db) { PatientData p; EXPECT_TRUE(db.findPatient(3, p)); }, {1, 2, 3}, {1, 2, 3}},
        {"rebuildIndexes", [](auto& db) { db.rebuildIndexes(); }, {1, 2, 3}, {1, 2, 3}},
    };
    // Every case starts from an empty folder with three studies, Uno, Dos and Tres. Each new study
    // adds its own patient, so both indexes hold ids 1 to 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolderPath()).removeRecursively();
        {
            TRawFileMAPADatabase db;
            for (const char* surname : {"Uno", "Dos", "Tres"})
                db.closeStudy(newStudy(db, surname));
        }
        {
            // This database's first act is the case's operation. If it had read only part of the
            // rows, its rewrite would lose the rest, which the third database would then find
            // missing.
            TRawFileMAPADatabase db;
            c.first(db);
        }
        TRawFileMAPADatabase db;
        EXPECT_EQ(studyIds(db), c.studies);
        EXPECT_EQ(patientIds(db), c.patients);
    }

    // A damaged index whose first use rewrites it.
    const QByteArray damaged = readFileBytes(dataFile("STUDIES")).left(120);
    // The folder still holds the last case's files. Cutting STUDIES to 120 bytes leaves it
    // unreadable, and the new study's save both rebuilds and rewrites it, yet the copy must keep
    // the bytes as they were.
    writeFileBytes(dataFile("STUDIES"), damaged);
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Cinco"));
    }
    EXPECT_EQ(readFileBytes(dataFile("STUDIES.damaged")), damaged);
}

// Whatever makes an index unreadable, one bad row included, it is rebuilt from the study files: no
// study is hidden, and the file as it was stays aside. A patient no study file holds survives only
// in that copy, which the notice names.
TEST(Database, AnyUnreadableIndexIsRebuiltFromTheStudyFiles)
{
    // "ROW" stands for "study" in STUDIES and "patient" in PATIENTS.
    const struct {
        // Each case is one body written to both indexes, with ROW swapped for that index's row
        // element, plus a text that both notices must contain.
        const char* name;
        QByteArray bytes;
        const char* reason; // in the notice
    } cases[] = {
        {"not well-formed", "<table><ROW id=\"1\">", ""},
        {"id not a number", "<table><ROW id=\"1\"/><ROW id=\"x1\"/></table>", "x1"},
        {"id past the largest", "<table><ROW id=\"1\"/><ROW id=\"99999999999\"/></table>", "99999999999"},
        {"empty id", "<table><ROW id=\"1\"/><ROW id=\"\"/></table>", "\xC2\xAB\xC2\xBB"},
        {"row without id", "<table><ROW id=\"1\"/><ROW/></table>", "id"},
        {"not text", QByteArray("\x00\x01\x02", 3), ""},
    };
    // Each case starts over. Two studies give patients 1 and 2, and addPatient adds a third
    // patient that no study file holds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolderPath()).removeRecursively();
        {
            TRawFileMAPADatabase db;
            db.closeStudy(newStudy(db, "Uno"));
            db.closeStudy(newStudy(db, "Dos"));
            PatientData withoutStudy;
            db.addPatient(withoutStudy);
        }
        // QByteArray::replace works on a copy here, and every ROW becomes the element name of that
        // index.
        const QByteArray studies = QByteArray(c.bytes).replace("ROW", "study");
        const QByteArray patients = QByteArray(c.bytes).replace("ROW", "patient");
        writeFileBytes(dataFile("STUDIES"), studies);
        writeFileBytes(dataFile("PATIENTS"), patients);
        {
            TRawFileMAPADatabase db;
            // Both indexes are rebuilt from the two study files only, so the patient held nowhere
            // else drops out of the index.
            EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2}));
            EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2}));
            const QStringList notices = db.takeNotices();
            // There is one notice per index, STUDIES first, and each names its own copy.
            ASSERT_EQ(notices.size(), 2);
            EXPECT_TRUE(notices[0].contains(dataFile("STUDIES.damaged"))) << notices[0].toStdString();
            EXPECT_TRUE(notices[1].contains(dataFile("PATIENTS.damaged"))) << notices[1].toStdString();
            for (const QString& notice : notices)
                EXPECT_TRUE(notice.contains(QString::fromUtf8(c.reason))) << notice.toStdString();
            EXPECT_EQ(readFileBytes(dataFile("STUDIES.damaged")), studies);
            EXPECT_EQ(readFileBytes(dataFile("PATIENTS.damaged")), patients);
        }
        // A second start must read the rebuilt files with no notice, and patient 2's surname must
        // come from study 2's file.
        TRawFileMAPADatabase db;
        EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2})) << "the rebuilt index was written";
        EXPECT_TRUE(db.takeNotices().isEmpty());
        PatientData patient;
        ASSERT_TRUE(db.findPatient(2, patient));
        EXPECT_EQ(patient.surname, "Dos");
    }
}

// The reader takes any root name and skips unknown elements, comments and stray text. It finds
// doctorName even inside an unknown element.
TEST(Database, IndexReaderIgnoresWhatItDoesNotKnow)
{
    QDir().mkpath(dataFolderPath());
    writeFileBytes(dataFile("STUDIES"),
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                   "<anyRoot><note>x</note><study id=\"4\"><patientId>9</patientId><status>PROCESSED_STUDY</status>"
                   "<extra><doctorName>Dr. Hondo</doctorName></extra><unknown/></study>"
                   "<!-- c --><study id=\"5\"><status>OTHER</status><conclusions>&#8364; y \xE9</conclusions></study>"
                   "</anyRoot>");
    writeFileBytes(dataFile("PATIENTS"), "<patientTable><patient id=\"4\"><name>Eva</name></patient></patientTable>");
    TRawFileMAPADatabase db;
    StudyData row;
    // patientId is expected to equal the study's id, 4, not the 9 written in its element.
    ASSERT_TRUE(db.firstStudy(row));
    EXPECT_EQ(row.id, 4);
    EXPECT_EQ(row.patientId, 4);
    // The status text PROCESSED_STUDY maps to 2.
    EXPECT_EQ(row.status, 2);
    EXPECT_EQ(row.doctorName, "Dr. Hondo");
    ASSERT_TRUE(db.nextStudy(row));
    // A status text it does not know, such as OTHER, maps to 0.
    EXPECT_EQ(row.status, 0);
    // A character reference beyond Latin-1 comes back as a question mark, while the Latin-1 byte
    // is kept.
    EXPECT_EQ(row.conclusions, "? y \xE9");
    EXPECT_FALSE(db.nextStudy(row));

    // A status outside 0..2 is written without its element.
    PatientData patient;
    // createStudy takes id 6, the one after the two rows read. After setStatus(3), the row is
    // written with patientId 6 followed directly by studyDateTime.
    TMAPAStudy* study = db.createStudy(row, patient, nullptr);
    study->setStatus(3);
    db.saveStudy(study);
    const QByteArray studies = readFileBytes(dataFile("STUDIES"));
    EXPECT_TRUE(studies.contains("<study id=\"6\">\n    <patientId>6</patientId>\n    <studyDateTime"))
        << studies.constData();
}

// The walks the database makes itself, in saving, in adding a study and in findPatient, must not
// move the cursors that firstStudy and firstPatient set.
TEST(Database, InternalWalksLeaveTheCallersCursorsAlone)
{
    TRawFileMAPADatabase db;
    for (int i = 0; i < 3; ++i)
        db.closeStudy(newStudy(db, "Paciente"));
    StudyData row;
    PatientData patient;
    ASSERT_TRUE(db.firstStudy(row));
    ASSERT_TRUE(db.firstPatient(patient));
    TMAPAStudy* study = db.openStudy(3);
    db.saveStudy(study);
    db.closeStudy(study);
    db.closeStudy(newStudy(db, "Otro"));
    db.findPatient(3, patient);
    // Both cursors stood at the first rows, so the next rows are id 2 in each index, despite the
    // study and patient added meanwhile.
    ASSERT_TRUE(db.nextStudy(row));
    EXPECT_EQ(row.id, 2);
    ASSERT_TRUE(db.nextPatient(patient));
    EXPECT_EQ(patient.id, 2);
}

// A folder in the way of an index makes every rewrite of it fail, as a full disk would.
TEST(Database, FailedIndexRewriteRaisesAndChangesNothing)
{
    TRawFileMAPADatabase db;
    db.closeStudy(newStudy(db, "Uno"));
    // With PATIENTS replaced by a folder, every rewrite of the patient index fails.
    QFile::remove(dataFile("PATIENTS"));
    QDir().mkpath(dataFile("PATIENTS"));

    PatientData patient;
    // The failed addPatient throws EFCreateError and leaves only patient 1 in the index.
    EXPECT_THROW(db.addPatient(patient), EFCreateError);
    EXPECT_EQ(patientIds(db), std::vector<int>{1});
    // The save's study file is replaced with the index in one change: neither is.
    const QByteArray studyFile = readFileBytes(dataFile("00000001.mapa"));
    TMAPAStudy* study = db.openStudy(1);
    study->setProperty("patient/surname", "Otro");
    study->setProperty("conclusions", "Otras");
    // This save changes the study file, the patient row's surname and the study row's conclusions
    // together. With PATIENTS blocked, all three keep their old values.
    EXPECT_THROW(db.saveStudy(study), EFCreateError);
    ASSERT_TRUE(db.findPatient(1, patient));
    EXPECT_EQ(patient.surname, "Uno");
    EXPECT_EQ(studyRows(db)[0].conclusions, "Patr\xF3n dipper.\nSin hallazgos.");
    EXPECT_EQ(readFileBytes(dataFile("00000001.mapa")), studyFile);
    // The failed change must leave no .pending files, no CHANGE file and nothing in .zuvo-temp.
    for (const QString& left : QDir(dataFolderPath()).entryList({"*.pending", "CHANGE"}, QDir::Files))
        ADD_FAILURE() << left.toStdString();
    EXPECT_TRUE(QDir(dataFile(".zuvo-temp")).isEmpty());
    // With the folder gone, the same study object saves. This shows the failed save left it
    // usable, and its file now holds the new surname.
    QDir().rmdir(dataFile("PATIENTS"));
    db.saveStudy(study);
    db.closeStudy(study);
    PatientData inFile;
    readPatientFile(dataFile("00000001.mapa"), inFile);
    EXPECT_EQ(inFile.surname, "Otro");

    // STUDIES' bytes are kept so they can be put back once the folder that blocks the rewrite is
    // removed.
    const QByteArray studies = readFileBytes(dataFile("STUDIES"));
    QFile::remove(dataFile("STUDIES"));
    QDir().mkpath(dataFile("STUDIES"));
    EXPECT_THROW(db.deleteStudy(1), EFCreateError);
    EXPECT_EQ(studyIds(db), std::vector<int>{1});
    EXPECT_TRUE(exists("00000001.mapa")) << "nothing is deleted when the index cannot be rewritten";
    QDir().rmdir(dataFile("STUDIES"));
    writeFileBytes(dataFile("STUDIES"), studies);
    // With STUDIES restored, the delete removes both the row and the study file.
    db.deleteStudy(1);
    EXPECT_TRUE(studyIds(db).empty());
    EXPECT_FALSE(exists("00000001.mapa"));
}

// Rows that did not change are written back as they were read; they must read back the same.
TEST(Database, UnchangedRowsReadBackTheSameAfterARewrite)
{
    QDir().mkpath(dataFolderPath());
    // Row 4 has padded and escaped doctor text, an unknown element and a 4100-byte conclusions
    // text. Row 5 is empty.
    writeFileBytes(dataFile("STUDIES"),
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<studyTable version=\"1\">"
                   "<study id=\"4\"><patientId>9</patientId><doctorName> Dr. X &amp; &#233; </doctorName>"
                   "<foo>bar</foo><conclusions>" + QByteArray(4100, 'c') + "</conclusions></study>"
                   "<study id=\"5\"/></studyTable>");
    std::vector<StudyData> before;
    {
        TRawFileMAPADatabase db;
        before = studyRows(db);
        ASSERT_EQ(before.size(), 2u);
        EXPECT_EQ(before[0].doctorName, " Dr. X & \xE9 ");
        // The reader cuts the 4100 bytes to 3999. The unchanged row is written back from its
        // original bytes, so reading it again must cut it the same way.
        EXPECT_EQ(before[0].conclusions.size(), 3999u);
        StudyData data;
        PatientData patient;
        // Saving a new study makes STUDIES be rewritten while rows 4 and 5 stay unchanged.
        TMAPAStudy* study = db.createStudy(data, patient, nullptr);
        db.saveStudy(study);
        db.closeStudy(study);
    }
    TRawFileMAPADatabase db;
    std::vector<StudyData> after = studyRows(db);
    ASSERT_EQ(after.size(), 3u);
    // The new study's row comes last, and dropping it leaves the two rows to compare with the
    // first read.
    after.pop_back();
    EXPECT_TRUE(after == before);
}

// A row kept in its form as read must be written anew once it changes, also when its id appears twice.
TEST(Database, ChangedRowsAreWrittenAnewAfterStart)
{
    QDir().mkpath(dataFolderPath());
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    // Id 2 appears twice, and patient 1 holds an element the reader does not know.
    writeFileBytes(dataFile("PATIENTS"), decl + "<patientTable version=\"1\">"
                                                "<patient id=\"1\"><surname>Uno</surname><foo/></patient>"
                                                "<patient id=\"2\"><surname>Dos</surname></patient>"
                                                "<patient id=\"2\"><surname>Otro dos</surname></patient>"
                                                "<patient id=\"3\"><surname>Tres</surname></patient></patientTable>");
    {
        TRawFileMAPADatabase db;
        PatientData p;
        ASSERT_TRUE(db.findPatient(1, p));
        p.surname = "Cambiado";
        // Changing patient 1 must replace the form it was read in, or the old surname would come
        // back at the next start.
        db.updatePatient(p);
        p.id = 2;
        p.surname = "Nuevo dos";
        // Of the two rows with id 2, only the first is updated, and the second keeps Otro dos, as
        // the expected list shows.
        db.updatePatient(p);
        db.deletePatient(3);
    }
    TRawFileMAPADatabase db;
    std::vector<std::string> surnames;
    PatientData p;
    // A fresh start lists the rows in file order, showing what the rewrite wrote.
    for (bool more = db.firstPatient(p); more; more = db.nextPatient(p))
        surnames.push_back(std::to_string(p.id) + " " + p.surname);
    EXPECT_EQ(surnames, (std::vector<std::string>{"1 Cambiado", "2 Nuevo dos", "2 Otro dos"}));
}

// The index reader must give exactly what the program's DOM reader gives, or its error: the fast
// reader and the general one alike.
const std::vector<const char*> kFields = {"a", "b", "c"};

// The rows' fields in Latin-1, and in UTF-8 with the id last; or the error.
struct IndexOutcome {
    // Holds the EXmlParseError message, and stays empty when both reads succeed.
    std::string error;
    // Holds the fields of each row as readIndexFileRows gives them.
    std::vector<std::vector<std::string>> latin1;
    std::vector<std::vector<std::string>> utf8;
    // The full rows are kept for the id, the verbatim flag and the byte range that the checks use.
    std::vector<DataFileRow> rows;
    // Records whether readDataFileTables reported that the fast reader handled the document
    // itself.
    bool fast = false;
};

// Reads the same bytes with the index reader and with the table reader in UTF-8, both in the given
// mode. An error in either ends both, and only its message is kept.
IndexOutcome readIndexOutcome(const QByteArray& bytes, DataFileReading reading)
{
    IndexOutcome outcome;
    try {
        outcome.rows = readIndexFileRows(bytes, QStringLiteral("memory"), "study", kFields, reading);
        for (const DataFileRow& r : outcome.rows)
            outcome.latin1.push_back(r.fields);
        bool fastUtf8 = false;
        // The table reader gets one named table, study, with fields a, b and c and the attribute
        // id. The row callback stores the fields and then attribute 0, and the reset callback
        // drops any rows gathered before it.
        fastUtf8 = readDataFileTables(
            bytes, QStringLiteral("memory"), {{nullptr, "study", DataFileTable::Rows::Named, kFields, {"id"}}},
            DataFileTexts::Utf8,
            [&](size_t, DataFileRow& r) {
                outcome.utf8.push_back(r.fields);
                outcome.utf8.back().push_back(r.attributes[0]);
            },
            [&] { outcome.utf8.clear(); }, nullptr, reading);
        outcome.fast = fastUtf8;
    } catch (const EXmlParseError& e) {
        outcome.error = e.what();
    }
    return outcome;
}

// Answers whether the fast reader read it.
bool expectSameRowsAsTheDom(const QByteArray& bytes, const std::string& name)
{
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    // The bytes are read once with the fast reader allowed and once with only the general reader,
    // and both reads are checked against parseXml's DOM.
    const IndexOutcome read = readIndexOutcome(bytes, DataFileReading::Any);
    const IndexOutcome general = readIndexOutcome(bytes, DataFileReading::GeneralOnly);
    QDomDocument doc;
    std::string domError;
    try {
        doc = parseXml(bytes, QStringLiteral("memory"));
    } catch (const EXmlParseError& e) {
        domError = e.what();
    }
    for (const IndexOutcome* outcome : {&read, &general}) {
        const char* which = outcome == &read ? " (fast)" : " (general)";
        // Both readers must fail exactly when the DOM fails, with the same message. Rows are
        // compared only when none of them failed.
        EXPECT_EQ(outcome->error, domError) << name << which;
        if (!domError.empty() || !outcome->error.empty())
            continue;
        size_t row = 0;
        // The loop walks the root's direct study children in order. Rows are matched by position,
        // so a study nested deeper must not count as a row.
        for (QDomElement e = doc.documentElement().firstChildElement("study"); !e.isNull();
             e = e.nextSiblingElement("study"), ++row) {
            if (row >= outcome->rows.size() || row >= outcome->utf8.size()) {
                ADD_FAILURE() << "rows missing: " << name << which;
                break;
            }
            const DataFileRow& r = outcome->rows[row];
            EXPECT_EQ(r.hasId, e.hasAttribute("id")) << name << which;
            // The Latin-1 id is compared with toLatin1 of the DOM attribute, and the UTF-8 id with
            // the attribute's UTF-8 form.
            EXPECT_EQ(r.id, toLatin1(e.attribute("id"))) << name << which;
            EXPECT_EQ(outcome->utf8[row].back(), e.attribute("id").toStdString()) << name << which;
            for (size_t i = 0; i < kFields.size(); ++i) {
                // elementsByTagName searches every descendant, and the first match's text(), which
                // joins its nested texts, is what the field must equal. A missing field compares
                // with an empty text.
                const QDomNodeList found = e.elementsByTagName(kFields[i]);
                const QString text = found.isEmpty() ? QString() : found.item(0).toElement().text();
                EXPECT_EQ(r.fields[i], toLatin1(text)) << name << which << " " << kFields[i];
                EXPECT_EQ(outcome->utf8[row][i], text.toStdString()) << name << which << " " << kFields[i];
            }
            // A row written back as it stood reads back the same in the program's own file.
            if (r.verbatim) {
                // The row's byte range, from begin up to end, is wrapped in the declaration and a
                // root and read again. It must give one row with the same fields, because an
                // unchanged row is written back from exactly those bytes.
                const auto again = readIndexFileRows(decl + "<t>" + bytes.mid(r.begin, r.end - r.begin) + "</t>",
                                                     QStringLiteral("memory"), "study", kFields);
                EXPECT_EQ(again.size(), 1u) << name;
                if (again.size() == 1)
                    EXPECT_EQ(again[0].fields, r.fields) << name;
            }
        }
        // Equal counts catch rows the reader found that the DOM walk did not.
        EXPECT_EQ(row, outcome->rows.size()) << name << which;
    }
    // With GeneralOnly, the fast reader must never be reported as having read the document.
    EXPECT_FALSE(general.fast) << name;
    return read.fast;
}

// Which documents the fast index reader reads itself; every one is read as the DOM reads it.
TEST(Database, IndexReaderAgreesWithTheDom)
{
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    // A hand-made row with a thousand attributes (the index fuzz target's), one of them twice or not;
    // past the limit of the program's readers, which refuse the file.
    QByteArray manyAttributes;
    // The loop builds attributes x0 to x999, each with the value 1, and manyTwice adds a second
    // x9.
    for (int i = 0; i < 1000; ++i)
        manyAttributes += " x" + QByteArray::number(i) + "=\"1\"";
    const QByteArray manyTwice = manyAttributes + " x9=\"2\"";
    // These run up to x(kMaxXmlAttributes - 1), so together with id the row holds
    // kMaxXmlAttributes plus one attributes.
    QByteArray tooManyAttributes = manyAttributes;
    for (int i = 1000; i < kMaxXmlAttributes; ++i)
        tooManyAttributes += " x" + QByteArray::number(i) + "=\"1\"";
    // Nested deep inside a row: within the limit, and past it.
    const auto nested = [](int levels) { return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels); };
    // fast is what expectSameRowsAsTheDom must return for the case. false means the general reader
    // read it, or every reader refused it.
    const struct {
        const char* name;
        QByteArray bytes;
        bool fast;
    } cases[] = {
        {"as written", decl + "<t version=\"1\">\n  <study id=\"1\">\n    <a>Jos\xE9 &amp; &lt;x&gt; &#8364; &#xE9;&#13;\r\nz\rw</a>\n"
                       "    <b/>\n  </study>\n  <study id='2'><b>uno</b><b>dos</b><c> sp </c></study>\n</t>\n", true},
        {"no rows", decl + "<t version=\"1\"/>", true},
        {"other elements and text", decl + "<t>x<other a=\"1\">y</other><study id=\" 3\t\r\n\"><a>1</a>z</study></t>", true},
        {"row without id", decl + "<t><study><a>1</a></study></t>", true},
        {"blanks only", decl + "<t><study id=\"1\"><a>  </a></study></t>", true},
        {"comment", decl + "<t><!-- c --><study id=\"1\"/></t>", true},
        {"nested", decl + "<t><study id=\"1\"><x><a>1</a></x></study></t>", true},
        {"no declaration", "<t><study id=\"1\"/></t>", false},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t><study id=\"1\"/></t>", false},
        {"cut", decl + "<t><study id=\"1\"><a>1</a>", false},
        {"mismatched", decl + "<t><study id=\"1\"><a>1</b></study></t>", false},
        {"prefix of a name", decl + "<t><study id=\"1\"><ab>1</a></study></t>", false},
        {"twice the same attribute", decl + "<t><study id=\"1\" id=\"2\"/></t>", false},
        {"attributes run together", decl + "<t><study id=\"1\"x=\"2\"/></t>", false},
        {"a thousand attributes", decl + "<t><study id=\"1\"" + manyAttributes + "><a>1</a></study></t>", true},
        {"the same attribute among a thousand", decl + "<t><study id=\"1\"" + manyTwice + "/></t>", false},
        {"more attributes than the readers take", decl + "<t><study id=\"1\"" + tooManyAttributes + "/></t>", false},
        // Refused before the general reader's parser, which compares each attribute with all before it.
        {"tens of thousands of attributes, after a CDATA section", decl + "<t><![CDATA[x]]><study id=\"1\"" + tooManyAttributes
                                                                  + manyAttributes.repeated(60).replace(" x", " y") + "/></t>",
         false},
        {"nested 200 deep", decl + "<t><study id=\"1\">" + nested(200) + "</study></t>", true},
        {"nested deeper than the readers take", decl + "<t><study id=\"1\">" + nested(300) + "</study></t>", false},
        {"the same attribute among nine", decl + "<t><study x1='' x2='' x3='' x4='' x5='' x6='' x7='' x8='' x1=''/></t>",
         false},
        {"CDATA end in text", decl + "<t><study id=\"1\"><a>]]></a></study></t>", false},
        {"control character", decl + "<t><study id=\"1\"><a>\x01</a></study></t>", false},
        {"bad reference", decl + "<t><study id=\"1\"><a>&#0;&nbsp;</a></study></t>", false},
        {"after the root", decl + "<t/><t/>", false},
        {"less-than in attribute", decl + "<t><study id=\"<\"/></t>", false},
        // Long texts, read many bytes at a time: what stops a run must be found wherever it lies.
        {"long texts", decl + "<t><study id=\"007\"><a>abcdefghijklmnopqrst\xE9\xFFuvw\tx]y]z&amp;0123456789abcdef\n"
                              "0123456789abcdef</a><c>0123456789abcdef0123456789abcdef</c></study></t>", true},
        {"line ends in long texts, fields with attributes", decl + "<t><study id=\"1\">\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t<a>\n\t\t\t\t"
                              "\t\t\t\t\t\t\t\t\t\t\t\tx\r\ny\r</a><b x=\"1\">2</b><c\n/><a>3</a></study></t>", true},
        {"late control character", decl + "<t><study id=\"1\"><a>0123456789abcdef0123\x1F</a></study></t>", false},
        {"late CDATA end", decl + "<t><study id=\"1\"><a>0123456789abcdef012]]>4</a></study></t>", false},
        // Hand-edited shapes the program never writes: read all the same, as the DOM reads them, the
        // fast reader taking the comments, instructions and other declarations of a hand edit.
        {"edited declaration", "<?xml version='1.0' encoding='iso-8859-1' standalone='yes' ?>\n<!-- c -->\n<?pi x?>"
                               "<t><!-- c --><study id='1'><a>Jo<!-- c -->s\xE9 <?p?></a>\n\t<b> \t </b></study></t>"
                               "\n<!-- fin -->\n", true},
        {"other spellings of Latin-1", "<?xml version=\"1.0\" encoding=\"latin1\"?><t><study id=\"1\"><a>\xE9</a></study></t>", true},
        {"Unicode blanks", decl + "<t><study id=\"1\"><a>\xA0</a><b>&#x3000;&#32;\x85</b><c> <![CDATA[ ]]> </c></study></t>", false},
        {"CDATA", decl + "<t><study id=\"1\"><a>x<![CDATA[<&]]y\r\n]]>z</a></study></t>", false},
        {"fields at any depth", decl + "<t><study id=\"1\"><x><a>1<b>2</b>3</a><a>4</a></x><c><c>5</c>6</c></study>"
                                       "<other><study id=\"9\"/></other></t>", true},
        {"UTF-8 beyond Latin-1", "<?xml version='1.0' encoding='utf-8'?><t><study id='1'><a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</a>"
                                 "</study></t>", false},
        {"version 1.1", "<?xml version='1.1'?><t/>", false},
        {"standalone maybe", "<?xml version='1.0' standalone='maybe'?><t/>", false},
        {"standalone before encoding", "<?xml version='1.0' standalone='no' encoding='utf-8'?><t/>", false},
        {"declaration not first", " <?xml version='1.0'?><t/>", false},
        {"declaration inside", decl + "<t><?xml x?></t>", false},
        {"double hyphen in comment", decl + "<t><!-- a--b --></t>", false},
        {"comment ending in hyphen", decl + "<t/><!-- a--->", false},
        {"document type", decl + "<!DOCTYPE t [<!ENTITY e \"x\">]><t><study id=\"1\"><a>&e;</a></study></t>", false},
        {"two document types", decl + "<!DOCTYPE t><!DOCTYPE t [<!ENTITY e \"x\">]><t><study id=\"1\"><a>&e;</a></study></t>",
         false},
        {"document type after a comment and before another", decl + "<!-- c --><!DOCTYPE t>\n<!DOCTYPE u>\n<t/>", false},
        // An entity's elements, which only a parser sees, nest past the limit all the same.
        {"nested deeper through an entity", decl + "<!DOCTYPE t [<!ENTITY e \"" + nested(150) + "\">]><t><study id=\"1\">"
                                           + QByteArray("<a>").repeated(150) + "&e;" + QByteArray("</a>").repeated(150)
                                           + "</study></t>", false},
        {"byte-order mark", "\xEF\xBB\xBF<t><study id=\"1\"/></t>", false},
        {"another encoding", "<?xml version='1.0' encoding='windows-1252'?><t/>", false},
        {"Latin-1 bytes in UTF-8", "<t><study id=\"1\"><a>\xE9</a></study></t>", false},
        {"overlong UTF-8", "<t><study id=\"1\"><a>\xC0\x80</a></study></t>", false},
        {"UTF-8 non-character", "<t><study id=\"1\"><a>\xEF\xBF\xBE</a></study></t>", false},
        {"surrogate reference", decl + "<t><study id=\"1\"><a>&#xD800;</a></study></t>", false},
        {"text after the root", decl + "<t/>x", false},
        // A U+FEFF at the start of a text is a character like any other.
        {"U+FEFF at the start of texts", decl + "<t><study id=\"&#xFEFF;1\"><a>&#xFEFF;x</a><b>&#xFEFF;</b></study></t>", true},
        {"U+FEFF bytes at the start of texts", "<t><study id=\"\xEF\xBB\xBF" "1\"><a>\xEF\xBB\xBFx</a></study></t>", false},
    };
    // Every case runs all the DOM checks before its returned flag is compared.
    for (const auto& c : cases)
        EXPECT_EQ(expectSameRowsAsTheDom(c.bytes, c.name), c.fast) << c.name;
}

// Documents made at random from the pieces a hand-edited index may hold, some of them then damaged
// by one byte: the reader agrees with the DOM on every one, rows or error.
TEST(Database, IndexReaderAgreesWithTheDomOnRandomDocuments)
{
    // The fixed seed makes the 3000 documents the same on every run, so a failure can be
    // reproduced.
    std::mt19937 random(19);
    // Gives a value from 0 to n - 1, the generator's output modulo n.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const texts[] = {"x", " ", "\t\n", "\xA0", "\x85", "&#32;", "&#x3000;", "&amp;", "&#233;", "\xE9",
                                 "\r\n", "\r", "]", "<!-- c -->", "<?p d?>", "<![CDATA[ ]]>", "<![CDATA[<y>]]>"};
    const char* const names[] = {"a", "b", "c", "x", "study"};
    // Builds up to three pieces. Each is an element, a third of the time and only below depth 3,
    // or else a text piece, and a quarter of the elements are empty tags.
    std::function<QByteArray(int)> content = [&](int depth) {
        QByteArray bytes;
        for (int n = pick(4); n > 0; --n) {
            if (depth < 3 && pick(3) == 0) {
                const char* name = names[pick(5)];
                bytes += pick(4) == 0 ? QByteArray("<") + name + "/>"
                                      : QByteArray("<") + name + ">" + content(depth + 1) + "</" + name + ">";
            } else {
                bytes += texts[pick(static_cast<int>(std::size(texts)))];
            }
        }
        return bytes;
    };
    // The choices include no declaration and a UTF-8 one, so the raw Latin-1 bytes among the texts
    // sometimes make a document that every reader must refuse.
    const char* const declarations[] = {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<?xml version='1.0' encoding='latin1'?>",
                                        "<?xml version='1.0'?>", "", "<?xml version='1.0' encoding='utf-8' standalone='no'?>"};
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes = QByteArray(declarations[pick(5)]) + "\n<t>";
        for (int row = pick(4); row > 0; --row)
            bytes += "<study id='" + QByteArray::number(pick(9)) + "'>" + content(0) + "</study>" + content(2);
        bytes += "</t>\n";
        // A quarter of the documents lose one byte, or gain one of five bytes, at a random place.
        if (pick(4) == 0 && !bytes.isEmpty()) {
            const qsizetype at = pick(static_cast<int>(bytes.size()));
            if (pick(2) == 0)
                bytes.remove(at, 1);
            else
                bytes.insert(at, "<&]\x01-"[pick(5)]);
        }
        expectSameRowsAsTheDom(bytes, bytes.toStdString());
        // The run stops at the first failure, whose document bytes already appear in the messages
        // as its name.
        if (HasFailure())
            return;
    }
}

// A second damaged load must not overwrite the first copy. It goes under a numbered name instead.
TEST(Database, EachDamagedLoadOfAnIndexKeepsItsOwnCopy)
{
    { TRawFileMAPADatabase db; }
    // The first body is cut inside a tag, and the second has an id that is not a number.
    const QByteArray first = "<studyTable><study id=\"1\"";
    const QByteArray second = "<studyTable><study id=\"x\"/></studyTable>";
    for (const QByteArray& damaged : {first, second}) {
        writeFileBytes(dataFile("STUDIES"), damaged);
        TRawFileMAPADatabase db;
        // The new study is the first use, which sets the damaged index aside before rewriting it.
        db.closeStudy(newStudy(db, "Uno"));
    }
    EXPECT_EQ(readFileBytes(dataFile("STUDIES.damaged")), first);
    EXPECT_EQ(readFileBytes(dataFile("STUDIES.damaged.1")), second);
}

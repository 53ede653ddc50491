#include "core/AuxTables.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

using zuvo::test::makeTempFolder;
using zuvo::test::readFileBytes;
using zuvo::test::writeFileBytes;

namespace {

std::vector<QStringList> allLists(AuxTables& tables)
{
    return {*tables.getPlansTable(),     *tables.getDoctorsTable(),    *tables.getRefersTable(),
            *tables.getTreatmentTable(), *tables.getMedicationTable(), *tables.getCommentsTable()};
}

} // namespace

TEST(AuxTables, MissingFileGivesEmptyListsAndIsNotCreated)
{
    const QString folder = makeTempFolder(QStringLiteral("datos"));
    AuxTables tables(folder);
    tables.loadAuxTables();
    for (const QStringList& list : allLists(tables))
        EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(QFile::exists(tables.fileName()));
}

TEST(AuxTables, RoundTripKeepsEveryListInOrder)
{
    const QString folder = makeTempFolder(QStringLiteral("datos"));
    AuxTables tables(folder);
    tables.loadAuxTables();
    *tables.getPlansTable() = {QStringLiteral("OSDE"), QStringLiteral("OSDE"), QString()};
    *tables.getDoctorsTable() = {QStringLiteral("Dra. Núñez")};
    *tables.getRefersTable() = {QStringLiteral("Dr. Łukasz"), QStringLiteral("B")};
    *tables.getTreatmentTable() = {QStringLiteral("Hipertensión")};
    *tables.getMedicationTable() = {QStringLiteral("Enalapril 10 mg & <otro>")};
    *tables.getCommentsTable() = {QStringLiteral("Línea 1\nLínea 2 €")};
    tables.saveAuxTables();

    EXPECT_EQ(readFileBytes(tables.fileName()),
              QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                         "<AuxiliarTables version=\"1\">\n"
                         "  <PlansTable>\n    <Plan>OSDE</Plan>\n    <Plan>OSDE</Plan>\n    <Plan/>\n  </PlansTable>\n"
                         "  <DoctorsTable>\n    <Doctors>Dra. N\xFA\xF1" "ez</Doctors>\n  </DoctorsTable>\n"
                         "  <RefersTable>\n    <Refers>Dr. &#321;ukasz</Refers>\n    <Refers>B</Refers>\n  </RefersTable>\n"
                         "  <TreatmentTable>\n    <Treatment>Hipertensi\xF3n</Treatment>\n  </TreatmentTable>\n"
                         "  <MedicationTable>\n    <Medication>Enalapril 10 mg &amp; &lt;otro&gt;</Medication>\n"
                         "  </MedicationTable>\n"
                         "  <CommentsTable>\n    <Comment>L\xEDnea 1\nL\xEDnea 2 &#8364;</Comment>\n  </CommentsTable>\n"
                         "</AuxiliarTables>\n"));

    AuxTables reloaded(folder);
    reloaded.loadAuxTables();
    EXPECT_EQ(allLists(reloaded), allLists(tables));
}

TEST(AuxTables, PlansTakeOnlyPlanItemsOtherListsTakeAnyItem)
{
    const QString folder = makeTempFolder(QStringLiteral("datos"));
    writeFileBytes(folder + QStringLiteral("/AUXTABLES"),
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                   "<AuxiliarTables version=\"1\">\n"
                   "  <PlansTable><Plan>P1</Plan><Plans>no</Plans><plan>no</plan></PlansTable>\n"
                   "  <DoctorsTable><Medico>D1</Medico><Doctors>D2</Doctors></DoctorsTable>\n"
                   "  <CommentsTable><Nota>C1</Nota></CommentsTable>\n"
                   "  <Unknown><Plan>no</Plan></Unknown>\n"
                   "  <DoctorsTable><Doctors>D3</Doctors></DoctorsTable>\n"
                   "  <PlansTable><Plan>P2</Plan></PlansTable>\n"
                   "</AuxiliarTables>\n");
    AuxTables tables(folder);
    tables.loadAuxTables();
    EXPECT_EQ(*tables.getPlansTable(), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    EXPECT_EQ(*tables.getDoctorsTable(),
              (QStringList{QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3")}));
    EXPECT_EQ(*tables.getCommentsTable(), QStringList{QStringLiteral("C1")});
    EXPECT_TRUE(tables.getRefersTable()->isEmpty());
}

TEST(AuxTables, DamagedFileLoadsEmptyAndIsKeptBeforeTheFirstSave)
{
    const QString folder = makeTempFolder(QStringLiteral("datos"));
    const QString path = folder + QStringLiteral("/AUXTABLES");
    const QByteArray damaged = "<AuxiliarTables><PlansTable><Plan>A</Plan></PlansTable>\xFF<";
    writeFileBytes(path, damaged);

    AuxTables tables(folder);
    EXPECT_NO_THROW(tables.loadAuxTables());
    for (const QStringList& list : allLists(tables))
        EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(readFileBytes(path), damaged);

    tables.getCommentsTable()->append(QStringLiteral("nuevo"));
    tables.saveAuxTables();
    tables.saveAuxTables();
    EXPECT_EQ(readFileBytes(path + QStringLiteral(".damaged")), damaged);
    AuxTables reloaded(folder);
    reloaded.loadAuxTables();
    EXPECT_EQ(*reloaded.getCommentsTable(), QStringList{QStringLiteral("nuevo")});
}

/*
 * Tests the studies dialogs as a user drives them: the open-study list, the study organizer with
 * deletion and zip archives, folder import, the language choice, and the patient list with its
 * patient dialog. Each fixture makes a TestDatabase in the test's data folder, points the global
 * MAPADatabase at it before any dialog is built, and loads the Spanish catalogue, so expected
 * texts are Spanish. ScriptedMessages and ScriptedChoosers answer message boxes and file or folder
 * choosers from queued answers and record what was shown. A modal dialog is driven by queuing a
 * script with whenShown just before the click that opens it. The script then runs inside that
 * dialog's own event loop.
 */
#include "app/studies/fImport.h"
#include "app/studies/fLanguageConfig.h"
#include "app/studies/fOpenStudy.h"
#include "app/studies/fPatientData.h"
#include "app/studies/fPatientList.h"
#include "app/studies/fStudyOrganizer.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "core/RawFileSignal.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/Zip.h"
#include "platform/ui/WindowSettings.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using zuvo::test::makeTempFolder;
using zuvo::test::ScriptedChoosers;
using zuvo::test::ScriptedMessages;
using zuvo::test::writeFileBytes;
using StudyData = TMAPADatabase::StudyData;
using PatientData = TMAPADatabase::PatientData;

namespace {

// "dd/mm/yyyy hh:nn" as written with the user's separators.
QString shownDate(const char* text)
{
    // Only the separators change, never the field order. For example, with '-' and '.' as the
    // user's separators, "02/05/2024 18:00" becomes "02-05-2024 18.00". The en_US test checks the
    // order itself.
    return QString::fromLatin1(text).replace(QLatin1Char('/'), DateSeparator()).replace(QLatin1Char(':'), TimeSeparator());
}

// A column of a list, top to bottom.
QStringList column(const QTreeWidget* list, int index)
{
    // Reads the text in column index of each top-level item in the list's current order. An empty
    // list gives an empty QStringList, so comparisons against expected columns also cover the row
    // count.
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->text(index));
    return out;
}

void selectRows(QTreeWidget* list, const QStringList& captions)
{
    // Clearing first makes the selection exactly the given captions. Captions are matched against
    // column 0, which is the id in study and patient lists and the file name in the import list. A
    // caption that matches no row selects nothing, and a caption that matches several rows selects
    // them all.
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (captions.contains(list->topLevelItem(i)->text(0)))
            list->topLevelItem(i)->setSelected(true);
}

void clickHeader(TReportListView* list, int index)
{
    // Emits the list's columnClicked signal directly, so its sort handling runs as for a header
    // click, with no mouse event and no header geometry needed.
    emit list->columnClicked(index);
}

void pressKey(QWidget* widget, Qt::Key key)
{
    // Only a press is sent, and no release. sendEvent delivers it synchronously to the given
    // widget whether or not that widget has focus. The tests use it for Down in the search edit
    // and Escape in the organizer.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The data-folder database with a way to make a folder import fail.
class TestDatabase : public TRawFileMAPADatabase {
public:
    void importStudyFiles(const QString& pattern) override
    {
        // When a test has set failImport, it runs first with the same pattern and may throw, which
        // stops the import before the base class touches any file. An empty std::function tests
        // false, so the base import runs as usual.
        if (failImport)
            failImport(pattern);
        TRawFileMAPADatabase::importStudyFiles(pattern);
    }
    // Empty by default. A test sets it to a lambda that throws for chosen patterns, such as a path
    // ending in "/solo.*", and sets it back to nullptr to stop the failures.
    std::function<void(const QString&)> failImport;
};

// A fresh database in the test's data folder, as the program's one, with the Spanish texts.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The catalogues are loaded and Spanish is chosen before any dialog is made, because the
        // expected captions and box texts are the Spanish ones.
        zuvo::i18n::initialize(zuvo::test::localeDir());
        zuvo::i18n::useLanguage("es");
        db = std::make_unique<TestDatabase>();
        // Dialogs reach the database through this global, so it must point at db before any dialog
        // in a test is constructed.
        MAPADatabase = db.get();
    }
    void TearDown() override
    {
        // The global is cleared here, and db, a member, is destroyed after TearDown returns, so
        // the global never points at a destroyed database.
        MAPADatabase = nullptr;
    }

    // A study made as the new-study command makes it, its patient with it, saved with the given
    // status (0 leaves it new).
    int addStudy(const char* name, const char* surname, const char* studyDateTime, int status = 1)
    {
        PatientData patient;
        patient.name = name;
        patient.surname = surname;
        // The signal holds a single reading on 2 May 2024 at 10:00. The measured and acquired
        // pressures and heart rate are given the same values.
        auto* signal = new TRawFileSignal<signed char>();
        TSignal::dataStruct d;
        d.id = 1;
        d.PS = d.PS_ADQ = 121;
        d.PD = d.PD_ADQ = 79;
        d.FC = d.FC_ADQ = 70;
        d.time = EncodeDate(2024, 5, 2) + EncodeTime(10, 0, 0, 0);
        // The derived fields are computed only after PS, PD, FC and time are set, because they are
        // computed from these values.
        d.computeDerived();
        signal->data.push_back(d);
        StudyData data;
        data.studyDateTime = studyDateTime;
        data.recordingDateTime = "20140307093000";
        data.sleepTime = "23:00";
        data.wakeupTime = "07:00";
        // createStudy gives the study its id. The id is read while the study is still open, before
        // closeStudy.
        TMAPAStudy* study = db->createStudy(data, patient, signal);
        const int id = study->getId();
        // The status is set, then saved, then the study is closed. The close matters because a
        // study left open counts as open in a window, and the open-study dialog refuses it while
        // the organizer refuses to delete it.
        study->setStatus(status);
        db->saveStudy(study);
        db->closeStudy(study);
        return id;
    }

    std::vector<int> indexedStudies()
    {
        std::vector<int> ids;
        StudyData row;
        // Walks the study index from firstStudy until nextStudy returns false and returns the ids
        // in index order. If firstStudy returns false, the result is empty.
        for (bool more = db->firstStudy(row); more; more = db->nextStudy(row))
            ids.push_back(row.id);
        return ids;
    }

    std::unique_ptr<TestDatabase> db;
    ScriptedMessages boxes;
    ScriptedChoosers choosers;
};

// Runs script once the modal dialog that is about to open shows.
void whenShown(QDialog* dialog, std::function<void()> script)
{
    // A zero-delay single shot fires as soon as the event loop runs, which happens inside the
    // modal loop that the next click starts. With the dialog as context object, the callback is
    // dropped if the dialog is destroyed first. The visibility check confirms that the script ran
    // while the dialog was on screen.
    QTimer::singleShot(0, dialog, [dialog, script = std::move(script)] {
        EXPECT_TRUE(dialog->isVisible());
        script();
    });
}

// ---- Open study and organizer ---------------------------------------------------------------------

class StudyLists : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The four studies get consecutive ids in this order. fresh keeps status 0, so the
        // open-study list leaves it out. garcia has a lowercase surname to test case-insensitive
        // sorting. zapata and blanco fall on the same day, 2 May, and garcia on 3 May.
        zapata = addStudy("Ana", "Zapata", "20240502100000", 1);
        fresh = addStudy("Nuevo", "Sinestado", "20240502110000", 0);
        garcia = addStudy("Luis", "garcia", "20240503090000", 2);
        blanco = addStudy("Marga", "Blanco", "20240502180000", 1);
    }
    int zapata = 0, fresh = 0, garcia = 0, blanco = 0;
};

TEST_F(StudyLists, OpenStudyListsAcquiredAndProcessedStudiesHighestIdFirst)
{
    TFormOpenStudy dialog;
    dialog.show();
    // The expected order is the highest id first: blanco was added last, then garcia, then zapata.
    // fresh is left out because of its status.
    const QTreeWidget* list = dialog.listStudies;
    EXPECT_EQ(column(list, 0), (QStringList{QString::number(blanco), QString::number(garcia), QString::number(zapata)}))
        << "the new study is not listed";
    EXPECT_EQ(column(list, 1), (QStringList{"Blanco", "garcia", "Zapata"}));
    EXPECT_EQ(column(list, 2), (QStringList{"Marga", "Luis", "Ana"}));
    EXPECT_EQ(column(list, 3), (QStringList{shownDate("02/05/2024 18:00"), shownDate("03/05/2024 09:00"),
                                            shownDate("02/05/2024 10:00")}));
    EXPECT_EQ(column(list, 4), (QStringList{"Adquirido", "Procesado", "Adquirido"}));
    // The status column is filled but hidden here. The organizer test checks that the same column
    // is visible there.
    EXPECT_TRUE(list->isColumnHidden(4));
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Estudio N°"));
    EXPECT_FALSE(dialog.ActionOK->isEnabled()) << "nothing selected";
    EXPECT_FALSE(dialog.btOK->isEnabled());
}

// One bad row of STUDIES: the list still shows every study, rebuilt from the study files, and a
// warning over it says what happened and where the damaged file was kept.
TEST_F(StudyLists, AnUnreadableIndexIsRebuiltAndTheListSaysSo)
{
    const QString studies = db->rootPath() + "/STUDIES";
    // The global is cleared before the database is destroyed, so that the file can be edited with
    // nothing referring to the old database.
    MAPADatabase = nullptr;
    db.reset();
    const QByteArray bytes = zuvo::test::readFileBytes(studies);
    ASSERT_TRUE(bytes.contains("</studyTable>"));
    // Adds one entry inside the table whose id, 99,999,999,999, does not fit in a 32-bit int.
    zuvo::test::writeFileBytes(studies, QByteArray(bytes).replace("</studyTable>", "<study id=\"99999999999\"/></studyTable>"));
    // A new database reads the altered index when it is constructed, so the dialog shown next sees
    // the rebuilt list.
    db = std::make_unique<TestDatabase>();
    MAPADatabase = db.get();

    TFormOpenStudy dialog;
    dialog.show();
    EXPECT_EQ(column(dialog.listStudies, 0),
              (QStringList{QString::number(blanco), QString::number(garcia), QString::number(zapata)}));
    EXPECT_EQ(column(dialog.listStudies, 1), (QStringList{"Blanco", "garcia", "Zapata"}));
    // Exactly one warning is expected. Its text must name the path where the damaged index was
    // kept, which is the index path plus ".damaged", and the offending id.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, zuvo::ui::MessageKind::Warning);
    EXPECT_TRUE(boxes.shown()[0].text.contains(studies + ".damaged")) << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(boxes.shown()[0].text.contains("99999999999")) << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(QFile::exists(studies + ".damaged"));

    boxes.clear();
    // Refilling the list a second time must not warn again, because the damage was reported once.
    dialog.btRestoreClick();
    EXPECT_TRUE(boxes.shown().isEmpty()) << "told once";
    EXPECT_EQ(column(dialog.listStudies, 1), (QStringList{"Blanco", "garcia", "Zapata"}));
}

TEST_F(StudyLists, StudyDatesFollowTheUsersDateOrder)
{
    // 2 May 2024 under en_US reads month first, as in the measurement table and the report.
    if (!zuvo::test::inLocaleChild("en_US.UTF-8"))
        return;
    TFormOpenStudy dialog;
    dialog.show();
    // Under en_US the month comes first, with no leading zeros in the date, so 2 May reads
    // "5/2/2024".
    EXPECT_EQ(column(dialog.listStudies, 3), (QStringList{"5/2/2024 18:00", "5/3/2024 09:00", "5/2/2024 10:00"}));
}

TEST_F(StudyLists, HeaderClicksSortAndFlipTheirColumn)
{
    // Ids 5 to 10, so that numbers and texts would sort apart.
    for (int i = 0; i < 6; ++i)
        addStudy("Otro", "Paz", "20240601100000");
    TFormOpenStudy dialog;
    dialog.show();
    const auto ids = [&] { return column(dialog.listStudies, 0); };
    // The fixture used ids 1 to 4, so the new studies get 5 to 10. A numeric descending sort puts
    // "10" first, while a text sort would place "10" between "1" and "5".
    const QStringList highestFirst{"10", "9", "8", "7", "6", "5", QString::number(blanco), QString::number(garcia),
                                   QString::number(zapata)};
    EXPECT_EQ(ids(), highestFirst);

    // The first click on a column keeps the order the list came in. The second click on the same
    // column flips it, so the lowest id, zapata, comes first and 10 comes last.
    clickHeader(dialog.listStudies, 0);
    EXPECT_EQ(ids(), highestFirst) << "the first click sorts as the list came";
    clickHeader(dialog.listStudies, 0);
    EXPECT_EQ(ids().first(), QString::number(zapata));
    EXPECT_EQ(ids().last(), QStringLiteral("10"));

    clickHeader(dialog.listStudies, 1);
    // Case-insensitive ascending order puts garcia between Blanco and the six rows of Paz.
    EXPECT_EQ(column(dialog.listStudies, 1).mid(0, 3), (QStringList{"Blanco", "garcia", "Paz"})) << "A to Z in any case";
    clickHeader(dialog.listStudies, 1);
    EXPECT_EQ(column(dialog.listStudies, 1).first(), QStringLiteral("Zapata"));

    // Dates by whole days: the two studies of 2 May come first, in either order.
    clickHeader(dialog.listStudies, 3);
    const QStringList byDate = ids();
    EXPECT_EQ(QSet<QString>(byDate.begin(), byDate.begin() + 2),
              (QSet<QString>{QString::number(zapata), QString::number(blanco)}));
    EXPECT_EQ(byDate[2], QString::number(garcia));
    clickHeader(dialog.listStudies, 3);
    // After the flip, the six June studies come first, at indices 0 to 5, and garcia follows at
    // index 6.
    EXPECT_EQ(ids()[6], QString::number(garcia));

    // The next show sorts by the column of the last use, then starts again from the id column.
    dialog.hide();
    dialog.show();
    // On the new show, garcia is third again, which matches the ascending date order of the first
    // click on column 3. The stored sort column is back at 0 afterwards.
    EXPECT_EQ(ids()[2], QString::number(garcia));
    EXPECT_EQ(dialog.sortColumn, 0);
}

TEST_F(StudyLists, SearchFiltersByNameOrSurnameAndOkTakesTheSingleRow)
{
    addStudy("Gardenia", "Ruiz", "20240510100000");
    TFormOpenStudy dialog;
    dialog.show();
    // The filter is trimmed and case-insensitive. It matches Gardenia by name and garcia by
    // surname.
    dialog.edSearchFilter->setText(QStringLiteral("  GAR "));
    EXPECT_EQ(column(dialog.listStudies, 1), (QStringList{"Ruiz", "garcia"})) << "surname or name, A to Z in any case";
    EXPECT_FALSE(dialog.ActionOK->isEnabled());

    dialog.edSearchFilter->setText(QStringLiteral("ZAP"));
    ASSERT_EQ(dialog.listStudies->topLevelItemCount(), 1);
    // When the filter leaves a single row, that row is selected, so OK can accept it at once.
    EXPECT_TRUE(dialog.listStudies->topLevelItem(0)->isSelected()) << "a single row left is selected";
    ASSERT_TRUE(dialog.btOK->isEnabled());
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selectedStudyId, zapata);

    // Clearing the search brings back all four listed studies, with no selection.
    dialog.btClearSearch->click();
    EXPECT_EQ(dialog.edSearchFilter->text(), QString());
    EXPECT_EQ(dialog.listStudies->topLevelItemCount(), 4);
    EXPECT_TRUE(dialog.listStudies->selectedItems().isEmpty());

    // Down in the search edit moves to the list's first row.
    pressKey(dialog.edSearchFilter, Qt::Key_Down);
    ASSERT_EQ(dialog.listStudies->selectedItems().size(), 1);
    EXPECT_EQ(dialog.listStudies->selectedItems()[0], dialog.listStudies->topLevelItem(0));
}

// Typed from the keyboard: in the open-study dialog Tab goes from the search box to the list, where the
// first Down chooses the first row, the next Down the second, and Enter opens it; in the organizer,
// which opens on its list, the first Down chooses the first row too.
TEST_F(StudyLists, TabThenDownChoosesTheFirstRowAndEnterOpensTheChosenOne)
{
    TFormOpenStudy dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(QApplication::focusWidget(), dialog.edSearchFilter);
    // One Tab: "Ver todos", beside the search box, comes after the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog.listStudies);
    EXPECT_FALSE(dialog.btOK->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // In highest-id-first order the rows are blanco, garcia, zapata. The first Down selects blanco
    // and enables OK. The second Down selects garcia, and Return accepts it.
    EXPECT_EQ(dialog.listStudies->selectedRow(), dialog.listStudies->topLevelItem(0));
    EXPECT_TRUE(dialog.btOK->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(dialog.listStudies->selectedRow(), dialog.listStudies->topLevelItem(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selectedStudyId, garcia);

    TFormStudyOrganizer organizer;
    organizer.show();
    QApplication::setActiveWindow(&organizer);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&organizer));
    // The organizer gives focus to its list when it opens, and one Down selects exactly the first
    // row.
    ASSERT_EQ(QApplication::focusWidget(), organizer.listStudies);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(organizer.listStudies->selectedRows(), QList<QTreeWidgetItem*>{organizer.listStudies->topLevelItem(0)});
    organizer.hide();
}

// A keystroke filters the rows read when the list was filled: it lists what a refill from the
// database would, in the same order, whatever sort came before (rows of the same day or the same
// name included).
TEST_F(StudyLists, SearchListsWhatARefillWouldInTheSameOrder)
{
    // The added studies create ties: a second Zapata, two more Blancos, and a second study at
    // 10:00 on 2 May. Rows with equal sort keys must keep the same relative order after filtering
    // as after a refill.
    addStudy("Ana", "Zapata", "20240502070000");
    addStudy("Luisa", "Blanco", "20240503120000");
    addStudy("Gara", "Blanco", "20240502100000");
    TFormOpenStudy dialog;
    dialog.show();
    // Each pair holds one or two header clicks, and -1 means no click. The sort state carries over
    // from pair to pair, so both directions of columns 0, 1 and 3 are reached, along with single
    // clicks on 2 and 4.
    const int clicks[][2] = {{0, 0}, {0, -1}, {1, -1}, {1, 1}, {3, -1}, {3, 3}, {2, -1}, {4, -1}};
    for (const auto& sort : clicks) {
        for (const int c : sort)
            if (c >= 0)
                clickHeader(dialog.listStudies, c);
        // The filters cover a common letter, a mixed-case surname, whitespace only, no match, and
        // empty. Each keystroke result is compared with fillStudyList called on the same text.
        for (const char* filter : {"a", "BLAN", " ", "zz", ""}) {
            dialog.edSearchFilter->setText(QString::fromLatin1(filter));
            const QStringList typed = column(dialog.listStudies, 0);
            dialog.fillStudyList(dialog.edSearchFilter->text());
            EXPECT_EQ(typed, column(dialog.listStudies, 0)) << "sorted by " << sort[0] << ", filter '" << filter << "'";
        }
    }
}

TEST_F(StudyLists, AStudyOpenInAWindowCannotBeChosen)
{
    // garcia stays open in a window for the whole test and is closed at the end.
    TMAPAStudy* open = db->openStudy(garcia);
    ASSERT_NE(open, nullptr);
    TFormOpenStudy dialog;
    // The result is set to Rejected before the dialog opens, so the later check can only pass if
    // choosing garcia did not accept the dialog.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    selectRows(dialog.listStudies, {QString::number(garcia)});
    dialog.btOK->click();
    EXPECT_EQ(boxes.texts(), QStringList{"El estudio seleccionado ya se encuentra abierto en edición"});
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    db->closeStudy(open);
}

TEST_F(StudyLists, DeletingAsksFirstAndRefusesOpenStudies)
{
    TFormOpenStudy openDialog;
    openDialog.show();
    TFormStudyOrganizer organizer;
    // With openStudy set, deletions in the organizer also refresh the open-study dialog's list.
    // The test checks this at the end.
    organizer.openStudy = &openDialog;
    organizer.show();
    EXPECT_FALSE(organizer.ActionDelete->isEnabled());
    EXPECT_FALSE(organizer.listStudies->isColumnHidden(4));

    TMAPAStudy* open = db->openStudy(garcia);
    selectRows(organizer.listStudies, {QString::number(zapata), QString::number(garcia)});
    // Because garcia is open, the whole deletion is refused. zapata is kept as well, and the index
    // still holds all four studies.
    ASSERT_TRUE(organizer.btDelete->isEnabled());
    organizer.btDelete->click();
    EXPECT_EQ(boxes.texts(), QStringList{"El estudio seleccionado se encuentra abierto en edición.\n"
                                         "Antes de eliminarlo debe cerrar la ventana correspondiente."});
    EXPECT_EQ(indexedStudies().size(), 4u) << "nothing deleted";
    db->closeStudy(open);

    boxes.clear();
    // The answer is queued before the click. Answering No keeps every study, and the check on
    // defaultButton shows that No is also the default answer of the question.
    boxes.answer(zuvo::ui::Answer::No);
    selectRows(organizer.listStudies, {QString::number(zapata), QString::number(garcia)});
    organizer.btDelete->click();
    EXPECT_EQ(boxes.texts(), QStringList{"ATENCIÓN: se eliminarán las señales y todos los archivos\n"
                                         "asociados al estudio seleccionado. ¿Desea eliminar este estudio?"});
    EXPECT_EQ(boxes.shown()[0].defaultButton, zuvo::ui::Answer::No);
    EXPECT_EQ(indexedStudies().size(), 4u);

    boxes.answer(zuvo::ui::Answer::Yes);
    // The two rows are selected again before each delete click, so every attempt starts from the
    // same selection.
    selectRows(organizer.listStudies, {QString::number(zapata), QString::number(garcia)});
    organizer.btDelete->click();
    EXPECT_FALSE(QFile::exists(db->studyFilePath(zapata, "mapa")));
    EXPECT_FALSE(QFile::exists(db->studyFilePath(garcia, "mapa")));
    EXPECT_TRUE(QFile::exists(db->studyFilePath(blanco, "mapa")));
    // fresh is not in either list because of its status, so blanco alone remains after the
    // deletion.
    EXPECT_EQ(column(organizer.listStudies, 0), QStringList{QString::number(blanco)});
    EXPECT_EQ(column(openDialog.listStudies, 0), QStringList{QString::number(blanco)}) << "the open-study list too";
}

// A deletion in the organizer rebuilds the indexes through an open-study dialog that never showed,
// and the list it fills then is the one it shows.
TEST_F(StudyLists, DeletingRestoresThroughAnOpenStudyDialogNeverShown)
{
    TFormOpenStudy openDialog;
    TFormStudyOrganizer organizer;
    organizer.openStudy = &openDialog;
    organizer.show();

    // An index entry whose study file is gone: the rebuild drops it.
    ASSERT_TRUE(QFile::remove(db->studyFilePath(blanco, "mapa")));
    boxes.answer(zuvo::ui::Answer::Yes);
    selectRows(organizer.listStudies, {QString::number(zapata)});
    organizer.btDelete->click();
    EXPECT_EQ(indexedStudies(), std::vector<int>({fresh, garcia}));
    // The dialog was never shown, yet its list already exists, because the organizer's deletion
    // filled it through openDialog.
    ASSERT_NE(openDialog.listStudies, nullptr);
    EXPECT_EQ(column(openDialog.listStudies, 0), QStringList{QString::number(garcia)});
    EXPECT_EQ(column(organizer.listStudies, 0), QStringList{QString::number(garcia)});

    openDialog.show();
    EXPECT_EQ(column(openDialog.listStudies, 0), QStringList{QString::number(garcia)});
    // Showing the dialog afterwards does not create a second list view. It keeps the one made for
    // the rebuild.
    EXPECT_EQ(openDialog.findChildren<TReportListView*>().size(), 1) << "made once";
}

TEST_F(StudyLists, ArchiveSavedAndLoadedThroughTheOrganizer)
{
    TFormStudyOrganizer organizer;
    organizer.show();
    const QString archive = makeTempFolder("out") + QStringLiteral("/estudios.zip");

    selectRows(organizer.listStudies, {QString::number(zapata), QString::number(blanco)});
    choosers.answerFile(archive);
    organizer.btArchiveSave->click();
    ASSERT_EQ(choosers.calls().size(), 1);
    // The proposed name lists the patients in list order, highest id first, so blanco comes before
    // zapata.
    EXPECT_EQ(choosers.calls()[0].proposed, QStringLiteral("Archivo ZUVO_[Marga Blanco]_[Ana Zapata].zip"));
    EXPECT_EQ(choosers.calls()[0].filter, QStringLiteral("Estudios archivados (*.zip)|*.zip"));
    EXPECT_EQ(boxes.texts(), QStringList{"El estudio se guardó en el archivo " + archive});
    EXPECT_TRUE(QFile::exists(archive));
    // The last selected row in list order is zapata, and after saving the selection is cleared.
    EXPECT_EQ(organizer.lastArchivedId, zapata) << "the last selected row";
    EXPECT_TRUE(organizer.listStudies->selectedItems().isEmpty());

    boxes.clear();
    choosers.answerFile(archive);
    organizer.btArchiveLoad->click();
    // The loaded copy gets a new id at the end of the index. That makes five listed rows, with
    // Blanco appearing twice.
    const int last = indexedStudies().back();
    EXPECT_EQ(boxes.texts(), QStringList{"Estudio recuperado con el número " + QString::number(last)});
    EXPECT_EQ(organizer.listStudies->topLevelItemCount(), 5);
    EXPECT_EQ(column(organizer.listStudies, 1).count("Blanco"), 2);

    // A file that is no archive: reported, the list still there.
    boxes.clear();
    const QString bad = makeTempFolder("bad") + QStringLiteral("/roto.zip");
    writeFileBytes(bad, "no es un zip");
    choosers.answerFile(bad);
    organizer.btArchiveLoad->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, zuvo::ui::MessageKind::Error);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Error al cargar estudio de archivo: ")) << boxes.texts()[0].toStdString();
    EXPECT_EQ(organizer.listStudies->topLevelItemCount(), 5);

    // An archive whose list names an invalid id after sound ones: refused whole with the reason, and
    // a second try brings in nothing either.
    const QString invalid = makeTempFolder("invalid") + QStringLiteral("/lista.zip");
    {
        // A hand-made archive holds two real study files and a list comment whose third entry is
        // "x". The whole archive is refused with that reason, and a second attempt changes
        // nothing.
        ZipWriter writer(invalid);
        for (const int id : {zapata, blanco})
            writer.addFile(QFileInfo(db->studyFilePath(id, "mapa")).fileName(), db->studyFilePath(id, "mapa"));
        writer.setComment("[mapaArchive]\nStudyID=" + QByteArray::number(zapata) + "\n\nStudyID="
                          + QByteArray::number(blanco) + "\n\nStudyID=x\n\n");
        writer.commit();
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        boxes.clear();
        choosers.answerFile(invalid);
        organizer.btArchiveLoad->click();
        EXPECT_EQ(boxes.texts(), QStringList{"Error al cargar estudio de archivo: El archivo no es válido. Su lista de "
                                             "estudios nombra «x», que no es un número de estudio."});
        EXPECT_EQ(organizer.listStudies->topLevelItemCount(), 5);
    }

    // Cancelled choosers do nothing.
    boxes.clear();
    // A nullopt answer stands for a cancelled chooser. Neither a cancelled load nor a cancelled
    // save shows a box, but the save still clears the selection.
    choosers.answerFile(std::nullopt);
    organizer.btArchiveLoad->click();
    selectRows(organizer.listStudies, {QString::number(blanco)});
    choosers.answerFile(std::nullopt);
    organizer.btArchiveSave->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_TRUE(organizer.listStudies->selectedItems().isEmpty());
}

TEST_F(StudyLists, OrganizerFromTheOpenStudyDialogRefreshesItsList)
{
    const QString archive = makeTempFolder("out") + QStringLiteral("/uno.zip");
    // The exported archive holds only zapata. Loading it adds one row to the three listed in the
    // open-study dialog.
    db->exportStudiesToArchive({QString::number(zapata)}, archive);
    TFormOpenStudy openDialog;
    TFormStudyOrganizer organizer;
    // The two dialogs point at each other. The open-study dialog opens the organizer, and the
    // organizer refreshes the open-study list.
    openDialog.organizer = &organizer;
    organizer.openStudy = &openDialog;
    openDialog.show();
    ASSERT_EQ(openDialog.listStudies->topLevelItemCount(), 3);

    choosers.answerFile(archive);
    // The script runs inside the organizer's modal loop. It loads the archive, then closes the
    // organizer with Escape, which returns control to the click below.
    whenShown(&organizer, [&] {
        organizer.btArchiveLoad->click();
        pressKey(&organizer, Qt::Key_Escape);
    });
    openDialog.btOrganizer->click();
    EXPECT_FALSE(organizer.isVisible()) << "Escape closes the organizer";
    EXPECT_EQ(openDialog.listStudies->topLevelItemCount(), 4);
}

TEST_F(StudyLists, ArchiveNameNamesFiveStudiesThenEtc)
{
    // Four more studies make seven. The selected rows, highest id first, name Teo, Ian, Eva? and
    // Sol/Luna before Marga.
    addStudy("Sol/Luna", "Paz", "20240601100000");
    addStudy("Eva?", "Rey", "20240601100000");
    addStudy("Ian", "Roca", "20240601100000");
    addStudy("Teo", "Sosa", "20240601100000");
    TFormStudyOrganizer organizer;
    organizer.show();
    organizer.listStudies->selectAll();
    ASSERT_EQ(organizer.listStudies->selectedItems().size(), 7);
    // Only the first five patients are named, followed by "[etc]". The '/' and '?' in the names
    // become '_'.
    EXPECT_EQ(organizer.proposedArchiveName(),
              QStringLiteral("Archivo ZUVO_[Teo Sosa]_[Ian Roca]_[Eva_ Rey]_[Sol_Luna Paz]_[Marga Blanco]_[etc].zip"));
}

// ---- Folder import --------------------------------------------------------------------------------

TEST_F(DialogTest, FolderImportListsStudyFilesAndBringsTheChosenIn)
{
    const int source = addStudy("Ana", "Zapata", "20240502100000");
    const QString folder = makeTempFolder("recordings");
    // A real study file is copied under a new base name, alongside a report and a backup that
    // share its base name. The other files include an uppercase extension, a study with no
    // patient, one with no recording date, truncated XML, a different root element, and a text
    // file.
    ASSERT_TRUE(QFile::copy(db->studyFilePath(source, "mapa"), folder + "/estudio.mapa"));
    writeFileBytes(folder + "/estudio.report", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><reportData/>");
    writeFileBytes(folder + "/estudio.bak", "copia");
    writeFileBytes(folder + "/solo.MAPA", "<mapaStudy><patient><surname>Pena</surname></patient></mapaStudy>");
    writeFileBytes(folder + "/sinpaciente.mapa",
                   "<mapaStudy><study><recordingDateTime>20141399093000</recordingDateTime></study></mapaStudy>");
    writeFileBytes(folder + "/sinfecha.mapa", "<mapaStudy><patient><name>X</name></patient><study/></mapaStudy>");
    writeFileBytes(folder + "/roto.mapa", "<mapaStudy><patient>");
    writeFileBytes(folder + "/ajeno.mapa", "<MapaStudy/>");
    writeFileBytes(folder + "/notas.txt", "x");

    TFormImport dialog;
    dialog.show();
    choosers.answerFolder(folder);
    dialog.btSearch->click();
    EXPECT_EQ(dialog.labelImportDir->text(), folder);
    // Only these three files are listed, in this order. The others written above are left out.
    EXPECT_EQ(column(dialog.fileList, 0), (QStringList{"estudio.mapa", "sinpaciente.mapa", "solo.MAPA"}));
    // Each name cell joins the name and surname with a space. That gives " Pena" when there is
    // only a surname, and an empty cell when there is no patient element.
    EXPECT_EQ(column(dialog.fileList, 1), (QStringList{"Ana Zapata", "", " Pena"}));
    const TDateTime recorded = EncodeDate(2014, 3, 7) + EncodeTime(9, 30, 0, 0);
    // Only the copied study has a readable recording date. sinpaciente's date, with month 13,
    // shows as empty.
    EXPECT_EQ(column(dialog.fileList, 2),
              (QStringList{DateToStr(recorded) + " " + ToQDateTime(recorded).time().toString(ShortTimeFormat()), "", ""}));
    EXPECT_EQ(zuvo::ui::WindowSettings().readString("FormImport", "LastLocation", QString()), folder);

    // Nothing selected: nothing happens.
    dialog.btImport->click();
    EXPECT_TRUE(boxes.texts().isEmpty());

    // The next free id is read first, so the imported study's files can be looked up under it.
    const int before = db->nextStudyId();
    selectRows(dialog.fileList, {"estudio.mapa"});
    emit dialog.fileList->itemDoubleClicked(dialog.fileList->topLevelItem(0), 0);
    EXPECT_EQ(boxes.texts(), QStringList{"Los estudios han sido importados"});
    // The files with the same base name come in under the new id, with the .mapa, .report and .bak
    // extensions.
    for (const char* extension : {"mapa", "report", "bak"})
        EXPECT_TRUE(QFile::exists(db->studyFilePath(before, extension))) << extension;
    EXPECT_TRUE(dialog.fileList->selectedItems().isEmpty());
    EXPECT_EQ(dialog.fileList->topLevelItemCount(), 3) << "the list stays as it was";
    EXPECT_TRUE(QFile::exists(folder + "/estudio.mapa")) << "the originals stay";

    // Twice the same row: two studies. Failing rows are reported, in both kinds, and the others
    // still come in; one message follows at the end.
    boxes.clear();
    // After selectAll, estudio.mapa is imported a second time as before + 1. Each failing row is
    // reported in list order, sinpaciente before solo, and a closing message follows.
    db->failImport = [](const QString& pattern) {
        if (pattern.endsWith("/solo.*"))
            throw EFCreateError("disco lleno");
        if (pattern.endsWith("/sinpaciente.*"))
            throw 42;
    };
    dialog.fileList->selectAll();
    dialog.btImport->click();
    EXPECT_EQ(boxes.texts(), (QStringList{"Error no especificado al cargar estudio de archivo",
                                          "Error al cargar estudio de archivo: disco lleno",
                                          "Los estudios han sido importados"}));
    EXPECT_EQ(boxes.shown()[0].kind, zuvo::ui::MessageKind::Error);
    EXPECT_EQ(indexedStudies(), (std::vector<int>{source, before, before + 1}));
    EXPECT_TRUE(dialog.fileList->selectedItems().isEmpty());

    // A study file that lists but cannot be brought in (no readings, no protocol) is reported too.
    boxes.clear();
    db->failImport = nullptr;
    const int next = db->nextStudyId();
    selectRows(dialog.fileList, {"solo.MAPA"});
    dialog.btImport->click();
    // solo.MAPA has no readings and no protocol, so the import reports an invalid file naming the
    // pattern. The next id stays the same, which shows that nothing was added.
    EXPECT_EQ(boxes.texts(), (QStringList{"Error al cargar estudio de archivo: El archivo no es válido. Ningún archivo de "
                                          "estudio coincide con " + folder + "/solo.*.",
                                          "Los estudios han sido importados"}));
    EXPECT_EQ(db->nextStudyId(), next) << "nothing of it is left in the data folder";

    // The next visit scans the remembered folder again.
    dialog.hide();
    // The list is emptied by hand before showing again, so the three rows can only come from a new
    // scan of the remembered folder.
    dialog.fileList->clear();
    dialog.show();
    EXPECT_EQ(dialog.fileList->topLevelItemCount(), 3);
}

TEST_F(DialogTest, FolderImportCancelledOrEmpty)
{
    TFormImport dialog;
    dialog.show();
    EXPECT_EQ(dialog.fileList->topLevelItemCount(), 0);
    const QString before = dialog.labelImportDir->text();
    // A cancelled chooser leaves the folder label unchanged.
    choosers.answerFolder(std::nullopt);
    dialog.btSearch->click();
    EXPECT_EQ(dialog.labelImportDir->text(), before);

    const QString empty = makeTempFolder("vacia");
    choosers.answerFolder(empty);
    dialog.btSearch->click();
    EXPECT_EQ(dialog.fileList->topLevelItemCount(), 0);
    // The folder is stored even when it has no study files.
    EXPECT_EQ(zuvo::ui::WindowSettings().readString("FormImport", "LastLocation", QString()), empty)
        << "remembered even without study files";
    dialog.btImport->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// ---- Language -------------------------------------------------------------------------------------

TEST_F(DialogTest, LanguageDialogShowsAndStoresTheChosenCatalogues)
{
    TFormLanguageConfig dialog;
    // The empty code stands for the system default, and the same five codes serve both combo
    // boxes.
    const QStringList codes{"", "en", "es", "it", "pt"};
    EXPECT_EQ(dialog.appLanguageCodes, codes);
    EXPECT_EQ(dialog.reportLanguageCodes, codes);
    ASSERT_EQ(dialog.cbAppLanguage->count(), 5);
    EXPECT_EQ(dialog.cbAppLanguage->itemText(0), QStringLiteral("(predeterminado del sistema)"));
    EXPECT_EQ(dialog.cbAppLanguage->itemText(1), QStringLiteral("Inglés"));
    EXPECT_EQ(dialog.cbReportLanguage->itemText(4), QStringLiteral("Portugués"));

    struct Case {
        const char* stored;
        int shown;
        const char* written;
    };
    // The cases check that a stored "ES" maps to index 2 and is written back as "es". The unknown
    // code "de" and an empty value both show the system default, index 0, and are written back as
    // empty. A valid code round-trips unchanged.
    const Case cases[] = {{"ES", 2, "es"}, {"de", 0, ""}, {"", 0, ""}, {"pt", 4, "pt"}};
    for (const Case& c : cases) {
        db->writeConfigString("language/application", c.stored);
        db->writeConfigString("language/report", "it");
        dialog.show();
        EXPECT_EQ(dialog.cbAppLanguage->currentIndex(), c.shown) << c.stored;
        // The stored report language "it" shows at index 3 in every case.
        EXPECT_EQ(dialog.cbReportLanguage->currentIndex(), 3);
        dialog.btOK->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        std::string app, report;
        db->readConfigString("language/application", app);
        db->readConfigString("language/report", report);
        EXPECT_EQ(app, c.written) << c.stored;
        EXPECT_EQ(report, "it");
    }

    dialog.show();
    dialog.cbAppLanguage->setCurrentIndex(1);
    dialog.btCancel->click();
    std::string app;
    db->readConfigString("language/application", app);
    // Cancel writes nothing, so the value stored by the last accepted case, "pt", stays, and the
    // next show opens on it at index 4.
    EXPECT_EQ(app, "pt") << "a cancelled visit stores nothing";
    dialog.show();
    EXPECT_EQ(dialog.cbAppLanguage->currentIndex(), 4);
}

// Its notes wrap and stay whole in every language: the form is as tall as they need at its width.
TEST_F(DialogTest, LanguageDialogShowsItsNotesWholeInEveryLanguage)
{
    for (const char* language : {"es", "en", "it", "pt"}) {
        SCOPED_TRACE(language);
        zuvo::i18n::useLanguage(language);
        TFormLanguageConfig dialog;
        dialog.show();
        QApplication::processEvents();
        // The form must be at least as tall as its layout needs at its current width, and each
        // word-wrapped label as tall as its text needs at its width.
        EXPECT_GE(dialog.height(), dialog.layout()->totalHeightForWidth(dialog.width()));
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->wordWrap())
                continue;
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
        // A picture of the dialog is kept for each language.
        zuvo::test::keepPicture(&dialog, QStringLiteral("language-dialog-%1").arg(QLatin1String(language)));
    }
    // Spanish is set again after the loop, the language the rest of the suite expects.
    zuvo::i18n::useLanguage("es");
}

// ---- Patients -------------------------------------------------------------------------------------

class Patients : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
    }

    int addPatient(const char* surname, const char* name = "Nombre", const char* hospitalID = "")
    {
        PatientData patient;
        patient.surname = surname;
        patient.name = name;
        patient.hospitalID = hospitalID;
        patient.gender = "F";
        patient.birthDate = "1960/02/01";
        patient.personID = "DNI 1";
        patient.socialSecurity = "OS";
        patient.address = "Calle 1";
        patient.city = "Ciudad";
        patient.state = "Provincia";
        patient.phoneNumber = "555";
        db->addPatient(patient);
        // Returns the id that addPatient left in the struct.
        return patient.id;
    }

};

TEST_F(Patients, EmptyIndexOffersOnlyNew)
{
    TFormPatientList list;
    list.show();
    EXPECT_EQ(list.listPatients->topLevelItemCount(), 0);
    EXPECT_FALSE(list.btOK->isEnabled());
    EXPECT_FALSE(list.Button4->isEnabled());
    EXPECT_FALSE(list.Button5->isEnabled());
    // With no patients, only New (Button3) and Cancel are enabled.
    EXPECT_TRUE(list.Button3->isEnabled());
    EXPECT_TRUE(list.btCancel->isEnabled());
}

TEST_F(Patients, ListInIndexOrderSortedByNumberOrText)
{
    // The hospital ID is set to the surname, so column 3 can be checked as well. The ids run from
    // 1 to 10 in array order.
    const char* surnames[] = {"Zeta", "alfa", "Beta", "gama", "Delta", "eta", "Fi", "hache", "Iota", "jota"};
    for (const char* surname : surnames)
        addPatient(surname, "N", surname);
    TFormPatientList list;
    list.show();
    // Before any click the list follows index order, so Zeta, which has id 1, comes first.
    EXPECT_EQ(column(list.listPatients, 1).first(), QStringLiteral("Zeta")) << "index order";
    EXPECT_EQ(column(list.listPatients, 3).last(), QStringLiteral("jota"));

    clickHeader(list.listPatients, 1);
    EXPECT_EQ(column(list.listPatients, 1),
              (QStringList{"alfa", "Beta", "Delta", "eta", "Fi", "gama", "hache", "Iota", "jota", "Zeta"}));
    clickHeader(list.listPatients, 1);
    // A second click on the same header keeps the list ascending, unlike in the study lists.
    EXPECT_EQ(column(list.listPatients, 1).first(), QStringLiteral("alfa")) << "always ascending";
    clickHeader(list.listPatients, 0);
    // The ids sort as numbers, so "10" comes last and not after "1".
    EXPECT_EQ(column(list.listPatients, 0), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));

    selectRows(list.listPatients, {"2"});
    // Double-clicking the row with id 2, which is alfa, accepts the dialog and fills the selected
    // fields from that row.
    emit list.listPatients->itemDoubleClicked(list.listPatients->currentItem(), 0);
    EXPECT_EQ(list.result(), QDialog::Accepted);
    EXPECT_EQ(list.selectedPatientId, 2);
    EXPECT_EQ(list.selectedSurname, QStringLiteral("alfa"));
    EXPECT_EQ(list.selectedName, QStringLiteral("N"));
    EXPECT_EQ(list.selectedHospitalID, QStringLiteral("alfa"));
}

TEST_F(Patients, NewPatientThroughThePatientDialog)
{
    addPatient("Uno");
    TFormPatientList list;
    list.show();
    // The list keeps one patient dialog and reuses it, so the same pointer is valid for every
    // visit below.
    TFormPatientData* patientForm = &list.patientDialog();

    // Escape drops a typed surname once the user agrees, and an untouched dialog without a question.
    whenShown(patientForm, [&] {
        EXPECT_EQ(patientForm->edSurname->text(), QString()) << "a new record starts empty";
        patientForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(patientForm));
        QTest::mouseClick(patientForm->edSurname, Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Nunez"));
        // Answering No to the question from Escape keeps the dialog open with the typed surname.
        // The Yes answer is queued next so the Cancel click can close it.
        boxes.answer(zuvo::ui::Answer::No);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(patientForm->isVisible());
        EXPECT_EQ(patientForm->edSurname->text(), QStringLiteral("Nunez"));
        boxes.answer(zuvo::ui::Answer::Yes);
        patientForm->btCancel->click();
    });
    list.Button3->click();
    EXPECT_EQ(list.listPatients->topLevelItemCount(), 1) << "cancelled: nothing added";
    // The two boxes are the question from Escape and the question from Cancel. Both ask about
    // discarding unsaved data and default to No.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].text, "Hay datos sin guardar. ¿Desea cerrar y descartarlos?");
    EXPECT_EQ(boxes.shown()[0].defaultButton, zuvo::ui::Answer::No);
    boxes.clear();
    // A visit with nothing typed closes on Cancel without a question.
    whenShown(patientForm, [&] { patientForm->btCancel->click(); });
    list.Button3->click();
    EXPECT_TRUE(boxes.shown().isEmpty());

    whenShown(patientForm, [&] {
        patientForm->edSurname->setText(QStringLiteral("Núñez"));
        // The 60 typed characters are stored as 49.
        patientForm->edName->setText(QString(60, QLatin1Char('a')));
        patientForm->btOK->click();
    });
    list.Button3->click();
    ASSERT_EQ(list.listPatients->topLevelItemCount(), 2);
    EXPECT_EQ(column(list.listPatients, 0).last(), QStringLiteral("2")) << "the next id, at the end";
    PatientData stored;
    ASSERT_TRUE(db->findPatient(2, stored));
    EXPECT_EQ(stored.surname, "N\xFA\xF1" "ez");
    EXPECT_EQ(stored.name, std::string(49, 'a')) << "cut to the field";
}

// Kept by the list between uses, the patient dialog opens on its first box each time, not on the button
// that closed it last.
TEST_F(Patients, PatientDialogOpensOnItsFirstBoxEachTime)
{
    TFormPatientList list;
    list.show();
    TFormPatientData* form = &list.patientDialog();
    for (const char* name : {"Ana", "Eva"}) {
        whenShown(form, [&] {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
            // The keys go to whichever widget has focus. The stored name shows that this is the
            // name box on each visit.
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(name));
            QTest::mouseClick(form->btOK, Qt::LeftButton);
            // If OK did not close the dialog, the test reports the failure and rejects the dialog
            // with a Yes queued, so the modal loop ends and the test does not hang.
            if (form->isVisible()) {
                ADD_FAILURE() << "Aceptar did not close the dialog for " << name;
                boxes.answer(zuvo::ui::Answer::Yes);
                form->reject();
            }
        });
        list.Button3->click();
    }
    PatientData first, second;
    ASSERT_TRUE(db->findPatient(1, first));
    ASSERT_TRUE(db->findPatient(2, second));
    EXPECT_EQ(first.name, "Ana");
    EXPECT_EQ(second.name, "Eva");
}

// What a patient dialog's box shows: an edit's text, a combo box's or a picker's.
QString shownText(const QWidget* box)
{
    const QVariant combo = box->property("currentText");
    // property() returns an invalid QVariant when the widget has no such property. Combo boxes
    // therefore give currentText, and the other boxes give text.
    return combo.isValid() ? combo.toString() : box->property("text").toString();
}

TEST_F(Patients, EditRewritesOnlyWhatChanged)
{
    addPatient("Uno");
    const int id = addPatient("Dos", "Eva", "HC-7");
    PatientData before;
    db->findPatient(id, before);
    TFormPatientList list;
    list.show();
    TFormPatientData* patientForm = &list.patientDialog();
    selectRows(list.listPatients, {QString::number(id)});

    whenShown(patientForm, [&] {
        const QWidget* boxes[] = {patientForm->edName, patientForm->edSurname, patientForm->edGender,
                                  patientForm->edBirthDate, patientForm->edPersonID, patientForm->edHospitalID,
                                  patientForm->edSocialSecurity, patientForm->edAddress, patientForm->edCity,
                                  patientForm->edState, patientForm->edPhoneNumber};
        QStringList shown;
        for (const QWidget* box : boxes)
            shown.append(shownText(box));
        EXPECT_EQ(shown, (QStringList{"Eva", "Dos", "F", DateToStr(EncodeDate(1960, 2, 1)), "DNI 1", "HC-7", "OS",
                                      "Calle 1", "Ciudad", "Provincia", "555"}));
        // Only the phone number changes. Every stored field must equal its value before the edit,
        // with the new number as the only difference.
        patientForm->edPhoneNumber->setText(QStringLiteral("4444-1234"));
        patientForm->btOK->click();
    });
    list.Button4->click();
    PatientData after;
    ASSERT_TRUE(db->findPatient(id, after));
    before.phoneNumber = "4444-1234";
    // Each member pointer selects one field, so a single loop compares all eleven fields.
    for (auto field : {&PatientData::name, &PatientData::surname, &PatientData::gender, &PatientData::birthDate,
                       &PatientData::personID, &PatientData::hospitalID, &PatientData::socialSecurity,
                       &PatientData::address, &PatientData::city, &PatientData::state, &PatientData::phoneNumber})
        EXPECT_EQ(after.*field, before.*field);
}

TEST_F(Patients, BirthDateAndSexShowInTheUsersFormsAndGoBackInTheStoredOnes)
{
    // The body runs only where inClinicLocalesChild returns true. Otherwise the test ends without
    // checks.
    if (!zuvo::test::inClinicLocalesChild())
        return;
    // An English interface: the sex shows in English and is stored as the system's word.
    const zuvo::i18n::Scope restore;
    zuvo::i18n::initialize(zuvo::test::localeDir());
    zuvo::i18n::useLanguage("en");
    struct Case {
        const char* birthDate;
        const char* gender;
        // Zero means the box shows the stored text unchanged.
        TDateTime shownDate; // 0: shown as stored
        const char* shownGender;
        const char* savedDate;
        const char* savedGender;
    };
    // The cases check that Spanish sex words show in English and are stored in Spanish, and that a
    // day-first date with the English "Male" is stored as "1975/12/25" and "Masculino". Text that
    // is not a date, and empty values, show and are stored as they are.
    const Case cases[] = {
        {"1975/12/25", "Masculino", EncodeDate(1975, 12, 25), "Male", "1975/12/25", "Masculino"},
        {"25/12/1975", "Male", EncodeDate(1975, 12, 25), "Male", "1975/12/25", "Masculino"}, // an earlier version's
        {"1975/03/07", "Femenino", EncodeDate(1975, 3, 7), "Female", "1975/03/07", "Femenino"},
        {"no es fecha", "X", 0, "X", "no es fecha", "X"},
        {"", "", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.birthDate);
        PatientData patient;
        patient.surname = "Ruiz";
        patient.birthDate = c.birthDate;
        patient.gender = c.gender;
        db->addPatient(patient);
        TFormPatientList list;
        list.show();
        TFormPatientData* form = &list.patientDialog();
        selectRows(list.listPatients, {QString::number(patient.id)});
        whenShown(form, [&] {
            // A readable date is expected in the user's short date format. Otherwise the stored
            // text is expected unchanged.
            const QString date = c.shownDate != 0 ? DateToStr(c.shownDate) : QString::fromLatin1(c.birthDate);
            EXPECT_EQ(shownText(form->edBirthDate).trimmed(), date);
            EXPECT_EQ(shownText(form->edGender), QString::fromLatin1(c.shownGender));
            form->btOK->click();
        });
        list.Button4->click();
        PatientData after;
        ASSERT_TRUE(db->findPatient(patient.id, after));
        EXPECT_EQ(after.birthDate, c.savedDate);
        EXPECT_EQ(after.gender, c.savedGender);
    }

    // Typed as the user writes a date, chosen in the interface language.
    TFormPatientList list;
    list.show();
    TFormPatientData* form = &list.patientDialog();
    whenShown(form, [&] {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->edSurname->setText(QStringLiteral("Paz"));
        form->edBirthDate->setFocus();
        // Ctrl+A selects what the picker already holds, so the typed date replaces it. The date is
        // typed in the user's short date format.
        QTest::keyClick(form->edBirthDate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form->edBirthDate, QLocale::system().toString(QDate(1958, 3, 15), ShortDateFormat()));
        // The sex by its first letter.
        form->edGender->setFocus();
        // Typing "F" selects Female in the combo box, which is then stored as "Femenino".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("F"));
        zuvo::test::keepPicture(form, QStringLiteral("patient-dialog"));
        form->btOK->click();
    });
    list.Button3->click();
    PatientData added;
    bool found = false;
    // The loop stops on the patient named Paz. Once found is true, the step evaluates !found as
    // false and does not call nextPatient, so added keeps the record of Paz. If Paz is missing,
    // the loop ends when nextPatient returns false.
    for (bool more = db->firstPatient(added); more && !found; more = !found && db->nextPatient(added))
        found = added.surname == "Paz";
    ASSERT_TRUE(found);
    EXPECT_EQ(added.birthDate, "1958/03/15");
    EXPECT_EQ(added.gender, "Femenino");
}

TEST_F(Patients, DeleteAsksFirst)
{
    addPatient("Uno");
    const int id = addPatient("Dos");
    TFormPatientList list;
    list.show();
    selectRows(list.listPatients, {QString::number(id)});
    boxes.answer(zuvo::ui::Answer::No);
    // With No answered, the patient stays in the list and in the database.
    list.Button5->click();
    EXPECT_EQ(list.listPatients->topLevelItemCount(), 2);
    PatientData found;
    EXPECT_TRUE(db->findPatient(id, found));

    selectRows(list.listPatients, {QString::number(id)});
    boxes.answer(zuvo::ui::Answer::Yes);
    list.Button5->click();
    EXPECT_EQ(column(list.listPatients, 1), QStringList{"Uno"});
    EXPECT_FALSE(db->findPatient(id, found));
    // Both delete clicks asked first. The question starts with the warning text and defaults to
    // No.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.texts()[0].startsWith("ATENCIÓN: se eliminarán los datos del paciente seleccionado."));
    EXPECT_EQ(boxes.shown()[0].defaultButton, zuvo::ui::Answer::No);
}

} // namespace

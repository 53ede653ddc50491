// The study data dialog's suites share this fixture: the dialog made and shown as its commands do,
// with the database, scripted message boxes and card volumes of its own.
#pragma once

#include "app/settings/fAuxConfig.h"
#include "app/studies/fStudyData.h"
#include "app/settings/frAcqFiles.h"
#include "app/settings/frConfig.h"
#include "app/common/DialogControls.h"
#include "core/AuxTables.h"
#include "core/CardVolumes.h"
#include "core/MAPAStudy.h"
#include "core/MountChangeNotifier.h"
#include "core/RawFileMAPADatabase.h"
#include "core/RawFileSignal.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "tests/core/CardFixture.h"
#include "tests/core/TraceFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <memory>

using zuvo::test::FakeVolumes;
using zuvo::test::makeTempFolder;
using zuvo::test::ScriptedMessages;
using zuvo::test::writeFileBytes;
using zuvo::ui::MessageKind;
using PatientData = TMAPADatabase::PatientData;
using StudyData = TMAPADatabase::StudyData;

namespace study_data {

inline TDateTime hm(int hour, int minute)
{
    return EncodeTime(hour, minute, 0, 0);
}

// "hh:nn" with the user's time separator, as the protocol texts are stored.
inline std::string hhnn(int hour, int minute)
{
    return FormatDateTime("hh:nn", hm(hour, minute));
}

// A recording of three readings on 2 March 2024 whose programme starts the awake period at 07:30
// (asleep 23:00, special 12:00 to 14:00, intervals 15, 30 and 10 minutes).
inline QByteArray recording()
{
    QByteArray bytes = zuvo::test::cardFile(2024, 3, 2, {{14, 5, 128, 82, 71, 0, 0}, {14, 20, 131, 85, 70, 1, 0}, {14, 35, 126, 80, 68, 0, 2}});
    bytes[130] = 30;
    return bytes;
}

// A card with the given recordings.
inline CardVolume card(std::initializer_list<std::pair<const char*, QByteArray>> files)
{
    CardVolume v;
    v.root = makeTempFolder(QStringLiteral("card")) + QLatin1Char('/');
    v.removable = true;
    v.label = QStringLiteral("ZUVO");
    for (const auto& [name, bytes] : files)
        writeFileBytes(v.root + QLatin1String(name), bytes);
    return v;
}

inline void selectFile(QTreeWidget* list, const QString& fileName)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->text(1) == fileName)
            list->setCurrentItem(list->topLevelItem(row));
}

inline QString timeShown(const TDateTimePicker* picker)
{
    return FormatDateTimeQ(QStringLiteral("hh:nn"), picker->value());
}

// The recording label's text for a date-time, in the user's formats; no time zone takes part.
inline QString recordingLabel(TDateTime value)
{
    const QLocale locale = QLocale::system();
    return locale.toString(ToQDate(value), ShortDateFormat()) + QLatin1Char(' ')
           + locale.toString(ToQTime(value), ShortTimeFormat());
}

// A stored study as the editor gets it: recorded on 2 March 2024 at 14:05, awake from 07:00, asleep
// from 23:00, limits 140/90 awake and 120/80 asleep.
inline StudyData storedStudy()
{
    StudyData study;
    study.recordingDateTime = "20240302140500";
    study.wakeupTime = "07:00";
    study.sleepTime = "23:00";
    study.awakePS = "140";
    study.awakePD = "90";
    study.asleepPS = "120";
    study.asleepPD = "80";
    return study;
}

class StudyDataDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = std::make_unique<TRawFileMAPADatabase>();
        MAPADatabase = database.get();
        // The user's default period times: an empty store starts both periods at midnight.
        MAPADatabase->writeConfigFloat("acquisition/AwakeInit", hm(8, 0));
        MAPADatabase->writeConfigFloat("acquisition/AsleepInit", hm(23, 0));
    }
    void TearDown() override
    {
        if (dialog)
            delete dialog->signal;
        dialog.reset();
        MAPADatabase = nullptr;
    }

    // A dialog made and shown as its commands do, and active.
    TFormStudyData& open(bool newStudy)
    {
        dialog = std::make_unique<TFormStudyData>(nullptr, newStudy, volumes);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }

    // The wizard for a recorder that needs no card recording, with a patient surname typed: what is
    // left to fill in is the test's.
    TFormStudyData& openWizardWithoutRecording()
    {
        MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
        TFormStudyData& d = open(true);
        d.edSurname->setText(QStringLiteral("Paz"));
        return d;
    }

    // The editor of a study, shown on the page its command chooses.
    TFormStudyData& openEditor(const StudyData& study, bool parametersPage)
    {
        dialog = std::make_unique<TFormStudyData>(nullptr, false, volumes);
        dialog->studyData = study;
        if (parametersPage)
            dialog->PageControl1->setCurrentWidget(dialog->tsData);
        dialog->show();
        return *dialog;
    }

    std::unique_ptr<TRawFileMAPADatabase> database;
    // No box ever waits for a user.
    ScriptedMessages boxes;
    std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
    std::unique_ptr<TFormStudyData> dialog;
};

// ---- Layout ------------------------------------------------------------------------------------

// How far a control stands from its label: the gap between them across, their centres' distance down.
inline QPoint gapFrom(const QWidget* label, const QWidget* control)
{
    const QRect l(label->mapTo(label->window(), QPoint()), label->size());
    const QRect c(control->mapTo(control->window(), QPoint()), control->size());
    const int across = c.left() - (l.left() + label->fontMetrics().horizontalAdvance(static_cast<const QLabel*>(label)->text()));
    return {across, std::abs(c.center().y() - l.center().y())};
}

// The label of a grid that holds the given control, on its row.
inline const QLabel* rowLabel(const QWidget* control)
{
    for (const QGridLayout* grid : control->parentWidget()->findChildren<const QGridLayout*>()) {
        const int index = grid->indexOf(control);
        if (index < 0)
            continue;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        const QLayoutItem* first = grid->itemAtPosition(row, 0);
        return first ? qobject_cast<const QLabel*>(first->widget()) : nullptr;
    }
    return nullptr;
}

// Selects the whole text of a box as the user does, then types keys into it.
inline void typeOver(QWidget* box, const QString& keys)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, keys);
}

} // namespace study_data

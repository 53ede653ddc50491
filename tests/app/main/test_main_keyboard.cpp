// Forms typed with the keyboard alone, as a receptionist types them: Tab from box to box, keys sent to
// whatever holds the focus.
#include "tests/app/main/MainWindowFixture.h"

#include "core/MemoryCardSource.h"
#include "platform/core/Text.h"
#include "platform/ui/PlainTextBox.h"
#include "platform/ui/RichTextBox.h"
#include "report/fMAPAReport.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The widget that takes the keys a person types: a combo or spin box rather than the edit inside it.
QWidget* typingWidget()
{
    QWidget* w = QApplication::focusWidget();
    if (w && w->parentWidget()
        && (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        return w->parentWidget();
    return w;
}

// A box a person types into or chooses from.
bool isBox(const QWidget* w)
{
    if (w->parentWidget() && (qobject_cast<const QComboBox*>(w->parentWidget())
                              || qobject_cast<const QAbstractSpinBox*>(w->parentWidget())))
        return false;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w)
           || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QCheckBox*>(w);
}

QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Whether a person reading the form meets a before b: of the two blocks of their nearest common
// container that hold them, the upper one first, and of two side by side (a column of boxes beside
// another, a box beside its label) the left one.
bool readsBefore(const QWidget* a, const QWidget* b)
{
    QList<const QWidget*> pathA, pathB;
    for (const QWidget* w = a; w; w = w->parentWidget())
        pathA.prepend(w);
    for (const QWidget* w = b; w; w = w->parentWidget())
        pathB.prepend(w);
    qsizetype i = 0;
    while (i < pathA.size() && i < pathB.size() && pathA[i] == pathB[i])
        ++i;
    if (i == pathA.size() || i == pathB.size())
        return i == pathA.size();
    const QRect ra = pathA[i]->geometry();
    const QRect rb = pathB[i]->geometry();
    const int overlap = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top());
    if (overlap > std::min(ra.height(), rb.height()) / 2)
        return ra.left() < rb.left();
    return ra.top() < rb.top();
}

// Tabs through the active window from the focus it has, sending each Tab to the widget that holds the
// focus, until the focus comes back: the widgets met, in order. Fails when a widget keeps the focus for
// a second Tab or the focus leaves the window.
QList<QWidget*> tabChain(QWidget* window)
{
    QList<QWidget*> chain;
    QWidget* first = typingWidget();
    if (!first || first->window() != window) {
        ADD_FAILURE() << nameOf(window).toStdString() << ": no focus to start from"
                      << (first ? nameOf(first).toStdString() + " in " + nameOf(first->window()).toStdString() : std::string());
        return chain;
    }
    for (QWidget* w = first; chain.size() < 200;) {
        chain << w;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* next = typingWidget();
        if (!next || next->window() != window) {
            ADD_FAILURE() << nameOf(w).toStdString() << ": Tab took the focus out of " << nameOf(window).toStdString();
            break;
        }
        if (next == first)
            break;
        if (chain.contains(next)) {
            QStringList met;
            for (const QWidget* m : chain)
                met << nameOf(m);
            ADD_FAILURE() << nameOf(w).toStdString() << ": Tab went back to " << nameOf(next).toStdString()
                          << (next == w ? " (it kept the focus)" : "") << "; met: " << met.join(QLatin1Char(' ')).toStdString();
            break;
        }
        w = next;
    }
    return chain;
}

// Walks the Tab chain of what the window shows now: every box in sight that takes the focus is met
// once, a date or time box is left with one Tab, and the boxes come in reading order.
void expectBoxesInReadingOrder(QWidget* window, const QString& what)
{
    SCOPED_TRACE(what.toStdString());
    const QList<QWidget*> chain = tabChain(window);
    QList<QWidget*> boxes;
    QStringList met;
    for (QWidget* w : chain) {
        met << nameOf(w);
        if (isBox(w))
            boxes << w;
    }
    for (QWidget* w : window->findChildren<QWidget*>())
        if (isBox(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !chain.contains(w))
            ADD_FAILURE() << nameOf(w).toStdString() << " is never reached by Tab; met: " << met.join(QLatin1Char(' ')).toStdString();
    for (QWidget* w : chain)
        if (qobject_cast<QToolButton*>(w) && w->parentWidget() && w->parentWidget()->inherits("QToolBar"))
            ADD_FAILURE() << nameOf(w).toStdString() << ", a toolbar button, is reached by Tab; met: "
                          << met.join(QLatin1Char(' ')).toStdString();
    // The chain is a ring: read from the box met first in reading order.
    qsizetype top = 0;
    for (qsizetype i = 1; i < boxes.size(); ++i)
        if (readsBefore(boxes[i], boxes[top]))
            top = i;
    std::rotate(boxes.begin(), boxes.begin() + top, boxes.end());
    for (qsizetype i = 1; i < boxes.size(); ++i)
        EXPECT_TRUE(readsBefore(boxes[i - 1], boxes[i]))
            << nameOf(boxes[i]).toStdString() << " is reached after " << nameOf(boxes[i - 1]).toStdString()
            << " but reads before it; met: " << met.join(QLatin1Char(' ')).toStdString();
}

// The focus to the first widget of a page that Tab reaches.
void focusFirstOf(QWidget* page)
{
    for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

// Shows a dialog as its command does and walks each of its pages.
void walkDialog(QDialog* dialog)
{
    dialog->show();
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog)) << nameOf(dialog).toStdString();
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != dialog)
        focusFirstOf(dialog);
    expectBoxesInReadingOrder(dialog, nameOf(dialog));
    if (auto* pages = dialog->findChild<QTabWidget*>()) {
        for (int page = 1; page < pages->count(); ++page) {
            if (!pages->isTabVisible(page) || !pages->isTabEnabled(page))
                continue;
            pages->setCurrentIndex(page);
            focusFirstOf(pages->currentWidget());
            QApplication::processEvents();
            expectBoxesInReadingOrder(dialog, nameOf(dialog) + QStringLiteral(" page ") + QString::number(page));
        }
    }
    dialog->hide();
}

// Every dialog, each page of it: Tab goes from box to box in reading order, and never stays in a date
// or time box to move between its fields.
TEST_F(MainWindowTest, TabWalksEveryDialogsBoxesInReadingOrder)
{
    start();
    boxes.answer(zuvo::ui::Answer::Yes);
    walkDialog(&MainForm->openStudyDialog());
    walkDialog(&MainForm->studyOrganizer());
    for (const auto& dialog : everyCommandsDialog())
        walkDialog(dialog.get());
    {
        // Shown by no command: given what it asks for.
        TFormAcquire acquire(MainForm);
        TMemoryCardSource source;
        acquire.source = &source;
        acquire.study = MAPADatabase->openStudy(addStudy(readings(4, 4)));
        walkDialog(&acquire);
        MAPADatabase->closeStudy(acquire.study);
    }
    {
        // The default parameters with their times, as the study data dialog shows them.
        TFormConfig config(MainForm);
        config.FraConfig1->PageControl1->setCurrentWidget(config.FraConfig1->tsValues);
        config.show();
        config.FraConfig1->Panel1->show();
        config.adjustSize();
        walkDialog(&config);
    }
    // The wizard, for a recorder whose intervals are typed too, page by page.
    MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
    TFormStudyData wizard(MainForm, true);
    walkDialog(&wizard);
    wizard.show();
    QApplication::setActiveWindow(&wizard);
    wizard.edSurname->setText(QStringLiteral("Garcia"));
    wizard.btOK->click();
    wizard.btSetParam->click();
    wizard.FraConfig1->edPSAwake->setFocus();
    expectBoxesInReadingOrder(&wizard, QStringLiteral("wizard page 2"));
    wizard.hide();
    // With the recording's date and time opened for editing.
    TFormStudyData editor(MainForm, false);
    editor.SBRecordEdit->setChecked(true);
    walkDialog(&editor);
    // A heading being added, its edit panel open.
    TFormInstitutionDataConfig headings(MainForm);
    headings.show();
    QApplication::setActiveWindow(&headings);
    headings.btAdd->click();
    expectBoxesInReadingOrder(&headings, QStringLiteral("FormInstitutionDataConfig adding"));
    headings.hide();
}

// What the keyboard meets in a window: no multi-line box but the program's own (whose paste takes only
// a text, and which Tab leaves in a dialog) and no toolbar button that takes Tab focus (formatting and
// clipboard buttons are for the mouse and their shortcuts, as in common editors), but the report view's
// e-mail button, which no menu entry or shortcut stands in for.
QStringList keyboardSlips(QWidget* root)
{
    QStringList slips;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (qobject_cast<QTextEdit*>(w) && !qobject_cast<zuvo::ui::RichTextBox*>(w))
            slips << nameOf(w) + QStringLiteral(": a rich text box of its own");
        if (qobject_cast<QPlainTextEdit*>(w) && !qobject_cast<zuvo::ui::PlainTextBox*>(w))
            slips << nameOf(w) + QStringLiteral(": a plain text box of its own");
        if (qobject_cast<QToolButton*>(w) && (w->focusPolicy() & Qt::TabFocus)
            && w->objectName() != QLatin1String("ToolButton20"))
            for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
                if (qobject_cast<QToolBar*>(p)) {
                    slips << nameOf(w) + QStringLiteral(" takes Tab focus in the toolbar ") + nameOf(p);
                    break;
                }
    }
    return slips;
}

// Every dialog, the main window and every view of a study window.
TEST_F(MainWindowTest, EveryTextBoxPastesOnlyTextAndNoToolbarButtonTakesTab)
{
    start();
    const auto expectNone = [](QWidget* root) {
        const QStringList slips = keyboardSlips(root);
        EXPECT_TRUE(slips.isEmpty()) << nameOf(root).toStdString() << ":\n" << slips.join(QLatin1Char('\n')).toStdString();
    };
    expectNone(&MainForm->openStudyDialog());
    expectNone(&MainForm->studyOrganizer());
    for (const auto& dialog : everyCommandsDialog())
        expectNone(dialog.get());
    TFormAcquire acquire(MainForm);
    expectNone(&acquire);
    ASSERT_NE(openWindow(addStudy(readings(12, 12))), nullptr);
    expectNone(MainForm);
}

} // namespace

// A new patient typed as a receptionist types, keys to whatever holds the focus and Tab from box to
// box, under a clinic's locale with its own date order and an interface language: the stored patient
// and the report's age and sex are what was typed.
TEST_F(MainWindowTest, ANewPatientTypedBoxByBoxIsStoredAndReportedAsTyped)
{
    if (!zuvo::test::inClinicLocalesChild())
        return;
    struct Clinic {
        const char* locale;
        const char* language;
        const char* birthDate;  // 15 March 1958 as the locale writes it
    };
    const Clinic clinics[] = {{"es_ES", "es", "15/03/1958"}, {"en_US", "en", "03/15/1958"}, {"de_DE", "pt", "15.03.1958"}};
    // The locale as the environment names it: Qt's system locale follows the language we set.
    const Clinic& clinic = *std::find_if(std::begin(clinics), std::end(clinics), [](const Clinic& c) {
        return qEnvironmentVariable("LC_ALL").startsWith(QLatin1String(c.locale));
    });
    {
        TRawFileMAPADatabase settings;
        settings.writeConfigString("language/application", clinic.language);
        settings.writeConfigString("language/report", clinic.language);
        settings.writeConfigString("acquisition/source", "Memory card");
        // A recorder whose study needs no card.
        settings.writeConfigString("acquisition/sourceName", "kbn02");
        settings.writeConfigFloat("acquisition/AwakeInit", EncodeTime(8, 0, 0, 0));
        settings.writeConfigFloat("acquisition/AsleepInit", EncodeTime(23, 0, 0, 0));
    }
    start();
    QString landed;
    whenStudyDataShows([&](TFormStudyData& dialog) {
        QApplication::setActiveWindow(&dialog);
        for (const QString& typed : {QStringLiteral("Garcia"), QStringLiteral("Ana"), QString::fromLatin1(clinic.birthDate),
                                     QStringLiteral("F"), QStringLiteral("72.5"), QStringLiteral("1.65")}) {
            QTest::keyClicks(QApplication::focusWidget(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        landed = QApplication::focusWidget()->objectName();
        QTest::mouseClick(dialog.btOK, Qt::LeftButton);
        QTest::mouseClick(dialog.btOK, Qt::LeftButton);
        // Accepted, the study is not to be shown; refused, the test fails and the dialog closes.
        boxes.answer(dialog.isVisible() ? zuvo::ui::Answer::Yes : zuvo::ui::Answer::No);
    });
    MainForm->FileNew->trigger();
    EXPECT_EQ(landed, "edPersonID");
    EXPECT_EQ(boxes.texts(), QStringList{qtr("¿Desea visualizar el estudio ahora?")});

    // Born on 15 March 1958, recorded today.
    const QDate today = QDate::currentDate();
    const int age = today.year() - 1958 - (today < QDate(today.year(), 3, 15) ? 1 : 0);
    TMAPADatabase::PatientData patient;
    ASSERT_TRUE(MAPADatabase->firstPatient(patient));
    EXPECT_EQ(patient.surname, "Garcia");
    EXPECT_EQ(patient.name, "Ana");
    EXPECT_EQ(patient.birthDate, "1958/03/15");
    EXPECT_EQ(patient.gender, "Femenino");
    TMAPADatabase::StudyData row;
    ASSERT_TRUE(MAPADatabase->firstStudy(row));
    EXPECT_EQ(row.patientAge, std::to_string(age));
    EXPECT_EQ(row.patientWeight, "72.5");
    EXPECT_EQ(row.patientHeight, "1.65");

    TMAPAStudy* study = MAPADatabase->openStudy(row.id);
    MainForm->recalculateStudy(study);
    TFormMAPAReport report;
    report.setStudy(study);
    EXPECT_EQ(report.reportGetValue(QStringLiteral("demo/patient/gender")), qtr("Femenino"));
    EXPECT_EQ(report.reportGetValue(QStringLiteral("demo/patient/age")), QString::number(age));
    EXPECT_EQ(report.reportGetValue(QStringLiteral("demo/patient/weight")),
              QStringLiteral("72") + DecimalSeparatorOf(clinic.language) + QStringLiteral("5"));
    MAPADatabase->closeStudy(study);
}

// The known-patient button is reached by Tab after the patient's boxes it fills, or at once by its
// shortcut from any box.
TEST_F(MainWindowTest, TheKnownPatientIsLookedUpAfterThePatientsBoxesOrByItsShortcut)
{
    start();
    const int id = addStudy(readings(12, 12), TMAPAStudy::ACQUIRED_STUDY, "Eva", "Rey");
    QString afterCity;
    QString surname;
    whenStudyDataShows([&](TFormStudyData& dialog) {
        QApplication::setActiveWindow(&dialog);
        dialog.edCity->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        afterCity = QApplication::focusWidget()->objectName();
        dialog.edName->setFocus(Qt::TabFocusReason);
        // The shortcut clicks the button as a click shows, a moment later; the open-study dialog then
        // answers the study.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* open = qobject_cast<TFormOpenStudy*>(QApplication::activeModalWidget())) {
                open->selectedStudyId = id;
                open->accept();
            }
        });
        answer.start(10);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        for (int waited = 0; waited < 2000 && dialog.edSurname->text().isEmpty(); waited += 20)
            QTest::qWait(20);
        answer.stop();
        surname = dialog.edSurname->text();
        boxes.answer(zuvo::ui::Answer::Yes);  // the patient copied is typed data: closing asks
        dialog.reject();
    });
    MainForm->FileNew->trigger();
    EXPECT_EQ(afterCity, "SpeedButton3");
    EXPECT_EQ(surname, "Rey");
}

// A returning patient looked up with Ctrl+F in the wizard is stored with their age on the recording's
// date (today), and the report's "Edad" prints it.
TEST_F(MainWindowTest, AReturningPatientLookedUpIsStoredAndReportedWithTheirAge)
{
    {
        TRawFileMAPADatabase settings;
        settings.writeConfigString("acquisition/source", "Memory card");
        // A recorder whose study needs no card.
        settings.writeConfigString("acquisition/sourceName", "kbn02");
        settings.writeConfigFloat("acquisition/AwakeInit", EncodeTime(8, 0, 0, 0));
        settings.writeConfigFloat("acquisition/AsleepInit", EncodeTime(23, 0, 0, 0));
    }
    start();
    const int earlier = addStudy(readings(12, 12), TMAPAStudy::ACQUIRED_STUDY, "Eva", "Rey");
    TMAPADatabase::PatientData eva;
    ASSERT_TRUE(MAPADatabase->findPatient(earlier, eva));
    eva.birthDate = "1958/03/15";
    MAPADatabase->updatePatient(eva);
    whenStudyDataShows([&](TFormStudyData& dialog) {
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // The open-study dialog answers the earlier study once the shortcut has shown it.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* open = qobject_cast<TFormOpenStudy*>(QApplication::activeModalWidget())) {
                open->selectedStudyId = earlier;
                open->accept();
            }
        });
        answer.start(10);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.edSurname->text().isEmpty(); }));
        answer.stop();
        QTest::mouseClick(dialog.btOK, Qt::LeftButton);
        QTest::mouseClick(dialog.btOK, Qt::LeftButton);
        // Accepted, the study is not to be shown; refused, the test fails and the dialog closes.
        boxes.answer(dialog.isVisible() ? zuvo::ui::Answer::Yes : zuvo::ui::Answer::No);
    });
    MainForm->FileNew->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{qtr("¿Desea visualizar el estudio ahora?")});

    const QDate today = QDate::currentDate();
    const int age = today.year() - 1958 - (today < QDate(today.year(), 3, 15) ? 1 : 0);
    TMAPADatabase::StudyData row;
    bool found = false;
    for (bool more = MAPADatabase->firstStudy(row); more && !found; more = !found && MAPADatabase->nextStudy(row))
        found = row.id != earlier;
    ASSERT_TRUE(found);
    EXPECT_EQ(row.patientAge, std::to_string(age));
    TMAPADatabase::PatientData patient;
    ASSERT_TRUE(MAPADatabase->findPatient(row.patientId, patient));
    EXPECT_EQ(patient.surname, "Rey");
    EXPECT_EQ(patient.birthDate, "1958/03/15");

    TMAPAStudy* study = MAPADatabase->openStudy(row.id);
    MainForm->recalculateStudy(study);
    TFormMAPAReport report;
    report.setStudy(study);
    EXPECT_EQ(report.reportGetValue(QStringLiteral("demo/patient/age")), QString::number(age));
    MAPADatabase->closeStudy(study);
}

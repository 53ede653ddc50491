/*
 * Exercises the platform UI layer through GoogleTest, from the error guard and message boxes to
 * choosers, mail, form translation, action updates, text boxes, dialog focus, single-instance
 * locks, window settings and standard icons. Scripted seams such as test::ScriptedMessages and
 * test::ScriptedChoosers record what the code under test shows and hand back queued answers, so
 * most checks run with no user. Other tests drive real Qt widgets with QTest key clicks, and
 * answer modal loops from timers that fire inside those loops. Two tests start the separate helper
 * named by ZUVO_UI_HELPER and read what it prints. Tests that change the language, PATH or the
 * clipboard set them back or clear them before they end.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/Registry.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DialogFocus.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormSnapshot.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"
#include "platform/ui/PlainTextBox.h"
#include "platform/ui/RichTextBox.h"
#include "platform/ui/Shell.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/StandardIcons.h"
#include "platform/ui/WindowSettings.h"
#include "tests/support/Clipboards.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace zuvo;
using ui::Answer;
using ui::MessageButtons;

namespace {

// Splits the helper's whole standard output into lines, with empty pieces dropped so a trailing
// newline adds no element. readAllStandardOutput drains the buffer, so a second call on the same
// process would return nothing.
QStringList readLines(QProcess& p)
{
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// ---- The error guard and the default error display --------------------------------------------

struct GuardCase {
    // Label passed to SCOPED_TRACE, so a failing row names itself.
    const char* name;
    // Throws the value under test when the guard runs it.
    std::function<void()> thrower;
    // Exact text the error box must carry, after translation and full-stop handling.
    QString shown;
};

TEST(ErrorGuard, ShowsEveryKindOfExceptionAndGoesOn)
{
    // The rows show the rules: a full stop is added to a text that lacks one ("disco lleno"
    // becomes "disco lleno."), and any throw that is no exception type, including a bare C string
    // and an int, falls back to the generic text.
    const GuardCase cases[] = {
        {"system exception", [] { throw Exception("El archivo no es válido."); }, "El archivo no es válido."},
        // The conversion errors' own English texts read in the interface language.
        {"a conversion error", [] { throw EConvertError("'x1' is not a valid integer value"); },
         "«x1» no es un número entero válido."},
        {"a time that does not exist", [] { throw EConvertError("Invalid argument to time encode"); },
         "La hora no es válida."},
        // Ends in a sign that sorts below '.': no full stop is added.
        {"closing sign", [] { throw Exception("Error al crear estudio (1)"); }, "Error al crear estudio (1)"},
        {"fixed text", [] { throw EFixedTextError("No se pudo abrir el archivo"); }, "No se pudo abrir el archivo."},
        {"fixed text kept as it stands", [] { throw EFixedTextError("GetLogicalDriveStrings() failed"); },
         "GetLogicalDriveStrings() failed."},
        // Nothing of the program throws a bare text any more: it is one more unknown failure.
        {"C string", [] { throw "No se pudo abrir el archivo"; }, "Error no especificado."},
        {"std::exception", [] { throw std::runtime_error("disco lleno"); }, "disco lleno."},
        {"anything else", [] { throw 42; }, "Error no especificado."},
    };
    // The message seam is created inside the loop, so each row starts with an empty record and
    // exactly one box must come from that row.
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages boxes;
        // runGuarded returns false when the body threw, after showing the box.
        EXPECT_FALSE(ui::runGuarded(c.thrower));
        ASSERT_EQ(boxes.shown().size(), 1);
        const test::ShownMessage& m = boxes.shown().front();
        EXPECT_EQ(m.kind, ui::MessageKind::Error);
        EXPECT_EQ(m.title, QStringLiteral("Tessamond ZUVO"));
        EXPECT_EQ(m.text, c.shown);
    }
    // The success path: the body runs, runGuarded returns true and nothing is shown.
    test::ScriptedMessages boxes;
    bool ran = false;
    EXPECT_TRUE(ui::runGuarded([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(ErrorGuard, GuardedSlotKeepsTheExceptionOutOfQt)
{
    // guarded() catches inside the slot itself, so click() returns normally and the box still gets
    // the text with the full stop added.
    test::ScriptedMessages boxes;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button,
                     ui::guarded([] { throw Exception("reportData no fue asignado"); }));
    EXPECT_NO_THROW(button.click());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("reportData no fue asignado.")});
}

TEST(ErrorGuard, ApplicationBackstopCatchesWhatEscapesAnEventHandler)
{
    // The backstop runs in a child process, so an exception escaping an event handler cannot end
    // this test run; the helper's output must list the shown texts in order, then "survived".
    QProcess helper;
    helper.start(QStringLiteral(ZUVO_UI_HELPER), {QStringLiteral("backstop")});
    // The 30-second limit keeps a hung helper from stalling the suite, and the ASSERT stops before
    // the output of an unfinished process is read.
    ASSERT_TRUE(helper.waitForFinished(30000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_EQ(readLines(helper),
              (QStringList{QStringLiteral("El archivo no es válido."), QStringLiteral("No se pudo abrir el archivo."),
                           QStringLiteral("disco lleno."), QStringLiteral("Error no especificado."),
                           QStringLiteral("reportData no fue asignado."), QStringLiteral("survived")}))
        << helper.readAllStandardError().toStdString();
}

// ---- Message boxes -------------------------------------------------------------------------------

TEST(Messages, ScriptedAnswersAreGivenInTurnAndEveryTextIsRecorded)
{
    test::ScriptedMessages boxes;
    // Answers are queued before the calls and used in order: the information box takes none, the
    // first question takes Yes and the second takes Cancel.
    boxes.answer(Answer::Yes);
    boxes.answer(Answer::Cancel);
    ui::showInformation(QStringLiteral("Tessamond ZUVO ya se está ejecutando en este equipo."));
    EXPECT_EQ(ui::ask(QStringLiteral("¿Desea visualizar el estudio ahora?"), MessageButtons::YesNo), Answer::Yes);
    EXPECT_EQ(ui::ask(QStringLiteral("¿Desea guardar las modificaciones efectuadas a este estudio?"),
                      MessageButtons::YesNoCancel, QStringLiteral("ATENCIÓN")),
              Answer::Cancel);
    // Zero pending shows that every queued answer was used.
    EXPECT_EQ(boxes.pendingAnswers(), 0);
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[0].kind, ui::MessageKind::Information);
    // A question asked with no title gets the product title, while a given title is kept as it
    // stands.
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Tessamond ZUVO"));
    EXPECT_EQ(boxes.shown()[2].title, QStringLiteral("ATENCIÓN"));
    EXPECT_EQ(boxes.shown()[2].buttons, MessageButtons::YesNoCancel);
}

TEST(Messages, UnscriptedOrImpossibleAnswersFailTheTestInsteadOfWaiting)
{
    test::ScriptedMessages boxes;
    Answer a = Answer::Yes;
    // With nothing queued, ask records a non-fatal failure and returns No instead of blocking. A
    // queued Yes is no button of OkCancel, so that call fails with "not a button" and returns
    // Cancel.
    EXPECT_NONFATAL_FAILURE(a = ui::ask(QStringLiteral("¿Continuar?"), MessageButtons::YesNo), "without a scripted");
    EXPECT_EQ(a, Answer::No);
    boxes.answer(Answer::Yes);
    EXPECT_NONFATAL_FAILURE(a = ui::ask(QStringLiteral("¿Grabar?"), MessageButtons::OkCancel), "not a button");
    EXPECT_EQ(a, Answer::Cancel);
}

TEST(Messages, QtBoxHasSpanishButtonsAndTheProductTitle)
{
    // The real Qt box is used here, so its modal loop has to be answered from inside.
    ui::QtMessages boxes;
    QString title;
    QStringList captions;
    // Answers the box from inside its own modal loop.
    QTimer poll;
    // show() does not return until the box closes, so this poll runs on the box's own modal loop,
    // reads the title and button captions, and then clicks No.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The poll stops as soon as a box is found, so the title and captions are read only once.
        poll.stop();
        title = box->windowTitle();
        for (QAbstractButton* b : box->buttons())
            captions.append(b->text());
        box->button(QMessageBox::No)->click();
    });
    poll.start(10);
    // After ten seconds, whatever modal widget is open gets closed, so a box the poll missed
    // cannot hang the test.
    QTimer::singleShot(10000, [&] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    // An empty title is passed in; the title check shows the product name is filled in.
    const Answer a = boxes.show(ui::MessageKind::Confirmation, QString(), QStringLiteral("¿Desea continuar?"),
                                MessageButtons::YesNoCancel, Answer::Yes);
    EXPECT_EQ(a, Answer::No);
    EXPECT_EQ(title, QStringLiteral("Tessamond ZUVO"));
    // Sorting keeps the check free of the order in which the box lays out its buttons.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("No"), QStringLiteral("Sí")}));
}

// Enter answers a box with its default button: Yes for a plain question, No for one that deletes.
TEST(Messages, EnterPressesTheDefaultButtonWhichIsNoForADeletion)
{
    // Starts a poll and then opens the box through show, whose modal loop runs the poll. The poll
    // makes the box active, presses Return on the focused widget, and rejects the box if it is
    // still open, so nothing hangs.
    const auto enterOn = [](const std::function<Answer()>& show) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            box->activateWindow();
            // Return is sent only once the box is really active and has a focus widget; otherwise
            // the reject below ends the box.
            if (QTest::qWaitForWindowActive(box) && QApplication::focusWidget())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (box->isVisible())
                box->reject();
        });
        poll.start(10);
        // poll lives in this lambda's frame, so it stays alive for the whole time show() runs.
        return show();
    };
    ui::QtMessages boxes;
    // The expected Yes shows that firstAnswer(YesNo), used as the default button, is Yes.
    EXPECT_EQ(enterOn([&] { return boxes.show(ui::MessageKind::Confirmation, QString(), QStringLiteral("¿Ver?"),
                                              MessageButtons::YesNo, ui::firstAnswer(MessageButtons::YesNo)); }),
              Answer::Yes);
    EXPECT_EQ(enterOn([&] { return boxes.show(ui::MessageKind::Confirmation, QString(), QStringLiteral("¿Eliminar?"),
                                              MessageButtons::YesNo, Answer::No); }),
              Answer::No);

    // confirmDestructive is checked through the scripted seam. It must ask a YesNo question with
    // No as the default, and a No answer makes it return false.
    test::ScriptedMessages scripted;
    scripted.answer(Answer::No);
    EXPECT_FALSE(ui::confirmDestructive(QStringLiteral("¿Eliminar?")));
    ASSERT_EQ(scripted.shown().size(), 1);
    EXPECT_EQ(scripted.shown()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(scripted.shown()[0].defaultButton, Answer::No);
}

// ---- Choosers ------------------------------------------------------------------------------------

TEST(Choosers, ScriptedChoosersAnswerInTurnAndRecordWhatWasAsked)
{
    // File and folder answers are queued separately and handed back in order, whatever arguments
    // the calls pass.
    test::ScriptedChoosers dialogs;
    dialogs.answerFile(QStringLiteral("/tmp/Pérez Juan - Informe ZUVO.pdf"));
    dialogs.answerFile(std::nullopt);
    dialogs.answerFolder(std::nullopt);
    const QString filter = QStringLiteral("Archivos Adobe PDF (*.pdf)|*.pdf");
    // The first queued path comes back as the result; the queued nullopt answers come back
    // unchanged.
    EXPECT_EQ(ui::choosers().saveFile(nullptr, QString(), QStringLiteral("Pérez Juan - Informe ZUVO"), filter,
                                      QStringLiteral("pdf"), true),
              QStringLiteral("/tmp/Pérez Juan - Informe ZUVO.pdf"));
    EXPECT_EQ(ui::choosers().saveFile(nullptr, QString(), QString(), filter, QStringLiteral("pdf"), true),
              std::nullopt);
    EXPECT_EQ(ui::choosers().chooseFolder(nullptr, QString(), QStringLiteral("C:\\")), std::nullopt);
    // All three calls go into one record in call order, file and folder calls alike, with the
    // proposed name and filter kept.
    ASSERT_EQ(dialogs.calls().size(), 3);
    EXPECT_EQ(dialogs.calls()[0].proposed, QStringLiteral("Pérez Juan - Informe ZUVO"));
    EXPECT_EQ(dialogs.calls()[0].filter, filter);
    EXPECT_EQ(dialogs.calls()[2].kind, test::ChooserCall::Kind::Folder);
}

TEST(Choosers, ClassLibraryFiltersBecomeQtFilters)
{
    // The filter strings alternate description and pattern, separated by '|'. A description that
    // already holds its pattern in parentheses stays as it is; otherwise the pattern is appended,
    // with ';' turned into a blank. Pairs are joined by ";;", so "Estudios|*.mapa" gives "Estudios
    // (*.mapa)", and empty input gives empty output.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Archivos Adobe PDF (*.pdf)|*.pdf", "Archivos Adobe PDF (*.pdf)"},
        {"Estudios|*.mapa", "Estudios (*.mapa)"},
        {"Imágenes|*.bmp;*.jpg|Todos (*.*)|*.*", "Imágenes (*.bmp *.jpg);;Todos (*.*)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::qtFileFilter(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// ---- The hourglass ---------------------------------------------------------------------------------

TEST(BusyCursor, DefaultCursorComesBackAfterAThrowAndAfterNesting)
{
    // runGuarded catches the throw below and shows it, and the scripted seam takes that box.
    test::ScriptedMessages boxes;
    // Precondition: no override cursor is set, so the final check can require nullptr.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const bool ran = ui::runGuarded([] {
        ui::BusyCursor outer;
        {
            ui::BusyCursor inner;
        }
        // The inner one ended inside the outer work: still busy.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw Exception("Error durante generación del informe");
    });
    EXPECT_FALSE(ran);
    // The throw unwound outer, and no override cursor is left afterwards, so nesting followed by
    // an exception leaves the default cursor.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(boxes.shown().size(), 1);
}

// ---- Mail ------------------------------------------------------------------------------------------

class FakeXdgEmail : public ::testing::Test {
protected:
    // Puts a fake xdg-email script first on PATH, so the mailer runs it instead of any installed
    // program.
    void SetUp() override
    {
        m_folder = test::makeTempFolder(QStringLiteral("bin"));
        const QString script = m_folder + QStringLiteral("/xdg-email");
        // Records its arguments, one NUL-terminated each, and exits with the code in the file "exit".
        test::writeFileBytes(script, "#!/bin/sh\n"
                                     "dir=$(dirname \"$0\")\n"
                                     "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$dir/args\"\n"
                                     "exit $(cat \"$dir/exit\" 2>/dev/null || echo 0)\n");
        // Owner read, write and execute permission lets the shell run the script.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The old PATH is saved and put back in TearDown, which also runs after a failed test.
        m_path = qgetenv("PATH");
        qputenv("PATH", m_folder.toLocal8Bit() + ':' + m_path);
    }
    void TearDown() override { qputenv("PATH", m_path); }

    // Reads the arguments the script wrote. They are NUL-separated because no argument can contain
    // a NUL, while blanks and newlines can appear.
    QStringList recordedArguments() const
    {
        QStringList args = QString::fromUtf8(test::readFileBytes(m_folder + QStringLiteral("/args")))
                               .split(QLatin1Char('\0'));
        args.removeLast(); // after the last terminator
        return args;
    }

    // Builds a mail with one attachment and two recipients: a named one, and one with an empty
    // name and address and its flag set.
    static ui::MailMessage reportMail(const QString& pdf)
    {
        ui::MailMessage m;
        m.subject = QStringLiteral("Estudio Tessamond ZUVO");
        m.body = QStringLiteral("Tessamond");
        m.attachments = {pdf};
        m.recipients = {{QStringLiteral("N.N."), QStringLiteral("nn@example.com"), false}, {QString(), QString(), true}};
        return m;
    }

    QString m_folder;
    QByteArray m_path;
};

TEST_F(FakeXdgEmail, HandsTheMessageOverAsAnArgumentList)
{
    // Blanks, accents and shell characters reach the mail program untouched.
    const QString pdf = test::makeTempFolder(QStringLiteral("TempMail")) + QStringLiteral("/12 Pérez $(Juan).pdf");
    // Writes a small file at that path, so the attachment names a real file.
    test::writeFileBytes(pdf, "%PDF-1.4\n");
    ui::XdgMailer mailer;
    EXPECT_TRUE(mailer.send(reportMail(pdf))) << mailer.errorString().toStdString();
    // Expected order: --utf8, subject, body, the attachment, then the address. The recipient with
    // the empty address adds no argument.
    EXPECT_EQ(recordedArguments(),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Estudio Tessamond ZUVO"),
                           QStringLiteral("--body"), QStringLiteral("Tessamond"), QStringLiteral("--attach"), pdf,
                           QStringLiteral("nn@example.com")}));
}

TEST_F(FakeXdgEmail, ReportsAFailedHandOver)
{
    // The script takes its exit code from the file "exit"; with a code of 5, send fails and
    // errorString mentions that code.
    test::writeFileBytes(m_folder + QStringLiteral("/exit"), "5\n");
    ui::XdgMailer mailer;
    EXPECT_FALSE(mailer.send(reportMail(QStringLiteral("/nada.pdf"))));
    EXPECT_TRUE(mailer.errorString().contains(QStringLiteral("código 5"))) << mailer.errorString().toStdString();
    // 3: xdg-utils found no program for the request.
    test::writeFileBytes(m_folder + QStringLiteral("/exit"), "3\n");
    EXPECT_FALSE(mailer.send(reportMail(QStringLiteral("/nada.pdf"))));
    EXPECT_EQ(mailer.errorString(), QStringLiteral("No hay ningún programa de correo instalado."));

    // PATH now points to an empty folder, so xdg-email cannot be found and the error names the
    // program; TearDown restores PATH.
    qputenv("PATH", test::makeTempFolder(QStringLiteral("empty")).toLocal8Bit());
    EXPECT_FALSE(mailer.send(reportMail(QStringLiteral("/nada.pdf"))));
    EXPECT_TRUE(mailer.errorString().contains(QLatin1String("xdg-email")));
}

// ---- Translation of forms --------------------------------------------------------------------------

TEST(FormTranslation, TranslatesEveryTextOfASmallFormOnce)
{
    // Switches to the fixture catalog and Italian, so every expected text below is a translation;
    // the last two lines put the normal catalog and Spanish back for later tests.
    i18n::initialize(QStringLiteral(ZUVO_UI_FIXTURE_LOCALE));
    i18n::useLanguage("it");

    QDialog form;
    form.setWindowTitle(QStringLiteral("Datos del registro"));
    auto* layout = new QVBoxLayout(&form);
    auto* comment = new QLabel(QStringLiteral("Comentario"), &form);
    auto* name = new QLabel(QStringLiteral("Comentario"), &form); // data, not a text of the form
    // keepUntranslated marks this label, so translateComponent leaves it in Spanish even though
    // the same text is translated in comment.
    ui::keepUntranslated(name);
    auto* reject = new QCheckBox(QStringLiteral("Rechazado"), &form);
    auto* ok = new QPushButton(QStringLiteral("Aceptar"), &form);
    auto* group = new QGroupBox(QStringLiteral("Registro"), &form);
    auto* tabs = new QTabWidget(&form);
    tabs->addTab(new QWidget, QStringLiteral("Estudio"));
    tabs->addTab(new QWidget, QStringLiteral("Parámetros"));
    auto* list = new QTreeWidget(&form);
    list->setHeaderLabels({QStringLiteral("Fecha"), QStringLiteral("Hora")});
    auto* styles = new QComboBox(&form);
    styles->addItem(QStringLiteral("Distancias"));
    auto* fileNew = new QAction(QStringLiteral("&Nuevo estudio"), &form);
    // The hint's short part before '|' becomes the tooltip and the long part the status tip, both
    // translated, as the checks on fileNew show.
    ui::setHint(fileNew, QStringLiteral("Nuevo estudio|Crea un nuevo estudio a partir de una grabación"));
    auto* rejectAction = new QAction(QStringLiteral("Rechazar"), &form);
    // Only a status tip is set on this action; the checks expect its tooltip to be the translated
    // action text.
    rejectAction->setStatusTip(QStringLiteral("Medición rechazada"));
    auto* menu = new QMenu(QStringLiteral("&Archivo"), &form);
    menu->addAction(fileNew);
    auto* toolButton = new QToolButton(&form);
    // The tool button takes its text from fileNew; the expected text has no '&'.
    toolButton->setDefaultAction(fileNew);
    for (QWidget* w : std::initializer_list<QWidget*>{comment, name, reject, ok, group, tabs, list, styles, toolButton})
        layout->addWidget(w);

    ui::translateComponent(&form);
    // A second walk (a frame translating its owner's objects again) changes nothing already done,
    // and translates what was added since.
    auto* late = new QLabel(QStringLiteral("Hora"), &form);
    ui::translateComponent(&form);

    // Mnemonic '&' marks stay in front of the translated word, as in "&Nuovo studio" and "&File".
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Dati della registrazione"));
    EXPECT_EQ(comment->text(), QStringLiteral("Commento"));
    EXPECT_EQ(name->text(), QStringLiteral("Comentario"));
    EXPECT_EQ(reject->text(), QStringLiteral("Rifiutato"));
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(group->title(), QStringLiteral("Registrazione"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Studio"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Parametri"));
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Data"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Ora"));
    EXPECT_EQ(styles->itemText(0), QStringLiteral("Distanze"));
    EXPECT_EQ(fileNew->text(), QStringLiteral("&Nuovo studio"));
    EXPECT_EQ(fileNew->toolTip(), QStringLiteral("Nuovo studio"));
    EXPECT_EQ(fileNew->statusTip(), QStringLiteral("Crea un nuovo studio da una registrazione"));
    EXPECT_EQ(rejectAction->text(), QStringLiteral("Rifiuta"));
    EXPECT_EQ(rejectAction->toolTip(), QStringLiteral("Rifiuta"));
    EXPECT_EQ(rejectAction->statusTip(), QStringLiteral("Misurazione rifiutata"));
    EXPECT_EQ(menu->title(), QStringLiteral("&File"));
    EXPECT_EQ(toolButton->text(), QStringLiteral("Nuovo studio"));
    // The label added between the two walks is translated by the second walk.
    EXPECT_EQ(late->text(), QStringLiteral("Ora"));

    // Puts back the test locale and Spanish, so later tests see their usual texts.
    i18n::initialize(test::localeDir());
    i18n::useLanguage("es");
}

TEST(FormTranslation, HintWithoutBarServesAsBothTips)
{
    QAction import(QStringLiteral("Importar desde Carpeta..."), nullptr);
    // A hint with no '|' serves whole as both the tooltip and the status tip.
    ui::setHint(&import, QStringLiteral("Importar grabación de Tessamond ZUVO"));
    EXPECT_EQ(import.toolTip(), QStringLiteral("Importar grabación de Tessamond ZUVO"));
    EXPECT_EQ(import.statusTip(), QStringLiteral("Importar grabación de Tessamond ZUVO"));
}

// ---- Action updates and frame keys -----------------------------------------------------------------

TEST(ActionUpdates, RecomputedAfterEachCommandAndBeforeAMenuShows)
{
    // The scripted seam takes the box the failing command shows.
    test::ScriptedMessages boxes;
    QWidget window;
    ui::ActionList actions;
    bool studyOpen = false;
    bool reportVisible = false;
    QAction fileClose(QStringLiteral("&Cerrar estudio"), &window);
    QAction showReport(QStringLiteral("Informe"), &window);
    QAction fileOpen(QStringLiteral("&Abrir estudio"), &window);
    QAction failing(QStringLiteral("Falla"), &window);
    // The predicates are evaluated as soon as they are registered, as the checks right after show.
    actions.enabledWhile(&fileClose, [&] { return studyOpen; });
    actions.enabledAndCheckedWhile(&showReport, [&] { return studyOpen; }, [&] { return reportVisible; });
    EXPECT_FALSE(fileClose.isEnabled());
    EXPECT_FALSE(showReport.isEnabled());

    // onExecute runs the handler and then recomputes every registered action, which is why
    // fileClose turns enabled after trigger().
    actions.onExecute(&fileOpen, [&] { studyOpen = true; });
    fileOpen.trigger();
    EXPECT_TRUE(fileClose.isEnabled());
    EXPECT_TRUE(showReport.isEnabled());
    EXPECT_FALSE(showReport.isChecked());

    reportVisible = true;
    QMenu view;
    // Emitting aboutToShow stands in for the menu opening; the watched menu triggers a recompute,
    // so the checked state follows reportVisible.
    actions.watchMenu(&view);
    emit view.aboutToShow();
    EXPECT_TRUE(showReport.isChecked());

    // A command that fails is shown, and the actions still follow what it changed before failing.
    actions.onExecute(&failing, [&] {
        studyOpen = false;
        throw EFixedTextError("No se pudo abrir el archivo");
    });
    // The throw is caught and shown inside trigger(), and the recompute still runs afterwards.
    EXPECT_NO_THROW(failing.trigger());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("No se pudo abrir el archivo.")});
    EXPECT_FALSE(fileClose.isEnabled());
}

TEST(ActionUpdates, NoHandlerRunsWhileOrAfterItsOwnerIsDestroyed)
{
    // An active window that is deleted hands the focus on, and every list updates: the handlers of
    // the window going away would read its members after their destructors ran. Its list goes with
    // it, and no later update finds it.
    struct Form : QMainWindow {
        // The predicate captures a copy of the shared flag, not the form, so it can still tell
        // after destruction whether it ran late. runs counts calls while the form lives and late
        // counts calls after.
        Form(std::shared_ptr<bool> gone, int* runs, int* late) : gone(std::move(gone))
        {
            setCentralWidget(new QLineEdit(this));
            actions = std::make_unique<ui::ActionList>();
            actions->enabledWhile(new QAction(this), [flag = this->gone, runs, late] {
                ++*(*flag ? late : runs);
                return true;
            });
        }
        // Sets the flag in the derived destructor body, before members and QMainWindow's children
        // are torn down.
        ~Form() override { *gone = true; }
        std::shared_ptr<bool> gone;
        // Declared after gone, so the list is destroyed before the flag it captured a copy of.
        std::unique_ptr<ui::ActionList> actions;
    };
    auto gone = std::make_shared<bool>(false);
    int runs = 0, late = 0;
    // A second shown window gives the focus somewhere to go when the form is deleted.
    QWidget other;
    other.show();
    auto* form = new Form(gone, &runs, &late);
    // The QPointer turns null when the ActionList is destroyed, which shows that the list went
    // with the form.
    QPointer<ui::ActionList> list = form->actions.get();
    form->show();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->centralWidget()->setFocus();
    ui::ActionList::updateAll();
    // At least two calls: one when the predicate is registered and one from updateAll.
    EXPECT_GE(runs, 2); // on being added and on each update
    delete form;
    EXPECT_TRUE(*gone);
    EXPECT_TRUE(list.isNull());
    // After deletion, a global update and a focus change run no predicate: runs stays the same and
    // late stays zero.
    const int before = runs;
    ui::ActionList::updateAll();
    other.setFocus();
    EXPECT_EQ(runs, before);
    EXPECT_EQ(late, 0);
}

TEST(ActionUpdates, FrameKeyActsOnlyInTheFrameWithTheFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tables = new QWidget(&window);
    auto* graphs = new QWidget(&window);
    auto* tablesEdit = new QPushButton(QStringLiteral("t"), tables);
    auto* graphsEdit = new QPushButton(QStringLiteral("g"), graphs);
    layout->addWidget(tables);
    layout->addWidget(graphs);
    int tablesHits = 0;
    int graphsHits = 0;
    QAction tablesReject(tables);
    QAction graphsReject(graphs);
    QObject::connect(&tablesReject, &QAction::triggered, [&] { ++tablesHits; });
    QObject::connect(&graphsReject, &QAction::triggered, [&] { ++graphsHits; });
    // The same F3 key is bound in both frames; the checks show that each action fires only while
    // the focus is inside its own frame.
    ui::setFrameShortcut(tables, &tablesReject, QKeySequence(Qt::Key_F3));
    ui::setFrameShortcut(graphs, &graphsReject, QKeySequence(Qt::Key_F3));

    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    graphsEdit->setFocus();
    QTest::keyClick(graphsEdit, Qt::Key_F3);
    EXPECT_EQ(graphsHits, 1);
    EXPECT_EQ(tablesHits, 0);
    tablesEdit->setFocus();
    QTest::keyClick(tablesEdit, Qt::Key_F3);
    EXPECT_EQ(tablesHits, 1);
    EXPECT_EQ(graphsHits, 1);
}

// ---- Text boxes ---------------------------------------------------------------------------------

// Ctrl+V and the context menu's Paste in a multi-line box, whatever the clipboard holds: the text held
// goes in, and nothing when there is none; the menu entry and a paste command follow the clipboard as
// it changes, with no other event. Qt's one-line boxes, plain and in a combo box, take Ctrl+V as
// safely.
TEST(TextBoxes, PasteTakesOnlyTextAndCommandsFollowTheClipboard)
{
    QDialog dialog;
    auto* box = new ui::PlainTextBox(&dialog);
    auto* line = new QLineEdit(&dialog);
    auto* combo = new QComboBox(&dialog);
    combo->setEditable(true);
    // The layout is built on the dialog and then reached through dialog.layout().
    new QVBoxLayout(&dialog);
    for (QWidget* w : std::initializer_list<QWidget*>{box, line, combo})
        dialog.layout()->addWidget(w);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ui::ActionList actions;
    QAction paste(QStringLiteral("Pegar"), &dialog);
    // The predicate reads the clipboard; the loop checks that paste follows each fill with no
    // explicit update call.
    actions.enabledWhile(&paste, [] { return ui::clipboardHoldsText(); });
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Each case fills the clipboard and gives the text a paste must insert; an empty pasted text
    // means the clipboard holds no text.
    for (const test::ClipboardCase& c : test::Clipboards) {
        SCOPED_TRACE(c.name);
        c.fill(clipboard);
        const bool text = !c.pasted.isEmpty();
        EXPECT_EQ(paste.isEnabled(), text);
        // Reset to "ab" with the cursor at the end, so a paste appends and the expected text is
        // "ab" followed by the pasted text.
        box->setPlainText(QStringLiteral("ab"));
        box->moveCursor(QTextCursor::End);
        box->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->toPlainText(), QStringLiteral("ab") + c.pasted);
        // createStandardContextMenu hands ownership to the caller, so the unique_ptr deletes the
        // menu.
        std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
        // The menu entry must be enabled only when text is held; triggering it adds a second copy,
        // hence pasted appears twice below.
        if (QAction* entry = test::contextPaste(menu.get())) {
            EXPECT_EQ(entry->isEnabled(), text);
            if (entry->isEnabled())
                entry->trigger();
        }
        EXPECT_EQ(box->toPlainText(), QStringLiteral("ab") + c.pasted + c.pasted);
        // The plain line edit and the combo box's editor get the same Ctrl+V check.
        for (QLineEdit* oneLine : {line, combo->lineEdit()}) {
            oneLine->setText(QStringLiteral("ab"));
            oneLine->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(oneLine->text(), QStringLiteral("ab") + c.pasted);
        }
    }
    // Clears the clipboard, so later tests start without the last case's content.
    clipboard->clear();
}

// In a dialog Tab leaves either multi-line box for the next box and Shift+Tab comes back, as from a
// one-line box; in a window that is no dialog (the conclusions) Tab types a tab.
TEST(TextBoxes, TabLeavesAMultiLineBoxInADialogOnly)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* line = new QLineEdit(&dialog);
    auto* plain = new ui::PlainTextBox(&dialog);
    auto* rich = new ui::RichTextBox(&dialog);
    auto* ok = new QPushButton(QStringLiteral("Aceptar"), &dialog);
    for (QWidget* w : std::initializer_list<QWidget*>{line, plain, rich, ok})
        layout->addWidget(w);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Each pass types x into the focused widget and then presses Tab, so each multi-line box gets
    // one x and Tab moves the focus instead of typing.
    line->setFocus(Qt::TabFocusReason);
    for (QWidget* next : std::initializer_list<QWidget*>{plain, rich, ok}) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    // Shift+Backtab walks back through the same boxes to the line edit.
    for (QWidget* back : std::initializer_list<QWidget*>{rich, plain, line}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), back);
    }
    // Each multi-line box holds only the x typed into it, so Tab added no tab character in the
    // dialog.
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("x"));
    EXPECT_EQ(rich->toPlainText(), QStringLiteral("x"));

    // A plain QWidget window is no dialog: there Tab stays in the box and types a tab character.
    QWidget window;
    auto* windowLayout = new QVBoxLayout(&window);
    auto* notes = new ui::RichTextBox(&window);
    auto* memo = new ui::PlainTextBox(&window);
    windowLayout->addWidget(notes);
    windowLayout->addWidget(memo);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    notes->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), notes);
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("\t"));
    memo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\t"));
}

// ---- The focus after a dialog --------------------------------------------------------------------

// A modal dialog that closes through its own question (Escape, "discard?", Yes) leaves the keyboard
// to the window it blocked: the window's shortcuts and boxes take the keys at once, with no click.
TEST(DialogFocus, AClosedModalDialogHandsTheKeyboardBackToTheWindowItBlocked)
{
    // Turned on before the dialog opens; its effect is checked after the dialog closes.
    ui::returnFocusAfterDialogs();
    test::ScriptedMessages boxes;
    // This dialog's reject asks confirmDiscardChanges and closes only on a yes, so Escape goes
    // through the scripted question.
    struct Asking : QDialog {
        using QDialog::QDialog;
        void reject() override
        {
            if (ui::confirmDiscardChanges())
                QDialog::reject();
        }
    };
    QMainWindow window;
    auto* box = new QLineEdit(&window);
    window.setCentralWidget(box);
    int menuKeys = 0;
    QAction file(QStringLiteral("&Archivo"), &window);
    // Alt+A on the window counts shortcut presses; it has to reach the window with no click after
    // the dialog closes.
    file.setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    window.addAction(&file);
    QObject::connect(&file, &QAction::triggered, [&] { ++menuKeys; });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();

    Asking dialog(&window);
    auto* typed = new QLineEdit(&dialog);
    new QVBoxLayout(&dialog);
    dialog.layout()->addWidget(typed);
    // open() shows the dialog window-modal and returns at once, so the test can keep sending keys.
    dialog.open();
    QApplication::setActiveWindow(&dialog);
    typed->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Garcia"));
    // Yes is queued before Escape, because the question is asked while the key press is handled.
    boxes.answer(Answer::Yes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(boxes.shown().size(), 1);
    // The window system answers between events.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), box);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(menuKeys, 1);
}

// ---- Single instance -------------------------------------------------------------------------------

TEST(SingleInstance, RefusedWhileAnotherCopyRunsAndTakenOverAfterItEnds)
{
    const QString folder = test::makeTempFolder(QStringLiteral("run"));
    // Two rounds on the same folder: one kills the holder so its lock file stays behind, the other
    // ends it by writing a line to its input.
    for (const bool crash : {true, false}) {
        SCOPED_TRACE(crash ? "holder crashed" : "holder ended");
        QProcess holder;
        holder.start(QStringLiteral(ZUVO_UI_HELPER), {QStringLiteral("lock"), folder});
        // The helper prints "locked" once it holds the lock; waiting for that line makes sure the
        // lock is taken before this process tries.
        ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().toStdString();
        ASSERT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));

        // The lock file is the folder plus this name with ".lock", as the final check shows.
        ui::SingleInstance second(QStringLiteral("Norlix.TessamondMAPA.Instance"), folder);
        {
            // A copy that has run for an hour still holds its lock.
            QFile lock(second.lockFilePath());
            ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
            lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        }
        EXPECT_FALSE(second.acquire());
        // A refused acquire leaves isHeld false.
        EXPECT_FALSE(second.isHeld());

        if (crash) {
            holder.kill(); // the lock file stays behind
        } else {
            holder.write("\n");
            holder.closeWriteChannel();
        }
        ASSERT_TRUE(holder.waitForFinished(30000));
        // A killed holder leaves its file and one that ended removes it; acquire succeeds in both
        // cases.
        EXPECT_EQ(QFile::exists(second.lockFilePath()), crash);
        EXPECT_TRUE(second.acquire());
        EXPECT_TRUE(second.isHeld());
    } // the lock goes with its object
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Norlix.TessamondMAPA.Instance.lock")));
}

// ---- Window settings -------------------------------------------------------------------------------

TEST(WindowSettings, DefaultsRoundTripAndDamagedValues)
{
    ui::WindowSettings settings;
    // Before any write, each read returns the default it is given.
    EXPECT_TRUE(settings.readBool(QStringLiteral("MainForm"), QStringLiteral("ShowToolbar"), true));
    EXPECT_EQ(settings.readString(QStringLiteral("FormImport"), QStringLiteral("LastLocation"), QStringLiteral("C:\\")),
              QStringLiteral("C:\\"));

    settings.writeBool(QStringLiteral("MainForm"), QStringLiteral("ShowToolbar"), false);
    settings.writeString(QStringLiteral("FormImport"), QStringLiteral("LastLocation"), QStringLiteral("/media/estudios"));
    settings.writeString(QStringLiteral("FormConclusionEdit"), QStringLiteral("Size"), QStringLiteral("14"));
    settings.writeInteger(QStringLiteral("FormConclusionEdit"), QStringLiteral("Font"), 3);

    // A second object reads back what the first one wrote, with nothing passed between them.
    const ui::WindowSettings later; // as at the next start
    EXPECT_FALSE(later.readBool(QStringLiteral("MainForm"), QStringLiteral("ShowToolbar"), true));
    EXPECT_EQ(later.readString(QStringLiteral("FormImport"), QStringLiteral("LastLocation"), QStringLiteral("C:\\")),
              QStringLiteral("/media/estudios"));
    // A value written as the string "14" reads back as the integer 14.
    EXPECT_EQ(later.readInteger(QStringLiteral("FormConclusionEdit"), QStringLiteral("Size"), 11), 14);
    EXPECT_EQ(later.readInteger(QStringLiteral("FormConclusionEdit"), QStringLiteral("Font"), 0), 3);
    // The values sit in the program's registry key.
    EXPECT_EQ(RegistryKey(QStringLiteral("Software\\Norlix\\Tessamond ZUVO\\MainForm")).readInteger(QStringLiteral("ShowToolbar")), 0);

    // A text that is no number and a binary value are stored under the section name; the reads
    // below expect their defaults, 0 and taLeftJustify, back.
    RegistryKey damaged(QStringLiteral("FormConclusionEdit"));
    damaged.writeString(QStringLiteral("Color"), QStringLiteral("rojo"));
    damaged.writeBinary(QStringLiteral("Alignment"), QByteArray("\x01\x02", 2));
    // flush writes the values out before the other object reads them.
    damaged.flush();
    EXPECT_EQ(later.readInteger(QStringLiteral("FormConclusionEdit"), QStringLiteral("Color"), 0), 0);
    EXPECT_EQ(later.readString(QStringLiteral("FormConclusionEdit"), QStringLiteral("Alignment"),
                               QStringLiteral("taLeftJustify")),
              QStringLiteral("taLeftJustify"));
}

// The standard icons decoded as drawn are the style's own, at every size and mode, on screens of
// one and two device pixels per pixel: pictures, sizes and what is painted.
TEST(StandardIcons, SameAsTheStylesOwnAtEverySizeAndMode)
{
    const QStyle::StandardPixmap icons[] = {
        QStyle::SP_FileDialogContentsView, QStyle::SP_MediaSeekForward, QStyle::SP_FileDialogListView,
        QStyle::SP_DialogHelpButton,       QStyle::SP_BrowserReload,    QStyle::SP_FileDialogInfoView,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_MessageBoxInformation, QStyle::SP_DirHomeIcon,
        QStyle::SP_FileIcon,               QStyle::SP_DialogSaveButton};
    // Paints the icon into a 40-by-40 logical image at the given device pixel ratio, clear at
    // first, centred in a 32-pixel square with a 4-pixel margin; at ratio 2 the buffer is 80 by
    // 80.
    const auto painted = [](const QIcon& icon, qreal ratio, QIcon::Mode mode) {
        QImage image(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        icon.paint(&painter, QRect(4, 4, 32, 32), Qt::AlignCenter, mode);
        return image;
    };
    for (const QStyle::StandardPixmap which : icons) {
        // Each icon from ui::standardIcon is compared with the style's own icon, mode by mode and
        // size by size.
        const QIcon ours = zuvo::ui::standardIcon(which);
        const QIcon style = QApplication::style()->standardIcon(which);
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            for (const int side : {16, 24, 32, 48, 64, 128}) {
                SCOPED_TRACE(testing::Message() << "icon " << which << " mode " << mode << " size " << side);
                const QSize size(side, side);
                // The reported size has to match at each of the six sizes, before any pixels are
                // compared.
                EXPECT_EQ(ours.actualSize(size, mode), style.actualSize(size, mode));
                for (const qreal ratio : {1.0, 2.0}) {
                    // The pixmap at each device pixel ratio must match in ratio and in every
                    // pixel.
                    const QPixmap a = ours.pixmap(size, ratio, mode);
                    const QPixmap b = style.pixmap(size, ratio, mode);
                    EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio());
                    EXPECT_EQ(a.toImage(), b.toImage()) << ratio;
                }
            }
            // Painting through QPainter is compared too, since painting may choose a pixmap other
            // than the one pixmap() returns.
            for (const qreal ratio : {1.0, 2.0})
                EXPECT_EQ(painted(ours, ratio, mode), painted(style, ratio, mode)) << which << " " << ratio;
        }
    }
}

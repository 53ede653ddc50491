// The conclusions view, its rich-text editor frame and the phrase dialog.
#include "core/MAPADatabase.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/ui/WindowSettings.h"
#include "report/PhraseTreeFile.h"
#include "report/fPhraseEdit.h"
#include "report/frConclusionView.h"
#include "report/frRichEdit.h"
#include "tests/support/Clipboards.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTest>
#include <QTextList>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace zuvo::test;

namespace {

// Builds the path of the Spanish ("ES") main phrase file inside the data folder, creating the
// folder first; the folder path loses its last character before it is handed to mainFilePath.
QString phraseFile()
{
    ensureDataFolder();
    QString folder = dataFolderPath();
    folder.chop(1);
    return phrasetree::mainFilePath(folder, QStringLiteral("ES"));
}

// Wraps plain text in a scratch QTextDocument and serialises it with writeRtf, giving the RTF
// bytes that phrases and study conclusions are stored as.
QByteArray rtfOf(const QString& text)
{
    QTextDocument document;
    document.setPlainText(text);
    return writeRtf(document);
}

// A group "Hallazgos" with the phrases "Uno", "Dos" and "Tres", and an empty group "Otros".
void writePhraseTree()
{
    // The tree is only a scratch holder for the nodes. The fixture writes the file before it
    // builds the view, so the view's tree starts with these nodes and group() is "Hallazgos".
    QTreeWidget tree;
    QTreeWidgetItem* group = phrasetree::newNode(nullptr, &tree, QStringLiteral("Hallazgos"));
    for (const char* name : {"Uno", "Dos", "Tres"}) {
        QTreeWidgetItem* phrase = phrasetree::newNode(group, &tree, QLatin1String(name));
        // Each phrase's text is "Frase <name>.", e.g. "Frase Dos." for the second one, which the
        // preview checks compare against.
        phrasetree::setPhrase(phrase, rtfOf(QStringLiteral("Frase %1.").arg(QLatin1String(name))));
    }
    // A second top-level node with no children, so that after "Hallazgos" is deleted one group,
    // "Otros", remains first.
    phrasetree::newNode(nullptr, &tree, QStringLiteral("Otros"));
    phrasetree::writePhraseFile(phraseFile(), tree);
}

// Compares by plain text only, so formatting picked up through RTF does not affect the checks.
QString plain(const QTextEdit* editor)
{
    return editor->toPlainText();
}

// Column-0 labels of a group's children, in tree order; used to check the order after moves and
// additions.
QStringList childLabels(const QTreeWidgetItem* group)
{
    QStringList out;
    for (int i = 0; i < group->childCount(); ++i)
        out << group->child(i)->text(0);
    return out;
}

// Types a label into the in-place editor and confirms it with Enter.
void commitLabel(QLineEdit* editor, const QString& text)
{
    editor->setText(text);
    // Return is sent straight to the line edit, the widget that holds the keyboard focus while a
    // label is being edited.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    // The delegate commits through a queued call.
    QApplication::processEvents();
}

// Runs fn once the modal dialog that the command opens is showing.
void whenDialogShows(std::function<void()> fn)
{
    // A zero-delay single shot is queued on the event loop. The command that follows blocks in the
    // dialog's own loop, which runs fn once the dialog shows. So this must be called before the
    // action is triggered, never after.
    QTimer::singleShot(0, qApp, std::move(fn));
}

// The phrase dialog showing now.
TFormPhraseEdit* shownPhraseDialog()
{
    // The dialog is found as the application's active modal widget. EXPECT rather than ASSERT is
    // used because gtest's ASSERT macros only work in functions returning void; a miss is recorded
    // and null is returned.
    auto* dialog = qobject_cast<TFormPhraseEdit*>(QApplication::activeModalWidget());
    EXPECT_NE(dialog, nullptr);
    return dialog;
}

// Each test gets a freshly written phrase file, a new database with one study that has no signal,
// and a conclusions view bound to that study.
struct ConclusionsFixture : ::testing::Test {
    void SetUp() override
    {
        // Must come before the view is built, so the view reads this tree and not one left by an
        // earlier test.
        writePhraseTree();
        database = std::make_unique<TRawFileMAPADatabase>();
        // The global database pointer is set here and cleared in TearDown before the database is
        // destroyed.
        MAPADatabase = database.get();
        TMAPADatabase::StudyData row;
        TMAPADatabase::PatientData patient;
        // No signal is given (nullptr); these tests use only the study's properties, such as
        // "conclusions".
        study = database->createStudy(row, patient, nullptr);
        view = std::make_unique<TFrameConclusionView>();
        view->setStudy(study);
    }
    void TearDown() override
    {
        // The view goes first, then the global pointer, then the database that created the view's
        // study.
        view.reset();
        MAPADatabase = nullptr;
        database.reset();
    }

    // The first top-level node: "Hallazgos" as written, or "Otros" once "Hallazgos" has been
    // deleted.
    QTreeWidgetItem* group() const { return view->tvPhrases->topLevelItem(0); }
    // The editor of the study's conclusions, where phrases are inserted and saved.
    QTextEdit* conclusions() const { return view->frmConclusionEdit->richEditText; }
    // The read-only preview of the selected phrase.
    QTextEdit* preview() const { return view->frmPhraseEdit->richEditText; }
    // Making a node current is what drives the preview and the enabling of the actions in the
    // view.
    void select(QTreeWidgetItem* node) { view->tvPhrases->setCurrentItem(node); }
    // The in-place editor of a label, while one is open.
    QLineEdit* labelEditor() const
    {
        // Any open in-place editor is a QLineEdit in the tree's viewport; hidden ones are skipped,
        // so nullptr means no label is being edited.
        for (QLineEdit* e : view->tvPhrases->viewport()->findChildren<QLineEdit*>())
            if (!e->isHidden())
                return e;
        return nullptr;
    }
    // Reads what the database holds rather than the in-memory study: walks every study with
    // firstStudy/nextStudy and returns the conclusions of the one whose id matches, or an empty
    // string when none does.
    std::string storedConclusions()
    {
        TMAPADatabase::StudyData row;
        for (bool more = database->firstStudy(row); more; more = database->nextStudy(row))
            if (row.id == study->getId())
                return row.conclusions;
        return {};
    }

    // Message boxes are answered from the answers queued with answer() and recorded in shown().
    // Declared first, it is destroyed last, after the view, so any box raised while the view is
    // torn down is still scripted.
    ScriptedMessages boxes;
    std::unique_ptr<TRawFileMAPADatabase> database;
    TMAPAStudy* study = nullptr;
    std::unique_ptr<TFrameConclusionView> view;
};

} // namespace

// ---- The editor frame ----

TEST(RichEditFrame, SelectionShowsItsFontAndSizeWithoutWritingBack)
{
    // A frame with no study: the editor and its toolbar on their own.
    TFrameRichEdit frame;
    ASSERT_GT(frame.cbFontName->count(), 1);
    // Index 1 is used so the chosen family differs from what the combo shows by default.
    const QString family = frame.cbFontName->itemText(1);
    QTextCharFormat format;
    format.setFontFamilies(QStringList{family});
    format.setFontPointSize(14);
    QTextCursor cursor = frame.richEditText->textCursor();
    cursor.insertText(QStringLiteral("catorce"), format);
    // The modified flag is cleared, so the check below can prove that selecting text only reads
    // the toolbar state and writes nothing back.
    frame.richEditText->document()->setModified(false);

    cursor.setPosition(0);
    // Selects "cat", the first three characters, which were typed at 14 points in family 1; the
    // toolbar must then show 14 and index 1.
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    frame.richEditText->setTextCursor(cursor);
    EXPECT_EQ(frame.edFontSize->text(), QStringLiteral("14"));
    EXPECT_EQ(frame.cbFontName->currentIndex(), 1);
    EXPECT_FALSE(frame.richEditText->document()->isModified());
    EXPECT_FALSE(frame.ActionSave->isEnabled());

    // Typed sizes and chosen fonts go into the selection; a size that is no number changes nothing.
    frame.edFontSize->setText(QStringLiteral("20"));
    // Setting the text emits the change signal, which applies 20 points to the selection and marks
    // the document modified, so Save becomes enabled.
    EXPECT_EQ(frame.selectionFont().pointSize(), 20);
    EXPECT_TRUE(frame.ActionSave->isEnabled());
    // The toolbar-updating guard is cleared and signals are blocked while "x" is set, so the
    // handler runs only in the direct call below. That call throws EConvertError and leaves the
    // size at 20.
    frame.updatingToolbar = false;
    frame.edFontSize->blockSignals(true);
    frame.edFontSize->setText(QStringLiteral("x"));
    frame.edFontSize->blockSignals(false);
    EXPECT_THROW(frame.edFontSizeChange(), EConvertError);
    EXPECT_EQ(frame.selectionFont().pointSize(), 20);
    // Choosing another entry applies that family to the selection.
    frame.cbFontName->setCurrentIndex(0);
    EXPECT_EQ(frame.selectionFont().family(), frame.cbFontName->itemText(0));

    // Saving clears the modified flag.
    frame.ActionSave->trigger();
    EXPECT_FALSE(frame.richEditText->document()->isModified());
}

TEST(RichEditFrame, FontListSelectsTimesNewRomanOnlyWhenTheSystemHasIt)
{
    TFrameRichEdit frame;
    // findText returns -1 when the system has no such font, and the current index must then be -1
    // too, so no entry is selected. The document's default font is Tahoma either way.
    const int times = frame.cbFontName->findText(QStringLiteral("Times New Roman"));
    EXPECT_EQ(frame.cbFontName->currentIndex(), times);
    EXPECT_EQ(frame.richEditText->document()->defaultFont().family(), QStringLiteral("Tahoma"));
}

TEST(RichEditFrame, StyleAlignmentBulletAndColourActions)
{
    // The colour dialog and the message boxes are both scripted, so nothing here waits for input.
    ScriptedChoosers choosers;
    ScriptedMessages boxes;
    TFrameRichEdit frame;
    QTextEdit* editor = frame.richEditText;
    // Two paragraphs, all selected, so the bullet checks can look at both the first and the last
    // block.
    editor->setPlainText(QStringLiteral("primera\nsegunda"));
    editor->selectAll();

    // Bold toggles from the selection's own state.
    frame.ActionBold->trigger();
    EXPECT_TRUE(frame.selectionFont().bold());
    EXPECT_TRUE(frame.tbPhraseBold->isChecked());
    // A second trigger reads the now-bold selection and turns bold off.
    frame.ActionBold->trigger();
    EXPECT_FALSE(frame.selectionFont().bold());
    EXPECT_FALSE(frame.tbPhraseBold->isChecked());
    frame.ActionItalic->trigger();
    frame.ActionUnderline->trigger();
    EXPECT_TRUE(frame.selectionFont().italic());
    EXPECT_TRUE(frame.selectionFont().underline());

    // A button, the frame's own alignment value, and the matching Qt flag.
    struct Case {
        QToolButton* button;
        int value;
        Qt::Alignment qt;
    };
    // The order centre, right, left makes each click a real change and ends on the default left
    // alignment.
    for (const Case c : {Case{frame.ToolButton32, TFrameRichEdit::taCenter, Qt::AlignHCenter},
                         Case{frame.ToolButton33, TFrameRichEdit::taRightJustify, Qt::AlignRight},
                         Case{frame.ToolButton31, TFrameRichEdit::taLeftJustify, Qt::AlignLeft}}) {
        c.button->click();
        EXPECT_EQ(frame.paragraphAlignment(), c.value);
        // Only the flag's bit is tested, since a block's alignment may carry more flags than the
        // one set.
        EXPECT_TRUE(editor->document()->firstBlock().blockFormat().alignment() & c.qt);
        EXPECT_TRUE(c.button->isChecked());
        // The sum of the three checked states must be 1: the alignment buttons act as an exclusive
        // group.
        EXPECT_EQ(frame.ToolButton31->isChecked() + frame.ToolButton32->isChecked() + frame.ToolButton33->isChecked(), 1);
    }

    // The bullet button toggles a list on every selected block, and a second click removes it
    // again.
    frame.btBullets->click();
    EXPECT_NE(editor->document()->firstBlock().textList(), nullptr);
    EXPECT_NE(editor->document()->lastBlock().textList(), nullptr);
    EXPECT_TRUE(frame.btBullets->isChecked());
    frame.btBullets->click();
    EXPECT_EQ(editor->document()->firstBlock().textList(), nullptr);
    EXPECT_EQ(editor->document()->lastBlock().textList(), nullptr);

    // The colour dialog starts from the selection's colour and keeps the one chosen.
    choosers.answerColour(QColor(255, 0, 0));
    // Red, QColor(255, 0, 0), comes back from colorDialogColor as 0x0000FF: red sits in the low
    // byte and blue in the high byte.
    frame.ActionColor->trigger();
    EXPECT_EQ(editor->currentCharFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(frame.colorDialogColor(), 0x0000FF);
    // A cancelled dialog (no colour) keeps both the text colour and the stored dialog colour.
    choosers.answerColour(std::nullopt);
    frame.ActionColor->trigger();
    EXPECT_EQ(editor->currentCharFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(frame.colorDialogColor(), 0x0000FF);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Ctrl+V, the toolbar's paste button and the context menu's Paste, whatever the clipboard holds: a
// paste adds the text held, and nothing when there is none; the button and the menu entry are enabled
// exactly while there is text to paste.
TEST(RichEditFrame, PasteTakesOnlyTextAndIsEnabledOnlyWithTextToPaste)
{
    TFrameRichEdit frame;
    // Shown and made active so that key presses and mouse clicks reach the editor.
    frame.show();
    QApplication::setActiveWindow(&frame);
    QTextEdit* editor = frame.richEditText;
    // The paste button is found by its object name.
    QToolButton* pasteButton = frame.findChild<QToolButton*>(QStringLiteral("ToolButton11"));
    ASSERT_NE(pasteButton, nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Each clipboard case fills the clipboard and gives the text that a paste should add; an empty
    // pasted text means nothing can be pasted.
    for (const ClipboardCase& c : Clipboards) {
        SCOPED_TRACE(c.name);
        c.fill(clipboard);
        const bool text = !c.pasted.isEmpty();
        EXPECT_EQ(frame.ActionPaste->isEnabled(), text);
        EXPECT_EQ(pasteButton->isEnabled(), text);

        // Each route starts from "ab" with the caret at the end, so every route must yield "ab"
        // followed by the case's pasted text.
        const auto typedThenPasted = [&](const std::function<void()>& paste) {
            editor->setPlainText(QStringLiteral("ab"));
            editor->moveCursor(QTextCursor::End);
            editor->setFocus();
            paste();
            return plain(editor);
        };
        // Ctrl+V goes to whatever holds the focus, which setFocus made the editor.
        EXPECT_EQ(typedThenPasted([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier); }),
                  QStringLiteral("ab") + c.pasted);
        EXPECT_EQ(typedThenPasted([&] { QTest::mouseClick(pasteButton, Qt::LeftButton); }), QStringLiteral("ab") + c.pasted);
        EXPECT_EQ(typedThenPasted([&] {
                      // createStandardContextMenu hands ownership to the caller, so the menu is
                      // held in a unique_ptr.
                      std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
                      QAction* paste = contextPaste(menu.get());
                      // Inside the void lambda, ASSERT returns only from the lambda; the outer
                      // check still compares the editor's text.
                      ASSERT_NE(paste, nullptr);
                      EXPECT_EQ(paste->isEnabled(), text);
                      if (paste->isEnabled())
                          paste->trigger();
                  }),
                  QStringLiteral("ab") + c.pasted);
    }
    // Cleared so later tests do not find this case's data on the clipboard.
    clipboard->clear();
}

// ---- The phrase dialog ----

TEST(PhraseDialog, RefusesOkWithoutTitleOrTextAndStaysSpanish)
{
    ScriptedMessages boxes;
    // The dialog's title, default button and hidden toolbar button are all checked before it is
    // first opened.
    TFormPhraseEdit dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Frase predefinida"));
    EXPECT_TRUE(dialog.btOk->isDefault());
    EXPECT_FALSE(dialog.frmEdit->ToolButton1->isVisibleTo(&dialog));
    dialog.setPhraseStream(QByteArray());
    // open() shows the dialog and returns at once, so the clicks below run without a nested event
    // loop.
    dialog.open();

    // The empty title is refused first. Once a title is set, the empty text is refused. Each
    // refusal shows one box, and the dialog stays open.
    dialog.btOk->click();
    dialog.edPhraseTitle->setText(QStringLiteral("Título"));
    dialog.btOk->click();
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Debe ingresar un título a la frase."),
                                          QStringLiteral("Debe ingresar un texto a la frase.")}));
    EXPECT_TRUE(dialog.isVisible());
    dialog.frmEdit->richEditText->setPlainText(QStringLiteral("texto"));
    // With both title and text, OK closes the dialog as accepted.
    dialog.btOk->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Cancel checks nothing.
    dialog.edPhraseTitle->clear();
    // The title has been emptied, so only a Cancel that validates nothing could close it without a
    // third box.
    dialog.open();
    dialog.btCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(boxes.shown().size(), 2);
}

// A title, Tab, a phrase typed with its spaces, Tab to OK, with a text on the clipboard and without:
// Tab goes from the title straight to the phrase, which takes every key, and on to the buttons;
// Shift+Tab goes back. The toolbar is for the mouse and its shortcuts.
TEST(PhraseDialog, TabGoesFromTheTitleToThePhraseAndOnToTheButtons)
{
    ScriptedMessages boxes;
    TFormPhraseEdit dialog;
    // The same dialog is reused for every clipboard case; its title and phrase are reset and it is
    // reopened each round.
    for (const ClipboardCase& c : Clipboards) {
        SCOPED_TRACE(c.name);
        c.fill(QGuiApplication::clipboard());
        dialog.edPhraseTitle->clear();
        dialog.setPhraseStream(QByteArray());
        dialog.open();
        QApplication::setActiveWindow(&dialog);
        dialog.edPhraseTitle->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Dipper"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog.frmEdit->richEditText);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Patron dipper con cargas normales."));
        // Ctrl+B turns bold on at the caret, so " Ver" is typed in bold.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Ver"));
        EXPECT_TRUE(dialog.frmEdit->selectionFont().bold());
        // Tab leaves the editor for OK rather than being typed into it; the plain text checked
        // below holds no tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog.btOk);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), dialog.frmEdit->richEditText);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), dialog.edPhraseTitle);
        // The typed text must arrive whole, with no character lost to the toolbar or to the
        // clipboard's content.
        EXPECT_EQ(plain(dialog.frmEdit->richEditText), QStringLiteral("Patron dipper con cargas normales. Ver"));
        dialog.btOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// ---- The conclusions view ----

TEST_F(ConclusionsFixture, PreviewFollowsTheSelectedNode)
{
    // The preview's title begins with a space.
    EXPECT_EQ(view->frmPhraseEdit->pnTitle->text(), QStringLiteral(" Previsualización de la frase"));
    EXPECT_TRUE(view->frmPhraseEdit->tbPhrase->isHidden());
    // Selecting a phrase ("Dos") shows its text, enables the preview and Edit, and disables Add,
    // which applies to groups.
    select(group()->child(1));
    EXPECT_EQ(plain(preview()), QStringLiteral("Frase Dos."));
    EXPECT_TRUE(view->frmPhraseEdit->isEnabled());
    EXPECT_TRUE(view->acEditItem->isEnabled());
    EXPECT_FALSE(view->acAddItem->isEnabled());
    // Selecting a group empties and disables the preview and enables Add. Move Down stays disabled
    // while a group is selected.
    select(group());
    EXPECT_TRUE(plain(preview()).isEmpty());
    EXPECT_FALSE(view->frmPhraseEdit->isEnabled());
    EXPECT_TRUE(view->acAddItem->isEnabled());
    EXPECT_FALSE(view->acNodeMoveDown->isEnabled());
}

// The conclusions' title beside the editor's toolbar is never cut, in any language.
TEST_F(ConclusionsFixture, ConclusionsTitleShowsWholeInEveryLanguage)
{
    zuvo::i18n::initialize(zuvo::test::localeDir());
    // Given a real size and shown, so the layout assigns actual widths to measure.
    view->resize(900, 500);
    view->show();
    for (const char* language : {"es", "en", "it", "pt"}) {
        zuvo::i18n::useLanguage(language);
        // Reloading after each switch of language brings the title into that language.
        view->loadConclusions();
        QApplication::processEvents();
        const QLabel* title = view->frmConclusionEdit->pnTitle;
        // The title must be at least 69 wide and wide enough for its own text's advance width.
        EXPECT_GE(title->width(), 69) << language;
        EXPECT_GE(title->contentsRect().width(), title->fontMetrics().horizontalAdvance(title->text()))
            << language << " " << title->text().toStdString();
    }
    // Back to Spanish, the language the other tests expect.
    zuvo::i18n::useLanguage("es");
}

// The phrase list's caption and both move buttons show whole in every language: the panel is 185
// wide at least and grows to a longer caption instead of pushing a button into the overflow.
TEST_F(ConclusionsFixture, PhraseListBarShowsItsCaptionAndButtonsInEveryLanguage)
{
    zuvo::i18n::initialize(zuvo::test::localeDir());
    for (const char* language : {"es", "en", "it", "pt"}) {
        zuvo::i18n::useLanguage(language);
        // A new frame for each language, built after the switch so its captions are in that
        // language.
        TFrameConclusionView frame;
        frame.resize(900, 500);
        frame.show();
        // Twice: the focus entering the view loads the conclusions, whose title then lays out the bar.
        QApplication::processEvents();
        QApplication::processEvents();
        const QLabel* caption = frame.Panel8;
        // The caption's grandparent is the panel that must keep a width of 185 or more.
        EXPECT_GE(caption->parentWidget()->parentWidget()->width(), 185) << language;
        EXPECT_GE(caption->contentsRect().width(), caption->fontMetrics().horizontalAdvance(caption->text()))
            << language << " " << caption->text().toStdString();
        for (QAction* move : {frame.acNodeMoveDown, frame.acNodeMoveUp}) {
            const QWidget* button = frame.ToolBar1->widgetForAction(move);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible()) << language << " " << button->objectName().toStdString();
            // A button wholly inside the toolbar's rectangle has not been pushed into the
            // toolbar's overflow.
            EXPECT_TRUE(frame.ToolBar1->rect().contains(button->geometry()))
                << language << " " << button->objectName().toStdString();
        }
        // Keeps a picture of the frame for each language, named "conclusions-<language>".
        zuvo::test::keepPicture(&frame, QStringLiteral("conclusions-%1").arg(language));
    }
    zuvo::i18n::useLanguage("es");
}

TEST_F(ConclusionsFixture, DoubleClickInsertsThePhraseAtTheCaretReplacingTheSelection)
{
    // "Inicio XXX fin": positions 7 to 10 select exactly "XXX", since "Inicio " is seven
    // characters long.
    study->setProperty("conclusions", rtfOf(QStringLiteral("Inicio XXX fin")).toStdString());
    view->FrameEnter();
    QTextCursor cursor = conclusions()->textCursor();
    cursor.setPosition(7);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    conclusions()->setTextCursor(cursor);

    select(group());
    // Double-clicking a group inserts nothing and leaves the document unmodified.
    view->tvPhrasesDblClick();
    EXPECT_EQ(plain(conclusions()), QStringLiteral("Inicio XXX fin"));
    EXPECT_FALSE(conclusions()->document()->isModified());

    select(group()->child(0));
    // Double-clicking the phrase "Uno" replaces the selection with "Frase Uno.", giving "Inicio
    // Frase Uno. fin", and enables Save.
    view->tvPhrasesDblClick();
    EXPECT_EQ(plain(conclusions()), QStringLiteral("Inicio Frase Uno. fin"));
    EXPECT_TRUE(view->frmConclusionEdit->ActionSave->isEnabled());
    // A drop from anything but a tree inserts nothing.
    view->frmConclusionEditrichEditTextDragDrop(conclusions());
    EXPECT_EQ(plain(conclusions()), QStringLiteral("Inicio Frase Uno. fin"));
}

TEST_F(ConclusionsFixture, SaveStoresTheConclusionsInTheStudyAndItsFile)
{
    view->FrameEnter();
    // The study's modified flag is set beforehand and must still be set after the save, so saving
    // the conclusions does not clear it.
    study->modified = true;
    conclusions()->insertPlainText(QStringLiteral("Patrón dipper."));
    view->frmConclusionEdit->ActionSave->trigger();
    EXPECT_EQ(rtfToPlainText(study->getProperty("conclusions")).trimmed(), QStringLiteral("Patrón dipper."));
    // The study's property and the database's copy must hold the same RTF.
    EXPECT_EQ(storedConclusions(), study->getProperty("conclusions"));
    EXPECT_TRUE(study->modified);
    EXPECT_FALSE(conclusions()->document()->isModified());
    EXPECT_FALSE(view->frmConclusionEdit->ActionSave->isEnabled());

    // Text the study record would cut is refused and stays in the editor, also across leaving the view.
    const std::string before = study->getProperty("conclusions");
    // 5000 characters make text longer than the study record can hold.
    conclusions()->insertPlainText(QString(5000, QLatin1Char('x')));
    boxes.answer(zuvo::ui::Answer::Yes);
    // Leaving with Yes shows two boxes; nothing is stored, and the text stays in the editor, where
    // it is found again on re-entering.
    view->FrameExit();
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(study->getProperty("conclusions"), before);
    EXPECT_EQ(storedConclusions(), before);
    view->FrameEnter();
    EXPECT_TRUE(plain(conclusions()).endsWith(QStringLiteral("xxxx")));
}

TEST_F(ConclusionsFixture, LeavingAsksOnlyAboutChangesAndNoRestoresTheStoredText)
{
    study->setProperty("conclusions", rtfOf(QStringLiteral("Guardado.")).toStdString());
    view->FrameEnter();
    // With nothing changed, leaving asks nothing.
    view->FrameExit();
    EXPECT_TRUE(boxes.shown().isEmpty());

    conclusions()->insertPlainText(QStringLiteral(" Cambio."));
    boxes.answer(zuvo::ui::Answer::No);
    // Answering No restores the stored text and clears the modified flag.
    view->FrameExit();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Atención"));
    EXPECT_EQ(plain(conclusions()), QStringLiteral("Guardado."));
    EXPECT_FALSE(conclusions()->document()->isModified());

    conclusions()->insertPlainText(QStringLiteral(" Cambio."));
    boxes.answer(zuvo::ui::Answer::Yes);
    view->FrameExit();
    // Answering Yes stores the text; the caret left after the restore puts " Cambio." at its end.
    EXPECT_EQ(rtfToPlainText(storedConclusions()).trimmed(), QStringLiteral("Guardado. Cambio."));
}

TEST_F(ConclusionsFixture, EditorSettingsRoundTripThroughTheRegistry)
{
    TFrameRichEdit* frame = view->frmConclusionEdit;
    view->FrameEnter();
    // Family 1, size 12, bold and right alignment are set, so every one of them can be checked in
    // the settings.
    frame->cbFontName->setCurrentIndex(1);
    frame->edFontSize->setText(QStringLiteral("12"));
    frame->ActionBold->trigger();
    conclusions()->insertPlainText(QStringLiteral("A la derecha"));
    frame->ToolButton33->click();
    // Yes answers the question about unsaved changes that leaving raises.
    boxes.answer(zuvo::ui::Answer::Yes);
    view->FrameExit();
    const zuvo::ui::WindowSettings settings;
    const QString section = QStringLiteral("FormConclusionEdit");
    // The editor's state goes into the "FormConclusionEdit" section. Alignment is stored by its
    // name, such as "taRightJustify", and the colour as "0".
    EXPECT_EQ(settings.readInteger(section, QStringLiteral("Font"), -1), 1);
    EXPECT_EQ(settings.readString(section, QStringLiteral("Size"), {}), QStringLiteral("12"));
    EXPECT_EQ(settings.readString(section, QStringLiteral("Alignment"), {}), QStringLiteral("taRightJustify"));
    EXPECT_TRUE(settings.readBool(section, QStringLiteral("Bold"), false));
    EXPECT_FALSE(settings.readBool(section, QStringLiteral("Italic"), true));
    EXPECT_EQ(settings.readString(section, QStringLiteral("Color"), {}), QStringLiteral("0"));

    // The next view of empty conclusions comes up right-aligned, bold, in that font and size.
    study->setProperty("conclusions", "");
    // A new view over empty conclusions, which must come up with the saved font, size, weight and
    // alignment without marking the document modified.
    TFrameConclusionView next;
    next.setStudy(study);
    next.FrameEnter();
    TFrameRichEdit* nextFrame = next.frmConclusionEdit;
    EXPECT_TRUE(nextFrame->ToolButton33->isChecked());
    EXPECT_EQ(nextFrame->paragraphAlignment(), TFrameRichEdit::taRightJustify);
    EXPECT_TRUE(nextFrame->tbPhraseBold->isChecked());
    EXPECT_EQ(nextFrame->selectionFont().family(), nextFrame->cbFontName->itemText(1));
    EXPECT_EQ(nextFrame->edFontSize->text(), QStringLiteral("12"));
    EXPECT_FALSE(nextFrame->richEditText->document()->isModified());

    // Centred text round-trips too; with Font 0 nothing at all is restored.
    nextFrame->richEditText->insertPlainText(QStringLiteral("Centrado"));
    nextFrame->ToolButton32->click();
    boxes.answer(zuvo::ui::Answer::Yes);
    next.FrameExit();
    EXPECT_EQ(settings.readString(section, QStringLiteral("Alignment"), {}), QStringLiteral("taCenter"));
    study->setProperty("conclusions", "");
    // With Font 0 stored, the third view restores nothing, so it starts left-aligned and not bold.
    zuvo::ui::WindowSettings().writeInteger(section, QStringLiteral("Font"), 0);
    TFrameConclusionView third;
    third.setStudy(study);
    third.FrameEnter();
    EXPECT_EQ(third.frmConclusionEdit->paragraphAlignment(), TFrameRichEdit::taLeftJustify);
    EXPECT_FALSE(third.frmConclusionEdit->tbPhraseBold->isChecked());

    // A size that is no number stops the settings after the font.
    third.frmConclusionEdit->cbFontName->setCurrentIndex(2);
    // Signals are blocked so "grande" is never applied to the text; it is read only when leaving.
    third.frmConclusionEdit->edFontSize->blockSignals(true);
    third.frmConclusionEdit->edFontSize->setText(QStringLiteral("grande"));
    // Leaving throws at the size. Font 2 has already been written, but the alignment keeps the
    // earlier "taCenter", so writing stops after the font.
    EXPECT_THROW(third.FrameExit(), EConvertError);
    EXPECT_EQ(settings.readInteger(section, QStringLiteral("Font"), -1), 2);
    EXPECT_EQ(settings.readString(section, QStringLiteral("Alignment"), {}), QStringLiteral("taCenter"));
    // No queued answer may be left over.
    EXPECT_TRUE(boxes.pendingAnswers() == 0);
}

TEST_F(ConclusionsFixture, FocusMovesWithinTheWindowEnterAndLeaveTheView)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(other);
    // The view is put into a window beside another line edit, so that focus can really move into
    // it and out of it.
    view->setParent(&window);
    layout->addWidget(view.get());
    study->setProperty("conclusions", rtfOf(QStringLiteral("Al entrar.")).toStdString());
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    QApplication::processEvents();

    // Focus entering the view loads the conclusions and passes the focus on to the editor.
    view->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(plain(conclusions()), QStringLiteral("Al entrar."));
    EXPECT_TRUE(conclusions()->hasFocus());

    conclusions()->insertPlainText(QStringLiteral(" Más."));
    boxes.answer(zuvo::ui::Answer::Yes);
    // Moving the focus away asks once; answered Yes, the text is stored and the focus stays on the
    // other field.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(rtfToPlainText(study->getProperty("conclusions")).trimmed(), QStringLiteral("Al entrar. Más."));
    EXPECT_TRUE(other->hasFocus());
    // Detached before the window goes out of scope, since the window would otherwise delete a view
    // that the fixture's unique_ptr still owns.
    view->setParent(nullptr);
}

TEST_F(ConclusionsFixture, DeletingAGroupAsksOnceAndTakesItsPhrases)
{
    select(group());
    boxes.answer(zuvo::ui::Answer::No);
    // Deleting a group asks first, with No as the default button; answered No, the group and its
    // three phrases stay.
    view->acDelNode->trigger();
    EXPECT_EQ(boxes.shown().value(0).defaultButton, zuvo::ui::Answer::No);
    EXPECT_EQ(view->tvPhrases->topLevelItemCount(), 2);
    EXPECT_EQ(group()->childCount(), 3);

    boxes.answer(zuvo::ui::Answer::Yes);
    // Answered Yes, "Hallazgos" and its phrases go, and "Otros" becomes the first group.
    view->acDelNode->trigger();
    EXPECT_EQ(view->tvPhrases->topLevelItemCount(), 1);
    EXPECT_EQ(group()->text(0), QStringLiteral("Otros"));
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Desea eliminar el grupo y sus frases?"),
                                          QStringLiteral("Desea eliminar el grupo y sus frases?")}));
}

TEST_F(ConclusionsFixture, PhrasesMoveWithinTheirGroupOnly)
{
    select(group()->child(2));
    // "Tres" is already last, so Move Down changes nothing.
    view->acNodeMoveDown->trigger();
    EXPECT_EQ(childLabels(group()), (QStringList{QStringLiteral("Uno"), QStringLiteral("Dos"), QStringLiteral("Tres")}));
    // Move Up swaps "Tres" with "Dos", and "Tres" stays the current node.
    view->acNodeMoveUp->trigger();
    EXPECT_EQ(childLabels(group()), (QStringList{QStringLiteral("Uno"), QStringLiteral("Tres"), QStringLiteral("Dos")}));
    EXPECT_EQ(view->tvPhrases->currentItem()->text(0), QStringLiteral("Tres"));
    view->acNodeMoveUp->trigger();
    // The second Move Up finds "Tres" already first and changes nothing.
    view->acNodeMoveUp->trigger();
    EXPECT_EQ(childLabels(group()), (QStringList{QStringLiteral("Tres"), QStringLiteral("Uno"), QStringLiteral("Dos")}));
    view->acNodeMoveDown->trigger();
    EXPECT_EQ(childLabels(group()), (QStringList{QStringLiteral("Uno"), QStringLiteral("Tres"), QStringLiteral("Dos")}));
    EXPECT_EQ(view->tvPhrases->currentItem()->text(0), QStringLiteral("Tres"));
}

TEST_F(ConclusionsFixture, GroupsAreAddedAndRenamedInPlace)
{
    // A new group is appended as the third top-level node, made current, and opened for renaming.
    view->acAddNode->trigger();
    QTreeWidgetItem* added = view->tvPhrases->topLevelItem(2);
    EXPECT_EQ(view->tvPhrases->currentItem(), added);
    QLineEdit* editor = labelEditor();
    ASSERT_NE(editor, nullptr);
    commitLabel(editor, QStringLiteral("Nuevo"));
    select(group());
    // Edit opens the in-place editor on the group's current label.
    view->acEditNode->trigger();
    editor = labelEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Hallazgos"));
    commitLabel(editor, QStringLiteral("Renombrado"));
    // Saved and read back from the file, to prove that both the rename and the new group were
    // written.
    view->savePhraseTree();
    QTreeWidget reread;
    phrasetree::readPhraseFile(phraseFile(), reread);
    EXPECT_EQ(reread.topLevelItem(0)->text(0), QStringLiteral("Renombrado"));
    EXPECT_EQ(reread.topLevelItem(2)->text(0), QStringLiteral("Nuevo"));
}

TEST_F(ConclusionsFixture, AddingAPhraseThroughTheDialog)
{
    select(group());
    // Cancel adds nothing.
    whenDialogShows([] { shownPhraseDialog()->btCancel->click(); });
    view->acAddItem->trigger();
    EXPECT_EQ(group()->childCount(), 3);

    select(group());
    whenDialogShows([] {
        // Title and text given, OK appends the phrase as the fourth child, makes it current and
        // shows it in the preview.
        shownPhraseDialog()->edPhraseTitle->setText(QStringLiteral("Cuatro"));
        shownPhraseDialog()->frmEdit->richEditText->setPlainText(QStringLiteral("Frase nueva, con eñe."));
        shownPhraseDialog()->btOk->click();
    });
    view->acAddItem->trigger();
    ASSERT_EQ(group()->childCount(), 4);
    EXPECT_EQ(group()->child(3)->text(0), QStringLiteral("Cuatro"));
    EXPECT_EQ(view->tvPhrases->currentItem(), group()->child(3));
    EXPECT_EQ(plain(preview()), QStringLiteral("Frase nueva, con eñe."));
    // The stored phrase must not end with a NUL character.
    EXPECT_FALSE(phrasetree::phrase(group()->child(3)).endsWith('\0'));
}

// A first day's phrases, one after the other, each typed as title, Tab, phrase, Tab, Space on "Aceptar":
// the dialog, kept between uses, opens on its title each time, not on the button that closed it last.
TEST_F(ConclusionsFixture, PhraseDialogOpensOnItsTitleEachTime)
{
    // Keys to whatever holds the focus; none once the dialog lost it.
    const auto type = [](const QString& text) {
        if (QWidget* box = QApplication::focusWidget())
            QTest::keyClicks(box, text);
    };
    const auto press = [](Qt::Key key) {
        if (QWidget* box = QApplication::focusWidget())
            QTest::keyClick(box, key);
    };
    // The same dialog is reused for each phrase added.
    for (const char* title : {"Cuatro", "Cinco", "Seis"}) {
        select(group());
        // The title is captured by value for the queued lambda.
        whenDialogShows([&, title] {
            TFormPhraseEdit* dialog = shownPhraseDialog();
            // Activated and waited for, so that the typed keys reach the dialog.
            dialog->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            // Each time it opens, the focus must start on the title, not on the button that closed
            // it the last time.
            EXPECT_EQ(QApplication::focusWidget(), dialog->edPhraseTitle) << title;
            type(QString::fromLatin1(title));
            press(Qt::Key_Tab);
            type(QStringLiteral("Frase %1.").arg(QLatin1String(title)));
            // Tab moves from the phrase to OK, and Space presses it.
            press(Qt::Key_Tab);
            press(Qt::Key_Space);
            // If the keys did not close the dialog, it is rejected with the discard question
            // answered Yes, so the action returns and the loop can go on.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the keys typed did not close the dialog for " << title;
                boxes.answer(zuvo::ui::Answer::Yes);
                dialog->reject();
            }
        });
        view->acAddItem->trigger();
        // The preview shows the new phrase, which is now the current node.
        EXPECT_EQ(plain(preview()).toStdString(), "Frase " + std::string(title) + ".");
    }
    // The new phrases are appended after the existing ones, in the order they were added.
    EXPECT_EQ(childLabels(group()).join(", ").toStdString(), "Uno, Dos, Tres, Cuatro, Cinco, Seis");
}

// Escape drops a typed title and phrase only once the user agrees; a phrase only looked at closes at once.
TEST_F(ConclusionsFixture, EscapeInThePhraseDialogAsksBeforeDroppingWhatWasTyped)
{
    const auto typeInto = [](QWidget* box, const QString& keys) {
        // A click puts the focus into the box, and the keys then go to whatever holds it.
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), keys);
    };
    select(group());
    bool asked = false;
    whenDialogShows([&] {
        TFormPhraseEdit* dialog = shownPhraseDialog();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        typeInto(dialog->edPhraseTitle, QStringLiteral("Cuatro"));
        // Clicks on a QTextEdit are aimed at its viewport.
        typeInto(dialog->frmEdit->richEditText->viewport(), QStringLiteral("Frase nueva"));
        boxes.answer(zuvo::ui::Answer::No);
        // Escape with typed text asks first, default No; answered No, the dialog stays open with
        // its title and phrase.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        asked = boxes.shown().size() == 1 && boxes.shown()[0].defaultButton == zuvo::ui::Answer::No;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->edPhraseTitle->text(), QStringLiteral("Cuatro"));
        EXPECT_EQ(dialog->frmEdit->richEditText->toPlainText(), QStringLiteral("Frase nueva"));
        boxes.answer(zuvo::ui::Answer::Yes);
        // Answered Yes, the same Escape closes the dialog without adding a phrase.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    });
    view->acAddItem->trigger();
    EXPECT_TRUE(asked) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(group()->childCount(), 3);

    boxes.clear();
    // Editing an existing phrase where only the caret is moved: Escape closes at once and asks
    // nothing.
    select(group()->child(0));
    whenDialogShows([] {
        TFormPhraseEdit* dialog = shownPhraseDialog();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        QTest::mouseClick(dialog->frmEdit->richEditText->viewport(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    });
    view->acEditItem->trigger();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(group()->child(0)->text(0), QStringLiteral("Uno"));
}

TEST_F(ConclusionsFixture, EditingAPhraseTwiceKeepsTheSecondTextAcrossWindows)
{
    select(group()->child(0));
    // The same phrase is edited twice. Each time the dialog must open on the title "Uno", and the
    // second text must be the one that stays.
    for (const char* text : {"Primera edición.", "Segunda edición."}) {
        whenDialogShows([text] {
            EXPECT_EQ(shownPhraseDialog()->edPhraseTitle->text(), QStringLiteral("Uno"));
            shownPhraseDialog()->frmEdit->richEditText->setPlainText(QString::fromUtf8(text));
            shownPhraseDialog()->btOk->click();
        });
        view->acEditItem->trigger();
    }
    // The view keeps the dialog primed between uses.
    EXPECT_TRUE(view->phraseDialogPrimed);
    EXPECT_EQ(plain(preview()), QStringLiteral("Segunda edición."));

    // Cancel changes nothing (once the user agreed to throw the new text away).
    boxes.answer(zuvo::ui::Answer::Yes);
    // Cancel with a changed text asks once whether to discard it; answered Yes, the phrase stays
    // as it was.
    whenDialogShows([] {
        shownPhraseDialog()->frmEdit->richEditText->setPlainText(QStringLiteral("descartado"));
        shownPhraseDialog()->btCancel->click();
    });
    view->acEditItem->trigger();
    EXPECT_EQ(plain(preview()), QStringLiteral("Segunda edición."));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Hay datos sin guardar. ¿Desea cerrar y descartarlos?")});
    boxes.clear();

    // After saving, a new view reading the file shows the second edition and raises no box.
    view->savePhraseTree();
    TFrameConclusionView reopened;
    reopened.tvPhrases->setCurrentItem(reopened.tvPhrases->topLevelItem(0)->child(0));
    EXPECT_EQ(reopened.frmPhraseEdit->richEditText->toPlainText(), QStringLiteral("Segunda edición."));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

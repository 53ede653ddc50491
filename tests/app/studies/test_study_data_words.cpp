// Memos and word lists: the indications, medication and remarks boxes and the lists that feed them.
#include "tests/app/studies/StudyDataFixture.h"

namespace {

using namespace study_data;

TEST(StudyDataMemos, OnlyTheFirstLineBreakStays)
{
    struct Case {
        const char *text, *kept;
        int breaks;
    };
    for (const Case& c : {Case{"a\r\nb\r\nc", "a\r\nb c", 1}, Case{"a\r\nb\r\nc\r\n", "a\r\nb c ", 1}, Case{"abc", "abc", 1},
                          Case{"a\r", "a\r", 0}, Case{"\r\n\r\nx", "  x", 0}, Case{"a\r\nb\r\nc", "a\r\nb\r\nc", 2}})
        EXPECT_EQ(TFormStudyData::limitLineBreaks(QLatin1String(c.text), c.breaks), QLatin1String(c.kept)) << c.text;
}

TEST_F(StudyDataDialog, MemosHoldTwoLinesWhenLeftAndWhenAWordIsAdded)
{
    *MAPADatabase->auxTables().getTreatmentTable() = QStringList{"HTA", "Control"};
    TFormStudyData& d = open(true);

    d.memoIndication->setPlainText(QStringLiteral("uno\ndos\ntres"));
    d.memoIndicationExit();
    EXPECT_EQ(d.memoIndication->toPlainText(), "uno\ndos tres");

    // Nothing chosen or typed: nothing added.
    d.memoIndication->clear();
    ASSERT_EQ(d.cbIndication->currentIndex(), -1);
    d.btAddIndication->click();
    EXPECT_EQ(d.memoIndication->toPlainText(), "");

    d.cbIndication->setCurrentIndex(0);
    d.btAddIndication->click();
    EXPECT_EQ(d.memoIndication->toPlainText(), "HTA\n");
    d.cbIndication->setCurrentIndex(1);
    d.btAddIndication->click();
    EXPECT_EQ(d.memoIndication->toPlainText(), "HTA\nControl ");
    // The box is empty again, ready for the next word.
    EXPECT_EQ(d.cbIndication->currentText(), "");
    d.memoIndication->setPlainText(QStringLiteral("uno"));
    d.cbIndication->setCurrentIndex(1);
    d.btAddIndication->click();
    EXPECT_EQ(d.memoIndication->toPlainText(), "uno\nControl");

    // A word typed rather than chosen is added too, by the button or by Enter, which closes nothing.
    d.memoTreatment->clear();
    d.cbTreatment->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Enalapril"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsDemo);
    EXPECT_EQ(d.memoTreatment->toPlainText(), "Enalapril\n");
    d.cbComments->setEditText(QStringLiteral("Ayuno"));
    d.btAddComments->click();
    EXPECT_EQ(d.memoComments->toPlainText(), "Ayuno\n");

    // A memo holds 100 characters as stored, each line break counting two.
    d.memoTreatment->setPlainText(QString(60, QLatin1Char('a')) + QLatin1Char('\n') + QString(60, QLatin1Char('b')));
    EXPECT_EQ(d.memoTreatment->toPlainText(), QString(60, QLatin1Char('a')) + QLatin1Char('\n') + QString(38, QLatin1Char('b')));
}

// Enter in the box above a memo adds what was typed there, as a person types it: clicked into, keys to
// the widget that has the focus, and leaves the box empty for the next item. It neither turns the
// wizard's page nor accepts the editor; in the empty box it does, as the dialog's default button.
TEST_F(StudyDataDialog, EnterInAMemosBoxAddsItsTextAndClosesNothing)
{
    *MAPADatabase->auxTables().getMedicationTable() = QStringList{"Losartan 50"};
    for (const bool wizard : {true, false}) {
        SCOPED_TRACE(wizard ? "wizard" : "editor");
        TFormStudyData& d = wizard ? open(true) : openEditor(storedStudy(), false);
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        const struct {
            QComboBox* box;
            QPlainTextEdit* memo;
            const char* typed;
        } feeds[] = {{d.cbIndication, d.memoIndication, "Control de HTA"},
                     {d.cbTreatment, d.memoTreatment, "Enalapril 10"},
                     {d.cbComments, d.memoComments, "Sin cafe"}};
        for (const auto& b : feeds) {
            SCOPED_TRACE(b.typed);
            QTest::mouseClick(b.box->lineEdit(), Qt::LeftButton);
            ASSERT_TRUE(b.box->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == b.box);
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(b.typed));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.result(), 0);
            EXPECT_EQ(d.PageControl1->currentWidget(), d.tsDemo);
            EXPECT_EQ(b.memo->toPlainText(), QString::fromLatin1(b.typed) + QLatin1Char('\n'));
            EXPECT_EQ(b.box->currentText(), "");
            EXPECT_TRUE(b.box->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == b.box);
        }
        // The keypad's Enter too, after the words the list offers: the next item on a line of its own.
        QTest::mouseClick(d.cbTreatment->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Losartan 50"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.memoTreatment->toPlainText(), "Enalapril 10\nLosartan 50 ");
        EXPECT_EQ(d.cbTreatment->currentText(), "");

        // Enter in the empty box is the default button's: the wizard's next page, the editor's OK.
        d.edSurname->setText(QStringLiteral("Garcia"));
        d.sourceName = "kbn02";
        QTest::mouseClick(d.cbComments->lineEdit(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(d.memoComments->toPlainText(), "Sin cafe\n");
        if (wizard) {
            EXPECT_EQ(d.PageControl1->currentWidget(), d.tsData);
            d.btOK->click();
        }
        ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(d.studyData.indication, "Control de HTA\r\n");
        EXPECT_EQ(d.studyData.treatment, "Enalapril 10\r\nLosartan 50 ");
        EXPECT_EQ(d.studyData.comments, "Sin cafe\r\n");
        delete d.signal;
        d.signal = nullptr;
        dialog.reset();
    }
}

TEST_F(StudyDataDialog, WordListsFeedTheCombosAndTheirEditorSavesThem)
{
    *MAPADatabase->auxTables().getPlansTable() = QStringList{"OSDE", "PAMI"};
    *MAPADatabase->auxTables().getDoctorsTable() = QStringList{"Dr. Uno"};
    *MAPADatabase->auxTables().getCommentsTable() = QStringList{"Sin novedad"};
    TFormStudyData& d = open(true);
    EXPECT_EQ(d.cbInstitutionName->count(), 2);
    EXPECT_EQ(d.cbInstitutionName->itemText(1), "PAMI");
    EXPECT_EQ(d.cbInstitutionName->currentText(), "");
    EXPECT_EQ(d.cbDoctorName->itemText(0), "Dr. Uno");
    EXPECT_EQ(d.cbComments->itemText(0), "Sin novedad");
    EXPECT_EQ(d.cbTreatment->count(), 0);

    // The editor of a list gets a word and closes with OK.
    const auto addWord = [&](const QString& word) {
        QTimer::singleShot(0, &d, [&d, word] {
            TFormAuxConfig* editor = d.findChildren<TFormAuxConfig*>().last();
            editor->lbAuxTable->addItem(word);
            editor->btOK->click();
        });
    };
    d.cbInstitutionName->setEditText(QStringLiteral("Particular"));
    addWord(QStringLiteral("IOMA"));
    d.sbPlan->click();
    EXPECT_EQ(d.findChildren<TFormAuxConfig*>().last()->lAuxName->text(), "Convenio:");
    // Its window is named after the list.
    EXPECT_EQ(d.findChildren<TFormAuxConfig*>().last()->windowTitle(), "Convenio");
    EXPECT_EQ(d.cbInstitutionName->count(), 3);
    EXPECT_EQ(d.cbInstitutionName->currentText(), "Particular");

    d.cbComments->setCurrentIndex(0);
    addWord(QStringLiteral("Dolor"));
    d.SpeedButton6->click();
    EXPECT_EQ(d.cbComments->count(), 2);
    EXPECT_EQ(d.cbComments->currentText(), "");

    AuxTables stored(dataFolderPath());
    stored.loadAuxTables();
    EXPECT_EQ(*stored.getPlansTable(), QStringList({"OSDE", "PAMI", "IOMA"}));
    EXPECT_EQ(*stored.getCommentsTable(), QStringList({"Sin novedad", "Dolor"}));
}

} // namespace

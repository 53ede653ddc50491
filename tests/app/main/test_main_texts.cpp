// The interface in the chosen language, Qt's own dialogs included, and the help command.
#include "tests/app/main/MainWindowFixture.h"

namespace {

// ---- Texts in the interface language ------------------------------------------------------------

// Every text a widget shows or tells: captions, titles, tips, list and table entries, headers, tabs.
QStringList shownTexts(const QWidget* root)
{
    QStringList texts;
    auto add = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts << text;
    };
    QList<const QWidget*> widgets{root};
    for (const QWidget* w : root->findChildren<const QWidget*>())
        widgets << w;
    for (const QWidget* w : widgets) {
        if (w->isWindow())
            add(w->windowTitle());
        add(w->toolTip());
        add(w->statusTip());
        for (const QAction* action : w->actions()) {
            add(action->text());
            add(action->toolTip());
            add(action->statusTip());
        }
        if (const auto* label = qobject_cast<const QLabel*>(w))
            add(label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            add(button->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(w))
            add(group->title());
        else if (const auto* tabs = qobject_cast<const QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            const QAbstractItemModel* model = view->model();
            if (!model)
                continue;
            for (int c = 0; c < model->columnCount(); ++c)
                add(model->headerData(c, Qt::Horizontal).toString());
            QList<QModelIndex> pending{QModelIndex()};
            while (!pending.isEmpty()) {
                const QModelIndex parent = pending.takeFirst();
                for (int r = 0; r < model->rowCount(parent); ++r)
                    for (int c = 0; c < model->columnCount(parent); ++c) {
                        const QModelIndex index = model->index(r, c, parent);
                        add(index.data().toString());
                        add(index.data(Qt::ToolTipRole).toString());
                        if (c == 0 && model->hasChildren(index))
                            pending << index;
                    }
            }
        }
    }
    return texts;
}

// A Spanish text left in another interface: one the catalogue translates, or one in Spanish letters.
QStringList untranslated(const QStringList& texts)
{
    static const QRegularExpression spanishLetters(QStringLiteral("[áéíóúñ¿¡ÁÉÍÓÚÑ]"));
    QStringList left;
    for (const QString& text : texts)
        if ((qtr(text.toUtf8().constData()) != text || text.contains(spanishLetters)) && !left.contains(text))
            left << text;
    return left;
}

TEST_F(MainWindowTest, TheEnglishInterfaceShowsNoSpanishText)
{
    {
        TRawFileMAPADatabase settings;
        settings.writeConfigString("language/application", "en");
    }
    start();
    ASSERT_EQ(zuvo::i18n::currentLanguage(), "en");
    // Recorder messages in the measurement table too.
    TMDIChild* window = openWindow(addStudy(readings(40, 30)));
    ASSERT_NE(window, nullptr);
    QStringList texts;
    for (const char* view : {"graphics", "curves", "histograms", "dispersion", "cosinor", "conclusion", "data",
                             "tables", "report"}) {
        window->showView(QString::fromLatin1(view));
        QApplication::processEvents();
        zuvo::test::keepPicture(MainForm, QStringLiteral("view-%1-en").arg(QLatin1String(view)));
        texts << shownTexts(window);
    }
    for (const QAction* menu : MainForm->MainMenu1->actions()) {
        texts << menu->text();
        for (const QAction* action : menu->menu()->actions())
            texts << action->text() << action->toolTip() << action->statusTip();
    }
    // Every dialog a command makes, made as it makes it, so that its texts count.
    MainForm->openStudyDialog();
    MainForm->studyOrganizer();
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.emplace_back(new TFormStudyData(MainForm, false));
    dialogs.emplace_back(new TFormConfig(MainForm));
    dialogs.emplace_back(new TFormRecordData(MainForm));
    dialogs.emplace_back(new TFormPatientList(MainForm));
    dialogs.emplace_back(new TFormPatientData(MainForm));
    dialogs.emplace_back(new TFormAuxConfig(MainForm, QString(), nullptr));
    dialogs.emplace_back(new TFormLanguageConfig(MainForm));
    dialogs.emplace_back(new TFormImport(MainForm));
    dialogs.emplace_back(new TFormConnectRecorder(MainForm));
    dialogs.emplace_back(new TFormInstitutionDataConfig(MainForm));
    dialogs.emplace_back(new TFormClearRecorder(MainForm));
    dialogs.emplace_back(new TAboutBox(MainForm));
    dialogs.emplace_back(new TFormReportOptions(MainForm));
    dialogs.emplace_back(new TFormReportDataEditor(MainForm));
    dialogs.emplace_back(new TFormPhraseEdit(MainForm));
    texts << shownTexts(MainForm);
    const QStringList left = untranslated(texts);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
}

// The buttons of Qt's own save dialog, as the user sees them.
QStringList saveDialogButtons()
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList texts;
    for (const QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
        texts << button->text().remove(QLatin1Char('&'));
    texts.sort();
    return texts;
}

TEST_F(MainWindowTest, QtsOwnDialogsSpeakTheInterfaceLanguage)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_es.qm")))
        GTEST_SKIP() << "Qt's catalogues are not installed (qt6-translations-l10n)";
    start();
    EXPECT_EQ(saveDialogButtons(), QStringList({"Cancelar", "Guardar"}));
    const struct {
        const char* language;
        QStringList buttons;
    } cases[] = {{"it", {"Annulla", "Salva"}}, {"pt", {"Cancelar", "Salvar"}}, {"en", {"Cancel", "Save"}},
                 {"es", {"Cancelar", "Guardar"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        zuvo::i18n::useLanguage(c.language);
        EXPECT_EQ(saveDialogButtons(), c.buttons);
    }
    {
        // The report's language, used for a while, is not the interface's.
        const zuvo::i18n::Scope report;
        zuvo::i18n::useLanguage("it");
        EXPECT_EQ(saveDialogButtons(), QStringList({"Cancelar", "Guardar"}));
    }
    EXPECT_EQ(saveDialogButtons(), QStringList({"Cancelar", "Guardar"}));
}

// ---- Help ---------------------------------------------------------------------------------------

TEST_F(MainWindowTest, HelpOpensTheManualInTheInterfaceLanguageOrSaysWhyNot)
{
    const QString programLocale = QCoreApplication::applicationDirPath() + QStringLiteral("/locale/");
    const struct {
        const char* language;
        const char* manual;  // inside the locale folder
    } cases[] = {{"es", "TessamondMAPA.pdf"}, {"en", "en/TessamondMAPA.pdf"}, {"it", "en/TessamondMAPA.pdf"},
                 {"pt", "en/TessamondMAPA.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        {
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", c.language);
        }
        start();
        EXPECT_EQ(MainForm->helpFile, programLocale + QLatin1String(c.manual));
        // The test programs live apart from the program, beside the same built locale folder.
        MainForm->helpFile = zuvo::test::localeDir() + QLatin1Char('/') + QLatin1String(c.manual);
        zuvo::test::RecordingShell shell;
        MainForm->HelpContents->trigger();
        EXPECT_EQ(shell.opened, QList<QUrl>{QUrl::fromLocalFile(MainForm->helpFile)});
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }

    {
        TRawFileMAPADatabase settings;
        settings.writeConfigString("language/application", "es");
    }
    start();
    zuvo::test::RecordingShell shell;
    MainForm->helpFile = zuvo::test::tempRoot() + QStringLiteral("/locale/TessamondMAPA.pdf");
    MainForm->HelpContents->trigger();
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("No se encuentra el manual del usuario: ") + MainForm->helpFile});
    boxes.clear();

    // No program to show it.
    MainForm->helpFile = zuvo::test::localeDir() + QStringLiteral("/TessamondMAPA.pdf");
    shell.result = false;
    MainForm->HelpContents->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("No se pudo abrir el manual del usuario: ") + MainForm->helpFile});
}

TEST(UserManual, EachLanguageIsBuiltIntoAPdfWithTheMainRoad)
{
    const struct {
        const char* file;
        QStringList headings;
    } manuals[] = {
        {"TessamondMAPA.pdf",
         {"Manual del usuario", "Un estudio nuevo a partir de la tarjeta", "Corregir mediciones", "Períodos y umbrales",
          "Conclusiones", "El informe", "Archivar estudios", "F1"}},
        {"en/TessamondMAPA.pdf",
         {"User manual", "A new study from the card", "Correcting readings", "Periods and thresholds", "Conclusions",
          "The report", "Archiving studies", "F1"}},
    };
    for (const auto& manual : manuals) {
        SCOPED_TRACE(manual.file);
        const QString pdf = zuvo::test::localeDir() + QLatin1Char('/') + QLatin1String(manual.file);
        ASSERT_TRUE(QFileInfo(pdf).isFile());
        EXPECT_TRUE(zuvo::test::readFileBytes(pdf).startsWith("%PDF-"));
        const zuvo::test::ToolRun text = zuvo::test::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        if (text.exitCode < 0)
            GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
        ASSERT_EQ(text.exitCode, 0) << text.output.toStdString();
        const QString words = QString::fromUtf8(text.output).simplified();
        for (const QString& heading : manual.headings)
            EXPECT_TRUE(words.contains(heading)) << heading.toStdString();
    }
}

} // namespace

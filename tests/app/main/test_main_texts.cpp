// The interface in the chosen language, Qt's own dialogs included, and the help command.
#include "tests/app/main/MainWindowFixture.h"

#include "platform/ui/WindowFit.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>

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

// A Spanish text left in another interface: one the catalogue translates, or one in letters that
// Spanish has and the language has not.
QStringList untranslated(const QStringList& texts, const std::string& language)
{
    const QString letters = language == "en" ? QStringLiteral("[áéíóúñ¿¡ÁÉÍÓÚÑ]")
                            : language == "it" ? QStringLiteral("[áíóúñ¿¡ÁÍÓÚÑ]")
                                               : QStringLiteral("[ñ¿¡Ñ]");
    const QRegularExpression spanishLetters(letters);
    // Words the charts and the report write by themselves, as the Spanish screen shows them (Italian
    // and Portuguese abbreviate the mean pressure and the heart rate as Spanish does).
    const QRegularExpression spanishWords(language == "en"
                                              ? QStringLiteral("\\b((PAM|FC|PS|PD)(=|$)|hs\\.|Presión|despierto|dormido)")
                                              : QStringLiteral("\\b((PS|PD)(=|$)|hs\\.|Presión|despierto|dormido)"));
    QStringList left;
    for (const QString& text : texts)
        // A single letter (a toolbar's bold "G" in Italian) may be both a translation and an id.
        if (((text.size() > 1 && qtr(text.toUtf8().constData()) != text) || text.contains(spanishLetters)
             || text.contains(spanishWords))
            && !left.contains(text))
            left << text;
    return left;
}

// Every view of a study window and every page of its report, in each interface language, shows no
// Spanish: the widgets' texts, the chart titles, what the charts write (axis units, curve labels, the
// selection's box) and what the report prints; in English, every dialog's texts too.
TEST_F(MainWindowTest, EveryViewAndTheReportSpeakTheInterfaceLanguage)
{
    // Spanish is only pictured, for comparison.
    for (const char* language : {"es", "en", "it", "pt"}) {
        SCOPED_TRACE(language);
        const bool spanish = std::string(language) == "es";
        {
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", language);
            settings.writeConfigString("language/report", language);
        }
        start();
        MainForm->resize(1024, 768);
        ASSERT_EQ(zuvo::i18n::currentLanguage(), language);
        QStringList texts;
        TCanvas::setTextObserver([&texts](const QString& text) {
            if (!text.trimmed().isEmpty())
                texts << text;
        });
        // Recorder messages in the measurement table too.
        TMDIChild* window = openWindow(addStudy(readings(40, 30)));
        ASSERT_NE(window, nullptr);
        TMAPAStudy* study = window->getStudy();
        for (const char* option : {"printCorrelationGraphic", "printCircadianGraphic"})
            study->getReportData()->setOption(option, "true");
        // The selection's box lists the channels beside the cursor.
        study->setSelectedTime(study->getSignal()->getTime(5));
        for (const char* view : {"graphics", "curves", "histograms", "dispersion", "cosinor", "conclusion", "data",
                                 "tables", "report"}) {
            window->showView(QString::fromLatin1(view));
            QApplication::processEvents();
            for (ChartPanel* chart : window->findChildren<ChartPanel*>()) {
                texts << chart->title();
                chart->drawNow();
            }
            zuvo::test::keepPicture(MainForm, QStringLiteral("view-%1-%2").arg(QLatin1String(view), QLatin1String(language)));
            texts << shownTexts(window);
        }
        // The file type the save-report chooser offers.
        {
            zuvo::test::ScriptedChoosers choosers;
            choosers.answerFile(std::nullopt);
            MainForm->FileSaveReport->trigger();
            ASSERT_EQ(choosers.calls().size(), 1);
            texts << choosers.calls()[0].filter;
        }
        // The report's pages: the template's texts and values, and what its graph views write.
        auto* report = window->findChild<TFrameReport*>();
        ASSERT_NE(report, nullptr);
        ASSERT_NE(report->frxPreview1, nullptr);
        const PreparedReport& pages = wholeReport(report);
        ASSERT_GE(pages.pageCount(), 7);
        const QString keep = qEnvironmentVariable("ZUVO_SCREENSHOT_DIR");
        if (!keep.isEmpty())
            ReportPdfExport::write(pages, QStringLiteral("%1/report-%2.pdf").arg(keep, QLatin1String(language)), {});
        for (const PreparedPage& page : pages.pages()) {
            for (const PreparedItem& item : page.items())
                if (const auto* text = std::get_if<PreparedText>(&item.content))
                    for (const PreparedTextLine& line : text->lines)
                        texts << line.text;
            QImage sheet(int(page.size.width()), int(page.size.height()), QImage::Format_RGB32);
            sheet.fill(Qt::white);
            QPainter painter(&sheet);
            ReportRenderer::renderPage(painter, page, ReportRenderer::Target());
        }
        TCanvas::setTextObserver(nullptr);
        EXPECT_TRUE(texts.contains(qtr("Presión arterial sistólica") + QLatin1Char(' ') + qtr("despierto")));
        const QStringList left = spanish ? QStringList() : untranslated(texts, language);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();

        if (std::string(language) == "en") {
            QStringList forms;
            for (const QAction* menu : MainForm->MainMenu1->actions()) {
                forms << menu->text();
                for (const QAction* action : menu->menu()->actions())
                    forms << action->text() << action->toolTip() << action->statusTip();
            }
            MainForm->openStudyDialog();
            MainForm->studyOrganizer();
            const auto dialogs = everyCommandsDialog();
            forms << shownTexts(MainForm);
            const QStringList formsLeft = untranslated(forms, language);
            EXPECT_TRUE(formsLeft.isEmpty()) << formsLeft.join(QLatin1Char('\n')).toStdString();
        }
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }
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
    {
        zuvo::test::RecordingShell shell;
        MainForm->helpFile = zuvo::test::tempRoot() + QStringLiteral("/locale/TessamondMAPA.pdf");
        MainForm->HelpContents->trigger();
        EXPECT_TRUE(shell.opened.isEmpty());
        EXPECT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("No se encuentra el manual del usuario: ") + MainForm->helpFile});
        boxes.clear();
    }

    // No program to show it: the desktop's opener starts, finds no PDF viewer and ends with its own
    // error, and the user is told why nothing opened.
    MainForm->helpFile = zuvo::test::localeDir() + QStringLiteral("/TessamondMAPA.pdf");
    const QString why = QStringLiteral("No se pudo abrir el manual del usuario: ") + MainForm->helpFile
                        + QStringLiteral("\n\nNo hay ningún programa instalado para abrir archivos PDF.");
    {
        zuvo::test::FakeProgram opener(QStringLiteral("xdg-open"), 3, "xdg-open: no method available\n");
        MainForm->HelpContents->trigger();
        EXPECT_EQ(opener.arguments(), QStringList{MainForm->helpFile});
        EXPECT_EQ(boxes.texts(), QStringList{why});
        boxes.clear();
    }
    {
        zuvo::test::FakeProgram viewer(QStringLiteral("xdg-open"), 0);
        MainForm->HelpContents->trigger();
        EXPECT_EQ(viewer.arguments(), QStringList{MainForm->helpFile});
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", zuvo::test::makeTempFolder(QStringLiteral("no-programs")).toLocal8Bit());
    MainForm->HelpContents->trigger();
    qputenv("PATH", path);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith(why)) << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains(QLatin1String("xdg-open")));
}

// The about box's links and the web-site command open through the desktop; when nothing opens them
// the user is told what and why, instead of nothing happening.
TEST_F(MainWindowTest, LinksThatOpenNothingSayWhy)
{
    start();
    TAboutBox about(MainForm);
    about.show();
    zuvo::test::RecordingShell shell;
    shell.error = QStringLiteral("No hay ningún programa de correo instalado.");
    shell.result = false;
    about.TechSupportClick();
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(shell.opened[0].scheme(), QStringLiteral("mailto"));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("No se pudo abrir mailto:")));
    EXPECT_TRUE(boxes.texts()[0].endsWith(QStringLiteral("\n\nNo hay ningún programa de correo instalado.")));
    boxes.clear();
    shell.error = QStringLiteral("No hay ningún programa instalado para abrir http://x.");
    about.WebSiteClick();
    MainForm->B1Click();
    EXPECT_EQ(boxes.texts().size(), 2);
    boxes.clear();
    shell.result = true;
    about.WebSiteClick();
    EXPECT_TRUE(boxes.texts().isEmpty());
    about.hide();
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

// ---- Small screens ------------------------------------------------------------------------------

// Every window and dialog opens within an 800 x 500 screen (the 1600 x 1000 one of its CTest entry at
// twice the scale), in each language: no button off the screen. On a larger screen there is nothing
// to check.
TEST_F(MainWindowTest, EveryWindowOpensWithinASmallScreen)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    if (room.width() > 800 || room.height() > 500)
        GTEST_SKIP() << "needs a screen of 800 x 500 at most, as the dialogs_fit_a_small_screen test gives";
    for (const char* language : {"es", "en", "it", "pt"}) {
        SCOPED_TRACE(language);
        {
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", language);
        }
        start();
        QApplication::processEvents();
        EXPECT_TRUE(room.contains(MainForm->frameGeometry())) << MainForm->frameGeometry().width() << "x"
                                                               << MainForm->frameGeometry().height();
        const auto check = [&](QDialog* dialog) {
            dialog->show();
            QApplication::processEvents();
            const QRect frame = dialog->frameGeometry();
            EXPECT_TRUE(room.contains(frame))
                << dialog->objectName().toStdString() << " " << frame.width() << "x" << frame.height();
            zuvo::test::keepPicture(dialog, QStringLiteral("small-%1-%2").arg(dialog->objectName(), QLatin1String(language)));
            if (auto* pages = dialog->findChild<QTabWidget*>()) {
                for (int page = 1; page < pages->count(); ++page) {
                    pages->setCurrentIndex(page);
                    QApplication::processEvents();
                    zuvo::test::keepPicture(dialog, QStringLiteral("small-%1-%2-%3")
                                                        .arg(dialog->objectName(), QLatin1String(language))
                                                        .arg(page));
                }
                pages->setCurrentIndex(0);
            }
            dialog->hide();
        };
        check(&MainForm->openStudyDialog());
        check(&MainForm->studyOrganizer());
        for (const auto& dialog : everyCommandsDialog())
            check(dialog.get());
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }
}

// ---- Texts that fit -----------------------------------------------------------------------------

namespace {

// The visible texts of a window that its widget cuts: its title in the window manager's title bar, a
// label or button narrower than its text, a group box narrower than its title, a combo box's field
// narrower than one of its entries, a date or time box narrower than what it shows.
QStringList cutTexts(QWidget* root)
{
    QStringList cut;
    const auto describe = [](const QWidget* w, const QString& text) {
        return QStringLiteral("%1 \"%2\" (%3 px)").arg(w->objectName(), text).arg(w->width());
    };
    if (root->isWindow() && root->width() < zuvo::ui::titleWidth(root))
        cut << describe(root, root->windowTitle());
    QList<QWidget*> widgets{root};
    widgets << root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root) || w->width() <= 0)
            continue;
        const QFontMetrics metrics = w->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull() && label->width() < label->sizeHint().width())
                cut << describe(w, label->text());
        } else if (auto* box = qobject_cast<QAbstractButton*>(w); box && (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))) {
            if (box->width() < box->sizeHint().width())
                cut << describe(w, box->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A tool button that shows only its icon tells its text as a tip.
            if (const auto* tool = qobject_cast<QToolButton*>(w);
                tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            // A push button's frame needs a few pixels either side of its text.
            const QString text = QString(button->text()).remove(QLatin1Char('&'));
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            if (!text.isEmpty() && button->width() < metrics.horizontalAdvance(text) + icon + 8)
                cut << describe(w, button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->width() < metrics.horizontalAdvance(group->title()) + 16)
                cut << describe(w, group->title());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            const int room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
            // A short list of choices shows each of them whole once chosen; a long list (the system's
            // fonts) at least the one chosen.
            QStringList shown{combo->currentText()};
            if (combo->count() <= 12)
                for (int i = 0; i < combo->count(); ++i)
                    shown << combo->itemText(i);
            for (const QString& text : shown)
                if (metrics.horizontalAdvance(text) > room && !cut.contains(describe(w, text)))
                    cut << describe(w, text);
        } else if (auto* header = qobject_cast<QHeaderView*>(w); header && header->orientation() == Qt::Horizontal) {
            // A column's caption within its column.
            const QAbstractItemModel* model = header->model();
            for (int c = 0; model && c < header->count(); ++c) {
                if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
                    continue;
                const QString caption = model->headerData(c, Qt::Horizontal).toString();
                if (metrics.horizontalAdvance(caption) + 2 > header->sectionSize(c))
                    cut << describe(w, caption);
            }
        } else if (auto* box = qobject_cast<QDateTimeEdit*>(w)) {
            QStyleOptionSpinBox option;
            option.initFrom(box);
            option.subControls = QStyle::SC_SpinBoxEditField;
            const int room = box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, box).width();
            // The line edit inside keeps a little margin of its own on each side.
            if (metrics.horizontalAdvance(box->text()) + 4 > room)
                cut << describe(w, box->text());
        }
    }
    return cut;
}

} // namespace

// On a 1024 x 768 screen every dialog, each of its pages, shows its texts whole in each language.
TEST_F(MainWindowTest, NoDialogCutsItsTextsAt1024x768)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    if (room.width() != 1024 || room.height() != 768)
        GTEST_SKIP() << "needs a screen of 1024 x 768, as the dialogs_show_their_texts_whole test gives";
    for (const char* language : {"es", "en", "it", "pt"}) {
        SCOPED_TRACE(language);
        {
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", language);
        }
        start();
        const auto check = [&](QDialog* dialog) {
            dialog->show();
            QApplication::processEvents();
            const auto look = [&](const QString& name) {
                const QStringList cut = cutTexts(dialog);
                EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << ":\n" << cut.join(QLatin1Char('\n')).toStdString();
                zuvo::test::keepPicture(dialog, name);
            };
            const QString name = QStringLiteral("fit-%1-%2").arg(dialog->objectName(), QLatin1String(language));
            look(name);
            if (auto* pages = dialog->findChild<QTabWidget*>()) {
                for (int page = 1; page < pages->count(); ++page) {
                    pages->setCurrentIndex(page);
                    QApplication::processEvents();
                    look(name + QLatin1Char('-') + QString::number(page));
                }
                pages->setCurrentIndex(0);
            }
            dialog->hide();
        };
        check(&MainForm->openStudyDialog());
        check(&MainForm->studyOrganizer());
        for (const auto& dialog : everyCommandsDialog())
            check(dialog.get());
        {
            TFormAcquire acquire(MainForm);
            check(&acquire);
            TFormReportProgress progress(MainForm);
            check(&progress);
        }
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }
}

// A card that starts at night and runs 48 hours, as a clinic opens it on a 1024 x 768 screen: no
// view of its window cuts a text, in any language.
TEST_F(MainWindowTest, ANightStartedTwoDayStudyShowsEveryViewWholeAt1024x768)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    if (room.width() != 1024 || room.height() != 768)
        GTEST_SKIP() << "needs a screen of 1024 x 768, as the dialogs_show_their_texts_whole test gives";
    std::vector<zuvo::test::Reading> rows;
    // From 21:30 on the first day, every 30 minutes for two days, with a night dip.
    for (int i = 0; i < 96; ++i) {
        const int minutes = 21 * 60 + 30 + 30 * i;
        const int hour = (minutes / 60) % 24;
        const bool night = hour >= 23 || hour < 7;
        rows.push_back({minutes / (24 * 60), hour, minutes % 60, (night ? 112 : 138) + i % 9, (night ? 68 : 88) - i % 6,
                        night ? 58 : 76, i % 23 == 5 ? 1 : 0});
    }
    for (const char* language : {"es", "en", "it", "pt"}) {
        SCOPED_TRACE(language);
        {
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", language);
            settings.writeConfigString("language/report", language);
        }
        start();
        MainForm->showMaximized();
        QApplication::processEvents();
        TMDIChild* window = openWindow(addStudy(rows));
        ASSERT_NE(window, nullptr);
        for (const char* view : {"graphics", "curves", "histograms", "dispersion", "cosinor", "conclusion", "data",
                                 "tables", "report"}) {
            window->showView(QString::fromLatin1(view));
            QApplication::processEvents();
            const QStringList cut = cutTexts(window);
            EXPECT_TRUE(cut.isEmpty()) << view << ":\n" << cut.join(QLatin1Char('\n')).toStdString();
            zuvo::test::keepPicture(MainForm, QStringLiteral("night48-%1-%2").arg(QLatin1String(view), QLatin1String(language)));
        }
        const QString keep = qEnvironmentVariable("ZUVO_SCREENSHOT_DIR");
        if (auto* report = window->findChild<TFrameReport*>(); report && report->frxPreview1 && !keep.isEmpty())
            ReportPdfExport::write(wholeReport(report), QStringLiteral("%1/night48-%2.pdf").arg(keep, QLatin1String(language)), {});
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }
}

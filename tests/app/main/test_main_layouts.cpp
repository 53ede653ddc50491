// Layouts that show their texts whole: the home page, the statistics and averages, the panes.
#include "tests/app/main/MainWindowFixture.h"

namespace {

// ---- Layouts that show their texts ---------------------------------------------------------------

const QSize ScreenSizes[] = {{1024, 768}, {1600, 1000}};

QString pictureName(const char* what, const char* language, const QSize& size)
{
    return QStringLiteral("%1-%2-%3x%4").arg(QLatin1String(what), QLatin1String(language)).arg(size.width()).arg(size.height());
}

// The grey levels of a part of a picture, darkest and lightest.
std::pair<int, int> greyRange(const QImage& picture, const QRect& area)
{
    int dark = 255, light = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            dark = std::min(dark, grey);
            light = std::max(light, grey);
        }
    return {dark, light};
}

TEST_F(MainWindowTest, HomePageButtonsStayReadableUnderTheMouse)
{
    start();
    MainForm->resize(1024, 768);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    TFrameHome* home = MainForm->FrameHome;
    for (QCommandLinkButton* button : {home->btNewStudy, home->btOpenStudy, home->btOrganizer, home->btExit}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QTest::mouseMove(button);
        // On a real X server the pointer's move comes back as an event a little later.
        for (int wait = 0; wait < 100 && !button->underMouse(); ++wait)
            QTest::qWait(10);
        ASSERT_TRUE(button->underMouse());
        const QImage picture = button->grab().toImage();
        if (button == home->btNewStudy)
            zuvo::test::keepPicture(MainForm, QStringLiteral("home-hover"));
        // The caption and note, right of the arrow: letters against what is behind them.
        const auto [dark, light] = greyRange(picture, QRect(48, 6, picture.width() - 60, picture.height() - 12));
        EXPECT_GT(light - dark, 120) << dark << " " << light;
    }
}

// The entries of a list cut by their column, as "column: text".
QStringList cutEntries(const QTableWidget* list)
{
    QStringList cut;
    const QFontMetrics metrics(list->font());
    for (int c = 0; c < list->columnCount(); ++c) {
        const int width = list->columnWidth(c);
        if (list->horizontalHeader()->sectionSizeHint(c) > width)
            cut << QStringLiteral("%1: caption").arg(c);
        for (int r = 0; r < list->rowCount(); ++r)
            if (const QTableWidgetItem* item = list->item(r, c))
                // The style's margin on either side of a cell's text.
                if (metrics.horizontalAdvance(item->text()) + 6 > width)
                    cut << QStringLiteral("%1: %2").arg(c).arg(item->text());
    }
    return cut;
}

// The entries of a tree that run past its visible width.
QStringList cutEntries(const QTreeWidget* tree)
{
    QStringList cut;
    const QFontMetrics metrics(tree->font());
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
        const QRect cell = tree->visualItemRect(*it);
        if (cell.isValid() && cell.left() + metrics.horizontalAdvance((*it)->text(0)) + 6 > tree->viewport()->width())
            cut << (*it)->text(0);
    }
    return cut;
}

TEST_F(MainWindowTest, TheStudyWindowShowsItsStatisticsAndAveragesWhole)
{
    for (const char* language : {"es", "en"}) {
        {
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", language);
        }
        start();
        const int id = addStudy(readings(40, 30));
        for (const QSize& size : ScreenSizes) {
            SCOPED_TRACE(pictureName("study", language, size).toStdString());
            MainForm->resize(size);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
            QTest::mouseMove(MainForm->FrameHome->btNewStudy);
            QTest::qWait(50);
            zuvo::test::keepPicture(MainForm, pictureName("home", language, size));
            TMDIChild* window = openWindow(id);
            ASSERT_NE(window, nullptr);
            window->showView(QStringLiteral("data"));
            QApplication::processEvents();
            // The whole tree open, as far down as the user may open it.
            window->dataFrame->treeData->expandAll();
            QApplication::processEvents();
            zuvo::test::keepPicture(MainForm, pictureName("study", language, size));

            EXPECT_EQ(cutEntries(window->dataFrame->treeData), QStringList());
            EXPECT_EQ(cutEntries(window->averagesFrame->Average), QStringList());
            // The averages pane shows every column of its table.
            const QTableWidget* averages = window->averagesFrame->Average;
            EXPECT_LE(averages->horizontalHeader()->length(), averages->viewport()->width());
            // The measurement table's recorder messages and modes.
            const QTableWidget* table = window->tablesFrame->table;
            QStringList cut;
            for (const QString& entry : cutEntries(table))
                if (entry.startsWith(QLatin1String("8:")) || entry.startsWith(QLatin1String("9:")))
                    cut << entry;
            EXPECT_EQ(cut, QStringList());
            window->close();
            QApplication::processEvents();
        }
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }
}

TEST_F(MainWindowTest, PaneWidthsTheUserDragsAreKeptForTheNextStudyWindow)
{
    start();
    MainForm->resize(1600, 1000);
    const int id = addStudy(readings(40, 30));
    TMDIChild* window = openWindow(id);
    ASSERT_NE(window, nullptr);
    window->showView(QStringLiteral("data"));
    QApplication::processEvents();
    const int fitted = window->panelInfo->width();
    const int averagesFitted = window->averagesFrame->width();

    // Dragged by the user: the statistics band 60 wider, the averages 40 wider.
    auto drag = [](QSplitterHandle* handle, int dx) {
        const QPoint from(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + QPoint(dx, 0));
        // The handle has moved under the mouse by now.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from);
        QApplication::processEvents();
    };
    drag(window->Splitters->handle(1), -60);
    drag(window->dataSplitter->handle(1), -40);
    const int infoWidth = window->panelInfo->width();
    const int averagesWidth = window->averagesFrame->width();
    EXPECT_NEAR(infoWidth, fitted + 60, 2);
    EXPECT_NEAR(averagesWidth, averagesFitted + 40, 2);
    window->close();
    QApplication::processEvents();

    window = openWindow(id);
    window->showView(QStringLiteral("data"));
    QApplication::processEvents();
    EXPECT_EQ(window->panelInfo->width(), infoWidth);
    EXPECT_EQ(window->averagesFrame->width(), averagesWidth);
}

} // namespace

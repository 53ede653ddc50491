#include "app/studies/StudyListDialog.h"

#include "app/common/DatabaseNotices.h"
#include "core/MAPADatabase.h"
#include "platform/core/DateTime.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/ErrorDisplay.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The study's day number when its date decoded; rows without one hold nothing.
constexpr int DayRole = Qt::UserRole;

int sign(long long value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Switches a widget's painting off until the scope ends, whatever happens in it.
class UpdatesSuspended {
public:
    explicit UpdatesSuspended(QWidget* widget) : m_widget(widget) { widget->setUpdatesEnabled(false); }
    ~UpdatesSuspended() { m_widget->setUpdatesEnabled(true); }
    UpdatesSuspended(const UpdatesSuspended&) = delete;
    UpdatesSuspended& operator=(const UpdatesSuspended&) = delete;

private:
    QWidget* m_widget;
};

void selectFirstRow(QTreeWidget* list)
{
    if (QTreeWidgetItem* first = list->topLevelItem(0)) {
        list->setCurrentItem(first);
        first->setSelected(true);
    }
}

} // namespace

int studyIdOf(const QTreeWidgetItem& row)
{
    int id = 0;
    return TryStrToInt(row.text(0), id) ? id : 0;
}

namespace {

// What the comparison looks at in a row: read from it once, a sort of 100 000 rows compares them
// millions of times.
struct RowKey {
    int id = 0;
    bool dated = false;
    long long day = 0;
    QString texts[TStudyListDialog::ColumnCount];
};

// The key of the column (every column for -1).
RowKey keyOf(const QTreeWidgetItem& row, int column)
{
    RowKey key;
    if (column == 0 || column < 0)
        key.id = studyIdOf(row);
    if (column == 3 || column < 0) {
        const QVariant day = row.data(3, DayRole);
        key.dated = day.isValid();
        if (key.dated)
            key.day = static_cast<long long>(std::floor(day.toDouble()));
    }
    for (int c = 1; c < TStudyListDialog::ColumnCount; ++c)
        if (c != 3 && (column == c || column < 0))
            key.texts[c] = row.text(c);
    return key;
}

int compareKeys(const RowKey& a, const RowKey& b, int column, bool reversed)
{
    int result = 0;
    switch (column) {
    case 0:
        // Highest id first.
        result = sign(static_cast<long long>(b.id) - a.id);
        break;
    case 3:
        // Whole days: studies of the same day compare equal, whatever their times. Day numbers are
        // compared (not a difference cut to days) so that the order stays transitive; a row without
        // a date goes before the dated ones.
        if (a.dated != b.dated)
            result = a.dated ? 1 : -1;
        else if (a.dated)
            result = sign(a.day - b.day);
        break;
    default:
        result = CompareText(a.texts[column], b.texts[column]);
        break;
    }
    return reversed ? -result : result;
}

} // namespace

int compareStudyRows(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column, bool reversed)
{
    return compareKeys(keyOf(a, column), keyOf(b, column), column, reversed);
}

// Every acquired or processed study of the database as a row of the list, in index order, with the
// lower-cased names the filter looks in. The list is filtered and sorted from these rows without
// reading the database again: a keystroke in the search edit costs no more than the rows it shows.
struct TStudyListDialog::StudyRows {
    // Owned here while out of the list; the list owns those it shows until they are taken back.
    std::vector<QTreeWidgetItem*> items;
    std::vector<QString> surnames;
    std::vector<QString> names;
    std::vector<RowKey> keys;
    // The positions of the rows in the order of the comparison they were last sorted with, and that
    // comparison.
    std::vector<size_t> sorted;
    int sortedColumn = -1;
    bool sortedReversed = false;

    ~StudyRows() { qDeleteAll(items); }

    void read()
    {
        const QString acquired = qtr("Adquirido");
        const QString processed = qtr("Procesado");
        TMAPADatabase::StudyData study;
        TMAPADatabase::PatientData patient;
        // findPatient moves no cursor, so the walk over the study index stays intact.
        for (bool more = MAPADatabase->firstStudy(study); more; more = MAPADatabase->nextStudy(study)) {
            if (study.status != 1 && study.status != 2)
                continue;
            MAPADatabase->findPatient(study.patientId, patient);
            const QString surname = fromLatin1(patient.surname);
            const QString name = fromLatin1(patient.name);

            QString dateText;
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            TDateTime date = 0, time = 0;
            const bool dated = std::sscanf(study.studyDateTime.c_str(), "%4d%2d%2d%2d%2d%2d", &year, &month, &day,
                                           &hour, &minute, &second) == 6
                               && TryEncodeDate(year, month, day, date) && TryEncodeTime(hour, minute, second, 0, time);
            if (dated)
                dateText = FormatDateTimeQ(QStringLiteral("ddddd hh:nn"), date + time);
            // A date that does not decode leaves its cell empty; the state stays in its own column.
            QTreeWidgetItem* row = TReportListView::makeRow(
                {QString::number(study.id), surname, name, dateText, study.status == 1 ? acquired : processed});
            if (dated)
                row->setData(3, DayRole, date);
            items.push_back(row);
            keys.push_back(keyOf(*row, -1));
            surnames.push_back(LowerCase(surname));
            names.push_back(LowerCase(name));
        }
    }
};

TStudyListDialog::~TStudyListDialog()
{
    // The handlers read the two dialogs' own members, already gone: they go before emptying the list
    // moves the selection.
    ActionList1.reset();
    if (listStudies)
        clearStudyList();
}

void TStudyListDialog::clearStudyList()
{
    // The rows go back to their owner before they are destroyed with it.
    listStudies->invisibleRootItem()->takeChildren();
    m_rows.reset();
    listStudies->clear();
}

void TStudyListDialog::fillStudyList(const QString& filter)
{
    clearStudyList();
    m_rows = std::make_unique<StudyRows>();
    m_rows->read();
    showStudyRows(filter);
    ActionList1->update();
    // Reading the list may have rebuilt an index that could not be read: said over the rebuilt list.
    showDatabaseNotices();
}

void TStudyListDialog::showStudyRows(const QString& filter)
{
    const QString wanted = Trim(QLocale().toLower(filter));
    UpdatesSuspended suspended(listStudies);
    listStudies->invisibleRootItem()->takeChildren();
    if (!m_rows)
        return;
    StudyRows& rows = *m_rows;
    // The list's own sort is stable from the order of the rows it is given, which is index order
    // when it is filled: sorting every row once in that order and keeping those the filter wants
    // gives the same list.
    const bool reversed = sortReversed[sortColumn];
    if (rows.sortedColumn != sortColumn || rows.sortedReversed != reversed) {
        rows.sorted.resize(rows.items.size());
        for (size_t i = 0; i < rows.sorted.size(); ++i)
            rows.sorted[i] = i;
        std::stable_sort(rows.sorted.begin(), rows.sorted.end(), [&](size_t a, size_t b) {
            return compareKeys(rows.keys[a], rows.keys[b], sortColumn, reversed) < 0;
        });
        rows.sortedColumn = sortColumn;
        rows.sortedReversed = reversed;
    }
    QList<QTreeWidgetItem*> shown;
    shown.reserve(static_cast<qsizetype>(rows.sorted.size()));
    for (const size_t i : rows.sorted)
        if (wanted.isEmpty() || rows.surnames[i].contains(wanted) || rows.names[i].contains(wanted))
            shown.append(rows.items[i]);
    listStudies->addTopLevelItems(shown);
}

TStudyListDialog::TStudyListDialog(QWidget* owner, const char* name, const QString& title)
    : TModalDialog(owner)
{
    zuvo::ui::nameAndTitle(this, name, title);
}

void TStudyListDialog::makeListControls(const int (&widths)[ColumnCount], bool multiSelect)
{
    m_layout = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Buscar (apellido o nombre)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edSearchFilter = new QLineEdit(this);
    edSearchFilter->setObjectName(QStringLiteral("edSearchFilter"));
    btClearSearch = new QPushButton(QStringLiteral("Ver todos"), this);
    btClearSearch->setObjectName(QStringLiteral("btClearSearch"));
    btClearSearch->setAutoDefault(false);
    search->addWidget(Label1);
    search->addWidget(edSearchFilter, 1);
    search->addWidget(btClearSearch);
    m_layout->addLayout(search);

    listStudies = new TReportListView(this,
                                      {{"Estudio N°", widths[0]}, {"Apellido", widths[1]}, {"Nombre", widths[2]},
                                       {"Fecha estudio", widths[3]}, {"Estado", widths[4]}},
                                      multiSelect);
    listStudies->setObjectName(QStringLiteral("listStudies"));
    listStudies->setCompare([this](const QTreeWidgetItem& a, const QTreeWidgetItem& b) { return listStudiesCompare(a, b); });
    m_layout->addWidget(listStudies, 1);
    // The search box leads to what it found: Tab goes on to the list, and "Ver todos" comes after it.
    QWidget::setTabOrder(edSearchFilter, listStudies);

    ActionList1 = std::make_unique<zuvo::ui::ActionList>();
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    connect(listStudies, &QTreeWidget::itemSelectionChanged, ActionList1.get(), &zuvo::ui::ActionList::update);
    connect(listStudies, &TReportListView::columnClicked, this,
            [this](int column) { zuvo::ui::runGuarded([&] { listStudiesColumnClick(column); }); });
    connect(btClearSearch, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btClearSearchClick(); }));
    connect(edSearchFilter, &QLineEdit::textChanged, this, zuvo::ui::guarded([this] { edSearchFilterChange(); }));
    edSearchFilter->installEventFilter(this);
}

bool TStudyListDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edSearchFilter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        bool taken = false;
        zuvo::ui::runGuarded([&] { taken = edSearchFilterKeyDown(key); });
        if (taken)
            return true;
    }
    return TModalDialog::eventFilter(watched, event);
}

void TStudyListDialog::listStudiesColumnClick(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    sortColumn = column;
    listStudies->sortByCompare();
    sortReversed[column] = !sortReversed[column];
}

int TStudyListDialog::listStudiesCompare(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const
{
    return compareStudyRows(a, b, sortColumn, sortReversed[sortColumn]);
}

void TStudyListDialog::edSearchFilterChange()
{
    showStudyRows(edSearchFilter->text());
    ActionList1->update();
    if (listStudies->topLevelItemCount() == 1)
        selectFirstRow(listStudies);
}

bool TStudyListDialog::edSearchFilterKeyDown(int key)
{
    if (key != Qt::Key_Down && key != Qt::Key_Up)
        return false;
    listStudies->setFocus();
    selectFirstRow(listStudies);
    return true;
}

void TStudyListDialog::btClearSearchClick()
{
    edSearchFilter->clear();
    fillStudyList(QString());
    listStudies->setFocus();
}

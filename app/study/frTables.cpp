/*
 * Lists every reading of the study's signal as one table row, numbered in column 0 and then the
 * RowChannels values, and carries the shared builders and sizing helpers for such review lists.
 * The row styler passed to buildReviewPanels asks tableAdvancedCustomDrawItem for each row: the
 * background comes from TRowPeriods, which compares only the time of day with the study's periods,
 * and a rejected reading is struck out. setStudy must run first: it registers the observer and
 * fills every row. After that the observer rewrites only the readings the study reports as
 * changed, and moves the selection when the study's selected index moves. Selecting a row hands
 * its position back to the study, and the popup menu's actions reject, edit or restore readings in
 * place.
 */
#include "app/study/frTables.h"

#include "app/study/fRecordData.h"
#include "core/MAPAStudy.h"
#include "core/RawFileSignal.h"
#include "core/Signal.h"
#include "core/Traza.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/draw/Color.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// The values of a reading as the list shows them, in column order after "Nº".
const char* const RowChannels[] = {"date", "time", "PA", "FC", "PAM", "PP", "DP", "Modo", "Error", "Note"};

// A cell as the user reads it: the reading's mode and the recorder's messages are the catalogue's
// Spanish ids, shown in the interface language; every other text is data.
QString shownText(const TSignal& signal, const char* channel, int index, const std::string& text)
{
    // The signal's text is Latin-1; it is converted to UTF-8 so it can be looked up as a catalogue
    // id.
    if (std::strcmp(channel, "Modo") == 0)
        return qtr(latin1ToUtf8(text).c_str());
    if (std::strcmp(channel, "Error") == 0) {
        QString joined;
        // The cell's text is not used here: the messages come from the numeric Error value, cut to
        // its low 8 bits, and each one is translated and appended with no separator.
        const int error = signal.getValue(SignalChannel::Error, index);
        for (const std::string& message : recorderErrorMessages(static_cast<std::uint8_t>(error)))
            joined += qtr(message.c_str());
        return joined;
    }
    // Every other channel is shown exactly as the signal gives it, read as Latin-1.
    return fromLatin1(text);
}

void logGui(const std::string& text)
{
    // Every GUI event of this view goes to the shared trace at level 1.
    Traza::getInstance()->logString(1, text);
}

} // namespace

// ---- period colouring ---------------------------------------------------------------------------

TRowPeriods TRowPeriods::fromStudy(const TMAPAStudy& study)
{
    // This is a snapshot of the study's periods, so the colours follow it only until fillValues
    // takes a new one.
    return TRowPeriods{study.periods()};
}

TRowPeriods::Kind TRowPeriods::kindOf(TDateTime t) const
{
    // Only the minute of the day counts, so readings from different days at the same clock time
    // get the same kind.
    return kindAt(MinuteOfDay(t));
}

TRowPeriods::Kind TRowPeriods::kindAt(int minuteOfDay) const
{
    // Special is checked first, so a minute that falls in both the special and the asleep period
    // counts as Special.
    if (periods.inPeriodAt(periodrule::Special, minuteOfDay))
        return Special;
    if (periods.inPeriodAt(periodrule::Asleep, minuteOfDay))
        return Asleep;
    return Normal;
}

TRowPeriods::Kind TRowPeriods::kindOfHour(int hourOfDay) const
{
    // Picks the kind that covers most of the hour's minutes. Example: hour 22 with sleep starting
    // at 22:40 gives 40 Normal and 20 Asleep minutes, so Normal.
    constexpr int MinutesPerHour = 60;
    // The per-kind counts are indexed by the Kind value, so the kinds are taken as 0 to 2.
    int minutes[3] = {0, 0, 0};
    // The kinds in the order the hour meets them: a tie goes to the one met first.
    Kind met[3] = {};
    int kinds = 0;
    for (int k = 0; k < MinutesPerHour; ++k) {
        const Kind kind = kindAt(hourOfDay * MinutesPerHour + k);
        // The post-increment is zero only on a kind's first minute, which records it in met in the
        // order it was first seen.
        if (minutes[kind]++ == 0)
            met[kinds++] = kind;
    }
    // The loop always visits 60 minutes, so met[0] is set. Because the comparison below is strict,
    // a 30/30 split goes to the kind seen first.
    Kind most = met[0];
    for (int i = 1; i < kinds; ++i)
        if (minutes[met[i]] > minutes[most])
            most = met[i];
    return most;
}

QColor TRowPeriods::background(TDateTime t, const TMAPAStudy& study, const QColor& normal) const
{
    return colourOf(kindOf(t), study, normal);
}

QColor TRowPeriods::colourOf(Kind kind, const TMAPAStudy& study, const QColor& normal)
{
    switch (kind) {
    // The colours are read from the study on every call, so a newly chosen period colour shows at
    // the next repaint.
    case Special: return toQColor(study.specialColor);
    case Asleep: return toQColor(study.sleepColor);
    default: return normal;
    }
}

// ---- the lists' look ----------------------------------------------------------------------------

namespace {

// Gives a review list its common look: whole-row single selection, no editing, one font with rows
// 4 px taller than its height, and columns from the given captions, alignments and widths.
void setupReviewList(QTableWidget* list, std::initializer_list<TListColumn> columns)
{
    list->setShowGrid(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setWordWrap(false);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setStretchLastSection(false);
    QFont font(resolveFontFamily(QStringLiteral("MS Sans Serif")));
    font.setPixelSize(13);
    list->setFont(font);
    list->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    QPalette palette = list->palette();
    // The inactive highlight copies the active one, so the selected row stays marked when the list
    // loses focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    list->setPalette(palette);

    list->setColumnCount(static_cast<int>(columns.size()));
    int c = 0;
    for (const TListColumn& column : columns) {
        auto* header = new QTableWidgetItem(QString::fromUtf8(column.caption));
        // Each header keeps its column's horizontal alignment, centred vertically; setListCell
        // copies it onto every new cell of that column.
        header->setTextAlignment(Qt::Alignment(column.alignment | Qt::AlignVCenter));
        list->setHorizontalHeaderItem(c, header);
        list->setColumnWidth(c, column.width);
        ++c;
    }
}

} // namespace

// Builds a 19 px caption band over a body that takes all the spare height and holds the list. The
// stretch added after the caption pushes any widget later added to the band to its right end.
TReviewPanels buildReviewPanels(QFrame* frame, const char* caption, const char* listName,
                                std::initializer_list<TListColumn> columns, TRowPaintDelegate::Styler styler)
{
    TReviewPanels p;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    p.Panel1 = new QFrame(frame);
    p.Panel1->setObjectName(QStringLiteral("Panel1"));
    p.Panel1->setFixedHeight(19);
    p.band = new QHBoxLayout(p.Panel1);
    p.band->setContentsMargins(4, 0, 0, 0);
    p.Label1 = new QLabel(QString::fromUtf8(caption), p.Panel1);
    p.Label1->setObjectName(QStringLiteral("Label1"));
    p.band->addWidget(p.Label1);
    p.band->addStretch(1);
    layout->addWidget(p.Panel1);

    p.Panel2 = new QFrame(frame);
    p.Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* body = new QVBoxLayout(p.Panel2);
    body->setContentsMargins(0, 0, 0, 0);
    p.list = new QTableWidget(p.Panel2);
    p.list->setObjectName(QString::fromLatin1(listName));
    setupReviewList(p.list, columns);
    // The delegate is parented to the list and runs the styler for each cell it paints.
    p.list->setItemDelegate(new TRowPaintDelegate(p.list, std::move(styler)));
    body->addWidget(p.list);
    layout->addWidget(p.Panel2, 1);
    return p;
}

void setListCell(QTableWidget* list, int row, int column, const QString& text)
{
    // An existing cell only has its text replaced, so it keeps its alignment; a new cell takes its
    // header's alignment.
    if (QTableWidgetItem* item = list->item(row, column)) {
        item->setText(text);
        return;
    }
    auto* item = new QTableWidgetItem(text);
    if (const QTableWidgetItem* header = list->horizontalHeaderItem(column))
        item->setTextAlignment(Qt::Alignment(header->textAlignment()));
    list->setItem(row, column, item);
}

// Each listed column is widened to the larger of its content hint and its header hint. It shrinks
// only when shrink is set and the hint is non-zero. The result is the width the whole list needs:
// the header length, both frame edges and a vertical scroll bar.
int fitColumns(QTableWidget* list, std::initializer_list<int> columns, bool shrink)
{
    // Public in the base class only.
    const QAbstractItemView* view = list;
    for (int c : columns) {
        const int need = std::max(view->sizeHintForColumn(c), list->horizontalHeader()->sectionSizeHint(c));
        if (need > list->columnWidth(c) || (shrink && need > 0))
            list->setColumnWidth(c, need);
    }
    return list->horizontalHeader()->length() + 2 * list->frameWidth()
           + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
}

// Measures only rows first to last, clamped to the table, and only ever widens. An edit of row 5
// therefore measures row 5 alone rather than the whole table.
void widenColumns(QTableWidget* list, std::initializer_list<int> columns, int first, int last)
{
    // Public in the base class only.
    const QAbstractItemView* view = list;
    // The table's own measure of a column counts the grid line too.
    const int grid = list->showGrid() ? 1 : 0;
    for (int c : columns) {
        int need = 0;
        for (int r = std::max(first, 0); r <= last && r < list->rowCount(); ++r)
            need = std::max(need, view->sizeHintForIndex(list->model()->index(r, c)).width() + grid);
        if (need > list->columnWidth(c))
            list->setColumnWidth(c, need);
    }
}

TRowPaintDelegate::TRowPaintDelegate(QObject* parent, Styler styler)
    : QStyledItemDelegate(parent), m_styler(std::move(styler))
{
}

// The styler runs after the default option is built, so it can override the background and font of
// each row.
void TRowPaintDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    m_styler(index.row(), *option);
}

// ---- the frame ----------------------------------------------------------------------------------

TFrameTables::TFrameTables(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameTables"));
    const Qt::Alignment left = Qt::AlignLeft, centre = Qt::AlignHCenter;
    const TReviewPanels panels = buildReviewPanels(
        this, "Tabla de valores", "table",
        {{"Nº", left, 30},
         {"Fecha", centre, 80},
         {"Hora", centre, 60},
         {"PA", centre, 70},
         {"FC", centre, 50},
         {"PAM", centre, 50},
         {"PP", centre, 50},
         {"DP", centre, 50},
         {"Medición", left, 130},
         {"Evento", left, 160},
         {"Comentario", left, 160}},
        [this](int row, QStyleOptionViewItem& option) {
            // Until setStudy runs, rows keep the default look.
            if (!study)
                return;
            const RowPaint paint = tableAdvancedCustomDrawItem(row);
            option.backgroundBrush = paint.background;
            option.font.setStrikeOut(paint.struckOut);
        });
    Panel1 = panels.Panel1;
    Label1 = panels.Label1;
    Panel2 = panels.Panel2;
    table = panels.list;
    // The button is added to the band after its stretch, so it sits at the right end of the
    // caption band.
    sbAverages = new QToolButton(Panel1);
    sbAverages->setObjectName(QStringLiteral("sbAverages"));
    sbAverages->setText(QStringLiteral("Promedios"));
    sbAverages->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    sbAverages->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sbAverages->setCheckable(true);
    // It starts checked; nothing in this file connects it to any behaviour.
    sbAverages->setChecked(true);
    sbAverages->setAutoRaise(true);
    // 80 pixels wide, or as wide as its glyph and the caption of the language need.
    sbAverages->setFixedHeight(20);
    sbAverages->setMinimumWidth(80);
    sbAverages->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    panels.band->addWidget(sbAverages);

    acReject = new QAction(QStringLiteral("Rechazar"), this);
    acReject->setObjectName(QStringLiteral("acReject"));
    zuvo::ui::setFrameShortcut(this, acReject, QKeySequence(Qt::Key_F3));
    acEdit = new QAction(QStringLiteral("Editar"), this);
    acEdit->setObjectName(QStringLiteral("acEdit"));
    acRestoreData = new QAction(QStringLiteral("Restaurar"), this);
    acRestoreData->setObjectName(QStringLiteral("acRestoreData"));
    zuvo::ui::setHint(acRestoreData, QStringLiteral("Restaurar datos adquiridos"));

    ActionList1 = std::make_unique<zuvo::ui::ActionList>();
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    // Only the reject action has an update handler, which switches its caption between reject and
    // accept.
    ActionList1->onExecute(acReject, [this] { acRejectExecute(); });
    ActionList1->onExecute(acEdit, [this] { acEditExecute(); });
    ActionList1->onExecute(acRestoreData, [this] { acRestoreDataExecute(); });
    ActionList1->onUpdate(acReject, [this](QAction*) { acRejectUpdate(); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(acReject);
    PopupMenu1->addAction(acEdit);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(acRestoreData);
    ActionList1->watchMenu(PopupMenu1);
    // The menu opens at the clicked point, mapped from the viewport to screen coordinates.
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(table->viewport()->mapToGlobal(at)); });
    // Enter, the menu key and Shift+F10 act on the selected reading from the keyboard.
    table->installEventFilter(this);

    // A selection change refreshes the actions and hands the row to the study.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            zuvo::ui::guarded([this] { tableChange(); }));
    // The edit runs guarded, and all action lists are refreshed afterwards because the edit may
    // have changed the readings.
    connect(table, &QTableWidget::cellDoubleClicked, this, [this] {
        zuvo::ui::runGuarded([this] { tableDblClick(); });
        zuvo::ui::ActionList::updateAll();
    });

    zuvo::ui::translateComponent(this);
}

void TFrameTables::setStudy(TMAPAStudy* value)
{
    study = value;
    // value is dereferenced, so it must not be null. Assigning a new registration drops any
    // earlier one, and all rows are then filled from scratch.
    studyObserver = std::make_unique<StudyObserverRegistration>(*study, std::make_unique<TFrameTablesMAPAStudyObserver>(this));
    fillRows();
}

void TFrameTables::updateView()
{
    // Rows are rewritten only for the readings the change touched: a table of weeks of readings
    // would otherwise rewrite every text for one edit or for a new sleep time.
    if (!study)
        return;
    // fillValues clamps this range, so an empty range (first after last) or one past the rows
    // rewrites nothing. Example: an edit of reading 5 rewrites row 5 only.
    const TMAPAStudy::ReadingRange touched = study->changedReadings();
    fillValues(touched.first, touched.last);
}

void TFrameTables::fillRows()
{
    const TSignal* signal = study ? study->getSignal() : nullptr;
    const int size = signal ? signal->size() : 0;
    table->setUpdatesEnabled(false);
    table->clearContents();
    // The row count becomes the signal's size, and column 0 numbers the rows from 1.
    table->setRowCount(size);
    for (int i = 0; i < size; ++i)
        setListCell(table, i, 0, QString::number(i + 1));
    table->setUpdatesEnabled(true);
    fillValues();
}

void TFrameTables::fillValues()
{
    // With no rows, last is -1 and nothing is written.
    fillValues(0, table->rowCount() - 1);
}

void TFrameTables::fillValues(int first, int last)
{
    if (!study)
        return;
    const TSignal* signal = study->getSignal();
    // Readings added after fillRows stay hidden until fillRows runs again, because rows is the
    // smaller of the signal size and the row count.
    const int rows = signal ? std::min(signal->size(), table->rowCount()) : 0;
    first = std::max(first, 0);
    last = std::min(last, rows - 1);
    table->setUpdatesEnabled(false);
    std::string text;
    for (int i = first; i <= last; ++i) {
        // Column 1 onwards follows the RowChannels order.
        int column = 1;
        for (const char* channel : RowChannels) {
            signal->getText(channel, i, text);
            setListCell(table, i, column++, shownText(*signal, channel, i, text));
        }
    }
    // The reading's mode and the recorder's messages whole: the table scrolls sideways instead.
    if (first == 0 && last == rows - 1)
        fitColumns(table, {8, 9});
    else
        widenColumns(table, {8, 9}, first, last);
    // The period snapshot is renewed on every fill, and the full viewport repaint below recolours
    // untouched rows too, for example after a new sleep time.
    periods = TRowPeriods::fromStudy(*study);
    table->setUpdatesEnabled(true);
    table->viewport()->update();
}

TFrameTables::RowPaint TFrameTables::tableAdvancedCustomDrawItem(int row) const
{
    RowPaint paint;
    // Without a signal the row keeps the base colour and is not struck out.
    paint.background = table->palette().color(QPalette::Base);
    const TSignal* signal = study ? study->getSignal() : nullptr;
    if (!signal)
        return paint;
    paint.background = periods.background(signal->getTime(row), *study, paint.background);
    paint.struckOut = signal->getValue(SignalChannel::Rejected, row) != 0;
    return paint;
}

int TFrameTables::selectedRow() const
{
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    // With single selection there is at most one row; -1 means none is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFrameTables::tableChange()
{
    ActionList1->update();
    const int row = selectedRow();
    if (!study || row < 0 || !study->getSignal())
        return;
    // By position: a repeated measurement shares its time with the reading before it.
    study->setSelectedIndex(row);
}

void TFrameTables::showSelectedTime()
{
    if (!study)
        return;
    const int i = study->selectedIndex();
    // A negative or out-of-range index leaves the current selection as it is.
    if (i < 0 || i >= table->rowCount())
        return;
    // Selecting the row fires tableChange, which hands the same index back to the study.
    table->setCurrentCell(i, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollToItem(table->item(i, 0), QAbstractItemView::EnsureVisible);
}

void TFrameTables::tableDblClick()
{
    acEditExecute();
}

void TFrameTables::popupAtSelection()
{
    // Beside the selected reading, or at the list's corner without one.
    const int row = selectedRow();
    // Column 1 is the date cell of the row.
    const QRect cell = row < 0 ? QRect() : table->visualRect(table->model()->index(row, 1));
    // A selected row that is scrolled out of view also falls back to the corner.
    const QPoint at = cell.isValid() && table->viewport()->rect().intersects(cell) ? cell.center() : QPoint(0, 0);
    PopupMenu1->popup(table->viewport()->mapToGlobal(at));
}

bool TFrameTables::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped, so keypad Enter acts like Return.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            if (selectedRow() >= 0) {
                zuvo::ui::runGuarded([this] { tableDblClick(); });
                zuvo::ui::ActionList::updateAll();
            }
            // Enter is consumed even when no row is selected.
            return true;
        }
        if ((key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
            || (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
            popupAtSelection();
            return true;
        }
    }
    // The menu key's own context-menu request, which the window system sends after the key.
    if (watched == table && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The menu key has already opened the menu on its key press, so this later request only
        // opens it if it is not yet showing; it is always swallowed.
        if (!PopupMenu1->isVisible())
            popupAtSelection();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TFrameTables::acRejectExecute()
{
    const int i = selectedRow();
    if (!study || i < 0 || !study->getSignal())
        return;
    TSignal* signal = study->getSignal();
    // rejected holds the new state: an accepted reading (0) becomes rejected (1), and a rejected
    // one becomes accepted.
    const bool rejected = signal->getValue(SignalChannel::Rejected, i) == 0;
    signal->setValue(SignalChannel::Rejected, i, rejected ? 1 : 0);
    study->modified = true;
    // The study is marked modified and given the reading's index, and the new state is then
    // logged.
    study->notifyReadingChanged(i);
    logGui(std::string("Medición ") + (rejected ? "Rechazada" : "Aceptada"));
}

void TFrameTables::acRejectUpdate()
{
    const int i = selectedRow();
    if (!study || i < 0 || !study->getSignal())
        return;
    const bool rejected = study->getSignal()->getValue(SignalChannel::Rejected, i) != 0;
    // A rejected reading offers "accept", an accepted one "reject".
    acReject->setText(rejected ? qtr("Aceptar") : qtr("Rechazar"));
}

void TFrameTables::acEditExecute()
{
    // The editor never opens on an empty signal.
    if (!study || !study->getSignal() || study->getSignal()->size() == 0)
        return;
    logGui("Click en frTables.Editar");
    TFormRecordData editor(this, study);
    // Only an accepted dialog marks the study modified.
    if (editor.exec() == QDialog::Accepted)
        study->modified = true;
}

void TFrameTables::acRestoreDataExecute()
{
    logGui("Click en frTables.Restaurar");
    // Every edit of the readings is overwritten.
    if (!zuvo::ui::confirmDestructive(qtr("Se recuperarán todos los valores originales del estudio. \n ¿Desea continuar?"),
                                      qtr("ATENCIÓN")))
        return;
    // This is logged once the user confirms, even when there is no study.
    logGui("Medición restaurada");
    if (!study)
        return;
    if (TSignal* signal = study->getSignal()) {
        using D = TSignal::dataStruct;
        // Each reading takes back its acquired PS, PD and FC, and its mean pressure, pulse
        // pressure and double product are recomputed from them.
        for (int i = 0; i < signal->size(); ++i) {
            const int ps = signal->getValue(SignalChannel::PS_ADQ, i);
            const int pd = signal->getValue(SignalChannel::PD_ADQ, i);
            const int fc = signal->getValue(SignalChannel::FC_ADQ, i);
            // A zero means the recorder gave no value: such a reading keeps what it has.
            if (ps == 0 || pd == 0 || fc == 0)
                continue;
            signal->setValue(SignalChannel::PS, i, ps);
            signal->setValue(SignalChannel::PD, i, pd);
            signal->setValue(SignalChannel::FC, i, fc);
            signal->setValue(SignalChannel::PAM, i, D::meanPressure(ps, pd));
            signal->setValue(SignalChannel::PP, i, D::pulsePressure(ps, pd));
            signal->setValue(SignalChannel::DP, i, D::doubleProduct(ps, fc));
            // The study is marked modified only if at least one reading was restored.
            study->modified = true;
        }
    }
    // Observers are told even when no reading changed.
    study->notifyDataChanged();
}

void TFrameTablesMAPAStudyObserver::studyChanged(TMAPAStudy*)
{
    // Every data change of the study goes through the table's partial rewrite.
    frame->updateView();
}

void TFrameTablesMAPAStudyObserver::selectionChanged(TMAPAStudy*)
{
    // Moves the table's selection to the study's selected reading.
    frame->showSelectedTime();
}

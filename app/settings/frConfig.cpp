#include "app/settings/frConfig.h"

#include "app/common/DialogControls.h"
#include "core/ConfigStore.h"
#include "core/MAPADatabase.h"
#include "core/Traza.h"
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/Color.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr qint64 MsPerDay = 86'400'000;

// The pickers' own date part: with it a stored picker value is the time of day alone.
QDate pickerDate()
{
    return QDate(1899, 12, 30);
}

QDate lastPickerDate()
{
    return QDate(9999, 12, 31);
}

// A clock reading in universal time, where it never moves.
QDateTime pickerClock(QDate date, qint64 msOfDay)
{
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay)), Qt::UTC);
}

// The leading decimal number of a text, as "%d" reads it (blanks skipped, a sign allowed); 0 without one.
int leadingNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min<long long>(value * 10 + (text[i].unicode() - '0'), std::numeric_limits<int>::max());
    return static_cast<int>(negative ? -value : value);
}

// The class library's date-and-time text: the short date, then the time with seconds unless it is midnight.
QString dateTimeText(TDateTime value)
{
    QString text = DateToStr(value);
    if (MillisecondOfDay(value) != 0)
        text += QLatin1Char(' ') + FormatDateTimeQ(QStringLiteral("hh:nn:ss"), value);
    return text;
}

// The protocol's keys with their controls, in the order they are loaded and saved.
struct TimeKey {
    const char* key;
    TDateTimePicker* TFraConfig::*picker;
};
constexpr TimeKey TimeKeys[] = {
    {"acquisition/AwakeInit", &TFraConfig::dtpAwakeInit},         {"acquisition/AsleepInit", &TFraConfig::dtpAsleepInit},
    {"acquisition/SpecialInit", &TFraConfig::dtpEspecialInit},    {"acquisition/SpecialEnd", &TFraConfig::dtpEspecialEnd},
    {"acquisition/AwakeInterval", &TFraConfig::dtpAwakeInterval}, {"acquisition/AsleepInterval", &TFraConfig::dtpAsleepInterval},
    {"acquisition/SpecialInterval", &TFraConfig::dtpSpecialInterval},
};
struct LimitKey {
    const char* key;
    TNumberBox* TFraConfig::*edit;
    TUpDown* TFraConfig::*upDown;
};
// The range of a pressure limit, mmHg: that of the limit boxes' arrows.
constexpr int LowestLimit = 40;
constexpr int HighestLimit = 300;
constexpr LimitKey LimitKeys[] = {
    {"acquisition/AwakePS", &TFraConfig::edPSAwake, &TFraConfig::UpDown1},
    {"acquisition/AwakePD", &TFraConfig::edPDAwake, &TFraConfig::UpDown3},
    {"acquisition/AsleepPS", &TFraConfig::edPSAsleep, &TFraConfig::UpDown2},
    {"acquisition/AsleepPD", &TFraConfig::edPDAsleep, &TFraConfig::UpDown4},
};

// A caption, translated with its form.
QLabel* label(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

// A label that is a figure or a format, never translated.
QLabel* fixedLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    zuvo::ui::keepUntranslated(l);
    return l;
}

} // namespace

TDateTimePicker::TDateTimePicker(Kind kind, QWidget* parent) : QDateTimeEdit(parent), m_kind(kind)
{
    // The picker holds a clock reading, not an instant: kept in universal time no reading falls into
    // a daylight-saving gap or repeats. The bounds are given as universal date-times too, since Qt
    // reads a bare bound date in local time, where its clamp would move the reading.
    setTimeSpec(Qt::UTC);
    setDisplayFormat(kind == Kind::Date ? ShortDateFormat() : QStringLiteral("HH:mm"));
    setDateTimeRange(pickerClock(pickerDate(), 0), pickerClock(lastPickerDate(), MsPerDay - 1));
    setDateTime(pickerClock(pickerDate(), 0));
}

TDateTime TDateTimePicker::value() const
{
    const QDateTime current = dateTime();
    return static_cast<double>(pickerDate().daysTo(current.date()))
           + static_cast<double>(current.time().msecsSinceStartOfDay()) / MsPerDay;
}

void TDateTimePicker::setValue(TDateTime value)
{
    const qint64 lastDay = pickerDate().daysTo(lastPickerDate());
    if (!std::isfinite(value) || value < 0)
        value = 0;
    value = std::min(value, static_cast<double>(lastDay) + static_cast<double>(MsPerDay - 1) / MsPerDay);
    clearRefusal();
    setDateTime(QDateTime(ToQDate(value), ToQTime(value), Qt::UTC));
}

void TDateTimePicker::setTimeOfDay(TDateTime fraction)
{
    const qint64 ms = std::clamp<qint64>(std::llround(fraction * MsPerDay), 0, MsPerDay - 1);
    clearRefusal();
    setDateTime(pickerClock(dateTime().date(), ms));
}

void TDateTimePicker::setMessageLabel(QLabel* label)
{
    m_message = label;
}

bool TDateTimePicker::check()
{
    if (m_refusal.isEmpty())
        return true;
    tell(m_refusal);
    setFocus(Qt::OtherFocusReason);
    return false;
}

void TDateTimePicker::focusInEvent(QFocusEvent* event)
{
    m_typing.reset();
    QDateTimeEdit::focusInEvent(event);
    emit entered();
}

void TDateTimePicker::focusOutEvent(QFocusEvent* event)
{
    endTyping();
    QDateTimeEdit::focusOutEvent(event);
}

void TDateTimePicker::mousePressEvent(QMouseEvent* event)
{
    endTyping();
    QDateTimeEdit::mousePressEvent(event);
}

bool TDateTimePicker::focusNextPrevChild(bool next)
{
    // Tab goes to the next box of the form, as in any other box; the fields are reached with the
    // separators and the arrows.
    return QWidget::focusNextPrevChild(next);
}

void TDateTimePicker::stepBy(int steps)
{
    endTyping();
    QDateTimeEdit::stepBy(steps);
    clearRefusal();
}

namespace {

bool isFieldSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(':')
           || c == QLatin1Char(' ') || c == QLatin1Char(',') || c == TimeSeparator() || c == DateSeparator();
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A key that types nothing by itself: a modifier or lock key (the Shift of a "/" or a ":" on most
// layouts, AltGr, Caps Lock, Num Lock), the start of a dead-key or compose sequence, or a key the
// keyboard map does not name that brings no text either.
bool typesNothing(const QKeyEvent* event)
{
    switch (event->key()) {
    case 0:
    case Qt::Key_unknown:
        return event->text().isEmpty();
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_Multi_key:
        return true;
    default:
        return event->key() >= Qt::Key_Dead_Grave && event->key() <= Qt::Key_Dead_Longsolidusoverlay;
    }
}

int highestValue(QDateTimeEdit::Section section)
{
    switch (section) {
    case QDateTimeEdit::DaySection:
        return 31;
    case QDateTimeEdit::MonthSection:
        return 12;
    case QDateTimeEdit::HourSection:
        return 23;
    case QDateTimeEdit::MinuteSection:
    case QDateTimeEdit::SecondSection:
        return 59;
    default:
        return 9999;
    }
}

// A date in a display format ("dd/MM/yyyy", "M/d/yyyy"), even one that does not exist; a field given
// as -1 is left out with its separator ("31/2" for the day and month alone).
QString dateInFormat(const QString& format, int year, int month, int day)
{
    QStringList fields;
    QString pendingSeparator;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        const bool field = c == QLatin1Char('y') || c == QLatin1Char('M') || c == QLatin1Char('d');
        const int value = c == QLatin1Char('y') ? year : c == QLatin1Char('M') ? month : day;
        if (!field) {
            pendingSeparator += format.mid(i, run);
        } else if (value >= 0) {
            if (!fields.isEmpty())
                fields.last() += pendingSeparator;
            fields << QStringLiteral("%1").arg(value, static_cast<int>(std::min<qsizetype>(run, 4)), 10, QLatin1Char('0'));
            pendingSeparator.clear();
        } else {
            pendingSeparator.clear();
        }
        i += run;
    }
    return fields.join(QString());
}

} // namespace

int TDateTimePicker::fieldWidth(int section) const
{
    if (sectionAt(section) == YearSection)
        return displayFormat().contains(QLatin1String("yyyy")) ? 4 : 2;
    return 2;
}

QString TDateTimePicker::invalidText() const
{
    // An example whose day cannot be taken for a month shows the order of the fields.
    const QLocale locale = QLocale::system();
    if (m_kind == Kind::Date)
        return qtr("La fecha no es válida; escríbala como %1.").arg(locale.toString(QDate(1990, 12, 31), displayFormat()));
    return qtr("La hora no es válida; escríbala como %1.").arg(locale.toString(QTime(23, 30), displayFormat()));
}

QString TDateTimePicker::missingDateText(bool typedOnly) const
{
    const Typing& t = *m_typing;
    const QDate current = t.base.date();
    return qtr("La fecha %1 no existe.")
        .arg(dateInFormat(displayFormat(), t.year >= 0 ? t.year : typedOnly ? -1 : current.year(),
                          t.month >= 0 ? t.month : typedOnly ? -1 : current.month(),
                          t.day >= 0 ? t.day : typedOnly ? -1 : current.day()));
}

void TDateTimePicker::tell(const QString& text)
{
    if (m_message) {
        if (!text.isEmpty() || fieldMessageIsFrom(m_message, this))
            tellFieldMessage(m_message, this, text);
    } else if (!text.isEmpty()) {
        QToolTip::showText(mapToGlobal(QPoint(0, height())), text, this);
    }
}

void TDateTimePicker::clearRefusal()
{
    if (m_refusal.isEmpty())
        return;
    m_refusal.clear();
    tell(QString());
}

void TDateTimePicker::refuse()
{
    Typing& t = *m_typing;
    t.refused = true;
    m_refusal = t.why;
    // Nothing of a refused typing is taken: the picker shows what it held before it.
    setSpecialValueText(t.beforeText);
    setDateTime(t.before);
    tell(m_refusal);
}

void TDateTimePicker::keyPressEvent(QKeyEvent* event)
{
    // The Shift pressed for a "/" is no key of its own: it neither ends the typing nor moves a field.
    if (typesNothing(event)) {
        event->ignore();
        return;
    }
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool typed = plain && text.size() == 1 && (isDigit(text[0]) || isFieldSeparator(text[0]));
    if (!typed) {
        endTyping();
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    // A field chosen meanwhile (by the program, since the mouse, the focus and the other keys end the
    // typing) starts anew.
    if (m_typing && !m_typing->refused && currentSectionIndex() != m_typing->shownSection)
        endTyping();
    if (!m_typing) {
        // The whole text (or more than one field) selected: typing starts again from the first field.
        const bool wide = lineEdit()->selectedText().size() > sectionText(currentSection()).size();
        beginTyping(wide ? 0 : std::max(0, currentSectionIndex()));
    }
    if (m_typing->refused)
        return;
    m_typing->keys += text[0];
    if (!typeKey(text[0]) && !retypeFromFirstField()) {
        refuse();
        return;
    }
    // What is typed puts right what was refused before.
    clearRefusal();
    setCurrentSectionIndex(m_typing->section);
    setSelectedSection(sectionAt(m_typing->section));
    // As the box tells it: it may name a field of another width otherwise ("3/6/1970" after "03").
    m_typing->shownSection = currentSectionIndex();
}

void TDateTimePicker::beginTyping(int section)
{
    m_typing = Typing{};
    m_typing->before = dateTime();
    m_typing->beforeText = specialValueText();
    // A picker showing a text in place of a date has no fields to type into: the typing starts from
    // today's date, whose fields it replaces one by one.
    if (!specialValueText().isEmpty() && dateTime() == minimumDateTime()) {
        setSpecialValueText(QString());
        setDateTime(pickerClock(QDate::currentDate(), 0));
        section = 0;
    }
    m_typing->base = dateTime();
    m_typing->first = m_typing->section = section;
}

bool TDateTimePicker::retypeFromFirstField()
{
    if (m_typing->first == 0)
        return false;
    const Typing was = *m_typing;
    setDateTime(was.base);
    beginTyping(0);
    m_typing->before = was.before;
    m_typing->beforeText = was.beforeText;
    for (const QChar key : was.keys) {
        m_typing->keys += key;
        if (!typeKey(key))
            return false;
    }
    return true;
}

bool TDateTimePicker::typeKey(QChar key)
{
    Typing& t = *m_typing;
    if (t.done) {
        // Everything was typed: a separator right after the last field only ends it, anything more is
        // one key too many.
        if (!isDigit(key) && t.justMoved) {
            t.justMoved = false;
            return true;
        }
        t.why = invalidText();
        return false;
    }
    return isDigit(key) ? typeDigit(key) : typeSeparator();
}

bool TDateTimePicker::typeDigit(QChar digit)
{
    Typing& t = *m_typing;
    t.justMoved = false;
    t.digits += digit;
    const Section section = sectionAt(t.section);
    const int value = t.digits.toInt();
    // A digit that makes no hour, minute, day or month ("25" as an hour, "00" as a month) is refused,
    // never clamped into another value.
    const bool dayOrMonth = section == DaySection || section == MonthSection;
    if (value > highestValue(section) || (dayOrMonth && t.digits.size() >= fieldWidth(t.section) && value == 0)) {
        t.why = invalidText();
        return false;
    }
    // Full when it has all its digits or when no further digit would fit ("4" as a day, "3" as an hour).
    const bool full = t.digits.size() >= fieldWidth(t.section) || value * 10 > highestValue(section);
    // A year is taken once it is whole: its first digits alone would be a year of the first centuries;
    // a day or month begun with "0" waits for its second digit.
    if ((section != YearSection || full) && !(dayOrMonth && value == 0)) {
        if (!storeField())
            return false;
        applyTyping();
    }
    if (full)
        moveOn(true);
    return true;
}

bool TDateTimePicker::typeSeparator()
{
    Typing& t = *m_typing;
    if (!t.digits.isEmpty()) {
        if (!storeField())
            return false;
        applyTyping();
        moveOn(false);
    } else if (t.justMoved) {
        // The field was full and already moved on: this separator only ends it.
        t.justMoved = false;
    } else {
        moveOn(false);
    }
    return true;
}

bool TDateTimePicker::storeField()
{
    Typing& t = *m_typing;
    int value = t.digits.toInt();
    switch (sectionAt(t.section)) {
    case YearSection:
        // A two-digit year within fifty years of today, as dates typed elsewhere are read, or the
        // latest past one.
        if (t.digits.size() <= 2) {
            const int thisYear = QDate::currentDate().year();
            if (m_pastYears) {
                value += thisYear / 100 * 100;
                if (value > thisYear)
                    value -= 100;
            } else {
                value += (thisYear - 50) / 100 * 100;
                if (value < thisYear - 50)
                    value += 100;
            }
        }
        // Three digits make no year one can complete, and a year before the pickers' first one would
        // fall back to their empty date.
        if (t.digits.size() == 3 || value <= pickerDate().year() || value > lastPickerDate().year()) {
            t.why = invalidText();
            return false;
        }
        t.year = value;
        break;
    case MonthSection:
    case DaySection:
        if (value == 0) {
            t.why = invalidText();
            return false;
        }
        (sectionAt(t.section) == MonthSection ? t.month : t.day) = value;
        break;
    case HourSection:
        t.hour = value;
        break;
    case MinuteSection:
        t.minute = value;
        break;
    default:
        break;
    }
    if (!datePossible(true)) {
        t.why = missingDateText(true);
        return false;
    }
    return true;
}

bool TDateTimePicker::datePossible(bool fieldsToCome) const
{
    if (m_kind != Kind::Date)
        return true;
    const Typing& t = *m_typing;
    const QDate current = t.base.date();
    const int year = t.year >= 0 ? t.year : current.year();
    const int month = t.month >= 0 ? t.month : current.month();
    const int day = t.day >= 0 ? t.day : current.day();
    if (QDate(year, month, day).isValid())
        return true;
    // A month may wait for its day, a day the month has not for the month typed next (31 before the
    // month of a day-first date), and the 29th of February for the year.
    bool dayToCome = false, monthToCome = false, yearToCome = false;
    for (int s = t.section + 1; fieldsToCome && s < sectionCount(); ++s) {
        dayToCome = dayToCome || (sectionAt(s) == DaySection && t.day < 0);
        monthToCome = monthToCome || (sectionAt(s) == MonthSection && t.month < 0);
        yearToCome = yearToCome || (sectionAt(s) == YearSection && t.year < 0);
    }
    if (dayToCome)
        return true;
    if (monthToCome)
        return day <= 31;
    return yearToCome && QDate(2000, month, day).isValid();
}

void TDateTimePicker::moveOn(bool byDigit)
{
    Typing& t = *m_typing;
    t.digits.clear();
    t.justMoved = byDigit;
    if (t.section + 1 < sectionCount())
        ++t.section;
    else
        t.done = true;
}

void TDateTimePicker::applyTyping()
{
    const Typing& t = *m_typing;
    // The fields not typed as they were before the typing: the day waiting for its month is not taken
    // for one the user left.
    const QDateTime current = t.base;
    const int year = t.year >= 0 ? t.year : current.date().year();
    const int month = std::clamp(t.month >= 0 ? t.month : current.date().month(), 1, 12);
    // A day the month has not (31 while the month typed next is still February) waits at the month's
    // last day; the typed day is kept and comes back when the month is typed.
    const int typedDay = t.day >= 0 ? t.day : current.date().day();
    const int day = std::clamp(typedDay, 1, QDate(year, month, 1).isValid() ? QDate(year, month, 1).daysInMonth() : 28);
    const int hour = std::clamp(t.hour >= 0 ? t.hour : current.time().hour(), 0, 23);
    const int minute = std::clamp(t.minute >= 0 ? t.minute : current.time().minute(), 0, 59);
    const QTime time(hour, minute, current.time().second(), current.time().msec());
    setDateTime(QDateTime(QDate(year, month, day), time, Qt::UTC));
}

void TDateTimePicker::endTyping()
{
    if (!m_typing)
        return;
    Typing& t = *m_typing;
    if (!t.refused) {
        bool fits = t.digits.isEmpty() || storeField();
        if (fits && !t.digits.isEmpty())
            applyTyping();
        // What was typed is all there is: a day the month has not is refused now.
        if (fits && !datePossible(false)) {
            t.why = missingDateText(false);
            fits = false;
        }
        if (!fits)
            refuse();
    }
    m_typing.reset();
}

TUpDown::TUpDown(QLineEdit* associate, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_associate(associate), m_minimum(minimum), m_maximum(maximum)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const int step : {1, -1}) {
        auto* arrow = new QToolButton(this);
        arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setFixedSize(16, 11);
        arrow->setAutoRepeat(true);
        // The arrows are for the mouse; the keyboard types into the edit, and Tab goes from box to box.
        arrow->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(arrow);
        connect(arrow, &QToolButton::clicked, this, [this, step] { stepBy(step); });
    }
}

void TUpDown::setPosition(int position)
{
    m_position = position;
    m_associate->setText(QString::number(position));
}

void TUpDown::stepBy(int steps)
{
    // The arrows start from what the edit shows, as its spin control reads its buddy.
    const int from = m_associate->text().trimmed().isEmpty() ? m_position : leadingNumber(m_associate->text());
    setPosition(std::clamp(from + steps, m_minimum, m_maximum));
}

TFraConfig::TFraConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FraConfig"));
    resize(582, 176);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // As wide as its widest page asks in the language shown: a fixed width cut dates and choices.
    PageControl1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(PageControl1, 0, Qt::AlignTop);

    // Pressure limits.
    tsValues = new QWidget(PageControl1);
    tsValues->setObjectName(QStringLiteral("tsValues"));
    GroupBox1 = new QGroupBox(QStringLiteral("Umbrales de Presión:"), tsValues);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    (new QVBoxLayout(tsValues))->addWidget(GroupBox1);
    auto* limits = new QGridLayout(GroupBox1);
    limits->addWidget(label(QStringLiteral("Sístole"), GroupBox1), 0, 1);
    limits->addWidget(label(QStringLiteral("Diástole"), GroupBox1), 0, 3);
    limits->addWidget(label(QStringLiteral("Vigilia:"), GroupBox1), 1, 0);
    limits->addWidget(label(QStringLiteral("Sueño:"), GroupBox1), 2, 0);
    lbLimitMessage = makeFieldMessage(GroupBox1, "lbLimitMessage");
    auto limit = [&](const char* name, const char* upDownName, int row, int column, TNumberBox*& edit, TUpDown*& upDown) {
        edit = new TNumberBox(LowestLimit, HighestLimit, GroupBox1);
        edit->setObjectName(QLatin1String(name));
        edit->setFixedWidth(48);
        edit->setMessageLabel(lbLimitMessage);
        upDown = new TUpDown(edit, LowestLimit, HighestLimit, GroupBox1);
        upDown->setObjectName(QLatin1String(upDownName));
        limits->addWidget(edit, row, column);
        limits->addWidget(upDown, row, column + 1);
    };
    limit("edPSAwake", "UpDown1", 1, 1, edPSAwake, UpDown1);
    limit("edPDAwake", "UpDown3", 1, 3, edPDAwake, UpDown3);
    limit("edPSAsleep", "UpDown2", 2, 1, edPSAsleep, UpDown2);
    limit("edPDAsleep", "UpDown4", 2, 3, edPDAsleep, UpDown4);
    limits->addWidget(lbLimitMessage, 3, 0, 1, 6);
    // Extra room goes below and to the right: the rows stay packed beside their labels.
    limits->setRowStretch(4, 1);
    limits->setColumnStretch(5, 1);
    PageControl1->addWidget(tsValues);

    // The patient page of the acquisition dialog.
    tsLoad = new QWidget(PageControl1);
    tsLoad->setObjectName(QStringLiteral("tsLoad"));
    GroupBox3 = new QGroupBox(QStringLiteral("Paciente"), tsLoad);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    (new QVBoxLayout(tsLoad))->addWidget(GroupBox3);
    auto* patient = new QGridLayout(GroupBox3);
    edNombre = new QLineEdit(GroupBox3);
    edNombre->setObjectName(QStringLiteral("edNombre"));
    auto picker = [](TDateTimePicker::Kind kind, const char* name, QWidget* parent) {
        auto* p = new TDateTimePicker(kind, parent);
        p->setObjectName(QLatin1String(name));
        return p;
    };
    dtpFechaDate = picker(TDateTimePicker::Kind::Date, "dtpFechaDate", GroupBox3);
    dtpFechaTime = picker(TDateTimePicker::Kind::Time, "dtpFechaTime", GroupBox3);
    dtpInicioDate = picker(TDateTimePicker::Kind::Date, "dtpInicioDate", GroupBox3);
    dtpInicioTime = picker(TDateTimePicker::Kind::Time, "dtpInicioTime", GroupBox3);
    cbDisplay = new QComboBox(GroupBox3);
    cbDisplay->setObjectName(QStringLiteral("cbDisplay"));
    cbDisplay->addItems({QStringLiteral("Visible"), QStringLiteral("Oculto")});
    cbOpManual = new QComboBox(GroupBox3);
    cbOpManual->setObjectName(QStringLiteral("cbOpManual"));
    cbOpManual->addItems({QStringLiteral("Activado"), QStringLiteral("Desactivado")});
    patient->addWidget(label(QStringLiteral("Nombre:"), GroupBox3), 0, 0);
    patient->addWidget(edNombre, 0, 1, 1, 2);
    patient->addWidget(label(QStringLiteral("Fecha:"), GroupBox3), 1, 0);
    patient->addWidget(dtpFechaDate, 1, 1);
    patient->addWidget(dtpFechaTime, 1, 2);
    patient->addWidget(label(QStringLiteral("Inicio:"), GroupBox3), 2, 0);
    patient->addWidget(dtpInicioDate, 2, 1);
    patient->addWidget(dtpInicioTime, 2, 2);
    patient->addWidget(label(QStringLiteral("Visor:"), GroupBox3), 3, 0);
    patient->addWidget(cbDisplay, 3, 1);
    patient->addWidget(label(QStringLiteral("Op.Manual"), GroupBox3), 4, 0);
    patient->addWidget(cbOpManual, 4, 1);
    lbLoadMessage = makeFieldMessage(GroupBox3, "lbLoadMessage");
    for (TDateTimePicker* p : {dtpFechaDate, dtpFechaTime, dtpInicioDate, dtpInicioTime})
        p->setMessageLabel(lbLoadMessage);
    patient->addWidget(lbLoadMessage, 5, 0, 1, 3);
    PageControl1->addWidget(tsLoad);
    PageControl1->setCurrentWidget(tsLoad);

    // The period times and the dial.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    layout->addWidget(Panel1, 1);
    GroupBox2 = new QGroupBox(QStringLiteral("Configuración de horarios"), Panel1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    (new QVBoxLayout(Panel1))->addWidget(GroupBox2);
    // The times packed at the top left and the dial at the right: a dial spanning the times' rows
    // spread them over its height, far from their labels.
    auto* timesAndDial = new QHBoxLayout(GroupBox2);
    auto* times = new QGridLayout;
    timesAndDial->addLayout(times);
    timesAndDial->addStretch(1);
    times->addWidget(label(QStringLiteral("Hora"), GroupBox2), 0, 1);
    lbInterval = label(QStringLiteral("Intervalo"), GroupBox2);
    lbInterval->setObjectName(QStringLiteral("lbInterval"));
    times->addWidget(lbInterval, 0, 2);
    times->addWidget(fixedLabel(QStringLiteral("hh:mm"), GroupBox2), 1, 1);
    lbIntervalFormat = fixedLabel(QStringLiteral("hh:mm"), GroupBox2);
    lbIntervalFormat->setObjectName(QStringLiteral("lbIntervalFormat"));
    times->addWidget(lbIntervalFormat, 1, 2);
    times->addWidget(label(QStringLiteral("Vigilia:"), GroupBox2), 2, 0);
    times->addWidget(label(QStringLiteral("Sueño:"), GroupBox2), 3, 0);
    times->addWidget(label(QStringLiteral("Especial:"), GroupBox2), 4, 0);
    dtpAwakeInit = picker(TDateTimePicker::Kind::Time, "dtpAwakeInit", GroupBox2);
    dtpAsleepInit = picker(TDateTimePicker::Kind::Time, "dtpAsleepInit", GroupBox2);
    dtpEspecialInit = picker(TDateTimePicker::Kind::Time, "dtpEspecialInit", GroupBox2);
    dtpEspecialEnd = picker(TDateTimePicker::Kind::Time, "dtpEspecialEnd", GroupBox2);
    dtpAwakeInterval = picker(TDateTimePicker::Kind::Time, "dtpAwakeInterval", GroupBox2);
    dtpAsleepInterval = picker(TDateTimePicker::Kind::Time, "dtpAsleepInterval", GroupBox2);
    dtpSpecialInterval = picker(TDateTimePicker::Kind::Time, "dtpSpecialInterval", GroupBox2);
    times->addWidget(dtpAwakeInit, 2, 1);
    times->addWidget(dtpAsleepInit, 3, 1);
    times->addWidget(dtpEspecialInit, 4, 1);
    times->addWidget(dtpEspecialEnd, 5, 1);
    times->addWidget(dtpAwakeInterval, 2, 2);
    times->addWidget(dtpAsleepInterval, 3, 2);
    times->addWidget(dtpSpecialInterval, 4, 2);
    // Tab goes along each row, as it reads: a period's start, then its interval.
    QWidget* previous = dtpAwakeInit;
    for (QWidget* next : std::initializer_list<QWidget*>{dtpAwakeInterval, dtpAsleepInit, dtpAsleepInterval, dtpEspecialInit,
                                                         dtpSpecialInterval, dtpEspecialEnd})
        setTabOrder(std::exchange(previous, next), next);

    auto* dial = new QGridLayout;
    dial->addWidget(fixedLabel(QStringLiteral("24"), GroupBox2), 0, 1, Qt::AlignHCenter);
    dial->addWidget(fixedLabel(QStringLiteral("18"), GroupBox2), 1, 0, Qt::AlignVCenter);
    dial->addWidget(fixedLabel(QStringLiteral("06"), GroupBox2), 1, 2, Qt::AlignVCenter);
    dial->addWidget(fixedLabel(QStringLiteral("12"), GroupBox2), 2, 1, Qt::AlignHCenter);
    Image1 = new QLabel(GroupBox2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(120, 120);
    dial->addWidget(Image1, 1, 1);
    lbTimeMessage = makeFieldMessage(GroupBox2, "lbTimeMessage");
    for (TDateTimePicker* p : {dtpAwakeInit, dtpAsleepInit, dtpEspecialInit, dtpEspecialEnd, dtpAwakeInterval,
                               dtpAsleepInterval, dtpSpecialInterval})
        p->setMessageLabel(lbTimeMessage);
    times->addWidget(lbTimeMessage, 6, 0, 1, 3);
    times->setRowStretch(7, 1);
    timesAndDial->addLayout(dial);
    timesAndDial->setAlignment(dial, Qt::AlignTop);
    // Room for "00:00" and the arrows, whatever the size the pickers first took.
    const int pickerWidth = fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 36;
    for (TDateTimePicker* p : {dtpAwakeInit, dtpAsleepInit, dtpEspecialInit, dtpEspecialEnd, dtpAwakeInterval,
                               dtpAsleepInterval, dtpSpecialInterval})
        p->setMinimumWidth(pickerWidth);

    for (TDateTimePicker* p : {dtpEspecialInit, dtpAwakeInterval, dtpAsleepInterval, dtpSpecialInterval, dtpFechaTime, dtpInicioTime})
        connect(p, &QDateTimeEdit::dateTimeChanged, this,
                zuvo::ui::guarded([this, p] { dtpEspecialInitChange(p); }));
    connect(dtpEspecialEnd, &TDateTimePicker::entered, this,
            zuvo::ui::guarded([this] { dtpEspecialInitChange(dtpEspecialEnd); }));
    for (TDateTimePicker* p : {dtpAwakeInterval, dtpAsleepInterval, dtpSpecialInterval})
        connect(p, &TDateTimePicker::entered, this, zuvo::ui::guarded([this, p] { dtpAwakeIntervalEnter(p); }));
    connect(dtpAwakeInit, &QDateTimeEdit::dateTimeChanged, this, zuvo::ui::guarded([this] { dtpAwakeInitChange(); }));
}

void TFraConfig::loadConfig()
{
    // 24-hour hours and minutes with the user's time separator.
    const QString format = QStringLiteral("HH") + TimeSeparator() + QStringLiteral("mm");
    for (TDateTimePicker* p : {dtpAwakeInit, dtpAwakeInterval, dtpAsleepInit, dtpAsleepInterval, dtpEspecialInit,
                               dtpEspecialEnd, dtpSpecialInterval})
        p->setDisplayFormat(format);

    const TDateTime now = Now();
    for (TDateTimePicker* p : {dtpFechaDate, dtpFechaTime, dtpInicioDate, dtpInicioTime})
        p->setValue(now);

    MAPADatabase->readConfigString("acquisition/sourceName", sourceName);
    // The memory-card recorder keeps its own intervals.
    const bool intervals = sourceName != "kbn01";
    for (QWidget* w : std::initializer_list<QWidget*>{dtpAwakeInterval, dtpAsleepInterval, dtpSpecialInterval, lbInterval,
                                                      lbIntervalFormat})
        w->setVisible(intervals);

    cbDisplay->setCurrentIndex(0);
    cbOpManual->setCurrentIndex(0);

    // Stored values that are no number are taken as missing: the default is used, stored, and told.
    QStringList replaced;
    for (const auto& [key, picker] : TimeKeys) {
        double value = 0;
        bool read = true;
        try {
            MAPADatabase->readConfigFloat(key, value);
        } catch (const ERegistryException&) {
            read = false;
        }
        // An infinite or not-a-number value has no time of day: it is as unreadable as a text.
        if (!read || !std::isfinite(value)) {
            value = findConfigKey(key)->fallbackNumber;
            MAPADatabase->writeConfigFloat(key, value);
            replaced << QStringLiteral("%1: %2").arg(QLatin1String(key), FormatDateTimeQ(QStringLiteral("hh:nn"), value));
        }
        double whole = 0;
        (this->*picker)->setTimeOfDay(std::fabs(std::modf(value, &whole)));
    }

    for (const auto& [key, edit, upDown] : LimitKeys) {
        std::string text;
        MAPADatabase->readConfigString(key, text);
        const std::string fallback = findConfigKey(key)->fallbackText;
        std::optional<int> limit = TNumberBox::readNumber(QString::fromStdString(text), LowestLimit, HighestLimit);
        if (!limit) {
            if (!text.empty())
                replaced << QStringLiteral("%1: \"%2\" -> %3")
                                .arg(QLatin1String(key), QString::fromStdString(text), QString::fromStdString(fallback));
            MAPADatabase->writeConfigString(key, fallback);
            limit = std::stoi(fallback);
        }
        (this->*upDown)->setPosition(*limit);
    }
    if (!replaced.isEmpty())
        zuvo::ui::showInformation(qtr("Algunos parámetros guardados no eran números válidos y se reemplazaron por "
                                      "sus valores predeterminados:")
                                  + QLatin1Char('\n') + replaced.join(QLatin1Char('\n')));
}

bool TFraConfig::checkLimits()
{
    // In the order of the rows, as the user reads them.
    for (TNumberBox* box : {edPSAwake, edPDAwake, edPSAsleep, edPDAsleep})
        if (!box->check())
            return false;
    return true;
}

void TFraConfig::saveConfig()
{
    Traza* trace = Traza::getInstance();
    for (const auto& [key, edit, upDown] : LimitKeys) {
        // Checked by the host before: a whole number of the range, written without blanks.
        const std::optional<int> limit = (this->*edit)->number();
        const std::string text = limit ? std::to_string(*limit) : (this->*edit)->text().toStdString();
        MAPADatabase->writeConfigString(key, text);
        trace->logString(1, std::string("Valor seteado ") + key + " :" + text);
    }
    for (const auto& [key, picker] : TimeKeys) {
        const TDateTime value = (this->*picker)->value();
        MAPADatabase->writeConfigFloat(key, value);
        trace->logString(1, std::string("Valor seteado ") + key + ": " + dateTimeText(value).toStdString());
    }
}

void TFraConfig::drawClock()
{
    const QRect client = Image1->contentsRect();
    const int left = 0, top = 0, right = client.width(), bottom = client.height();
    const double r = client.width() / 2.0;
    QImage image = newBitmap(client.width(), client.height());
    TCanvas canvas(image);
    canvas.brush.color = fromQColor(GroupBox2->palette().color(QPalette::Window));
    canvas.fillRect(left, top, right, bottom);
    canvas.brush.color = 0xFFFFFF;
    canvas.ellipse(left, top, right, bottom);

    // A time of day on the rim: midnight at the top, the hours running clockwise (screen y grows
    // downward), a quarter degree per minute.
    auto rim = [&](TDateTimePicker* p) {
        const int m = MinuteOfDay(p->value());
        const float a = static_cast<float>((m * 0.25 - 90) * std::numbers::pi / 180);
        return QPoint(static_cast<int>(r + std::cos(a) * r + left), static_cast<int>(r + std::sin(a) * r + top));
    };
    auto differ = [](TDateTimePicker* a, TDateTimePicker* b) { return MinuteOfDay(a->value()) != MinuteOfDay(b->value()); };
    // The canvas's wedge runs counterclockwise, so from the end point back to the start point.
    if (differ(dtpAsleepInit, dtpAwakeInit)) {
        canvas.brush.color = 0x800000;  // navy
        const QPoint from = rim(dtpAwakeInit), to = rim(dtpAsleepInit);
        canvas.pie(left, top, right, bottom, from.x(), from.y(), to.x(), to.y());
    }
    if (differ(dtpEspecialInit, dtpEspecialEnd)) {
        canvas.brush.color = 0xFFFF00;  // aqua
        const QPoint from = rim(dtpEspecialEnd), to = rim(dtpEspecialInit);
        canvas.pie(left, top, right, bottom, from.x(), from.y(), to.x(), to.y());
    }
    // Hosts draw the dial from their paint handlers: an unchanged picture is not set again, since
    // setting it repaints the host.
    if (image == m_dial)
        return;
    m_dial = image;
    Image1->setPixmap(QPixmap::fromImage(image));
}

void TFraConfig::dtpAwakeInitChange()
{
    drawClock();
}

void TFraConfig::dtpEspecialInitChange(TDateTimePicker* sender)
{
    // Entering an interval picker only moves its selection: whatever changed its value meanwhile is undone.
    if (fieldAdjustPending) {
        fieldAdjustPending = false;
        if (sender->value() != enteredValue)
            sender->setValue(enteredValue);
    }
    if (dtpEspecialInit->value() > dtpEspecialEnd->value())
        dtpEspecialEnd->setTimeOfDay(TimeOf(dtpEspecialInit->value()));
}

void TFraConfig::dtpAwakeIntervalEnter(TDateTimePicker* sender)
{
    enteredValue = sender->value();
    fieldAdjustPending = true;
    sender->setCurrentSection(QDateTimeEdit::MinuteSection);
    fieldAdjustPending = false;
}

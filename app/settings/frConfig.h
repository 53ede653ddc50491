#pragma once

#include "platform/core/DateTime.h"

#include <QDateTimeEdit>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QComboBox;
class QKeyEvent;
class QMouseEvent;
class TNumberBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

// A date or time-of-day picker holding a TDateTime as a clock reading, which comes back exactly in any
// time zone. Its date part is its own: loading a time keeps it.
// Typed as a user types a date or a time: digits fill the field at the caret (or the first field when
// the whole text is selected), a field moves on when it is full, and a separator moves on from a field
// begun, so that "15/03/1958", "5/3/1958", "1530" and "7:05" all give what they say. What does not fit
// the field where the typing began ("2230" typed on the minutes) is read as a whole date or time from
// the first field; showing a text in place of a date, the picker is typed from today's date. Tab
// leaves the picker: its fields are chosen with the separators and the arrows. A modifier or lock key
// pressed alone (the Shift of a "/" or a ":" on most layouts, AltGr, Caps Lock, Num Lock) is no key of
// the typing: it neither ends it nor moves a field.
// A field, a date that does not exist or a digit too many is refused: the picker goes back to what it
// held before that typing, drops the rest of it, and tells why in its message label (a tip without
// one) until a date or time is typed or chosen again.
class TDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    enum class Kind { Date, Time };
    TDateTimePicker(Kind kind, QWidget* parent);

    TDateTime value() const;
    void setValue(TDateTime value);
    // Only the time of day; the date part stays.
    void setTimeOfDay(TDateTime fraction);
    // A two-digit year typed is a past year (the latest not after this year), as for a birth date;
    // otherwise one within fifty years of this year.
    void setPastYears(bool past) { m_pastYears = past; }
    // The line under the picker that tells what it refused; it may be shared with other boxes.
    void setMessageLabel(QLabel* label);
    // Why the last typing was refused, while it is not put right; empty otherwise.
    const QString& refusal() const { return m_refusal; }
    // Answers whether nothing typed is refused; otherwise tells why again and takes the focus.
    bool check();

signals:
    // The picker received the focus.
    void entered();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void stepBy(int steps) override;

private:
    // The fields typed since the typing began; -1 where nothing was typed.
    struct Typing {
        int first = 0;          // the field where the typing began
        int section = -1;       // index of the field being typed
        int shownSection = -1;  // the box's current field after the last key
        QString digits;         // typed into it so far
        bool justMoved = false; // the last digit filled a field and moved on
        bool done = false;      // the last field is complete
        bool refused = false;   // the keys that follow a refusal go nowhere
        QString keys;           // every key of the typing, to read again from the first field
        QDateTime before;       // what the picker held when the typing began, with its text in
        QString beforeText;     // place of a date, if any: what a refusal goes back to
        QDateTime base;         // the fields not typed
        QString why;            // why a key did not fit
        int year = -1, month = -1, day = -1, hour = -1, minute = -1;
    };
    void beginTyping(int section);
    // Answers whether the key fits; when not, t.why says why.
    bool typeKey(QChar key);
    bool typeDigit(QChar digit);
    bool typeSeparator();
    // The keys typed so far, read again from the first field.
    bool retypeFromFirstField();
    // The digits typed into the current field become its value; false when refused.
    bool storeField();
    // To the next field, if any; byDigit: the field was filled, so a separator typed next only ends it.
    void moveOn(bool byDigit);
    // The picker takes the typed fields, the others as they were.
    void applyTyping();
    void endTyping();
    // Whether the typed fields, with the others as the picker holds them, make a date, or can still
    // make one with the fields the typing has still to reach.
    bool datePossible(bool fieldsToCome) const;
    void refuse();
    void clearRefusal();
    void tell(const QString& text);
    int fieldWidth(int section) const;
    QString invalidText() const;
    // "La fecha 31/2 no existe.": the fields typed, or (typedOnly false) the whole date.
    QString missingDateText(bool typedOnly) const;

    Kind m_kind;
    std::optional<Typing> m_typing;
    bool m_pastYears = false;
    QPointer<QLabel> m_message;
    QString m_refusal;
};

// The up-down spin control of an edit: its arrows step its position within the range and write it into
// the edit, which otherwise accepts any text.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* associate, int minimum, int maximum, QWidget* parent);

    int position() const { return m_position; }
    // Written into the edit as it is, even outside the range.
    void setPosition(int position);
    void stepBy(int steps);

private:
    QLineEdit* m_associate;
    int m_minimum;
    int m_maximum;
    int m_position = 0;
};

// One recording protocol: the pressure limits, the start times and intervals of the periods, and their
// 24-hour dial, kept under the "acquisition/" keys of the configuration store. Its hosts choose the page
// shown, show or hide the times, and read and enable the controls directly.
class TFraConfig : public QWidget {
    Q_OBJECT
public:
    explicit TFraConfig(QWidget* parent = nullptr);

    void loadConfig();
    void saveConfig();
    void drawClock();

    // Handlers.
    void dtpEspecialInitChange(TDateTimePicker* sender);
    void dtpAwakeIntervalEnter(TDateTimePicker* sender);
    void dtpAwakeInitChange();
    // Answers whether the four limit boxes hold whole numbers of their range; at the first that does
    // not, its message shows and it takes the focus.
    bool checkLimits();

    QStackedWidget* PageControl1;
    QWidget* tsValues;
    QGroupBox* GroupBox1;
    TNumberBox* edPSAwake;
    TNumberBox* edPDAwake;
    TNumberBox* edPSAsleep;
    TNumberBox* edPDAsleep;
    // Under the limits: why a limit box refused what was typed.
    QLabel* lbLimitMessage;
    TUpDown* UpDown1;
    TUpDown* UpDown2;
    TUpDown* UpDown3;
    TUpDown* UpDown4;

    QWidget* tsLoad;
    QGroupBox* GroupBox3;
    QLineEdit* edNombre;
    TDateTimePicker* dtpFechaDate;
    TDateTimePicker* dtpFechaTime;
    TDateTimePicker* dtpInicioDate;
    TDateTimePicker* dtpInicioTime;
    QComboBox* cbDisplay;
    QComboBox* cbOpManual;
    // Under the dates and times: why what was typed there was refused.
    QLabel* lbLoadMessage;

    QWidget* Panel1;
    QGroupBox* GroupBox2;
    QLabel* lbInterval;
    QLabel* lbIntervalFormat; // "hh:mm" under "Intervalo"
    TDateTimePicker* dtpAwakeInit;
    TDateTimePicker* dtpAsleepInit;
    TDateTimePicker* dtpEspecialInit;
    TDateTimePicker* dtpEspecialEnd;
    TDateTimePicker* dtpAwakeInterval;
    TDateTimePicker* dtpAsleepInterval;
    TDateTimePicker* dtpSpecialInterval;
    // Under the times: why a time typed there was refused.
    QLabel* lbTimeMessage;
    QLabel* Image1;

    std::string sourceName;
    TDateTime enteredValue = 0.0;
    bool fieldAdjustPending = false;

private:
    QImage m_dial;  // the picture shown
};

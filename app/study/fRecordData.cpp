#include "app/study/fRecordData.h"

#include "app/common/DialogControls.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "core/Traza.h"
#include "platform/core/DateTime.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The date and time pattern of the record field: the user's short date format, as the table shows
// the reading's date, and hours and minutes with the user's time separator.
const QString RecordDateTimePattern = QStringLiteral("ddddd hh:nn");

// The six value channels in the order the dialog shows and writes them.
const char* const ValueChannels[6] = {"PS", "PD", "FC", "PAM", "PP", "DP"};

// The values a reading can hold so that every figure derived from it stays right: pressures within
// a cuff's range, heart rates within a recorder's, which keeps the double product (systolic times
// rate) within the reading's 16 bits: 300 x 200 = 60 000.
constexpr int LowestPressure = 20;
constexpr int HighestPressure = 300;
constexpr int LowestRate = 20;
constexpr int HighestRate = 200;

constexpr int DesignedWidth = 302;
constexpr int DesignedHeight = 326;

// The record field's text back as a date and time: the date in the user's short date format, then
// hours and minutes with the user's time separator, so every text the dialog wrote passes.
bool parseRecordDateTime(const QString& text, TDateTime& value)
{
    const QString time = QRegularExpression::escape(QString(TimeSeparator()));
    const QRegularExpression pattern(QStringLiteral("^\\s*(.+\\S)\\s+(\\d{1,2})%1(\\d{1,2})\\s*$").arg(time));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    const QDate date = QLocale::system().toDate(m.captured(1), ShortDateFormat());
    TDateTime day = 0, clock = 0;
    if (!date.isValid() || !TryEncodeDate(date.year(), date.month(), date.day(), day)
        || !TryEncodeTime(m.captured(2).toInt(), m.captured(3).toInt(), 0, 0, clock))
        return false;
    value = day + clock;
    return true;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, bool editable, int maxLength = 50)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    edit->setEnabled(editable);
    return edit;
}

void logGui(const char* text)
{
    Traza::getInstance()->logString(1, text);
}

} // namespace

TFormRecordData::TFormRecordData(QWidget* owner, TMAPAStudy* study) : QDialog(owner), study(study)
{
    zuvo::ui::nameAndTitle(this, "FormRecordData", QStringLiteral("Datos del registro"));
    makeControls();
}

void TFormRecordData::makeControls()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFont(QFont(resolveFontFamily(QStringLiteral("MS Sans Serif"))));
    setFixedSize(DesignedWidth, DesignedHeight);

    auto* layout = new QVBoxLayout(this);
    lbRecord = new QLabel(QStringLiteral("Registro"), this);
    lbRecord->setObjectName(QStringLiteral("lbRecord"));
    QFont bold = lbRecord->font();
    bold.setBold(true);
    lbRecord->setFont(bold);
    layout->addWidget(lbRecord);

    pnStudy = new QFrame(this);
    pnStudy->setObjectName(QStringLiteral("pnStudy"));
    pnStudy->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(pnStudy);
    int row = 0;
    const auto addRow = [&](const char* caption, QWidget* control) {
        auto* label = new QLabel(QString::fromUtf8(caption), pnStudy);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    };

    edRecordDateTime = makeEdit(pnStudy, "edRecordDateTime", false, 16);
    addRow("Fecha/hora del registro", edRecordDateTime);
    auto* pressures = new QWidget(pnStudy);
    auto* pair = new QHBoxLayout(pressures);
    pair->setContentsMargins(0, 0, 0, 0);
    const auto valueBox = [](QWidget* parent, const char* name, int minimum, int maximum) {
        auto* box = new TNumberBox(minimum, maximum, parent);
        box->setObjectName(QString::fromLatin1(name));
        box->setMaxLength(50);
        return box;
    };
    edPS = valueBox(pressures, "edPS", LowestPressure, HighestPressure);
    edPD = valueBox(pressures, "edPD", LowestPressure, HighestPressure);
    pair->addWidget(edPS);
    pair->addWidget(edPD);
    addRow("Presión arterial (PS/PD)", pressures);
    edFC = valueBox(pnStudy, "edFC", LowestRate, HighestRate);
    addRow("Frecuencia cardíaca", edFC);
    lbValueMessage = makeFieldMessage(pnStudy, "lbValueMessage");
    grid->addWidget(lbValueMessage, row++, 0, 1, 2);
    for (TNumberBox* box : {edPS, edPD, edFC})
        box->setMessageLabel(lbValueMessage);
    edPAM = makeEdit(pnStudy, "edPAM", false);
    addRow("Presión arterial media", edPAM);
    edPP = makeEdit(pnStudy, "edPP", false);
    addRow("Presión de pulso", edPP);
    edDP = makeEdit(pnStudy, "edDP", false);
    addRow("Doble producto", edDP);
    edMedicion = makeEdit(pnStudy, "edMedicion", false);
    addRow("Medición", edMedicion);
    edError = makeEdit(pnStudy, "edError", false);
    addRow("Evento", edError);
    edNote = makeEdit(pnStudy, "edNote", true);
    addRow("Comentario", edNote);
    cbReject = new QCheckBox(pnStudy);
    cbReject->setObjectName(QStringLiteral("cbReject"));
    addRow("Rechazado", cbReject);
    layout->addWidget(pnStudy, 1);

    layout->addLayout(makeAcceptCancelRow(this, btOK, btCancel));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    for (QLineEdit* edit : {edPS, edPD, edFC})
        connect(edit, &QLineEdit::textChanged, this, [this] { edPSChange(); });

    zuvo::ui::translateComponent(this);
}

void TFormRecordData::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool TFormRecordData::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // The message under the values takes as many lines as its language needs, and no row is squeezed
    // under the next: the dialog grows past its designed height when they need it.
    if (event->type() == QEvent::LayoutRequest) {
        // It spans the panel's grid.
        const int width = pnStudy->contentsRect().marginsRemoved(pnStudy->layout()->contentsMargins()).width();
        const int lines = lbValueMessage->isHidden() ? 0 : lbValueMessage->heightForWidth(width);
        if (lbValueMessage->minimumHeight() != lines) {
            lbValueMessage->setMinimumHeight(lines);
            // The panel's new minimum, before the dialog reads it.
            pnStudy->updateGeometry();
        }
        setFixedHeight(std::max(DesignedHeight, layout()->totalMinimumSize().height()));
    }
    return handled;
}

void TFormRecordData::FormShow()
{
    const TSignal* signal = study ? study->getSignal() : nullptr;
    if (!signal)
        return;
    const int i = study->selectedIndex();
    // The reading's own time: before any selection the selected time is no reading's time, while
    // the dialog still edits the first reading.
    const QString recorded = FormatDateTimeQ(RecordDateTimePattern, signal->getTime(i));
    // Room for a short date format longer than "dd/mm/yyyy".
    edRecordDateTime->setMaxLength(std::max(16, static_cast<int>(recorded.size())));
    edRecordDateTime->setText(recorded);
    QLineEdit* const fields[] = {edPS, edPD, edFC, edPAM, edPP, edDP, edMedicion, edError, edNote};
    const char* const channels[] = {"PS", "PD", "FC", "PAM", "PP", "DP", "Modo", "Error", "Note"};
    for (int k = 0; k < 9; ++k)
        fields[k]->setText(fromLatin1(signal->getText(channels[k], i)));
    for (int k = 0; k < 6; ++k)
        shown[k] = fields[k]->text();
    for (int k = 0; k < 3; ++k)
        stored[k] = signal->getValue(ValueChannels[k], i);
    cbReject->setChecked(signal->getValue(SignalChannel::Rejected, i) != 0);
    // On the systolic pressure, the value people correct, selected whole so that what is typed replaces it.
    edPS->setFocus();
    edPS->selectAll();
    m_shown.take({pnStudy});
}

std::optional<int> TFormRecordData::fieldValue(int k) const
{
    const TNumberBox* const boxes[3] = {edPS, edPD, edFC};
    if (stored[k] && boxes[k]->text() == shown[k])
        return stored[k];
    return boxes[k]->number();
}

bool TFormRecordData::valuesChanged() const
{
    const QLineEdit* const boxes[3] = {edPS, edPD, edFC};
    for (int k = 0; k < 3; ++k)
        if (boxes[k]->text() != shown[k])
            return true;
    return false;
}

void TFormRecordData::edPSChange()
{
    const std::optional<int> ps = fieldValue(0), pd = fieldValue(1), fc = fieldValue(2);
    // A value that is no reading's, or a diastolic above the systolic, gives no figure: an empty
    // field, never one worked out from 0 or a negative pulse pressure.
    if (!ps || !pd || !fc || *pd > *ps) {
        for (QLineEdit* edit : {edPAM, edPP, edDP})
            edit->clear();
        return;
    }
    // Half up in floating point, as the readings' own mean pressure.
    edPAM->setText(QString::number(static_cast<int>(std::floor(*pd + (*ps - *pd) / 3.0 + 0.5))));
    edPP->setText(QString::number(*ps - *pd));
    edDP->setText(QString::number(*ps * *fc));
}

bool TFormRecordData::validateValues()
{
    if (!study || !study->getSignal())
        return true;
    TNumberBox* const boxes[3] = {edPS, edPD, edFC};
    for (int k = 0; k < 3; ++k)
        if (!fieldValue(k)) {
            boxes[k]->check();
            return false;
        }
    // A changed value rewrites the derived ones from all three: a value the recorder stored outside
    // the range (a rate of 250) would make a double product past the reading's 16 bits.
    if (valuesChanged())
        for (int k = 0; k < 3; ++k) {
            const int value = *fieldValue(k);
            if (value < boxes[k]->minimum() || value > boxes[k]->maximum()) {
                boxes[k]->check();
                return false;
            }
        }
    // Both pressures as they will be stored: a diastolic above the systolic has no pulse pressure.
    if ((edPS->text() != shown[0] || edPD->text() != shown[1]) && *fieldValue(1) > *fieldValue(0)) {
        lbValueMessage->setText(qtr("La presión diastólica no puede ser mayor que la sistólica."));
        lbValueMessage->setProperty("box", QVariant::fromValue<QObject*>(edPD));
        lbValueMessage->show();
        edPD->setFocus(Qt::OtherFocusReason);
        edPD->selectAll();
        return false;
    }
    return true;
}

bool TFormRecordData::validateRecordDateTime()
{
    TDateTime value = 0;
    if (parseRecordDateTime(edRecordDateTime->text(), value))
        return true;
    zuvo::ui::showError(qtr("La fecha/hora de inicio de la grabación no es válida"));
    edRecordDateTime->setFocus();
    return false;
}

void TFormRecordData::done(int result)
{
    if (result != QDialog::Accepted) {
        // Escape, "Cancelar" or the close box would throw away what was typed: asked first.
        if (isVisible() && m_shown.differs() && !zuvo::ui::confirmDiscardChanges())
            return;
        logGui("Click en fRecordData.Cancelar");
        QDialog::done(result);
        return;
    }
    if (!validateRecordDateTime() || !validateValues())
        return;
    logGui("Click en fRecordData.Aceptar");
    writeReading();
    QDialog::done(result);
}

void TFormRecordData::writeReading()
{
    TSignal* signal = study ? study->getSignal() : nullptr;
    if (!signal)
        return;
    const int i = study->selectedIndex();
    // A reading in error shows "-" in every value field: confirming only a comment or the reject
    // box leaves its stored values as they are. A changed value rewrites the derived ones, worked out
    // from the values the reading will hold (checked by validateValues).
    if (valuesChanged()) {
        const int ps = *fieldValue(0), pd = *fieldValue(1), fc = *fieldValue(2);
        const int values[6] = {ps, pd, fc, static_cast<int>(std::floor(pd + (ps - pd) / 3.0 + 0.5)), ps - pd, ps * fc};
        for (int k = 0; k < 6; ++k)
            signal->setValue(ValueChannels[k], i, values[k]);
    }
    signal->setValue(SignalChannel::Rejected, i, cbReject->isChecked() ? 1 : 0);
    signal->setText(SignalChannel::Note, i, edNote->text());
    study->notifyReadingChanged(i);
}

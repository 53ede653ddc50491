#include "app/studies/fStudyData.h"

#include "app/settings/fAuxConfig.h"
#include "app/studies/PatientControls.h"
#include "app/studies/fOpenStudy.h"
#include "app/settings/frAcqFiles.h"
#include "app/settings/frConfig.h"
#include "core/MemoryCardMAPADevice.h"
#include "core/MemoryCardSource.h"
#include "core/MountChangeNotifier.h"
#include "core/RawFileSignal.h"
#include "core/StoredValues.h"
#include "core/Traza.h"
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"
#include "platform/ui/PlainTextBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTimeZone>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <tuple>

namespace {

using PatientData = TMAPADatabase::PatientData;
using StudyData = TMAPADatabase::StudyData;

// What a memo holds, counting each line break as the two characters it is stored as.
constexpr int MemoLength = 100;

// The recording date-time as the label shows it and reads it back.
QString recordingFormat()
{
    return ShortDateFormat() + QLatin1Char(' ') + ShortTimeFormat();
}

bool parseRecordingText(const QString& text, TDateTime& value)
{
    // Read as universal time: a clock time that local time skips at a daylight-saving change is
    // still a valid recording start.
    const QString utc = QString::fromLatin1(QTimeZone::utc().id());
    const QDateTime read = QLocale::system().toDateTime(text.trimmed() + QLatin1Char(' ') + utc,
                                                        recordingFormat() + QStringLiteral(" t"));
    if (!read.isValid())
        return false;
    const QDate d = read.date();
    const QTime t = read.time();
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(d.year(), d.month(), d.day(), date) || !TryEncodeTime(t.hour(), t.minute(), t.second(), 0, time))
        return false;
    value = date + time;
    return true;
}

// Memo texts are stored with the "\r\n" line breaks of the recorder's platform.
QString storedLineBreaks(const QString& memoText)
{
    QString text = memoText;
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

QString memoLineBreaks(const QString& storedText)
{
    QString text = storedText;
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// A record text: Latin-1, at most kept characters.
std::string kept(const QString& text, int count)
{
    return toLatin1(text.left(count));
}

QLabel* caption(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

QLineEdit* edit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QToolButton* ellipsisButton(const char* name, int tag, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    b->setProperty("Tag", tag);
    zuvo::ui::keepUntranslated(b);
    return b;
}

QComboBox* wordCombo(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // The items are the user's own words.
    zuvo::ui::keepUntranslated(c);
    return c;
}

QPlainTextEdit* memo(const char* name, QWidget* parent)
{
    auto* m = new zuvo::ui::PlainTextBox(parent);
    m->setObjectName(QLatin1String(name));
    m->setFixedHeight(m->fontMetrics().lineSpacing() * 2 + 12);
    return m;
}

void clearCombo(QComboBox* combo)
{
    combo->setCurrentIndex(-1);
    combo->clearEditText();
}

void setComboText(QComboBox* combo, const QString& text)
{
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

void setComboText(QComboBox* combo, const std::string& text)
{
    setComboText(combo, fromLatin1(text));
}

} // namespace

TFormStudyData::TFormStudyData(QWidget* owner, bool newStudy, std::shared_ptr<ICardVolumeSource> volumes)
    : TModalDialog(owner), newStudy(newStudy)
{
    zuvo::ui::nameAndTitle(this, "FormStudyData", QStringLiteral("Datos del estudio"));
    makeControls(std::move(volumes));
}

void TFormStudyData::makeControls(std::shared_ptr<ICardVolumeSource> volumes)
{
    m_mounts = new TMountChangeNotifier(this);
    auto* layout = new QVBoxLayout(this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // ---- Page "Estudio": the patient at the left, the study at the right.
    tsDemo = new QWidget(PageControl1);
    tsDemo->setObjectName(QStringLiteral("tsDemo"));
    auto* demo = new QHBoxLayout(tsDemo);

    Panel1 = new QGroupBox(QStringLiteral("Paciente"), tsDemo);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    demo->addWidget(Panel1);
    auto* patient = new QGridLayout(Panel1);
    int row = 0;
    auto patientRow = [&](const char* label, QWidget* field, int span = 3) {
        patient->addWidget(caption(label, Panel1), row, 0);
        patient->addWidget(field, row++, 1, 1, span);
    };
    edSurname = edit("edSurname", Panel1);
    edName = edit("edName", Panel1);
    SpeedButton3 = new QToolButton(Panel1);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    patientRow("Apellido", edSurname, 2);
    patient->addWidget(SpeedButton3, 0, 3, 2, 1);
    patientRow("Nombre", edName, 2);

    dtBirthDate = new TBirthDatePicker(Panel1);
    dtBirthDate->setObjectName(QStringLiteral("dtBirthDate"));
    dtBirthDate->setValue(EncodeDate(2009, 12, 7));
    edPatientAge = edit("edPatientAge", Panel1);
    edPatientAge->setEnabled(false);
    edPatientAge->setFixedWidth(40);
    patient->addWidget(caption("Fecha de nacimiento", Panel1), row, 0);
    patient->addWidget(dtBirthDate, row, 1, 1, 2);
    patient->addWidget(edPatientAge, row++, 3);
    lbBirthDateMessage = makeFieldMessage(Panel1, "lbBirthDateMessage");
    dtBirthDate->setMessageLabel(lbBirthDateMessage);
    patient->addWidget(lbBirthDateMessage, row++, 1, 1, 3);

    cbGender = makeGenderBox(Panel1, "cbGender");
    patientRow("Sexo", cbGender);

    edPatientWeight = edit("edPatientWeight", Panel1);
    edPatientHeight = edit("edPatientHeight", Panel1);
    edIMC = edit("edIMC", Panel1);
    edIMC->setEnabled(false);
    edPatientWeight->setMaxLength(10);
    edPatientHeight->setMaxLength(10);
    auto* figures = new QHBoxLayout;
    figures->addWidget(edPatientWeight);
    figures->addWidget(caption("Altura", Panel1));
    figures->addWidget(edPatientHeight);
    figures->addWidget(caption("IMC", Panel1));
    figures->addWidget(edIMC);
    patient->addWidget(caption("Peso", Panel1), row, 0);
    patient->addLayout(figures, row++, 1, 1, 3);
    lbFigureMessage = makeFieldMessage(Panel1, "lbFigureMessage");
    patient->addWidget(lbFigureMessage, row++, 1, 1, 3);

    edPersonID = edit("edPersonID", Panel1);
    edHospitalID = edit("edHospitalID", Panel1);
    edSocialSecurity = edit("edSocialSecurity", Panel1);
    edPhoneNumber = edit("edPhoneNumber", Panel1);
    edAddress = edit("edAddress", Panel1);
    edState = edit("edState", Panel1);
    edCity = edit("edCity", Panel1);
    patientRow("DNI/otro", edPersonID);
    patientRow("Historia Clínica", edHospitalID);
    patientRow("Cobertura Médica", edSocialSecurity);
    patientRow("Teléfono", edPhoneNumber);
    patientRow("Dirección", edAddress);
    patientRow("Provincia", edState);
    patientRow("Localidad", edCity);
    patient->setRowStretch(row, 1);

    pnStudy = new QGroupBox(QStringLiteral("Estudio"), tsDemo);
    pnStudy->setObjectName(QStringLiteral("pnStudy"));
    demo->addWidget(pnStudy);
    auto* study = new QGridLayout(pnStudy);
    row = 0;

    lbRecordingDateTime = new QLabel(QStringLiteral("---"), pnStudy);
    lbRecordingDateTime->setObjectName(QStringLiteral("lbRecordingDateTime"));
    QFont bold = lbRecordingDateTime->font();
    bold.setBold(true);
    lbRecordingDateTime->setFont(bold);
    zuvo::ui::keepUntranslated(lbRecordingDateTime);
    SBRecordEdit = new QToolButton(pnStudy);
    SBRecordEdit->setObjectName(QStringLiteral("SBRecordEdit"));
    SBRecordEdit->setCheckable(true);
    SBRecordEdit->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    DTPRecordDate = new TDateTimePicker(TDateTimePicker::Kind::Date, pnStudy);
    DTPRecordDate->setObjectName(QStringLiteral("DTPRecordDate"));
    DTPRecordTime = new TDateTimePicker(TDateTimePicker::Kind::Time, pnStudy);
    DTPRecordTime->setObjectName(QStringLiteral("DTPRecordTime"));
    DTPRecordDate->hide();
    DTPRecordTime->hide();
    auto* recording = new QHBoxLayout;
    recording->addWidget(lbRecordingDateTime, 1);
    recording->addWidget(DTPRecordDate, 1);
    recording->addWidget(DTPRecordTime);
    recording->addWidget(SBRecordEdit);
    study->addWidget(caption("Fecha:", pnStudy), row, 0);
    study->addLayout(recording, row++, 1, 1, 3);
    lbRecordingMessage = makeFieldMessage(pnStudy, "lbRecordingMessage");
    DTPRecordDate->setMessageLabel(lbRecordingMessage);
    DTPRecordTime->setMessageLabel(lbRecordingMessage);
    study->addWidget(lbRecordingMessage, row++, 1, 1, 3);

    auto nameRow = [&](const char* label, const char* comboName, const char* buttonName, int tag, QLabel*& l,
                       QComboBox*& combo, QToolButton*& button) {
        l = caption(label, pnStudy);
        combo = wordCombo(comboName, pnStudy);
        button = ellipsisButton(buttonName, tag, pnStudy);
        study->addWidget(l, row, 0);
        study->addWidget(combo, row, 1, 1, 2);
        study->addWidget(button, row++, 3);
    };
    nameRow("Convenio:", "cbInstitutionName", "sbPlan", 0, lbInstitutionName, cbInstitutionName, sbPlan);
    nameRow("Responsable:", "cbDoctorName", "SpeedButton1", 1, lbDoctorName, cbDoctorName, SpeedButton1);
    nameRow("Solicitante:", "cbReferringDoctorName", "SpeedButton2", 2, lbReferringDoctorName, cbReferringDoctorName,
            SpeedButton2);

    auto memoRows = [&](const char* label, const char* comboName, const char* addName, const char* buttonName,
                        const char* memoName, int tag, QLabel*& l, QComboBox*& combo, QPushButton*& add,
                        QToolButton*& button, QPlainTextEdit*& m) {
        l = caption(label, pnStudy);
        combo = wordCombo(comboName, pnStudy);
        add = new QPushButton(QStringLiteral("Agregar"), pnStudy);
        add->setObjectName(QLatin1String(addName));
        add->setAutoDefault(false);
        button = ellipsisButton(buttonName, tag, pnStudy);
        m = memo(memoName, pnStudy);
        study->addWidget(l, row++, 0, 1, 4);
        study->addWidget(combo, row, 0, 1, 2);
        study->addWidget(add, row, 2);
        study->addWidget(button, row++, 3);
        study->addWidget(m, row++, 0, 1, 4);
    };
    memoRows("Indicaciones/motivo", "cbIndication", "btAddIndication", "SpeedButton4", "memoIndication", 3,
             lbIndication, cbIndication, btAddIndication, SpeedButton4, memoIndication);
    memoRows("Medicación/tratamiento", "cbTreatment", "btAddTreatment", "SpeedButton5", "memoTreatment", 4,
             lbTreatment, cbTreatment, btAddTreatment, SpeedButton5, memoTreatment);
    memoRows("Observaciones", "cbComments", "btAddComments", "SpeedButton6", "memoComments", 5, lbComments,
             cbComments, btAddComments, SpeedButton6, memoComments);
    study->setColumnStretch(1, 1);
    PageControl1->addTab(tsDemo, QStringLiteral("Estudio"));
    // The known-patient button fills every box of the patient: Tab reaches it after them (Tab from the
    // name goes on to the birth date), its shortcut at any time.
    QWidget::setTabOrder(edCity, SpeedButton3);
    SpeedButton3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    // ---- Page "Parámetros": the card's recordings above the protocol.
    tsData = new QWidget(PageControl1);
    tsData->setObjectName(QStringLiteral("tsData"));
    auto* data = new QVBoxLayout(tsData);
    fAcqFiles = new TfraAcqFiles(tsData, std::move(volumes));
    fAcqFiles->setObjectName(QStringLiteral("fAcqFiles"));
    data->addWidget(fAcqFiles, 1);
    btSetParam = new QPushButton(QStringLiteral("Modificar parámetros"), tsData);
    btSetParam->setObjectName(QStringLiteral("btSetParam"));
    btSetParam->setAutoDefault(false);
    data->addWidget(btSetParam, 0, Qt::AlignLeft);
    FraConfig1 = new TFraConfig(tsData);
    FraConfig1->setObjectName(QStringLiteral("FraConfig1"));
    data->addWidget(FraConfig1);
    // Without the card list (the editor) the page's extra height stays below the protocol.
    data->addStretch(0);
    PageControl1->addTab(tsData, QStringLiteral("Parámetros"));

    // ---- Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btPrev = new QPushButton(QStringLiteral("Atras"), this);
    btPrev->setObjectName(QStringLiteral("btPrev"));
    btPrev->setAutoDefault(false);
    btPrev->setEnabled(false);
    btOK = new QPushButton(QStringLiteral("&Siguiente"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    buttons->addWidget(btPrev);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    setCancelButton(btCancel);

    m_wordLists[0] = {sbPlan, cbInstitutionName, lbInstitutionName, &AuxTables::getPlansTable};
    m_wordLists[1] = {SpeedButton1, cbDoctorName, lbDoctorName, &AuxTables::getDoctorsTable};
    m_wordLists[2] = {SpeedButton2, cbReferringDoctorName, lbReferringDoctorName, &AuxTables::getRefersTable};
    m_wordLists[3] = {SpeedButton4, cbIndication, lbIndication, &AuxTables::getTreatmentTable};
    m_wordLists[4] = {SpeedButton5, cbTreatment, lbTreatment, &AuxTables::getMedicationTable};
    m_wordLists[5] = {SpeedButton6, cbComments, lbComments, &AuxTables::getCommentsTable};

    using zuvo::ui::guarded;
    connect(btOK, &QPushButton::clicked, this, guarded([this] { btOKClick(); }));
    connect(btPrev, &QPushButton::clicked, this, guarded([this] { btPrevClick(); }));
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btSetParam, &QPushButton::clicked, this, guarded([this] { btSetParamClick(); }));
    connect(SBRecordEdit, &QToolButton::toggled, this, guarded([this] { SBRecordEditClick(); }));
    connect(DTPRecordTime, &QDateTimeEdit::dateTimeChanged, this, guarded([this] { DTPRecordDateChange(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guarded([this] { SpeedButton3Click(); }));
    // Leaving the dates: once the picker has taken what was typed into it (a year typed with two
    // digits is taken only when the picker is left).
    connect(dtBirthDate, &QAbstractSpinBox::editingFinished, this, guarded([this] { dtBirthDateChange(); }));
    connect(DTPRecordDate, &QAbstractSpinBox::editingFinished, this, guarded([this] { DTPRecordDateChange(); }));
    for (int tag = 0; tag < 6; ++tag)
        connect(m_wordLists[tag].button, &QToolButton::clicked, this, guarded([this, tag] { sbPlanClick(tag); }));
    connect(btAddIndication, &QPushButton::clicked, this, guarded([this] { btAddIndicationClick(); }));
    connect(btAddTreatment, &QPushButton::clicked, this, guarded([this] { btAddTreatmentClick(); }));
    connect(btAddComments, &QPushButton::clicked, this, guarded([this] { btAddCommentsClick(); }));
    for (QPlainTextEdit* m : {memoIndication, memoTreatment, memoComments})
        connect(m, &QPlainTextEdit::textChanged, this, [this, m] { limitMemo(m); });
    // The memos' boxes are watched themselves: a combo box has the focus and hands its keys to its
    // edit by a direct call, which no filter on the edit sees.
    for (QObject* o : std::initializer_list<QObject*>{edPatientWeight, edPatientHeight, memoIndication, memoTreatment,
                                                      memoComments, cbIndication, cbTreatment, cbComments})
        o->installEventFilter(this);
    connect(fAcqFiles->lvMAPAs, &QTreeWidget::itemSelectionChanged, this,
            guarded([this] { fAcqFileslvMAPAsSelectItem(); }));
    // The page shows when it comes to front in the open dialog; an editor opening on it shows it in FormShow.
    connect(PageControl1, &QTabWidget::currentChanged, this, guarded([this] {
                if (isVisible() && PageControl1->currentWidget() == tsData)
                    tsDataShow();
            }));
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now && tsDemo->isAncestorOf(now) && !(old && tsDemo->isAncestorOf(old)))
            zuvo::ui::runGuarded([this] { tsDemoEnter(); });
    });
    // The dial follows the period times as the form repaints it.
    for (TDateTimePicker* p : {FraConfig1->dtpAsleepInit, FraConfig1->dtpEspecialInit, FraConfig1->dtpEspecialEnd})
        connect(p, &QDateTimeEdit::dateTimeChanged, this, guarded([this] { FormPaint(); }));
    connect(m_mounts, &TMountChangeNotifier::mountsChanged, this, guarded([this] { WndProc(); }));

    zuvo::ui::translateComponent(this);
    SpeedButton3->setToolTip(qtr("Copiar los datos de un paciente conocido") + QStringLiteral(" (%1)").arg(
                                 SpeedButton3->shortcut().toString(QKeySequence::NativeText)));
    // As large as its pages need and no larger; on a screen too small for that the pages scroll
    // above the buttons, which stay in sight.
    const QSize natural = sizeHint().expandedTo(QSize(646, 450));
    auto* pages = new QScrollArea(this);
    pages->setObjectName(QStringLiteral("sbPages"));
    pages->setFrameShape(QFrame::NoFrame);
    // Only its boxes take the focus: Tab from the last button goes round to the first box.
    pages->setFocusPolicy(Qt::NoFocus);
    pages->setWidgetResizable(true);
    // The layout hands back the item that held the pages.
    delete layout->replaceWidget(PageControl1, pages);
    pages->setWidget(PageControl1);
    setMaximumSize(natural);
    resize(natural);
    zuvo::ui::runGuarded([this] { FormCreate(); });
}

TFormStudyData::~TFormStudyData()
{
    // The pages go before the dialog's own object: no focus change may look at them meanwhile, and
    // the date boxes, left as their focus goes, must not call back into a dialog that is no more.
    disconnect(m_focusWatch);
    for (QObject* box : std::initializer_list<QObject*>{dtBirthDate, DTPRecordDate})
        if (box)
            box->disconnect(this);
}

const TFormStudyData::WordList& TFormStudyData::wordList(int tag) const
{
    return m_wordLists[tag];
}

// ---- Creation and showing ----------------------------------------------------------------------

void TFormStudyData::FormCreate()
{
    fillAuxCombos();
    MAPADatabase->readConfigString("acquisition/sourceName", sourceName);
}

void TFormStudyData::fillAuxCombos()
{
    for (const WordList& w : m_wordLists) {
        try {
            const QStringList* items = (MAPADatabase->auxTables().*w.list)();
            if (items) {
                w.combo->clear();
                w.combo->addItems(*items);
                clearCombo(w.combo);
            }
        } catch (...) {
            // A list that cannot be had leaves its combo empty.
        }
    }
}

void TFormStudyData::arrangePages()
{
    const bool cardList = sourceName == "kbn01" && newStudy;
    fAcqFiles->setVisible(cardList);
    static_cast<QBoxLayout*>(tsData->layout())->setStretch(3, cardList ? 0 : 1);
    btSetParam->setVisible(newStudy);
    btPrev->setVisible(newStudy);
    PageControl1->tabBar()->setVisible(!newStudy);
    // Hidden, the tabs take no focus: Tab from the last button would stop at them, going nowhere.
    PageControl1->tabBar()->setFocusPolicy(newStudy ? Qt::NoFocus : Qt::TabFocus);
}

void TFormStudyData::FormShow()
{
    arrangePages();
    FraConfig1->PageControl1->setCurrentWidget(FraConfig1->tsValues);
    FraConfig1->loadConfig();

    if (newStudy) {
        for (QLineEdit* e : {edSurname, edName, edPersonID, edHospitalID, edSocialSecurity, edPhoneNumber, edAddress,
                             edState, edCity, edPatientAge, edPatientWeight, edPatientHeight})
            e->clear();
        showGender(cbGender, {});
        lbFigureMessage->hide();
        m_shownFigures[0] = m_shownFigures[1] = QString();
        for (QComboBox* c : {cbInstitutionName, cbDoctorName, cbReferringDoctorName})
            clearCombo(c);
        for (QPlainTextEdit* m : {memoIndication, memoTreatment, memoComments})
            m->clear();
        const TDateTime now = Now();
        showRecordingDateTime(now);
        setRecordingPickers(now);
        setOKButton(qtr("&Siguiente"), false);
        showDemoPage();
        m_shown.take({this});
        return;
    }

    MAPADatabase->findPatient(studyData.patientId, patientData);
    const std::pair<QLineEdit*, const std::string*> patientTexts[] = {
        {edName, &patientData.name},           {edSurname, &patientData.surname},
        {edPersonID, &patientData.personID},   {edHospitalID, &patientData.hospitalID},
        {edSocialSecurity, &patientData.socialSecurity}, {edPhoneNumber, &patientData.phoneNumber},
        {edAddress, &patientData.address},     {edState, &patientData.state},
        {edCity, &patientData.city},
    };
    for (const auto& [e, text] : patientTexts)
        e->setText(fromLatin1(*text));
    showGender(cbGender, patientData.gender);
    edPatientAge->setText(fromLatin1(studyData.patientAge));

    // Stored with "." (an earlier version wrote the user's separator); shown in the user's form. A
    // stored text that is no number is shown as it is and told under the figures.
    edPatientWeight->setText(stored::decimalText(studyData.patientWeight, DecimalSeparator()));
    edPatientHeight->setText(stored::decimalText(studyData.patientHeight, DecimalSeparator()));
    m_shownFigures[0] = edPatientWeight->text();
    m_shownFigures[1] = edPatientHeight->text();
    showBodyMass();

    setComboText(cbInstitutionName, studyData.institutionName);
    setComboText(cbDoctorName, studyData.doctorName);
    setComboText(cbReferringDoctorName, studyData.referringDoctorName);
    memoIndication->setPlainText(memoLineBreaks(fromLatin1(studyData.indication)));
    memoTreatment->setPlainText(memoLineBreaks(fromLatin1(studyData.treatment)));
    memoComments->setPlainText(memoLineBreaks(fromLatin1(studyData.comments)));

    // A stored limit that is no whole number of the boxes' range is a missing one: the box keeps the
    // default it was loaded with, and the user is told which limits were replaced.
    QStringList replaced;
    const std::tuple<TNumberBox*, const std::string*, QString> limits[] = {
        {FraConfig1->edPSAwake, &studyData.awakePS, qtr("Vigilia sístole")},
        {FraConfig1->edPDAwake, &studyData.awakePD, qtr("Vigilia diástole")},
        {FraConfig1->edPSAsleep, &studyData.asleepPS, qtr("Sueño sístole")},
        {FraConfig1->edPDAsleep, &studyData.asleepPD, qtr("Sueño diástole")},
    };
    for (const auto& [box, text, name] : limits) {
        const QString stored = fromLatin1(*text);
        if (const std::optional<int> limit = TNumberBox::readNumber(stored, box->minimum(), box->maximum()))
            box->setText(QString::number(*limit));
        else
            replaced << QStringLiteral("%1: \"%2\" -> %3").arg(name, stored, box->text());
    }
    const std::pair<TDateTimePicker*, const std::string*> times[] = {
        {FraConfig1->dtpAwakeInit, &studyData.wakeupTime},     {FraConfig1->dtpAwakeInterval, &studyData.wakeupFrec},
        {FraConfig1->dtpAsleepInit, &studyData.sleepTime},     {FraConfig1->dtpAsleepInterval, &studyData.sleepFrec},
        {FraConfig1->dtpEspecialInit, &studyData.specialTimeInit}, {FraConfig1->dtpEspecialEnd, &studyData.specialTimeEnd},
        {FraConfig1->dtpSpecialInterval, &studyData.specialFrec},
    };
    storedTimes.clear();
    for (const auto& [picker, text] : times) {
        picker->setTimeOfDay(parseTime(*text));
        storedTimes.push_back({picker, *text, picker->value()});
    }
    for (TDateTimePicker* p : {FraConfig1->dtpAwakeInterval, FraConfig1->dtpAsleepInterval, FraConfig1->dtpSpecialInterval})
        p->setEnabled(false);

    // A stored date-time that is no date leaves the label "---": accepting then asks for a valid one.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::sscanf(studyData.recordingDateTime.c_str(), "%4d%2d%2d%2d%2d%2d", &year, &month, &day, &hour, &minute, &second);
    TDateTime date = 0, time = 0;
    if (TryEncodeDate(year, month, day, date) && TryEncodeTime(hour, minute, second, 0, time)) {
        showRecordingDateTime(date + time);
        setRecordingPickers(date + time);
    }
    // After the recording's date, which the age is counted to.
    showBirthDate(patientData.birthDate);

    if (PageControl1->currentWidget() == tsDemo)
        edSurname->setFocus();
    setOKButton(qtr("Aceptar"), true);
    if (PageControl1->currentWidget() == tsData)
        tsDataShow();
    m_shown.take({this});
    if (!replaced.isEmpty())
        zuvo::ui::showInformation(qtr("Los umbrales de presión guardados en el estudio no son números válidos; se "
                                      "muestran los predeterminados, que se guardarán al aceptar:")
                                  + QLatin1Char('\n') + replaced.join(QLatin1Char('\n')));
}

void TFormStudyData::showRecordingDateTime(TDateTime value)
{
    int year, month, day, hour, minute, second, ms;
    DecodeDateTime(value, year, month, day, hour, minute, second, ms);
    // Universal time: the label shows the clock time as it is, whatever the daylight-saving rules.
    const QDateTime shown(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
    lbRecordingDateTime->setText(QLocale::system().toString(shown, recordingFormat()));
}

void TFormStudyData::setRecordingPickers(TDateTime value)
{
    DTPRecordDate->setValue(DateOf(value));
    const QSignalBlocker quiet(DTPRecordTime);
    // Only its time of day counts; the recording's own date keeps the picker clear of the earliest
    // dates, where local time zones had odd offsets the picker would clamp to.
    DTPRecordTime->setValue(value);
}

TDateTime TFormStudyData::parseBirthDate(const std::string& text)
{
    TDateTime date = 0;
    if (!TBirthDatePicker::readStored(text, date))
        return EncodeDate(1900, 1, 1);
    return date;
}

void TFormStudyData::showBirthDate(const std::string& text)
{
    dtBirthDate->showStored(text);
    showAge();
}

void TFormStudyData::showAge()
{
    // The note under the date box is the age's, told apart from what the box refused.
    const auto note = [this](const QString& text) {
        if (!text.isEmpty() || fieldMessageIsFrom(lbBirthDateMessage, edPatientAge))
            tellFieldMessage(lbBirthDateMessage, edPatientAge, text);
    };
    if (birthDateKept()) {
        // A kept text gives no age: the stored one stays (none in the wizard), never the one of the
        // patient shown before. A text that is there but no date for certain is told, unless the box
        // is telling what it refused.
        edPatientAge->setText(fromLatin1(studyData.patientAge));
        const std::string kept = dtBirthDate->storedText();
        if (!kept.empty() && dtBirthDate->refusal().isEmpty())
            note(qtr("La fecha de nacimiento guardada (%1) no se lee con certeza; escríbala para calcular la edad.")
                     .arg(fromLatin1(kept)));
        return;
    }
    note(QString());
    // Counted to the recording's date; where that is no date the stored age stays.
    TDateTime recording = 0;
    if (parseRecordingText(lbRecordingDateTime->text(), recording))
        edPatientAge->setText(QString::number(computeAge(dtBirthDate->value())));
}

bool TFormStudyData::birthDateKept() const
{
    return dtBirthDate->isKept();
}

TDateTime TFormStudyData::parseTime(const std::string& text)
{
    int hour = 0, minute = 0;
    char separator = 0;
    std::sscanf(text.c_str(), "%2d%1c%2d", &hour, &separator, &minute);
    TDateTime time = 0;
    return TryEncodeTime(hour, minute, 0, 0, time) ? time : 0.0;
}

// ---- Pages and buttons -------------------------------------------------------------------------

void TFormStudyData::setOKButton(const QString& caption, bool closes)
{
    btOK->setText(caption);
    m_okCloses = closes;
}

void TFormStudyData::showDemoPage()
{
    PageControl1->setCurrentWidget(tsDemo);
    edSurname->setFocus();
    tsDemoEnter();
}

void TFormStudyData::btOKClick()
{
    if (newStudy && PageControl1->currentWidget() == tsDemo) {
        setOKButton(qtr("Aceptar"), true);
        btPrev->setEnabled(true);
        PageControl1->setCurrentWidget(tsData);
        return;
    }
    if (m_okCloses)
        accept();
}

void TFormStudyData::btPrevClick()
{
    if (!newStudy || PageControl1->currentWidget() != tsData)
        return;
    setOKButton(qtr("&Siguiente"), false);
    btOK->setEnabled(true);
    btPrev->setEnabled(false);
    showDemoPage();
}

void TFormStudyData::tsDemoEnter()
{
    if (newStudy)
        setOKButton(qtr("&Siguiente"), false);
    else
        setOKButton(qtr("&Aceptar"), true);
    btOK->setEnabled(true);
    btPrev->setEnabled(false);
}

void TFormStudyData::tsDataShow()
{
    if (sourceName == "kbn01")
        fAcqFiles->refreshFileList();
    FraConfig1->drawClock();
}

void TFormStudyData::FormPaint()
{
    if (PageControl1->currentWidget() == tsData)
        FraConfig1->drawClock();
}

void TFormStudyData::WndProc()
{
    if (isActiveWindow() && PageControl1->currentWidget() == tsData && sourceName == "kbn01")
        fAcqFiles->refreshFileList();
}

void TFormStudyData::fAcqFileslvMAPAsSelectItem()
{
    const int index = selectedRecording(fAcqFiles->lvMAPAs);
    const std::vector<TMemoryCardMAPADevice::FileData>& files = fAcqFiles->getDevice()->files;
    if (index < 0 || index >= static_cast<int>(files.size()))
        return;
    const TMemoryCardMAPADevice::FileData& file = files[index];
    FraConfig1->dtpAwakeInit->setTimeOfDay(TimeOf(file.awakeInit));
    FraConfig1->dtpAsleepInit->setTimeOfDay(TimeOf(file.asleepInit));
    FraConfig1->dtpEspecialInit->setTimeOfDay(TimeOf(file.specialInit));
    FraConfig1->dtpEspecialEnd->setTimeOfDay(TimeOf(file.specialEnd));
    FormPaint();
}

void TFormStudyData::btSetParamClick()
{
    enableProtocolControls(true);
    btSetParam->setEnabled(false);
}

void TFormStudyData::enableProtocolControls(bool enabled)
{
    for (QWidget* w : FraConfig1->findChildren<QWidget*>())
        w->setEnabled(enabled);
}

// ---- Recording date-time and age ---------------------------------------------------------------

void TFormStudyData::SBRecordEditClick()
{
    const bool down = SBRecordEdit->isChecked();
    DTPRecordDate->setVisible(down);
    DTPRecordTime->setVisible(down);
    lbRecordingDateTime->setVisible(!down);
}

void TFormStudyData::DTPRecordDateChange()
{
    showRecordingDateTime(DateOf(DTPRecordDate->value()) + TimeOf(DTPRecordTime->value()));
    showAge();
}

void TFormStudyData::dtBirthDateChange()
{
    showAge();
}

int TFormStudyData::computeAge(TDateTime birth)
{
    try {
        int r = 0, m = 0, d = 0, by = 0, bm = 0, bd = 0;
        DecodeDate(DTPRecordDate->value(), r, m, d);
        DecodeDate(birth, by, bm, bd);
        int age = r - by;
        if (bm > m || (bm == m && bd > d))
            --age;
        Traza* trace = Traza::getInstance();
        trace->logDefault("DTPRecordDate: %d/%d/%d", r, m, d);
        trace->logDefault("dateTime: %d/%d/%d", by, bm, bd);
        trace->logDefault("age=%d", age);
        return age;
    } catch (...) {
        return 0;
    }
}

// ---- Weight, height and body-mass figure -------------------------------------------------------

QChar TFormStudyData::filterDecimalKey(QChar key, const QString& text)
{
    const QChar separator = DecimalSeparator();
    if (key == QLatin1Char('.') || key == QLatin1Char(','))
        key = separator == QLatin1Char(',') ? QLatin1Char(',') : QLatin1Char('.');
    if (key == separator && !text.contains(separator))
        return key;
    if ((key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QLatin1Char('\b'))
        return key;
    return QChar();
}

bool TFormStudyData::edPatientHeightKeyPress(QLineEdit* edit, QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace)
        return false;
    const QString typed = event->text();
    // Only characters are filtered; moving, deleting and the shortcuts work as in any edit.
    if (typed.size() != 1 || typed[0] < QLatin1Char(' ') || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QChar key = filterDecimalKey(typed[0], edit->text());
    if (key.isNull())
        return true;
    if (key == typed[0])
        return false;
    edit->insert(QString(key));
    return true;
}

namespace {

// The weights (kg) and heights (m) a person can have; outside them a figure is a slip (a height in
// centimetres, a weight in grams) whose body-mass index would be wrong.
constexpr double FigureRanges[2][2] = {{1, 400}, {0.3, 2.5}};

bool inRange(double value, int figure)
{
    return value >= FigureRanges[figure][0] && value <= FigureRanges[figure][1];
}

// A weight or height the dialog can store: a number, or nothing.
bool isFigure(const QLineEdit* edit)
{
    return edit->text().trimmed().isEmpty() || stored::decimalCode(edit->text()).has_value();
}

// A weight (0) or height (1) that is nothing, or a number a person can have.
bool isPlausible(const QLineEdit* edit, int figure)
{
    if (edit->text().trimmed().isEmpty())
        return true;
    const std::optional<std::string> code = stored::decimalCode(edit->text());
    bool ok = false;
    const double value = code ? QByteArray::fromStdString(*code).toDouble(&ok) : 0;
    return ok && inRange(value, figure);
}

} // namespace

void TFormStudyData::edPatientWeightExit()
{
    const QString weight = edPatientWeight->text();
    const QString height = edPatientHeight->text();
    if (!weight.isEmpty() && !height.isEmpty()) {
        const double w = StrToFloat(weight);
        const double h = StrToFloat(height);
        if (inRange(w, 0) && inRange(h, 1)) {
            edIMC->setText(Format(QStringLiteral("%5.2f"), {w / (h * h)}));
            return;
        }
    }
    edIMC->clear();
}

void TFormStudyData::showBodyMass()
{
    const QChar point = DecimalSeparator();
    if (isFigure(edPatientWeight) && isFigure(edPatientHeight)) {
        try {
            edPatientWeightExit();
            if (isPlausible(edPatientWeight, 0) && isPlausible(edPatientHeight, 1)) {
                lbFigureMessage->hide();
                return;
            }
            edIMC->clear();
            lbFigureMessage->setText(qtr("El peso debe estar entre %1 y %2 kg y la altura entre %3 y %4 m.")
                                         .arg(QStringLiteral("1"), QStringLiteral("400"),
                                              QStringLiteral("0") + point + QStringLiteral("30"),
                                              QStringLiteral("2") + point + QStringLiteral("50")));
            lbFigureMessage->show();
            return;
        } catch (const EConvertError&) {
            // Told below, as any text that is no number.
        }
    }
    edIMC->clear();
    lbFigureMessage->setText(qtr("El peso y la altura deben ser números, por ejemplo %1 y %2.")
                                 .arg(QStringLiteral("68") + point + QLatin1Char('5'),
                                      QStringLiteral("1") + point + QStringLiteral("70")));
    lbFigureMessage->show();
}

bool TFormStudyData::validateFigures()
{
    QLineEdit* const figures[2] = {edPatientWeight, edPatientHeight};
    for (int k = 0; k < 2; ++k) {
        if ((isFigure(figures[k]) && isPlausible(figures[k], k)) || figures[k]->text() == m_shownFigures[k])
            continue;
        showBodyMass();
        PageControl1->setCurrentWidget(tsDemo);
        figures[k]->setFocus(Qt::OtherFocusReason);
        figures[k]->selectAll();
        return false;
    }
    return true;
}

// ---- Word lists and memos ----------------------------------------------------------------------

void TFormStudyData::sbPlanClick(int tag)
{
    if (tag < 0 || tag >= 6)
        return;
    const WordList& w = wordList(tag);
    QStringList* list = (MAPADatabase->auxTables().*w.list)();
    auto* dialog = new TFormAuxConfig(this, w.label->text(), list);
    if (dialog->exec() == QDialog::Accepted) {
        MAPADatabase->auxTables().saveAuxTables();
        // The names keep what was typed; the three lists that feed a memo start empty again.
        const QString text = w.combo->currentText();
        w.combo->clear();
        w.combo->addItems(*list);
        clearCombo(w.combo);
        if (tag < 3)
            w.combo->setEditText(text);
    }
}

QString TFormStudyData::limitLineBreaks(QString text, int n)
{
    int seen = 0;
    for (qsizetype i = 0; i < text.size() - 1; ++i) {
        if (text[i] != QLatin1Char('\r'))
            continue;
        if (++seen > n)
            text.replace(i, 2, QLatin1Char(' '));
    }
    return text;
}

void TFormStudyData::addMemoLine(QComboBox* combo, QPlainTextEdit* memo)
{
    // A word typed into the combo box goes in as well as one chosen from its list.
    if (combo->currentText().trimmed().isEmpty())
        return;
    // As the memo's own lines add one: after a last line that is ended, or as a new line after one
    // that is not.
    QString text = storedLineBreaks(memo->toPlainText());
    if (text.isEmpty() || text.endsWith(QLatin1Char('\n')))
        text += combo->currentText() + QLatin1String("\r\n");
    else
        text += QLatin1String("\r\n") + combo->currentText();
    memo->setPlainText(memoLineBreaks(limitLineBreaks(text, 1)));
    // Empty again for the next item: what is typed next is a line of its own.
    clearCombo(combo);
}

void TFormStudyData::btAddIndicationClick()
{
    addMemoLine(cbIndication, memoIndication);
}

void TFormStudyData::btAddTreatmentClick()
{
    addMemoLine(cbTreatment, memoTreatment);
}

void TFormStudyData::btAddCommentsClick()
{
    addMemoLine(cbComments, memoComments);
}

void TFormStudyData::memoIndicationExit()
{
    leaveMemo(memoIndication);
}

void TFormStudyData::memoTreatmentExit()
{
    leaveMemo(memoTreatment);
}

void TFormStudyData::memoCommentsExit()
{
    leaveMemo(memoComments);
}

void TFormStudyData::leaveMemo(QPlainTextEdit* memo)
{
    const QString text = memoLineBreaks(limitLineBreaks(storedLineBreaks(memo->toPlainText()), 1));
    if (text != memo->toPlainText())
        memo->setPlainText(text);
}

void TFormStudyData::limitMemo(QPlainTextEdit* memo)
{
    const QString text = memo->toPlainText();
    if (storedLineBreaks(text).size() <= MemoLength)
        return;
    QString cut;
    int length = 0;
    for (const QChar c : text) {
        length += c == QLatin1Char('\n') ? 2 : 1;
        if (length > MemoLength)
            break;
        cut += c;
    }
    const QSignalBlocker quiet(memo);
    memo->setPlainText(cut);
    memo->moveCursor(QTextCursor::End);
}

// ---- Known patient -----------------------------------------------------------------------------

void TFormStudyData::SpeedButton3Click()
{
    if (!openStudy)
        return;
    // Only the patient's data is copied: the study may be open in a window.
    if (const int studyId = openStudy->chooseStudyToRead())
        copyKnownPatient(studyId);
}

void TFormStudyData::copyKnownPatient(int studyId)
{
    StudyData studyRow;
    bool found = false;
    for (bool more = MAPADatabase->firstStudy(studyRow); more && !found; more = !found && MAPADatabase->nextStudy(studyRow))
        found = studyRow.id == studyId;
    if (!found)
        return;
    PatientData patientRow;
    found = false;
    for (bool more = MAPADatabase->firstPatient(patientRow); more && !found;
         more = !found && MAPADatabase->nextPatient(patientRow))
        found = patientRow.id == studyId;
    if (!found)
        return;

    try {
        edSurname->setText(fromLatin1(patientRow.surname));
        edName->setText(fromLatin1(patientRow.name));
        showBirthDate(patientRow.birthDate);
        showGender(cbGender, patientRow.gender);
        edPatientWeight->setText(stored::decimalText(studyRow.patientWeight, DecimalSeparator()));
        edPatientHeight->setText(stored::decimalText(studyRow.patientHeight, DecimalSeparator()));
        m_shownFigures[0] = edPatientWeight->text();
        m_shownFigures[1] = edPatientHeight->text();
        showBodyMass();
        edPersonID->setText(fromLatin1(patientRow.personID));
        edHospitalID->setText(fromLatin1(patientRow.hospitalID));
        edSocialSecurity->setText(fromLatin1(patientRow.socialSecurity));
        edPhoneNumber->setText(fromLatin1(patientRow.phoneNumber));
        edAddress->setText(fromLatin1(patientRow.address));
        edState->setText(fromLatin1(patientRow.state));
        edCity->setText(fromLatin1(patientRow.city));
    } catch (...) {
        // The copy ends where a field cannot be taken.
    }
}

// ---- Closing -----------------------------------------------------------------------------------

bool TFormStudyData::validateData()
{
    if (edSurname->text().isEmpty() && edName->text().isEmpty()) {
        zuvo::ui::showInformation(qtr("Debe ingresar los datos del paciente"));
        showDemoPage();
        return false;
    }
    // A date or time typed and refused is told under its box until it is put right.
    for (TDateTimePicker* p : {static_cast<TDateTimePicker*>(dtBirthDate), DTPRecordDate, DTPRecordTime}) {
        if (p->refusal().isEmpty())
            continue;
        PageControl1->setCurrentWidget(tsDemo);
        if (p != dtBirthDate)
            SBRecordEdit->setChecked(true);
        return p->check();
    }
    if (!validateFigures())
        return false;
    // A birth date after the recording gives a negative age.
    if (!birthDateKept() && DateOf(dtBirthDate->value()) > DateOf(DTPRecordDate->value())) {
        zuvo::ui::showInformation(qtr("La fecha de nacimiento es posterior a la fecha de la grabación."));
        PageControl1->setCurrentWidget(tsDemo);
        dtBirthDate->setFocus();
        return false;
    }
    if (newStudy && sourceName == "kbn01" && selectedRecording(fAcqFiles->lvMAPAs) < 0) {
        zuvo::ui::showInformation(qtr("Debe seleccionar un estudio para descargar"));
        return false;
    }
    TDateTime recording = 0;
    if (!parseRecordingText(lbRecordingDateTime->text(), recording)) {
        zuvo::ui::showInformation(qtr("La fecha/hora de inicio de la grabación no es válida.") + QLatin1Char('\n')
                                  + QStringLiteral("Debe ingresar una fecha/hora en formato << ") + ShortDateFormat()
                                  + QLatin1Char(' ') + ShortTimeFormat() + QStringLiteral(" >>"));
        return false;
    }
    for (TDateTimePicker* p : {FraConfig1->dtpAwakeInit, FraConfig1->dtpAwakeInterval, FraConfig1->dtpAsleepInit,
                               FraConfig1->dtpAsleepInterval, FraConfig1->dtpEspecialInit, FraConfig1->dtpEspecialEnd,
                               FraConfig1->dtpSpecialInterval})
        if (!p->refusal().isEmpty()) {
            PageControl1->setCurrentWidget(tsData);
            return p->check();
        }
    // Compared as stored: to the minute.
    if (MinuteOfDay(FraConfig1->dtpAwakeInit->value()) == MinuteOfDay(FraConfig1->dtpAsleepInit->value())) {
        zuvo::ui::showInformation(qtr("El horario de inicio de vigilia debe ser diferente al horario de inicio de sueño"));
        return false;
    }
    // A limit that is no whole number of its range is told under the boxes, on their page.
    for (TNumberBox* box : {FraConfig1->edPSAwake, FraConfig1->edPDAwake, FraConfig1->edPSAsleep, FraConfig1->edPDAsleep})
        if (!box->number()) {
            PageControl1->setCurrentWidget(tsData);
            box->check();
            return false;
        }
    return true;
}

void TFormStudyData::copyToRecords()
{
    patientData.surname = kept(edSurname->text(), 49);
    patientData.name = kept(edName->text(), 49);
    // Stored in forms that read the same under every locale and language.
    patientData.birthDate = dtBirthDate->storedText();
    patientData.gender = storedGender(cbGender);
    patientData.personID = kept(edPersonID->text(), 15);
    patientData.hospitalID = kept(edHospitalID->text(), 15);
    patientData.socialSecurity = kept(edSocialSecurity->text(), 30);
    patientData.phoneNumber = kept(edPhoneNumber->text(), 49);
    patientData.address = kept(edAddress->text(), 49);
    patientData.state = kept(edState->text(), 49);
    patientData.city = kept(edCity->text(), 49);

    studyData.patientAge = kept(edPatientAge->text(), 9);
    // Figures with "."; a stored text that is no number, left as it was shown, goes back as it was.
    const auto figure = [](const QLineEdit* edit) {
        const std::optional<std::string> code = stored::decimalCode(edit->text());
        return code ? code->substr(0, 9) : kept(edit->text().trimmed().isEmpty() ? QString() : edit->text(), 9);
    };
    studyData.patientWeight = figure(edPatientWeight);
    studyData.patientHeight = figure(edPatientHeight);
    studyData.institutionName = kept(cbInstitutionName->currentText(), 49);
    studyData.doctorName = kept(cbDoctorName->currentText(), 49);
    studyData.referringDoctorName = kept(cbReferringDoctorName->currentText(), 49);
    studyData.indication = kept(storedLineBreaks(memoIndication->toPlainText()), 99);
    studyData.treatment = kept(storedLineBreaks(memoTreatment->toPlainText()), 99);
    studyData.comments = kept(storedLineBreaks(memoComments->toPlainText()), 99);

    // Times of day as "HH:nn", whatever the user's time separator. A picker the user left as the
    // stored text put it gives that text back (in the colon form when it is a time): a stored value
    // that is no time must not come back as the 00:00 the picker shows for it.
    const auto hhnn = [this](const TDateTimePicker* p) {
        for (const StoredTime& t : storedTimes)
            if (t.picker == p && p->value() == t.shown)
                return stored::colonTime(t.text);
        return stored::timeText(p->value());
    };
    studyData.wakeupTime = hhnn(FraConfig1->dtpAwakeInit);
    studyData.wakeupFrec = hhnn(FraConfig1->dtpAwakeInterval);
    studyData.sleepTime = hhnn(FraConfig1->dtpAsleepInit);
    studyData.sleepFrec = hhnn(FraConfig1->dtpAsleepInterval);
    studyData.specialTimeInit = hhnn(FraConfig1->dtpEspecialInit);
    studyData.specialTimeEnd = hhnn(FraConfig1->dtpEspecialEnd);
    studyData.specialFrec = hhnn(FraConfig1->dtpSpecialInterval);
    // Checked by validateData: whole numbers of at most three digits.
    const auto limit = [](const TNumberBox* box) { return std::to_string(box->number().value_or(0)); };
    studyData.asleepPD = limit(FraConfig1->edPDAsleep);
    studyData.asleepPS = limit(FraConfig1->edPSAsleep);
    studyData.awakePD = limit(FraConfig1->edPDAwake);
    studyData.awakePS = limit(FraConfig1->edPSAwake);

    TDateTime recording = 0;
    if (parseRecordingText(lbRecordingDateTime->text(), recording))
        studyData.recordingDateTime = FormatDateTime("yyyymmddhhnnss", recording);
}

void TFormStudyData::readRecording()
{
    auto readings = std::make_unique<TRawFileSignal<signed char>>();
    if (sourceName == "kbn01") {
        const int index = selectedRecording(fAcqFiles->lvMAPAs);
        const std::vector<TMemoryCardMAPADevice::FileData>& files = fAcqFiles->getDevice()->files;
        if (index < 0 || index >= static_cast<int>(files.size()))
            throw Exception(qtr("No se pudo abrir el archivo").toStdString());
        const QString path = files[index].drive + files[index].fileName;
        const zuvo::ui::BusyCursor busy;
        TMemoryCardSource source;
        // The reader's own texts are Spanish or English and name no file: the user reads which card
        // file failed, in the interface language.
        try {
            source.readData(path);
            readings->loadFromSource(&source);
        } catch (const EConvertError& e) {
            Traza::getInstance()->logString(1, "Grabacion ilegible " + path.toStdString() + ": " + e.message());
            throw Exception(
                qtr("El archivo %1 no se puede leer: tiene una fecha u hora que no es válida.").arg(path).toStdString());
        } catch (const EFixedTextError&) {
            throw Exception(qtr("No se pudo abrir el archivo %1.").arg(path).toStdString());
        }
    }
    signal = readings.release();
}

bool TFormStudyData::FormClose()
{
    if (!validateData())
        return false;
    Traza::getInstance()->log(1, "Click en fStudyData.Aceptar");
    copyToRecords();
    if (newStudy)
        return zuvo::ui::runGuarded([this] { readRecording(); });
    return true;
}

void TFormStudyData::done(int result)
{
    if (result != QDialog::Accepted) {
        // Escape, "Cancelar" or the window's close would throw away what was typed: asked first.
        if (isVisible() && m_shown.differs() && !zuvo::ui::confirmDiscardChanges())
            return;
        Traza::getInstance()->log(1, "Click en fStudyData.Cancelar");
        TModalDialog::done(result);
        return;
    }
    bool close = false;
    zuvo::ui::runGuarded([&] { close = FormClose(); });
    if (!close) {
        setResult(0);
        return;
    }
    TModalDialog::done(result);
}

bool TFormStudyData::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a combo box that feeds a memo adds its text there instead of turning the page or
    // closing the dialog; in an empty one it is the dialog's, as in any other box.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const std::pair<QComboBox*, QPushButton*> feeds[] = {
                {cbIndication, btAddIndication}, {cbTreatment, btAddTreatment}, {cbComments, btAddComments}};
            for (const auto& [combo, add] : feeds)
                if (watched == combo && !combo->currentText().trimmed().isEmpty()) {
                    add->click();
                    return true;
                }
        }
    }
    if (event->type() == QEvent::KeyPress && (watched == edPatientWeight || watched == edPatientHeight)) {
        bool taken = false;
        zuvo::ui::runGuarded([&] {
            taken = edPatientHeightKeyPress(static_cast<QLineEdit*>(watched), static_cast<QKeyEvent*>(event));
        });
        if (taken)
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        zuvo::ui::runGuarded([&] {
            if (watched == edPatientWeight || watched == edPatientHeight)
                showBodyMass();
            else if (watched == memoIndication)
                memoIndicationExit();
            else if (watched == memoTreatment)
                memoTreatmentExit();
            else if (watched == memoComments)
                memoCommentsExit();
        });
    }
    return TModalDialog::eventFilter(watched, event);
}

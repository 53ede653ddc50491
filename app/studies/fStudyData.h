#pragma once

#include "app/common/DialogControls.h"
#include "app/studies/PatientControls.h"
#include "core/MAPADatabase.h"
#include "platform/core/DateTime.h"
#include "platform/ui/FormSnapshot.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ICardVolumeSource;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TDateTimePicker;
class TFormOpenStudy;
class TfraAcqFiles;
class TFraConfig;
class TMountChangeNotifier;
class TSignal;

// "Datos del estudio": the patient's data, the study's administrative data and its protocol. As the
// new-study wizard (newStudy true) it walks two pages and, on OK, reads the recording chosen on the
// card into a new signal; as the editor it shows both pages as tabs, filled from studyData. The caller
// reads patientData, studyData and (wizard) signal after the dialog closes with OK, and stores them.
class TFormStudyData : public TModalDialog {
    Q_OBJECT
public:
    // volumes: where the cards are looked for; the machine's removable drives when not given.
    TFormStudyData(QWidget* owner, bool newStudy, std::shared_ptr<ICardVolumeSource> volumes = {});
    ~TFormStudyData() override;

    // Handlers.
    void FormCreate();
    void FormShow() override;
    // The OK close: answers false (and the dialog stays open) when the data is refused or the card
    // cannot be read.
    bool FormClose();
    void btOKClick();
    void btPrevClick();
    void tsDemoEnter();
    void tsDataShow();
    void FormPaint();
    // A drive came or went.
    void WndProc();
    void fAcqFileslvMAPAsSelectItem();
    void btSetParamClick();
    void SBRecordEditClick();
    void DTPRecordDateChange();
    void dtBirthDateChange();
    // Leaving the weight or the height. Throws EConvertError for a text that is no number.
    void edPatientWeightExit();
    // The key filter of weight and height: answers whether the key was taken (dropped or replaced).
    bool edPatientHeightKeyPress(QLineEdit* edit, QKeyEvent* event);
    // tag: 0 to 5, the word list of the button (plans, doctors, referring doctors, indications,
    // medication, comments).
    void sbPlanClick(int tag);
    void btAddIndicationClick();
    void btAddTreatmentClick();
    void btAddCommentsClick();
    void memoIndicationExit();
    void memoTreatmentExit();
    void memoCommentsExit();
    void SpeedButton3Click();

    void fillAuxCombos();
    void arrangePages();
    bool validateData();
    void enableProtocolControls(bool enabled);
    // Years from birth to the date of DTPRecordDate; 0 when they cannot be worked out.
    int computeAge(TDateTime birth);
    // Copies the patient of the study with that id (a patient shares its study's id), with the age its
    // birth date gives; nothing when either is missing, and the copy stops silently at the first field it
    // cannot take.
    void copyKnownPatient(int studyId);

    // A stored birth date (TBirthDatePicker::readStored); 1 January 1900 when the text is empty or no
    // date.
    static TDateTime parseBirthDate(const std::string& text);
    // The stored birth date into the picker, and its age; a text that is no date is kept (TBirthDatePicker).
    void showBirthDate(const std::string& text);
    // The age of the birth date on the recording's date, however the date reached its box (typed, looked
    // up, stored). A kept text gives none (the stored age stays) and, when there is one, says under the
    // date box that it cannot be read for certain.
    void showAge();
    // A kept text the user has not replaced by picking a date.
    bool birthDateKept() const;
    // "HH:nn" with any separator; fields that do not read count as 0, an impossible time is midnight.
    static TDateTime parseTime(const std::string& text);
    // Keeps the first n carriage returns of a text with "\r\n" line breaks; each later one and the
    // character after it become one blank. The last character is never examined.
    static QString limitLineBreaks(QString text, int n);
    // What a typed key becomes in the weight and height edits, given the edit's text: the key itself, the
    // decimal separator for "." or ",", or a null character when the key is dropped.
    static QChar filterDecimalKey(QChar key, const QString& text);

    TMountChangeNotifier* mountNotifier() { return m_mounts; }

    // "acquisition/sourceName" as read at creation: "kbn01" is the memory-card recorder.
    std::string sourceName;
    bool newStudy;
    // Where the known-patient button picks a study; none when null. Not owned.
    TFormOpenStudy* openStudy = nullptr;
    // The readings of the chosen recording, made when the wizard closes with OK; the caller takes it over.
    TSignal* signal = nullptr;
    TMAPADatabase::PatientData patientData;
    TMAPADatabase::StudyData studyData;

    QTabWidget* PageControl1;
    QWidget* tsDemo;
    QGroupBox* Panel1;
    QLineEdit* edSurname;
    QLineEdit* edName;
    QToolButton* SpeedButton3;
    TBirthDatePicker* dtBirthDate;
    // Under the birth date: why a date typed there was refused.
    QLabel* lbBirthDateMessage;
    QLineEdit* edPatientAge;
    QComboBox* cbGender;
    QLineEdit* edPatientWeight;
    QLineEdit* edPatientHeight;
    QLineEdit* edIMC;
    // Under weight and height: what is no number there.
    QLabel* lbFigureMessage;
    QLineEdit* edPersonID;
    QLineEdit* edHospitalID;
    QLineEdit* edSocialSecurity;
    QLineEdit* edPhoneNumber;
    QLineEdit* edAddress;
    QLineEdit* edState;
    QLineEdit* edCity;

    QGroupBox* pnStudy;
    QLabel* lbRecordingDateTime;
    QToolButton* SBRecordEdit;
    TDateTimePicker* DTPRecordDate;
    TDateTimePicker* DTPRecordTime;
    // Under the recording's date and time: why what was typed there was refused.
    QLabel* lbRecordingMessage;
    QLabel* lbInstitutionName;
    QComboBox* cbInstitutionName;
    QToolButton* sbPlan;
    QLabel* lbDoctorName;
    QComboBox* cbDoctorName;
    QToolButton* SpeedButton1;
    QLabel* lbReferringDoctorName;
    QComboBox* cbReferringDoctorName;
    QToolButton* SpeedButton2;
    QLabel* lbIndication;
    QComboBox* cbIndication;
    QPushButton* btAddIndication;
    QToolButton* SpeedButton4;
    QPlainTextEdit* memoIndication;
    QLabel* lbTreatment;
    QComboBox* cbTreatment;
    QPushButton* btAddTreatment;
    QToolButton* SpeedButton5;
    QPlainTextEdit* memoTreatment;
    QLabel* lbComments;
    QComboBox* cbComments;
    QPushButton* btAddComments;
    QToolButton* SpeedButton6;
    QPlainTextEdit* memoComments;

    QWidget* tsData;
    TfraAcqFiles* fAcqFiles;
    QPushButton* btSetParam;
    TFraConfig* FraConfig1;

    QPushButton* btPrev;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The word list, combo box and label of a "..." button.
    struct WordList {
        QToolButton* button;
        QComboBox* combo;
        QLabel* label;
        QStringList* (AuxTables::*list)();
    };
    const WordList& wordList(int tag) const;
    void setOKButton(const QString& caption, bool closes);
    void showDemoPage();
    void showRecordingDateTime(TDateTime value);
    void setRecordingPickers(TDateTime value);
    void addMemoLine(QComboBox* combo, QPlainTextEdit* memo);
    void limitMemo(QPlainTextEdit* memo);
    void leaveMemo(QPlainTextEdit* memo);
    void copyToRecords();
    // The body-mass figure from weight and height, or, when either is no number, the rule under them.
    void showBodyMass();
    // Whether weight and height are numbers or empty, or as they were shown; when not, tells so under
    // them and gives the first one the focus.
    bool validateFigures();
    void readRecording();
    void makeControls(std::shared_ptr<ICardVolumeSource> volumes);


    TMountChangeNotifier* m_mounts = nullptr;
    // What the controls held when the dialog showed: closing without OK asks when they changed.
    zuvo::ui::FormSnapshot m_shown;
    QMetaObject::Connection m_focusWatch;
    WordList m_wordLists[6];
    // Whether btOK now closes the dialog with OK ("&Siguiente" closes nothing).
    bool m_okCloses = false;
    // Weight and height as they were shown: a stored text that is no number goes back as it was.
    QString m_shownFigures[2];
    // The editor's protocol times as stored and as their pickers first showed them.
    struct StoredTime {
        const TDateTimePicker* picker;
        std::string text;
        TDateTime shown;
    };
    std::vector<StoredTime> storedTimes;
};

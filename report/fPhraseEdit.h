#pragma once

#include "platform/ui/MadeWhenShownDialog.h"

#include <QByteArray>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TFrameRichEdit;

// "Frase predefinida": the title and rich text of one stock phrase. One instance lives from start-up
// to the end of the program. Its texts stay Spanish; the messages it shows are translated.
class TFormPhraseEdit : public MadeWhenShownDialog<QDialog> {
    Q_OBJECT
public:
    explicit TFormPhraseEdit(QWidget* owner = nullptr);
    // Its controls are made at the first show, or by makeControlsNow for a caller that fills them
    // before.
    TFormPhraseEdit(QWidget* owner, MadeWhenShown);

    // The phrase's RTF, loaded into the editor each time the dialog shows.
    void setPhraseStream(const QByteArray& rtf);
    const QByteArray& phraseStream() const { return m_phraseStream; }

    void FormShow();
    // The check of a close with OK: false (and a message) without a title or without text.
    bool FormClose();

    QLabel* lbTitle = nullptr;
    QLineEdit* edPhraseTitle = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    TFrameRichEdit* frmEdit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeControls();
    void makeControlsWhenShown() override { makeControls(); }

    QByteArray m_phraseStream;
};

// The program's phrase dialog, made at start-up.
extern TFormPhraseEdit* FormPhraseEdit;

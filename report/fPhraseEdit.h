#pragma once

#include "platform/ui/FormSnapshot.h"

#include <QByteArray>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TFrameRichEdit;

// "Frase predefinida": the title and rich text of one stock phrase. The conclusions view keeps one
// from its first phrase edit. Its texts stay Spanish; the messages it shows are translated.
class TFormPhraseEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFormPhraseEdit(QWidget* owner = nullptr);

    // The phrase's RTF, loaded into the editor each time the dialog shows.
    void setPhraseStream(const QByteArray& rtf);
    const QByteArray& phraseStream() const { return m_phraseStream; }

    void FormShow();
    // The check of a close with OK: false (and a message) without a title or without text.
    bool FormClose();

    // Cancel, Escape: asks first when the title or the phrase was changed.
    void reject() override;

    QLabel* lbTitle = nullptr;
    QLineEdit* edPhraseTitle = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    TFrameRichEdit* frmEdit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeControls();

    QByteArray m_phraseStream;
    // The title and the phrase as the dialog showed them.
    zuvo::ui::FormSnapshot m_shown;
};

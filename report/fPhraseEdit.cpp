/*
 * Builds the modal dialog that edits one stock phrase's title and rich text, and checks them when
 * it closes. setPhraseStream only stores the phrase's RTF; the editor gets it each time the dialog
 * shows, and right after that a snapshot of the title and the text is taken. reject compares
 * against that snapshot and asks before throwing edits away. OK goes through FormClose, which
 * refuses an empty title or an empty text, so accept runs only when both are filled in.
 */
#include "report/fPhraseEdit.h"

#include "platform/core/I18n.h"
#include "platform/rtf/RtfReader.h"
#include "platform/ui/DialogFocus.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"
#include "report/frRichEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

TFormPhraseEdit::TFormPhraseEdit(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    zuvo::ui::nameAndTitle(this, "FormPhraseEdit", QStringLiteral("Frase predefinida"));
    setModal(true);
    makeControls();
    // Kept by the conclusions view between uses: each phrase starts on the title.
    zuvo::ui::openOnFirstBox(this);
}

void TFormPhraseEdit::makeControls()
{
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);
    resize(657, 303);

    lbTitle = new QLabel(QStringLiteral("Título"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    edPhraseTitle = new QLineEdit(this);
    edPhraseTitle->setObjectName(QStringLiteral("edPhraseTitle"));
    // With the buddy set, the label's shortcut, if its translated caption has one, moves the focus
    // to the title box.
    lbTitle->setBuddy(edPhraseTitle);
    frmEdit = new TFrameRichEdit(this);
    frmEdit->setObjectName(QStringLiteral("frmEdit"));
    btOk = new QPushButton(QStringLiteral("Aceptar"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    // As the default button, OK is the one Enter presses when the focused control does not take
    // the key itself.
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(lbTitle, 0, 0);
    layout->addWidget(edPhraseTitle, 0, 1);
    layout->addWidget(frmEdit, 1, 0, 1, 2);
    layout->addLayout(buttons, 2, 0, 1, 2);
    // Only the editor's row stretches, so extra height goes to the phrase text and not to the
    // title or the buttons.
    layout->setRowStretch(1, 1);

    frmEdit->setSaveButtonVisible(false);
    zuvo::ui::translateComponent(this);
    // This comes after translateComponent, so the word translated here is the one that stays on
    // the editor's panel.
    frmEdit->pnTitle->setText(qtr("Frase"));
    frmEdit->richEditText->clear();

    connect(btOk, &QPushButton::clicked, this, [this] {
        // runGuarded catches what the check throws, so it does not escape the slot. The dialog
        // stays open unless FormClose answers true.
        zuvo::ui::runGuarded([this] {
            if (FormClose())
                accept();
        });
    });
    // Cancel (and Escape, which QDialog maps to reject) checks nothing but asks before a typed title
    // or phrase is thrown away.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormPhraseEdit::setPhraseStream(const QByteArray& rtf)
{
    // Only stored here. The editor is filled from it at the next show, so setting it while the
    // dialog is visible changes nothing on screen.
    m_phraseStream = rtf;
}

void TFormPhraseEdit::showEvent(QShowEvent* event)
{
    // The base show runs first, then the editor is filled; an error from filling it is caught by
    // runGuarded and the dialog stays shown.
    QDialog::showEvent(event);
    zuvo::ui::runGuarded([this] { FormShow(); });
}

void TFormPhraseEdit::FormShow()
{
    // Filled at every show, so a dialog that is reused for another phrase shows that phrase and
    // not the previous one.
    readRtf(m_phraseStream, *frmEdit->richEditText->document());
    // Taken after loading, so the loaded title and text count as unchanged and closing right away
    // asks nothing.
    m_shown.take({edPhraseTitle, frmEdit->richEditText});
}

void TFormPhraseEdit::reject()
{
    // A reject on a hidden dialog, or on one with nothing changed, closes at once. When the user
    // refuses the discard, the dialog stays open.
    if (isVisible() && m_shown.differs() && !zuvo::ui::confirmDiscardChanges())
        return;
    QDialog::reject();
}

bool TFormPhraseEdit::FormClose()
{
    if (edPhraseTitle->text().isEmpty()) {
        zuvo::ui::showInformation(qtr("Debe ingresar un título a la frase."));
        return false;
    }
    // The plain text is what is checked. Formatting alone counts as empty, while a text of only
    // spaces is not empty and passes.
    if (frmEdit->richEditText->toPlainText().isEmpty()) {
        zuvo::ui::showInformation(qtr("Debe ingresar un texto a la frase."));
        return false;
    }
    return true;
}

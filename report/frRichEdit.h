#pragma once

#include "platform/core/Color.h"
#include "platform/ui/ActionUpdates.h"

#include <QFont>
#include <QFrame>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTextCharFormat;
class QTextEdit;
class QToolBar;
class QToolButton;
class QWidget;

// A rich-text editor with its formatting toolbar, used for the conclusions, the phrase preview and in
// the phrase dialog. It knows nothing of studies: its owners store the text, and replace the save
// command with their own.
class TFrameRichEdit : public QFrame {
    Q_OBJECT
public:
    // Paragraph alignments as the action Tags number them.
    enum Alignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

    explicit TFrameRichEdit(QWidget* owner = nullptr);

    // Trace line, then not modified.
    void ActionSaveExecute();

    // Toolbar from the selection; the font and size handlers do not write back meanwhile.
    void richEditTextSelectionChange();
    void cbFontNameChange();
    // Throws EConvertError for a size that is not a whole number; nothing changes then.
    void edFontSizeChange();
    void ActionBoldExecute();
    void ActionItalicExecute();
    void ActionUnderlineExecute();
    // tag: one of Alignment.
    void alignExecute(int tag);
    void ActionBulletsExecute();
    void ActionColorExecute();

    // The colour dialog's current colour (0x00BBGGRR): kept from one use to the next.
    TColor colorDialogColor() const { return m_colorDialogColor; }
    void setColorDialogColor(TColor color) { m_colorDialogColor = color; }

    // The caret paragraph's alignment (one of Alignment) and the selection's font, as the update
    // handlers read them.
    int paragraphAlignment() const;
    QFont selectionFont() const;

    // Shows or hides the save button (the phrase dialog has no save of its own).
    void setSaveButtonVisible(bool visible);

    QLabel* pnTitle = nullptr;
    QToolBar* tbPhrase = nullptr;
    QToolButton* ToolButton1 = nullptr; // the save button
    QComboBox* cbFontName = nullptr;
    QLineEdit* edFontSize = nullptr;
    QWidget* udSizeFont = nullptr;
    QTextEdit* richEditText = nullptr;

    QAction* ActionBold = nullptr;
    QAction* ActionItalic = nullptr;
    QAction* ActionUnderline = nullptr;
    QAction* ActionCopy = nullptr;
    QAction* ActionCut = nullptr;
    QAction* ActionPaste = nullptr;
    QAction* ActionUndo = nullptr;
    QAction* ActionSave = nullptr;
    QAction* ActionLeftAlign = nullptr;
    QAction* ActionCenterAlign = nullptr;
    QAction* ActionRightAlign = nullptr;
    QAction* ActionBullets = nullptr;
    QAction* ActionColor = nullptr;
    std::unique_ptr<zuvo::ui::ActionList> acEdit;

    // The buttons of the style, alignment and bullet actions, whose pressed state the owners read.
    QToolButton* tbPhraseBold = nullptr;
    QToolButton* tbPhraseItalic = nullptr;
    QToolButton* tbPhraseUnderline = nullptr;
    QToolButton* ToolButton31 = nullptr;
    QToolButton* ToolButton32 = nullptr;
    QToolButton* ToolButton33 = nullptr;
    QToolButton* btBullets = nullptr;

    bool updatingToolbar = false;

private:
    QAction* makeAction(const char* name, const QString& caption, const QString& hint, const QString& glyph);
    QToolButton* addButton(QAction* action, const char* name);
    void stepSize(int delta);

    TColor m_colorDialogColor = 0;
    QAction* m_saveButtonItem = nullptr; // the toolbar's place of ToolButton1
};

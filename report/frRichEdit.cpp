/*
 * Runs a rich-text editor under a toolbar of formatting, clipboard, undo and save buttons. Each
 * button drives a QAction whose enabled and checked state comes from a lambda kept in the
 * ActionList acEdit. That list is refreshed whenever the cursor, selection, character format,
 * modified flag or undo state changes. When the cursor moves, the toolbar's font box and size
 * field are rewritten from the font at the cursor, with updatingToolbar set so that the rewrite
 * does not flow back into the text. When the user edits those boxes, the change is merged into the
 * editor's current character format.
 */
#include "report/frRichEdit.h"

#include "core/Traza.h"
#include "platform/core/Text.h"
#include "platform/draw/Color.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/RichTextBox.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the title bar, then the actions, then the buttons that take them as default actions, then
// the editor. Only after that does it connect the signals, so filling the font list and picking
// its first index never touches the text.
TFrameRichEdit::TFrameRichEdit(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameRichEdit"));

    auto* Panel6 = new QWidget(this);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->setFixedHeight(25);
    pnTitle = new QLabel(QStringLiteral("Frases"), Panel6);
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    // 69 pixels, or as wide as the title of the language needs.
    pnTitle->setMinimumWidth(69);
    pnTitle->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    tbPhrase = new QToolBar(Panel6);
    tbPhrase->setObjectName(QStringLiteral("tbPhrase"));
    tbPhrase->setIconSize(QSize(16, 16));
    tbPhrase->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* barLayout = new QHBoxLayout(Panel6);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    barLayout->addWidget(pnTitle);
    barLayout->addWidget(tbPhrase, 1);

    // The glyphs stand in for the toolbar images where the desktop theme has none.
    ActionBold = makeAction("ActionBold", QStringLiteral("Negrita"), QStringLiteral("Negrita"), QStringLiteral("N"));
    ActionItalic = makeAction("ActionItalic", QStringLiteral("Itálica"), QStringLiteral("Itálica"), QStringLiteral("K"));
    ActionUnderline =
        makeAction("ActionUnderline", QStringLiteral("Subrayado"), QStringLiteral("Subrayado"), QStringLiteral("S"));
    ActionCopy = makeAction("ActionCopy", QStringLiteral("Copiar"), QStringLiteral("Copiar"), QStringLiteral("Cp"));
    ActionCut = makeAction("ActionCut", QStringLiteral("Cortar"), QStringLiteral("Cortar"), QStringLiteral("Ct"));
    ActionPaste = makeAction("ActionPaste", QStringLiteral("Pegar"), QStringLiteral("Pegar"), QStringLiteral("Pg"));
    ActionUndo = makeAction("ActionUndo", QStringLiteral("Deshacer"), QStringLiteral("Deshacer"), QStringLiteral("Dh"));
    ActionSave = makeAction("ActionSave", QStringLiteral("Guardar"), QStringLiteral("Guardar"), QStringLiteral("G"));
    ActionLeftAlign = makeAction("ActionLeftAlign", QStringLiteral("ActionLeftAlign"),
                                 QStringLiteral("Alinear a izquierda"), QStringLiteral("Iz"));
    ActionCenterAlign =
        makeAction("ActionCenterAlign", QStringLiteral("ActionCenterAlign"), QStringLiteral("Centrar"), QStringLiteral("Ce"));
    ActionRightAlign = makeAction("ActionRightAlign", QStringLiteral("ActionRightAlign"),
                                  QStringLiteral("Alinear a derecha"), QStringLiteral("De"));
    ActionBullets =
        makeAction("ActionBullets", QStringLiteral("ActionBullets"), QStringLiteral("Tópicos"), QStringLiteral("•"));
    ActionColor = makeAction("ActionColor", QStringLiteral("Paleta de colores"), QStringLiteral("Color de fuente"),
                             QStringLiteral("A"));
    // The alignment tags travel in the action data, so one handler and one check serve all three
    // buttons, and paragraphAlignment returns the same tags for comparison.
    ActionLeftAlign->setData(int(taLeftJustify));
    ActionRightAlign->setData(int(taRightJustify));
    ActionCenterAlign->setData(int(taCenter));
    for (QAction* a : {ActionLeftAlign, ActionCenterAlign, ActionRightAlign})
        a->setProperty("category", QStringLiteral("Align"));
    // The common editors' keys, within the frame only. Italic has none: Ctrl+I prints the report.
    zuvo::ui::setFrameShortcut(this, ActionBold, QKeySequence::Bold);
    zuvo::ui::setFrameShortcut(this, ActionUnderline, QKeySequence::Underline);

    // An icon is set only where the theme has one; otherwise the icon text given to makeAction
    // (the glyph) is what the button shows.
    const auto icon = [](QAction* a, const char* theme) {
        if (QIcon::hasThemeIcon(QLatin1String(theme)))
            a->setIcon(QIcon::fromTheme(QLatin1String(theme)));
    };
    icon(ActionSave, "document-save");
    icon(ActionCopy, "edit-copy");
    icon(ActionCut, "edit-cut");
    icon(ActionPaste, "edit-paste");
    icon(ActionUndo, "edit-undo");
    icon(ActionBold, "format-text-bold");
    icon(ActionItalic, "format-text-italic");
    icon(ActionUnderline, "format-text-underline");
    icon(ActionLeftAlign, "format-justify-left");
    icon(ActionCenterAlign, "format-justify-center");
    icon(ActionRightAlign, "format-justify-right");

    ToolButton1 = new QToolButton(tbPhrase);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setDefaultAction(ActionSave);
    ToolButton1->setFocusPolicy(Qt::NoFocus);
    // The toolbar hands back an action for the embedded button, and setSaveButtonVisible hides or
    // shows the button through that action.
    m_saveButtonItem = tbPhrase->addWidget(ToolButton1);
    tbPhrase->addSeparator();
    addButton(ActionCopy, "ToolButton9");
    addButton(ActionCut, "ToolButton10");
    addButton(ActionPaste, "ToolButton11");
    addButton(ActionUndo, "ToolButton16");
    tbPhrase->addSeparator();

    cbFontName = new QComboBox(tbPhrase);
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    cbFontName->setFixedWidth(173);
    cbFontName->setMaxVisibleItems(10);
    // The toolbar is for the mouse and the shortcuts: Tab goes from the boxes around the frame
    // straight to the text, as in common editors. A click still lets the font and size be typed.
    cbFontName->setFocusPolicy(Qt::ClickFocus);
    zuvo::ui::setHint(cbFontName, QStringLiteral("Font Name|Select font name"));
    tbPhrase->addWidget(cbFontName);
    tbPhrase->addSeparator();

    // Starts at 8 to match the 8-point default font set on the document below.
    edFontSize = new QLineEdit(QStringLiteral("8"), tbPhrase);
    edFontSize->setObjectName(QStringLiteral("edFontSize"));
    edFontSize->setFixedWidth(32);
    edFontSize->setFocusPolicy(Qt::ClickFocus);
    zuvo::ui::setHint(edFontSize, QStringLiteral("Font Size|Select font size"));
    tbPhrase->addWidget(edFontSize);
    // The up-down control beside the size field: steps the number in the field.
    udSizeFont = new QWidget(tbPhrase);
    udSizeFont->setObjectName(QStringLiteral("udSizeFont"));
    auto* upDown = new QVBoxLayout(udSizeFont);
    upDown->setContentsMargins(0, 0, 0, 0);
    upDown->setSpacing(0);
    // One arrow steps up (+1) and one steps down (-1). Auto-repeat keeps stepping while the arrow
    // is held. Each step rewrites the size field, and the field's textChanged applies the new size
    // to the text.
    for (const int delta : {1, -1}) {
        auto* arrow = new QToolButton(udSizeFont);
        arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setFixedSize(14, 11);
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        upDown->addWidget(arrow);
        connect(arrow, &QToolButton::clicked, this, [this, delta] { stepSize(delta); });
    }
    tbPhrase->addWidget(udSizeFont);
    tbPhrase->addSeparator();

    tbPhraseBold = addButton(ActionBold, "tbPhraseBold");
    tbPhraseItalic = addButton(ActionItalic, "tbPhraseItalic");
    tbPhraseUnderline = addButton(ActionUnderline, "tbPhraseUnderline");
    tbPhrase->addSeparator();
    ToolButton31 = addButton(ActionLeftAlign, "ToolButton31");
    ToolButton32 = addButton(ActionCenterAlign, "ToolButton32");
    ToolButton33 = addButton(ActionRightAlign, "ToolButton33");
    tbPhrase->addSeparator();
    btBullets = addButton(ActionBullets, "btBullets");
    addButton(ActionColor, "ToolButton2");

    richEditText = new zuvo::ui::RichTextBox(this);
    richEditText->setObjectName(QStringLiteral("richEditText"));
    richEditText->setAcceptRichText(true);
    // Whatever a character format leaves unset is resolved against this default font in
    // selectionFont, so the toolbar reads "Tahoma 8" over plain text.
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    richEditText->document()->setDefaultFont(tahoma);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel6);
    layout->addWidget(richEditText, 1);

    const QStringList families = QFontDatabase::families();
    cbFontName->addItems(families);
    // If Times New Roman is not installed, indexOf gives -1 and the box shows no font;
    // cbFontNameChange ignores a negative index.
    cbFontName->setCurrentIndex(families.indexOf(QStringLiteral("Times New Roman")));

    acEdit = std::make_unique<zuvo::ui::ActionList>();
    acEdit->setObjectName(QStringLiteral("acEdit"));
    // Turns a QFont getter such as bold into a check-state lambda, so Bold, Italic and Underline
    // look pressed exactly when the font at the cursor has that style.
    const auto styleChecked = [this](bool (QFont::*style)() const) {
        return [this, style] { return (selectionFont().*style)(); };
    };
    const auto always = [] { return true; };
    acEdit->enabledAndCheckedWhile(ActionBold, always, styleChecked(&QFont::bold));
    acEdit->enabledAndCheckedWhile(ActionItalic, always, styleChecked(&QFont::italic));
    acEdit->enabledAndCheckedWhile(ActionUnderline, always, styleChecked(&QFont::underline));
    // Copy and Cut are enabled only while text is selected.
    acEdit->enabledWhile(ActionCopy, [this] { return richEditText->textCursor().hasSelection(); });
    acEdit->enabledWhile(ActionCut, [this] { return richEditText->textCursor().hasSelection(); });
    acEdit->enabledWhile(ActionPaste, [this] {
        return richEditText->isEnabled() && !richEditText->isReadOnly() && zuvo::ui::clipboardHoldsText();
    });
    acEdit->enabledWhile(ActionUndo, [this] { return richEditText->document()->isUndoAvailable(); });
    // Save is enabled only while the document is modified; ActionSaveExecute clears that flag,
    // which disables Save again.
    acEdit->enabledWhile(ActionSave, [this] { return richEditText->document()->isModified(); });
    for (QAction* a : {ActionLeftAlign, ActionCenterAlign, ActionRightAlign})
        acEdit->enabledAndCheckedWhile(a, always, [this, a] { return paragraphAlignment() == a->data().toInt(); });
    acEdit->enabledAndCheckedWhile(ActionBullets, always,
                                   [this] { return richEditText->textCursor().currentList() != nullptr; });
    acEdit->enabledWhile(ActionColor, always);

    acEdit->onExecute(ActionBold, [this] { ActionBoldExecute(); });
    acEdit->onExecute(ActionItalic, [this] { ActionItalicExecute(); });
    acEdit->onExecute(ActionUnderline, [this] { ActionUnderlineExecute(); });
    acEdit->onExecute(ActionCopy, [this] { richEditText->copy(); });
    acEdit->onExecute(ActionCut, [this] { richEditText->cut(); });
    acEdit->onExecute(ActionPaste, [this] { richEditText->paste(); });
    acEdit->onExecute(ActionUndo, [this] { richEditText->undo(); });
    acEdit->onExecute(ActionSave, [this] { ActionSaveExecute(); });
    for (QAction* a : {ActionLeftAlign, ActionCenterAlign, ActionRightAlign})
        acEdit->onExecute(a, [this, a] { alignExecute(a->data().toInt()); });
    acEdit->onExecute(ActionBullets, [this] { ActionBulletsExecute(); });
    acEdit->onExecute(ActionColor, [this] { ActionColorExecute(); });

    connect(cbFontName, &QComboBox::currentIndexChanged, this, [this] { zuvo::ui::runGuarded([this] { cbFontNameChange(); }); });
    connect(edFontSize, &QLineEdit::textChanged, this, [this] { zuvo::ui::runGuarded([this] { edFontSizeChange(); }); });
    connect(richEditText, &QTextEdit::cursorPositionChanged, this, [this] { richEditTextSelectionChange(); });
    connect(richEditText, &QTextEdit::selectionChanged, this, [this] { richEditTextSelectionChange(); });
    connect(richEditText, &QTextEdit::currentCharFormatChanged, this, [this] { richEditTextSelectionChange(); });
    // These two changes do not move the cursor, so the action states are refreshed from the
    // document's own signals instead.
    connect(richEditText->document(), &QTextDocument::modificationChanged, acEdit.get(), &zuvo::ui::ActionList::update);
    connect(richEditText->document(), &QTextDocument::undoAvailable, acEdit.get(), &zuvo::ui::ActionList::update);

    // The document starts unmodified, so Save starts disabled; the update then sets every action's
    // first state.
    richEditText->document()->setModified(false);
    acEdit->update();
}

// The caption is the action's text and the hint is set through setHint. The glyph becomes the icon
// text, which the icon-only buttons show when no theme icon was found.
QAction* TFrameRichEdit::makeAction(const char* name, const QString& caption, const QString& hint, const QString& glyph)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setIconText(glyph);
    zuvo::ui::setHint(action, hint);
    return action;
}

// Each button is kept out of the focus chain, so Tab never stops on the toolbar.
QToolButton* TFrameRichEdit::addButton(QAction* action, const char* name)
{
    auto* button = new QToolButton(tbPhrase);
    button->setObjectName(QLatin1String(name));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFocusPolicy(Qt::NoFocus);
    tbPhrase->addWidget(button);
    return button;
}

// Only valid after construction, which stores the toolbar action wrapping the save button.
void TFrameRichEdit::setSaveButtonVisible(bool visible)
{
    m_saveButtonItem->setVisible(visible);
}

// The same font feeds both the toolbar refresh and the style toggles, so a toggle always flips
// what the toolbar currently shows.
QFont TFrameRichEdit::selectionFont() const
{
    // What the format leaves unset comes from the document's font, as the editor shows it.
    return richEditText->currentCharFormat().font().resolve(richEditText->document()->defaultFont());
}

// Maps the editor's alignment flags to the tags. Center is tested first, then right; anything
// else, justified text included, counts as left. For example, AlignRight|AlignAbsolute gives
// taRightJustify.
int TFrameRichEdit::paragraphAlignment() const
{
    const Qt::Alignment a = richEditText->alignment();
    if (a & Qt::AlignHCenter)
        return taCenter;
    if (a & Qt::AlignRight)
        return taRightJustify;
    return taLeftJustify;
}

// Logs at level 1 and clears the modified flag. The text stays in the editor; clearing the flag is
// what disables Save until the next edit.
void TFrameRichEdit::ActionSaveExecute()
{
    Traza::getInstance()->logString(1, "Se modifican las conclusiones del estudio");
    richEditText->document()->setModified(false);
}

// Rewriting the size field and the font box fires their change signals, and updatingToolbar makes
// those handlers return without merging anything. For example, when the cursor lands in 10.5-point
// Arial text, the field becomes "11" via qRound and Arial is selected. A family absent from the
// list gives index -1 and a blank box.
void TFrameRichEdit::richEditTextSelectionChange()
{
    updatingToolbar = true;
    const QFont font = selectionFont();
    edFontSize->setText(QString::number(qRound(font.pointSizeF())));
    cbFontName->setCurrentIndex(cbFontName->findText(font.family(), Qt::MatchFixedString | Qt::MatchCaseSensitive));
    updatingToolbar = false;
    acEdit->update();
}

// Merges only the family, so size, weight and colour of the selection stay as they are.
void TFrameRichEdit::cbFontNameChange()
{
    if (updatingToolbar || cbFontName->currentIndex() < 0)
        return;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{cbFontName->currentText()});
    richEditText->mergeCurrentCharFormat(format);
}

// A size typed in the field or set by the arrows becomes the point size of the current character
// format; only the size is merged.
void TFrameRichEdit::edFontSizeChange()
{
    if (updatingToolbar)
        return;
    const int size = StrToInt(edFontSize->text());
    // Sizes the editor cannot show are left alone rather than turned into a broken format.
    if (size <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    richEditText->mergeCurrentCharFormat(format);
}

// Text that does not parse counts as 8, and the result is clamped to 1..1638. For example, "12"
// stepped up gives "13", "abc" stepped down gives "7", and "1638" stepped up stays "1638". A
// clamped value equal to the field's text emits no change.
void TFrameRichEdit::stepSize(int delta)
{
    int size = 8;
    if (!TryStrToInt(edFontSize->text(), size))
        size = 8;
    edFontSize->setText(QString::number(qBound(1, size + delta, 1638)));
}

// Toggles from the font the toolbar shows: any weight QFont reports as bold becomes Normal, and
// every other weight becomes Bold.
void TFrameRichEdit::ActionBoldExecute()
{
    QTextCharFormat format;
    format.setFontWeight(selectionFont().bold() ? QFont::Normal : QFont::Bold);
    richEditText->mergeCurrentCharFormat(format);
}

// Italic and underline are toggled against the resolved selection font in the same way, so an
// unset property counts as the document default.
void TFrameRichEdit::ActionItalicExecute()
{
    QTextCharFormat format;
    format.setFontItalic(!selectionFont().italic());
    richEditText->mergeCurrentCharFormat(format);
}

void TFrameRichEdit::ActionUnderlineExecute()
{
    QTextCharFormat format;
    format.setFontUnderline(!selectionFont().underline());
    richEditText->mergeCurrentCharFormat(format);
}

// AlignAbsolute keeps left and right fixed even in right-to-left paragraphs. Center needs no such
// flag, and any tag other than right or center aligns left.
void TFrameRichEdit::alignExecute(int tag)
{
    switch (tag) {
    case taRightJustify: richEditText->setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case taCenter: richEditText->setAlignment(Qt::AlignHCenter); break;
    default: richEditText->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    }
}

// When the button shows checked, the cursor's paragraph becomes a disc list unless it already is
// in one. Otherwise every block from the selection start to its end leaves its list. The edit
// block makes either change a single undo step.
void TFrameRichEdit::ActionBulletsExecute()
{
    QTextCursor cursor = richEditText->textCursor();
    cursor.beginEditBlock();
    if (btBullets->isChecked()) {
        if (!cursor.currentList())
            cursor.createList(QTextListFormat::ListDisc);
    } else {
        QTextDocument* document = richEditText->document();
        QTextBlock block = document->findBlock(cursor.selectionStart());
        const QTextBlock last = document->findBlock(cursor.selectionEnd());
        // The walk stops at the selection's last block or at an invalid block. Each block removed
        // from its list gets indent 0, so its text returns to the margin.
        for (;; block = block.next()) {
            if (QTextList* list = block.textList()) {
                list->remove(block);
                QTextBlockFormat format = block.blockFormat();
                format.setIndent(0);
                QTextCursor(block).setBlockFormat(format);
            }
            if (block == last || !block.isValid())
                break;
        }
    }
    cursor.endEditBlock();
}

// The dialog opens on the explicit text colour, or on the palette's text colour when the format
// sets none. m_colorDialogColor holds that colour, and is updated to the chosen one on acceptance.
// A cancelled dialog leaves the text unchanged.
void TFrameRichEdit::ActionColorExecute()
{
    const QTextCharFormat current = richEditText->currentCharFormat();
    const QColor shown = current.hasProperty(QTextFormat::ForegroundBrush)
                             ? current.foreground().color()
                             : richEditText->palette().color(QPalette::Text);
    m_colorDialogColor = fromQColor(shown);
    const std::optional<QColor> chosen = zuvo::ui::choosers().chooseColour(this, shown);
    if (!chosen)
        return;
    m_colorDialogColor = fromQColor(*chosen);
    QTextCharFormat format;
    format.setForeground(*chosen);
    richEditText->mergeCurrentCharFormat(format);
}

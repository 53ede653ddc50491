/*
 * Builds the conclusions view. A phrase tree sits on the left, and on the right a splitter holds
 * the study's conclusions editor above a disabled preview of the selected phrase. The tree is read
 * at construction from a phrase file for the application's language. A good read refreshes the
 * backup copy; when the read fails, the backup is restored, and failing that a new empty file is
 * written. Focus moves within the window drive FrameEnter, which restores the editor's saved
 * format and reloads the conclusions, and FrameExit, which offers to save edits and stores the
 * format. Phrases reach the conclusions by double-click or by a drag from the tree, through the
 * preview's RTF. The tree commands are enabled and run through the ActionList, and phrase edits go
 * through one TFormPhraseEdit that is kept while the view lives.
 */
#include "report/frConclusionView.h"

#include "core/ConfigStore.h"
#include "core/DamagedFile.h"
#include "core/MAPADatabase.h"
#include "core/MAPAStudy.h"
#include "core/Traza.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/core/SaveFile.h"
#include "platform/core/Text.h"
#include "platform/draw/Color.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSettings.h"
#include "report/PhraseTreeFile.h"
#include "report/fPhraseEdit.h"
#include "report/frRichEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The section where FrameExit writes the editor's font, size, colour, styles and alignment, and
// where restoreEditorSettings reads them back.
const QString SettingsSection = QStringLiteral("FormConclusionEdit");
// The module number passed with every trace this file writes.
constexpr int GuiModule = 1;

void trace(const char* text)
{
    Traza::getInstance()->logString(GuiModule, text);
}

int levelOf(const QTreeWidgetItem* node)
{
    // Counts the ancestors: 0 for a group at the top of the tree, 1 for a phrase inside a group.
    int level = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++level;
    return level;
}

// Where the phrase files live: the database's data folder.
QString dataFolder()
{
    // With a database open, its root path is used. Otherwise the configured data folder is used
    // with one trailing slash dropped, so "/x/" becomes "/x".
    if (MAPADatabase)
        return MAPADatabase->rootPath();
    QString folder = dataFolderPath();
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

std::string applicationLanguage()
{
    std::string value;
    // Read from the database's configuration when a database is open, and otherwise from the
    // configuration store. An empty answer makes loadPhraseTree keep "ES".
    if (MAPADatabase)
        MAPADatabase->readConfigString("language/application", value);
    else
        value = ConfigStore().readConfigString("language/application");
    return value;
}

// The settings' alignment names, as the class library spells them.
const char* alignmentName(int alignment)
{
    // Gives the names that restoreEditorSettings compares against. Any value other than right or
    // centre is written as left.
    switch (alignment) {
    case TFrameRichEdit::taRightJustify: return "taRightJustify";
    case TFrameRichEdit::taCenter: return "taCenter";
    default: return "taLeftJustify";
    }
}

} // namespace

TFrameConclusionView::TFrameConclusionView(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameConclusionView"));

    auto* Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* Panel4 = new QWidget(Panel2);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(25);
    Panel8 = new QLabel(QStringLiteral("Lista de frases"), Panel4);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    ToolBar1 = new QToolBar(Panel4);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    auto* barLayout = new QHBoxLayout(Panel4);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(Panel8, 1);
    barLayout->addWidget(ToolBar1);

    tvPhrases = new QTreeWidget(Panel2);
    tvPhrases->setObjectName(QStringLiteral("tvPhrases"));
    tvPhrases->setHeaderHidden(true);
    tvPhrases->setColumnCount(1);
    tvPhrases->setIndentation(19);
    tvPhrases->setSelectionMode(QAbstractItemView::SingleSelection);
    // Nodes are renamed in place by clicking a node that is already selected or by the edit key;
    // the add and rename commands also open the in-place editor themselves.
    tvPhrases->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    tvPhrases->setContextMenuPolicy(Qt::CustomContextMenu);
    // Phrases are dragged onto the conclusions; the tree itself accepts no drop.
    tvPhrases->setDragEnabled(true);
    tvPhrases->setDragDropMode(QAbstractItemView::DragOnly);
    auto* leftLayout = new QVBoxLayout(Panel2);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(Panel4);
    leftLayout->addWidget(tvPhrases, 1);

    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Splitter1 = new QSplitter(Qt::Vertical, Panel1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Children cannot collapse, and each editor has a minimum height of 100, so dragging the
    // splitter never hides either pane.
    Splitter1->setChildrenCollapsible(false);
    frmConclusionEdit = new TFrameRichEdit(Splitter1);
    frmConclusionEdit->setObjectName(QStringLiteral("frmConclusionEdit"));
    frmConclusionEdit->setMinimumHeight(100);
    frmPhraseEdit = new TFrameRichEdit(Splitter1);
    frmPhraseEdit->setObjectName(QStringLiteral("frmPhraseEdit"));
    frmPhraseEdit->setMinimumHeight(100);
    Splitter1->addWidget(frmConclusionEdit);
    Splitter1->addWidget(frmPhraseEdit);
    Splitter1->setStretchFactor(0, 1);
    // Starts at 400 over 155. Stretch factor 1 on the conclusions means that extra height goes to
    // them and not to the preview.
    Splitter1->setSizes({400, 155});
    auto* rightLayout = new QVBoxLayout(Panel1);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(Splitter1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2);
    layout->addWidget(Panel1, 1);

    acAddNode = makeAction("acAddNode", QStringLiteral("Agregar Grupo"));
    acEditNode = makeAction("acEditNode", QStringLiteral("Renombrar Grupo"));
    acDelNode = makeAction("acDelNode", QStringLiteral("Eliminar Grupo"));
    acAddItem = makeAction("acAddItem", QStringLiteral("Agregar Frase"));
    acEditItem = makeAction("acEditItem", QStringLiteral("Renombrar Frase"));
    acDelItem = makeAction("acDelItem", QStringLiteral("Eliminar Frase"));
    acNodeMoveDown = makeAction("acNodeMoveDown", QString());
    acNodeMoveDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    acNodeMoveUp = makeAction("acNodeMoveUp", QString());
    acNodeMoveUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addAction(acAddNode);
    PopupMenu2->addAction(acEditNode);
    PopupMenu2->addAction(acDelNode);
    PopupMenu2->addAction(acAddItem);
    // The menu names the phrase command differently from the action.
    m_editItemMenu = PopupMenu2->addAction(QStringLiteral("Editar Frase"));
    m_editItemMenu->setObjectName(QStringLiteral("EditarItem1"));
    // The menu item only triggers acEditItem, so the phrase is edited by the same code; its own
    // enabled state gets its own rule below.
    connect(m_editItemMenu, &QAction::triggered, acEditItem, &QAction::trigger);
    PopupMenu2->addAction(acDelItem);

    ToolButton1 = new QToolButton(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setMenu(PopupMenu2);
    ToolButton1->setPopupMode(QToolButton::InstantPopup);
    ToolButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // For the mouse, as the toolbar's own buttons; the keyboard has the tree's context menu.
    ToolButton1->setFocusPolicy(Qt::NoFocus);
    ToolBar1->addWidget(ToolButton1);
    ToolBar1->addAction(acNodeMoveDown);
    ToolBar1->widgetForAction(acNodeMoveDown)->setObjectName(QStringLiteral("ToolButton2"));
    ToolBar1->addAction(acNodeMoveUp);
    ToolBar1->widgetForAction(acNodeMoveUp)->setObjectName(QStringLiteral("ToolButton3"));

    ActionList1 = std::make_unique<zuvo::ui::ActionList>();
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    // Adding a group is always possible. Renaming, deleting and adding a phrase need a top-level
    // node, while editing, deleting and moving need a phrase node.
    ActionList1->enabledWhile(acAddNode, [] { return true; });
    ActionList1->enabledWhile(acEditNode, [this] { return groupSelected(); });
    ActionList1->enabledWhile(acDelNode, [this] { return groupSelected(); });
    ActionList1->enabledWhile(acAddItem, [this] { return groupSelected(); });
    ActionList1->enabledWhile(acEditItem, [this] { return phraseSelected(); });
    ActionList1->enabledWhile(m_editItemMenu, [this] { return phraseSelected(); });
    ActionList1->enabledWhile(acDelItem, [this] { return phraseSelected(); });
    ActionList1->enabledWhile(acNodeMoveDown, [this] { return phraseSelected(); });
    ActionList1->enabledWhile(acNodeMoveUp, [this] { return phraseSelected(); });
    ActionList1->watchMenu(PopupMenu2);
    ActionList1->onExecute(acAddNode, [this] { acAddNodeExecute(); });
    ActionList1->onExecute(acEditNode, [this] { acEditNodeExecute(); });
    ActionList1->onExecute(acDelNode, [this] { acDelNodeExecute(); });
    ActionList1->onExecute(acAddItem, [this] { acAddItemExecute(); });
    ActionList1->onExecute(acEditItem, [this] { acEditItemExecute(); });
    ActionList1->onExecute(acDelItem, [this] { acDelItemExecute(); });
    ActionList1->onExecute(acNodeMoveDown, [this] { acNodeMoveDownExecute(); });
    ActionList1->onExecute(acNodeMoveUp, [this] { acNodeMoveUpExecute(); });

    // The conclusions editor's save stores the text in the study instead of the frame's own step.
    disconnect(frmConclusionEdit->ActionSave, &QAction::triggered, nullptr, nullptr);
    // frmConclusionEditActionSaveExecute calls the frame's own ActionSaveExecute after storing, so
    // that step still runs, last and only when the text was stored.
    ActionList1->onExecute(frmConclusionEdit->ActionSave, [this] { frmConclusionEditActionSaveExecute(); });

    connect(tvPhrases, &QTreeWidget::currentItemChanged, this, [this] {
        zuvo::ui::runGuarded([this] { tvPhrasesChange(); });
        // Runs after the change handler, so the enabled commands follow the new current node.
        ActionList1->update();
    });
    connect(tvPhrases, &QTreeWidget::itemDoubleClicked, this, [this] { zuvo::ui::runGuarded([this] { tvPhrasesDblClick(); }); });
    connect(tvPhrases, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        zuvo::ui::runGuarded([this, position] { tvPhrasesContextPopup(position); });
    });
    // A QTextEdit receives drag and drop events on its viewport and not on itself, so that is
    // where eventFilter intercepts them.
    frmConclusionEdit->richEditText->viewport()->installEventFilter(this);
    setFocusProxy(frmConclusionEdit->richEditText);
    // The connection is kept so the destructor can cut it before the children go away.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });

    zuvo::ui::translateComponent(this);
    // 185 wide, wider only when the translated caption and the toolbar need it: a longer caption
    // would otherwise push the move buttons into the toolbar's overflow.
    Panel2->setFixedWidth(std::max(185, Panel4->sizeHint().width()));

    // Guarded, so a phrase file that cannot be read or written shows an error and does not stop
    // the view from being built.
    zuvo::ui::runGuarded([this] { loadPhraseTree(); });
    frmPhraseEdit->tbPhrase->hide();
    frmPhraseEdit->richEditText->setEnabled(false);
    frmPhraseEdit->pnTitle->setFixedWidth(500);
    frmPhraseEdit->pnTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    frmPhraseEdit->pnTitle->setText(QLatin1Char(' ') + qtr("Previsualización de la frase"));
    // False here makes the first acEditItemExecute show and hide the dialog once before it runs it
    // modally.
    phraseDialogPrimed = false;
    ActionList1->update();
}

TFrameConclusionView::~TFrameConclusionView()
{
    // The focus leaves the children while they are destroyed: no exit handler may run on them then.
    disconnect(m_focusWatch);
}

QAction* TFrameConclusionView::makeAction(const char* name, const QString& caption)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    return action;
}

QTreeWidgetItem* TFrameConclusionView::selectedNode() const
{
    // The current item of the tree, which may be null. Every command and every enabled rule goes
    // by this node.
    return tvPhrases->currentItem();
}

bool TFrameConclusionView::groupSelected() const
{
    const QTreeWidgetItem* node = selectedNode();
    // A top-level node, meaning one without a parent, is a group.
    return node && !node->parent();
}

bool TFrameConclusionView::phraseSelected() const
{
    const QTreeWidgetItem* node = selectedNode();
    // A node with a parent is a phrase.
    return node && node->parent();
}

void TFrameConclusionView::selectNode(QTreeWidgetItem* node)
{
    tvPhrases->setCurrentItem(node);
    // With no node, the selection is cleared too, so no row stays highlighted while no node is
    // current.
    if (!node)
        tvPhrases->clearSelection();
}

// ---- The phrase tree file ----

QString TFrameConclusionView::phraseFilePath() const
{
    return phrasetree::mainFilePath(dataFolder(), lang);
}

QString TFrameConclusionView::phraseBackupPath() const
{
    return phrasetree::backupFilePath(dataFolder(), lang);
}

void TFrameConclusionView::loadPhraseTree()
{
    // "ES" is set before the language is read, so an empty or unreadable setting leaves the
    // Spanish file.
    lang = QStringLiteral("ES");
    try {
        const std::string chosen = applicationLanguage();
        if (!chosen.empty())
            lang = QString::fromStdString(chosen);
    } catch (const Exception&) {
        // A damaged language setting leaves the Spanish tree.
    }
    const QString mainPath = phraseFilePath();
    const QString backupPath = phraseBackupPath();

    // A missing main file is created empty first, and the parse below then reads that new file.
    if (!QFileInfo::exists(mainPath)) {
        Traza::getInstance()->logString(
            GuiModule, "Creará el archivo. No encontró el arbol de frases: " + mainPath.toStdString());
        createPhraseFile();
    }
    if (parsePhraseFile()) {
        try {
            // The backup is overwritten only after a good parse, so it always holds a file that
            // parsed. A failed copy leaves the older backup in place.
            saveFileAtomically(backupPath, readWholeFile(mainPath));
        } catch (const Exception&) {
            // The backup keeps the previous good file.
        }
        trace("Conclusiones.Archivo de frases cargado con éxito.");
        return;
    }

    trace("Conclusiones.Error al cargar el árbol de frases. Se intenta restaurar backup.");
    zuvo::ui::showInformation(qtr("Error al recuperar la lista de frases. Se intenta restaurar backup."));
    // The damaged file may still hold phrases the backup lacks: keep it aside before replacing it.
    DamagedFileKeeper damaged;
    damaged.markDamaged();
    damaged.keepBeforeSave(mainPath);
    // Without a backup, the main file stays as it is and is parsed once more below.
    if (QFileInfo::exists(backupPath)) {
        try {
            saveFileAtomically(mainPath, readWholeFile(backupPath));
        } catch (const Exception&) {
            // The next parse reads the main file as it is.
        }
    }
    // A good parse after the restore ends here. Otherwise a new empty phrase file is written over
    // the main one, and it is not parsed in this call.
    if (parsePhraseFile())
        return;

    trace("Conclusiones.Error recuperar backup. Se restaura a original.");
    zuvo::ui::showInformation(qtr("Error al recuperar restaurar backup. Se vuelve a configuración original."));
    createPhraseFile();
}

bool TFrameConclusionView::parsePhraseFile()
{
    try {
        // Any std::exception from the read counts as a failed parse; true means the tree was
        // filled from the file.
        phrasetree::readPhraseFile(phraseFilePath(), *tvPhrases);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TFrameConclusionView::createPhraseFile()
{
    phrasetree::writeEmptyPhraseFile(phraseFilePath());
}

void TFrameConclusionView::savePhraseTree()
{
    // An empty tree is never written: the file keeps its groups.
    if (tvPhrases->topLevelItemCount() == 0)
        return;
    // The writer's node count is kept and then logged.
    savedNodeCount = phrasetree::writePhraseFile(phraseFilePath(), *tvPhrases);
    Traza::getInstance()->log(GuiModule, "Guardando el arbol de frases. Cantidad de nodos: %d", savedNodeCount);
}

// ---- Conclusions ----

void TFrameConclusionView::setStudy(TMAPAStudy* value)
{
    study = value;
    // Clearing the flag makes the next FrameEnter reload the conclusions from this study, instead
    // of keeping text that was edited for another study.
    frmConclusionEdit->richEditText->document()->setModified(false);
}

void TFrameConclusionView::loadConclusions()
{
    QTextEdit* editor = frmConclusionEdit->richEditText;
    // With no study, the editor is loaded with empty conclusions.
    const std::string conclusions = study ? study->getProperty("conclusions") : std::string();
    editor->clear();
    readRtf(conclusions, *editor->document());
    // The flag is cleared after the read, so freshly loaded text does not count as an edit that
    // FrameExit asks about.
    editor->document()->setModified(false);
    // The cursor goes to the end, so typing continues the existing conclusions.
    editor->moveCursor(QTextCursor::End);
    frmConclusionEdit->pnTitle->setText(qtr("Conclusiones"));
    // Only while the view holds the focus: leaving it must not pull the focus back.
    if (m_entered)
        editor->setFocus();
}

bool TFrameConclusionView::frmConclusionEditActionSaveExecute()
{
    if (!study)
        return false;
    const std::string rtf = writeRtfString(*frmConclusionEdit->richEditText->document());
    // The study record cuts longer conclusions, which would lose their end and break the rich text.
    if (rtf.size() > static_cast<std::size_t>(MaxConclusionsLength)) {
        zuvo::ui::showError(qtr("Las conclusiones son demasiado largas para guardarse en el estudio. "
                                "Acórtelas y vuelva a guardarlas."));
        return false;
    }
    study->setProperty("conclusions", rtf);
    // The property is set on the study in every case, but written to the database only while one
    // is open.
    if (MAPADatabase)
        MAPADatabase->saveStudy(study);
    frmConclusionEdit->ActionSaveExecute();
    // true only when the text was stored. After a refused save, the document stays modified, so
    // FrameEnter keeps it and FrameExit asks again.
    return true;
}

void TFrameConclusionView::FrameEnter()
{
    trace("Muestra el formulario para editar conclusiones");
    // Conclusions whose save was refused stay in the editor rather than being reloaded over.
    if (frmConclusionEdit->richEditText->document()->isModified())
        return;
    restoreEditorSettings();
}

void TFrameConclusionView::restoreEditorSettings()
{
    const zuvo::ui::WindowSettings settings;
    TFrameRichEdit* frame = frmConclusionEdit;
    QTextEdit* editor = frame->richEditText;
    // The default 0 is the same value as "no settings", so the very first entry only loads the
    // conclusions.
    const int fontIndex = settings.readInteger(SettingsSection, QStringLiteral("Font"), 0);
    // 0 is also "no settings yet"; an index the font list no longer has restores nothing either.
    if (fontIndex <= 0 || fontIndex >= frame->cbFontName->count()) {
        loadConclusions();
        return;
    }
    QTextCharFormat format;
    frame->updatingToolbar = true;
    frame->cbFontName->setCurrentIndex(fontIndex);
    format.setFontFamilies(QStringList{frame->cbFontName->itemText(fontIndex)});
    // The size defaults to 11. A stored value of 0 or less leaves the format's size unset,
    // although the size box still shows the number.
    const int size = settings.readInteger(SettingsSection, QStringLiteral("Size"), 11);
    if (size > 0)
        format.setFontPointSize(size);
    frame->edFontSize->setText(QString::number(size));
    frame->updatingToolbar = false;
    // The colour defaults to 0. FrameExit writes it as a decimal string, which readInteger reads
    // back.
    const TColor color = settings.readInteger(SettingsSection, QStringLiteral("Color"), 0);
    format.setForeground(toQColor(color));
    frame->setColorDialogColor(color);
    const bool bold = settings.readBool(SettingsSection, QStringLiteral("Bold"), false);
    const bool italic = settings.readBool(SettingsSection, QStringLiteral("Italic"), false);
    const bool underline = settings.readBool(SettingsSection, QStringLiteral("Underline"), false);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    format.setFontUnderline(underline);
    frame->ActionBold->setChecked(bold);
    frame->ActionItalic->setChecked(italic);
    frame->ActionUnderline->setChecked(underline);
    const QString alignment = settings.readString(SettingsSection, QStringLiteral("Alignment"), QStringLiteral("taLeftJustify"));
    // Centre is the fallback: any name other than the left or right one, for example "taCenter",
    // centres the paragraph, and the centre action is checked by the same rule.
    Qt::Alignment paragraph = Qt::AlignHCenter;
    if (alignment == QLatin1String("taLeftJustify"))
        paragraph = Qt::AlignLeft | Qt::AlignAbsolute;
    else if (alignment == QLatin1String("taRightJustify"))
        paragraph = Qt::AlignRight | Qt::AlignAbsolute;
    frame->ActionLeftAlign->setChecked(alignment == QLatin1String("taLeftJustify"));
    frame->ActionRightAlign->setChecked(alignment == QLatin1String("taRightJustify"));
    frame->ActionCenterAlign->setChecked(!frame->ActionLeftAlign->isChecked() && !frame->ActionRightAlign->isChecked());

    loadConclusions();
    // The settings are the editor's own format: they show in text written into empty conclusions,
    // while stored conclusions keep the format they were written with.
    if (editor->document()->isEmpty()) {
        editor->setAlignment(paragraph);
        editor->setCurrentCharFormat(format);
        editor->document()->setModified(false);
    }
    // Refreshes the frame's edit actions for the text just loaded.
    frame->acEdit->update();
}

void TFrameConclusionView::FrameExit()
{
    // Asks only about edits. Yes tries to save, and a refused save leaves the text modified. No
    // reloads the stored conclusions over the edits.
    if (frmConclusionEdit->richEditText->document()->isModified()) {
        const zuvo::ui::Answer answer = zuvo::ui::ask(qtr("El informe ha sido modificado ¿Desea guardar los cambios?"),
                                                      zuvo::ui::MessageButtons::YesNo, qtr("Atención"));
        if (answer == zuvo::ui::Answer::Yes) {
            trace("Cierra el formulario para editar conclusiones - Aceptar");
            frmConclusionEditActionSaveExecute();
        } else {
            trace("Cierra el formulario para editar conclusiones - Cancelar");
            loadConclusions();
        }
    }
    zuvo::ui::WindowSettings settings;
    TFrameRichEdit* frame = frmConclusionEdit;
    // The index is stored as it is. An index of 0 is saved as well, but restoreEditorSettings
    // treats 0 as "no settings".
    settings.writeInteger(SettingsSection, QStringLiteral("Font"), frame->cbFontName->currentIndex());
    settings.writeString(SettingsSection, QStringLiteral("Size"), QString::number(StrToInt(frame->edFontSize->text())));
    settings.writeBool(SettingsSection, QStringLiteral("Bold"), frame->tbPhraseBold->isChecked());
    settings.writeBool(SettingsSection, QStringLiteral("Italic"), frame->tbPhraseItalic->isChecked());
    settings.writeBool(SettingsSection, QStringLiteral("Underline"), frame->tbPhraseUnderline->isChecked());
    // Right wins when both buttons report checked; with neither checked, left is stored.
    int alignment = TFrameRichEdit::taLeftJustify;
    if (frame->ToolButton33->isChecked())
        alignment = TFrameRichEdit::taRightJustify;
    else if (frame->ToolButton32->isChecked())
        alignment = TFrameRichEdit::taCenter;
    settings.writeString(SettingsSection, QStringLiteral("Alignment"), QLatin1String(alignmentName(alignment)));
    settings.writeString(SettingsSection, QStringLiteral("Color"), QString::number(frame->colorDialogColor()));
}

void TFrameConclusionView::focusChanged(QWidget* now)
{
    // Like the class library's enter and exit: only moves of the focus within the study window count;
    // a dialog or message box taking it does not leave the view.
    if (!now)
        return;
    // m_entered flips only when the focus crosses the view's border, so moves between its own
    // children never run FrameEnter again. Focus that goes to another window leaves it set, so
    // coming back runs nothing.
    if (isAncestorOf(now)) {
        if (!m_entered) {
            m_entered = true;
            zuvo::ui::runGuarded([this] { FrameEnter(); });
        }
    } else if (m_entered && now->window() == window()) {
        m_entered = false;
        zuvo::ui::runGuarded([this] { FrameExit(); });
    }
}

// ---- Tree and editor handlers ----

void TFrameConclusionView::tvPhrasesChange()
{
    QTreeWidgetItem* node = selectedNode();
    // With no node or a group current, the preview is emptied and disabled, so a drop or
    // double-click has no stale phrase to insert.
    if (!node || !node->parent()) {
        frmPhraseEdit->richEditText->clear();
        frmPhraseEdit->setEnabled(false);
        return;
    }
    frmPhraseEdit->setEnabled(true);
    try {
        // A phrase that cannot be read shows a message; the preview keeps what was read before the
        // failure.
        showSelectedPhrase();
    } catch (const std::exception&) {
        zuvo::ui::showInformation(qtr("Error al copiar texto"));
    }
}

void TFrameConclusionView::showSelectedPhrase()
{
    QTextEdit* preview = frmPhraseEdit->richEditText;
    preview->clear();
    readRtf(phrasetree::phrase(selectedNode()), *preview->document());
    preview->document()->setModified(false);
}

void TFrameConclusionView::tvPhrasesDblClick()
{
    // A double-click inserts the phrase in the same way a drop does, with the tree as the source.
    frmConclusionEditrichEditTextDragDrop(tvPhrases);
}

void TFrameConclusionView::frmConclusionEditrichEditTextDragDrop(QObject* source)
{
    auto* tree = qobject_cast<QTreeWidget*>(source);
    // Groups hold no phrase, so a double-click or drop on a group inserts nothing and shows
    // nothing.
    if (!tree || !phrasetree::hasPhrase(tree->currentItem()))
        return;
    try {
        // The preview shows the selected phrase: its content goes in, replacing the selection.
        const QByteArray rtf = writeRtf(*frmPhraseEdit->richEditText->document());
        QTextEdit* editor = frmConclusionEdit->richEditText;
        QTextCursor cursor = editor->textCursor();
        insertRtf(rtf, cursor);
        editor->setTextCursor(cursor);
        // Marked modified, so FrameExit asks to save and FrameEnter does not reload over the
        // inserted phrase.
        editor->document()->setModified(true);
    } catch (const std::exception&) {
        zuvo::ui::showInformation(qtr("Error al copiar texto"));
    }
}

bool TFrameConclusionView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != frmConclusionEdit->richEditText->viewport())
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // Only phrases dragged from a tree are taken.
        if (!qobject_cast<QTreeView*>(drag->source()))
            return QFrame::eventFilter(watched, event);
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!qobject_cast<QTreeView*>(drop->source()))
            return QFrame::eventFilter(watched, event);
        QObject* source = drop->source();
        // The event is consumed below, so the editor does not also insert the drag's own data next
        // to the phrase that was inserted here.
        zuvo::ui::runGuarded([this, source] { frmConclusionEditrichEditTextDragDrop(source); });
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QFrame::eventFilter(watched, event);
    }
}

void TFrameConclusionView::tvPhrasesContextPopup(const QPoint& position)
{
    // A right-click on empty space makes no node current, so only "Agregar Grupo" is enabled in
    // the menu that opens.
    selectNode(tvPhrases->itemAt(position));
    ActionList1->update();
    PopupMenu2->popup(tvPhrases->viewport()->mapToGlobal(position));
}

// ---- Commands ----

void TFrameConclusionView::acAddNodeExecute()
{
    // A null parent makes a top-level group with an empty name, which is then opened for in-place
    // naming.
    QTreeWidgetItem* node = phrasetree::newNode(nullptr, tvPhrases, QString());
    selectNode(node);
    tvPhrases->editItem(node);
}

void TFrameConclusionView::acEditNodeExecute()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    // Before renaming, the node gets image index 0 and loses any stored phrase data.
    node->setData(0, phrasetree::ImageIndexRole, 0);
    node->setData(0, phrasetree::PhraseRole, QVariant());
    tvPhrases->editItem(node);
    selectNode(node);
}

void TFrameConclusionView::acDelNodeExecute()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    // A refused confirmation leaves the group and its phrases in place.
    if (!zuvo::ui::confirmDestructive(qtr("Desea eliminar el grupo y sus frases?"), qtr("Atención")))
        return;
    // Deleting the group deletes its phrases with it.
    delete node;
}

TFormPhraseEdit& TFrameConclusionView::phraseDialog()
{
    // Made at the first phrase edited, and kept, with the last phrase's stream, while the view lives.
    if (!m_phraseDialog)
        m_phraseDialog = new TFormPhraseEdit(this);
    return *m_phraseDialog;
}

void TFrameConclusionView::acAddItemExecute()
{
    QTreeWidgetItem* group = selectedNode();
    if (!group)
        return;
    try {
        QTreeWidgetItem* node = phrasetree::newNode(group, tvPhrases, QString());
        // The new phrase starts with an empty stream, which is what the dialog loads below.
        phrasetree::setPhrase(node, QByteArray());
        tvPhrases->expandItem(group);
        selectNode(node);

        TFormPhraseEdit& dialog = phraseDialog();
        dialog.frmEdit->setEnabled(true);
        dialog.setPhraseStream(phrasetree::phrase(node));
        dialog.edPhraseTitle->clear();
        QTextEdit* editor = dialog.frmEdit->richEditText;
        editor->setEnabled(true);
        editor->clear();
        readRtf(dialog.phraseStream(), *editor->document());
        editor->moveCursor(QTextCursor::End);
        editor->document()->setModified(false);

        // An accepted dialog stores the title and the RTF in the new node. A cancel deletes that
        // node, which is still the current one, so no untitled phrase is left behind.
        if (dialog.exec() == QDialog::Accepted) {
            node->setText(0, dialog.edPhraseTitle->text());
            storeEditedPhrase();
            showSelectedPhrase();
        } else {
            delete selectedNode();
        }
    } catch (const std::exception&) {
        zuvo::ui::showInformation(qtr("Error al copiar texto"));
    }
}

void TFrameConclusionView::acEditItemExecute()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    TFormPhraseEdit& dialog = phraseDialog();
    dialog.edPhraseTitle->setText(node->text(0));
    dialog.frmEdit->setEnabled(true);
    dialog.setPhraseStream(phrasetree::phrase(node));
    // Only the first edit in the view's life shows and hides the dialog before exec; later edits
    // go straight to exec.
    if (!phraseDialogPrimed) {
        dialog.show();
        dialog.hide();
        phraseDialogPrimed = true;
    }
    // A cancel leaves the node's title and phrase unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return;
    node->setText(0, dialog.edPhraseTitle->text());
    try {
        // A failed store keeps the new title with the old phrase, and the preview then shows that
        // old phrase.
        storeEditedPhrase();
    } catch (const std::exception&) {
        zuvo::ui::showInformation(qtr("Error al guardar frase."));
    }
    showSelectedPhrase();
}

void TFrameConclusionView::storeEditedPhrase()
{
    // Writes the dialog editor's RTF into whichever node is current, so callers must still have
    // the edited node current.
    phrasetree::setPhrase(selectedNode(), writeRtf(*phraseDialog().frmEdit->richEditText->document()));
}

void TFrameConclusionView::acDelItemExecute()
{
    // Enabled only for phrases. When no node is current, this deletes a null pointer, which does
    // nothing.
    delete selectedNode();
}

void TFrameConclusionView::acNodeMoveDownExecute()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node || !node->parent())
        return;
    // The iterator walks the tree in display order. With group A holding a1 and a2, followed by
    // group B, the node after a1 is a2, while the node after a2 is B.
    QTreeWidgetItemIterator it(node);
    QTreeWidgetItem* next = *++it;
    // The next node in tree order is the next phrase of the group, or the next group, which stops it.
    if (!next || !next->parent())
        return;
    QTreeWidgetItem* nextParent = next->parent();
    nextParent->takeChild(nextParent->indexOfChild(next));
    QTreeWidgetItem* parent = node->parent();
    // The next phrase is inserted at the node's own index, in front of it. So from a1, a2 comes
    // first and a1 has moved down one place while staying current.
    parent->insertChild(parent->indexOfChild(node), next);
}

void TFrameConclusionView::acNodeMoveUpExecute()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node || !node->parent())
        return;
    QTreeWidgetItem* parent = node->parent();
    const int index = parent->indexOfChild(node);
    // The first phrase of a group stays where it is.
    if (index == 0)
        return;
    // The expanded state is read before the node is taken out and set again after it is put back.
    const bool expanded = node->isExpanded();
    parent->takeChild(index);
    parent->insertChild(index - 1, node);
    node->setExpanded(expanded);
    // The moved node is made current again, so repeated clicks keep moving the same phrase.
    selectNode(node);
}

#pragma once

#include "platform/ui/ActionUpdates.h"

#include <QFrame>
#include <QPoint>
#include <QString>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFormPhraseEdit;
class TFrameRichEdit;
class TMAPAStudy;

// The study window's view "conclusion": the tree of stock phrases with its commands on the left, the
// study's conclusions editor on the right and below it a preview of the selected phrase. Each study
// window has its own view and its own copy of the phrase tree, written back when the window closes.
class TFrameConclusionView : public QFrame {
    Q_OBJECT
public:
    // Translates itself and loads the phrase tree; a damaged phrase file never reaches the caller.
    explicit TFrameConclusionView(QWidget* owner = nullptr);
    ~TFrameConclusionView() override;

    void setStudy(TMAPAStudy* value);
    void loadConclusions();
    // Answers whether the conclusions were stored in the study.
    bool frmConclusionEditActionSaveExecute();
    void FrameEnter();
    void FrameExit();

    // The phrase tree file.
    void loadPhraseTree();
    bool parsePhraseFile();
    void createPhraseFile();
    // Throws EFCreateError when the file cannot be written; the old file then stays.
    void savePhraseTree();
    QString phraseFilePath() const;
    QString phraseBackupPath() const;

    // Tree and editor handlers.
    void tvPhrasesChange();
    void tvPhrasesDblClick();
    void tvPhrasesContextPopup(const QPoint& position);
    void frmConclusionEditrichEditTextDragDrop(QObject* source);
    void storeEditedPhrase();
    TFormPhraseEdit& phraseDialog();
    void showSelectedPhrase();

    void acAddNodeExecute();
    void acEditNodeExecute();
    void acDelNodeExecute();
    void acAddItemExecute();
    void acEditItemExecute();
    void acDelItemExecute();
    void acNodeMoveDownExecute();
    void acNodeMoveUpExecute();

    QString lang;
    TMAPAStudy* study = nullptr;
    int savedNodeCount = 0;
    bool phraseDialogPrimed = false;
    TFormPhraseEdit* m_phraseDialog = nullptr; // a child of the view

    QLabel* Panel8 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QTreeWidget* tvPhrases = nullptr;
    TFrameRichEdit* frmConclusionEdit = nullptr;
    QSplitter* Splitter1 = nullptr;
    TFrameRichEdit* frmPhraseEdit = nullptr;
    QMenu* PopupMenu2 = nullptr;
    std::unique_ptr<zuvo::ui::ActionList> ActionList1;
    QAction* acAddNode = nullptr;
    QAction* acEditNode = nullptr;
    QAction* acDelNode = nullptr;
    QAction* acAddItem = nullptr;
    QAction* acEditItem = nullptr;
    QAction* acDelItem = nullptr;
    QAction* acNodeMoveDown = nullptr;
    QAction* acNodeMoveUp = nullptr;

    // The most rich text the study record keeps for the conclusions.
    static constexpr int MaxConclusionsLength = 3999;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(const char* name, const QString& caption);
    QTreeWidgetItem* selectedNode() const;
    bool groupSelected() const;
    bool phraseSelected() const;
    void selectNode(QTreeWidgetItem* node);
    void focusChanged(QWidget* now);
    void restoreEditorSettings();

    bool m_entered = false; // the focus is inside the view
    QMetaObject::Connection m_focusWatch;
    QAction* m_editItemMenu = nullptr;
};

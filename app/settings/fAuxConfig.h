#pragma once

#include "app/common/DialogControls.h"
#include "platform/ui/ActionUpdates.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class QToolButton;

// The editor of one auxiliary word list. It works on its own copy of the entries and writes them into
// the caller's list only on "&Aceptar"; the caller then has the lists saved.
class TFormAuxConfig : public QDialog {
    Q_OBJECT
public:
    // caption: the list's name, shown above it; list: the database's list, not owned.
    TFormAuxConfig(QWidget* owner, const QString& caption, QStringList* list);

    // Handlers.
    void FormShow();
    void lbAuxTableClick();
    void acEditUpdate();
    void acEditExecute(QAction* action);
    void sbCheckClick();
    void sbCancelClick();
    void btDeleteClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void btOKClick();

    QLabel* lAuxName;
    QListWidget* lbAuxTable;
    QLineEdit* edAuxItem;
    QToolButton* sbCheck;
    QToolButton* sbCancel;
    QAction* acAdd;
    QAction* acEdit;
    QToolButton* btAdd;
    QToolButton* btEdit;
    QPushButton* btDelete;
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton2;
    QPushButton* btOK;
    QPushButton* btCancel;

    QString pendingAction;
    QStringList* target = nullptr;

    // "Cancelar", Escape or the window's close: asks first when the list was changed or a word is
    // being typed.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    // While a word is being typed, Enter confirms it and Escape discards it: neither closes the dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void makeControls(const QString& caption, QStringList* list);
    void swapSelected(int offset);

    std::unique_ptr<zuvo::ui::ActionList> m_actions;
};

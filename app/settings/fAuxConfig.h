#pragma once

#include "app/common/DialogControls.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class QToolButton;

namespace zuvo::ui {
class ActionList;
}

// The editor of one auxiliary word list. It works on its own copy of the entries and writes them into
// the caller's list only on "&Aceptar"; the caller then has the lists saved.
class TFormAuxConfig : public MadeWhenShownDialog<QDialog> {
    Q_OBJECT
public:
    TFormAuxConfig(QWidget* owner, MadeWhenShown);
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
    void makeControlsWhenShown() override { makeControls(QString(), nullptr); }
    void swapSelected(int offset);

    zuvo::ui::ActionList* m_actions;
};

// Made at start-up without its controls; never shown.
extern TFormAuxConfig* FormAuxConfig;

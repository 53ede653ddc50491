#pragma once

#include "app/common/DialogControls.h"
#include "platform/ui/FormSnapshot.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// "Datos institucionales": the report headings. The list is the working copy; every accepted change,
// deletion or new default is copied back to the database's headings and written at once. The default
// heading is also kept in the seven "institution/" settings, which the report reads.
class TFormInstitutionDataConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFormInstitutionDataConfig(QWidget* owner = nullptr);

    // Handlers.
    void FormShow();
    void lvHeadingsSelectItem(QTreeWidgetItem* item);
    void lvHeadingsCustomDrawItem(QTreeWidgetItem* item);
    void btAddClick();
    void btEditClick();
    void btDelClick();
    void btDefaultClick();
    void btOKClick();
    void btCancelClick();
    void Button1Click();
    void Button2Click();
    void memoDataChange();

    // Shows the picture of an existing file, hides the image otherwise; throws the system's exception
    // for a file that is no picture.
    void loadPicture(QLabel* image, const QString& path);
    void setEditMode(bool on);
    void clearFields();
    void storeHeadings();

    QTreeWidget* lvHeadings;
    QWidget* pnList;
    QToolButton* btAdd;
    QToolButton* btEdit;
    QToolButton* btDel;
    QToolButton* btDefault;

    QWidget* pnEdit;
    QLineEdit* editInstitutionName;
    QLineEdit* editDepartment;
    QPlainTextEdit* memoData;
    QLineEdit* editLogo;
    QPushButton* Button1;
    QLabel* imgLogo;
    QLineEdit* editSign;
    QPushButton* Button2;
    QLabel* imgSign;
    QCheckBox* cbSign;
    QPushButton* btOK;
    QPushButton* btCancel;
    QPushButton* btClose;

    bool adding = false;

    // "Cerrar", Escape or the window's close: while a heading is being edited with changes, asks first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeControls();
    void loadRow(QTreeWidgetItem* item);
    void enableRowButtons();
    QString memoLine(int line) const;
    void writeInstitutionKeys();
    void choosePicture(QLineEdit* edit, QLabel* image);
    void saveHeadingTable();

    // The edit panel as edit mode began.
    zuvo::ui::FormSnapshot m_editStart;
};

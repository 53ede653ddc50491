/*
 * Manages the report headings. Each show rebuilds a QTreeWidget from MAPADatabase->getHeadings(),
 * one row per heading with its fields in Column order, and selecting a row loads it into the edit
 * panel below. Add and Edit enter edit mode, where the panel is enabled and the list panel
 * disabled. OK appends or rewrites a row, then storeHeadings copies all rows back into the
 * database vector and saveHeadingTable writes it. The default heading has "true" in the hidden
 * Selected column, is drawn bold, and its panel values go to the "institution/" keys.
 */
#include "app/settings/fInstitutionDataConfig.h"

#include "core/MAPADatabase.h"
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"
#include "platform/ui/PlainTextBox.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// The row's columns: the caption and six sub-items; the seventh sub-item, the default flag, has no
// visible column.
enum Column { Name, Department, Data0, Data1, Logo, Sign, PrintSign, Selected, ColumnCount };

// Only this exact text in the Selected column marks the default row. Bold drawing, deletion and
// OK's key rewrite all compare against it.
const QString True = QStringLiteral("true");
const QString False = QStringLiteral("false");

// Stores the text as a UTF-8 std::string under the given key.
void setConfig(const char* key, const QString& value)
{
    MAPADatabase->writeConfigString(key, value.toStdString());
}

// The picture formats this program can read, as a chooser filter.
QString pictureFilter()
{
    QStringList masks;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        masks << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString joined = masks.join(QLatin1Char(';'));
    // With png and jpg readable this gives "Imágenes (*.png;*.jpg)|*.png;*.jpg": the caption with
    // its masks, a bar, then the masks alone.
    return qtr("Imágenes") + QStringLiteral(" (") + joined + QStringLiteral(")|") + joined;
}

} // namespace

TFormInstitutionDataConfig::TFormInstitutionDataConfig(QWidget* owner) : QDialog(owner)
{
    zuvo::ui::nameAndTitle(this, "FormInstitutionDataConfig", QStringLiteral("Datos institucionales"));
    makeControls();
}

void TFormInstitutionDataConfig::makeControls()
{
    auto* layout = new QVBoxLayout(this);

    // The heading list with its tool bar.
    pnList = new QWidget(this);
    pnList->setObjectName(QStringLiteral("pnList"));
    auto* listLayout = new QVBoxLayout(pnList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Datos del membrete del informe"), pnList);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    listLayout->addWidget(title);
    lvHeadings = new QTreeWidget(pnList);
    lvHeadings->setObjectName(QStringLiteral("lvHeadings"));
    lvHeadings->setRootIsDecorated(false);
    lvHeadings->setUniformRowHeights(true);
    lvHeadings->setSelectionMode(QAbstractItemView::SingleSelection);
    lvHeadings->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHeadings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHeadings->setColumnCount(ColumnCount);
    lvHeadings->setHeaderLabels({QStringLiteral("Nombre de la institución"),
                                 QStringLiteral("Departamento / servicio / responsable"),
                                 QStringLiteral("Datos adicionales (línea 1)"), QStringLiteral("Datos adicionales (Línea 2)"),
                                 QStringLiteral("Logo"), QStringLiteral("Sign"), QStringLiteral("default"), QString()});
    // Starting widths for the seven columns before Selected. The loop after translation raises
    // each one, including the 1-pixel ones, to at least its caption's width.
    const int widths[] = {200, 200, 200, 200, 1, 1, 1};
    for (int column = 0; column < Selected; ++column)
        lvHeadings->setColumnWidth(column, widths[column]);
    // Selected stays in each row's texts for storeHeadings but is never shown.
    lvHeadings->setColumnHidden(Selected, true);
    lvHeadings->header()->setStretchLastSection(false);
    listLayout->addWidget(lvHeadings, 1);
    auto* tools = new QHBoxLayout;
    auto tool = [this, tools](const char* name, const char* text) {
        // Made in pnList, so disabling pnList in edit mode disables every tool button along with
        // the list.
        auto* button = new QToolButton(pnList);
        button->setObjectName(QLatin1String(name));
        button->setText(QString::fromUtf8(text));
        tools->addWidget(button);
        return button;
    };
    btAdd = tool("btAdd", "Agregar");
    btEdit = tool("btEdit", "Editar");
    btDel = tool("btDel", "Eliminar");
    btDefault = tool("btDefault", "Predeterminado");
    tools->addStretch();
    listLayout->addLayout(tools);
    layout->addWidget(pnList, 1);

    // The edit panel.
    pnEdit = new QWidget(this);
    pnEdit->setObjectName(QStringLiteral("pnEdit"));
    auto* edit = new QGridLayout(pnEdit);
    edit->setContentsMargins(0, 0, 0, 0);
    // Rows a little closer than the style's: the whole form fits a screen 500 pixels high.
    edit->setVerticalSpacing(3);
    // This helper and the ones below create their widgets in pnEdit, where setEditMode's child
    // sweep enables and disables them.
    auto lineEdit = [this](const char* name) {
        auto* e = new QLineEdit(pnEdit);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    editInstitutionName = lineEdit("editInstitutionName");
    editDepartment = lineEdit("editDepartment");
    memoData = new zuvo::ui::PlainTextBox(pnEdit);
    memoData->setObjectName(QStringLiteral("memoData"));
    memoData->setLineWrapMode(QPlainTextEdit::NoWrap);
    // With a line spacing of 16, this is 60 pixels.
    memoData->setFixedHeight(3 * memoData->fontMetrics().lineSpacing() + 12);
    editLogo = lineEdit("editLogo");
    // The logo and signature paths change only through the "..." choosers, which also load the
    // picture.
    editLogo->setReadOnly(true);
    editSign = lineEdit("editSign");
    editSign->setReadOnly(true);
    auto dots = [this](const char* name) {
        auto* b = new QPushButton(QStringLiteral("..."), pnEdit);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setFixedWidth(28);
        zuvo::ui::keepUntranslated(b);
        return b;
    };
    Button1 = dots("Button1");
    Button2 = dots("Button2");
    auto picture = [this](const char* name, int width, int height, const char* hint) {
        auto* image = new QLabel(pnEdit);
        image->setObjectName(QLatin1String(name));
        image->setFixedSize(width, height);
        image->setScaledContents(true);
        image->setAlignment(Qt::AlignCenter);
        image->setToolTip(QString::fromUtf8(hint));
        // Stays hidden until loadPicture reads a picture for it.
        image->hide();
        return image;
    };
    imgLogo = picture("imgLogo", 94, 94, "100 x 100 ppp");
    imgSign = picture("imgSign", 119, 34, "250 x 80 ppp");
    cbSign = new QCheckBox(QStringLiteral("Imprimir rúbrica"), pnEdit);
    cbSign->setObjectName(QStringLiteral("cbSign"));
    btOK = new QPushButton(QStringLiteral("Aceptar"), pnEdit);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancelar"), pnEdit);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);

    edit->addWidget(new QLabel(QStringLiteral("Nombre de la institución"), pnEdit), 0, 0, 1, 3);
    edit->addWidget(editInstitutionName, 1, 0, 1, 3);
    edit->addWidget(new QLabel(QStringLiteral("Departamento / servicio / responsable"), pnEdit), 2, 0, 1, 3);
    edit->addWidget(editDepartment, 3, 0, 1, 3);
    edit->addWidget(new QLabel(QStringLiteral("Datos adicionales (dirección, teléfono, etc) - hasta 2 líneas"), pnEdit), 4, 0, 1, 3);
    edit->addWidget(memoData, 5, 0, 1, 3);
    edit->addWidget(new QLabel(QStringLiteral("Logo de la institución - archivo de imagen"), pnEdit), 6, 0, 1, 2);
    edit->addWidget(editLogo, 7, 0);
    edit->addWidget(Button1, 7, 1);
    // The logo spans rows 6 to 8 beside its caption, box and button; the signature spans rows 9
    // and 10.
    edit->addWidget(imgLogo, 6, 2, 3, 1, Qt::AlignCenter);
    edit->addWidget(new QLabel(QStringLiteral("Rúbrica del informe - archivo de imagen"), pnEdit), 9, 0, 1, 2);
    edit->addWidget(editSign, 10, 0);
    edit->addWidget(Button2, 10, 1);
    edit->addWidget(imgSign, 9, 2, 2, 1, Qt::AlignCenter);
    edit->addWidget(cbSign, 11, 0);
    auto* editButtons = new QHBoxLayout;
    editButtons->addStretch();
    editButtons->addWidget(btOK);
    editButtons->addWidget(btCancel);
    edit->addLayout(editButtons, 12, 0, 1, 3);
    layout->addWidget(pnEdit);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btClose = new QPushButton(QStringLiteral("Cerrar"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setAutoDefault(false);
    bottom->addWidget(btClose);
    layout->addLayout(bottom);
    resize(640, 600);

    using zuvo::ui::guarded;
    // This handler needs the new current item, so it calls runGuarded itself instead of using
    // guarded like the others.
    connect(lvHeadings, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { zuvo::ui::runGuarded([this, current] { lvHeadingsSelectItem(current); }); });
    connect(btAdd, &QToolButton::clicked, this, guarded([this] { btAddClick(); }));
    connect(btEdit, &QToolButton::clicked, this, guarded([this] { btEditClick(); }));
    connect(btDel, &QToolButton::clicked, this, guarded([this] { btDelClick(); }));
    connect(btDefault, &QToolButton::clicked, this, guarded([this] { btDefaultClick(); }));
    connect(btOK, &QPushButton::clicked, this, guarded([this] { btOKClick(); }));
    connect(btCancel, &QPushButton::clicked, this, guarded([this] { btCancelClick(); }));
    connect(Button1, &QPushButton::clicked, this, guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, guarded([this] { Button2Click(); }));
    connect(memoData, &QPlainTextEdit::textChanged, this, guarded([this] { memoDataChange(); }));
    // reject is overridden, so Cerrar also goes through the discard question.
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);

    zuvo::ui::translateComponent(this);
    // Each column at least as wide as its caption in the interface language.
    for (int column = 0; column < Selected; ++column)
        lvHeadings->setColumnWidth(column,
                                   std::max(lvHeadings->columnWidth(column), lvHeadings->header()->sectionSizeHint(column)));
    // Starts in browse mode: the panel is disabled and the list is usable.
    setEditMode(false);
}

void TFormInstitutionDataConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    zuvo::ui::runGuarded([this] { FormShow(); });
}

void TFormInstitutionDataConfig::FormShow()
{
    // The list is rebuilt from the database on every show, with texts in Column order.
    lvHeadings->clear();
    for (const HeadingData& heading : MAPADatabase->getHeadings()) {
        auto* row = new QTreeWidgetItem(QStringList{heading.name, heading.department, heading.data0, heading.data1,
                                                    heading.logo, heading.sign, heading.printSign, heading.selected});
        lvHeadings->addTopLevelItem(row);
        lvHeadingsCustomDrawItem(row);
    }
    // Selecting the first row loads the panel with its pictures; without rows it is emptied.
    if (lvHeadings->topLevelItemCount() > 0)
        lvHeadings->setCurrentItem(lvHeadings->topLevelItem(0));
    else
        clearFields();
    // setCurrentItem above has already loaded the row through currentItemChanged; edit mode is
    // reset after it.
    setEditMode(false);
    enableRowButtons();
}

void TFormInstitutionDataConfig::lvHeadingsSelectItem(QTreeWidgetItem* item)
{
    // A null current item leaves the panel untouched.
    if (!item)
        return;
    loadRow(item);
}

void TFormInstitutionDataConfig::loadRow(QTreeWidgetItem* item)
{
    editInstitutionName->setText(item->text(Name));
    editDepartment->setText(item->text(Department));
    memoData->clear();
    // Only non-empty lines go in. A heading with data0 empty and data1 "Tel 123" shows a single
    // line, which OK then saves as data0.
    for (const Column line : {Data0, Data1})
        if (!item->text(line).isEmpty())
            memoData->appendPlainText(item->text(line));
    memoData->moveCursor(QTextCursor::Start);
    memoData->ensureCursorVisible();
    editLogo->setText(item->text(Logo));
    editSign->setText(item->text(Sign));
    // Only the text "1" checks the box, matching what OK writes.
    cbSign->setChecked(item->text(PrintSign) == QLatin1String("1"));
    enableRowButtons();
    // The signature is shown even when the logo is no picture.
    try {
        loadPicture(imgLogo, editLogo->text());
    } catch (...) {
        loadPicture(imgSign, editSign->text());
        throw;
    }
    loadPicture(imgSign, editSign->text());
}

void TFormInstitutionDataConfig::lvHeadingsCustomDrawItem(QTreeWidgetItem* item)
{
    QFont font = lvHeadings->font();
    // Bold marks the default row; every column gets the same font.
    font.setBold(item->text(Selected) == True);
    for (int column = 0; column < ColumnCount; ++column)
        item->setFont(column, font);
}

void TFormInstitutionDataConfig::loadPicture(QLabel* image, const QString& path)
{
    // Hidden first, so a missing file or a failed read never leaves the previous picture on
    // screen.
    image->hide();
    // An empty path, or one that is not an existing file, just leaves the image hidden without any
    // error.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw Exception(Format(qtr("No se pudo leer la imagen %s: %s"), {path, reader.errorString()}).toStdString());
    image->setPixmap(QPixmap::fromImage(picture));
    image->show();
}

void TFormInstitutionDataConfig::setEditMode(bool on)
{
    for (QWidget* child : pnEdit->findChildren<QWidget*>())
        if (!qobject_cast<QLabel*>(child) || child == imgLogo || child == imgSign)
            child->setEnabled(on);
    // The list panel gets the opposite state, so no other row can be picked or deleted during an
    // edit.
    pnList->setEnabled(!on);
    if (on) {
        editInstitutionName->setFocus();
        // The snapshot is taken after the panel is filled or cleared, so reject compares later
        // edits against it.
        m_editStart.take({pnEdit});
    } else {
        lvHeadings->setFocus();
    }
}

void TFormInstitutionDataConfig::reject()
{
    // The name box is enabled only in edit mode, so this tests for an edit in progress.
    if (isVisible() && editInstitutionName->isEnabled()) {
        if (m_editStart.differs() && !zuvo::ui::confirmDiscardChanges())
            return;
        // Leaves edit mode and reloads the current row before the dialog closes.
        zuvo::ui::runGuarded([this] { btCancelClick(); });
    }
    QDialog::reject();
}

void TFormInstitutionDataConfig::enableRowButtons()
{
    // Default, Edit and Delete need a current row; Add is not touched here.
    const bool selected = lvHeadings->currentItem() != nullptr;
    btDefault->setEnabled(selected);
    btEdit->setEnabled(selected);
    btDel->setEnabled(selected);
}

void TFormInstitutionDataConfig::clearFields()
{
    editInstitutionName->clear();
    editDepartment->clear();
    editLogo->clear();
    editSign->clear();
    memoData->clear();
    imgLogo->hide();
    imgSign->hide();
    cbSign->setChecked(false);
}

void TFormInstitutionDataConfig::btAddClick()
{
    // Cleared before setEditMode so that the snapshot holds the empty panel.
    clearFields();
    setEditMode(true);
    adding = true;
}

void TFormInstitutionDataConfig::btEditClick()
{
    setEditMode(true);
    adding = false;
}

QString TFormInstitutionDataConfig::memoLine(int line) const
{
    const QTextDocument* document = memoData->document();
    return line < document->blockCount() ? document->findBlockByNumber(line).text() : QString();
}

void TFormInstitutionDataConfig::writeInstitutionKeys()
{
    // The values come from the panel, not the row; callers rely on the panel showing the current
    // row.
    setConfig("institution/name", editInstitutionName->text());
    setConfig("institution/department", editDepartment->text());
    setConfig("institution/data[0]", memoLine(0));
    setConfig("institution/data[1]", memoLine(1));
    setConfig("institution/logo", editLogo->text());
    setConfig("institution/sign", editSign->text());
    setConfig("institution/printSign", cbSign->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TFormInstitutionDataConfig::btOKClick()
{
    // The same "1"/"0" text that loadRow checks.
    const QString printSign = cbSign->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (adding) {
        // A name is required only for a new row.
        if (editInstitutionName->text().isEmpty()) {
            zuvo::ui::showInformation(qtr("Debe ingresar un nombre válido"));
            return;
        }
        auto* row = new QTreeWidgetItem(QStringList{editInstitutionName->text(), editDepartment->text(), memoLine(0),
                                                    memoLine(1), editLogo->text(), editSign->text(), printSign, False});
        lvHeadings->addTopLevelItem(row);
        lvHeadingsCustomDrawItem(row);
        lvHeadings->setCurrentItem(row);
    } else if (QTreeWidgetItem* row = lvHeadings->currentItem()) {
        std::string storedName;
        MAPADatabase->readConfigString("institution/name", storedName);
        // The check runs before the row's texts are overwritten below. That way the keys follow an
        // edit of the heading they were written from, matched either by its flag or by its old
        // name.
        if (row->text(Selected) == True || row->text(Name) == QString::fromStdString(storedName))
            writeInstitutionKeys();
        const QString values[] = {editInstitutionName->text(), editDepartment->text(), memoLine(0), memoLine(1),
                                  editLogo->text(), editSign->text(), printSign};
        // values is in Column order, so column indexes it directly; Selected keeps its old text.
        for (int column = Name; column <= PrintSign; ++column)
            row->setText(column, values[column]);
    }
    // The database vector is refilled first, then written.
    storeHeadings();
    saveHeadingTable();
    setEditMode(false);
}

void TFormInstitutionDataConfig::btCancelClick()
{
    setEditMode(false);
    // Reloading discards the panel's edits; a cancelled Add returns to the current row.
    if (QTreeWidgetItem* row = lvHeadings->currentItem())
        loadRow(row);
    else
        clearFields();
}

void TFormInstitutionDataConfig::btDelClick()
{
    QTreeWidgetItem* row = lvHeadings->currentItem();
    if (!row)
        return;
    // Nothing changes unless the user confirms.
    if (!zuvo::ui::confirmDestructive(qtr("Desea eliminar este rótulo?"), qtr("Atención")))
        return;
    // Deleting the default row empties its institution keys and sets the print flag to "0".
    if (row->text(Selected) == True) {
        for (const char* key : {"institution/name", "institution/department", "institution/data[0]",
                                "institution/data[1]", "institution/logo", "institution/sign"})
            setConfig(key, QString());
        setConfig("institution/printSign", QStringLiteral("0"));
    }
    // No row is selected after a deletion.
    const QSignalBlocker quiet(lvHeadings);
    // Deleting a QTreeWidgetItem removes it from its tree.
    delete row;
    lvHeadings->setCurrentItem(nullptr);
    lvHeadings->clearSelection();
    storeHeadings();
    saveHeadingTable();
    clearFields();
    lvHeadings->setFocus();
    // With signals still blocked, the buttons have to be refreshed by hand.
    enableRowButtons();
}

void TFormInstitutionDataConfig::btDefaultClick()
{
    QTreeWidgetItem* selected = lvHeadings->currentItem();
    if (!selected)
        return;
    for (int i = 0; i < lvHeadings->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvHeadings->topLevelItem(i);
        // Exactly one row ends up with "true", and each row is redrawn.
        row->setText(Selected, row == selected ? True : False);
        lvHeadingsCustomDrawItem(row);
    }
    lvHeadings->setFocus();
    // In browse mode the panel shows the selected row, so its values become the institution keys.
    writeInstitutionKeys();
    storeHeadings();
    saveHeadingTable();
}

void TFormInstitutionDataConfig::storeHeadings()
{
    // The database's own vector, taken by reference, is replaced by the rows in list order.
    std::vector<HeadingData>& headings = MAPADatabase->getHeadings();
    headings.clear();
    for (int i = 0; i < lvHeadings->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvHeadings->topLevelItem(i);
        HeadingData heading;
        heading.name = row->text(Name);
        heading.department = row->text(Department);
        heading.logo = row->text(Logo);
        heading.sign = row->text(Sign);
        heading.printSign = row->text(PrintSign);
        heading.data0 = row->text(Data0);
        heading.data1 = row->text(Data1);
        heading.selected = row->text(Selected);
        headings.push_back(heading);
    }
}

void TFormInstitutionDataConfig::saveHeadingTable()
{
    MAPADatabase->saveHeadingTable();
}

void TFormInstitutionDataConfig::choosePicture(QLineEdit* edit, QLabel* image)
{
    // The chooser starts at the current file only when that file still exists.
    const QString start = QFileInfo(edit->text()).isFile() ? edit->text() : QString();
    const std::optional<QString> path = zuvo::ui::choosers().openFile(this, QString(), start, pictureFilter());
    // A cancelled chooser changes nothing.
    if (!path)
        return;
    // The path is set before the read, so it stays in the box even when loadPicture throws.
    edit->setText(*path);
    loadPicture(image, *path);
}

void TFormInstitutionDataConfig::Button1Click()
{
    choosePicture(editLogo, imgLogo);
}

void TFormInstitutionDataConfig::Button2Click()
{
    choosePicture(editSign, imgSign);
}

void TFormInstitutionDataConfig::memoDataChange()
{
    QTextDocument* document = memoData->document();
    // Removing text below fires textChanged again; that second call finds two lines and returns.
    if (document->blockCount() <= 2)
        return;
    // Everything from the end of the second line on goes, so at most two lines stay.
    QTextCursor cursor(document);
    const QTextBlock second = document->findBlockByNumber(1);
    // This is the end of the second line. With lines "a", "b" and "c", the second block starts at
    // 2 with length 2, so the position is 3, just after "b". The selection to End then takes the
    // line break and "c".
    cursor.setPosition(second.position() + second.length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

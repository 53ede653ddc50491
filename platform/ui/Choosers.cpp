/*
 * Offers file, folder, colour and printer dialogs through the IChoosers interface, reached by
 * choosers() and exchanged by setChoosers through Seam. QtChoosers shows the Qt dialogs and turns
 * a cancelled dialog into an empty optional, while qtFileFilter converts pipe-separated filter
 * pairs into the form Qt's file dialog takes.
 */
#include "platform/ui/Choosers.h"
#include "platform/ui/Seam.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

namespace zuvo::ui {
namespace {

std::optional<QString> runFileDialog(QFileDialog& dialog)
{
    // Cancelling, or accepting with no file selected, gives nullopt; otherwise the first selected
    // file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

IChoosers& choosers()
{
    return Seam<IChoosers, QtChoosers>::get();
}

IChoosers* setChoosers(IChoosers* replacement)
{
    return Seam<IChoosers, QtChoosers>::replace(replacement);
}

QString qtFileFilter(const QString& classLibraryFilter)
{
    const QStringList parts = classLibraryFilter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts go in pairs of description and masks, and an odd last part is skipped. Example:
    // "Texts|*.txt;*.log|All|*.*" gives "Texts (*.txt *.log);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1].trimmed();
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString description = parts[i].trimmed();
        // A description that already contains a parenthesis is taken as it stands, without the
        // masks appended.
        entries.append(description.contains(QLatin1Char('('))
                           ? description
                           : QStringLiteral("%1 (%2)").arg(description, masks));
    }
    return entries.join(QStringLiteral(";;"));
}

std::optional<QString> QtChoosers::openFile(QWidget* parent, const QString& title, const QString& folder,
                                            const QString& filter)
{
    QFileDialog dialog(parent, title, folder, qtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
}

std::optional<QString> QtChoosers::saveFile(QWidget* parent, const QString& title, const QString& proposed,
                                            const QString& filter, const QString& defaultSuffix,
                                            bool askBeforeOverwriting)
{
    QFileDialog dialog(parent, title, QString(), qtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // Qt's option is the negation of askBeforeOverwriting.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !askBeforeOverwriting);
    // No start folder is passed; the proposed name given here is what the dialog opens with.
    dialog.selectFile(proposed);
    return runFileDialog(dialog);
}

std::optional<QString> QtChoosers::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, title, startFolder);
    // An empty path is how getExistingDirectory reports a cancel.
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QColor> QtChoosers::chooseColour(QWidget* parent, const QColor& initial)
{
    const QColor colour = QColorDialog::getColor(initial, parent);
    // getColor returns an invalid colour when the user cancels.
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

bool QtChoosers::setUpPrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    // When the dialog is accepted, the chosen settings are in printer.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace zuvo::ui

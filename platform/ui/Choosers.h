#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QPrinter;
class QWidget;

// File, folder and colour choosers and the printer dialog, behind one interface that tests replace:
// the production dialogs are modal and would block a test. Every chooser answers nothing
// (std::nullopt, false) when the user cancels.

namespace zuvo::ui {

class IChoosers {
public:
    virtual ~IChoosers() = default;
    // filter in the class library's form, pairs of description and masks: "Estudios (*.mapa)|*.mapa".
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& folder,
                                            const QString& filter) = 0;
    // proposed: a file name or path; defaultSuffix ("pdf") is added to a name typed without one.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& proposed,
                                            const QString& filter, const QString& defaultSuffix,
                                            bool askBeforeOverwriting) = 0;
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& title,
                                                const QString& startFolder) = 0;
    virtual std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) = 0;
    // The print dialog: true when the user confirmed; the printer then holds the chosen settings.
    virtual bool setUpPrinter(QWidget* parent, QPrinter& printer) = 0;
};

// The choosers in use: Qt's dialogs unless a test installed others.
IChoosers& choosers();
// Installs a replacement (nullptr: Qt's dialogs again) and returns the one it replaces.
IChoosers* setChoosers(IChoosers* replacement);

class QtChoosers : public IChoosers {
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& proposed,
                                    const QString& filter, const QString& defaultSuffix,
                                    bool askBeforeOverwriting) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) override;
    std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) override;
    bool setUpPrinter(QWidget* parent, QPrinter& printer) override;
};

// "Archivos Adobe PDF (*.pdf)|*.pdf" -> "Archivos Adobe PDF (*.pdf)" for QFileDialog; several pairs
// become entries separated by ";;". Masks separated by ';' in the class library are separated by
// blanks in Qt; a description without its masks in parentheses gets them added.
QString qtFileFilter(const QString& classLibraryFilter);

} // namespace zuvo::ui

#pragma once

#include "platform/ui/Choosers.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Shell.h"

#include <QColor>
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Test doubles of the user interface's seams. Each installs itself when made and puts back what it
// replaced when it goes, so a test only declares one:
//     zuvo::test::ScriptedMessages boxes;
//     boxes.answer(zuvo::ui::Answer::No);
// A question without a queued answer fails the test and answers Cancel (No where there is no Cancel):
// nothing ever waits for a user.

class QWidget;

namespace zuvo::test {

// Saves a picture of widget as <name>.png in the folder that ZUVO_SCREENSHOT_DIR names, when it is
// set: the layout tests leave their screens there to be looked at (run them under Xvfb for the
// real platform's drawing).
void keepPicture(QWidget* widget, const QString& name);

// Installs a double while it lives and puts back what it replaced.
template <class Interface>
class Installation {
public:
    using Setter = Interface* (*)(Interface*);
    Installation(Interface* self, Setter set) : m_set(set), m_previous(set(self)) {}
    ~Installation() { m_set(m_previous); }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

private:
    Setter m_set;
    Interface* m_previous;
};

struct ShownMessage {
    ui::MessageKind kind;
    QString title; // as shown: the product name where the caller gave none
    QString text;
    ui::MessageButtons buttons;
    ui::Answer defaultButton; // the button Enter presses
};

class ScriptedMessages : public ui::IMessages {
public:
    // Queues the answer to the next box that has a choice (a box with only OK answers OK by itself).
    void answer(ui::Answer next);
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

    const QList<ShownMessage>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); }

    ui::Answer show(ui::MessageKind kind, const QString& title, const QString& text, ui::MessageButtons buttons,
                    ui::Answer defaultButton) override;

private:
    QQueue<ui::Answer> m_answers;
    QList<ShownMessage> m_shown;
    Installation<ui::IMessages> m_installed{this, &ui::setMessages};
};

struct ChooserCall {
    enum class Kind { OpenFile, SaveFile, Folder, Colour, Printer } kind;
    QString title;
    QString proposed; // the folder, proposed file or start folder
    QString filter;   // in the class library's form
};

class ScriptedChoosers : public ui::IChoosers {
public:
    // std::nullopt answers "cancelled". File answers serve the open and save choosers in turn.
    void answerFile(std::optional<QString> path) { m_files.enqueue(std::move(path)); }
    void answerFolder(std::optional<QString> folder) { m_folders.enqueue(std::move(folder)); }
    void answerColour(std::optional<QColor> colour) { m_colours.enqueue(std::move(colour)); }
    // Confirms the print dialog with the printer writing a PDF to pdfPath (nullopt: cancelled).
    void answerPrinter(std::optional<QString> pdfPath) { m_printers.enqueue(std::move(pdfPath)); }

    const QList<ChooserCall>& calls() const { return m_calls; }

    std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& proposed,
                                    const QString& filter, const QString& defaultSuffix,
                                    bool askBeforeOverwriting) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) override;
    std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) override;
    bool setUpPrinter(QWidget* parent, QPrinter& printer) override;

private:
    QQueue<std::optional<QString>> m_files;
    QQueue<std::optional<QString>> m_folders;
    QQueue<std::optional<QColor>> m_colours;
    QQueue<std::optional<QString>> m_printers;
    QList<ChooserCall> m_calls;
    Installation<ui::IChoosers> m_installed{this, &ui::setChoosers};
};

class RecordingShell : public ui::IShell {
public:
    bool open(const QUrl& target) override;
    QString errorString() const override { return result ? QString() : error; }

    QList<QUrl> opened;
    bool result = true; // what open() answers
    QString error = QStringLiteral("No hay ningún programa instalado para abrir archivos PDF.");
private:
    Installation<ui::IShell> m_installed{this, &ui::setShell};
};

class RecordingMailer : public ui::IMailer {
public:
    bool send(const ui::MailMessage& message) override;
    QString errorString() const override { return result ? QString() : QStringLiteral("fallo simulado"); }

    QList<ui::MailMessage> sent;
    bool result = true; // what send() answers
private:
    Installation<ui::IMailer> m_installed{this, &ui::setMailer};
};

// A stand-in for a desktop program (xdg-open, xdg-email), first on PATH while it lives: it records
// its arguments and prints and exits with what it is given.
class FakeProgram {
public:
    FakeProgram(const QString& name, int exitCode, const QByteArray& output = QByteArray());
    ~FakeProgram();
    FakeProgram(const FakeProgram&) = delete;
    FakeProgram& operator=(const FakeProgram&) = delete;

    QStringList arguments() const;   // of its last run; empty when it never ran

private:
    QString m_folder;
    QByteArray m_path;
};

} // namespace zuvo::test

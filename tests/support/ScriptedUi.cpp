#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QWidget>

#include <gtest/gtest.h>

namespace zuvo::test {
namespace {

bool offers(ui::MessageButtons buttons, ui::Answer answer)
{
    switch (buttons) {
    case ui::MessageButtons::Ok: return answer == ui::Answer::Ok;
    case ui::MessageButtons::OkCancel: return answer == ui::Answer::Ok || answer == ui::Answer::Cancel;
    case ui::MessageButtons::YesNo: return answer == ui::Answer::Yes || answer == ui::Answer::No;
    case ui::MessageButtons::YesNoCancel: return answer != ui::Answer::Ok;
    }
    return false;
}

template <class T>
T next(QQueue<T>& queue, const char* what)
{
    if (queue.isEmpty()) {
        ADD_FAILURE() << "a " << what << " opened without a scripted answer";
        return T{};
    }
    return queue.dequeue();
}

} // namespace

void ScriptedMessages::answer(ui::Answer next)
{
    m_answers.enqueue(next);
}

QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const ShownMessage& m : m_shown)
        out.append(m.text);
    return out;
}

ui::Answer ScriptedMessages::show(ui::MessageKind kind, const QString& title, const QString& text,
                                  ui::MessageButtons buttons, ui::Answer defaultButton)
{
    m_shown.append({kind, title.isEmpty() ? ui::applicationTitle() : title, text, buttons, defaultButton});
    if (!offers(buttons, defaultButton))
        ADD_FAILURE() << "the default button is not a button of the box: " << text.toStdString();
    if (buttons == ui::MessageButtons::Ok)
        return ui::Answer::Ok;
    const ui::Answer fallback = buttons == ui::MessageButtons::YesNo ? ui::Answer::No : ui::Answer::Cancel;
    if (m_answers.isEmpty()) {
        ADD_FAILURE() << "a question without a scripted answer: " << text.toStdString();
        return fallback;
    }
    const ui::Answer a = m_answers.dequeue();
    if (!offers(buttons, a)) {
        ADD_FAILURE() << "the scripted answer is not a button of the box: " << text.toStdString();
        return fallback;
    }
    return a;
}

std::optional<QString> ScriptedChoosers::openFile(QWidget*, const QString& title, const QString& folder,
                                                  const QString& filter)
{
    m_calls.append({ChooserCall::Kind::OpenFile, title, folder, filter});
    return next(m_files, "file chooser");
}

std::optional<QString> ScriptedChoosers::saveFile(QWidget*, const QString& title, const QString& proposed,
                                                  const QString& filter, const QString&, bool)
{
    m_calls.append({ChooserCall::Kind::SaveFile, title, proposed, filter});
    return next(m_files, "save chooser");
}

std::optional<QString> ScriptedChoosers::chooseFolder(QWidget*, const QString& title, const QString& startFolder)
{
    m_calls.append({ChooserCall::Kind::Folder, title, startFolder, QString()});
    return next(m_folders, "folder chooser");
}

std::optional<QColor> ScriptedChoosers::chooseColour(QWidget*, const QColor& initial)
{
    m_calls.append({ChooserCall::Kind::Colour, QString(), initial.name(), QString()});
    return next(m_colours, "colour chooser");
}

bool ScriptedChoosers::setUpPrinter(QWidget*, QPrinter& printer)
{
    m_calls.append({ChooserCall::Kind::Printer, QString(), QString(), QString()});
    const std::optional<QString> pdf = next(m_printers, "print dialog");
    if (!pdf)
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(*pdf);
    return true;
}

bool RecordingShell::open(const QUrl& target)
{
    opened.append(target);
    return result;
}

bool RecordingMailer::send(const ui::MailMessage& message)
{
    sent.append(message);
    return result;
}

FakeProgram::FakeProgram(const QString& name, int exitCode, const QByteArray& output)
    : m_folder(makeTempFolder(QStringLiteral("fake-") + name)), m_path(qgetenv("PATH"))
{
    const QString script = m_folder + QLatin1Char('/') + name;
    writeFileBytes(m_folder + QStringLiteral("/output"), output);
    writeFileBytes(script, "#!/bin/sh\n"
                           "dir=$(dirname \"$0\")\n"
                           "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$dir/args\"\n"
                           "cat \"$dir/output\"\n"
                           "exit " + QByteArray::number(exitCode) + "\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", m_folder.toLocal8Bit() + ':' + m_path);
}

FakeProgram::~FakeProgram()
{
    qputenv("PATH", m_path);
}

QStringList FakeProgram::arguments() const
{
    QFile file(m_folder + QStringLiteral("/args"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList args = QString::fromUtf8(file.readAll()).split(QLatin1Char('\0'));
    args.removeLast();   // after the last terminator
    return args;
}

void keepPicture(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZUVO_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace zuvo::test

#include "platform/ui/Shell.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Seam.h"
#include "platform/core/I18n.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zuvo::ui {
namespace {

// xdg-email and xdg-open answer at once for their own errors (no program for the request), but on
// some desktops they only return when the program they started closes: after this long the request
// counts as handed over. Finding a document's program takes far less than opening the document.
constexpr int MailHandOverMilliseconds = 10000;
constexpr int OpenHandOverMilliseconds = 3000;

} // namespace

IShell& shell()
{
    return Seam<IShell, DesktopShell>::get();
}

IShell* setShell(IShell* replacement)
{
    return Seam<IShell, DesktopShell>::replace(replacement);
}

bool openOrTell(const QUrl& target)
{
    IShell& desktop = shell();
    if (desktop.open(target))
        return true;
    QString text = qtr("No se pudo abrir %1.").arg(target.toDisplayString());
    if (!desktop.errorString().isEmpty())
        text += QStringLiteral("\n\n") + desktop.errorString();
    showInformation(text);
    return false;
}

namespace {

// The exit codes xdg-utils share: 3 no program for the request, 4 the program failed.
constexpr int XdgNoProgram = 3;
constexpr int XdgActionFailed = 4;

// Runs an xdg-utils program and waits for its own verdict. A program that is still running after the
// wait has handed the request over to the program that carries it out, which counts as success.
// noProgram is the reason given when the desktop has none for the request.
bool runXdg(const QString& name, const QStringList& arguments, int waitMilliseconds, const QString& noProgram,
            QString& error)
{
    error.clear();
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        error = noProgram + QLatin1Char(' ') + qtr("(no se encontró el programa %1)").arg(name);
        return false;
    }
    // Parented to the application so that a program still running after the wait is left alone.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start();
    if (!process->waitForStarted()) {
        error = qtr("No se pudo ejecutar %1: %2").arg(program, process->errorString());
        delete process;
        return false;
    }
    if (!process->waitForFinished(waitMilliseconds)) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
    if (process->exitStatus() != QProcess::NormalExit)
        error = qtr("%1 terminó de forma anormal: %2").arg(name, output);
    else if (process->exitCode() == XdgNoProgram || process->exitCode() == XdgActionFailed)
        error = noProgram;
    else if (process->exitCode() != 0)
        error = qtr("%1 terminó con el código %2: %3").arg(name).arg(process->exitCode()).arg(output);
    delete process;
    return error.isEmpty();
}

} // namespace

bool DesktopShell::open(const QUrl& target)
{
    QString noProgram = qtr("No hay ningún programa instalado para abrir %1.").arg(target.toDisplayString());
    if (target.isLocalFile()) {
        const QString suffix = QFileInfo(target.toLocalFile()).suffix().toUpper();
        if (!suffix.isEmpty())
            noProgram = qtr("No hay ningún programa instalado para abrir archivos %1.").arg(suffix);
    } else if (target.scheme() == QLatin1String("mailto")) {
        noProgram = qtr("No hay ningún programa de correo instalado.");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() && !target.isLocalFile()
        && QDesktopServices::openUrl(target)) {
        // Without xdg-open Qt still finds a web browser of its own.
        m_error.clear();
        return true;
    }
    const QString argument = target.isLocalFile() ? target.toLocalFile() : target.toString(QUrl::FullyEncoded);
    return runXdg(QStringLiteral("xdg-open"), {argument}, OpenHandOverMilliseconds, noProgram, m_error);
}

IMailer& mailer()
{
    return Seam<IMailer, XdgMailer>::get();
}

IMailer* setMailer(IMailer* replacement)
{
    return Seam<IMailer, XdgMailer>::replace(replacement);
}

QStringList XdgMailer::arguments(const MailMessage& message)
{
    // Qt passes the arguments as UTF-8 whatever the locale says.
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject,
                     QStringLiteral("--body"), message.body};
    for (const QString& file : message.attachments)
        args << QStringLiteral("--attach") << file;
    for (const MailRecipient& r : message.recipients)
        if (r.copy && !r.address.isEmpty())
            args << QStringLiteral("--cc") << r.address;
    for (const MailRecipient& r : message.recipients)
        if (!r.copy && !r.address.isEmpty())
            args << r.address;
    return args;
}

bool XdgMailer::send(const MailMessage& message)
{
    return runXdg(QStringLiteral("xdg-email"), arguments(message), MailHandOverMilliseconds,
                  qtr("No hay ningún programa de correo instalado."), m_error);
}

} // namespace zuvo::ui

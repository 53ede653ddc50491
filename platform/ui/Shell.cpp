#include "platform/ui/Shell.h"
#include "platform/ui/Seam.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace zuvo::ui {
namespace {

// xdg-email answers at once for its own errors, but with some mail programs it only returns when the
// compose window closes: after this long the message counts as handed over.
constexpr int HandOverMilliseconds = 10000;

} // namespace

IShell& shell()
{
    return Seam<IShell, DesktopShell>::get();
}

IShell* setShell(IShell* replacement)
{
    return Seam<IShell, DesktopShell>::replace(replacement);
}

bool DesktopShell::open(const QUrl& target)
{
    return QDesktopServices::openUrl(target);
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
    m_error.clear();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("No se encontró el programa xdg-email");
        return false;
    }
    // Parented to the application so that a mail program still running after the wait is left alone.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments(message));
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start();
    if (!process->waitForStarted()) {
        m_error = QStringLiteral("No se pudo ejecutar %1: %2").arg(program, process->errorString());
        delete process;
        return false;
    }
    if (!process->waitForFinished(HandOverMilliseconds)) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
    if (process->exitStatus() != QProcess::NormalExit)
        m_error = QStringLiteral("xdg-email terminó de forma anormal: %1").arg(output);
    else if (!ok)
        m_error = QStringLiteral("xdg-email terminó con el código %1: %2").arg(process->exitCode()).arg(output);
    delete process;
    return ok;
}

} // namespace zuvo::ui

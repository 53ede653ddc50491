#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The desktop's "open" (documents, web and mailto links) and the hand-over of an e-mail to the
// user's mail program, behind interfaces that tests replace with recorders.

namespace zuvo::ui {

class IShell {
public:
    virtual ~IShell() = default;
    // Opens a document or link with the desktop's program for it. False when none opened it;
    // errorString() then says why.
    virtual bool open(const QUrl& target) = 0;
    virtual QString errorString() const { return {}; }
};

IShell& shell();
// Installs a replacement (nullptr: the desktop again) and returns the one it replaces.
IShell* setShell(IShell* replacement);
// Opens target through shell(); when nothing opened it, tells the user what and why. False then.
bool openOrTell(const QUrl& target);

// The freedesktop opener: xdg-open, found on PATH. Its start is not the document shown: when the
// desktop has no program for the document's type xdg-open ends at once with an error of its own.
class DesktopShell : public IShell {
public:
    bool open(const QUrl& target) override;
    QString errorString() const override { return m_error; }

private:
    QString m_error;
};

struct MailRecipient {
    QString name;
    QString address;
    bool copy = false; // a copy (CC) recipient
};

struct MailMessage {
    QString subject;
    QString body;
    QStringList attachments; // file paths
    QList<MailRecipient> recipients;
};

class IMailer {
public:
    virtual ~IMailer() = default;
    // Hands the message to the mail program, which shows its own compose window. False when that
    // failed; errorString() then says why.
    virtual bool send(const MailMessage& message) = 0;
    virtual QString errorString() const = 0;
};

IMailer& mailer();
// Installs a replacement (nullptr: xdg-email again) and returns the one it replaces.
IMailer* setMailer(IMailer* replacement);

// The freedesktop mail hand-over: xdg-email, found on PATH, run with an argument list (no shell).
class XdgMailer : public IMailer {
public:
    bool send(const MailMessage& message) override;
    QString errorString() const override { return m_error; }

    // --utf8 --subject S --body B, --attach F for each attachment, --cc A for each copy recipient,
    // then the addresses of the others. Recipients without an address are left out; the names are
    // too, since a mailto address carries none.
    static QStringList arguments(const MailMessage& message);

private:
    QString m_error;
};

} // namespace zuvo::ui

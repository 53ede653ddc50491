#include "platform/core/I18n.h"

#include <QDir>
#include <QLocale>
#include <QStringList>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>

namespace zuvo::i18n {
namespace {

const char* const Domains[] = {"default", "MapaReport", "IsoToLanguageNames"};
QString g_localeDir;
std::string g_language = "es";

} // namespace

const char* translate(const char* msgid)
{
    return msgid && *msgid ? ::gettext(msgid) : msgid;
}

const char* translateIn(const char* domain, const char* msgid)
{
    return msgid && *msgid ? ::dgettext(domain, msgid) : msgid;
}

void initialize(const QString& localeDir)
{
    // gettext ignores LANGUAGE while LC_MESSAGES is the C locale.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || !std::strcmp(messages, "C") || !std::strcmp(messages, "POSIX"))
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    g_localeDir = localeDir;
    const QByteArray dir = QDir(localeDir).absolutePath().toLocal8Bit();
    for (const char* domain : Domains) {
        ::bindtextdomain(domain, dir.constData());
        ::bind_textdomain_codeset(domain, "UTF-8");
    }
    ::textdomain("default");
    useLanguage(g_language);
}

QString localeDirectory()
{
    return g_localeDir;
}

void useLanguage(const std::string& language)
{
    g_language = language;
    // One language, never a list: a missing message shows the Spanish id.
    ::setenv("LANGUAGE", language.c_str(), 1);
    // Changing the domain flushes gettext's cache of translations.
    ::textdomain(::textdomain(nullptr));
}

std::string currentLanguage()
{
    return g_language;
}

std::string defaultLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    const QString first = languages.isEmpty() ? QLocale::system().name() : languages.first();
    const QString code = first.left(2).toLower();
    if (code == QLatin1String("es") || code == QLatin1String("it") || code == QLatin1String("pt"))
        return code.toStdString();
    return "en";
}

QStringList availableLanguages()
{
    return availableLanguages("default");
}

QStringList availableLanguages(const char* domain)
{
    QStringList out;
    const QDir dir(g_localeDir);
    const QString catalogue = QStringLiteral("/LC_MESSAGES/%1.mo").arg(QLatin1String(domain));
    for (const QString& lang : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFile::exists(dir.filePath(lang + catalogue)))
            out.append(lang);
    return out;
}

QString languageName(const QString& code)
{
    // The names catalogue is keyed by the Spanish name of each language, not by its code.
    static const struct {
        const char* code;
        const char* spanishName;
    } Names[] = {{"es", "Español"}, {"en", "Inglés"}, {"it", "Italiano"}, {"pt", "Portugués"}};
    const QString lower = code.toLower();
    for (const auto& entry : Names)
        if (lower == QLatin1String(entry.code))
            return QString::fromUtf8(translateIn("IsoToLanguageNames", entry.spanishName));
    return code;
}

void useTextDomain(const std::string& domain)
{
    ::textdomain(domain.c_str());
}

std::string currentTextDomain()
{
    const char* d = ::textdomain(nullptr);
    return d ? d : "messages";
}

Scope::Scope() : m_language(currentLanguage()), m_domain(currentTextDomain()) {}

Scope::~Scope()
{
    useTextDomain(m_domain);
    useLanguage(m_language);
}

} // namespace zuvo::i18n

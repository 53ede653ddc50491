#include "platform/core/I18n.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QStringList>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <libintl.h>

namespace zuvo::i18n {
namespace {

const char* const Domains[] = {"default", "MapaReport", "IsoToLanguageNames"};
QString g_localeDir;
std::string g_language = "es";
// Scopes open: a language used only for a while (the report's) leaves Qt's own texts alone, so the
// windows are not told twice of a language change they never show.
int g_scopes = 0;

// The user's own LANGUAGE list, kept before useLanguage() first replaces it with ours.
const std::string& userLanguageList()
{
    static const std::string saved = [] {
        const char* value = std::getenv("LANGUAGE");
        return std::string(value ? value : "");
    }();
    return saved;
}

// The language the C library would show messages in: the locale of LC_ALL, LC_MESSAGES or LANG (the
// first one set), or the first of LANGUAGE when that locale is not C. Empty for the C locale.
std::string systemLanguage()
{
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // C and POSIX speak no language, and gettext then ignores LANGUAGE as well.
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0)
        return {};
    const std::string& list = userLanguageList();
    const std::string first = list.substr(0, list.find(':'));
    return first.empty() ? locale : first;
}

// Qt's own texts (the file, print and colour dialogs, standard buttons, edit menus) from the Qt
// catalogues the system installs, one translator per language, made once.
void useQtLanguage(const std::string& language)
{
    static std::map<std::string, QTranslator*> loaded;
    static QTranslator* installed = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    auto it = loaded.find(language);
    if (it == loaded.end()) {
        auto* translator = new QTranslator(app);
        if (!translator->load(QLocale(QString::fromStdString(language)), QStringLiteral("qtbase"), QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete translator;
            translator = nullptr;
        }
        it = loaded.emplace(language, translator).first;
    }
    if (it->second == installed)
        return;
    if (installed)
        QCoreApplication::removeTranslator(installed);
    if (it->second)
        QCoreApplication::installTranslator(it->second);
    installed = it->second;
}

} // namespace

const char* translate(const char* msgid)
{
    return msgid && *msgid ? ::gettext(msgid) : msgid;
}

} // namespace zuvo::i18n

QString qtrc(const char* context, const char* msgid)
{
    // gettext keeps a context before its id, joined by an EOT; an id it does not find comes back as given.
    const std::string key = std::string(context) + '\004' + msgid;
    const char* found = ::gettext(key.c_str());
    return found == key.c_str() || key == found ? qtr(msgid) : QString::fromUtf8(found);
}

namespace zuvo::i18n {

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
    userLanguageList();
    g_language = language;
    // One language, never a list: a missing message shows the Spanish id.
    ::setenv("LANGUAGE", language.c_str(), 1);
    // Changing the domain flushes gettext's cache of translations.
    ::textdomain(::textdomain(nullptr));
    if (g_scopes == 0)
        useQtLanguage(language);
}

std::string currentLanguage()
{
    return g_language;
}

std::string defaultLanguage()
{
    // Read from the environment, not from Qt's system locale: that answers from the LANGUAGE our own
    // useLanguage() sets, and takes the C locale for English only when nothing set LANGUAGE.
    std::string code = systemLanguage();
    code = code.substr(0, code.find_first_of("_.@-"));
    for (char& c : code)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (code == "es" || code == "it" || code == "pt")
        return code;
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

Scope::Scope() : m_language(currentLanguage()), m_domain(currentTextDomain())
{
    ++g_scopes;
}

Scope::~Scope()
{
    useTextDomain(m_domain);
    useLanguage(m_language);
    --g_scopes;
}

} // namespace zuvo::i18n

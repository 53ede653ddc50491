#pragma once

#include <QString>
#include <QStringList>
#include <string>

// Message translation through GNU gettext. Spanish texts are the message ids; catalogues live in
// <program dir>/locale/<lang>/LC_MESSAGES/<domain>.mo for the domains "default", "MapaReport" and
// "IsoToLanguageNames".

namespace zuvo::i18n {

const char* translate(const char* msgid);                         // current domain, UTF-8
const char* translateIn(const char* domain, const char* msgid);  // a given domain, UTF-8

// Binds the three domains to localeDir (UTF-8 output) and makes "default" current. Call once at
// start-up, after the application object exists.
void initialize(const QString& localeDir);
QString localeDirectory();

// The language of the messages: "es", "en", "it", "pt", ... Switching takes effect at once, for Qt's
// own dialogs and buttons too where the system has Qt's catalogue of that language.
void useLanguage(const std::string& language);
std::string currentLanguage();

// The user's interface language mapped to one of the program's: "en", "es", "it" or "pt"; English
// for any other and for the C locale (LANG unset, "C", "C.UTF-8", "POSIX"). Taken from the
// environment the process started with, whatever useLanguage() has set since.
std::string defaultLanguage();

// The languages that have a catalogue of the "default" domain ("es" among them).
QStringList availableLanguages();
// The languages that have a catalogue of the given domain, by code in name order.
QStringList availableLanguages(const char* domain);

// The name of a language code ("en") in the current language, from the "IsoToLanguageNames"
// catalogue; the code itself for a language that catalogue does not name.
QString languageName(const QString& code);

void useTextDomain(const std::string& domain);
std::string currentTextDomain();

// Restores the language and the text domain of its construction when it ends. Meanwhile Qt's own
// texts keep the language they had.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    std::string m_language;
    std::string m_domain;
};

} // namespace zuvo::i18n

// The translation call of the system's code: _("Texto") gives the UTF-8 translation.
#define _(msgid) ::zuvo::i18n::translate(msgid)
// The same as a QString.
inline QString qtr(const char* msgid) { return QString::fromUtf8(::zuvo::i18n::translate(msgid)); }
// The translation of a word in a context (the catalogue's msgctxt), for a word whose translation
// depends on where it stands, as an adjective's gender on the noun before it; the word's own
// translation where the catalogue holds none for that context.
QString qtrc(const char* context, const char* msgid);

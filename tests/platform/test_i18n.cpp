/*
 * Checks the translation layer: switching language and text domain, restoring both when a scope
 * ends, and listing the languages whose catalogues exist under the test locale folder. Source
 * texts are Spanish, so Spanish, and any language without a catalogue, show them unchanged.
 */
#include "platform/core/I18n.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
const char* const Running = "Tessamond ZUVO ya se está ejecutando en este equipo.";
}

TEST(I18n, ReportLanguageSwitchesAndComesBack)
{
    ::unsetenv("LANG");
    ::unsetenv("LC_ALL");
    // With LANG and LC_ALL cleared the environment cannot pick a language, so only useLanguage
    // decides what _ returns.
    zuvo::i18n::initialize(zuvo::test::localeDir());
    zuvo::i18n::useLanguage("en");
    ASSERT_STREQ(_(Running), "Tessamond ZUVO is already running on this computer.");
    {
        // The scope saves the current language and domain and restores them when it ends, as
        // currentLanguage and currentTextDomain show after the block.
        zuvo::i18n::Scope scope;
        zuvo::i18n::useTextDomain("MapaReport");
        zuvo::i18n::useLanguage("it");
        EXPECT_STREQ(_("Informe"), "Referto");
        // translateIn names its domain itself, so its result does not depend on the current
        // domain.
        EXPECT_STREQ(zuvo::i18n::translateIn("MapaReport", "Informe"), "Referto");
    }
    EXPECT_EQ(zuvo::i18n::currentLanguage(), "en");
    EXPECT_EQ(zuvo::i18n::currentTextDomain(), "default");
    EXPECT_STREQ(_(Running), "Tessamond ZUVO is already running on this computer.");
    EXPECT_EQ(qtr(Running), QStringLiteral("Tessamond ZUVO is already running on this computer."));

    zuvo::i18n::useLanguage("es");
    EXPECT_STREQ(_(Running), Running);
    zuvo::i18n::useLanguage("xx");
    EXPECT_STREQ(_(Running), Running) << "an unknown language shows the Spanish text";
}

TEST(I18n, EveryLanguageHasItsCatalogue)
{
    zuvo::i18n::initialize(zuvo::test::localeDir());
    EXPECT_EQ(zuvo::i18n::availableLanguages(),
              (QStringList{QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("pt")}));
    zuvo::i18n::useLanguage("pt");
    // Both lookups use the IsoToLanguageNames domain. "Italiano" is the same word in Portuguese
    // and "Inglés" is not.
    EXPECT_STREQ(zuvo::i18n::translateIn("IsoToLanguageNames", "Italiano"), "Italiano");
    EXPECT_STREQ(zuvo::i18n::translateIn("IsoToLanguageNames", "Inglés"), "Inglês");
}

TEST(I18n, LanguagesOfADomainAndTheirNames)
{
    zuvo::i18n::initialize(zuvo::test::localeDir());
    EXPECT_EQ(zuvo::i18n::availableLanguages("MapaReport"),
              (QStringList{QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("pt")}));
    EXPECT_TRUE(zuvo::i18n::availableLanguages("noSuchDomain").isEmpty());
    zuvo::i18n::useLanguage("en");
    EXPECT_EQ(zuvo::i18n::languageName(QStringLiteral("it")), QStringLiteral("Italian"));
    // Codes are matched ignoring case, and the name comes in the current language, as "Portugués"
    // under Spanish shows.
    EXPECT_EQ(zuvo::i18n::languageName(QStringLiteral("ES")), QStringLiteral("Spanish"));
    EXPECT_EQ(zuvo::i18n::languageName(QStringLiteral("de")), QStringLiteral("de")) << "no name: the code";
    zuvo::i18n::useLanguage("es");
    EXPECT_EQ(zuvo::i18n::languageName(QStringLiteral("pt")), QStringLiteral("Portugués"));
}

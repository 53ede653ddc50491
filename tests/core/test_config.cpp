/*
 * Tests ConfigStore against the registry it keeps its values in. Texts fall back to a key's
 * default when missing or empty, and text and doubles read back exactly from a new store. Reading
 * a value stored as the other kind, or a binary value of the wrong size, raises
 * ERegistryException, and so does writing where the registry file cannot be made.
 */
#include "core/ConfigStore.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Registry.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ConfigStore, TextsFallBackToTheirDefaultWhenMissingOrEmpty)
{
    ConfigStore store;
    // "acquisition/sourceName" has the default "kbn01", while the other keys have none and read as
    // empty.
    EXPECT_EQ(store.readConfigString("acquisition/sourceName"), "kbn01");
    EXPECT_EQ(store.readConfigString("acquisition/source"), "");
    EXPECT_EQ(store.readConfigString("no/such/key"), "");
    store.writeConfigString("acquisition/sourceName", "");
    EXPECT_EQ(store.readConfigString("acquisition/sourceName"), "kbn01");
    store.writeConfigString("acquisition/sourceName", "otro");
    EXPECT_EQ(store.readConfigString("acquisition/sourceName"), "otro");

    // Texts are UTF-8 and may hold any character; slash and bracket keys stay apart.
    store.writeConfigString("institution/name", "Clínica “Ñandú” €");
    store.writeConfigString("institution/data[0]", "línea 0");
    store.writeConfigString("institution/data[1]", "línea 1");
    // A second store reads what the first wrote, so values are kept in the registry rather than in
    // the object.
    ConfigStore again;
    EXPECT_EQ(again.readConfigString("institution/name"), "Clínica “Ñandú” €");
    EXPECT_EQ(again.readConfigString("institution/data[0]"), "línea 0");
    EXPECT_EQ(again.readConfigString("institution/data[1]"), "línea 1");
    // Kept in section "Config" of the "DB" key.
    EXPECT_EQ(RegistryKey(QStringLiteral("Software\\Norlix\\Tessamond ZUVO\\DB\\Config"))
                  .readString(QStringLiteral("institution/name")),
              QStringLiteral("Clínica “Ñandú” €"));
}

TEST(ConfigStore, NumbersRoundTripExactly)
{
    // Fractions of a day such as 23/24, sums with rounding error, the extremes and denorm_min must
    // all come back bit for bit.
    const double values[] = {23.0 / 24, 0.5 / 24, 0.1 + 0.2, -1e-300, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(), 0.0};
    ConfigStore store;
    // An unwritten number reads as 0.0.
    EXPECT_EQ(store.readConfigFloat("acquisition/AwakeInit"), 0.0);
    for (const double value : values) {
        store.writeConfigFloat("acquisition/AsleepInit", value);
        EXPECT_EQ(ConfigStore().readConfigFloat("acquisition/AsleepInit"), value);
    }
    // -0.0 compares equal to 0.0, so its sign is checked on its own.
    store.writeConfigFloat("acquisition/AsleepInit", -0.0);
    EXPECT_TRUE(std::signbit(store.readConfigFloat("acquisition/AsleepInit")));
}

TEST(ConfigStore, AValueOfAnotherKindRaisesTheRegistryError)
{
    ConfigStore store;
    store.writeConfigString("acquisition/AwakeInit", "08:00");
    // A text where a number is read throws, and so does the reverse.
    EXPECT_THROW(store.readConfigFloat("acquisition/AwakeInit"), ERegistryException);
    store.writeConfigFloat("acquisition/AwakePS", 140.0);
    EXPECT_THROW(store.readConfigString("acquisition/AwakePS"), ERegistryException);
    // A binary value that is not 8 bytes is no number either.
    RegistryKey(QStringLiteral("DB\\Config")).writeBinary(QStringLiteral("acquisition/AwakeInterval"), "1234");
    EXPECT_THROW(store.readConfigFloat("acquisition/AwakeInterval"), ERegistryException);
}

TEST(ConfigStore, AWriteThatCannotBeStoredRaisesTheRegistryError)
{
    // A folder where the registry file should be: nothing can be written there.
    QDir().mkpath(RegistryKey::iniFilePath());
    ConfigStore store;
    EXPECT_THROW(store.writeConfigString("language/report", "en"), ERegistryException);
    // Both kinds of write raise the same error.
    EXPECT_THROW(store.writeConfigFloat("acquisition/AwakeInit", 0.25), ERegistryException);
}

/*
 * Checks the registry emulation, which keeps keys and typed values in an INI file under the test's
 * XDG config home. Reading a value as the wrong kind, or reading one that is missing, throws
 * ERegistryException.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/Registry.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(Registry, RoundTripsTextIntegerAndDouble)
{
    {
        // The key is opened here by its full path and read back below as "DB/Config". The leading
        // path parts are therefore optional, and "\" and "/" both separate levels.
        RegistryKey key(QStringLiteral("Software\\Norlix\\Tessamond ZUVO\\DB\\Config"));
        key.writeString(QStringLiteral("institution/name"), QStringLiteral("Clínica €"));
        key.writeInteger(QStringLiteral("count"), -5);
        // The double must come back bit for bit: EXPECT_EQ compares it with no tolerance, so a
        // value written with too few digits would fail.
        key.writeFloat(QStringLiteral("period/sleep"), 23.0 / 24 + 1e-13);
        // A text that looks like a typed value is still text when it is read back.
        key.writeString(QStringLiteral("tricky"), QStringLiteral("dword:12"));
    }
    // The INI file exists once the writing key has gone out of scope.
    EXPECT_TRUE(QFile::exists(zuvo::test::configHome() + QStringLiteral("/Norlix/Tessamond ZUVO.ini")));
    RegistryKey key(QStringLiteral("DB/Config"));
    EXPECT_EQ(key.readString(QStringLiteral("institution/name")), QStringLiteral("Clínica €"));
    EXPECT_EQ(key.readInteger(QStringLiteral("count")), -5);
    EXPECT_EQ(key.readFloat(QStringLiteral("period/sleep")), 23.0 / 24 + 1e-13);
    EXPECT_EQ(key.readString(QStringLiteral("tricky")), QStringLiteral("dword:12"));
    EXPECT_TRUE(key.valueExists(QStringLiteral("count")));
    EXPECT_FALSE(key.valueExists(QStringLiteral("missing")));
}

TEST(Registry, ReadingAnotherKindThrows)
{
    RegistryKey key(QStringLiteral("Software\\Norlix\\Tessamond ZUVO\\DB\\Config"));
    key.writeString(QStringLiteral("text"), QStringLiteral("12"));
    key.writeInteger(QStringLiteral("number"), 12);
    EXPECT_THROW(key.readFloat(QStringLiteral("text")), ERegistryException);
    EXPECT_THROW(key.readInteger(QStringLiteral("text")), ERegistryException);
    EXPECT_THROW(key.readString(QStringLiteral("number")), ERegistryException);
    EXPECT_THROW(key.readInteger(QStringLiteral("missing")), ERegistryException);
}

TEST(Registry, KeysAndSubkeys)
{
    RegistryKey modules(QStringLiteral("Software\\Norlix\\Tessamond ZUVO\\TrazaAplicacion\\Modulos"));
    EXPECT_FALSE(modules.exists());
    // The key is checked only after flush, which lets the new RegistryKey objects below see it.
    modules.create();
    modules.flush();
    EXPECT_TRUE(RegistryKey(QStringLiteral("TrazaAplicacion\\Modulos")).exists());
    EXPECT_TRUE(RegistryKey(QStringLiteral("TrazaAplicacion\\Modulos")).valueNames().isEmpty());
    EXPECT_EQ(RegistryKey(QStringLiteral("TrazaAplicacion")).subkeyNames(), QStringList{QStringLiteral("Modulos")});
}

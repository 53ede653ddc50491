/*
 * Tests the XML writer and parser, atomic file saving and folder creation. XmlWriter output is
 * parsed back with parseXml to check that text survives the round trip, and parseXml is held to
 * depth and attribute limits. saveFileAtomically and AtomicFileWriter must leave the old file
 * whole until a commit, and must raise EFCreateError with the system's reason when a write fails.
 * Full disks and read-only mounts are simulated in a child process from runInChild, so limits and
 * language changes stay out of the test process.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/SaveFile.h"
#include "platform/core/Xml.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using zuvo::test::makeTempFolder;
using zuvo::test::readFileBytes;

TEST(Xml, WriterKeepsAttributeOrderAndLatin1)
{
    XmlWriter w;
    w.startElement(QStringLiteral("patient"));
    w.attribute(QStringLiteral("zeta"), QStringLiteral("1"));
    w.attribute(QStringLiteral("alfa"), QStringLiteral("2"));
    // A std::string is taken as Latin-1 bytes: the raw byte 0xE9 reaches the output unchanged and
    // parses back as é.
    w.attribute(QStringLiteral("name"), std::string("Jos\xE9"));
    w.textElement(QStringLiteral("note"), QStringLiteral("5 € & <x>"));
    w.endElement();
    const QByteArray bytes = w.toBytes();

    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"));
    EXPECT_TRUE(bytes.contains("zeta=\"1\" alfa=\"2\" name=\"Jos\xE9\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("&#8364;"));
    const QDomDocument doc = parseXml(bytes, QStringLiteral("memory"));
    EXPECT_EQ(doc.documentElement().attribute(QStringLiteral("name")), QStringLiteral("José"));
    EXPECT_EQ(childText(doc.documentElement(), QStringLiteral("note")), QStringLiteral("5 € & <x>"));
}

TEST(Xml, WriterDropsForbiddenCharactersAndKeepsCarriageReturns)
{
    XmlWriter w;
    w.startElement(QStringLiteral("r"));
    // The control character 0x01 is not allowed in XML 1.0, so it is dropped, and the attribute
    // reads back as "xy".
    w.attribute(QStringLiteral("a"), QStringLiteral("x\x01y"));
    // The carriage return must be written as &#13;, or a parser would turn CR LF into LF. The
    // emoji lies outside the 16-bit range and must be written as one reference, &#128512;, not as
    // two surrogate halves.
    w.text(QStringLiteral("line1\r\nline2\x02 \U0001F600"));
    w.endElement();
    const QByteArray bytes = w.toBytes();
    EXPECT_FALSE(bytes.contains('\x01'));
    EXPECT_TRUE(bytes.contains("&#13;"));
    EXPECT_TRUE(bytes.contains("&#128512;"));
    const QDomDocument doc = parseXml(bytes, QStringLiteral("memory"));
    EXPECT_EQ(doc.documentElement().attribute(QStringLiteral("a")), QStringLiteral("xy"));
    EXPECT_EQ(doc.documentElement().text(), QStringLiteral("line1\r\nline2 \U0001F600"));
}

TEST(Xml, ParseErrorNamesFileLineAndColumn)
{
    const QString dir = makeTempFolder(QStringLiteral("xml"));
    zuvo::test::writeFileBytes(dir + QStringLiteral("/bad.xml"), "<a>\n  <b>\n</a>");
    try {
        readXmlFile(dir + QStringLiteral("/bad.xml"));
        FAIL() << "no error";
    } catch (const EXmlParseError& e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_NE(std::string(e.what()).find("bad.xml"), std::string::npos);
    }
    // A file that cannot be opened raises EFOpenError, a separate type from the parse error.
    EXPECT_THROW(readXmlFile(dir + QStringLiteral("/missing.xml")), EFOpenError);
}

TEST(Xml, DocumentNestedOrWithAttributesPastTheLimitsIsRefusedBeforeTheDom)
{
    // Markup characters in quoted values, comments and the declaration open no element.
    const QByteArray tag = "<a x='b>' y=\"/>\">";
    // Builds a document depth elements deep. The optional inside bytes are placed at the innermost
    // level.
    const auto nested = [&](int depth, const QByteArray& inside = {}) {
        return "<?xml version=\"1.0\"?>\n<!-- <a> -->\n" + tag.repeated(depth) + inside + QByteArray("</a>").repeated(depth);
    };
    // The tag is 17 characters long, so the 257th opening tag starts at column 1 + 256 × 17 =
    // 4353. Columns count from 1.
    const int pastTheLimit = 1 + 256 * static_cast<int>(tag.size());
    const auto attributes = [](int count) {
        QByteArray tag = "<?xml version=\"1.0\"?>\n<!-- <a> -->\n<a";
        for (int i = 0; i < count; ++i)
            tag += " a" + QByteArray::number(i) + "='1'";
        return tag + "/>";
    };
    const QString depthText = QStringLiteral("los elementos se anidan en más de 256 niveles");
    const QString attributesText = QStringLiteral("un elemento tiene más de 1024 atributos");
    const struct {
        const char* name;
        QByteArray bytes;
        int refusedColumn; // 0: parses
        QString why;
    } cases[] = {
        {"at the limit", nested(256), 0},
        {"at the limit, empty elements and other markup inside",
         nested(255, "<b/><![CDATA[<c><c>]]><?p <d>?><e z='>'></e>"), 0},
        {"one past the limit", nested(257), pastTheLimit, depthText},
        // A damaged or hand-made study file: the DOM would take minutes over it.
        {"thousands deep", nested(100000), pastTheLimit, depthText},
        {"attributes at the limit", attributes(1024), 0},
        {"attributes past the limit", attributes(1025), 1, attributesText},
        {"tens of thousands of attributes", attributes(80000), 1, attributesText},
    };
    for (const auto& c : cases) {
        try {
            // With no language chosen, the message is in Spanish: file name, line, column and
            // reason.
            const QDomDocument doc = parseXml(c.bytes, QStringLiteral("deep.mapa"));
            // Reached only when parsing succeeded, so only cases that expect it (refusedColumn 0)
            // pass here.
            EXPECT_EQ(c.refusedColumn, 0) << c.name;
            EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("a")) << c.name;
        } catch (const EXmlParseError& e) {
            EXPECT_EQ(e.line(), 3) << c.name;
            EXPECT_EQ(e.column(), c.refusedColumn) << c.name;
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QStringLiteral("deep.mapa (línea 3, columna %1): %2").arg(c.refusedColumn).arg(c.why)) << c.name;
        }
    }
}

// An entity's elements are seen only by a parser: they count all the same.
TEST(Xml, DocumentNestedPastTheLimitThroughAnEntityIsRefused)
{
    // The entity holds inside nested <a> elements and is used inside outside nested <a> elements,
    // so the depth is outside + inside. For example, 128 + 128 = 256 is accepted and 200 + 201 =
    // 401 is refused.
    const auto document = [](int outside, int inside) {
        return "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"" + QByteArray("<a>").repeated(inside)
             + QByteArray("</a>").repeated(inside) + "\">]>\n" + QByteArray("<a>").repeated(outside) + "&e;"
             + QByteArray("</a>").repeated(outside);
    };
    EXPECT_EQ(parseXml(document(128, 128), QStringLiteral("e.mapa")).documentElement().tagName(), QStringLiteral("a"));
    try {
        parseXml(document(200, 201), QStringLiteral("e.mapa"));
        ADD_FAILURE() << "a document 401 deep was read";
    } catch (const EXmlParseError& e) {
        EXPECT_EQ(e.line(), 3);
        // The column where the entity's content crosses the limit is not pinned; only the prefix
        // and the reason are checked.
        EXPECT_TRUE(QString::fromStdString(e.what()).startsWith(QStringLiteral("e.mapa (línea 3, columna ")));
        EXPECT_TRUE(QString::fromStdString(e.what()).endsWith(QStringLiteral("los elementos se anidan en más de 256 niveles")))
            << e.what();
    }
}

TEST(Xml, FailedSaveLeavesTheOldFileByteForByte)
{
    const QString dir = makeTempFolder(QStringLiteral("save"));
    const QString path = dir + QStringLiteral("/STUDIES");
    // Makes the old file that the failed save below must leave alone.
    saveFileAtomically(path, "old contents");

    // A file-size limit makes the write fail half way, as a full disk would.
    const int rc = zuvo::test::runInChild([&] {
        // With SIGXFSZ ignored, going past the limit makes the write fail with EFBIG instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            // 100000 bytes against a 4096-byte limit: the write is cut off part way.
            saveFileAtomically(path, QByteArray(100000, 'x'));
        } catch (const EFCreateError&) {
            return 0;
        }
        // Return codes: 0 means the expected error, 1 means the save claimed success.
        return 1;
    });
    EXPECT_EQ(rc, 0) << "the cut-off save was reported as success";
    EXPECT_EQ(readFileBytes(path), QByteArray("old contents"));

    // A folder that does not exist cannot be written into.
    EXPECT_THROW(saveFileAtomically(dir + QStringLiteral("/no/such/file"), "x"), EFCreateError);
}

// A full disk (a file-size limit here) stops a write part-way, in the first write or when the rest
// is flushed: the error names the system's reason, after words of ours in the user's language.
TEST(Xml, AFailedSaveSaysTheSystemsReasonInTheUsersLanguage)
{
    const QString path = makeTempFolder(QStringLiteral("full")) + QStringLiteral("/STUDIES");
    // Both sizes exceed the 4096-byte limit; the test requires the same message for each.
    for (const int size : {100000, 5000}) {
        SCOPED_TRACE(size);
        const int rc = zuvo::test::runInChild([&] {
            // The language is switched inside the child, along with the limit, so the parent's
            // language is not changed.
            zuvo::i18n::initialize(zuvo::test::localeDir());
            zuvo::i18n::useLanguage("en");
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                saveFileAtomically(path, QByteArray(size, 'x'));
            } catch (const EFCreateError& e) {
                // The text we add, in English, followed by strerror(EFBIG). Any other text goes to
                // stderr and the child returns 2.
                const std::string expected = "Could not write the file " + path.toStdString() + ": " + std::strerror(EFBIG);
                if (e.message() == expected)
                    return 0;
                std::fprintf(stderr, "%s\n", e.what());
                return 2;
            }
            return 1;
        });
        EXPECT_EQ(rc, 0);
    }
}

// A folder the program may not write into (a read-only mount; root passes over permissions but not
// over that): the step that failed and the system's reason, in the user's language, for a file that
// is there and one that is not.
TEST(Xml, ASaveIntoAReadOnlyFolderSaysWhichStepFailedAndWhy)
{
    const QString folder = makeTempFolder(QStringLiteral("readonly"));
    const QString existing = folder + QStringLiteral("/STUDIES");
    saveFileAtomically(existing, "old contents");
    const int rc = zuvo::test::runInChild([&] {
        // Exit code 77 tells the parent to skip the test where a read-only mount cannot be made.
        if (!zuvo::test::mountReadOnlyInChild(folder))
            return 77;
        zuvo::i18n::initialize(zuvo::test::localeDir());
        zuvo::i18n::useLanguage("en");
        const std::string why = std::strerror(EROFS);
        const struct {
            QString path;
            std::string expected;
        } cases[] = {
            {existing, "Could not write the file " + existing.toStdString() + ": " + why},
            {folder + QStringLiteral("/PATIENTS"),
             "Could not create the file " + folder.toStdString() + "/PATIENTS: " + why},
        };
        int failures = 0;
        for (const auto& c : cases) {
            try {
                saveFileAtomically(c.path, "new contents");
                // A save that succeeds counts as a failure, just as a wrong message does; the
                // child's exit code is the number of failures.
                ++failures;
            } catch (const EFCreateError& e) {
                if (e.message() != c.expected) {
                    std::fprintf(stderr, "%s\n", e.what());
                    ++failures;
                }
            }
        }
        return failures;
    });
    if (rc == 77)
        GTEST_SKIP() << "no read-only mount here";
    EXPECT_EQ(rc, 0);
    // The parent checks that the read-only save left the old bytes.
    EXPECT_EQ(readFileBytes(existing), QByteArray("old contents"));
}

// A folder with the temporaries' subfolder keeps every temporary file there, under a name no user
// gives a file; anywhere else the temporary goes beside the file. Either way the old file stays
// whole until the new one takes its place, and a save given up leaves no temporary behind.
TEST(Xml, ASaveKeepsItsTemporaryInTheTemporariesFolderWhereThereIsOne)
{
    for (const bool apart : {true, false}) {
        SCOPED_TRACE(apart ? "with the temporaries' folder" : "without it");
        const QString folder = makeTempFolder(apart ? QStringLiteral("apart") : QStringLiteral("beside"));
        // kTemporariesFolderName is the subfolder that, when present, holds all temporary files.
        const QString temporaries = folder + QLatin1Char('/') + QLatin1String(kTemporariesFolderName);
        if (apart)
            ASSERT_TRUE(QDir().mkdir(temporaries));
        const QString path = folder + QStringLiteral("/STUDIES");
        saveFileAtomically(path, "old");
        {
            AtomicFileWriter file(path);
            file.write("new", 3);
            const QStringList beside = QDir(folder).entryList(QDir::Files);
            const QStringList inside = QDir(temporaries).entryList(QDir::Files);
            // Without the subfolder, the temporary sits beside the file and is picked out by its
            // ".zuvo-" part.
            const QStringList temporary = apart ? inside : beside.filter(QStringLiteral(".zuvo-"));
            ASSERT_EQ(temporary.size(), 1) << beside.join(' ').toStdString();
            EXPECT_TRUE(isTemporaryFileName(temporary[0].toStdString())) << temporary[0].toStdString();
            EXPECT_TRUE(temporary[0].startsWith(QStringLiteral("STUDIES.zuvo-"))) << temporary[0].toStdString();
            if (apart)
                EXPECT_EQ(beside, QStringList{QStringLiteral("STUDIES")});
            // Until commit, readers still see the old bytes.
            EXPECT_EQ(readFileBytes(path), QByteArray("old"));
            file.commit();
        }
        EXPECT_EQ(readFileBytes(path), QByteArray("new"));
        {
            // Destroyed without commit: the file keeps "new" and no temporary remains in either
            // folder.
            AtomicFileWriter abandoned(path);
            abandoned.write("lost", 4);
        }
        EXPECT_EQ(readFileBytes(path), QByteArray("new"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("STUDIES")});
        EXPECT_TRUE(QDir(temporaries).entryList(QDir::Files).isEmpty());
    }
    // These near misses are all rejected, so isTemporaryFileName checks more than a prefix: no
    // suffix, an empty suffix, a short suffix and a suffix with an underscore.
    for (const char* name : {"STUDIES.backup", "STUDIES.AbCdEf", "STUDIES.zuvo-", "STUDIES.zuvo-abc", "x.zuvo-ab_cde"})
        EXPECT_FALSE(isTemporaryFileName(name)) << name;
}

// A save through a symbolic link replaces the file it names and keeps the link; the file keeps its
// permissions.
TEST(Xml, ASaveThroughALinkReplacesTheFileItNamesWithItsPermissions)
{
    const QString folder = makeTempFolder(QStringLiteral("link"));
    const QString real = folder + QStringLiteral("/real");
    saveFileAtomically(real, "old");
    // The permissions are 0640, which the save through the link must keep on the real file.
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(real, folder + QStringLiteral("/STUDIES")));
    saveFileAtomically(folder + QStringLiteral("/STUDIES"), "new");
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/STUDIES")).isSymLink());
    EXPECT_EQ(readFileBytes(real), QByteArray("new"));
    // The User flags describe what the current user may do and repeat the Owner flags for the
    // owner, so they are masked out before comparing.
    EXPECT_EQ(QFile::permissions(real) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

TEST(Xml, AFolderIsMadeWithTheFoldersAboveItOrTheReasonIsGiven)
{
    const QString folder = makeTempFolder(QStringLiteral("folders"));
    createFolderPath(folder + QStringLiteral("/a/b/temp"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/a/b/temp")).isDir());
    // A second call on a folder that already exists must not throw.
    createFolderPath(folder + QStringLiteral("/a/b/temp"));
    zuvo::test::writeFileBytes(folder + QStringLiteral("/file"), "x");
    try {
        createFolderPath(folder + QStringLiteral("/file/temp"));
        ADD_FAILURE() << "a folder was made under a file";
    } catch (const EFCreateError& e) {
        // A path under a plain file fails with ENOTDIR, in the default Spanish message.
        EXPECT_EQ(e.message(), "No se pudo crear la carpeta " + folder.toStdString() + "/file/temp: " + std::strerror(ENOTDIR));
    }
}

TEST(Xml, FragmentsInsertExactlyAsIfWrittenInPlace)
{
    // Writes the same row either directly or into a separate writer. The name holds a Latin-1
    // byte, an ampersand, a control character and an angle bracket, so escaping and dropping are
    // covered.
    const auto writeRow = [](XmlWriter& w, int id) {
        w.startElement(QStringLiteral("row"));
        w.attribute(QStringLiteral("id"), QString::number(id));
        w.textElement(QStringLiteral("name"), std::string("Jos\xE9 & \x01<x>"));
        w.textElement(QStringLiteral("note"), QStringLiteral("5 €"));
        w.startElement(QStringLiteral("empty"));
        w.endElement();
        w.endElement();
    };
    XmlWriter direct;
    direct.startElement(QStringLiteral("table"));
    XmlWriter pieces;
    pieces.startElement(QStringLiteral("table"));
    for (int id = 1; id <= 2; ++id) {
        writeRow(direct, id);
        // Given 1, the level at which rows sit under table, so that the fragment's bytes line up
        // with rows written in place.
        XmlWriter piece(1);
        writeRow(piece, id);
        pieces.insertFragment(piece.fragment());
    }
    // Both the layout and the escaping must match byte for byte.
    EXPECT_EQ(pieces.toBytes(), direct.toBytes());
}

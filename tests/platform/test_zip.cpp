/*
 * Tests ZIP name checks, ZipWriter and ZipReader. Archives come from ZipWriter, from the system
 * zip tool, or from Python's zipfile when a name ZipWriter would refuse is needed. The system
 * unzip tool checks what ZipWriter writes, and ZipReader checks what the other tools write. The
 * tests require that a failed write, a failed extraction and a size cap all leave any existing
 * file at the destination unchanged. They also require that refusal messages carry the system's
 * reason in the user's language; disk limits are tried in a child process.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/Xml.h"
#include "platform/core/Zip.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using zuvo::test::makeTempFolder;
using zuvo::test::readFileBytes;
using zuvo::test::runTool;
using zuvo::test::writeFileBytes;

namespace {

// 300 similar lines give text that deflates well and is large enough to span several buffers.
QByteArray studyText()
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<mapaStudy version=\"1\" id=\"3\">\n";
    for (int i = 0; i < 300; ++i)
        text += "  <event time=\"" + QByteArray::number(i) + "\" sys=\"120\" dia=\"80\"/>\n";
    return text + "</mapaStudy>\n";
}

// Writes a file with Python's zipfile, which keeps any entry name as given.
void writeForeignArchive(const QString& path, const QString& entryName, const QByteArray& data)
{
    // The archive path and entry name come as arguments, and the entry's bytes come on standard
    // input.
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr(sys.argv[2], sys.stdin.buffer.read())\n");
    // The arguments are the program, its arguments, an empty working folder and the bytes for
    // standard input.
    const auto run = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, entryName}, {}, data);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(run.exitCode, 0) << run.output.constData();
}

} // namespace

TEST(ZipNames, OnlyRelativeNamesWithoutParentPartsAreSafe)
{
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"00000003.mapa", true}, {"sub/00000003.mapa", true}, {"a..b.report", true},
        {"", false},             {"/etc/passwd", false},      {"\\temp\\x", false},
        {"C:\\x.mapa", false},   {"../x.mapa", false},        {"a/../../x", false},
        {"..\\x.mapa", false},   {"a/..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSafeEntryName(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(ZipWriter, WritesDeflatedEntriesAndCommentThatStandardToolsRead)
{
    const QString folder = makeTempFolder("zip");
    writeFileBytes(folder + "/a.mapa", studyText());
    writeFileBytes(folder + "/b.report", "<r/>");
    const QByteArray comment = "[mapaArchive]\nStudyID=3\n\n";
    const QString path = folder + "/out.zip";
    {
        // Nothing is written until commit; the writer is scoped so that it closes before the tools
        // read the file.
        ZipWriter writer(path);
        writer.addFile("00000003.mapa", folder + "/a.mapa");
        writer.addFile("00000003.report", folder + "/b.report");
        writer.setComment(comment);
        writer.commit();
    }

    // unzip -t checks every entry's CRC.
    const auto test = runTool("unzip", {"-t", path});
    EXPECT_EQ(test.exitCode, 0) << test.output.constData();
    const auto list = runTool("unzip", {"-l", path});
    EXPECT_TRUE(list.output.contains("00000003.mapa") && list.output.contains("00000003.report"))
        << list.output.constData();
    const auto verbose = runTool("unzip", {"-v", path});
    // "Defl:" appears once per deflated entry, so both entries are deflated, including the
    // four-byte one.
    EXPECT_EQ(verbose.output.count("Defl:"), 2) << verbose.output.constData();
    const auto shown = runTool("unzip", {"-z", path});
    EXPECT_TRUE(shown.output.contains("[mapaArchive]\nStudyID=3\n")) << shown.output.constData();

    ZipReader reader(path);
    EXPECT_EQ(reader.comment(), comment);
    EXPECT_TRUE(reader.hasEntry("00000003.mapa"));
    // Entry lookup is exact and case-sensitive, with no suffix matching.
    EXPECT_FALSE(reader.hasEntry("00000003.MAPA"));
    EXPECT_FALSE(reader.hasEntry("00000003"));
    reader.extractTo("00000003.mapa", folder + "/back.mapa");
    EXPECT_EQ(readFileBytes(folder + "/back.mapa"), studyText());
    reader.extractTo("00000003.report", folder + "/back.report");
    EXPECT_EQ(readFileBytes(folder + "/back.report"), QByteArray("<r/>"));
}

TEST(ZipWriter, ArchiveWithoutEntriesIsStillWrittenWithItsComment)
{
    const QString folder = makeTempFolder("zip");
    const QString path = folder + "/empty.zip";
    // An older file at the path must be replaced even though the new archive has no entries.
    writeFileBytes(path, "an older archive");
    {
        ZipWriter writer(path);
        writer.setComment("[mapaArchive]\n");
        writer.commit();
    }
    ZipReader reader(path);
    EXPECT_EQ(reader.comment(), QByteArray("[mapaArchive]\n"));
    EXPECT_FALSE(reader.hasEntry("00000001.mapa"));
    const auto shown = runTool("unzip", {"-z", path});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(shown.output.contains("[mapaArchive]")) << shown.output.constData();
}

TEST(ZipWriter, FailureLeavesTheFileAtThePathUntouched)
{
    const QString folder = makeTempFolder("zip");
    const QString path = folder + "/keep.zip";
    writeFileBytes(path, "the archive that was there");
    writeFileBytes(folder + "/gone.mapa", studyText());

    // A source that disappears before the archive is written.
    {
        ZipWriter writer(path);
        writer.addFile("00000001.mapa", folder + "/gone.mapa");
        // The source is checked when added but read only at commit, so its removal fails the
        // commit.
        QFile::remove(folder + "/gone.mapa");
        EXPECT_THROW(writer.commit(), EArchiveError);
    }
    EXPECT_EQ(readFileBytes(path), QByteArray("the archive that was there"));

    // Refused at once: a missing source, an unsafe name, a comment the format cannot hold.
    {
        ZipWriter writer(path);
        writeFileBytes(folder + "/x.mapa", "x");
        EXPECT_THROW(writer.addFile("00000002.mapa", folder + "/missing.mapa"), EArchiveError);
        EXPECT_THROW(writer.addFile("../00000002.mapa", folder + "/x.mapa"), EArchiveError);
        EXPECT_THROW(writer.addFile("/tmp/00000002.mapa", folder + "/x.mapa"), EArchiveError);
        // kMaxArchiveComment is the largest comment accepted; one byte more is refused.
        EXPECT_THROW(writer.setComment(QByteArray(kMaxArchiveComment + 1, 'c')), EArchiveError);
        writer.addFile("00000002.mapa", folder + "/x.mapa");
        // A name already added is refused, even for the same source.
        EXPECT_THROW(writer.addFile("00000002.mapa", folder + "/x.mapa"), EArchiveError);
        // Abandoned without commit.
    }
    EXPECT_EQ(readFileBytes(path), QByteArray("the archive that was there"));
    // Hidden files are listed too, so a leftover dot-named temporary would show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList({"keep.zip", "x.mapa"}));

    // A missing folder is noticed at commit, not when the writer is made.
    ZipWriter nowhere(folder + "/no/such/folder/a.zip");
    EXPECT_THROW(nowhere.commit(), EArchiveError);
}

TEST(ZipReader, ReadsAnArchiveOfTheStandardZipTool)
{
    const QString folder = makeTempFolder("zip");
    writeFileBytes(folder + "/00000007.mapa", studyText());
    // The zip tool stores comment lines with CR LF ends.
    const auto made = runTool("zip", {"-q", "-z", "foreign.zip", "00000007.mapa"}, folder,
                              "[mapaArchive]\nStudyID=7\n\n.\n");
    ASSERT_EQ(made.exitCode, 0) << made.output.constData();

    ZipReader reader(folder + "/foreign.zip");
    EXPECT_TRUE(reader.comment().startsWith("[mapaArchive]\r\nStudyID=7\r\n")) << reader.comment().constData();
    ASSERT_TRUE(reader.hasEntry("00000007.mapa"));
    reader.extractTo("00000007.mapa", folder + "/copy.mapa");
    EXPECT_EQ(readFileBytes(folder + "/copy.mapa"), studyText());
    // read returns the entry's bytes in memory, and must match what extractTo wrote.
    EXPECT_EQ(reader.read("00000007.mapa"), studyText());
}

TEST(ZipReader, BadArchivesAndEntriesRaiseAndWriteNothing)
{
    const QString folder = makeTempFolder("zip");
    writeFileBytes(folder + "/not.zip", "plain text, not an archive");
    // Both a file that is not an archive and a missing file fail in the constructor.
    EXPECT_THROW(ZipReader(folder + "/not.zip"), EArchiveError);
    EXPECT_THROW(ZipReader(folder + "/missing.zip"), EArchiveError);

    // An entry that climbs out of the folder is never found by its own name.
    writeForeignArchive(folder + "/climb.zip", "../escaped.mapa", "x");
    {
        ZipReader reader(folder + "/climb.zip");
        EXPECT_FALSE(reader.hasEntry("../escaped.mapa"));
        EXPECT_THROW(reader.extractTo("../escaped.mapa", folder + "/out.mapa"), EArchiveError);
        // The stored name is not normalized, so "escaped.mapa" matches nothing either.
        EXPECT_THROW(reader.extractTo("escaped.mapa", folder + "/out.mapa"), EArchiveError);
        EXPECT_THROW(reader.read("../escaped.mapa"), EArchiveError);
        EXPECT_THROW(reader.read("escaped.mapa"), EArchiveError);
    }

    // Two megabytes of zeros deflate to a few kilobytes: the cap counts what inflates.
    writeForeignArchive(folder + "/bomb.zip", "00000001.mapa", QByteArray(2 * 1024 * 1024, '\0'));
    writeFileBytes(folder + "/dest.mapa", "older copy");
    {
        ZipReader reader(folder + "/bomb.zip");
        // The third argument caps the inflated size; 2 MiB against a 1 MiB cap is refused before
        // dest.mapa is replaced.
        EXPECT_THROW(reader.extractTo("00000001.mapa", folder + "/dest.mapa", 1024 * 1024), EArchiveError);
        EXPECT_EQ(readFileBytes(folder + "/dest.mapa"), QByteArray("older copy"));
        // A cap equal to the size is accepted.
        reader.extractTo("00000001.mapa", folder + "/dest.mapa", 2 * 1024 * 1024);
        EXPECT_EQ(readFileBytes(folder + "/dest.mapa").size(), 2 * 1024 * 1024);
        EXPECT_THROW(reader.read("00000001.mapa", 1024 * 1024), EArchiveError);
        EXPECT_EQ(reader.read("00000001.mapa", 2 * 1024 * 1024), QByteArray(2 * 1024 * 1024, '\0'));
    }

    // Damaged compressed data fails its check instead of giving a wrong file.
    writeForeignArchive(folder + "/damaged.zip", "00000001.mapa", studyText());
    QByteArray bytes = readFileBytes(folder + "/damaged.zip");
    // The local header's fixed 30 bytes plus the 13-byte name give 43, taken as the start of the
    // compressed data. Bytes 63 to 82 are then flipped with 0x5A.
    const qsizetype dataStart = 30 + qsizetype(sizeof "00000001.mapa") - 1;
    for (qsizetype i = dataStart + 20; i < dataStart + 40; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    writeFileBytes(folder + "/damaged.zip", bytes);
    {
        ZipReader reader(folder + "/damaged.zip");
        EXPECT_THROW(reader.extractTo("00000001.mapa", folder + "/damaged.mapa"), EArchiveError);
        // A damaged entry creates no file at the destination.
        EXPECT_FALSE(QFile::exists(folder + "/damaged.mapa"));
        EXPECT_THROW(reader.read("00000001.mapa"), EArchiveError);
    }
}

// The reasons of a refused archive entry or XML file read in the user's language, as the words
// around them do.
TEST(ZipReader, ReasonsOfARefusalInTheUsersLanguage)
{
    const QString folder = makeTempFolder("zip-en");
    writeForeignArchive(folder + "/one.zip", "00000001.mapa", "x");
    // The current language is saved so it can be restored before the checks, when a failed ASSERT
    // would stop the test.
    const std::string before = zuvo::i18n::currentLanguage();
    zuvo::i18n::initialize(zuvo::test::localeDir());
    zuvo::i18n::useLanguage("en");
    std::vector<std::string> messages;
    const auto refusal = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            messages.push_back(e.message());
        }
    };
    ZipReader reader(folder + "/one.zip");
    refusal([&] { reader.extractTo("00000002.mapa", folder + "/out.mapa"); });
    refusal([&] { reader.extractTo("../x.mapa", folder + "/out.mapa"); });
    // A cap of 0 refuses even this one-byte entry.
    refusal([&] { reader.extractTo("00000001.mapa", folder + "/out.mapa", 0); });
    refusal([&] { parseXml("<a>\n<b></a>", QStringLiteral("x.mapa")); });
    zuvo::i18n::useLanguage(before);
    const std::string archive = "Could not read the archive " + (folder + "/one.zip").toStdString() + ": ";
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], archive + "it does not contain 00000002.mapa");
    EXPECT_EQ(messages[1], archive + "invalid entry name: ../x.mapa");
    EXPECT_EQ(messages[2], archive + "00000001.mapa takes more than 0 bytes");
    // Only the English prefix of the parse error is pinned.
    EXPECT_EQ(messages[3].rfind("x.mapa (line 2, column ", 0), 0u) << messages[3];
}

// What fails on the destination's side of an extraction (a full disk: a file-size limit here; a
// folder that is not there) is a failure to write that file, with the system's reason: the archive
// itself was read.
TEST(ZipReader, AnExtractionThatCannotWriteSaysSoWithTheSystemsReason)
{
    const QString folder = makeTempFolder("zip-full");
    writeForeignArchive(folder + "/one.zip", "00000001.mapa", studyText());
    const QString destination = folder + "/dest.mapa";
    const int rc = zuvo::test::runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            ZipReader(folder + "/one.zip").extractTo("00000001.mapa", destination);
        } catch (const EArchiveError& e) {
            // The child keeps the default Spanish. Writing is the step that fails, because the
            // archive itself was read.
            const std::string expected = "No se pudo escribir el archivo " + destination.toStdString() + ": " + std::strerror(EFBIG);
            if (e.message() == expected)
                return 0;
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
        return 1;
    });
    EXPECT_EQ(rc, 0);
    // After the failed write, neither the destination nor a temporary is left in the folder.
    EXPECT_FALSE(QFile::exists(destination));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"one.zip"});
    try {
        ZipReader(folder + "/one.zip").extractTo("00000001.mapa", folder + "/missing/dest.mapa");
        ADD_FAILURE() << "extracted into a folder that is not there";
    } catch (const EArchiveError& e) {
        // A missing folder fails at the create step, with ENOENT.
        EXPECT_EQ(e.message(), "No se pudo crear el archivo " + folder.toStdString() + "/missing/dest.mapa: "
                                   + std::strerror(ENOENT));
    }
}

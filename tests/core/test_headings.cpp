/*
 * Tests how HeadingTable reads and writes the HEADINGS file in a data folder, with each test
 * making its own temporary folder and building a table on it. A fresh folder gets a file with an
 * empty table. Saved headings load back with their order and texts. Reading takes only the known
 * children of heading elements. A damaged file loads as empty and is kept aside once before it is
 * overwritten. A missing folder loads as empty, but saving then throws EFCreateError.
 */
#include "core/HeadingTable.h"
#include "platform/core/Exceptions.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

using zuvo::test::makeTempFolder;
using zuvo::test::readFileBytes;
using zuvo::test::writeFileBytes;

TEST(Headings, FreshFolderGetsAFileWithoutHeadings)
{
    const QString folder = makeTempFolder(QStringLiteral("datos"));
    HeadingTable table(folder);
    // Loading a folder that has no HEADINGS writes the file, which is why the next check can
    // compare its exact bytes.
    table.loadHeadingTable();
    EXPECT_TRUE(table.getHeadings().empty());
    EXPECT_EQ(readFileBytes(folder + QStringLiteral("/HEADINGS")),
              QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<headingTable version=\"1\"/>\n"));
}

TEST(Headings, RoundTripKeepsOrderTextsAndMarks)
{
    const QString folder = makeTempFolder(QStringLiteral("datos"));
    HeadingTable table(folder);
    table.loadHeadingTable();
    // getHeadings() returns the list by reference, so this assignment edits the table itself. As
    // the expected XML shows, the braced fields go in order as name, department, logo, sign,
    // printSign, data0, data1, selected.
    table.getHeadings() = {
        {QStringLiteral(" Clínica Ñandú "), QString(), QStringLiteral("/img/logo.png"), QStringLiteral("/img/firma.png"),
         QStringLiteral("1"), QStringLiteral("Tel. 555 – “Guardia”"), QStringLiteral("Ω & <b>"), QStringLiteral("true")},
        {QStringLiteral("Segunda"), QStringLiteral("Cardiología"), QString(), QString(), QStringLiteral("0"),
         QString(), QString(), QStringLiteral("true")},
    };
    table.saveHeadingTable();

    // Only the first heading is checked byte by byte. The name keeps its outer spaces, the empty
    // department becomes a self-closed element, characters outside Latin-1 become numeric
    // references, and &, < and > are escaped.
    const QByteArray bytes = readFileBytes(table.fileName());
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<headingTable version=\"1\">\n"
                                 "  <heading>\n"
                                 "    <name> Cl\xEDnica \xD1" "and\xFA </name>\n"
                                 "    <department/>\n"
                                 "    <logo>/img/logo.png</logo>\n"
                                 "    <data0>Tel. 555 &#8211; &#8220;Guardia&#8221;</data0>\n"
                                 "    <data1>&#937; &amp; &lt;b&gt;</data1>\n"
                                 "    <sign>/img/firma.png</sign>\n"
                                 "    <printSign>1</printSign>\n"
                                 "    <selected>true</selected>\n"
                                 "  </heading>\n"))
        << bytes.toStdString();

    HeadingTable reloaded(folder);
    reloaded.loadHeadingTable();
    EXPECT_EQ(reloaded.getHeadings(), table.getHeadings());

    // Read at the first use: a table saved before anything read it writes what the file holds.
    HeadingTable unread(folder);
    // This table was never loaded, yet saving it leaves the file's bytes unchanged. So the save
    // reads the file first rather than writing an empty list.
    unread.saveHeadingTable();
    EXPECT_EQ(readFileBytes(table.fileName()), bytes);
    EXPECT_EQ(unread.getHeadings(), table.getHeadings());
}

TEST(Headings, ReadsChildrenByNameAndIgnoresOtherElements)
{
    const QString folder = makeTempFolder(QStringLiteral("datos"));
    writeFileBytes(folder + QStringLiteral("/HEADINGS"),
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                   "<otherRoot>\n"
                   "  <heading><selected>false</selected><extra>x</extra><name>B</name><name>C</name></heading>\n"
                   "  <notAHeading><name>skip</name></notAHeading>\n"
                   "  <heading/>\n"
                   "</otherRoot>\n");
    HeadingTable table(folder);
    table.loadHeadingTable();
    // Only the two heading elements count. The root's own name and the notAHeading element are not
    // checked.
    ASSERT_EQ(table.getHeadings().size(), 2u);
    HeadingData first;
    first.name = QStringLiteral("B");
    first.selected = QStringLiteral("false");
    // The first name element wins ("B", not "C"), unknown children such as extra are skipped, and
    // fields that are absent stay empty.
    EXPECT_EQ(table.getHeadings()[0], first);
    EXPECT_EQ(table.getHeadings()[1], HeadingData{});
}

TEST(Headings, DamagedFileLoadsEmptyAndIsKeptOnceBeforeTheFirstSave)
{
    const QString folder = makeTempFolder(QStringLiteral("datos"));
    const QString path = folder + QStringLiteral("/HEADINGS");
    // The root is never closed, so this text fails to parse.
    const QByteArray damaged = "<headingTable version=\"1\"><heading><name>Perdida</name></heading>";
    writeFileBytes(path, damaged);

    HeadingTable table(folder);
    EXPECT_NO_THROW(table.loadHeadingTable());
    EXPECT_TRUE(table.getHeadings().empty());
    // Loading leaves the damaged file as it was and makes no copy.
    EXPECT_EQ(readFileBytes(path), damaged);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));

    table.getHeadings().push_back({QStringLiteral("Nueva")});
    table.saveHeadingTable();
    table.getHeadings().push_back({QStringLiteral("Otra")});
    table.saveHeadingTable();
    // The first save puts the damaged bytes in HEADINGS.damaged. The second save does not
    // overwrite that copy with the first save's output.
    EXPECT_EQ(readFileBytes(path + QStringLiteral(".damaged")), damaged);
    HeadingTable reloaded(folder);
    reloaded.loadHeadingTable();
    EXPECT_EQ(reloaded.getHeadings(), table.getHeadings());
}

TEST(Headings, MissingFolderLoadsEmptyAndTheSaveSaysWhy)
{
    // Two levels below the temporary folder that are never created.
    const QString folder = makeTempFolder(QStringLiteral("x")) + QStringLiteral("/no/existe");
    HeadingTable table(folder);
    EXPECT_NO_THROW(table.loadHeadingTable());
    EXPECT_TRUE(table.getHeadings().empty());
    table.getHeadings().push_back({QStringLiteral("Nueva")});
    // The load above gave no error, so only the save reports that the file cannot be created.
    EXPECT_THROW(table.saveHeadingTable(), EFCreateError);
}

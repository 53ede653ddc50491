/*
 * Tests TXmlFileMAPAReportData, which keeps a study's report settings in an XML file. Passing true
 * to the constructor replaces the file with an empty MAPAReport root, while false reads the file,
 * or falls back to defaults without creating it if it is missing. Options that are not stored read
 * as "true" or as "", and user data are keyed texts. save writes only the entries held, user data
 * first, each group sorted by key. The tests also cover the change counter, tolerant loading,
 * parse errors, and a failed write that leaves the old file in place.
 */
#include "core/MAPAReportData.h"
#include "platform/core/Exceptions.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using zuvo::test::makeTempFolder;
using zuvo::test::readFileBytes;
using zuvo::test::writeFileBytes;

namespace {

QString settingsPath()
{
    // Each call makes a new folder, so no two tests share a settings file.
    return makeTempFolder(QStringLiteral("data")) + QStringLiteral("/00000001.report");
}

// Options that read "true" when the file holds nothing for them.
const char* const kDefaultOn[] = {"printSummaryTable", "printMAPAGraphic", "printDataTable", "printSeriesGraphic",
                                  "printCosinorGraphic", "printHistogramGraphic", "printStatistics"};
// Options that read "" when not stored; unknownOption shows that any other key also reads "".
const char* const kDefaultOff[] = {"printCorrelationGraphic", "printCircadianGraphic", "printExcluded",
                                   "fullDisclosurePrintChannel", "fullDisclosurePrintChannel2", "unknownOption"};

} // namespace

TEST(ReportData, NewFileHoldsOnlyTheRootAndEveryOptionReadsItsDefault)
{
    const QString path = settingsPath();
    writeFileBytes(path, "old settings of a study that is replaced");
    // true discards the earlier content and writes a file holding only the root.
    TXmlFileMAPAReportData created(path, true);
    EXPECT_EQ(readFileBytes(path), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<MAPAReport/>\n"));

    const TXmlFileMAPAReportData reread(path, false);
    // Both the object that created the file and a second one reading it must give the defaults.
    // The cast gives the braced list a single pointer type.
    for (const TXmlFileMAPAReportData* data : {static_cast<const TXmlFileMAPAReportData*>(&created), &reread}) {
        for (const char* key : kDefaultOn)
            EXPECT_EQ(data->getOption(key), "true") << key;
        for (const char* key : kDefaultOff)
            EXPECT_EQ(data->getOption(key), "") << key;
        // hasUserData does not add the key, whereas getUserData on an absent key does.
        EXPECT_FALSE(data->hasUserData("studyDateTime"));
    }
}

TEST(ReportData, MissingFileReadsDefaultsAndIsNotCreated)
{
    const QString path = settingsPath();
    TXmlFileMAPAReportData data(path, false);
    EXPECT_EQ(data.getOption("printDataTable"), "true");
    EXPECT_EQ(data.getOption("printExcluded"), "");
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ReportData, SaveWritesUserDataThenOptionsSortedAndReadsBack)
{
    const QString path = settingsPath();
    TXmlFileMAPAReportData data(path, true);
    data.setOption("printExcluded", "true");
    data.setOption("printDataTable", "false");
    // The value mixes Latin-1 bytes with XML special characters; the save escapes <, & and > but
    // leaves the double quote as it is in element text.
    data.setUserData("studyDateTime", "12/03/2024 a las 9 \xE9\xF1 <&\"x\">");
    // An empty value is still an entry, and it is saved as a self-closed element.
    data.setUserData("another", "");
    data.setUserData("removed", "x");
    data.removeUserData("removed");
    // Removing a key that was never set is accepted and does nothing.
    data.removeUserData("neverThere");
    data.save();

    const QByteArray bytes = readFileBytes(path);
    // "another" comes before "studyDateTime", and "printDataTable" before "printExcluded", so both
    // groups are sorted by key and default options are not written.
    EXPECT_EQ(bytes,
              QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                         "<MAPAReport>\n"
                         "  <userData key=\"another\"/>\n"
                         "  <userData key=\"studyDateTime\">12/03/2024 a las 9 \xE9\xF1 &lt;&amp;\"x\"&gt;</userData>\n"
                         "  <option key=\"printDataTable\">false</option>\n"
                         "  <option key=\"printExcluded\">true</option>\n"
                         "</MAPAReport>\n"));

    TXmlFileMAPAReportData back(path, false);
    EXPECT_EQ(back.getUserData("studyDateTime"), "12/03/2024 a las 9 \xE9\xF1 <&\"x\">");
    EXPECT_TRUE(back.hasUserData("another"));
    EXPECT_FALSE(back.hasUserData("removed"));
    EXPECT_EQ(back.getOption("printDataTable"), "false");
    EXPECT_EQ(back.getOption("printExcluded"), "true");
    EXPECT_EQ(back.getOption("printStatistics"), "true");
}

TEST(ReportData, OptionsChangeOnlyInMemoryUntilSaved)
{
    const QString path = settingsPath();
    TXmlFileMAPAReportData data(path, true);
    data.setOption("printExcluded", "true");
    EXPECT_EQ(data.getOption("printExcluded"), "true");
    // A second object reads the file on disk, which does not yet hold the option set in memory.
    EXPECT_EQ(TXmlFileMAPAReportData(path, false).getOption("printExcluded"), "");
}

TEST(ReportData, AskingForAbsentUserDataAddsAnEmptyEntryThatIsSaved)
{
    const QString path = settingsPath();
    TXmlFileMAPAReportData data(path, true);
    // Reading an absent key returns "" and adds an empty entry, which is then written as a
    // self-closed userData element.
    EXPECT_EQ(data.getUserData("studyDateTime"), "");
    EXPECT_TRUE(data.hasUserData("studyDateTime"));
    data.save();
    EXPECT_TRUE(readFileBytes(path).contains("<userData key=\"studyDateTime\"/>"));
}

// What the report was built from is current while the count of changes stays.
TEST(ReportData, EveryChangeOfTheEntriesIsCounted)
{
    TXmlFileMAPAReportData data(settingsPath(), true);
    unsigned long long last = data.changes();
    // Each step states whether the counter must move. Reads of present entries, a removal that
    // finds nothing, and a save must leave it unchanged.
    const struct {
        const char* step;
        std::function<void()> run;
        bool changes;
    } steps[] = {
        {"option set", [&] { data.setOption("printExcluded", "true"); }, true},
        {"option read", [&] { (void)data.getOption("printExcluded"); }, false},
        {"user data set", [&] { data.setUserData("studyDateTime", "01/02/2024"); }, true},
        {"present user data read", [&] { (void)data.getUserData("studyDateTime"); }, false},
        {"absent user data read, which adds it", [&] { (void)data.getUserData("doctorName"); }, true},
        {"user data removed", [&] { data.removeUserData("doctorName"); }, true},
        {"absent user data removed", [&] { data.removeUserData("doctorName"); }, false},
        {"saved", [&] { data.save(); }, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.run();
        // Only whether the counter moved is checked, not by how much.
        EXPECT_EQ(data.changes() != last, s.changes);
        last = data.changes();
    }
}

TEST(ReportData, LoadingIsTolerantOfOrderCaseAndForeignNodes)
{
    const QString path = settingsPath();
    // The root name differs, one option has no key, Option is capitalised, studyDateTime appears
    // twice, and one option is nested inside wrapper.
    writeFileBytes(path,
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                   "<otherRoot>\n"
                   "  <option key=\"printStatistics\">TRUE</option>\n"
                   "  <option key=\"printSeriesGraphic\">yes</option>\n"
                   "  <option key=\"printDataTable\">false</option>\n"
                   "  <!-- a comment -->\n"
                   "  <option>no key</option>\n"
                   "  <Option key=\"printExcluded\">true</Option>\n"
                   "  <userData key=\"studyDateTime\">first</userData>\n"
                   "  <userData key=\"studyDateTime\">last <b>bold</b> &#8364; &#233;</userData>\n"
                   "  <wrapper><option key=\"printCircadianGraphic\">true</option></wrapper>\n"
                   "</otherRoot>\n");
    TXmlFileMAPAReportData data(path, false);
    // isOptionOn takes "TRUE" as on but not "yes", while the value read is kept as it was stored.
    EXPECT_TRUE(isOptionOn(data.getOption("printStatistics")));
    EXPECT_FALSE(isOptionOn(data.getOption("printSeriesGraphic")));
    EXPECT_FALSE(isOptionOn(data.getOption("printDataTable")));
    // Element names are matched with their case, so Option is skipped and the default "" remains.
    EXPECT_EQ(data.getOption("printExcluded"), "");
    // Only direct children of the root are read; the option inside wrapper is ignored.
    EXPECT_EQ(data.getOption("printCircadianGraphic"), "");
    // The 8-bit texts hold Latin-1: a character beyond it reads as "?".
    EXPECT_EQ(data.getUserData("studyDateTime"), "last bold ? \xE9");

    data.save();
    const QByteArray bytes = readFileBytes(path);
    // Saving what was loaded writes user data before options, sorts the options, and drops the
    // elements that were ignored.
    EXPECT_TRUE(bytes.indexOf("<userData") < bytes.indexOf("<option")) << bytes.constData();
    EXPECT_TRUE(bytes.indexOf("printDataTable") < bytes.indexOf("printSeriesGraphic"));
    EXPECT_FALSE(bytes.contains("printExcluded"));
}

TEST(ReportData, DamagedFileRaisesAParseErrorAndIsLeftAsItWas)
{
    const QString path = settingsPath();
    // The option element is not closed before the root closes.
    const QByteArray damaged = "<MAPAReport><option key=\"printDataTable\">false</MAPAReport>";
    writeFileBytes(path, damaged);
    // Parsing happens in the constructor, which throws and leaves the file untouched.
    EXPECT_THROW(TXmlFileMAPAReportData(path, false), EXmlParseError);
    EXPECT_EQ(readFileBytes(path), damaged);
}

TEST(ReportData, FailedWriteRaisesTheFileErrorAndKeepsTheOldFile)
{
    const QString missingFolder = makeTempFolder(QStringLiteral("x")) + QStringLiteral("/none/00000001.report");
    // With true, the constructor writes the file at once, so a missing folder fails here.
    EXPECT_THROW(TXmlFileMAPAReportData(missingFolder, true), EFCreateError);

    const QString path = settingsPath();
    TXmlFileMAPAReportData data(path, true);
    data.setOption("printDataTable", "false");
    data.save();
    const QByteArray before = readFileBytes(path);
    // A file-size limit cuts the write short, as a full disk would.
    const int rc = zuvo::test::runInChild([&] {
        // With SIGXFSZ ignored, going past the size limit makes the write fail with an error
        // rather than ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 4096-byte limit, both soft and hard, far below the 100000-character value, so the save
        // cannot be written whole.
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        data.setUserData("studyDateTime", std::string(100000, 'x'));
        try {
            data.save();
        } catch (const EFCreateError&) {
            // 0 only when save reports the failure as EFCreateError.
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(rc, 0);
    // After the failed save the file still holds the bytes of the earlier save.
    EXPECT_EQ(readFileBytes(path), before);
}

#include "tests/core/DatabaseFixture.h"

// The study file read without a DOM, against the DOM.

// What reading a study file's protocol and readings gives: the error's type and text, or the
// protocol and every field of every reading.
struct StudyFileOutcome {
    std::string error;
    StudyData protocol;
    std::vector<std::string> readings;
};

StudyFileOutcome outcomeOf(const std::function<std::unique_ptr<TRawFileSignal<signed char>>(StudyData&)>& read)
{
    StudyFileOutcome outcome;
    try {
        const auto signal = read(outcome.protocol);
        for (const TSignal::dataStruct& d : signal->data)
            outcome.readings.push_back(cFormat("%u %u %u %u %u %u %u %u %u %u %u %u %.17g ", d.id, d.mode, d.PS, d.PD,
                                               d.FC, d.PS_ADQ, d.PD_ADQ, d.FC_ADQ, d.PAM, d.PP, d.DP, d.error, d.time)
                                       + d.note.toStdString());
    } catch (const std::exception& e) {
        outcome.error = std::string(typeid(e).name()) + ": " + e.what();
    }
    return outcome;
}

// The study file reader must give what the DOM gives, errors included, or step aside; a file the
// DOM refuses it never reads. Answers whether it read the file.
bool expectSameStudyAsTheDom(const QByteArray& bytes, const std::string& name)
{
    bool handled = true;
    const StudyFileOutcome fast = outcomeOf([&](StudyData& d) {
        std::unique_ptr<TRawFileSignal<signed char>> signal;
        handled = readProtocolAndSignal(bytes, d, signal);
        if (!handled)
            signal = std::make_unique<TRawFileSignal<signed char>>();
        return signal;
    });
    if (!handled)
        return false;
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(bytes)) << name;
    const StudyFileOutcome dom = outcomeOf([&](StudyData& d) {
        const QDomElement root = doc.documentElement();
        readProtocol(root, d);
        return readSignal(root);
    });
    EXPECT_EQ(fast.error, dom.error) << name;
    EXPECT_TRUE(fast.protocol == dom.protocol) << name;
    EXPECT_EQ(fast.readings, dom.readings) << name;
    return true;
}

TEST(Database, StudyFileReaderAgreesWithTheDomOrStepsAside)
{
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    const QByteArray protocol = "<protocol id=\"1\"><sleepTime>23:00</sleepTime><wakeupTime>07:00</wakeupTime>"
                                "<asleepPS>120</asleepPS><doctorName>x</doctorName></protocol>";
    const QByteArray event = "<event id=\"1\" modo=\"3\"><date>2024/01/31</date><time>08:05</time><ps>120</ps>"
                             "<ps_adq>121</ps_adq><pd>80</pd><pd_adq>81</pd_adq><fc>70</fc><fc_adq>71</fc_adq>"
                             "<error>0</error><note>caf\xE9 &amp; &lt;t&gt; &#8364;&#x1F600;</note></event>";
    const auto study = [&](const QByteArray& inside) { return decl + "<mapaStudy version=\"1\">" + inside + "</mapaStudy>\n"; };
    const QByteArray good = study(protocol + "<resultSet>" + event + event + "</resultSet>");
    const auto edited = [&](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
    const struct {
        const char* name;
        QByteArray bytes;
        bool handled;
    } cases[] = {
        {"as written", good, true},
        {"no readings", study(protocol + "<resultSet/>"), true},
        {"resultSet first", study("<resultSet>" + event + "</resultSet>" + protocol), true},
        {"no resultSet", study(protocol), true},
        {"resultSet only deeper", study(protocol + "<x><resultSet>" + event + "</resultSet></x>"), true},
        {"two resultSets", study(protocol + "<resultSet/><resultSet>" + event + "</resultSet>"), true},
        {"no protocol", study("<resultSet>" + event + "</resultSet>"), true},
        {"two protocols", study(protocol + "<protocol><sleepTime>1</sleepTime></protocol><resultSet/>"), true},
        {"no protocol and no resultSet", study(""), true},
        {"empty protocol", study("<protocol/><resultSet/>"), true},
        {"protocol beyond Latin-1", study("<protocol><doctorName>&#8364;\xE9</doctorName></protocol><resultSet/>"), true},
        {"other elements before the first event", edited("<resultSet>", "<resultSet><x><ps>9</ps></x>"), true},
        {"other elements after it read as events", edited("</resultSet>", "<x id=\"7\"><ps>9</ps></x></resultSet>"), true},
        {"fields nested and reordered", edited("<time>08:05</time><ps>120</ps>", "<x><ps>1<ps>2</ps></ps><time>08:05</time></x>"), true},
        {"comments, instructions, CDATA, blanks", edited("<ps>120</ps>", "\n\t<!-- c --><ps> <?p?>1<![CDATA[2]]>0 </ps>"), true},
        {"CDATA note", edited("<note>", "<note><![CDATA[<&>]]>"), true},
        {"blank note", edited("caf\xE9 &amp; &lt;t&gt; &#8364;&#x1F600;", " \t\r\n"), true},
        {"line ends in a note", edited("caf\xE9", "a\r\nb\rc&#13;"), true},
        {"no attributes", edited("<event id=\"1\" modo=\"3\">", "<event>"), true},
        {"empty fields", edited("<ps>120</ps>", "<ps/><pd></pd>"), true},
        {"no date", edited("<date>2024/01/31</date>", ""), true},
        {"another date separator", edited("2024/01/31", " 2024-1-31 "), true},
        {"time with another separator", edited("08:05", "08.05"), true},
        {"UTF-8 file", QByteArray(good).replace(decl, "<?xml version='1.0' encoding='utf-8'?>").replace("\xE9", "\xC3\xA9"), true},
        {"bad number", edited("<ps>120</ps>", "<ps>12x</ps>"), true},
        {"number in hexadecimal", edited("<ps>120</ps>", "<ps>0x78</ps>"), true},
        {"number too large", edited("<ps>120</ps>", "<ps>99999999999</ps>"), true},
        {"bad id", edited("id=\"1\"", "id=\"uno\""), true},
        {"bad date", edited("2024/01/31", "2024/13/45"), true},
        {"bad time", edited("08:05", "8:5"), true},
        {"no time", edited("<time>08:05</time>", ""), true},
        {"bad event and no protocol", study("<resultSet><event><ps>x</ps></event></resultSet>"), true},
        {"bad event then a damage", edited("<ps>120</ps>", "<ps>x</ps>").replace("</mapaStudy>", "</mapaStudio>"), false},
        {"cut", good.left(good.size() / 2), false},
        {"mismatched", edited("</ps>", "</pd>"), false},
        {"document type", QByteArray(good).replace(decl, decl + "<!DOCTYPE mapaStudy>"), false},
        {"prefixed name", edited("<ps>120</ps>", "<a:ps xmlns:a=\"u\">120</a:ps>"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expectSameStudyAsTheDom(c.bytes, c.name), c.handled) << c.name;
}

// Study files the program writes, with readings and notes at random, some of them then edited by
// hand or damaged: the reader agrees with the DOM on every one it reads, and reads every one written.
TEST(Database, StudyFileReaderAgreesWithTheDomOnRandomStudies)
{
    std::mt19937 random(23);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const notes[] = {"", " ", "caf\xC3\xA9", "a & b < c > d \" ' ]]>", "\r\n\t", "\xE2\x82\xAC \xF0\x9F\x98\x80",
                                 "x\x01y", "  dos  l\xC3\xADneas\naqu\xC3\xAD "};
    const char* const edits[][2] = {{"<ps>", "<!-- c --><ps>"}, {"</note>", "<![CDATA[ <> ]]></note>"},
                                    {"<time>", "<x><time>"},    {"</time>", "</time></x>"},
                                    {"<resultSet>", "<resultSet><?p?>\n"}, {"<event ", "<x/><event "},
                                    {"<protocol ", "<x/><protocol "}, {"</resultSet>", "</resultSet><resultSet/>"},
                                    {"<resultSet>", "<results>"}, {"</protocol>", "</protocol><protocol/>"},
                                    {"<pd>", "<pd>&#32;"}, {"\n", "\r\n"}};
    QDir().mkpath(dataFolderPath());
    const QString path = dataFile("00000001.mapa");
    int read = 0;
    for (int i = 0; i < 400; ++i) {
        TRawFileSignal<signed char> signal;
        for (int n = pick(4) == 0 ? 0 : pick(30); n > 0; --n) {
            TSignal::dataStruct d;
            d.time = EncodeDate(1990 + pick(40), 1 + pick(12), 1 + pick(28)) + pick(1440) / 1440.0;
            d.PS = d.PS_ADQ = static_cast<std::uint16_t>(pick(65536));
            d.PD = static_cast<std::uint16_t>(pick(300));
            d.FC_ADQ = static_cast<std::uint16_t>(pick(250));
            d.mode = static_cast<std::uint8_t>(pick(256));
            d.error = static_cast<std::uint8_t>(pick(4) == 0 ? pick(256) : 0);
            d.note = QString::fromUtf8(notes[pick(static_cast<int>(std::size(notes)))]);
            signal.data.push_back(d);
        }
        StudyData study;
        study.id = 1;
        study.sleepTime = "23:00";
        study.doctorName = "Dra. N\xFA\xF1" "ez & <otros>";
        writeStudyFile(path, study, PatientData(), &signal);
        QByteArray bytes = readFileBytes(path);
        if (i % 2 == 0) {
            ASSERT_TRUE(expectSameStudyAsTheDom(bytes, "as written")) << bytes.toStdString();
            ++read;
            continue;
        }
        for (int n = 1 + pick(2); n > 0; --n) {
            const auto& [from, to] = edits[pick(static_cast<int>(std::size(edits)))];
            const qsizetype where = bytes.indexOf(from);
            if (where >= 0)
                bytes.replace(where, qstrlen(from), to);
        }
        const qsizetype at = pick(static_cast<int>(bytes.size()));
        switch (pick(4)) {
        case 0: bytes.truncate(at); break;
        case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(8))); break;
        case 2: bytes.insert(at, "<&]\x01-"[pick(5)]); break;
        default: break; // edited only
        }
        read += expectSameStudyAsTheDom(bytes, bytes.toStdString()) ? 1 : 0;
        if (HasFailure())
            return;
    }
    EXPECT_GT(read, 250);
}

// A study file brought in under a new id is read without a DOM where it can be: what comes out (the
// study file written, the rows to list, whether it has a patient, or the error) is what the DOM
// gives. A document type declaration leaves a file to the DOM, which makes it the oracle.
TEST(Database, AnImportedStudyFileReadsTheSameWithoutTheDom)
{
    const auto outcome = [](const QByteArray& bytes) {
        std::string out;
        try {
            StudyData study;
            PatientData patient;
            bool hasPatient = false;
            out = importedStudyFile(bytes, "estudio.mapa", 42, study, patient, hasPatient).toStdString();
            StudyData row = study;
            out += cFormat("|%d %d %d|", row.id, row.status, hasPatient ? 1 : 0) + row.doctorName + "|"
                   + row.conclusions + "|" + patient.name + "|" + patient.surname + "|" + patient.city;
        } catch (const std::exception& e) {
            out = std::string("error ") + typeid(e).name() + ": " + e.what();
        }
        return out;
    };
    const QByteArray good = studyFileBytes(7, "Pe\xF1" "a");
    const auto edited = [&](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
    const qsizetype from = good.indexOf("<patient id");
    const QByteArray patient = good.mid(from, good.indexOf("</patient>") + 10 - from);
    const struct {
        const char* name;
        QByteArray bytes;
        bool error;
    } cases[] = {
        {"as written", good, false},
        {"patient after the study", QByteArray(good).replace(patient, "").replace("</mapaStudy>", patient + "</mapaStudy>"), false},
        {"no patient", QByteArray(good).replace(patient, ""), false},
        {"patient id not a number", edited("<patient id=\"7\"", "<patient id=\"x\""), false},
        {"patient without id", edited("<patient id=\"7\"", "<patient"), false},
        {"root id not a number", edited("mapaStudy version=\"1\" id=\"7\"", "mapaStudy version=\"1\" id=\"7a\""), false},
        {"root without id", edited("mapaStudy version=\"1\" id=\"7\"", "mapaStudy version=\"1\""), false},
        {"study id not a number", edited("<study id=\"7\"", "<study id=\"\""), true},
        {"no study", edited("<study id=", "<otro id=").replace("</study>", "</otro>"), false},
        {"a second study", edited("<patient id", "<study id=\"3\"><doctorName>Otro</doctorName></study><patient id"), false},
        {"texts nested, beyond Latin-1, CDATA and blanks",
         edited("<surname>", "<surname>\n <![CDATA[&]]>&#8364;<x>y</x> ").replace("Dr. ", "<b>Dr.</b> "), false},
        {"no protocol", edited("<protocol id=", "<otro id=").replace("</protocol>", "</otro>"), true},
        {"no readings element", edited("<resultSet>", "<otro>").replace("</resultSet>", "</otro>"), true},
        {"a bad reading", edited("<ps>120</ps>", "<ps>1x</ps>"), true},
        {"not well-formed", good.left(good.size() - 20), true},
    };
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.bytes.startsWith(decl));
        const std::string fast = outcome(c.bytes);
        EXPECT_EQ(fast, outcome(QByteArray(c.bytes).replace(decl, decl + "<!DOCTYPE mapaStudy>")));
        EXPECT_EQ(fast.starts_with("error "), c.error) << fast;
    }
}

/*
 * Checks that the study file readers give exactly what the DOM reader gives for the same bytes,
 * errors included. expectSameStudyAsTheDom drives the fast reader, the general-only reader and the
 * DOM through outcomeOf, which turns the protocol, every reading and any exception into comparable
 * values. It also compares the rebuilt study and patient rows through rebuildRowsOf. It then
 * returns studyReadFast's answer on whether the fast table reader takes the file, which the
 * callers check against what they expect. Hand-made cases, random written and damaged files, and
 * imported files all feed these helpers.
 */
#include "tests/core/DatabaseFixture.h"

// The study file read without a DOM, against the DOM.

// What reading a study file's protocol and readings gives: the error's type and text, or the
// protocol and every field of every reading.
struct StudyFileOutcome {
    // Empty when reading succeeded; otherwise the exception's dynamic type name, a colon and its
    // message, so two readers agree only if they fail the same way with the same text.
    std::string error;
    StudyData protocol;
    // One string per reading in file order: every numeric field, then the note.
    std::vector<std::string> readings;
};

// The reader fills the protocol in place and returns the signal. A throw leaves whatever protocol
// was filled before it, and that partial protocol is compared too, so readers must also fail at
// the same point.
StudyFileOutcome outcomeOf(const std::function<std::unique_ptr<TRawFileSignal<signed char>>(StudyData&)>& read)
{
    StudyFileOutcome outcome;
    try {
        const auto signal = read(outcome.protocol);
        // The time is printed with %.17g, enough digits to tell any two different doubles apart,
        // so a reading a hair off its minute shows up as a mismatch.
        for (const TSignal::dataStruct& d : signal->data)
            outcome.readings.push_back(cFormat("%u %u %u %u %u %u %u %u %u %u %u %u %.17g ", d.id, d.mode, d.PS, d.PD,
                                               d.FC, d.PS_ADQ, d.PD_ADQ, d.FC_ADQ, d.PAM, d.PP, d.DP, d.error, d.time)
                                       + d.note.toStdString());
    } catch (const std::exception& e) {
        // typeid on a reference to a polymorphic exception gives its most derived type, so a
        // subclass thrown by one reader and its base thrown by another do not match.
        outcome.error = std::string(typeid(e).name()) + ": " + e.what();
    }
    return outcome;
}

// Whether the fast reader reads a study file's protocol and readings itself.
bool studyReadFast(const QByteArray& bytes)
{
    // Both row callbacks do nothing, so only the returned flag counts; the protocol and readings
    // are checked against the DOM elsewhere.
    try {
        return readDataFileTables(
            bytes, QStringLiteral("memory"),
            {{nullptr, "protocol", DataFileTable::Rows::FirstNamed, {"sleepTime"}, {}},
             TRawFileSignal<signed char>::eventTable("resultSet")},
            DataFileTexts::Utf8, [](size_t, DataFileRow&) {}, [] {});
    } catch (const EXmlParseError&) {
        // A parse error counts as not read fast; any other exception leaves this function and
        // fails the test.
        return false;
    }
}

// The rows a rebuild lists for a study file, or the error's type: from readStudyFileRows, or from
// the DOM as the oracle.
std::string rebuildRowsOf(const std::function<void(StudyData&, PatientData&)>& read)
{
    StudyData study;
    PatientData patient;
    try {
        read(study, patient);
    } catch (const std::exception& e) {
        // On failure only the type is kept, not the message, so the rebuild and the DOM may fail
        // with different texts.
        return typeid(e).name();
    }
    // The fields are joined with '|', so a value that moves into a neighbouring field still
    // changes the string.
    return cFormat("%d %d %d|", study.id, study.patientId, study.status) + study.studyDateTime + "|" + study.doctorName
           + "|" + study.conclusions + "|" + std::to_string(patient.id) + "|" + patient.name + "|" + patient.surname
           + "|" + patient.phoneNumber;
}

void expectSameRebuildRowsAsTheDom(const QByteArray& bytes, const std::string& name)
{
    const std::string read = rebuildRowsOf(
        [&](StudyData& s, PatientData& p) { readStudyFileRows(bytes, QStringLiteral("memory"), s, p); });
    // The DOM side presets status to 1 and reads the root's first study and first patient child;
    // firstChildElement ignores any later ones, as in the two-patients case.
    const std::string dom = rebuildRowsOf([&](StudyData& s, PatientData& p) {
        const QDomDocument doc = parseXml(bytes, QStringLiteral("memory"));
        const QDomElement root = doc.documentElement();
        s.status = 1;
        readStudyElement(root.firstChildElement("study"), s);
        readPatientElement(root.firstChildElement("patient"), p);
        // A missing attribute gives a null string and so 0. A present one, even an empty one, goes
        // to StrToInt, whose value or exception the rebuild must match. That one id fills the
        // study's id, its patientId and the patient's id.
        const QString id = root.attribute("id");
        s.id = s.patientId = p.id = id.isNull() ? 0 : StrToInt(id);
    });
    EXPECT_EQ(read, dom) << name;
}

// The study file reader must give what the program's DOM reader gives, errors included: the fast
// reader and the general one alike, the patient read on opening too. Answers whether the fast
// reader read the file.
bool expectSameStudyAsTheDom(const QByteArray& bytes, const std::string& name)
{
    expectSameRebuildRowsAsTheDom(bytes, name);
    // Index 0 receives the fast reader's patient and index 1 the general reader's, because the
    // array is indexed by generalOnly.
    PatientData patients[2];
    const auto reader = [&](bool generalOnly) {
        // generalOnly is captured by value because the returned lambda is called after reader
        // returns; bytes and patients outlive both.
        return [&bytes, &patients, generalOnly](StudyData& d) {
            std::unique_ptr<TRawFileSignal<signed char>> signal;
            readProtocolAndSignal(bytes, QStringLiteral("memory"), d, signal, generalOnly, &patients[generalOnly]);
            return signal;
        };
    };
    const StudyFileOutcome read = outcomeOf(reader(false));
    const StudyFileOutcome general = outcomeOf(reader(true));
    PatientData domPatient;
    const StudyFileOutcome dom = outcomeOf([&](StudyData& d) {
        const QDomDocument doc = parseXml(bytes, QStringLiteral("memory"));
        const QDomElement root = doc.documentElement();
        readProtocol(root, d);
        auto signal = readSignal(root);
        readPatientElement(root.firstChildElement("patient"), domPatient);
        // The DOM patient's id is cleared, so each reader's patient must come out with id 0 to
        // compare equal.
        domPatient.id = 0;
        return signal;
    });
    for (const StudyFileOutcome* outcome : {&read, &general}) {
        const char* which = outcome == &read ? " (fast)" : " (general)";
        EXPECT_EQ(outcome->error, dom.error) << name << which;
        EXPECT_TRUE(outcome->protocol == dom.protocol) << name << which;
        EXPECT_EQ(outcome->readings, dom.readings) << name << which;
        // Patients are compared only when the DOM read succeeded.
        if (dom.error.empty())
            EXPECT_TRUE(patients[outcome == &general] == domPatient)
                << name << which << ": " << patients[outcome == &general].surname << " / " << domPatient.surname;
    }
    // Whether the fast table reader takes these bytes; each caller checks this against its own
    // expectation.
    return studyReadFast(bytes);
}

TEST(Database, StudyFileReaderAgreesWithTheDom)
{
    // A single-byte declaration: raw bytes above 0x7F in the texts below are Latin-1 characters
    // until utf8 rewrites them.
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    const QByteArray protocol = "<protocol id=\"1\"><sleepTime>23:00</sleepTime><wakeupTime>07:00</wakeupTime>"
                                "<asleepPS>120</asleepPS><doctorName>x</doctorName></protocol>";
    // The note mixes a raw Latin-1 byte, predefined entities and character references beyond
    // Latin-1 and beyond 16 bits, so every way a text can be decoded is exercised.
    const QByteArray event = "<event id=\"1\" modo=\"3\"><date>2024/01/31</date><time>08:05</time><ps>120</ps>"
                             "<ps_adq>121</ps_adq><pd>80</pd><pd_adq>81</pd_adq><fc>70</fc><fc_adq>71</fc_adq>"
                             "<error>0</error><note>caf\xE9 &amp; &lt;t&gt; &#8364;&#x1F600;</note></event>";
    const auto study = [&](const QByteArray& inside) { return decl + "<mapaStudy version=\"1\">" + inside + "</mapaStudy>\n"; };
    const QByteArray good = study(protocol + "<resultSet>" + event + event + "</resultSet>");
    // QByteArray::replace works in place, so each edit starts from a fresh copy of good.
    const auto edited = [&](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
    // Switches to a utf-8 declaration and re-encodes only the note's 0xE9 byte. Other Latin-1
    // bytes, such as the one in the patient's surname, need their own replace, as the UTF-8
    // patient cases do.
    const auto utf8 = [&](QByteArray bytes) {
        return bytes.replace(decl, "<?xml version='1.0' encoding='utf-8'?>").replace("\xE9", "\xC3\xA9");
    };
    const QByteArray patient = "<patient id=\"4\"><name>Ana</name><surname>Mu\xF1oz &amp; &#8364;</surname>"
                               "<phoneNumber> 555 </phoneNumber></patient>";
    const QByteArray studyElement = "<study id=\"4\"><patientId>4</patientId><status>PROCESSED_STUDY</status>"
                                    "<studyDateTime>20240101080000</studyDateTime><doctorName>Dr. X</doctorName>"
                                    "<conclusions>a\nb</conclusions></study>";
    // The root gains id and patientId attributes and, before the protocol, a patient and a study
    // element, so the rebuild and the patient read at opening have something to read.
    const QByteArray full = QByteArray(good).replace(
        "<mapaStudy version=\"1\">", "<mapaStudy version=\"1\" id=\"4\" patientId=\"4\">" + patient + studyElement);
    const auto fullEdited = [&](const char* from, const char* to) { return QByteArray(full).replace(from, to); };
    const struct {
        const char* name;
        QByteArray bytes;
        // Whether the fast table reader is expected to take the file; the outcome must match the
        // DOM either way.
        bool fast;
    } cases[] = {
        {"as written", good, true},
        {"with patient and study", full, true},
        {"patient after study", QByteArray(full).replace(patient, "").replace("</study>", "</study>" + patient), true},
        {"two patients", fullEdited("</study>", "</study><patient id=\"5\"><surname>Otro</surname></patient>"), true},
        {"no status word", fullEdited("<status>PROCESSED_STUDY</status>", ""), true},
        {"another status word", fullEdited("PROCESSED_STUDY", "OTRO"), true},
        {"root id not a number", fullEdited("id=\"4\" patientId", "id=\"cuatro\" patientId"), true},
        {"no root id", fullEdited("id=\"4\" patientId", "patientId"), true},
        {"patient in UTF-8", utf8(full).replace("\xF1", "\xC3\xB1"), false},
        {"patient after a byte-order mark", "\xEF\xBB\xBF" + utf8(full).replace("\xF1", "\xC3\xB1"), false},
        {"no readings", study(protocol + "<resultSet/>"), true},
        {"resultSet first", study("<resultSet>" + event + "</resultSet>" + protocol), true},
        {"no resultSet", study(protocol), true},
        {"resultSet only deeper", study(protocol + "<x><resultSet>" + event + "</resultSet></x>"), true},
        {"two resultSets", study(protocol + "<resultSet/><resultSet>" + event + "</resultSet>"), true},
        {"no protocol", study("<resultSet>" + event + "</resultSet>"), true},
        {"two protocols", study(protocol + "<protocol><sleepTime>1</sleepTime></protocol><resultSet/>"), false},
        {"no protocol and no resultSet", study(""), true},
        {"empty protocol", study("<protocol/><resultSet/>"), true},
        {"protocol beyond Latin-1", study("<protocol><doctorName>&#8364;\xE9</doctorName></protocol><resultSet/>"), true},
        {"other elements before the first event", edited("<resultSet>", "<resultSet><x><ps>9</ps></x>"), false},
        {"other elements after it read as events", edited("</resultSet>", "<x id=\"7\"><ps>9</ps></x></resultSet>"), false},
        {"fields nested and reordered", edited("<time>08:05</time><ps>120</ps>", "<x><ps>1<ps>2</ps></ps><time>08:05</time></x>"), true},
        {"comments, instructions, CDATA, blanks", edited("<ps>120</ps>", "\n\t<!-- c --><ps> <?p?>1<![CDATA[2]]>0 </ps>"), false},
        {"CDATA note", edited("<note>", "<note><![CDATA[<&>]]>"), false},
        {"blank note", edited("caf\xE9 &amp; &lt;t&gt; &#8364;&#x1F600;", " \t\r\n"), true},
        {"line ends in a note", edited("caf\xE9", "a\r\nb\rc&#13;"), true},
        {"no attributes", edited("<event id=\"1\" modo=\"3\">", "<event>"), true},
        {"empty fields", edited("<ps>120</ps>", "<ps/><pd></pd>"), true},
        {"no date", edited("<date>2024/01/31</date>", ""), true},
        {"another date separator", edited("2024/01/31", " 2024-1-31 "), true},
        {"time with another separator", edited("08:05", "08.05"), true},
        {"UTF-8 file", utf8(good), false},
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
        // A U+FEFF at the start of a text is a character like any other: a number it begins is refused
        // and a note keeps it.
        {"U+FEFF before a number", edited("<ps>120</ps>", "<ps>&#xFEFF;120</ps>"), true},
        {"U+FEFF before an attribute number", edited("modo=\"3\"", "modo=\"&#xFEFF;3\""), true},
        {"U+FEFF before a date", edited("<date>", "<date>&#xFEFF;"), true},
        {"U+FEFF before a note", edited("<note>", "<note>&#xFEFF;"), true},
        {"U+FEFF before a protocol text", edited("<doctorName>", "<doctorName>&#xFEFF;"), true},
        {"U+FEFF bytes before a number, UTF-8 file", utf8(edited("<ps>120</ps>", "<ps>\xEF\xBB\xBF" "120</ps>")), false},
        {"U+FEFF bytes before a note, UTF-8 file", utf8(edited("<note>", "<note>\xEF\xBB\xBF")), false},
    };
    // Agreement with the DOM is checked inside the call; the returned fast flag is then checked
    // against the case.
    for (const auto& c : cases)
        EXPECT_EQ(expectSameStudyAsTheDom(c.bytes, c.name), c.fast) << c.name;
}

// Study files the program writes, with readings and notes at random, some of them then edited by
// hand or damaged: the reader agrees with the DOM on every one it reads, and reads every one written.
TEST(Database, StudyFileReaderAgreesWithTheDomOnRandomStudies)
{
    // A fixed seed makes the 400 studies and their damage the same on every run.
    std::mt19937 random(23);
    // A number from 0 to n - 1.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // UTF-8 notes: empty and blank texts, XML special characters with a CDATA end marker, line
    // ends, characters beyond 16 bits and a control byte.
    const char* const notes[] = {"", " ", "caf\xC3\xA9", "a & b < c > d \" ' ]]>", "\r\n\t", "\xE2\x82\xAC \xF0\x9F\x98\x80",
                                 "x\x01y", "  dos  l\xC3\xADneas\naqu\xC3\xAD "};
    // From/to pairs, each applied at the first occurrence of its from text, or not at all when
    // that text is absent.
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
        // One study in four has no readings; the rest have 0 to 29.
        for (int n = pick(4) == 0 ? 0 : pick(30); n > 0; --n) {
            TSignal::dataStruct d;
            // Days 1 to 28 exist in every month. The fraction adds a whole minute of the day:
            // pick(1440) = 90 gives 90 / 1440, or 01:30.
            d.time = EncodeDate(1990 + pick(40), 1 + pick(12), 1 + pick(28)) + pick(1440) / 1440.0;
            // PS and PS_ADQ span the whole 16-bit range.
            d.PS = d.PS_ADQ = static_cast<std::uint16_t>(pick(65536));
            d.PD = static_cast<std::uint16_t>(pick(300));
            d.FC_ADQ = static_cast<std::uint16_t>(pick(250));
            d.mode = static_cast<std::uint8_t>(pick(256));
            // About one reading in four gets an error code from 0 to 255; the rest get 0.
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
        // Even rounds keep the file as written. It must read fast and agree with the DOM, and
        // ASSERT ends the test at the first one that does not.
        if (i % 2 == 0) {
            ASSERT_TRUE(expectSameStudyAsTheDom(bytes, "as written")) << bytes.toStdString();
            ++read;
            continue;
        }
        // One or two edits, then one of four kinds of damage at a random byte: cut there, flip a
        // bit, insert a character, or none.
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
        // One of the five characters of the literal, chosen by index.
        case 2: bytes.insert(at, "<&]\x01-"[pick(5)]); break;
        default: break; // edited only
        }
        // Damaged files must still agree with the DOM, and only those read fast add to the count.
        // The file text is passed as the name, so a failure prints the whole file.
        read += expectSameStudyAsTheDom(bytes, bytes.toStdString()) ? 1 : 0;
        // Stops at the first failure, so one bad pattern is not reported up to 400 times.
        if (HasFailure())
            return;
    }
    // The 200 even rounds always count, so more than 250 needs at least 51 of the 200 edited or
    // damaged files to read fast.
    EXPECT_GT(read, 250);
}

// A study file brought in under a new id is read without a DOM where it can be: what comes out (the
// study file written, the rows to list, whether it has a patient, or the error) is what the DOM
// gives. A document type declaration leaves a file to the DOM, which makes it the oracle.
TEST(Database, AnImportedStudyFileReadsTheSameWithoutTheDom)
{
    // Renders an import as one string: the returned file text, then the row's id, status, a 0/1
    // patient flag and some text fields. On failure it is 'error ' with the exception's type and
    // message.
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
    // Cuts out the whole patient element, from its opening tag through its closing tag; the + 10
    // is the length of "</patient>".
    const QByteArray patient = good.mid(from, good.indexOf("</patient>") + 10 - from);
    const struct {
        const char* name;
        QByteArray bytes;
        // Whether the import is expected to throw.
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
        // Without a study date to decode: opened, it would never show.
        {"no study", edited("<study id=", "<otro id=").replace("</study>", "</otro>"), true},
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
        // Each case must still begin with the declaration, or the replace below would find nothing
        // and compare a file with itself.
        ASSERT_TRUE(c.bytes.startsWith(decl));
        const std::string fast = outcome(c.bytes);
        // Inserting a document type after the declaration hands the file to the DOM, so the result
        // without it must be identical.
        EXPECT_EQ(fast, outcome(QByteArray(c.bytes).replace(decl, decl + "<!DOCTYPE mapaStudy>")));
        EXPECT_EQ(fast.starts_with("error "), c.error) << fast;
    }
}

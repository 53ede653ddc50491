// The RTF reader and writer: a table of small inputs as the rich-edit control and word processors write
// them, damaged inputs, round trips and insertion at a cursor.
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "tests/platform/RtfDump.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include <random>

using zuvo::test::dumpDocument;

namespace {

// Tests read into documents with the rich-edit frame's own default font.
void prepare(QTextDocument& doc)
{
    // The reader gives unformatted text this default font: rows without a font table dump it at 8
    // points, "\plain" in ParagraphFormatting falls back to it, and the writer emits it as \fs16,
    // which is 8 points times two half-points.
    doc.setDefaultFont(QFont("Tahoma", 8));
}

// One row of the read table; both parameterised tests run each row, so an input must also survive
// a write and a second read unchanged.
struct Case {
    const char* name;
    QByteArray input;
    // Compared as exact text, so spacing and quoting must match dumpDocument's output character
    // for character.
    const char* dump;  // dumpDocument of the result
    // Also decides the error text: ReadsTextAndFormats requires an empty error exactly when the
    // read is complete.
    bool complete;     // read to its end without a fault
};

// Found by gtest through argument-dependent lookup, so failure messages name the row instead of
// printing its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Names must be unique and usable in test names, since the instantiation below turns them into
// suffixes; kCases[0] is reused by RtfDamaged as a cut sample. In HalfPointSizes, \fs23 gives 23
// half-points, which is 11.5 points, and \fs0 and \fs-4 leave that size in place.
const Case kCases[] = {
    {"RichEditBulletsAndCodePage",
     R"({\rtf1\ansi\ansicpg1252\deff0\deflang3082{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}}
{\*\generator Msftedit 5.41.21.2510;}\viewkind4\uc1\pard\lang3082\f0\fs20 Presi\'f3n arterial \b elevada\b0  en \'93vigilia\'94.\par
\pard{\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'b7}}\fi-720\li720 Primera\par
{\pntext\f1\'b7\tab}Segunda\par
\pard\qc\i Fin\i0\par
}
)",
     "P: @Arial/10 \"Presión arterial \" \"elevada\"/b \" en “vigilia”.\"\n"
     "P *disc0#1 li=360 fi=-360: \"Primera\"\n"
     "P *disc0#2 li=360 fi=-360: \"Segunda\"\n"
     "P =c: \"Fin\"/i",
     true},
    {"NestedGroupsRestoreState", R"({\rtf1{\fonttbl{\f0 Times New Roman;}}\f0\fs24 a{\b b{\i c}d}e\par})",
     "P: @Times New Roman/12 \"a\" \"b\"/b \"c\"/bi \"d\"/b \"e\"", true},
    {"UnknownWordsAndDestinationsSkipped",
     R"({\rtf1{\fonttbl{\f0 Arial;}{\f1{\*\panose 020b0604}Verdana{\*\falt Ver};}}\f0\fs20{\*\unknowndest junk {nested junk}}\foo12 text {\*\panose 02}\bar more{\v hidden}{\stylesheet{\s0 Normal;}} end\f1  v\par})",
     "P: @Arial/10 \"text more end\" @Verdana/10 \" v\"", true},
    {"ControlWordEndsAtFirstNonLetter", R"({\rtf1{\fonttbl{\f0 Arial;}}\f0Hello\fs22World\par})",
     "P: @Arial/8 \"Hello\" @Arial/11 \"World\"", true},
    {"HalfPointSizes", R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs23 a\fs0 b\fs-4 c\par})", "P: @Arial/11.5 \"abc\"", true},
    {"UnicodeWithSkipCounts",
     R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs20\uc1 \u8364?uro {\uc2\u945 ab}c \u8230\'85!\u-10179?\u-8694?\u70000?\par})",
     "P: @Arial/10 \"€uro αc …!😊\"", true},
    {"CharsetsChooseTheCodePage",
     R"({\rtf1\ansi{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset204 Arial CYR;}{\f2\fcharset238 Arial CE;}{\f3\fcharset128 MS Gothic;}}\f0\fs20 \'e9 \f1\'c4\'e0 \f2\'b9\f3\'82\'a0\par})",
     "P: @Arial/10 \"é \" @Arial CYR/10 \"Да \" @Arial CE/10 \"ą\" @MS Gothic/10 \"あ\"", true},
    {"ColoursHighlightUnderlineStrike",
     R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;}\f0\fs20\cf1 rojo\cf0  auto \highlight2\ul sub\ulnone\strike tach\strike0\par})",
     "P: @Arial/10 \"rojo\" #ff0000 \" auto \" \"sub\"/u ^#0000ff \"tach\"/s ^#0000ff", true},
    {"MissingTableEntriesAreIgnored",
     R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}\f0\fs20 a\f7\cf9\highlight-1  still\par})",
     "P: @Arial/10 \"a still\"", true},
    {"ParagraphFormatting",
     R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs20\pard\qr\li400\ri200\sb100\sa120 a\tab b\line c\par\pard\qj d\par\plain e\par})",
     "P =r li=400 ri=200 sb=100 sa=120: @Arial/10 \"a\tb⏎c\"\nP =j: \"d\"\nP =j: @Arial/8 \"e\"", true},
    {"RichEditNumberedList",
     R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs20\pard{\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pnf0\pnindent0\pnstart1\pndec{\pntxta.}}\fi-360\li360 uno\par{\pntext\f0 2.\tab}dos\par\pard fin\par})",
     "P *dec0[1.]: @Arial/10 \"uno\"\nP *dec0[2.]: \"dos\"\nP: \"fin\"", true},
    {"WordProcessorListTables",
     R"({\rtf1{\fonttbl{\f0 Arial;}}{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23{\leveltext\'01\'b7;}{\levelnumbers;}}{\listlevel\levelnfc4{\leveltext\'02\'01.;}{\levelnumbers\'01;}}\listid7}}{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}}
\f0\fs20\pard\ls1\li720\fi-360{\listtext\'b7\tab}uno\par\pard\ls1\ilvl1\li1440\fi-360{\listtext a.\tab}dos\par\pard\ls1\li720\fi-360{\listtext\'b7\tab}tres\par})",
     "P *disc0#1 li=360: @Arial/10 \"uno\"\nP *lalpha1[a.] li=720: \"dos\"\nP *disc0#2 li=360: \"tres\"", true},
    {"FinalParAddsNoParagraph", R"({\rtf1 a\par})", "P: @Tahoma/8 \"a\"", true},
    {"EmptyLastParagraphKept", R"({\rtf1 a\par\par})", "P: @Tahoma/8 \"a\"\nP:", true},
    {"FieldResultIsText", R"({\rtf1{\field{\*\fldinst{HYPERLINK "http://x"}}{\fldrslt{\ul enlace}}} fin\par})",
     "P: @Tahoma/8 \"enlace\"/u \" fin\"", true},
    {"BinaryDataSkipped", R"({\rtf1 a\bin3 }}}b\par})", "P: @Tahoma/8 \"ab\"", true},
    {"EscapedSymbols", R"({\rtf1 \{a\}\\b\~c\_d\-e\par})", "P: @Tahoma/8 \"{a}\\b\u00A0c‑de\"", true},
    {"TextAfterTheLastGroupIgnored", R"({\rtf1 a}junk})", "P: @Tahoma/8 \"a\"", true},
    {"PlainTextInCodePage1252", QByteArray("L\xed" "nea 1\r\nL\xed" "nea 2\r\n"),
     "P: @Tahoma/8 \"Línea 1\"\nP: \"Línea 2\"", true},
    {"EmptyInput", QByteArray(), "P:", true},
    // Damaged: the text up to the fault.
    {"TruncatedText", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs20 Hola \b mun)", "P: @Arial/10 \"Hola \" \"mun\"/b",
     false},
    {"TruncatedInsideHexByte", R"({\rtf1 Caf\'e)", "P: @Tahoma/8 \"Caf\"", false},
    {"TruncatedInsideControlWord", R"({\rtf1 abc\par de\b)", "P: @Tahoma/8 \"abc\"\nP: \"de\"", false},
    {"InvalidHexByte", R"({\rtf1 ab\'zzcd\par})", "P: @Tahoma/8 \"ab\"", false},
    {"NumberOutOfRange", R"({\rtf1 ok\fs99999999999 lost\par})", "P: @Tahoma/8 \"ok\"", false},
    {"BinaryLongerThanText", R"({\rtf1 ok\bin2147483647 xyz})", "P: @Tahoma/8 \"ok\"", false},
};

// Empty fixture: the parameter alone drives each test.
class RtfReadTable : public ::testing::TestWithParam<Case> {};

TEST_P(RtfReadTable, ReadsTextAndFormats)
{
    const Case& c = GetParam();
    QTextDocument doc;
    prepare(doc);
    // The dump is checked even when the read stops early, because damaged rows expect the text
    // read before the fault.
    const RtfReadResult result = readRtf(c.input, doc);
    EXPECT_EQ(dumpDocument(doc).toStdString(), std::string(c.dump));
    // The error text is streamed only on a mismatch, to show where the read stopped.
    EXPECT_EQ(result.complete, c.complete) << result.error.toStdString();
    EXPECT_EQ(result.error.isEmpty(), c.complete);
}

// Reader -> writer -> reader gives the same document, and writing it again gives the same bytes.
TEST_P(RtfReadTable, RoundTripKeepsAndDoesNotGrow)
{
    // Each document is prepared, so runs without a font read back with the same default in all
    // three dumps.
    QTextDocument first, second, third;
    prepare(first);
    prepare(second);
    prepare(third);
    // The first result is ignored: a damaged row round trips the part read before its fault.
    readRtf(GetParam().input, first);
    const QByteArray written = writeRtf(first);
    // Every written byte must be seven-bit, so any non-ASCII character has to leave the writer as
    // an escape.
    for (const char byte : written)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << written.toStdString();
    // The written text must read to its end even when the original input did not.
    EXPECT_TRUE(readRtf(written, second).complete) << written.toStdString();
    EXPECT_EQ(dumpDocument(second).toStdString(), dumpDocument(first).toStdString()) << written.toStdString();
    // Writing the reread document must repeat the bytes, so the writer's output is stable after
    // one pass.
    EXPECT_EQ(writeRtf(second).toStdString(), written.toStdString());
    readRtf(writeRtf(second), third);
    // A third pass catches a paragraph added on each trip: "a\par" must stay one block and
    // "a\par\par" two.
    EXPECT_EQ(third.blockCount(), first.blockCount());
}

// Each test is named after its row, for example
// Inputs/RtfReadTable.ReadsTextAndFormats/EmptyInput.
INSTANTIATE_TEST_SUITE_P(Inputs, RtfReadTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A document made as the editor makes it, with everything the writer has to escape.
void buildEditorDocument(QTextDocument& doc)
{
    prepare(doc);
    QTextCursor cursor(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies({"Times New Roman"});
    // 11.5 points is 23 half-points, so the writer must emit \fs23, one of the pieces checked
    // below.
    plain.setFontPointSize(11.5);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    // The foreground colour needs a colour table entry; the yellow background below is written as
    // a highlight.
    italic.setForeground(QColor(0x12, 0x34, 0x56));
    QTextCharFormat marked = plain;
    marked.setFontUnderline(true);
    marked.setFontStrikeOut(true);
    marked.setBackground(QColor(Qt::yellow));
    cursor.insertText("Tab\there", plain);
    cursor.insertText(" 12", bold);
    cursor.insertText("-x", italic);
    cursor.insertText(QString::fromUtf8(" {\\} é€ 😊"), plain);
    // The line separator is the break inside a paragraph that the writer emits as \line.
    cursor.insertText(QString(QChar::LineSeparator) + "a", marked);
    QTextCharFormat big;
    big.setFontPointSize(20);
    cursor.insertBlock(QTextBlockFormat(), big);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.insertBlock(centred, plain);
    cursor.insertText("uno", plain);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    // Puts "uno" in a disc list, which is expected in the output as \pnlvlblt; the next
    // insertBlock carries the list on to "dos".
    cursor.createList(bullets);
    cursor.insertBlock();
    cursor.insertText("dos", plain);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right, plain);
    cursor.insertText("I", plain);
    QTextListFormat roman;
    roman.setStyle(QTextListFormat::ListUpperRoman);
    // The upper-roman list is expected in the output as \pnucrm.
    cursor.createList(roman);
    cursor.insertBlock(right, plain);
    cursor.insertText("-fin", plain);
}

TEST(RtfWriter, EditorDocumentRoundTrips)
{
    QTextDocument doc, back;
    buildEditorDocument(doc);
    prepare(back);
    const QByteArray rtf = writeRtf(doc);
    // Each piece is a form the writer must choose, so a change to escaping, sizes, lists or
    // alignment fails here by name.
    for (const char* piece : {"\\fs23 ", "\\'e9", "\\u8364?", "\\u-10179?\\u-8694?", "\\{\\\\\\}", "\\tab", "\\line",
                              "\\pnlvlblt", "\\pnucrm", "\\qc", "\\qr"})
        EXPECT_TRUE(rtf.contains(piece)) << piece << "\n" << rtf.toStdString();
    // Asserted, so a failed read stops before the dump comparison.
    ASSERT_TRUE(readRtf(rtf, back).complete);
    EXPECT_EQ(dumpDocument(back).toStdString(), dumpDocument(doc).toStdString()) << rtf.toStdString();
    EXPECT_DOUBLE_EQ(back.findBlockByNumber(1).charFormat().fontPointSize(), 20); // the empty paragraph's size
    EXPECT_EQ(writeRtf(back).toStdString(), rtf.toStdString());
}

TEST(RtfWriter, SmallDocumentIsCompact)
{
    QTextDocument doc;
    prepare(doc);
    QTextCursor cursor(&doc);
    cursor.insertText("Hola ");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("mundo", bold);
    // Exact bytes: a single font table entry for the default font, \fs16 for 8 points, and \b with
    // no \b0, because bold runs on to the closing \par.
    EXPECT_EQ(writeRtf(doc).toStdString(),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\n"
              "\\fs16 Hola \\b mundo\\par\n}");
    QTextDocument empty;
    prepare(empty);
    // Even an empty document writes one \par, matching the EmptyInput row, which reads back as one
    // empty paragraph.
    EXPECT_EQ(writeRtfString(empty), "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\n"
                                     "\\fs16\\par\n}");
}

TEST(RtfInsert, PhraseGoesInAtTheCursorAsOneUndoStep)
{
    QTextDocument doc;
    prepare(doc);
    QTextCursor cursor(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    cursor.insertText("Hola XX mundo");
    // Cleared so that the two undo() calls below reach exactly the two insertions.
    doc.clearUndoRedoStacks();
    cursor.setPosition(5);
    // Selects "XX", which spans positions 5 to 7 of "Hola XX mundo".
    cursor.setPosition(7, QTextCursor::KeepAnchor);

    // A one-paragraph phrase goes in inline, replacing the selection, keeping the host paragraph.
    insertRtf(std::string(R"({\rtf1{\fonttbl{\f0 Arial;}}\pard\qr\f0\fs20{\b querido}\par})"), cursor);
    // The phrase's \qr is dropped, so the host stays centred, and the text around the insertion
    // keeps the default font.
    EXPECT_EQ(dumpDocument(doc).toStdString(), "P =c: @Tahoma/8 \"Hola \" @Arial/10 \"querido\"/b @Tahoma/8 \" mundo\"");

    // Two paragraphs split the host: the first takes the phrase's paragraph format, the tail keeps its own.
    insertRtf(QByteArray(R"({\rtf1\pard\qr uno\par\pard dos\par})"), cursor);
    // The first insertion left the cursor after "querido", so the split lands there.
    EXPECT_EQ(doc.toPlainText(), "Hola queridouno\ndos mundo");
    EXPECT_EQ(doc.firstBlock().blockFormat().alignment(), Qt::AlignRight);
    EXPECT_EQ(doc.lastBlock().blockFormat().alignment(), Qt::AlignHCenter);

    // Each insertRtf is a single undo step: the first undo removes the split, and the second
    // brings back "XX".
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), "Hola querido mundo");
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), "Hola XX mundo");
}

TEST(RtfInsert, ListPhraseInsideAHostList)
{
    QTextDocument doc;
    prepare(doc);
    QTextCursor cursor(&doc);
    cursor.insertText("antes");
    cursor.insertBlock();
    cursor.insertText("item");
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    cursor.createList(bullets);
    cursor.movePosition(QTextCursor::StartOfBlock);
    // Two steps right from the start of "item" put the cursor after "it".
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
    insertRtf(QByteArray(R"({\rtf1 A\par B\par})"), cursor);
    // "itAB": the phrase's plain first paragraph takes the host out of the list; the tail stays in it.
    EXPECT_EQ(doc.toPlainText(), "antes\nitA\nBem");
    // Block 1 is "itA", now outside the list; block 2, "Bem", keeps its bullets.
    EXPECT_EQ(doc.findBlockByNumber(1).textList(), nullptr);
    EXPECT_NE(doc.findBlockByNumber(2).textList(), nullptr);
}

TEST(RtfPlainText, FromTheCoresSingleByteText)
{
    const std::string stored = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Presi\\'f3n \\b alta\\b0\\par \xe9l\\par}";
    // The raw byte outside any escape is read as text, not dropped; the first \par becomes a
    // newline and the final one adds none.
    EXPECT_EQ(rtfToPlainText(stored), QString::fromUtf8("Presión alta\nél"));
    // Empty input gives an empty string.
    EXPECT_EQ(rtfToPlainText(std::string()), QString());
}

// A stored text cut anywhere (the study keeps at most 3999 characters) reads as a prefix of the whole.
TEST(RtfDamaged, EveryCutYieldsThePrefixOfTheText)
{
    QTextDocument source;
    buildEditorDocument(source);
    const QByteArray samples[] = {writeRtf(source), kCases[0].input};
    for (const QByteArray& whole : samples) {
        const QString full = rtfToPlainText(whole);
        // Cuts stop before the last closing brace, so every cut input is unfinished; cut 0 is
        // empty input, which reads as complete, hence the guard below.
        for (qsizetype cut = 0; cut < whole.lastIndexOf('}'); ++cut) {
            QTextDocument doc;
            const RtfReadResult result = readRtf(whole.left(cut), doc);
            if (cut > 0)
                EXPECT_FALSE(result.complete) << cut;
            // The reader never invents text at the cut: half a hex escape such as \'e yields
            // nothing, as in TruncatedInsideHexByte.
            EXPECT_TRUE(full.startsWith(doc.toPlainText())) << cut << ": " << doc.toPlainText().toStdString();
        }
    }
}

TEST(RtfDamaged, HostileInputNeitherCrashesNorAllocates)
{
    QTextDocument doc;
    // The groups never close, so the read is incomplete, but the text before them must survive.
    EXPECT_FALSE(readRtf(QByteArray("{\\rtf1 x") + QByteArray(100000, '{'), doc).complete);
    EXPECT_EQ(doc.toPlainText(), "x");
    // The huge skip count swallows "bbbb" only until its group closes, so "c" and "d" survive, and
    // the out-of-table font and list indexes are ignored, as in MissingTableEntriesAreIgnored.
    EXPECT_TRUE(readRtf(QByteArray("{\\rtf1 a{\\uc2147483647\\u66 bbbb}c\\f2147483647\\ls2147483647\\ilvl2147483647 d}"),
                        doc).complete);
    EXPECT_EQ(doc.toPlainText(), "aBcd");

    // A fixed seed repeats the same 3000 inputs on every run, so a failure reproduces.
    std::mt19937 random(13);
    const char alphabet[] = "{}\\'*abfilnpqrstuv0123456789 -;\xe9";
    for (int i = 0; i < 3000; ++i) {
        QByteArray junk = "{\\rtf1";
        // Lengths run from 0 to 119 characters after the header.
        const int length = static_cast<int>(random() % 120);
        for (int k = 0; k < length; ++k)
            junk += alphabet[random() % (sizeof alphabet - 1)];
        // Results are ignored: the test fails only by crashing. The document is reused, so each
        // insertion goes into whatever the last read left.
        readRtf(junk, doc);
        QTextCursor cursor(&doc);
        insertRtf(junk, cursor);
    }
}

} // namespace

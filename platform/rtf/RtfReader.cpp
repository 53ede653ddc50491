/*
 * Reads RTF bytes into a QTextDocument or at a cursor; input that does not begin with "{\rtf", or
 * a prefix of it, is inserted as CP1252 plain text instead. A single-pass Reader walks the bytes:
 * braces push and pop a stack of group states, each copied from its parent, and control words are
 * looked up in a table and applied according to the group's destination (text, font table, colour
 * table, list tables, \pn numbering, or skipped). Text bytes gather per code page, are decoded
 * into a pending string, and are inserted as one run with the current character format whenever a
 * group opens or closes or a control word is applied. Paragraph formats are applied late: a \par
 * records the state, and the next block is made only when more content follows. The first fault
 * stops the parse and is reported with its offset; the text read so far stays in the document.
 */
#include "platform/rtf/RtfReader.h"

#include "platform/rtf/RtfCommon.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace zuvo::rtf;

// Deeper nesting than any writer produces: a text that goes beyond it is damaged.
constexpr int kMaxGroupDepth = 500;
// Control words are at most 32 letters; a longer run of letters is read as one unknown word.
constexpr int kMaxWordLength = 32;
// Nested list levels of the list tables.
constexpr int kMaxListLevels = 9;

// The bytes 0x80-0x9F of code page 1252; the five it leaves undefined pass through as in Windows.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 up equal their code points in CP1252, so only the 32 bytes in
// between come from the table.
QChar cp1252Char(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kCp1252High[byte - 0x80]);
    return QChar(byte);
}

QString decode1252(const QByteArray& bytes)
{
    QString text;
    // Each byte becomes exactly one character, so the text is as long as the input.
    text.reserve(bytes.size());
    for (const char c : bytes)
        text += cp1252Char(static_cast<unsigned char>(c));
    return text;
}

// Windows code page of a font's \fcharset.
int codePageOfCharset(int charset, int ansiCodePage)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return ansiCodePage; // ANSI, default and symbol fonts
    }
}

// Code page 1252 uses the local table instead of QStringDecoder. Any other page is decoded by
// codec name, and an unknown codec or any decoding error falls back to the 1252 table for the
// whole run.
QString decodeBytes(const QByteArray& bytes, int codePage)
{
    if (codePage == 1252)
        return decode1252(bytes);
    QByteArray name;
    switch (codePage) {
    case 65001: name = "UTF-8"; break;
    case 932: name = "Shift_JIS"; break;
    case 936: name = "GBK"; break;
    case 949: name = "EUC-KR"; break;
    case 950: name = "Big5"; break;
    case 10000: name = "macintosh"; break;
    case 437: name = "IBM437"; break;
    case 850: name = "IBM850"; break;
    case 874: name = "windows-874"; break;
    // Pages not listed are tried under their windows-N name; for example, 1251 becomes
    // windows-1251.
    default: name = "windows-" + QByteArray::number(codePage); break;
    }
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return decode1252(bytes);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? decode1252(bytes) : text;
}

// Where a group's text and control words go. A group starts with its parent's destination, and a
// destination word changes it for that group and the groups nested in it.
enum class Dest { Text, Skip, FontTable, ColorTable, ListTable, ListOverrides, Pn, PnBefore, PnAfter };

// Character formatting of one group; it is copied into each nested group and comes back when that
// group closes.
struct CharState {
    int font = -1;        // index in the font table; -1: the default font
    int halfPoints = 0;   // 0: the document's size
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    int color = 0, highlight = 0; // colour table indexes; 0: automatic
};

// A paragraph's list membership, set by \pn or \ls and cleared by \pard.
struct ListState {
    bool on = false;
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    int level = 0;
    int override = 0;     // \ls: the list of the list tables; 0: a rich-edit \pn list
    QString before, after;
};

// Paragraph properties in twips. The state of the group current at \par is what the ended
// paragraph gets.
struct ParaState {
    Qt::Alignment alignment = Qt::AlignLeft;
    int left = 0, right = 0, first = 0, before = 0, after = 0; // twips
    ListState list;
};

struct GroupState {
    Dest dest = Dest::Text;
    CharState chars;
    ParaState para;
    int unicodeSkip = 1;
};

// A font table entry; its code page decodes the 8-bit text of runs in that font.
struct FontEntry {
    QString name;
    int codePage = 1252;
};

// Control words the reader acts on. Several RTF names map to one Word: every underline kind to Ul,
// \cb to Highlight, \sect to Page, \nestcell to Cell.
enum class Word {
    Unknown, Rtf, Ansicpg, Deff, Fonttbl, Colortbl, F, Fcharset, Cpg, Red, Green, Blue,
    Par, Line, Tab, Pard, Plain, B, I, Ul, Ulnone, Strike, V, Fs, Cf, Highlight, Ql, Qc, Qr, Qj,
    Li, Ri, Fi, Sa, Sb, U, Uc, Bin, Pn, Pnlvlblt, Pnlvlbody, Pnlvl, Pndec, Pnlcltr, Pnucltr, Pnlcrm,
    Pnucrm, Pntxtb, Pntxta, Listtable, Listoverridetable, List, Listlevel, Levelnfc, Listid, Ls, Ilvl,
    Cell, Row, Page, Char, SkipDest, Field, Fldrslt
};

// The Word of a control word and, for Word::Char, the character it stands for.
struct WordInfo {
    Word word;
    char16_t character = 0; // for Word::Char
};

// Built on first call. A name not in the table reads as Word::Unknown and is ignored, except that
// after \* it makes the whole group skipped.
const std::unordered_map<std::string_view, WordInfo>& words()
{
    static const std::unordered_map<std::string_view, WordInfo> table = {
        {"rtf", {Word::Rtf}}, {"ansicpg", {Word::Ansicpg}}, {"deff", {Word::Deff}},
        {"fonttbl", {Word::Fonttbl}}, {"colortbl", {Word::Colortbl}}, {"f", {Word::F}},
        {"fcharset", {Word::Fcharset}}, {"cpg", {Word::Cpg}}, {"red", {Word::Red}},
        {"green", {Word::Green}}, {"blue", {Word::Blue}}, {"par", {Word::Par}}, {"line", {Word::Line}},
        {"tab", {Word::Tab}}, {"pard", {Word::Pard}}, {"plain", {Word::Plain}}, {"b", {Word::B}},
        {"i", {Word::I}}, {"ul", {Word::Ul}}, {"uld", {Word::Ul}}, {"uldb", {Word::Ul}},
        {"ulw", {Word::Ul}}, {"uldash", {Word::Ul}}, {"ulth", {Word::Ul}}, {"ulwave", {Word::Ul}},
        {"ulnone", {Word::Ulnone}}, {"strike", {Word::Strike}}, {"v", {Word::V}}, {"fs", {Word::Fs}},
        {"cf", {Word::Cf}}, {"highlight", {Word::Highlight}}, {"cb", {Word::Highlight}},
        {"ql", {Word::Ql}}, {"qc", {Word::Qc}}, {"qr", {Word::Qr}}, {"qj", {Word::Qj}},
        {"li", {Word::Li}}, {"ri", {Word::Ri}}, {"fi", {Word::Fi}}, {"sa", {Word::Sa}},
        {"sb", {Word::Sb}}, {"u", {Word::U}}, {"uc", {Word::Uc}}, {"bin", {Word::Bin}},
        {"pn", {Word::Pn}}, {"pnlvlblt", {Word::Pnlvlblt}}, {"pnlvlbody", {Word::Pnlvlbody}},
        {"pnlvl", {Word::Pnlvl}}, {"pndec", {Word::Pndec}}, {"pnlcltr", {Word::Pnlcltr}},
        {"pnucltr", {Word::Pnucltr}}, {"pnlcrm", {Word::Pnlcrm}}, {"pnucrm", {Word::Pnucrm}},
        {"pntxtb", {Word::Pntxtb}}, {"pntxta", {Word::Pntxta}}, {"listtable", {Word::Listtable}},
        {"listoverridetable", {Word::Listoverridetable}}, {"list", {Word::List}},
        {"listlevel", {Word::Listlevel}}, {"levelnfc", {Word::Levelnfc}},
        {"levelnfcn", {Word::Levelnfc}}, {"listid", {Word::Listid}}, {"ls", {Word::Ls}},
        {"ilvl", {Word::Ilvl}}, {"cell", {Word::Cell}}, {"nestcell", {Word::Cell}},
        {"row", {Word::Row}}, {"page", {Word::Page}}, {"sect", {Word::Page}},
        {"field", {Word::Field}}, {"fldrslt", {Word::Fldrslt}},
        {"emdash", {Word::Char, 0x2014}}, {"endash", {Word::Char, 0x2013}},
        {"emspace", {Word::Char, 0x2003}}, {"enspace", {Word::Char, 0x2002}},
        {"qmspace", {Word::Char, 0x2005}}, {"bullet", {Word::Char, 0x2022}},
        {"lquote", {Word::Char, 0x2018}}, {"rquote", {Word::Char, 0x2019}},
        {"ldblquote", {Word::Char, 0x201C}}, {"rdblquote", {Word::Char, 0x201D}},
        // Destinations whose content is not text of the document.
        {"stylesheet", {Word::SkipDest}}, {"info", {Word::SkipDest}}, {"pict", {Word::SkipDest}},
        {"object", {Word::SkipDest}}, {"header", {Word::SkipDest}}, {"headerl", {Word::SkipDest}},
        {"headerr", {Word::SkipDest}}, {"headerf", {Word::SkipDest}}, {"footer", {Word::SkipDest}},
        {"footerl", {Word::SkipDest}}, {"footerr", {Word::SkipDest}}, {"footerf", {Word::SkipDest}},
        {"footnote", {Word::SkipDest}}, {"pntext", {Word::SkipDest}}, {"listtext", {Word::SkipDest}},
        {"xe", {Word::SkipDest}}, {"tc", {Word::SkipDest}}, {"fldinst", {Word::SkipDest}},
        {"nonshppict", {Word::SkipDest}}, {"shpinst", {Word::SkipDest}}, {"shprslt", {Word::SkipDest}},
        {"falt", {Word::SkipDest}}, {"panose", {Word::SkipDest}}, {"leveltext", {Word::SkipDest}},
        {"levelnumbers", {Word::SkipDest}}, {"listname", {Word::SkipDest}},
        {"filetbl", {Word::SkipDest}}, {"revtbl", {Word::SkipDest}}, {"rsidtbl", {Word::SkipDest}},
        {"themedata", {Word::SkipDest}}, {"colorschememapping", {Word::SkipDest}},
        {"latentstyles", {Word::SkipDest}}, {"datastore", {Word::SkipDest}},
        {"template", {Word::SkipDest}}, {"userprops", {Word::SkipDest}}, {"docvar", {Word::SkipDest}},
        {"objdata", {Word::SkipDest}}, {"result", {Word::SkipDest}}, {"annotation", {Word::SkipDest}},
        {"atnid", {Word::SkipDest}}, {"atnauthor", {Word::SkipDest}}, {"fontemb", {Word::SkipDest}},
        {"fontfile", {Word::SkipDest}}, {"author", {Word::SkipDest}}, {"title", {Word::SkipDest}},
    };
    return table;
}

// \levelnfc values 0 to 4 map to decimal, Roman and alphabetic styles; any other value gives a
// disc.
QTextListFormat::Style styleOfNumberFormat(int nfc)
{
    switch (nfc) {
    case 0: return QTextListFormat::ListDecimal;
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    default: return QTextListFormat::ListDisc;
    }
}

// One pass over one input. stack_ is empty before the outermost '{', and bytes and words met then
// are read for their length but have no effect.
class Reader {
public:
    Reader(const QByteArray& input, QTextCursor& cursor, bool wholeDocument)
        : in_(input), cursor_(cursor), wholeDocument_(wholeDocument)
    {
        // When inserting, new paragraphs start from the cursor's block format; for a whole
        // document they start from a default format.
        if (!wholeDocument_)
            baseBlockFormat_ = cursor_.blockFormat();
    }

    RtfReadResult run();

private:
    // Only the first fault is recorded, but every fault stops the parse.
    void fault(const QString& what, qsizetype at)
    {
        if (result_.complete) {
            result_.complete = false;
            result_.error = what;
            result_.offset = at;
        }
        stop_ = true;
    }

    // Precondition: stack_ is not empty; each caller checks this itself or is reached only after
    // such a check.
    GroupState& state() { return stack_.back(); }

    void readPlainText();
    void parse();
    void controlWord();
    void controlSymbol(char symbol);
    void applyWord(const WordInfo& info, bool hasParam, int param);
    bool consumeSkippedFallback();

    void textByte(char byte);
    void textChar(QChar c);
    void flushBytes();
    void flushRun();
    QTextCharFormat charFormat() const;
    void ensureParagraph();
    void endParagraph();
    void applyParagraph(const ParaState& para);
    void openGroup();
    void closeGroup();
    void finish();

    const QByteArray& in_;
    QTextCursor& cursor_;
    const bool wholeDocument_;
    qsizetype pos_ = 0;
    bool stop_ = false;
    bool done_ = false;
    RtfReadResult result_;

    std::vector<GroupState> stack_;
    // Set by \*; the next control word decides whether its group is skipped.
    bool starPending_ = false;
    int unicodeSkipLeft_ = 0;

    int ansiCodePage_ = 1252;
    int defaultFont_ = 0;
    std::map<int, FontEntry> fonts_;
    int fontIndex_ = -1;                 // entry being read in the font table
    QByteArray fontName_;
    int fontCodePage_ = 0;
    // Entries in the order of the table's ';'. An entry with no \red, \green or \blue is nullopt,
    // which charFormat treats as no colour.
    std::vector<std::optional<QColor>> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;

    std::map<int, std::vector<int>> listFormats_; // \listid -> number format per level
    // Number formats of the \list being read, one per \listlevel, nine at most.
    std::vector<int> listLevels_;
    std::map<int, int> overrides_;                // \ls -> \listid
    // \listid of the override being read, for the \ls that follows it.
    int overrideListId_ = 0;
    ListState pn_;                                // the \pn group being read

    QByteArray bytes_;                            // \'hh and 8-bit text not yet decoded
    int bytesCodePage_ = 1252;
    QString pending_;                             // decoded text not yet inserted
    bool paragraphEnded_ = false;                 // a \par whose next paragraph is not made yet
    ParaState endedPara_;
    QTextBlockFormat baseBlockFormat_;
    std::map<int, QTextList*> lists_;             // lists of the current run of list paragraphs, by level
    // Paragraph state of the outermost group when it closed, used for the last paragraph when the
    // text has no final \par.
    ParaState finalPara_;
};

RtfReadResult Reader::run()
{
    // Leading whitespace is passed over before the check. Empty or whitespace-only input has an
    // empty head, so it is read as plain text.
    qsizetype start = 0;
    while (start < in_.size() && QChar::isSpace(static_cast<unsigned char>(in_[start])))
        ++start;
    // A text cut even within "{\\rtf" is still RTF.
    const QByteArray head = in_.mid(start, 5);
    if (head.isEmpty() || !QByteArrayLiteral("{\\rtf").startsWith(head)) {
        readPlainText();
        return result_;
    }
    // Parsing starts at the brace, so the whitespace before it is never read as text.
    pos_ = start;
    parse();
    finish();
    return result_;
}

void Reader::readPlainText()
{
    // Lines end with CR LF, LF or CR.
    const QString text = decode1252(in_);
    QString normal;
    normal.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            normal += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            normal += text[i];
        }
    }
    // A whole document drops one trailing newline, so "a\r\n" gives one paragraph, not a second
    // empty one; an insertion keeps the newline.
    if (wholeDocument_ && normal.endsWith(u'\n'))
        normal.chop(1);
    cursor_.insertText(normal);
}

void Reader::parse()
{
    // Runs until a fault, the close of the outermost group, or the end of the input.
    while (!stop_ && !done_ && pos_ < in_.size()) {
        const char c = in_[pos_];
        if (c == '{') {
            unicodeSkipLeft_ = 0;
            ++pos_;
            openGroup();
        } else if (c == '}') {
            unicodeSkipLeft_ = 0;
            ++pos_;
            closeGroup();
        } else if (c == '\\') {
            // A backslash as the last byte is a fault.
            if (pos_ + 1 >= in_.size()) {
                fault(QStringLiteral("RTF text ends inside a control word"), pos_);
                break;
            }
            const char next = in_[pos_ + 1];
            if (std::isalpha(static_cast<unsigned char>(next)))
                controlWord();
            else
                controlSymbol(next);
        } else {
            ++pos_;
            // Bytes outside any group are dropped.
            if (stack_.empty())
                continue;
            // Raw line breaks are not text in RTF, and they do not use up a fallback slot either;
            // paragraphs come only from \par and its equivalents.
            if (c == '\r' || c == '\n')
                continue;
            if (consumeSkippedFallback())
                continue;
            // After the fallback check, so a tab or a control byte counts as one fallback
            // character; control bytes below 0x20 other than the tab are dropped.
            if (c == '\t')
                textChar(u'\t');
            else if (static_cast<unsigned char>(c) >= 0x20)
                textByte(c);
        }
    }
    // Reaching the end with groups still open, or before any group, is a fault; the text already
    // read stays.
    if (!stop_ && !done_)
        fault(QStringLiteral("RTF text ends before its groups close"), in_.size());
}

// After \uN, the N characters of fallback text that follow are skipped.
bool Reader::consumeSkippedFallback()
{
    if (unicodeSkipLeft_ <= 0)
        return false;
    --unicodeSkipLeft_;
    return true;
}

void Reader::openGroup()
{
    // The pending run is inserted with the format of the group it was written in, before the new
    // group can change that format.
    flushRun();
    // Past 500 levels the parse stops instead of growing the stack.
    if (stack_.size() >= kMaxGroupDepth) {
        fault(QStringLiteral("RTF groups nested too deeply"), pos_ - 1);
        return;
    }
    // The outermost group starts from defaults; nested groups copy their parent, so formatting set
    // inside a group is undone when it closes.
    if (stack_.empty())
        stack_.push_back(GroupState{});
    else
        stack_.push_back(stack_.back());
    // A \* covers only the word right after it, so a brace cancels it.
    starPending_ = false;
}

void Reader::closeGroup()
{
    flushRun();
    // A '}' with no group open ends the parse as if the outermost group had closed.
    if (stack_.empty()) {
        done_ = true;
        return;
    }
    const GroupState closed = stack_.back();
    stack_.pop_back();
    // Closing the outermost group ends the parse; the bytes after it are not read, and its
    // paragraph state is kept for finish.
    if (stack_.empty()) {
        finalPara_ = closed.para;
        done_ = true;
        return;
    }
    const Dest outer = stack_.back().dest;
    if (closed.dest == Dest::FontTable && outer == Dest::FontTable && fontIndex_ >= 0 && !fontName_.isEmpty()) {
        // An entry closed without its ";".
        fonts_[fontIndex_] = {decodeBytes(fontName_, fontCodePage_).trimmed(), fontCodePage_};
        fontName_.clear();
        fontIndex_ = -1;
    }
    // Only when the group that read \pn closes into a non-numbering destination is pn_ given to
    // the enclosing group's paragraph. That paragraph then keeps the list for the paragraphs that
    // follow, until \pard clears it. A \pntxtb or \pntxta group closing back into \pn hands
    // nothing over.
    if (closed.dest == Dest::Pn && outer != Dest::Pn && outer != Dest::PnBefore && outer != Dest::PnAfter)
        stack_.back().para.list = pn_;
}

void Reader::controlSymbol(char symbol)
{
    // The backslash and the symbol are consumed first; outside any group the symbol has no effect.
    const qsizetype at = pos_;
    pos_ += 2;
    if (stack_.empty())
        return;
    if (symbol == '\'') {
        if (pos_ + 2 > in_.size()) {
            fault(QStringLiteral("RTF text ends inside a \\'hh byte"), at);
            return;
        }
        bool ok = false;
        // Both bytes must be hex digits. For example, \'e9 reads the byte 0xE9, which then goes
        // through the current font's code page like any other 8-bit text.
        const int value = in_.mid(pos_, 2).toInt(&ok, 16);
        if (!ok || !std::isxdigit(static_cast<unsigned char>(in_[pos_]))
            || !std::isxdigit(static_cast<unsigned char>(in_[pos_ + 1]))) {
            fault(QStringLiteral("invalid \\'hh byte in RTF text"), at);
            return;
        }
        pos_ += 2;
        if (consumeSkippedFallback())
            return;
        textByte(static_cast<char>(value));
        return;
    }
    // \* only flags the next word; it is not text and does not use up a fallback slot.
    if (symbol == '*') {
        starPending_ = true;
        return;
    }
    if (consumeSkippedFallback())
        return;
    switch (symbol) {
    // Escaped \\, \{ and \} are literal bytes of the text, decoded like any other byte.
    case '\\': case '{': case '}': textByte(symbol); break;
    case '~': flushRun(); textChar(QChar(0x00A0)); break;
    case '_': flushRun(); textChar(QChar(0x2011)); break;
    // A backslash before a raw line break acts as \par.
    case '\r': case '\n': applyWord({Word::Par}, false, 0); break;
    default: break; // optional hyphen, index entries, formulas
    }
}

void Reader::controlWord()
{
    // Reads the letters, then an optional '-' and digits as the parameter, then one space as a
    // delimiter.
    const qsizetype at = pos_;
    ++pos_;
    const qsizetype nameStart = pos_;
    while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])))
        ++pos_;
    const qsizetype nameLength = pos_ - nameStart;
    bool hasParam = false;
    qint64 value = 0;
    bool negative = false;
    // A '-' as the very last byte after the name is a cut-off number.
    if (pos_ + 1 == in_.size() && in_[pos_] == '-') {
        fault(QStringLiteral("RTF text ends inside a control word"), at);
        return;
    }
    // A '-' not followed by a digit stays in the input, so "\b-x" is \b followed by the text "-x".
    if (pos_ + 1 < in_.size() && in_[pos_] == '-' && std::isdigit(static_cast<unsigned char>(in_[pos_ + 1]))) {
        negative = true;
        ++pos_;
    }
    while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
        hasParam = true;
        value = value * 10 + (in_[pos_] - '0');
        ++pos_;
        // The check runs per digit, so value cannot overflow qint64. 2147483648 passes here
        // because -2147483648 still fits an int.
        if (value > 2147483648LL) {
            fault(QStringLiteral("number out of range in RTF text"), at);
            return;
        }
    }
    if (negative)
        value = -value;
    // After the sign is applied, a positive value must fit an int: 2147483648 without a '-' is a
    // fault.
    if (value > 2147483647LL) {
        fault(QStringLiteral("number out of range in RTF text"), at);
        return;
    }
    // A complete text never ends on a control word: its name or number may be cut short.
    if (pos_ >= in_.size()) {
        fault(QStringLiteral("RTF text ends inside a control word"), at);
        return;
    }
    // One space ends the word and belongs to it; any other byte is left for the next step.
    if (in_[pos_] == ' ')
        ++pos_;
    if (stack_.empty())
        return;

    const std::string_view name(in_.constData() + nameStart, static_cast<size_t>(nameLength));
    WordInfo info{Word::Unknown};
    if (nameLength <= kMaxWordLength) {
        const auto found = words().find(name);
        if (found != words().end())
            info = found->second;
    }
    // \bin's data is skipped in every destination, and never counts as fallback text.
    if (info.word == Word::Bin) {
        // A negative \bin skips nothing.
        if (value < 0)
            return;
        // For example, \bin5 with only 3 bytes left is a fault; otherwise the 5 bytes are passed
        // over as raw data, braces included.
        if (value > in_.size() - pos_) {
            fault(QStringLiteral("RTF text ends inside binary data"), at);
            return;
        }
        pos_ += static_cast<qsizetype>(value);
        return;
    }
    if (consumeSkippedFallback())
        return;
    // The text so far is inserted with the format in force before this word changes it.
    flushRun();
    if (starPending_) {
        starPending_ = false;
        // "{\*\word": a destination this reader does not know is skipped whole.
        const bool understood = info.word == Word::Pn || info.word == Word::Listtable
                                || info.word == Word::Listoverridetable || info.word == Word::SkipDest;
        // Only \pn, \listtable, \listoverridetable and the skipped-destination words can follow
        // \*; any other word, known or not, turns the group into a skipped one.
        if (!understood) {
            state().dest = Dest::Skip;
            return;
        }
    }
    applyWord(info, hasParam, static_cast<int>(value));
}

void Reader::applyWord(const WordInfo& info, bool hasParam, int param)
{
    GroupState& st = state();
    // A toggle with no parameter or a non-zero one switches on; \b0 switches off.
    const bool on = !hasParam || param != 0;

    // This switch runs before the destination check, so these words take effect in whatever
    // destination they appear, a skipped group included. \pn is the exception: it starts a
    // numbering only in text.
    switch (info.word) {
    case Word::SkipDest: st.dest = Dest::Skip; return;
    case Word::Fonttbl: st.dest = Dest::FontTable; return;
    case Word::Colortbl: st.dest = Dest::ColorTable; colorSet_ = false; return;
    case Word::Listtable: st.dest = Dest::ListTable; return;
    case Word::Listoverridetable: st.dest = Dest::ListOverrides; return;
    case Word::Pn:
        if (st.dest == Dest::Text) {
            st.dest = Dest::Pn;
            pn_ = ListState{};
            pn_.on = true;
            // The numbering starts at the paragraph's current list level until \pnlvl sets
            // another.
            pn_.level = st.para.list.level;
        }
        return;
    case Word::Ansicpg:
        if (hasParam && param > 0)
            ansiCodePage_ = param;
        return;
    case Word::Deff:
        if (hasParam && param >= 0)
            defaultFont_ = param;
        return;
    case Word::Uc:
        if (hasParam && param >= 0)
            st.unicodeSkip = param;
        return;
    default: break;
    }

    // Every other word is read by the current destination; a skipped group ignores them all.
    switch (st.dest) {
    case Dest::Skip:
        return;
    case Dest::FontTable:
        // \fN starts a font entry with the document's code page, until \fcharset or \cpg sets
        // another.
        if (info.word == Word::F && hasParam && param >= 0) {
            fontIndex_ = param;
            fontName_.clear();
            fontCodePage_ = codePageOfCharset(0, ansiCodePage_);
        } else if (info.word == Word::Fcharset && hasParam) {
            fontCodePage_ = codePageOfCharset(param, ansiCodePage_);
        } else if (info.word == Word::Cpg && hasParam && param > 0) {
            fontCodePage_ = param;
        }
        return;
    case Dest::ColorTable:
        // Components clamp to 0..255. colorSet_ records that the entry has at least one component,
        // so a bare ';' stays automatic.
        if (hasParam && (info.word == Word::Red || info.word == Word::Green || info.word == Word::Blue)) {
            const int v = std::clamp(param, 0, 255);
            (info.word == Word::Red ? red_ : info.word == Word::Green ? green_ : blue_) = v;
            colorSet_ = true;
        }
        return;
    case Dest::ListTable:
        // \list clears the level formats, each \listlevel adds one (nine at most), and \levelnfc
        // sets the newest. \listid stores the levels gathered so far under that id, so it must
        // come after the levels to get them.
        if (info.word == Word::List) {
            listLevels_.clear();
        } else if (info.word == Word::Listlevel) {
            if (listLevels_.size() < kMaxListLevels)
                listLevels_.push_back(0);
        } else if (info.word == Word::Levelnfc && hasParam && !listLevels_.empty()) {
            listLevels_.back() = param;
        } else if (info.word == Word::Listid && hasParam) {
            listFormats_[param] = listLevels_;
        }
        return;
    case Dest::ListOverrides:
        // \ls maps to the \listid read last in the override table: "\listid7 ... \ls1" makes list
        // 1 use the formats stored for 7.
        if (info.word == Word::Listid && hasParam)
            overrideListId_ = param;
        else if (info.word == Word::Ls && hasParam)
            overrides_[param] = overrideListId_;
        return;
    case Dest::Pn:
    case Dest::PnBefore:
    case Dest::PnAfter:
        switch (info.word) {
        // \pnlvlblt and \pnlvlbody set a style, and the later format words can replace it.
        case Word::Pnlvlblt: pn_.style = QTextListFormat::ListDisc; break;
        case Word::Pnlvlbody: pn_.style = QTextListFormat::ListDecimal; break;
        case Word::Pnlvl:
            // \pnlvl counts from 1: levels 1 to 9 become 0 to 8, and any other value is ignored.
            if (hasParam && param >= 1 && param <= kMaxListLevels)
                pn_.level = param - 1;
            break;
        case Word::Pndec: pn_.style = QTextListFormat::ListDecimal; break;
        case Word::Pnlcltr: pn_.style = QTextListFormat::ListLowerAlpha; break;
        case Word::Pnucltr: pn_.style = QTextListFormat::ListUpperAlpha; break;
        case Word::Pnlcrm: pn_.style = QTextListFormat::ListLowerRoman; break;
        case Word::Pnucrm: pn_.style = QTextListFormat::ListUpperRoman; break;
        // The rest of this group gathers the text before the number, which textByte appends to
        // pn_.
        case Word::Pntxtb: st.dest = Dest::PnBefore; pn_.before.clear(); break;
        case Word::Pntxta: st.dest = Dest::PnAfter; pn_.after.clear(); break;
        default: break;
        }
        return;
    case Dest::Text:
        break;
    }

    CharState& ch = st.chars;
    ParaState& para = st.para;
    switch (info.word) {
    // \row, \page and \sect end the paragraph like \par; tables and sections are flattened into
    // paragraphs.
    case Word::Par:
    case Word::Row:
    case Word::Page: endParagraph(); break;
    case Word::Line: textChar(QChar::LineSeparator); break;
    case Word::Tab:
    // Table cells become tabs.
    case Word::Cell: textChar(u'\t'); break;
    case Word::Char: textChar(QChar(info.character)); break;
    case Word::U:
        if (hasParam && param >= -32768 && param <= 65535)
            textChar(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param)));
        unicodeSkipLeft_ = st.unicodeSkip;
        break;
    // \pard also clears the list, so numbering stops until a new \pn or \ls.
    case Word::Pard: para = ParaState{}; break;
    case Word::Plain: ch = CharState{}; break;
    case Word::F:
        // A font number missing from the font table is ignored, and the current font stays.
        if (hasParam && fonts_.count(param))
            ch.font = param;
        break;
    case Word::Fs:
        // Half points; beyond the rich-edit control's 1638 points the word is ignored.
        if (hasParam && param > 0 && param <= 3276)
            ch.halfPoints = param;
        break;
    case Word::B: ch.bold = on; break;
    case Word::I: ch.italic = on; break;
    case Word::Ul: ch.underline = on; break;
    case Word::Ulnone: ch.underline = false; break;
    case Word::Strike: ch.strike = on; break;
    case Word::V: ch.hidden = on; break;
    case Word::Cf:
        // Index 0 is accepted even before the colour table has been read; charFormat checks the
        // index again.
        if (hasParam && param >= 0 && static_cast<size_t>(param) < std::max<size_t>(colors_.size(), 1))
            ch.color = param;
        break;
    case Word::Highlight:
        if (hasParam && param >= 0 && static_cast<size_t>(param) < std::max<size_t>(colors_.size(), 1))
            ch.highlight = param;
        break;
    case Word::Ql: para.alignment = Qt::AlignLeft; break;
    case Word::Qc: para.alignment = Qt::AlignHCenter; break;
    case Word::Qr: para.alignment = Qt::AlignRight; break;
    case Word::Qj: para.alignment = Qt::AlignJustify; break;
    // Indents and spacing stay in twips until applyParagraph converts them.
    case Word::Li: if (hasParam) para.left = param; break;
    case Word::Ri: if (hasParam) para.right = param; break;
    case Word::Fi: if (hasParam) para.first = param; break;
    case Word::Sa: if (hasParam) para.after = param; break;
    case Word::Sb: if (hasParam) para.before = param; break;
    case Word::Ls:
        // \ls applies only when the override table has named that number.
        if (hasParam && overrides_.count(param)) {
            para.list.on = true;
            para.list.override = param;
            // The level texts are not read: numbers get the usual ".".
            para.list.before.clear();
            // For example, "\ls1\ilvl0" with a decimal level numbers paragraphs "1.", "2.", and so
            // on.
            para.list.after = QStringLiteral(".");
        }
        break;
    case Word::Ilvl:
        if (hasParam && param >= 0 && param < kMaxListLevels)
            para.list.level = param;
        break;
    default: break; // unknown words and those of no effect here
    }
}

// Routes one 8-bit byte by destination: document text, a font name, a colour entry's end, or \pn
// number text.
void Reader::textByte(char byte)
{
    if (stack_.empty())
        return;
    GroupState& st = state();
    switch (st.dest) {
    case Dest::Text: {
        // Hidden text (\v) is dropped.
        if (st.chars.hidden)
            return;
        // The font decides the code page, and bytes of different pages are decoded separately: a
        // switch from a 1252 font to a 1251 font decodes the buffered bytes before new ones are
        // gathered.
        const auto font = fonts_.find(st.chars.font >= 0 ? st.chars.font : defaultFont_);
        const int codePage = font != fonts_.end() ? font->second.codePage : ansiCodePage_;
        if (!bytes_.isEmpty() && codePage != bytesCodePage_)
            flushBytes();
        bytesCodePage_ = codePage;
        bytes_ += byte;
        return;
    }
    case Dest::FontTable:
        // A ';' closes a font entry; the bytes before it are the entry's name, decoded with the
        // entry's code page.
        if (byte == ';') {
            if (fontIndex_ >= 0)
                fonts_[fontIndex_] = {decodeBytes(fontName_, fontCodePage_).trimmed(), fontCodePage_};
            fontName_.clear();
            fontIndex_ = -1;
        } else if (fontIndex_ >= 0) {
            fontName_ += byte;
        }
        return;
    case Dest::ColorTable:
        // Colours are numbered by position, so \cf1 is the colour closed by the table's second
        // ';'.
        if (byte == ';') {
            colors_.push_back(colorSet_ ? std::optional<QColor>(QColor(red_, green_, blue_)) : std::nullopt);
            red_ = green_ = blue_ = 0;
            colorSet_ = false;
        }
        return;
    // Number text is decoded as 1252 whatever the font.
    case Dest::PnBefore: pn_.before += cp1252Char(static_cast<unsigned char>(byte)); return;
    case Dest::PnAfter: pn_.after += cp1252Char(static_cast<unsigned char>(byte)); return;
    default: return;
    }
}

void Reader::textChar(QChar c)
{
    // The buffered bytes are decoded first, so characters keep their order relative to the 8-bit
    // text.
    if (stack_.empty() || state().dest != Dest::Text || state().chars.hidden)
        return;
    flushBytes();
    pending_ += c;
}

void Reader::flushBytes()
{
    if (bytes_.isEmpty())
        return;
    pending_ += decodeBytes(bytes_, bytesCodePage_);
    bytes_.clear();
}

// Builds the current group's format: the family from the font table, the size from half points
// (\fs24 is 12 pt), and colours only where the index names a defined entry, so index 0 and bare
// entries leave the colour unset.
QTextCharFormat Reader::charFormat() const
{
    QTextCharFormat format;
    if (stack_.empty())
        return format;
    const CharState& ch = stack_.back().chars;
    const auto font = fonts_.find(ch.font >= 0 ? ch.font : defaultFont_);
    if (font != fonts_.end() && !font->second.name.isEmpty())
        format.setFontFamilies(QStringList{font->second.name});
    if (ch.halfPoints > 0)
        format.setFontPointSize(ch.halfPoints / 2.0);
    // Weight, italic, underline and strike are set for each run, off values included, not left
    // unset.
    format.setFontWeight(ch.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(ch.italic);
    format.setFontUnderline(ch.underline);
    format.setFontStrikeOut(ch.strike);
    if (ch.color > 0 && static_cast<size_t>(ch.color) < colors_.size() && colors_[ch.color])
        format.setForeground(*colors_[ch.color]);
    if (ch.highlight > 0 && static_cast<size_t>(ch.highlight) < colors_.size() && colors_[ch.highlight])
        format.setBackground(*colors_[ch.highlight]);
    return format;
}

// Inserts the pending text as one run. It is called wherever the format may change, so each run
// has a single format.
void Reader::flushRun()
{
    flushBytes();
    if (pending_.isEmpty())
        return;
    // Text after a \par first opens the new paragraph.
    ensureParagraph();
    cursor_.insertText(pending_, charFormat());
    pending_.clear();
}

// A \par ends its paragraph; the next one is made only when something follows, so a final \par adds no
// empty paragraph.
void Reader::ensureParagraph()
{
    if (!paragraphEnded_)
        return;
    paragraphEnded_ = false;
    // The ended paragraph gets its format now, while the cursor is still in it; only then does the
    // new block start from the base format.
    applyParagraph(endedPara_);
    cursor_.insertBlock(baseBlockFormat_, charFormat());
}

void Reader::endParagraph()
{
    // With consecutive \par, this call opens the block the previous \par ended, so "a\par\par b"
    // gives "a", an empty paragraph, and "b".
    ensureParagraph();
    // An empty paragraph keeps the character format it was given, which sets its height.
    if (cursor_.block().length() == 1)
        cursor_.setBlockCharFormat(charFormat());
    paragraphEnded_ = true;
    // The state at \par decides the format, so "\qc text\par" centres that paragraph even if later
    // text changes the alignment.
    endedPara_ = state().para;
}

void Reader::applyParagraph(const ParaState& para)
{
    QTextBlockFormat format;
    format.setAlignment(para.alignment);
    format.setRightMargin(twipsToPixels(para.right));
    format.setTopMargin(twipsToPixels(para.before));
    format.setBottomMargin(twipsToPixels(para.after));
    // A paragraph outside a list clears lists_, so the next list paragraph starts a new list and
    // its numbering restarts.
    if (!para.list.on) {
        format.setLeftMargin(twipsToPixels(para.left));
        format.setTextIndent(twipsToPixels(para.first));
        cursor_.setBlockFormat(format);
        lists_.clear();
        return;
    }
    // RTF indents include the bullet's room. It is taken out here because the list's level indent
    // supplies it.
    const ListIndent indent = listIndentFromRtf(para.list.level, para.left, para.first);
    format.setLeftMargin(twipsToPixels(indent.left));
    format.setTextIndent(twipsToPixels(indent.first));
    cursor_.setBlockFormat(format);

    const int level = para.list.level;
    QTextListFormat::Style style = para.list.style;
    // \ls lists take their style from the list tables; \pn lists keep the style read into pn_.
    if (para.list.override > 0) {
        // A word processor's list: the number format of its level in the list tables.
        const auto formats = listFormats_.find(overrides_[para.list.override]);
        int numberFormat = 23;
        if (formats != listFormats_.end() && !formats->second.empty())
            numberFormat = formats->second[std::min<size_t>(level, formats->second.size() - 1)];
        style = styleOfNumberFormat(numberFormat);
    }
    // Deeper lists are dropped when a shallower paragraph comes, so going back down to level 1
    // after level 0 starts a new level-1 list.
    lists_.erase(lists_.upper_bound(level), lists_.end());
    const auto current = lists_.find(level);
    if (current != lists_.end()) {
        const QTextListFormat known = current->second->format();
        const bool numbered = style != QTextListFormat::ListDisc;
        // The paragraph joins the open list at its level only if the style matches, and for
        // numbers the prefix and suffix too; otherwise a new list starts and its numbering
        // restarts.
        if (known.style() == style
            && (!numbered || (known.numberPrefix() == para.list.before && known.numberSuffix() == para.list.after))) {
            current->second->add(cursor_.block());
            return;
        }
    }
    QTextListFormat listFormat;
    listFormat.setStyle(style);
    // QTextListFormat counts indents from 1, so level 0 is indent 1.
    listFormat.setIndent(level + 1);
    if (style != QTextListFormat::ListDisc) {
        listFormat.setNumberPrefix(para.list.before);
        listFormat.setNumberSuffix(para.list.after);
    }
    lists_[level] = cursor_.createList(listFormat);
}

void Reader::finish()
{
    // Runs after parse even after a fault: it inserts the last pending text and formats the last
    // paragraph.
    flushRun();
    // If the outermost group never closed, its current paragraph state is used.
    if (!done_ && !stack_.empty())
        finalPara_ = stack_.back().para;
    if (paragraphEnded_) {
        // The final \par: in a document it ends the last paragraph; inserted, it is dropped.
        if (wholeDocument_)
            applyParagraph(endedPara_);
    } else if (wholeDocument_ && !cursor_.document()->isEmpty()) {
        // With no final \par, a whole document formats its last paragraph from the state at the
        // close; an insertion leaves the cursor's paragraph format as it was.
        applyParagraph(finalPara_);
    }
}

} // namespace

RtfReadResult readRtf(const QByteArray& rtf, QTextDocument& into)
{
    // The document is cleared first and read as one undo step; the result tells whether the text
    // was complete.
    into.clear();
    QTextCursor cursor(&into);
    cursor.beginEditBlock();
    const RtfReadResult result = Reader(rtf, cursor, true).run();
    cursor.endEditBlock();
    return result;
}

RtfReadResult readRtf(const std::string& rtf, QTextDocument& into)
{
    return readRtf(QByteArray::fromStdString(rtf), into);
}

RtfReadResult insertRtf(const QByteArray& rtf, QTextCursor& cursor)
{
    cursor.beginEditBlock();
    // The selection is replaced, and the removal and insertion make one undo step; a final \par is
    // dropped, and new paragraphs take the cursor's block format.
    cursor.removeSelectedText();
    const RtfReadResult result = Reader(rtf, cursor, false).run();
    cursor.endEditBlock();
    return result;
}

RtfReadResult insertRtf(const std::string& rtf, QTextCursor& cursor)
{
    return insertRtf(QByteArray::fromStdString(rtf), cursor);
}

QString rtfToPlainText(const QByteArray& rtf)
{
    QTextDocument document;
    // The read result is not checked, so the text read before a fault is returned.
    readRtf(rtf, document);
    return document.toPlainText();
}

QString rtfToPlainText(const std::string& rtf)
{
    return rtfToPlainText(QByteArray::fromStdString(rtf));
}

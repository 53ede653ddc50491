#include "core/DataFileReader.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Text.h"
#include "platform/core/Xml.h"

#include <QChar>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <string_view>

namespace {

// Thrown inside the fast reader for anything it leaves to the general one.
struct NotHandled {};

// Character classes by table: the reader looks at every byte of files of megabytes.
enum : unsigned char { kBlank = 1, kNameStart = 2, kNameChar = 4, kOrdinary = 8 };

constexpr std::array<unsigned char, 256> makeClasses()
{
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        unsigned char k = 0;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            k |= kBlank;
        // No ":": a prefixed name is left to the general reader.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
            k |= kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            k |= kNameChar;
        // Text copied as it stands: not markup, a reference, a possible "]]>", CR or a control.
        if ((c >= 0x20 && c != '<' && c != '&' && c != ']') || c == '\n' || c == '\t')
            k |= kOrdinary;
        classes[c] = k;
    }
    return classes;
}
constexpr std::array<unsigned char, 256> kClasses = makeClasses();

bool is(char c, unsigned char klass)
{
    return (kClasses[static_cast<unsigned char>(c)] & klass) != 0;
}

bool isBlank(char c)
{
    return is(c, kBlank);
}

bool isNameStart(char c)
{
    return is(c, kNameStart);
}

bool isNameChar(char c)
{
    return is(c, kNameChar);
}

bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The DOM leaves out a text made only of these (its idea of blank is Unicode's).
bool isSpace(char32_t c)
{
    return QChar::isSpace(c);
}

void appendLatin1(std::string& out, char32_t c)
{
    out += c <= 0xFF ? static_cast<char>(c) : '?';
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    char bytes[4];
    int n;
    if (c < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | c >> 6);
        n = 2;
    } else if (c < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | c >> 12);
        n = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | c >> 18);
        n = 4;
    }
    for (int i = 1; i < n; ++i)
        bytes[i] = static_cast<char>(0x80 | ((c >> (6 * (n - 1 - i))) & 0x3F));
    out.append(bytes, static_cast<size_t>(n));
}

void appendText(std::string& out, char32_t c, bool utf8)
{
    if (utf8)
        appendUtf8(out, c);
    else
        appendLatin1(out, c);
}

// The piece of a document the DOM would make one text node of, as it is being read into its text
// (the field being read, or a buffer when several are).
struct TextNode {
    std::string* text = nullptr;
    size_t start = 0; // where the node begins in its text
    bool blank = true;
    bool utf8 = false; // texts in UTF-8 rather than Latin-1

    void begin(std::string& into)
    {
        text = &into;
        start = into.size();
        blank = true;
    }
    void append(char32_t c)
    {
        appendText(*text, c, utf8);
        blank = blank && isSpace(c);
    }
    // A run of characters of one byte each (only ASCII ones when the text is UTF-8).
    void append(const char* begin, const char* end)
    {
        text->append(begin, end);
        for (const char* p = begin; blank && p < end; ++p)
            blank = isSpace(static_cast<unsigned char>(*p));
    }
};

// The files as the program writes them, and the comments, instructions and declarations of a hand
// edit: ISO-8859-1, each row where the program puts it. Anything else is NotHandled.
class Reader {
public:
    Reader(const QByteArray& bytes, DataFileTexts texts)
        : m_start(bytes.constData()), m_p(bytes.constData()), m_end(bytes.constData() + bytes.size()),
          m_utf8Texts(texts == DataFileTexts::Utf8)
    {
        m_text.utf8 = m_utf8Texts;
    }

    void read(const std::vector<DataFileTable>& tables, const std::function<void(size_t, DataFileRow&)>& onRow,
              std::vector<char>& containersFound)
    {
        m_tables = &tables;
        m_onRow = &onRow;
        m_rows.resize(tables.size());
        m_fieldNames.resize(tables.size());
        m_attributeNamesAsked.resize(tables.size());
        m_rowsSeen.assign(tables.size(), 0);
        containersFound.assign(tables.size(), 0);
        m_containersFound = &containersFound;
        for (size_t t = 0; t < tables.size(); ++t) {
            const DataFileTable& table = tables[t];
            m_fieldNames[t].assign(table.fieldNames.begin(), table.fieldNames.end());
            m_attributeNamesAsked[t].assign(table.attributeNames.begin(), table.attributeNames.end());
            m_rows[t].fields.assign(table.fieldNames.size(), std::string());
            m_rows[t].attributes.assign(table.attributeNames.size(), std::string());
            containersFound[t] = table.container == nullptr ? 1 : 0;
        }
        prolog();
        expect("<");
        const std::string_view rootName = name();
        size_t rootTable = 0;
        while (rootTable < tables.size() && tables[rootTable].rows != DataFileTable::Rows::Root)
            ++rootTable;
        DataFileRow* rootRow = rootTable < tables.size() ? &m_rows[rootTable] : nullptr;
        const bool empty = attributes(rootRow, rootRow != nullptr ? &m_attributeNamesAsked[rootTable] : nullptr);
        if (rootRow != nullptr) {
            rootRow->begin = 0;
            rootRow->end = m_p - m_start;
            (*m_onRow)(rootTable, *rootRow);
        }
        if (!empty)
            children(rootName, std::string_view());
        misc();
        if (m_p != m_end)
            throw NotHandled();
    }

private:
    // The declaration naming ISO-8859-1, then comments, processing instructions and blanks. Any
    // other encoding (UTF-8 without a declaration) is read by the general reader.
    void prolog()
    {
        if (!peek("<?xml") || m_end - m_p <= 5 || !isBlank(m_p[5]))
            throw NotHandled();
        declaration();
        misc();
    }

    void declaration()
    {
        m_p += 5;
        skipBlanks();
        if (pseudoAttribute("version") != "1.0")
            throw NotHandled();
        if (!skipBlanks() || !peek("encoding"))
            throw NotHandled();
        // The usual spellings of a hand edit.
        std::string upper;
        for (const char c : pseudoAttribute("encoding"))
            upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (upper != "ISO-8859-1" && upper != "ISO8859-1" && upper != "ISO_8859-1" && upper != "LATIN1")
            throw NotHandled();
        const bool separated = skipBlanks();
        if (separated && peek("standalone")) {
            const std::string_view value = pseudoAttribute("standalone");
            if (value != "yes" && value != "no")
                throw NotHandled();
            skipBlanks();
        }
        expect("?>");
    }

    template <size_t N>
    std::string_view pseudoAttribute(const char (&name)[N])
    {
        expect(name);
        skipBlanks();
        expect("=");
        skipBlanks();
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            throw NotHandled();
        const char quote = *m_p++;
        const char* begin = m_p;
        while (m_p < m_end && *m_p != quote) {
            if (!isNameChar(*m_p))
                throw NotHandled();
            ++m_p;
        }
        if (m_p >= m_end)
            throw NotHandled();
        ++m_p;
        return std::string_view(begin, static_cast<size_t>(m_p - 1 - begin));
    }

    // The child elements of an element up to its end tag: the rows of the tables whose rows lie in it
    // (container: its name, none for the root) and, in the root, the containers of the others.
    void children(std::string_view elementName, std::string_view container)
    {
        const std::vector<DataFileTable>& tables = *m_tables;
        for (;;) {
            skipText();
            if (peek("</")) {
                endTag(elementName);
                return;
            }
            if (markup())
                continue;
            const qsizetype begin = m_p - m_start;
            expect("<");
            const std::string_view tagName = name();
            const size_t table = rowTable(tagName, container);
            if (table < tables.size()) {
                DataFileRow& row = m_rows[table];
                // Emptied, keeping the room of its texts.
                row.hasId = false;
                row.id.clear();
                for (std::string& field : row.fields)
                    field.clear();
                for (std::string& attribute : row.attributes)
                    attribute.clear();
                m_rowsSeen[table] = 1;
                if (!attributes(&row, &m_attributeNamesAsked[table]))
                    content(tagName, &row, m_fieldNames[table]);
                row.begin = begin;
                row.end = m_p - m_start;
                row.verbatim = true;
                (*m_onRow)(table, row);
                continue;
            }
            const bool empty = attributes(nullptr, nullptr);
            bool isContainer = false;
            if (container.empty()) {
                for (size_t t = 0; t < tables.size(); ++t) {
                    // Only the first of that name holds rows.
                    if (tables[t].container != nullptr && tagName == tables[t].container && !(*m_containersFound)[t]) {
                        (*m_containersFound)[t] = 1;
                        isContainer = true;
                    }
                }
            }
            if (empty)
                continue;
            if (isContainer)
                children(tagName, tagName);
            else
                content(tagName, nullptr, m_noFields);
        }
    }

    // The table of which an element of that name in that container is a row; none: tables.size().
    size_t rowTable(std::string_view tagName, std::string_view container) const
    {
        const std::vector<DataFileTable>& tables = *m_tables;
        for (size_t t = 0; t < tables.size(); ++t) {
            const DataFileTable& table = tables[t];
            if (table.rows == DataFileTable::Rows::Root)
                continue;
            if (container != (table.container != nullptr ? std::string_view(table.container) : std::string_view()))
                continue;
            if (tagName == table.rowName) {
                // A second protocol: only the general reader knows which one counts.
                if (table.rows == DataFileTable::Rows::FirstNamed && m_rowsSeen[t] != 0)
                    throw NotHandled();
                return t;
            }
            // Another element among the readings, which the general reader takes as one after the first.
            if (table.rows == DataFileTable::Rows::FromFirstNamed)
                throw NotHandled();
        }
        return tables.size();
    }

    // Blanks, comments and processing instructions outside the root.
    void misc()
    {
        for (;;) {
            skipBlanks();
            if (peek("<!--"))
                comment();
            else if (peek("<?"))
                processingInstruction();
            else if (peek("<!"))
                throw NotHandled(); // a document type, with the entities it may declare
            else
                return;
        }
    }

    // A comment or a processing instruction; false for anything else.
    bool markup()
    {
        if (!peek("<!") && !peek("<?"))
            return false;
        if (peek("<!--"))
            comment();
        else if (peek("<?"))
            processingInstruction();
        else
            throw NotHandled(); // CDATA
        return true;
    }

    void comment()
    {
        m_p += 4;
        for (;;) {
            if (peek("--")) {
                expect("-->"); // "--" only ends one
                return;
            }
            character();
        }
    }

    void processingInstruction()
    {
        m_p += 2;
        const std::string_view target = name();
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
            throw NotHandled(); // a declaration out of place
        if (!peek("?>") && !skipBlanks())
            throw NotHandled();
        while (!peek("?>"))
            character();
        m_p += 2;
    }

    // One character of a comment or instruction, which is not kept.
    void character()
    {
        if (m_p >= m_end)
            throw NotHandled();
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c < 0x20 && c != '\n' && c != '\t' && c != '\r')
            throw NotHandled();
        ++m_p;
    }

    // The children of an element up to its end tag, at any depth. Within a row, the first element
    // of each asked name takes the texts of everything inside it.
    void content(std::string_view elementName, DataFileRow* row, const std::vector<std::string_view>& fieldNames)
    {
        m_seen.assign(fieldNames.size(), 0);
        m_nextField = 0;
        m_open.clear();
        m_reading.clear();
        m_open.push_back({elementName, false});
        while (!m_open.empty()) {
            // The element given lies at most three deep (a row in a container in the root): past the
            // limit, or near it, the general reader answers.
            if (m_open.size() + 2 >= static_cast<size_t>(kMaxXmlDepth))
                throw NotHandled();
            if (m_reading.empty())
                skipText();
            else
                text(row);
            std::string_view name;
            bool empty = false;
            int field = row != nullptr ? expectedField(fieldNames, name, empty) : -1;
            if (field >= 0) {
                if (!empty) {
                    m_reading.push_back(field);
                    m_open.push_back({name, true});
                }
                continue;
            }
            if (peek("</")) {
                endTag(m_open.back().name);
                if (m_open.back().isField)
                    m_reading.pop_back();
                m_open.pop_back();
                continue;
            }
            if (markup())
                continue;
            expect("<");
            name = this->name();
            empty = attributes(nullptr, nullptr);
            if (row != nullptr && !fieldNames.empty()) {
                // The field after the last one found first, then every other.
                for (size_t k = 0; k < fieldNames.size(); ++k) {
                    const size_t i = (m_nextField + k) % fieldNames.size();
                    if (!m_seen[i] && name == fieldNames[i]) {
                        m_seen[i] = 1;
                        field = static_cast<int>(i);
                        m_nextField = i + 1;
                        break;
                    }
                }
            }
            if (empty)
                continue;
            if (field >= 0)
                m_reading.push_back(field);
            m_open.push_back({name, field >= 0});
        }
    }

    // The start tag of the field that comes next as the program writes rows ("<name>" or "<name/>",
    // not yet seen), read without scanning its name: most of a row's tags are. -1 for any other tag,
    // which is then read the general way from the same place.
    int expectedField(const std::vector<std::string_view>& fieldNames, std::string_view& tagName, bool& empty)
    {
        if (fieldNames.empty())
            return -1;
        const size_t i = m_nextField % fieldNames.size();
        const std::string_view expected = fieldNames[i];
        if (m_seen[i] || static_cast<size_t>(m_end - m_p) < expected.size() + 3 || m_p[0] != '<'
            || m_p[1] != expected[0] || std::memcmp(m_p + 1, expected.data(), expected.size()) != 0)
            return -1;
        const char* after = m_p + 1 + expected.size();
        if (*after == '>') {
            empty = false;
            m_p = after + 1;
        } else if (after[0] == '/' && after[1] == '>') {
            empty = true;
            m_p = after + 2;
        } else {
            return -1;
        }
        tagName = expected;
        m_seen[i] = 1;
        m_nextField = i + 1;
        return static_cast<int>(i);
    }

    // Adds a text to every field being read.
    void keep(DataFileRow* row, const std::string& text)
    {
        if (row == nullptr)
            return;
        for (const int field : m_reading)
            row->fields[static_cast<size_t>(field)] += text;
    }

    template <size_t N>
    bool peek(const char (&text)[N]) const
    {
        return static_cast<size_t>(m_end - m_p) >= N - 1 && std::memcmp(m_p, text, N - 1) == 0;
    }

    template <size_t N>
    void expect(const char (&text)[N])
    {
        if (!peek(text))
            throw NotHandled();
        m_p += N - 1;
    }

    // Answers whether there were any.
    bool skipBlanks()
    {
        const char* before = m_p;
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
        return m_p != before;
    }

    // Names are only looked at, never kept: no copy.
    std::string_view name()
    {
        if (m_p >= m_end || !isNameStart(*m_p))
            throw NotHandled();
        const char* begin = m_p;
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        return std::string_view(begin, static_cast<size_t>(m_p - begin));
    }

    // The rest of a start tag after its name: ' attr="value" ...>' or '.../>'. Answers whether the
    // element is empty. The row, if any, takes its id and the attributes asked for.
    bool attributes(DataFileRow* row, const std::vector<std::string_view>* asked)
    {
        std::vector<std::string_view>& attributeNames = m_attributeNames;
        attributeNames.clear();
        for (;;) {
            const bool separated = skipBlanks();
            if (peek("/>")) {
                m_p += 2;
                requireDistinct(attributeNames);
                return true;
            }
            if (peek(">")) {
                ++m_p;
                requireDistinct(attributeNames);
                return false;
            }
            if (!separated)
                throw NotHandled(); // attributes must be separated by blanks
            const std::string_view attributeName = name();
            if (attributeNames.size() < kFewAttributes)
                for (const std::string_view other : attributeNames)
                    if (other == attributeName)
                        throw NotHandled();
            skipBlanks();
            expect("=");
            skipBlanks();
            std::string& value = m_attributeValue;
            value.clear();
            attributeValue(value);
            if (row != nullptr) {
                if (attributeName == "id") {
                    row->hasId = true;
                    row->id = value;
                }
                for (size_t i = 0; i < asked->size(); ++i)
                    if (attributeName == (*asked)[i])
                        row->attributes[i] = value;
            }
            attributeNames.push_back(attributeName);
            if (attributeNames.size() > static_cast<size_t>(kMaxXmlAttributes))
                throw NotHandled(); // past the limit: the general reader refuses it
        }
    }

    // A tag's attributes are compared one by one while they are few, as the program writes them; a
    // hand-made tag with thousands is sorted once, never compared pair by pair.
    static constexpr size_t kFewAttributes = 8;

    static void requireDistinct(std::vector<std::string_view>& attributeNames)
    {
        if (attributeNames.size() <= kFewAttributes)
            return;
        std::sort(attributeNames.begin(), attributeNames.end());
        if (std::adjacent_find(attributeNames.begin(), attributeNames.end()) != attributeNames.end())
            throw NotHandled();
    }

    void endTag(std::string_view tagName)
    {
        expect("</");
        if (static_cast<size_t>(m_end - m_p) < tagName.size() || std::memcmp(m_p, tagName.data(), tagName.size()) != 0)
            throw NotHandled();
        m_p += tagName.size();
        if (m_p < m_end && isNameChar(*m_p))
            throw NotHandled();
        skipBlanks();
        expect(">");
    }

    void attributeValue(std::string& value)
    {
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            throw NotHandled();
        const char quote = *m_p++;
        for (;;) {
            if (m_p >= m_end)
                throw NotHandled();
            const char c = *m_p;
            if (c == quote) {
                ++m_p;
                return;
            }
            if (c == '<')
                throw NotHandled();
            if (c == '&') {
                appendText(value, reference(), m_utf8Texts);
                continue;
            }
            ++m_p;
            // Line ends count as one, and every blank becomes a space, as XML normalises attributes.
            if (c == '\r' && m_p < m_end && *m_p == '\n')
                ++m_p;
            if (isBlank(c))
                value += ' ';
            else if (static_cast<unsigned char>(c) < 0x20)
                throw NotHandled();
            else
                appendText(value, static_cast<unsigned char>(c), m_utf8Texts);
        }
    }

    // Text that no field takes, up to the next "<". Most of it is the indentation between tags,
    // passed here without the work of reading a text.
    void skipText()
    {
        const char* p = m_p;
        while (p < m_end && isBlank(*p))
            ++p;
        m_p = p;
        if (p >= m_end || *p != '<')
            text(nullptr);
    }

    // Text up to the next "<". Within a field being read of that row, a text that is not blank is
    // added to it.
    void text(DataFileRow* row)
    {
        TextNode& node = m_text;
        // Read straight into the field when there is one: most texts are.
        const bool direct = row != nullptr && m_reading.size() == 1;
        if (direct) {
            node.begin(row->fields[static_cast<size_t>(m_reading.front())]);
        } else if (row != nullptr) {
            m_buffer.clear();
            node.begin(m_buffer);
        }
        for (;;) {
            // The run of ordinary characters, copied in one go.
            const char* run = m_p;
            skipOrdinary();
            if (row != nullptr)
                node.append(run, m_p);
            if (m_p >= m_end)
                throw NotHandled();
            const char c = *m_p;
            char32_t read;
            if (c == '<') {
                break;
            } else if (c == '&') {
                read = reference();
            } else if (c == ']') {
                if (peek("]]>"))
                    throw NotHandled();
                ++m_p;
                read = ']';
            } else if (c == '\r') {
                // CR LF and a lone CR both read as LF.
                ++m_p;
                if (m_p < m_end && *m_p == '\n')
                    ++m_p;
                read = '\n';
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                // A Latin-1 character, read into a UTF-8 text.
                ++m_p;
                read = static_cast<unsigned char>(c);
            } else {
                throw NotHandled(); // a control character
            }
            if (row != nullptr)
                node.append(read);
        }
        if (direct && node.blank)
            node.text->resize(node.start); // the DOM leaves a blank text out
        else if (row != nullptr && !direct && !node.blank)
            keep(row, m_buffer);
    }

    // Most of a file is ordinary text: look at it sixteen bytes at a time where the processor can.
    // Into UTF-8 texts, a byte above ASCII stops the run: it is a Latin-1 character to encode.
    void skipOrdinary()
    {
#ifdef __SSE2__
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i amp = _mm_set1_epi8('&');
        const __m128i bracket = _mm_set1_epi8(']');
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i lineFeed = _mm_set1_epi8('\n');
        const __m128i tab = _mm_set1_epi8('\t');
        const int highStops = highBytesStop() ? 0xFFFF : 0;
        while (m_end - m_p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p));
            // Below a space (unsigned) but for LF and tab: the control characters and CR. Line ends
            // and tabs are ordinary, and every indentation holds one.
            const __m128i belowSpace = _mm_xor_si128(_mm_cmpeq_epi8(_mm_max_epu8(bytes, space), bytes), _mm_set1_epi8(-1));
            const __m128i control = _mm_andnot_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, tab)), belowSpace);
            const __m128i special = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, amp)),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, bracket), control));
            const int mask = _mm_movemask_epi8(special) | (_mm_movemask_epi8(bytes) & highStops);
            if (mask == 0) {
                m_p += 16;
                continue;
            }
            m_p += __builtin_ctz(static_cast<unsigned>(mask));
            return;
        }
#endif
        while (m_p < m_end && isOrdinary(*m_p))
            ++m_p;
    }

    bool isOrdinary(char c) const
    {
        return is(c, kOrdinary) && !(highBytesStop() && static_cast<unsigned char>(c) >= 0x80);
    }

    bool highBytesStop() const
    {
        return m_utf8Texts;
    }

    char32_t reference()
    {
        static constexpr struct {
            std::string_view text;
            char c;
        } named[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
        const std::string_view rest(m_p, static_cast<size_t>(m_end - m_p));
        for (const auto& entity : named) {
            if (rest.starts_with(entity.text)) {
                m_p += entity.text.size();
                return static_cast<char32_t>(entity.c);
            }
        }
        expect("&#");
        const bool hex = m_p < m_end && *m_p == 'x';
        if (hex)
            ++m_p;
        unsigned long code = 0;
        int digits = 0;
        for (; m_p < m_end && *m_p != ';'; ++m_p, ++digits) {
            const char c = *m_p;
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                throw NotHandled();
            code = code * (hex ? 16 : 10) + digit;
            if (code > 0x10FFFF)
                throw NotHandled();
        }
        expect(";");
        if (digits == 0 || !allowedInXml(static_cast<char32_t>(code)))
            throw NotHandled();
        return static_cast<char32_t>(code);
    }

    struct OpenElement {
        std::string_view name;
        bool isField;
    };

    const char* m_start;
    const char* m_p;
    const char* m_end;
    bool m_utf8Texts = false;
    // Kept between elements so that no element costs an allocation of its own.
    std::vector<char> m_seen;
    std::vector<std::string_view> m_attributeNames;
    std::string m_attributeValue;
    TextNode m_text;
    std::string m_buffer;
    size_t m_nextField = 0; // fields come in the order they were asked for, as a rule
    std::vector<OpenElement> m_open;
    std::vector<int> m_reading; // the fields being read, innermost last
    const std::vector<DataFileTable>* m_tables = nullptr;
    const std::function<void(size_t, DataFileRow&)>* m_onRow = nullptr;
    std::vector<char>* m_containersFound = nullptr;
    std::vector<DataFileRow> m_rows; // per table, reused from row to row
    std::vector<std::vector<std::string_view>> m_fieldNames;
    std::vector<std::vector<std::string_view>> m_attributeNamesAsked;
    std::vector<char> m_rowsSeen;
    const std::vector<std::string_view> m_noFields;
};

// What the program's DOM readers take from a file, read by QXmlStreamReader (the parser under the
// DOM, which then gives the same errors): the rows as their walks pick them (the first container of
// its name, firstChildElement and nextSiblingElement), the texts as QDomElement::text() gives them.
class GeneralReader {
public:
    GeneralReader(const QByteArray& bytes, const QString& sourceName, const std::vector<DataFileTable>& tables,
                  DataFileTexts texts)
        : m_reader(bytes), m_sourceName(sourceName), m_tables(tables), m_utf8Texts(texts == DataFileTexts::Utf8)
    {
        // The parser compares each attribute of a tag with all before it (40 s for a hand-made tag of
        // 80 000 attributes): such a file is refused first, as is one nested past the limit.
        refuseXmlPastTheLimits(bytes, sourceName);
        m_reader.setNamespaceProcessing(false); // as the DOM reads the program's files
        m_rowsSeen.assign(tables.size(), 0);
        m_containersFound.assign(tables.size(), 0);
        for (size_t t = 0; t < tables.size(); ++t)
            m_containersFound[t] = tables[t].container == nullptr ? 1 : 0;
    }

    // Every row, read to the end of the file before any is handed over: a damage after the rows
    // is reported as the DOM's parser reports it.
    std::vector<std::pair<size_t, DataFileRow>> read()
    {
        int depth = 0;
        int documentTypes = 0;
        QString containerName; // the root's child being read, when a container
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (depth == 1) {
                    rootRow();
                } else if (m_row.table != kNone) {
                    field(depth);
                } else if (depth == 2) {
                    containerName = containerOf(m_reader.qualifiedName());
                    if (containerName.isEmpty())
                        startRow(QString(), depth);
                } else if (depth == 3 && !containerName.isEmpty()) {
                    startRow(containerName, depth);
                }
                break;
            case QXmlStreamReader::EndElement:
                if (m_row.table != kNone) {
                    if (!m_reading.empty() && m_reading.back().second == depth)
                        m_reading.pop_back();
                    if (depth == m_row.depth) {
                        m_rows.emplace_back(m_row.table, std::move(m_row.row));
                        m_row.table = kNone;
                    }
                }
                if (depth == 2)
                    containerName.clear();
                --depth;
                break;
            case QXmlStreamReader::Characters:
                // The DOM keeps a CDATA section always, other text unless blank by Unicode's idea.
                if (!m_reading.empty() && (m_reader.isCDATA() || !m_reader.text().trimmed().isEmpty())) {
                    const std::string text = converted(m_reader.text());
                    for (const auto& reading : m_reading)
                        m_row.row.fields[reading.first] += text;
                }
                break;
            case QXmlStreamReader::DTD:
                // The stream parser takes any number of them; the DOM, and so every other reader of
                // the program, refuses a second one, with its own words at the same place.
                if (documentTypes++ > 0)
                    fail(QStringLiteral("Multiple DTD sections are not allowed"));
                break;
            default: // comments, instructions, entity references left unresolved
                break;
            }
        }
        if (m_reader.hasError())
            fail(m_reader.errorString());
        return std::move(m_rows);
    }

    std::vector<char> containersFound() const { return m_containersFound; }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    [[noreturn]] void fail(const QString& message) const
    {
        throwXmlParseError(m_sourceName, static_cast<int>(m_reader.lineNumber()),
                           static_cast<int>(m_reader.columnNumber()), message);
    }

    std::string converted(QStringView text) const
    {
        return m_utf8Texts ? text.toUtf8().toStdString() : toLatin1(text.toString());
    }

    // The container name of the root's child being started, when it is the first of a container's
    // name; empty otherwise.
    QString containerOf(QStringView name)
    {
        QString found;
        for (size_t t = 0; t < m_tables.size(); ++t) {
            if (m_tables[t].container != nullptr && name == QLatin1String(m_tables[t].container) && !m_containersFound[t]) {
                m_containersFound[t] = 1;
                found = name.toString();
            }
        }
        return found;
    }

    // The root's attributes, as the row of a table of the root.
    void rootRow()
    {
        for (size_t t = 0; t < m_tables.size(); ++t) {
            if (m_tables[t].rows != DataFileTable::Rows::Root)
                continue;
            DataFileRow row;
            row.attributes.assign(m_tables[t].attributeNames.size(), std::string());
            takeAttributes(m_tables[t], row);
            m_rows.emplace_back(t, std::move(row));
        }
    }

    void takeAttributes(const DataFileTable& table, DataFileRow& row) const
    {
        for (const QXmlStreamAttribute& attribute : m_reader.attributes()) {
            const QStringView attributeName = attribute.qualifiedName();
            if (attributeName == u"id") {
                row.hasId = true;
                row.id = converted(attribute.value());
            }
            for (size_t i = 0; i < table.attributeNames.size(); ++i)
                if (attributeName == QLatin1String(table.attributeNames[i]))
                    row.attributes[i] = converted(attribute.value());
        }
    }

    // A child of the root (container empty) or of a container, when it is a row of a table.
    void startRow(const QString& container, int depth)
    {
        const QStringView name = m_reader.qualifiedName();
        for (size_t t = 0; t < m_tables.size(); ++t) {
            const DataFileTable& table = m_tables[t];
            if (table.rows == DataFileTable::Rows::Root)
                continue;
            if (container != (table.container != nullptr ? QLatin1String(table.container) : QLatin1String()))
                continue;
            const bool named = name == QLatin1String(table.rowName);
            const bool seen = m_rowsSeen[t] != 0;
            const bool isRow = table.rows == DataFileTable::Rows::Named        ? named
                             : table.rows == DataFileTable::Rows::FirstNamed ? named && !seen
                                                                            : named || seen;
            if (!isRow)
                continue;
            m_rowsSeen[t] = 1;
            m_row.table = t;
            m_row.depth = depth;
            m_row.row = DataFileRow();
            m_row.row.fields.assign(table.fieldNames.size(), std::string());
            m_row.row.attributes.assign(table.attributeNames.size(), std::string());
            m_row.seen.assign(table.fieldNames.size(), 0);
            m_reading.clear();
            takeAttributes(table, m_row.row);
            return;
        }
    }

    // An element inside a row: the first of an asked name is that field.
    void field(int depth)
    {
        const DataFileTable& table = m_tables[m_row.table];
        const QStringView name = m_reader.qualifiedName();
        for (size_t i = 0; i < table.fieldNames.size(); ++i) {
            if (!m_row.seen[i] && name == QLatin1String(table.fieldNames[i])) {
                m_row.seen[i] = 1;
                m_reading.emplace_back(i, depth);
                return;
            }
        }
    }

    QXmlStreamReader m_reader;
    const QString& m_sourceName;
    const std::vector<DataFileTable>& m_tables;
    bool m_utf8Texts;
    std::vector<char> m_rowsSeen;
    std::vector<char> m_containersFound;
    struct {
        size_t table = kNone;
        int depth = 0;
        DataFileRow row;
        std::vector<char> seen; // per field
    } m_row;
    std::vector<std::pair<size_t, int>> m_reading; // the fields being read with their depths, innermost last
    std::vector<std::pair<size_t, DataFileRow>> m_rows;
};

} // namespace

bool readDataFileTables(const QByteArray& bytes, const QString& sourceName, const std::vector<DataFileTable>& tables,
                        DataFileTexts texts, const std::function<void(size_t, DataFileRow&)>& onRow,
                        const std::function<void()>& startOver, std::vector<char>* containersFound,
                        DataFileReading reading)
{
    if (reading == DataFileReading::Any) {
        std::vector<char> found;
        try {
            Reader(bytes, texts).read(tables, onRow, found);
            if (containersFound != nullptr)
                *containersFound = std::move(found);
            return true;
        } catch (const NotHandled&) {
            startOver();
        }
    }
    GeneralReader reader(bytes, sourceName, tables, texts);
    for (auto& [table, row] : reader.read())
        onRow(table, row);
    if (containersFound != nullptr)
        *containersFound = reader.containersFound();
    return false;
}

std::vector<DataFileRow> readIndexFileRows(const QByteArray& bytes, const QString& sourceName, const char* rowName,
                                           const std::vector<const char*>& fieldNames, DataFileReading reading)
{
    const std::vector<DataFileTable> tables = {{nullptr, rowName, DataFileTable::Rows::Named, fieldNames, {}}};
    std::vector<DataFileRow> rows;
    readDataFileTables(
        bytes, sourceName, tables, DataFileTexts::Latin1, [&](size_t, DataFileRow& row) { rows.push_back(row); },
        [&] { rows.clear(); }, nullptr, reading);
    return rows;
}

QString dataFileText(const std::string& utf8)
{
    if (!utf8.starts_with("\xEF\xBB\xBF"))
        return QString::fromStdString(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

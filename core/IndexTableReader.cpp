#include "core/IndexTableReader.h"

#include "platform/core/Xml.h"

#include <QChar>

#include <algorithm>
#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <string_view>

namespace {

// Thrown inside the reader for anything it leaves to the DOM.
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
        // No ":": a prefixed name is left to the DOM.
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

class Reader {
public:
    Reader(const QByteArray& bytes, XmlTexts texts)
        : m_start(bytes.constData()), m_p(bytes.constData()), m_end(bytes.constData() + bytes.size()),
          m_utf8Texts(texts == XmlTexts::Utf8)
    {
        m_text.utf8 = m_utf8Texts;
    }

    void read(const std::vector<XmlTable>& tables, const std::function<void(size_t, IndexTableRow&)>& onRow,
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
            const XmlTable& table = tables[t];
            m_fieldNames[t].assign(table.fieldNames.begin(), table.fieldNames.end());
            m_attributeNamesAsked[t].assign(table.attributeNames.begin(), table.attributeNames.end());
            m_rows[t].fields.assign(table.fieldNames.size(), std::string());
            m_rows[t].attributes.assign(table.attributeNames.size(), std::string());
            containersFound[t] = table.container == nullptr;
        }
        prolog();
        expect("<");
        const std::string_view rootName = name();
        size_t rootTable = 0;
        while (rootTable < tables.size() && tables[rootTable].rows != XmlTable::Rows::Root)
            ++rootTable;
        IndexTableRow* rootRow = rootTable < tables.size() ? &m_rows[rootTable] : nullptr;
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
    // The declaration, if any, then comments, processing instructions and blanks. Without a
    // declaration naming another encoding the document is UTF-8.
    void prolog()
    {
        if (m_p < m_end) {
            // A byte-order mark, or UTF-16 or wider.
            const unsigned char first = static_cast<unsigned char>(*m_p);
            if (first == 0xEF || first == 0xFE || first == 0xFF || first == 0)
                throw NotHandled();
        }
        if (peek("<?xml") && m_end - m_p > 5 && isBlank(m_p[5]))
            declaration();
        misc();
    }

    void declaration()
    {
        m_p += 5;
        skipBlanks();
        if (pseudoAttribute("version") != "1.0")
            throw NotHandled();
        bool separated = skipBlanks();
        if (separated && peek("encoding")) {
            // The usual spellings; any other is left to the DOM, which knows them all.
            std::string upper;
            for (const char c : pseudoAttribute("encoding"))
                upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            if (upper == "ISO-8859-1" || upper == "ISO8859-1" || upper == "ISO_8859-1" || upper == "LATIN1")
                m_utf8 = false;
            else if (upper != "UTF-8" && upper != "UTF8")
                throw NotHandled();
            separated = skipBlanks();
        }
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
        const std::vector<XmlTable>& tables = *m_tables;
        for (;;) {
            skipText();
            if (peek("</")) {
                endTag(elementName);
                return;
            }
            if (markup(nullptr))
                continue;
            const qsizetype begin = m_p - m_start;
            const size_t multiByteBefore = m_multiByte;
            expect("<");
            const std::string_view tagName = name();
            const size_t table = rowTable(tagName, container);
            if (table < tables.size()) {
                IndexTableRow& row = m_rows[table];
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
                // UTF-8 bytes would read as other characters in the ISO-8859-1 file it is written into.
                row.verbatim = !m_utf8 || m_multiByte == multiByteBefore;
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
        const std::vector<XmlTable>& tables = *m_tables;
        for (size_t t = 0; t < tables.size(); ++t) {
            const XmlTable& table = tables[t];
            if (table.rows == XmlTable::Rows::Root)
                continue;
            if (container != (table.container != nullptr ? std::string_view(table.container) : std::string_view()))
                continue;
            const bool named = tagName == table.rowName;
            const bool seen = m_rowsSeen[t] != 0;
            switch (table.rows) {
            case XmlTable::Rows::Named:
                if (named)
                    return t;
                break;
            case XmlTable::Rows::FirstNamed:
                if (named && !seen)
                    return t;
                break;
            case XmlTable::Rows::FromFirstNamed:
                if (named || seen)
                    return t;
                break;
            case XmlTable::Rows::Root:
                break;
            }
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

    // A comment, a processing instruction or a CDATA section (whose text goes to the row's fields
    // being read); false for anything else.
    bool markup(IndexTableRow* row)
    {
        if (!peek("<!") && !peek("<?"))
            return false;
        if (peek("<!--"))
            comment();
        else if (peek("<?"))
            processingInstruction();
        else if (peek("<![CDATA["))
            cdata(row);
        else
            throw NotHandled();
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

    // Its text is kept even when blank, as the DOM keeps it.
    void cdata(IndexTableRow* row)
    {
        m_p += 9;
        TextNode& node = m_text;
        m_buffer.clear();
        node.begin(m_buffer);
        while (!peek("]]>"))
            node.append(character());
        m_p += 3;
        keep(row, m_buffer);
    }

    // One character of a comment, instruction or CDATA section: line ends read as LF.
    char32_t character()
    {
        if (m_p >= m_end)
            throw NotHandled();
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '\r') {
            ++m_p;
            if (m_p < m_end && *m_p == '\n')
                ++m_p;
            return '\n';
        }
        if (c >= 0x80 && m_utf8)
            return utf8();
        if (c < 0x20 && c != '\n' && c != '\t')
            throw NotHandled();
        ++m_p;
        return c;
    }

    // The children of an element up to its end tag, at any depth. Within a row, the first element
    // of each asked name takes the texts of everything inside it.
    void content(std::string_view elementName, IndexTableRow* row, const std::vector<std::string_view>& fieldNames)
    {
        m_seen.assign(fieldNames.size(), 0);
        m_nextField = 0;
        m_open.clear();
        m_reading.clear();
        m_open.push_back({elementName, false});
        while (!m_open.empty()) {
            // The element given lies at most three deep (a row in a container in the root): past the
            // depth the DOM's reader refuses, or near it, that reader answers.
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
            if (markup(m_reading.empty() ? nullptr : row))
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
    void keep(IndexTableRow* row, const std::string& text)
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
    bool attributes(IndexTableRow* row, const std::vector<std::string_view>* asked)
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
                throw NotHandled(); // the DOM's reader refuses it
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
            if (static_cast<unsigned char>(c) >= 0x80 && m_utf8) {
                appendText(value, utf8(), m_utf8Texts);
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
    void text(IndexTableRow* row)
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
            } else if (static_cast<unsigned char>(c) >= 0x80 && m_utf8) {
                read = utf8();
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                // A Latin-1 character of a Latin-1 document, read into a UTF-8 text.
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
    // In UTF-8, or into UTF-8 texts, a byte above ASCII stops the run: it starts a character to decode.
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
        return m_utf8 || m_utf8Texts;
    }

    // One UTF-8 character; anything malformed or not allowed in XML is left to the DOM.
    char32_t utf8()
    {
        const auto byte = [this](ptrdiff_t i) { return static_cast<unsigned char>(m_p[i]); };
        const unsigned char lead = byte(0);
        int length;
        char32_t code;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            throw NotHandled();
        }
        if (m_end - m_p < length)
            throw NotHandled();
        for (int i = 1; i < length; ++i) {
            if ((byte(i) & 0xC0) != 0x80)
                throw NotHandled();
            code = code << 6 | (byte(i) & 0x3F);
        }
        const char32_t shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < shortest || !allowedInXml(code))
            throw NotHandled();
        m_p += length;
        ++m_multiByte;
        return code;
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
    bool m_utf8 = true; // the document's encoding, else Latin-1
    bool m_utf8Texts = false;
    // UTF-8 characters of more than one byte read so far.
    size_t m_multiByte = 0;
    // Kept between elements so that no element costs an allocation of its own.
    std::vector<char> m_seen;
    std::vector<std::string_view> m_attributeNames;
    std::string m_attributeValue;
    TextNode m_text;
    std::string m_buffer;
    size_t m_nextField = 0; // fields come in the order they were asked for, as a rule
    std::vector<OpenElement> m_open;
    std::vector<int> m_reading; // the fields being read, innermost last
    const std::vector<XmlTable>* m_tables = nullptr;
    const std::function<void(size_t, IndexTableRow&)>* m_onRow = nullptr;
    std::vector<char>* m_containersFound = nullptr;
    std::vector<IndexTableRow> m_rows; // per table, reused from row to row
    std::vector<std::vector<std::string_view>> m_fieldNames;
    std::vector<std::vector<std::string_view>> m_attributeNamesAsked;
    std::vector<char> m_rowsSeen;
    const std::vector<std::string_view> m_noFields;
};

} // namespace

bool readXmlTables(const QByteArray& bytes, const std::vector<XmlTable>& tables, XmlTexts texts,
                   const std::function<void(size_t, IndexTableRow&)>& onRow, std::vector<char>* containersFound)
{
    std::vector<char> found;
    try {
        Reader(bytes, texts).read(tables, onRow, found);
    } catch (const NotHandled&) {
        return false;
    }
    if (containersFound != nullptr)
        *containersFound = std::move(found);
    return true;
}

bool readIndexTable(const QByteArray& bytes, const char* rowName, const std::vector<const char*>& fieldNames,
                    const std::function<void(IndexTableRow&)>& onRow)
{
    const std::vector<XmlTable> tables = {{nullptr, rowName, XmlTable::Rows::Named, fieldNames, {}}};
    return readXmlTables(bytes, tables, XmlTexts::Latin1, [&](size_t, IndexTableRow& row) { onRow(row); });
}

std::optional<std::vector<IndexTableRow>> readIndexTable(const QByteArray& bytes, const char* rowName,
                                                         const std::vector<const char*>& fieldNames)
{
    std::vector<IndexTableRow> rows;
    if (!readIndexTable(bytes, rowName, fieldNames, [&](IndexTableRow& row) { rows.push_back(row); }))
        return std::nullopt;
    return rows;
}

#include "core/IndexTableReader.h"

#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <string_view>

namespace {

// Thrown inside the reader for anything outside the shape it reads; the caller then uses the DOM.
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
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':')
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

class Reader {
public:
    Reader(const QByteArray& bytes)
        : m_start(bytes.constData()), m_p(bytes.constData()), m_end(bytes.constData() + bytes.size())
    {
    }

    std::vector<IndexTableRow> read(std::string_view rowName, const std::vector<const char*>& fieldNamesAsked)
    {
        const std::vector<std::string_view> fieldNames(fieldNamesAsked.begin(), fieldNamesAsked.end());
        m_seen.resize(fieldNames.size());
        // Only the system's own declaration: without one, or with another encoding, the bytes would
        // not be Latin-1.
        expect("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
        skipBlanks();
        std::string_view rootName;
        bool hasId = false;
        std::string id;
        std::vector<IndexTableRow> rows;
        if (!startTag(rootName, hasId, id)) {
            for (;;) {
                skipText(nullptr);
                if (peek("</")) {
                    endTag(rootName);
                    break;
                }
                std::string_view name;
                IndexTableRow row;
                row.begin = m_p - m_start;
                const bool empty = startTag(name, row.hasId, row.id);
                const bool isRow = name == rowName;
                if (isRow)
                    row.fields.assign(fieldNames.size(), std::string());
                if (!empty)
                    readRowContent(name, isRow ? &row : nullptr, fieldNames);
                if (isRow) {
                    row.end = m_p - m_start;
                    rows.push_back(std::move(row));
                }
            }
        }
        skipBlanks();
        if (m_p != m_end)
            throw NotHandled();
        return rows;
    }

private:
    // Children of a row: elements holding plain text only.
    void readRowContent(std::string_view rowName, IndexTableRow* row, const std::vector<std::string_view>& fieldNames)
    {
        std::fill(m_seen.begin(), m_seen.end(), 0);
        std::vector<char>& seen = m_seen;
        for (;;) {
            skipText(nullptr);
            if (peek("</")) {
                endTag(rowName);
                return;
            }
            std::string_view name;
            std::string unusedId;
            bool unusedHasId = false;
            std::string value;
            if (!startTag(name, unusedHasId, unusedId)) {
                skipText(&value);
                if (!peek("</"))
                    throw NotHandled(); // deeper nesting
                endTag(name);
                // The DOM drops a text of blanks only; leave that rare case to it.
                bool blanksOnly = !value.empty();
                for (char c : value)
                    blanksOnly = blanksOnly && isBlank(c);
                if (blanksOnly)
                    throw NotHandled();
            }
            if (row == nullptr)
                continue;
            for (size_t i = 0; i < fieldNames.size(); ++i) {
                if (!seen[i] && name == fieldNames[i]) {
                    seen[i] = 1;
                    row->fields[i] = std::move(value);
                    break;
                }
            }
        }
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

    void skipBlanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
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

    // "<name attr="value" ...>" or ".../>"; answers whether the element is empty.
    bool startTag(std::string_view& tagName, bool& hasId, std::string& id)
    {
        expect("<");
        tagName = name();
        std::vector<std::string_view>& attributeNames = m_attributeNames;
        attributeNames.clear();
        for (;;) {
            const char* before = m_p;
            skipBlanks();
            if (peek("/>")) {
                m_p += 2;
                return true;
            }
            if (peek(">")) {
                ++m_p;
                return false;
            }
            if (m_p == before)
                throw NotHandled(); // attributes must be separated by blanks
            const std::string_view attributeName = name();
            for (const std::string_view other : attributeNames)
                if (other == attributeName)
                    throw NotHandled();
            skipBlanks();
            expect("=");
            skipBlanks();
            std::string value;
            attributeValue(value);
            if (attributeName == "id") {
                hasId = true;
                id = std::move(value);
            }
            attributeNames.push_back(attributeName);
        }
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
                reference(value);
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
                value += c;
        }
    }

    // Text up to the next "<"; kept in value when asked.
    void skipText(std::string* value)
    {
        std::string scratch;
        std::string& out = value ? *value : scratch;
        for (;;) {
            // The run of ordinary characters, copied in one go.
            const char* run = m_p;
            skipOrdinary();
            if (value)
                out.append(run, m_p);
            if (m_p >= m_end)
                throw NotHandled();
            const char c = *m_p;
            if (c == '<')
                return;
            if (c == '&') {
                reference(out);
            } else if (c == ']') {
                if (peek("]]>"))
                    throw NotHandled();
                ++m_p;
                out += c;
            } else if (c == '\r') {
                // CR LF and a lone CR both read as LF.
                ++m_p;
                if (m_p < m_end && *m_p == '\n')
                    ++m_p;
                out += '\n';
            } else {
                throw NotHandled(); // a control character
            }
            if (!value)
                out.clear();
        }
    }
    // Most of a file is ordinary text: look at it sixteen bytes at a time where the processor can.
    void skipOrdinary()
    {
#ifdef __SSE2__
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i amp = _mm_set1_epi8('&');
        const __m128i bracket = _mm_set1_epi8(']');
        const __m128i space = _mm_set1_epi8(' ');
        while (m_end - m_p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p));
            // Below a space (unsigned): the control characters, line ends and tabs included.
            const __m128i control = _mm_xor_si128(_mm_cmpeq_epi8(_mm_max_epu8(bytes, space), bytes), _mm_set1_epi8(-1));
            const __m128i special = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, amp)),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, bracket), control));
            const int mask = _mm_movemask_epi8(special);
            if (mask == 0) {
                m_p += 16;
                continue;
            }
            m_p += __builtin_ctz(static_cast<unsigned>(mask));
            // A line end or a tab is ordinary after all: go on past it.
            if (*m_p != '\n' && *m_p != '\t')
                return;
            ++m_p;
        }
#endif
        while (m_p < m_end && isOrdinary(*m_p))
            ++m_p;
    }

    static bool isOrdinary(char c)
    {
        return is(c, kOrdinary);
    }

    void reference(std::string& value)
    {
        static constexpr struct {
            std::string_view text;
            char c;
        } named[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
        const std::string_view rest(m_p, static_cast<size_t>(m_end - m_p));
        for (const auto& entity : named) {
            if (rest.starts_with(entity.text)) {
                m_p += entity.text.size();
                value += entity.c;
                return;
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
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
            || (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
        if (digits == 0 || !allowed)
            throw NotHandled();
        value += code <= 0xFF ? static_cast<char>(code) : '?';
    }

    const char* m_start;
    const char* m_p;
    const char* m_end;
    // Kept between elements so that no element costs an allocation of its own.
    std::vector<char> m_seen;
    std::vector<std::string_view> m_attributeNames;
};

} // namespace

std::optional<std::vector<IndexTableRow>> readIndexTable(const QByteArray& bytes, const char* rowName,
                                                         const std::vector<const char*>& fieldNames)
{
    try {
        return Reader(bytes).read(rowName, fieldNames);
    } catch (const NotHandled&) {
        return std::nullopt;
    }
}

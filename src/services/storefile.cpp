/*
 * Encodes the store's string map as a small JSON text and reads it back with a strict hand-written
 * parser. Decoding first checks the whole buffer as strict UTF-8. A Reader then moves a cursor
 * over the bytes and accepts only a single object whose keys and values are all strings. Encoding
 * escapes what JSON requires plus lone surrogates, so any QString reads back unchanged.
 */
#include "services/storefile.h"

namespace ilvo {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendUnicodeEscape(QByteArray &out, char16_t unit)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hexDigits[(unit >> shift) & 0xF];
}

// ---- strict reader -------------------------------------------------------

class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_data(bytes.constData())
        , m_end(m_data + bytes.size())
    {
    }

    std::optional<StoreEntries> readObjectOfStrings()
    {
        skipWhitespace();
        if (!consume('{'))
            return std::nullopt;
        StoreEntries entries;
        skipWhitespace();
        // The empty object needs its own check, or the loop would try to read "}" as a key.
        if (!consume('}')) {
            for (;;) {
                skipWhitespace();
                std::optional<QString> key = readString();
                if (!key)
                    return std::nullopt;
                skipWhitespace();
                if (!consume(':'))
                    return std::nullopt;
                skipWhitespace();
                std::optional<QString> value = readString();
                if (!value)
                    return std::nullopt;
                entries.insert_or_assign(std::move(*key), std::move(*value));
                skipWhitespace();
                // After a comma another pair must follow, so a trailing comma as in {"a": "b",}
                // fails when readString meets the brace.
                if (consume(','))
                    continue;
                if (consume('}'))
                    break;
                return std::nullopt;
            }
        }
        skipWhitespace();
        // Only whitespace may follow the object; anything else, even a second object, rejects the
        // whole file.
        if (m_pos() != m_end)
            return std::nullopt;
        return entries;
    }

private:
    const char *m_pos() const { return m_cursor; }

    void skipWhitespace()
    {
        while (m_cursor < m_end
            && (*m_cursor == ' ' || *m_cursor == '\t' || *m_cursor == '\n' || *m_cursor == '\r'))
            ++m_cursor;
    }

    bool consume(char c)
    {
        if (m_cursor < m_end && *m_cursor == c) {
            ++m_cursor;
            return true;
        }
        return false;
    }

    std::optional<char16_t> readHex4()
    {
        // Room for all four characters is checked before any is read, so the loop cannot pass
        // m_end.
        if (m_end - m_cursor < 4)
            return std::nullopt;
        char16_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_cursor++;
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return std::nullopt;
            // Digits build up high first: for "00e9" the value goes 0, 0, 0xe, 0xe9.
            value = char16_t((value << 4) | digit);
        }
        return value;
    }

    std::optional<QString> readString()
    {
        if (!consume('"'))
            return std::nullopt;
        QString text;
        // Plain bytes are not copied one at a time. runStart marks where the current run of
        // unescaped bytes began, and flushRun decodes that run from UTF-8 when an escape or the
        // closing quote ends it. A run always ends at an ASCII byte, so it never splits a
        // multi-byte character.
        const char *runStart = m_cursor;
        auto flushRun = [&] { text += QString::fromUtf8(runStart, m_cursor - runStart); };
        while (m_cursor < m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_cursor);
            if (c == '"') {
                flushRun();
                ++m_cursor;
                return text;
            }
            // A raw control byte, such as a line break, is not allowed inside a JSON string and
            // rejects the file.
            if (c < 0x20)
                return std::nullopt;
            if (c != '\\') {
                ++m_cursor;
                continue;
            }
            flushRun();
            ++m_cursor;
            if (m_cursor == m_end)
                return std::nullopt;
            switch (*m_cursor++) {
            case '"':
                text += u'"';
                break;
            case '\\':
                text += u'\\';
                break;
            case '/':
                text += u'/';
                break;
            case 'b':
                text += u'\b';
                break;
            case 'f':
                text += u'\f';
                break;
            case 'n':
                text += u'\n';
                break;
            case 'r':
                text += u'\r';
                break;
            case 't':
                text += u'\t';
                break;
            case 'u': {
                // Surrogate pairs come as two escapes; each unit is kept as
                // it is, so a lone surrogate written by the encoder reads back.
                std::optional<char16_t> unit = readHex4();
                if (!unit)
                    return std::nullopt;
                text += QChar(*unit);
                break;
            }
            default:
                return std::nullopt;
            }
            // The next run starts right after the escape just handled.
            runStart = m_cursor;
        }
        // The data ended before the closing quote, so the string is unterminated.
        return std::nullopt;
    }

    const char *m_data;
    const char *m_end;
    const char *m_cursor = m_data;
};

} // namespace

bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length;
        char32_t code;
        char32_t minimum;
        // The lead byte fixes the length and gives its payload bits. minimum is the smallest code
        // point that needs this length, which catches overlong forms. For the bytes C3 A9: length
        // 2, code 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80 and so accepted.
        if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07, minimum = 0x10000;
        } else {
            // A continuation byte (10xxxxxx) or a byte from F8 up cannot start a character.
            return false;
        }
        // A sequence cut off by the end of the buffer is invalid.
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    const qsizetype size = text.size();
    qsizetype runStart = 0;
    // Converts the unescaped stretch up to until in one call, so a valid surrogate pair inside it
    // becomes a single four-byte UTF-8 character.
    auto flushRun = [&](qsizetype until) {
        if (until > runStart)
            out += QStringView(text).sliced(runStart, until - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        const char *escape = nullptr;
        switch (unit) {
        case u'"':
            escape = "\\\"";
            break;
        case u'\\':
            escape = "\\\\";
            break;
        case u'\n':
            escape = "\\n";
            break;
        case u'\r':
            escape = "\\r";
            break;
        case u'\t':
            escape = "\\t";
            break;
        case u'\b':
            escape = "\\b";
            break;
        case u'\f':
            escape = "\\f";
            break;
        default:
            break;
        }
        const bool control = unit < 0x20 && !escape;
        bool loneSurrogate = false;
        // A high surrogate needs a low one right after it, and a low one needs a high one right
        // before it. Only an unpaired one is escaped; a proper pair stays in the run.
        if (QChar::isHighSurrogate(unit))
            loneSurrogate = i + 1 >= size || !text.at(i + 1).isLowSurrogate();
        else if (QChar::isLowSurrogate(unit))
            loneSurrogate = i == 0 || !text.at(i - 1).isHighSurrogate();
        if (!escape && !control && !loneSurrogate)
            continue;
        flushRun(i);
        if (escape)
            out += escape;
        else
            appendUnicodeEscape(out, unit);
        // The run resumes after the escaped unit.
        runStart = i + 1;
    }
    flushRun(size);
    out += '"';
}

QByteArray encodeStoreFile(const StoreEntries &entries)
{
    if (entries.empty())
        return QByteArrayLiteral("{}");
    QByteArray out("{");
    bool first = true;
    for (const auto &[key, value] : entries) {
        // Every entry, the first one included, starts on a new line, and commas go before entries,
        // so no trailing comma is ever written.
        out += first ? "\n  " : ",\n  ";
        first = false;
        appendJsonString(out, key);
        out += ": ";
        appendJsonString(out, value);
    }
    out += "\n}";
    return out;
}

std::optional<StoreEntries> decodeStoreFile(const QByteArray &bytes)
{
    // Checking the whole buffer as UTF-8 first means the Reader's fromUtf8 calls never meet
    // malformed bytes.
    if (!isValidUtf8(bytes))
        return std::nullopt;
    return Reader(bytes).readObjectOfStrings();
}

} // namespace ilvo

#include "services/jsonfetch.h"

#include "services/httpstatus.h"
#include "services/storefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <cstring>
#include <memory>
#include <vector>

namespace ilvo {

namespace {

constexpr qsizetype maxHeaderBytes = 64 * 1024;
// The station's documents are a few kilobytes; a server that announces or
// sends more than this is not sending one of them, and the host would hold
// all of it in memory.
constexpr qlonglong maxBodyBytes = 64 * 1024 * 1024;
constexpr qsizetype maxChunkLineBytes = 4 * 1024;

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// Qt's own HTTP client always adds a User-Agent, an Accept-Language and an
// Accept-Encoding header; the request here must carry none of them, so this is
// a small HTTP/1.1 GET over a plain or TLS socket.
class Fetch : public QObject
{
public:
    Fetch(QUrl url, FetchDone done, FetchOptions options)
        : m_url(std::move(url))
        , m_done(std::move(done))
        , m_options(options)
    {
        m_idle.setSingleShot(true);
        m_idle.setInterval(m_options.inactivityLimit);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            fail(QStringLiteral(
                "error sending request for url (%1): operation timed out after %2 ms without data")
                     .arg(m_url.toString(), QString::number(m_options.inactivityLimit.count())));
        });
    }

    void start() { connectTo(m_url); }
    void failNow(const QString &text) { fail(text); }

private:
    enum class Stage { Headers, Body, Done };

    void connectTo(const QUrl &url)
    {
        m_url = url;
        m_buffer.clear();
        m_stage = Stage::Headers;
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->abort();
            m_socket->deleteLater();
        }
        const bool tls = url.scheme() == u"https";
        if (tls) {
            auto *socket = new QSslSocket(this);
            connect(socket, &QSslSocket::encrypted, this, &Fetch::sendRequest);
            // The handshake's own traffic counts as data too: the connection
            // is there, and each round of it ends with a write of ours.
            connect(socket, &QSslSocket::connected, this, [this] { m_idle.start(); });
            connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] { m_idle.start(); });
            m_socket = socket;
        } else {
            m_socket = new QTcpSocket(this);
            connect(m_socket, &QTcpSocket::connected, this, &Fetch::sendRequest);
        }
        connect(m_socket, &QTcpSocket::readyRead, this, &Fetch::handleReadyRead);
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { m_idle.start(); });
        connect(m_socket, &QTcpSocket::errorOccurred, this, &Fetch::handleSocketError);
        m_idle.start();
        const quint16 port = quint16(url.port(tls ? 443 : 80));
        if (tls)
            static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(url.host(), port);
        else
            m_socket->connectToHost(url.host(), port);
    }

    void sendRequest()
    {
        m_idle.start();
        QByteArray target = m_url.path(QUrl::FullyEncoded).toUtf8();
        if (target.isEmpty())
            target = "/";
        if (m_url.hasQuery())
            target += '?' + m_url.query(QUrl::FullyEncoded).toUtf8();
        QByteArray host = m_url.host(QUrl::FullyEncoded).toUtf8();
        if (host.contains(':'))
            host = '[' + host + ']';
        const int defaultPort = m_url.scheme() == u"https" ? 443 : 80;
        if (m_url.port(defaultPort) != defaultPort)
            host += ':' + QByteArray::number(m_url.port());
        m_socket->write("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\n\r\n");
    }

    void handleReadyRead()
    {
        m_idle.start();
        m_buffer += m_socket->readAll();
        if (m_stage == Stage::Headers)
            parseHeaders();
        if (m_stage == Stage::Body)
            parseBody(false);
    }

    void handleSocketError(QAbstractSocket::SocketError error)
    {
        if (m_stage == Stage::Done)
            return;
        if (error == QAbstractSocket::RemoteHostClosedError) {
            const QTcpSocket *closed = m_socket;
            m_buffer += m_socket->readAll();
            if (m_stage == Stage::Headers)
                parseHeaders();
            // A redirect read from the last bytes has moved on to a new
            // connection; the closed one is no longer this fetch's concern.
            if (m_socket != closed)
                return;
            if (m_stage == Stage::Body) {
                parseBody(true);
                return;
            }
            if (m_stage == Stage::Done)
                return;
        }
        const QString what = m_stage == Stage::Body
            ? QStringLiteral("error reading a body from connection")
            : QStringLiteral("error sending request for url (%1)").arg(m_url.toString());
        fail(what + QStringLiteral(": ") + m_socket->errorString());
    }

    void parseHeaders()
    {
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_buffer.size() > maxHeaderBytes)
                    fail(QStringLiteral(
                        "error sending request for url (%1): response headers too large")
                             .arg(m_url.toString()));
                return;
            }
            const QList<QByteArray> lines = m_buffer.left(end).split('\n');
            m_buffer.remove(0, end + 4);
            const QList<QByteArray> statusParts = lines.first().trimmed().split(' ');
            bool numeric = false;
            const int status = statusParts.value(1).toInt(&numeric);
            if (!statusParts.first().startsWith("HTTP/1.") || !numeric || status < 100
                || status > 999) {
                fail(QStringLiteral("error sending request for url (%1): invalid HTTP status line")
                         .arg(m_url.toString()));
                return;
            }
            if (status >= 100 && status < 200)
                continue; // interim answer; the real one follows
            m_headers.clear();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    m_headers.append({ lines[i].left(colon).trimmed().toLower(),
                        lines[i].mid(colon + 1).trimmed() });
            }
            handleStatus(status);
            return;
        }
    }

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : m_headers) {
            if (key == name)
                return value;
        }
        return {};
    }

    void handleStatus(int status)
    {
        const QByteArray location = header("location");
        const bool redirect
            = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (redirect && !location.isEmpty()) {
            const QUrl next = m_url.resolved(QUrl::fromEncoded(location));
            if (++m_redirects > m_options.maxRedirects) {
                fail(QStringLiteral("error following redirect for url (%1): too many redirects")
                         .arg(m_url.toString()));
                return;
            }
            if (!isWebAddress(next)) {
                fail(QStringLiteral("error following redirect for url (%1): unsupported address %2")
                         .arg(m_url.toString(), next.toString()));
                return;
            }
            connectTo(next);
            return;
        }
        if (status < 200 || status > 299) {
            fail(httpStatusFailure(status));
            return;
        }
        m_stage = Stage::Body;
        m_chunked = header("transfer-encoding").toLower().contains("chunked");
        bool hasLength = false;
        m_contentLength = header("content-length").toLongLong(&hasLength);
        if (!hasLength)
            m_contentLength = -1;
        if (status == 204 || status == 205)
            m_contentLength = 0;
    }

    void failTooLarge()
    {
        fail(QStringLiteral("error reading a body from connection: body larger than %1 MiB")
                 .arg(maxBodyBytes / (1024 * 1024)));
    }

    void parseBody(bool closed)
    {
        if (m_chunked) {
            parseChunks(closed);
            return;
        }
        if (m_contentLength > maxBodyBytes || m_buffer.size() > maxBodyBytes) {
            failTooLarge();
            return;
        }
        if (m_contentLength >= 0 && m_buffer.size() >= m_contentLength) {
            m_buffer.truncate(m_contentLength);
            finish(m_buffer);
        } else if (closed && m_contentLength < 0) {
            finish(m_buffer);
        } else if (closed) {
            fail(QStringLiteral("error reading a body from connection: connection closed before "
                                "the whole body arrived"));
        }
    }

    void parseChunks(bool closed)
    {
        for (;;) {
            if (m_chunkRemaining < 0) {
                const qsizetype lineEnd = m_buffer.indexOf("\r\n", m_chunkPos);
                // A size line is a few digits and perhaps an extension; one
                // that never ends would otherwise be gathered without bound.
                if ((lineEnd < 0 ? m_buffer.size() : lineEnd) - m_chunkPos > maxChunkLineBytes) {
                    fail(
                        QStringLiteral("error reading a body from connection: invalid chunk size"));
                    return;
                }
                if (lineEnd < 0)
                    break;
                const QByteArray sizeText
                    = m_buffer.mid(m_chunkPos, lineEnd - m_chunkPos).split(';').first().trimmed();
                bool ok = false;
                const qlonglong size = sizeText.toLongLong(&ok, 16);
                if (!ok || size < 0) {
                    fail(
                        QStringLiteral("error reading a body from connection: invalid chunk size"));
                    return;
                }
                m_chunkPos = lineEnd + 2;
                if (size == 0) {
                    finish(m_body);
                    return;
                }
                if (size > maxBodyBytes - m_body.size()) {
                    failTooLarge();
                    return;
                }
                m_chunkRemaining = size;
            }
            // The chunk's data and the line break after it.
            if (m_buffer.size() - m_chunkPos < m_chunkRemaining + 2)
                break;
            m_body += m_buffer.mid(m_chunkPos, m_chunkRemaining);
            m_chunkPos += m_chunkRemaining + 2;
            m_chunkRemaining = -1;
        }
        if (m_chunkPos > 0) {
            m_buffer.remove(0, m_chunkPos);
            m_chunkPos = 0;
        }
        if (closed)
            fail(QStringLiteral(
                "error reading a body from connection: connection closed before the last chunk"));
    }

    void finish(const QByteArray &body) { complete(parseJsonBody(body)); }
    void fail(const QString &text) { complete(Result<QJsonValue>::failure(text)); }

    void complete(Result<QJsonValue> result)
    {
        if (m_stage == Stage::Done)
            return;
        m_stage = Stage::Done;
        m_idle.stop();
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->abort();
        }
        FetchDone done = std::move(m_done);
        deleteLater();
        done(std::move(result));
    }

    QUrl m_url;
    FetchDone m_done;
    FetchOptions m_options;
    QTimer m_idle;
    QTcpSocket *m_socket = nullptr;
    Stage m_stage = Stage::Headers;
    int m_redirects = 0;
    QByteArray m_buffer;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    bool m_chunked = false;
    qlonglong m_contentLength = -1;
    qlonglong m_chunkRemaining = -1;
    qsizetype m_chunkPos = 0;
    QByteArray m_body;
};

// Qt's reader takes more than JSON: an unknown escape ("\q" read as "q"), a
// raw control character inside a string, numbers such as ".5" or "1.". The
// page reads the same documents with Response.json() when it has no host, so
// a body that JSON.parse refuses is refused here too: the syntax is checked
// strictly first, and Qt only builds the values. No recursion, so a deeply
// nested body cannot exhaust the stack; the depth limit is Qt's own.
class StrictJsonSyntax
{
public:
    explicit StrictJsonSyntax(const QByteArray &text)
        : m_begin(text.constData())
        , m_end(m_begin + text.size())
        , m_p(m_begin)
    {
    }

    // Whether the text is exactly one JSON value with only whitespace around
    // it; when not, error() and offset() say what and where.
    bool check()
    {
        skipSpace();
        if (m_p == m_end)
            return fail("empty body");
        std::vector<char> open; // the closing bracket of each container around the value
        for (;;) {
            if (!value(open))
                return false;
            // After a value: the next member or element, or the end of containers.
            for (;;) {
                skipSpace();
                if (open.empty()) {
                    return m_p == m_end || fail("unexpected text after the value");
                }
                if (m_p != m_end && *m_p == open.back()) {
                    ++m_p;
                    open.pop_back();
                    continue;
                }
                if (m_p == m_end || *m_p != ',')
                    return fail("expected a comma or a closing bracket");
                ++m_p;
                if (open.back() == '}' && !memberName())
                    return false;
                break;
            }
        }
    }

    const char *error() const { return m_error; }
    qsizetype offset() const { return m_p - m_begin; }

private:
    // Qt's own limit is 1024, and the body is read inside one more array.
    static constexpr std::size_t maxDepth = 1023;

    bool fail(const char *what)
    {
        m_error = what;
        return false;
    }

    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    bool literal(const char *word)
    {
        const auto length = qsizetype(std::strlen(word));
        if (m_end - m_p < length || std::memcmp(m_p, word, std::size_t(length)) != 0)
            return fail("invalid value");
        m_p += length;
        return true;
    }

    bool digits()
    {
        const char *start = m_p;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p != start;
    }

    bool number()
    {
        if (*m_p == '-')
            ++m_p;
        if (m_p != m_end && *m_p == '0')
            ++m_p;
        else if (m_p == m_end || *m_p < '1' || *m_p > '9' || !digits())
            return fail("invalid number");
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            if (!digits())
                return fail("invalid number");
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                return fail("invalid number");
        }
        return true;
    }

    static bool isHexDigit(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    bool string()
    {
        if (m_p == m_end || *m_p != '"')
            return fail("expected a string");
        ++m_p;
        while (m_p != m_end) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return fail("control character in a string");
            if (c == '\\') {
                ++m_p;
                if (m_p == m_end)
                    break;
                if (*m_p == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        if (++m_p == m_end || !isHexDigit(*m_p))
                            return fail("invalid escape sequence");
                    }
                } else if (!std::strchr("\"\\/bfnrt", *m_p) || *m_p == '\0') {
                    return fail("invalid escape sequence");
                }
            }
            ++m_p;
        }
        return fail("unterminated string");
    }

    // A member's name and its colon, from before the name's whitespace.
    bool memberName()
    {
        skipSpace();
        if (!string())
            return false;
        skipSpace();
        if (m_p == m_end || *m_p != ':')
            return fail("expected a colon");
        ++m_p;
        return true;
    }

    // One value; a container only opens here (and takes its first member's
    // name), the loop in check() goes on with what is inside.
    bool value(std::vector<char> &open)
    {
        for (;;) {
            skipSpace();
            if (m_p == m_end)
                return fail("unexpected end of body");
            const char c = *m_p;
            if (c != '[' && c != '{')
                break;
            if (open.size() >= maxDepth)
                return fail("too deeply nested");
            ++m_p;
            const char close = c == '[' ? ']' : '}';
            skipSpace();
            if (m_p != m_end && *m_p == close) {
                ++m_p; // empty: a whole value
                return true;
            }
            open.push_back(close);
            if (c == '{' && !memberName())
                return false;
        }
        switch (*m_p) {
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        case '-':
            return number();
        default:
            return *m_p >= '0' && *m_p <= '9' ? number() : fail("invalid value");
        }
    }

    const char *m_begin;
    const char *m_end;
    const char *m_p;
    const char *m_error = "";
};

} // namespace

Result<QJsonValue> parseJsonBody(const QByteArray &raw)
{
    if (!isValidUtf8(raw))
        return Result<QJsonValue>::failure(
            QStringLiteral("error decoding response body: not valid UTF-8"));
    // A leading byte-order mark is no part of the text when the page's own
    // Response.json() decodes it, and editors on Windows put one in front of
    // the files they save: a station's document saved that way must not read
    // as broken here alone. Offsets in errors still count from the body's start.
    static constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");
    const qsizetype skipped = raw.startsWith(byteOrderMark) ? byteOrderMark.size() : 0;
    const QByteArray body = raw.sliced(skipped);
    StrictJsonSyntax syntax(body);
    if (!syntax.check())
        return Result<QJsonValue>::failure(
            QStringLiteral("error decoding response body: %1 at offset %2")
                .arg(QLatin1StringView(syntax.error()))
                .arg(skipped + syntax.offset()));
    // QJsonDocument reads only arrays and objects at the top: wrapping the body
    // in an array reads any value, and exactly one element means exactly one
    // value with nothing but whitespace around it.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError)
        return Result<QJsonValue>::failure(
            QStringLiteral("error decoding response body: %1 at offset %2")
                .arg(error.errorString())
                .arg(skipped + qMax(0, error.offset - 1)));
    const QJsonArray values = document.array();
    if (values.size() != 1)
        return Result<QJsonValue>::failure(values.isEmpty()
                ? QStringLiteral("error decoding response body: empty body")
                : QStringLiteral("error decoding response body: more than one value"));
    return values.first();
}

void fetchJson(const QString &url, FetchDone done, FetchOptions options)
{
    const QUrl address(url, QUrl::StrictMode);
    auto *fetch = new Fetch(address, std::move(done), options);
    if (!isWebAddress(address)) {
        const QString reason = !address.isValid() ? address.errorString()
            : address.scheme().isEmpty()          ? QStringLiteral("relative URL without a base")
            : address.host().isEmpty()
                && (address.scheme() == u"http" || address.scheme() == u"https")
            ? QStringLiteral("empty host")
            : QStringLiteral("URL scheme is not allowed");
        const QString text = QStringLiteral("builder error for url (%1): %2").arg(url, reason);
        // Answer later, as every fetch does, so callers see one order of events.
        QTimer::singleShot(0, fetch, [fetch, text] { fetch->failNow(text); });
        return;
    }
    QTimer::singleShot(0, fetch, [fetch] { fetch->start(); });
}

} // namespace ilvo

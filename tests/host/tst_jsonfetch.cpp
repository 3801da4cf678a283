#include "services/httpstatus.h"
#include "services/jsonfetch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ilvo;
using namespace std::chrono_literals;

namespace {

// A loopback HTTP server with canned answers by path. It records every
// request head it receives and the number of connections.
class TestServer : public QObject
{
public:
    TestServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    int connections = 0;
    QList<QByteArray> requests;

private:
    static QByteArray response(int status, const QByteArray &body, const QByteArray &extra = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Whatever\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body;
    }

    void serve(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = pending.left(end);
        requests.append(head);
        const QByteArray path = head.split(' ').value(1).split('?').first();
        const QByteArray json = "application/json";

        if (path == "/array") {
            socket->write(response(200, "[]"));
        } else if (path == "/null") {
            socket->write(response(200, " null\n"));
        } else if (path == "/text") {
            socket->write(response(200, "\"Lunvar\""));
        } else if (path == "/object") {
            socket->write(response(200, R"({"nowPlayingInterval":15000,"name":"Ilvo FM"})",
                "Content-Type: " + json + "\r\n"));
        } else if (path == "/html") {
            socket->write(
                response(200, R"({"ok":true})", "Content-Type: text/html; charset=utf-8\r\n"));
        } else if (path == "/404") {
            socket->write(
                response(404, R"({"error":"missing"})", "Content-Type: " + json + "\r\n"));
        } else if (path == "/503") {
            socket->write(response(503, ""));
        } else if (path == "/599") {
            socket->write(response(599, ""));
        } else if (path == "/moved") {
            socket->write(response(301, "", "Location: /object\r\n"));
        } else if (path.startsWith("/redirect/")) {
            socket->write(response(path.mid(10).toInt(), "", "Location: /object\r\n"));
        } else if (path == "/nolocation") {
            socket->write(response(302, R"({"not":"followed"})"));
        } else if (path == "/nocontent") {
            // No body, and the connection stays open.
            socket->write("HTTP/1.1 204 No Content\r\n\r\n");
        } else if (path.startsWith("/chain/")) {
            const int left = path.mid(7).toInt();
            socket->write(left == 0
                    ? response(200, R"({"hops":"done"})")
                    : response(
                        302, "", "Location: /chain/" + QByteArray::number(left - 1) + "\r\n"));
        } else if (path == "/trailing") {
            socket->write(response(200, R"({"a":1} {"b":2})"));
        } else if (path == "/garbage") {
            socket->write(response(200, "[1] x"));
        } else if (path == "/empty") {
            socket->write(response(200, ""));
        } else if (path == "/latin1") {
            socket->write(response(200, "\"caf\xE9\""));
        } else if (path == "/chunked") {
            socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "4\r\n[1, \r\n3;ext=1\r\n2, \r\n2\r\n3]\r\n0\r\n\r\n");
        } else if (path == "/hugechunk") {
            // A chunk size near the largest number; the connection stays open.
            socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "7ffffffffffffffe\r\n[1]\r\n");
        } else if (path == "/endlesschunkline") {
            // A chunk-size line that never ends, sent in pieces.
            socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            for (int i = 0; i < 3; ++i)
                socket->write(QByteArray(4096, '1'));
        } else if (path == "/hugelength") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\n\r\n[1]");
        } else if (path == "/untilclose") {
            socket->write("HTTP/1.0 200 OK\r\n\r\n{\"closed\":true}");
            socket->disconnectFromHost();
        } else if (path == "/cut") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":");
            socket->disconnectFromHost();
        } else if (path == "/continue") {
            socket->write("HTTP/1.1 100 Continue\r\n\r\n" + response(200, "[100]"));
        } else if (path == "/slow") {
            QTimer::singleShot(
                400, socket, [socket] { socket->write(response(200, R"("slow")")); });
        } else if (path == "/fast") {
            socket->write(response(200, R"("fast")"));
        } else if (path == "/stall") {
            // Never answers.
        } else {
            socket->write(response(500, ""));
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

std::optional<Result<QJsonValue>> fetchAndWait(const QString &url, FetchOptions options = {})
{
    std::optional<Result<QJsonValue>> outcome;
    fetchJson(
        url, [&outcome](Result<QJsonValue> result) { outcome = std::move(result); }, options);
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000))
        return std::nullopt;
    return outcome;
}

} // namespace

class tst_JsonFetch : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void unsupportedAddressesUseNoNetwork_data();
    void unsupportedAddressesUseNoNetwork();
    void requestCarriesOnlyHostAndAccept();
    void stalledServerTimesOut();
    void untrustedCertificateFails();
    void slowHandshakeIsNotIdle();
    void answersInOrderOfFinishing();
    void reasonPhrases_data();
    void reasonPhrases();
    void parseBody_data();
    void parseBody();
};

void tst_JsonFetch::answers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("failureStart");

    QTest::newRow("200 []") << "/array" << true << QJsonValue(QJsonArray()) << QString();
    QTest::newRow("200 null") << "/null" << true << QJsonValue(QJsonValue::Null) << QString();
    QTest::newRow("200 text") << "/text" << true << QJsonValue("Lunvar") << QString();
    QTest::newRow("200 object") << "/object" << true
                                << QJsonValue(QJsonObject {
                                       { "nowPlayingInterval", 15000 }, { "name", "Ilvo FM" } })
                                << QString();
    QTest::newRow("html content type")
        << "/html" << true << QJsonValue(QJsonObject { { "ok", true } }) << QString();
    QTest::newRow("301 to 200") << "/moved" << true
                                << QJsonValue(QJsonObject {
                                       { "nowPlayingInterval", 15000 }, { "name", "Ilvo FM" } })
                                << QString();
    for (const int status : { 303, 307, 308 }) {
        QTest::addRow("%d to 200", status)
            << QStringLiteral("/redirect/%1").arg(status) << true
            << QJsonValue(QJsonObject { { "nowPlayingInterval", 15000 }, { "name", "Ilvo FM" } })
            << QString();
    }
    QTest::newRow("10 redirects") << "/chain/10" << true
                                  << QJsonValue(QJsonObject { { "hops", "done" } }) << QString();
    QTest::newRow("chunked") << "/chunked" << true << QJsonValue(QJsonArray { 1, 2, 3 })
                             << QString();
    QTest::newRow("body until close")
        << "/untilclose" << true << QJsonValue(QJsonObject { { "closed", true } }) << QString();
    QTest::newRow("interim 100") << "/continue" << true << QJsonValue(QJsonArray { 100 })
                                 << QString();

    QTest::newRow("404 with JSON body") << "/404" << false << QJsonValue() << "HTTP 404 Not Found";
    QTest::newRow("503") << "/503" << false << QJsonValue() << "HTTP 503 Service Unavailable";
    QTest::newRow("unknown status")
        << "/599" << false << QJsonValue() << "HTTP 599 <unknown status code>";
    QTest::newRow("11 redirects") << "/chain/11" << false << QJsonValue()
                                  << "error following redirect";
    QTest::newRow("302 without a Location")
        << "/nolocation" << false << QJsonValue() << "HTTP 302 Found";
    QTest::newRow("204 on an open connection")
        << "/nocontent" << false << QJsonValue() << "error decoding response body";
    QTest::newRow("second value") << "/trailing" << false << QJsonValue()
                                  << "error decoding response body";
    QTest::newRow("stray text") << "/garbage" << false << QJsonValue()
                                << "error decoding response body";
    QTest::newRow("empty body") << "/empty" << false << QJsonValue()
                                << "error decoding response body";
    QTest::newRow("not UTF-8") << "/latin1" << false << QJsonValue()
                               << "error decoding response body";
    QTest::newRow("body cut short") << "/cut" << false << QJsonValue() << "error reading a body";
    // Refused as soon as announced, not held in memory or waited for.
    QTest::newRow("huge chunk") << "/hugechunk" << false << QJsonValue()
                                << "error reading a body from connection: body larger than 64 MiB";
    QTest::newRow("endless chunk-size line")
        << "/endlesschunkline" << false << QJsonValue()
        << "error reading a body from connection: invalid chunk size";
    QTest::newRow("huge length") << "/hugelength" << false << QJsonValue()
                                 << "error reading a body from connection: body larger than 64 MiB";
}

void tst_JsonFetch::answers()
{
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(QJsonValue, value);
    QFETCH(QString, failureStart);

    TestServer server;
    const auto outcome = fetchAndWait(server.url(path));
    QVERIFY2(outcome, "no answer");
    QVERIFY2(outcome->ok() == ok, qPrintable(outcome->error()));
    if (ok)
        QCOMPARE(outcome->value(), value);
    else
        QVERIFY2(outcome->error().startsWith(failureStart), qPrintable(outcome->error()));
    if (path == "/404")
        QCOMPARE(outcome->error(), QStringLiteral("HTTP 404 Not Found"));
}

void tst_JsonFetch::unsupportedAddressesUseNoNetwork_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("ftp") << "ftp://127.0.0.1:%1/x.json";
    QTest::newRow("relative") << "/config.json";
    QTest::newRow("no host") << "http:///x";
    QTest::newRow("not an address") << "http://exa mple.com/";
    QTest::newRow("empty") << "";
}

void tst_JsonFetch::unsupportedAddressesUseNoNetwork()
{
    QFETCH(QString, address);
    TestServer server;
    const QString port = server.url("").section(':', 2);
    const auto outcome = fetchAndWait(address.contains("%1") ? address.arg(port) : address);
    QVERIFY(outcome);
    QVERIFY(!outcome->ok());
    QVERIFY2(outcome->error().startsWith("builder error"), qPrintable(outcome->error()));
    QCOMPARE(server.connections, 0);
}

void tst_JsonFetch::requestCarriesOnlyHostAndAccept()
{
    TestServer server;
    QVERIFY(fetchAndWait(server.url("/moved?x=1")));
    QCOMPARE(server.requests.size(), 2);
    const QString port = server.url("").section(':', 2);
    QCOMPARE(server.requests.first(),
        QByteArray(
            "GET /moved?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + port.toLatin1() + "\r\nAccept: */*"));
    for (const QByteArray &request : std::as_const(server.requests)) {
        QVERIFY(!request.toLower().contains("user-agent"));
        QVERIFY(request.contains("\r\nAccept: */*"));
    }
}

void tst_JsonFetch::stalledServerTimesOut()
{
    TestServer server;
    FetchOptions options;
    options.inactivityLimit = 300ms;
    // An escaped "%2F" in the address must come out as it went in, not taken
    // for a place holder of the message.
    const QString url = server.url("/stall?dir=a%2Fb");
    const auto outcome = fetchAndWait(url, options);
    QVERIFY(outcome);
    QVERIFY(!outcome->ok());
    QCOMPARE(outcome->error(),
        QStringLiteral("error sending request for url (%1): operation timed out after 300 ms "
                       "without data")
            .arg(url));
    // The default limit is the documented 30 s.
    QCOMPARE(FetchOptions().inactivityLimit, std::chrono::milliseconds(30000));
}

// A server configuration with a new self-signed certificate for 127.0.0.1;
// nullopt when this machine cannot make one.
static std::optional<QSslConfiguration> selfSignedServer()
{
    if (!QSslSocket::supportsSsl())
        return std::nullopt;
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start("openssl",
        { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
            "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
            dir.filePath("cert.pem") });
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return std::nullopt;
    QFile certFile(dir.filePath("cert.pem"));
    QFile keyFile(dir.filePath("key.pem"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(&certFile));
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    return tls;
}

void tst_JsonFetch::untrustedCertificateFails()
{
    // A self-signed certificate for 127.0.0.1: the normal checks refuse it.
    const std::optional<QSslConfiguration> tls = selfSignedServer();
    if (!tls)
        QSKIP("no TLS backend, or openssl could not make a certificate");
    QSslServer server;
    server.setSslConfiguration(*tls);
    int handshakes = 0;
    connect(&server, &QSslServer::startedEncryptionHandshake, this, [&] { ++handshakes; });
    QVERIFY(server.listen(QHostAddress::LocalHost));

    const auto outcome
        = fetchAndWait(QStringLiteral("https://127.0.0.1:%1/x").arg(server.serverPort()));
    QVERIFY(outcome);
    QVERIFY(!outcome->ok());
    QVERIFY2(outcome->error().startsWith("error sending request for url (https://127.0.0.1:"),
        qPrintable(outcome->error()));
    QCOMPARE(handshakes, 1);
}

void tst_JsonFetch::slowHandshakeIsNotIdle()
{
    const std::optional<QSslConfiguration> serverTls = selfSignedServer();
    if (!serverTls)
        QSKIP("no TLS backend, or openssl could not make a certificate");
    // TLS 1.2 takes two rounds; a relay holds each of the server's answers
    // back 1.5 s, with 2.2 s allowed without data. The handshake is 3 s
    // long, but the connection is never idle for more than 1.5 s.
    QSslConfiguration tls = *serverTls;
    tls.setProtocol(QSsl::TlsV1_2);
    QSslServer server;
    server.setSslConfiguration(tls);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::pendingConnectionAvailable, this, [&server] {
        QTcpSocket *socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            if (socket->readAll().contains("\r\n\r\n"))
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\n"
                              "{\"tls\":true}");
        });
    });
    QTcpServer relay;
    QVERIFY(relay.listen(QHostAddress::LocalHost));
    connect(&relay, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *client = relay.nextPendingConnection();
        auto *upstream = new QTcpSocket(client);
        upstream->connectToHost(QHostAddress::LocalHost, server.serverPort());
        connect(client, &QTcpSocket::readyRead, upstream,
            [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] {
            QTimer::singleShot(
                1500, client, [client, bytes = upstream->readAll()] { client->write(bytes); });
        });
    });

    // The test's certificate is trusted for this fetch only.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(serverTls->localCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    FetchOptions options;
    options.inactivityLimit = 2200ms;
    const auto outcome
        = fetchAndWait(QStringLiteral("https://127.0.0.1:%1/x").arg(relay.serverPort()), options);
    QSslConfiguration::setDefaultConfiguration(before);
    QVERIFY(outcome);
    QVERIFY2(outcome->ok(), qPrintable(outcome->error()));
    QCOMPARE(outcome->value(), QJsonValue(QJsonObject { { "tls", true } }));
}

void tst_JsonFetch::answersInOrderOfFinishing()
{
    TestServer server;
    QStringList order;
    fetchJson(server.url("/slow"), [&](Result<QJsonValue> r) { order << r.value().toString(); });
    fetchJson(server.url("/fast"), [&](Result<QJsonValue> r) { order << r.value().toString(); });
    QTRY_COMPARE_WITH_TIMEOUT(order, QStringList({ "fast", "slow" }), 5000);
}

void tst_JsonFetch::reasonPhrases_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("404") << 404 << "HTTP 404 Not Found";
    QTest::newRow("503") << 503 << "HTTP 503 Service Unavailable";
    QTest::newRow("418") << 418 << "HTTP 418 I'm a teapot";
    QTest::newRow("301") << 301 << "HTTP 301 Moved Permanently";
    QTest::newRow("306 unassigned") << 306 << "HTTP 306 <unknown status code>";
    QTest::newRow("999") << 999 << "HTTP 999 <unknown status code>";
}

void tst_JsonFetch::reasonPhrases()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(httpStatusFailure(status), text);
}

void tst_JsonFetch::parseBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::newRow("number") << QByteArray(" 42 ") << true;
    QTest::newRow("false") << QByteArray("false") << true;
    QTest::newRow("two values") << QByteArray("1,2") << false;
    QTest::newRow("bracket tricks") << QByteArray("1],[2") << false;
    QTest::newRow("whitespace only") << QByteArray(" \n") << false;
    // Skipped at the start, as the page's Response.json() does; anywhere else
    // it is a stray character.
    QTest::newRow("byte-order mark first") << QByteArray("\xEF\xBB\xBF[]") << true;
    QTest::newRow("byte-order mark twice") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[]") << false;
    QTest::newRow("byte-order mark after space") << QByteArray(" \xEF\xBB\xBF[]") << false;
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << false;
    // What JSON.parse takes, and nothing more.
    QTest::newRow("nested document") << QByteArray(
        R"( {"a": [1, -0.5e+3, 2E-2, true, null, {}, [], "x\"\\\/\b\f\n\r\t\u00e9y"], "": {"b": []}} )")
                                     << true;
    QTest::newRow("unknown escape") << QByteArray(R"("a\qb")") << false;
    QTest::newRow("short unicode escape") << QByteArray(R"("\u12")") << false;
    QTest::newRow("raw tab in a string") << QByteArray("\"a\tb\"") << false;
    QTest::newRow("raw line feed in a string") << QByteArray("[\"a\nb\"]") << false;
    QTest::newRow("leading dot") << QByteArray(".5") << false;
    QTest::newRow("trailing dot") << QByteArray("1.") << false;
    QTest::newRow("leading zero") << QByteArray("01") << false;
    QTest::newRow("plus sign") << QByteArray("+1") << false;
    QTest::newRow("bare exponent") << QByteArray("1e") << false;
    QTest::newRow("trailing comma") << QByteArray("[1,]") << false;
    QTest::newRow("name without quotes") << QByteArray("{a:1}") << false;
    QTest::newRow("single quotes") << QByteArray("['a']") << false;
    QTest::newRow("unclosed") << QByteArray(R"({"a":[1)") << false;
    QTest::newRow("wrong closer") << QByteArray("[1}") << false;
    QTest::newRow("form feed as space") << QByteArray("\f1") << false;
    QTest::newRow("1023 levels") << QByteArray(1023, '[') + QByteArray(1023, ']') << true;
    QTest::newRow("1024 levels") << QByteArray(1024, '[') + QByteArray(1024, ']') << false;
    QTest::newRow("far too deep") << QByteArray(100000, '[') + QByteArray(100000, ']') << false;
}

void tst_JsonFetch::parseBody()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QCOMPARE(parseJsonBody(body).ok(), ok);
}

QTEST_GUILESS_MAIN(tst_JsonFetch)
#include "tst_jsonfetch.moc"

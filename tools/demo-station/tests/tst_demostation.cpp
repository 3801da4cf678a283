// Runs the real demo station executable on free loopback ports and talks to it over HTTP, as
// the player and the end-to-end tests do.

#include "documents.h"
#include "playlist.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <httplib.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Port numbers for the station's three servers, all on loopback. A zero means freePorts could not
// get a port for that server.
struct Ports
{
    int radio = 0, proxy = 0, website = 0;
};

// Everything readStream gathers from one streaming GET: the status and two headers from the
// response head, the body bytes, and timing offsets for judging pace.
struct StreamRead
{
    // This stays 0 only if no response head came and the client call also failed.
    int status = 0;
    std::string contentType, cors;
    std::string bytes;
    // Times are on the steady clock; the offsets count from the first bytes.
    std::chrono::steady_clock::time_point firstBytesAt;
    size_t bytesAtMark = 0; // received before `mark` elapsed
    std::chrono::microseconds markedAfter { 0 }; // when the last of those came
    std::chrono::microseconds lastAfter { 0 }; // when the last bytes came
    // This is true only when the client's Get returned a result. A cut or failed connection leaves
    // it false.
    bool endedCleanly = false;
};

// One finished exchange; status 0 when the station could not be reached.
struct Reply
{
    int status = 0;
    std::string body;
    httplib::Headers headers;

    // Only a 200 counts, so a status of 0 for an unreachable station fails here like any error
    // status.
    bool ok() const { return status == 200; }
    // Returns a value stored under that header name, or an empty string when the header is absent,
    // so comparisons fail cleanly instead of touching an end iterator.
    std::string header(const std::string &name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// A failed result has no response to read, so it becomes a default Reply with status 0 and an
// empty body. Checks then report 0 rather than dereferencing nothing.
Reply replyOf(const httplib::Result &result)
{
    return result ? Reply { result->status, result->body, result->headers } : Reply {};
}

// Three ports free now and different from each other: the probes stay open
// until all three are known, or the system could hand one out twice.
Ports freePorts()
{
    // Each probe listens on port 0 so the system picks a free port. The probes close when the
    // array goes out of scope at return, which frees the ports for the station to bind.
    std::array<QTcpServer, 3> probes;
    std::array<int, 3> ports {};
    for (std::size_t i = 0; i < probes.size(); ++i)
        ports[i] = probes[i].listen(QHostAddress::LocalHost, 0) ? probes[i].serverPort() : 0;
    return { ports[0], ports[1], ports[2] };
}

// Malformed or empty text gives a null document. Indexing it yields undefined values, so toInt()
// reads 0 and toString() reads empty.
QJsonDocument parse(const std::string &body)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(body));
}

// Reads a stream for `duration` from its first bytes, noting how much had arrived `mark` after
// them; `during` runs on this thread once the first bytes are in. Both count from the first
// bytes, not from the request: on a busy machine the connection alone can take a while.
StreamRead readStream(int port, const std::string &target, std::chrono::milliseconds duration,
    std::chrono::milliseconds mark = 0ms, const std::function<void()> &during = {},
    const httplib::Headers &headers = {})
{
    using namespace std::chrono;
    // The reader thread fills this, and this thread reads it only after join, so no lock is
    // needed.
    StreamRead out;
    // This is atomic because the reader thread sets it while this thread polls it before running
    // `during`.
    std::atomic<bool> firstBytes { false };
    // The request runs on its own thread so that `during` can act on the station, for example
    // cutting the stream, while bytes are still arriving.
    std::thread reader([&] {
        httplib::Client client("127.0.0.1", port);
        // A 5 s read timeout ends a stream that stalls, so a silent station cannot hang the test.
        client.set_read_timeout(5, 0);
        auto result = client.Get(
            target, headers,
            [&](const httplib::Response &r) {
                out.status = r.status;
                out.contentType = r.get_header_value("Content-Type");
                out.cors = r.get_header_value("Access-Control-Allow-Origin");
                return true;
            },
            [&](const char *data, size_t n) {
                // The first chunk sets firstBytesAt, so its own elapsed time is 0 and every later
                // offset counts from it.
                const auto now = steady_clock::now();
                if (out.bytes.empty())
                    out.firstBytesAt = now;
                out.bytes.append(data, n);
                firstBytes = true;
                const auto elapsed = duration_cast<microseconds>(now - out.firstBytesAt);
                out.lastAfter = elapsed;
                // The count includes every chunk whose arrival is before the mark. With mark 1000
                // ms, a chunk at 999 ms counts and one at 1001 ms does not. With the default mark
                // of 0, nothing ever counts and bytesAtMark stays 0.
                if (elapsed < mark) {
                    out.bytesAtMark = out.bytes.size();
                    out.markedAfter = elapsed;
                }
                // Returning false stops the read once `duration` has passed since the first bytes.
                // The chunk that crossed the limit is already appended, so a little more than
                // `duration` worth can be held.
                return elapsed < duration;
            });
        out.endedCleanly = bool(result);
        // If the response handler never ran, the status is taken from the finished result instead.
        if (result && out.status == 0)
            out.status = result->status;
    });
    // This waits at most 5 s for the first bytes. If none come, `during` still runs, so a test
    // that expects a refusal does not block.
    if (during) {
        const auto waitUntil = std::chrono::steady_clock::now() + 5s;
        while (!firstBytes && std::chrono::steady_clock::now() < waitUntil)
            std::this_thread::sleep_for(10ms);
        during();
    }
    // Joining before returning keeps the lambdas' references to `out`, `mark` and `duration` valid
    // and makes `out` complete.
    reader.join();
    return out;
}

} // namespace

// One station process is started in initTestCase and shared by every test function. init resets
// its switches before each one, so tests can run in any order.
class tst_DemoStation : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before all tests, init before every test function and every data row,
    // and cleanupTestCase once at the end.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void streamIsPacedMp3_data();
    void streamIsPacedMp3();
    void manyListenersAtOnce();
    void nowPlayingHasStationShape();
    void nowPlayingFollowsStreamedTrack();
    void pagesShowStationData();
    void everyAnswerAllowsAnyOrigin_data();
    void everyAnswerAllowsAnyOrigin();
    void preflightIsAnswered();
    void stationConfigSwitch_data();
    void stationConfigSwitch();
    void nowPlayingAndStreamFaults();
    void cutDropsListenersOnly();
    void listenerCountSwitch();
    void updateEndpoint_data();
    void updateEndpoint();
    void promotionsFeedIsServed();
    void badSwitchValuesAreRefused_data();
    void badSwitchValuesAreRefused();
    void bindCheckAndProfileErrors_data();
    void bindCheckAndProfileErrors();
    void mp3FramesAndVersions();

private:
    // Each call opens a fresh client with a 5 s read timeout, so one hanging answer cannot stall
    // the whole suite.
    Reply get(int port, const std::string &target);
    Reply post(int port, const std::string &target);
    QJsonObject nowPlaying();
    // Writes a copy of the template profile whose hosts point at the given loopback ports. It
    // returns the file's path, or an empty string when reading or writing fails.
    QString writeProfile(const QString &name, const Ports &ports, const QString &radioHost = {});

    // Holds every profile written by the tests. Its directory is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    Ports m_ports;
    QProcess m_station;
    // Empty until initTestCase loads it. The tests use it to compare streamed bytes with the
    // tracks' own MP3 data.
    std::optional<demo::Playlist> m_playlist;
};

// ---- fixtures ----------------------------------------------------------------------------

QString tst_DemoStation::writeProfile(
    const QString &name, const Ports &ports, const QString &radioHost)
{
    // The template profile is read from the path given by the ILVO_DEMO_PROFILE macro.
    QFile source(QStringLiteral(ILVO_DEMO_PROFILE));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    // Text that does not parse as JSON gives an empty object, so the written profile would then
    // hold only hosts.
    QJsonObject profile = QJsonDocument::fromJson(source.readAll()).object();
    const auto origin = [](int port) { return QStringLiteral("http://127.0.0.1:%1").arg(port); };
    profile["hosts"] = QJsonObject {
        { "radioServer", radioHost.isEmpty() ? origin(ports.radio) : radioHost },
        { "streamProxy", origin(ports.proxy) },
        { "website", origin(ports.website) },
    };
    // Reusing a name overwrites the earlier file in the temporary directory.
    const QString path = m_dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(QJsonDocument(profile).toJson());
    return path;
}

void tst_DemoStation::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The ports are known only after the probes have closed, so another process could take one in
    // between. The station would then fail to report ready.
    m_ports = freePorts();
    const QString profile = writeProfile("profile.json", m_ports);
    QVERIFY(!profile.isEmpty());
    // The station runs from the ILVO_DEMO_STATION path and is told which profile to use.
    m_station.start(QStringLiteral(ILVO_DEMO_STATION), { "--profile", profile, "--quiet" });
    QVERIFY(m_station.waitForStarted());
    QByteArray output;
    // Output is accumulated because "ready" may arrive split over several reads. On a 10 s
    // timeout, the station's error output is shown as the failure message.
    QTRY_VERIFY2_WITH_TIMEOUT((output += m_station.readAllStandardOutput()).contains("ready"),
        m_station.readAllStandardError().constData(), 10000);
    std::string error;
    // The same media directory the station serves is loaded here, so tests can find the track and
    // frame a stream started with.
    m_playlist = demo::Playlist::load(ILVO_DEMO_MEDIA_DIR, error);
    // An empty optional means the load failed, and `error` then carries the reason shown in the
    // failure.
    QVERIFY2(m_playlist, error.c_str());
}

void tst_DemoStation::init()
{
    // Resetting before every test function and data row keeps earlier switches and the request log
    // from leaking in. Tests that expect exactly one logged request depend on this.
    QVERIFY(post(m_ports.website, "/__control/reset").ok());
}

// SIGTERM with a listener still connected: the station ends promptly and cleanly.
void tst_DemoStation::cleanupTestCase()
{
    // jthread: joined on every way out, a failed check included.
    std::jthread listener([port = m_ports.proxy] { readStream(port, "/ilvo-fm/stream", 8s); });
    // This waits until the station itself counts the listener, so SIGTERM arrives while a stream
    // is really open.
    QTRY_COMPARE_WITH_TIMEOUT(
        parse(get(m_ports.website, "/__control/state").body)["activeListeners"].toInt(), 1, 5000);
    ::kill(pid_t(m_station.processId()), SIGTERM);
    // The station must exit within 5 s of SIGTERM even with a client attached.
    QVERIFY(m_station.waitForFinished(5000));
    // Joining here makes sure the listener's read has ended before the exit status is checked.
    listener.join();
    // NormalExit with code 0 means the process returned from main instead of being killed by the
    // signal.
    QCOMPARE(m_station.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_station.exitCode(), 0);
}

Reply tst_DemoStation::get(int port, const std::string &target)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5, 0);
    return replyOf(client.Get(target));
}

Reply tst_DemoStation::post(int port, const std::string &target)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5, 0);
    return replyOf(client.Post(target));
}

// Gives an empty object on any non-200 answer, so field lookups then read as undefined.
QJsonObject tst_DemoStation::nowPlaying()
{
    auto r = get(m_ports.radio, "/api/nowplaying/ilvo-fm");
    return r.ok() ? parse(r.body).object() : QJsonObject {};
}

// ---- the stream --------------------------------------------------------------------------

void tst_DemoStation::streamIsPacedMp3_data()
{
    // Picks the port: the stream proxy when true, the radio server otherwise.
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("range");
    // The row without a Range header expects an empty range in the request log.
    QTest::newRow("stream proxy") << true << "/ilvo-fm/stream?ts=1797000000001"
                                  << "";
    // What a web view's audio element sends: a live stream still answers 200 from the live point.
    QTest::newRow("radio server, fallback form, ranged")
        << false << "/listen/ilvo-fm/radio.mp3?ts=42&type=http"
        << "bytes=0-";
}

void tst_DemoStation::streamIsPacedMp3()
{
    QFETCH(bool, proxy);
    QFETCH(QString, target);
    QFETCH(QString, range);
    httplib::Headers headers;
    // A Range header is sent only for the ranged row. The station must still answer 200 from the
    // live point.
    if (!range.isEmpty())
        headers.emplace("Range", range.toStdString());
    // The read lasts 3.5 s with a mark at 1 s. Bytes before the mark show the burst, and bytes
    // after it show the steady rate.
    const auto read = readStream(
        proxy ? m_ports.proxy : m_ports.radio, target.toStdString(), 3500ms, 1000ms, {}, headers);
    QCOMPARE(read.status, 200);
    QCOMPARE(read.contentType, std::string("audio/mpeg"));
    QCOMPARE(read.cors, std::string("*"));
    QVERIFY(read.bytes.size() > 4);
    // A frame sync starts with byte 0xff followed by a byte whose top three bits are all set.
    QCOMPARE(uint8_t(read.bytes[0]), uint8_t(0xff));
    QCOMPARE(uint8_t(read.bytes[1]) & 0xe0, 0xe0);

    // Whole frames back to back, and about 16000 bytes a second after the initial burst.
    size_t at = 0;
    // Each step jumps 417 bytes, plus one when bit 1 of the frame's third byte is set. For
    // example, a third byte of 0x92 gives a step of 418. The loop stops when fewer than 4 bytes
    // remain, so a partial last frame is not checked.
    while (at + 4 <= read.bytes.size()) {
        QCOMPARE(uint8_t(read.bytes[at]), uint8_t(0xff));
        at += 417 + ((uint8_t(read.bytes[at + 2]) >> 1) & 1);
    }
    // The rate over the time that the bytes after the mark really took to come.
    const double seconds = std::chrono::duration<double>(read.lastAfter - read.markedAfter).count();
    const double perSecond = double(read.bytes.size() - read.bytesAtMark) / seconds;
    // The accepted band is 9600 to 24000 bytes a second.
    QVERIFY2(perSecond > 16000 * 0.6 && perSecond < 16000 * 1.5, QByteArray::number(perSecond));
    QVERIFY(read.bytesAtMark >= 64000); // the burst arrives at once

    // Exactly one logged request is expected, because init cleared the log and this test sent only
    // the stream request.
    const QJsonArray requests = parse(get(m_ports.website, "/__control/requests").body).array();
    QCOMPARE(requests.size(), 1);
    // The query is everything after '?'. For the first row it is "ts=1797000000001", and the log's
    // ts must then be "1797000000001", which is its first item with "ts=" removed.
    const QString query = target.mid(target.indexOf('?') + 1);
    QCOMPARE(requests[0]["server"].toString(), proxy ? "proxy" : "radio");
    // The log keeps the path without its query string.
    QCOMPARE(requests[0]["path"].toString(), target.left(target.indexOf('?')));
    QCOMPARE(requests[0]["query"].toString(), query);
    QCOMPARE(requests[0]["ts"].toString(), query.section('&', 0, 0).mid(3));
    QCOMPARE(requests[0]["range"].toString(), range);
}

void tst_DemoStation::manyListenersAtOnce()
{
    std::vector<size_t> received(6); // declared first: outlives the threads writing to it
    std::vector<std::jthread> listeners;
    // Each listens long enough that all six are surely connected at once, even
    // on a machine busy with other builds and tests.
    for (size_t i = 0; i < received.size(); ++i) {
        // Even indices use the radio server and odd ones the proxy, giving three listeners on
        // each. Each thread writes only its own slot.
        listeners.emplace_back([&, i] {
            received[i] = readStream(i % 2 ? m_ports.proxy : m_ports.radio,
                i % 2 ? "/ilvo-fm/stream" : "/listen/ilvo-fm/radio.mp3", 8000ms)
                              .bytes.size();
        });
    }
    // Polled against the clock, not counted in polls: each poll is a request of its own,
    // which a busy machine can make slow.
    QElapsedTimer waited;
    waited.start();
    // Starts at -1 so a failure before any poll cannot look like success.
    int active = -1;
    // The 7 s limit stays under each listener's 8 s read, so all six should still be connected
    // while the count is polled.
    while (
        (active = parse(get(m_ports.website, "/__control/state").body)["activeListeners"].toInt())
            != 6
        && waited.elapsed() < 7000)
        QTest::qWait(50);
    // All six must be counted at once, across both servers.
    QCOMPARE(active, 6);
    for (auto &t : listeners)
        t.join();
    // Every listener must have received a real stream, not just a few bytes before being dropped.
    for (size_t bytes : received)
        QVERIFY(bytes > 40000);
    // Clients that hung up are noticed at the next write.
    QTRY_COMPARE_WITH_TIMEOUT(
        parse(get(m_ports.website, "/__control/state").body)["activeListeners"].toInt(), 0, 5000);
}

// ---- now playing -------------------------------------------------------------------------

void tst_DemoStation::nowPlayingHasStationShape()
{
    const QJsonObject doc = nowPlaying();
    QCOMPARE(doc["station"]["name"].toString(), "Ilvo FM");
    QCOMPARE(doc["station"]["shortcode"].toString(), "ilvo-fm");
    QCOMPARE(doc["station"]["listen_url"].toString(),
        QStringLiteral("http://127.0.0.1:%1/listen/ilvo-fm/radio.mp3").arg(m_ports.radio));
    // The listener count must be a JSON number, whatever its value.
    QVERIFY(doc["listeners"]["current"].isDouble());
    // The default of true makes a missing is_live field fail this check.
    QCOMPARE(doc["live"]["is_live"].toBool(true), false);

    const QJsonObject now = doc["now_playing"].toObject();
    const QJsonObject song = now["song"].toObject();
    // Every one of these song fields must be a non-empty string, id included.
    for (const char *key : { "title", "artist", "album", "art", "text", "id" })
        QVERIFY2(!song[key].toString().isEmpty(), key);
    // Elapsed and remaining must add up exactly to the duration.
    QCOMPARE(now["elapsed"].toInt() + now["remaining"].toInt(), now["duration"].toInt());
    const qint64 nowSeconds = QDateTime::currentSecsSinceEpoch();
    // played_at plus elapsed must match the current time within 2 s, so played_at is the start of
    // the track in epoch seconds. For example, 1000 plus 30 against a current time of 1031 passes.
    QVERIFY(qAbs(now["played_at"].toInteger() + now["elapsed"].toInteger() - nowSeconds) <= 2);

    // The cover is served by the station itself, at an absolute address.
    const QUrl art(song["art"].toString());
    // The cover address must point at the radio server's own port.
    QCOMPARE(art.port(), m_ports.radio);
    const auto cover = get(m_ports.radio, art.path().toStdString());
    QCOMPARE(cover.status, 200);
    QCOMPARE(cover.header("Content-Type"), std::string("image/png"));
    // The body must start with the PNG signature bytes.
    QVERIFY(cover.body.starts_with("\x89PNG"));

    const QJsonArray history = doc["song_history"].toArray();
    QCOMPARE(history.size(), demo::kHistoryLength);
    // This starts at the current play's start time, so even the first history entry must be
    // strictly earlier. Two plays in the same second would fail.
    qint64 after = now["played_at"].toInteger();
    for (const QJsonValue entry : history) {
        QVERIFY(entry["played_at"].toInteger() < after); // most recent first
        after = entry["played_at"].toInteger();
        QVERIFY(!entry["song"]["title"].toString().isEmpty());
    }
    // The separate history service lists the same plays.
    const QJsonArray service
        = parse(get(m_ports.radio, "/api/station/ilvo-fm/history").body).array();
    QCOMPARE(service.size(), history.size());
    // Both lists must begin with the same play, matched by sh_id.
    QCOMPARE(service[0]["sh_id"], history[0]["sh_id"]);
}

void tst_DemoStation::nowPlayingFollowsStreamedTrack()
{
    const QJsonObject before = nowPlaying()["now_playing"].toObject();
    // The time is taken before the POST, so answeredAfter can only overstate the time since the
    // skip. That loosens the bound rather than tightening it.
    const auto skippedAt = std::chrono::steady_clock::now();
    QVERIFY(post(m_ports.website, "/__control/skip").ok());
    const QJsonObject doc = nowPlaying();
    const auto sinceSkip = [&](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(t - skippedAt).count();
    };
    const double answeredAfter = sinceSkip(std::chrono::steady_clock::now());
    const QJsonObject now = doc["now_playing"].toObject();
    // A skip must start exactly one new play, numbered one past the old one.
    QCOMPARE(now["sh_id"].toInt(), before["sh_id"].toInt() + 1);
    // The new track began at the skip: no more than the whole seconds since then have passed
    // (and one frame, by which the station's clock may run ahead).
    const double frameSeconds = double(demo::kFrameSamples) / demo::kSampleRate;
    // The bound is truncated to whole seconds. If answeredAfter plus frameSeconds is 0.43, the
    // limit becomes 0 and elapsed must be 0.
    QVERIFY2(now["elapsed"].toInt() <= int(answeredAfter + frameSeconds),
        qPrintable(QStringLiteral("elapsed %1 s, %2 s after the skip")
                       .arg(now["elapsed"].toInt())
                       .arg(answeredAfter)));
    // The track that was skipped must now head the history.
    QCOMPARE(doc["song_history"][0]["song"]["title"], before["song"]["title"]);
    QVERIFY(now["song"]["title"] != before["song"]["title"]);

    // What a new listener receives first is the opening of the track now playing: the frame on
    // air when its first bytes came, which is at most that long after the skip.
    const auto read = readStream(m_ports.proxy, "/ilvo-fm/stream", 300ms);
    QVERIFY(read.bytes.size() > 1000);
    const auto &tracks = m_playlist->tracks();
    // The track is matched by title against the loaded playlist, so two tracks with the same title
    // would match the first one.
    const auto track = std::find_if(tracks.begin(), tracks.end(),
        [&](const demo::Track &t) { return now["song"]["title"].toString() == t.recipe->title; });
    QVERIFY(track != tracks.end());
    const double firstBytesAfter = sinceSkip(read.firstBytesAt);
    // One frame more for the rounding of the station's clock.
    const size_t onAir = std::min(track->frames.size() - 1,
        size_t(firstBytesAfter * demo::kSampleRate / demo::kFrameSamples) + 1);
    size_t first = 0;
    // Scans frames 0 to onAir, comparing the start of the received bytes with each frame's bytes
    // in the track's MP3 data. The stream must begin exactly on one of those frames.
    while (first <= onAir) {
        const auto [offset, size] = track->frames[first];
        if (read.bytes.compare(0, size, track->mp3, offset, size) == 0)
            break;
        ++first;
    }
    QVERIFY2(first <= onAir,
        qPrintable(QStringLiteral("no frame of the first %1 (%2 s after the skip) came first")
                       .arg(onAir + 1)
                       .arg(firstBytesAfter)));
}

void tst_DemoStation::pagesShowStationData()
{
    const QJsonObject doc = nowPlaying();
    const std::string history = get(m_ports.radio, "/public/ilvo-fm/history").body;
    const std::string lastTitle = doc["song_history"][0]["song"]["title"].toString().toStdString();
    // The most recent play's title must appear in bold on the history page.
    QVERIFY(history.find("<b>" + lastTitle + "</b>") != std::string::npos);
    QVERIFY(history.find("/api/station/ilvo-fm/art/") != std::string::npos);

    const std::string schedule = get(m_ports.radio, "/public/ilvo-fm/schedule/embed").body;
    // The schedule table must have a header cell for each of the seven days.
    for (const char *day : { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" })
        QVERIFY2(schedule.find(std::string(">") + day + "</th>") != std::string::npos, day);
    QVERIFY(schedule.find("Soft sounds and warm voices, around the clock") != std::string::npos);
    // Station texts are escaped, not pasted into the markup.
    const std::string site = get(m_ports.website, "/").body;
    // The site must carry an element with the id "schedule".
    QVERIFY(site.find("id=\"schedule\"") != std::string::npos);
    QVERIFY(site.find("Folk &amp; Ambient") != std::string::npos);
}

// ---- headers -----------------------------------------------------------------------------

void tst_DemoStation::everyAnswerAllowsAnyOrigin_data()
{
    QTest::addColumn<int>("server"); // 0 radio, 1 proxy, 2 website
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("type");
    QTest::newRow("now playing") << 0 << "/api/nowplaying/ilvo-fm" << 200 << "application/json";
    QTest::newRow("history service")
        << 0 << "/api/station/ilvo-fm/history" << 200 << "application/json";
    QTest::newRow("schedule page")
        << 0 << "/public/ilvo-fm/schedule/embed" << 200 << "text/html; charset=utf-8";
    QTest::newRow("history page") << 0 << "/public/ilvo-fm/history" << 200
                                  << "text/html; charset=utf-8";
    // An unknown art id must give 404, and still with the header check applied.
    QTest::newRow("unknown art") << 0
                                 << "/api/station/ilvo-fm/art/00000000000000000000000000000000.png"
                                 << 404 << "text/plain";
    QTest::newRow("proxy elsewhere") << 1 << "/other" << 404 << "text/plain";
    QTest::newRow("remote config") << 2 << "/desktop/config.json" << 200 << "application/json";
    QTest::newRow("promotions") << 2 << "/promotion/ads.json" << 200 << "application/json";
    QTest::newRow("banner") << 2 << "/promotion/images/banner-1.jpg" << 200 << "image/jpeg";
    QTest::newRow("badge") << 2 << "/hosting-badge.png" << 200 << "image/png";
    QTest::newRow("update") << 2 << "/api/update.php?current_version=1.0.0&device=linux" << 200
                            << "application/json";
    QTest::newRow("web site") << 2 << "/" << 200 << "text/html; charset=utf-8";
    QTest::newRow("switches") << 2 << "/__control/state" << 200 << "application/json";
    // A path that climbs out of /promotion with ".." must be answered 404.
    QTest::newRow("no such page") << 2 << "/promotion/../desktop/config.json.bak" << 404
                                  << "text/plain";
}

void tst_DemoStation::everyAnswerAllowsAnyOrigin()
{
    QFETCH(int, server);
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QString, type);
    // The server column indexes this array in the order radio, proxy, website.
    const int ports[] = { m_ports.radio, m_ports.proxy, m_ports.website };
    const auto r = get(ports[server], target.toStdString());
    QCOMPARE(r.status, status);
    QCOMPARE(r.header("Access-Control-Allow-Origin"), std::string("*"));
    QCOMPARE(QString::fromStdString(r.header("Content-Type")), type);
    // Any JSON answer must also parse.
    if (type == "application/json")
        QVERIFY(!parse(r.body).isNull());
    // HTML answers must start with a doctype.
    if (type.startsWith("text/html"))
        QVERIFY(r.body.starts_with("<!DOCTYPE html>"));
}

void tst_DemoStation::preflightIsAnswered()
{
    httplib::Client client("127.0.0.1", m_ports.website);
    // A browser-style preflight: an Origin, the method, and one requested header.
    const auto r = client.Options("/promotion/ads.json",
        { { "Origin", "app://localhost" }, { "Access-Control-Request-Method", "GET" },
            { "Access-Control-Request-Headers", "cache-control" } });
    QVERIFY(r);
    QCOMPARE(r->status, 204);
    QCOMPARE(r->get_header_value("Access-Control-Allow-Origin"), std::string("*"));
    // The requested header name is echoed back as allowed.
    QCOMPARE(r->get_header_value("Access-Control-Allow-Headers"), std::string("cache-control"));
    QVERIFY(r->get_header_value("Access-Control-Allow-Methods").find("GET") != std::string::npos);
}

// ---- switches ----------------------------------------------------------------------------

void tst_DemoStation::stationConfigSwitch_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("shapeOk");
    // An empty control means no switch is posted, so the default config is served.
    QTest::newRow("valid") << "" << 200 << true << true;
    QTest::newRow("invalid") << "/__control/config-invalid?on=1" << 200 << true << false;
    // mode=broken gives a 200 whose body is not JSON at all.
    QTest::newRow("broken body") << "/__control/config-invalid?on=1&mode=broken" << 200 << false
                                 << false;
    // mode=error gives a 500 whose body still parses as JSON but lacks the expected shape.
    QTest::newRow("server error") << "/__control/config-invalid?mode=error" << 500 << true << false;
    QTest::newRow("switched off again") << "/__control/config-invalid?on=0" << 200 << true << true;
}

void tst_DemoStation::stationConfigSwitch()
{
    QFETCH(QString, control);
    QFETCH(int, status);
    QFETCH(bool, json);
    QFETCH(bool, shapeOk);
    // init has already reset the switches, so the on=0 row first turns the switch on. That way it
    // proves that turning it off restores the valid config.
    if (control.contains("on=0"))
        QVERIFY(post(m_ports.website, "/__control/config-invalid?on=1").ok());
    if (!control.isEmpty())
        QCOMPARE(post(m_ports.website, control.toStdString()).status, 200);
    const auto r = get(m_ports.website, "/desktop/config.json");
    QCOMPARE(r.status, status);
    const QJsonDocument doc = parse(r.body);
    // The json column says whether the body must parse.
    QCOMPARE(!doc.isNull(), json);
    // The player's shape check: six groups present and truthy.
    bool shape = doc.isObject();
    // The shape holds only if the document is an object and all six groups are objects.
    for (const char *group : { "stream", "api", "embeds", "social", "contact", "app" })
        shape = shape && doc[group].isObject();
    QCOMPARE(shape, shapeOk);
    if (shapeOk) {
        const QString radio = QStringLiteral("http://127.0.0.1:%1").arg(m_ports.radio);
        QCOMPARE(doc["stream"]["primary"].toString(), radio + "/listen/ilvo-fm/radio.mp3");
        QCOMPARE(
            doc["stream"]["fallback"].toString(), radio + "/listen/ilvo-fm/radio.mp3?type=http");
        QCOMPARE(doc["api"]["nowPlaying"].toString(), radio + "/api/nowplaying/ilvo-fm");
        QCOMPARE(doc["embeds"]["schedule"].toString(), radio + "/public/ilvo-fm/schedule/embed");
        // The interval is given in milliseconds in the config.
        QCOMPARE(doc["app"]["nowPlayingInterval"].toInt(), 15000);
        QCOMPARE(doc["app"]["promotionsUrl"].toString(),
            QStringLiteral("http://127.0.0.1:%1/promotion/ads.json").arg(m_ports.website));
        QCOMPARE(doc["contact"]["address"].toString(), "Ilvo City, Examplestan");
    }
}

void tst_DemoStation::nowPlayingAndStreamFaults()
{
    // The 503 switch must affect the next request, and switching it off must restore the 200.
    QVERIFY(post(m_ports.website, "/__control/nowplaying-503?on=1").ok());
    QCOMPARE(get(m_ports.radio, "/api/nowplaying/ilvo-fm").status, 503);
    QVERIFY(post(m_ports.website, "/__control/nowplaying-503?on=0").ok());
    QCOMPARE(get(m_ports.radio, "/api/nowplaying/ilvo-fm").status, 200);

    // Posted with no query, this switch turns the refusal on.
    QVERIFY(post(m_ports.website, "/__control/stream-refuse").ok());
    // The refusal arrives as a 503 response head, which readStream's response handler records.
    const auto refused = readStream(m_ports.proxy, "/ilvo-fm/stream?ts=5", 1000ms);
    QCOMPARE(refused.status, 503);
    QCOMPARE(refused.cors, std::string("*"));
    // A refused request is still logged, and flagged as refused.
    const QJsonArray requests = parse(get(m_ports.website, "/__control/requests").body).array();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0]["refused"].toBool(), true);
    // A web view's reconnect asks for a range; it must see the refusal, not a range error.
    httplib::Client client("127.0.0.1", m_ports.proxy);
    // A ranged reconnect must get the same 503, not a range error.
    QCOMPARE(
        replyOf(client.Get("/ilvo-fm/stream?ts=5", { { "Range", "bytes=117029-" } })).status, 503);
    QVERIFY(post(m_ports.website, "/__control/stream-refuse?on=0").ok());
    QCOMPARE(readStream(m_ports.proxy, "/ilvo-fm/stream?ts=6", 300ms).status, 200);
    // Clearing the log must leave it empty.
    QVERIFY(post(m_ports.website, "/__control/requests/clear").ok());
    QCOMPARE(parse(get(m_ports.website, "/__control/requests").body).array().size(), 0);
}

void tst_DemoStation::cutDropsListenersOnly()
{
    std::string cutAnswer;
    // Starts a listener on the proxy. 300 ms after its first bytes, `during` cuts the stream.
    const auto cut = readStream(m_ports.proxy, "/ilvo-fm/stream", 5000ms, 0ms, [&] {
        std::this_thread::sleep_for(300ms);
        cutAnswer = post(m_ports.website, "/__control/stream-cut").body;
    });
    QCOMPARE(cut.status, 200);
    QVERIFY(!cut.bytes.empty());
    QVERIFY(!cut.endedCleanly); // no final chunk: the client sees a broken connection
    // The limit is 64000 + 48000 = 112000 bytes: the burst plus three seconds at the paced rate. A
    // full 5 s read would be about 144000 bytes.
    QVERIFY(cut.bytes.size() < 64000 + 16000 * 3); // long before the 5 s were up
    // The cut answer reports how many listeners it dropped, and only this one was connected.
    QCOMPARE(parse(cutAnswer)["cut"].toInt(), 1);
    // The station itself keeps serving: the next listener plays.
    QVERIFY(readStream(m_ports.radio, "/listen/ilvo-fm/radio.mp3", 500ms).bytes.size() > 20000);

    // With refuse=1 the reconnect is refused as well, until the refusal is switched off.
    QVERIFY(post(m_ports.website, "/__control/stream-cut?refuse=1").ok());
    QCOMPARE(readStream(m_ports.proxy, "/ilvo-fm/stream", 300ms).status, 503);
    // The refusal is switched off through stream-refuse, not through stream-cut.
    QVERIFY(post(m_ports.website, "/__control/stream-refuse?on=0").ok());
    QCOMPARE(readStream(m_ports.proxy, "/ilvo-fm/stream", 300ms).status, 200);
}

void tst_DemoStation::listenerCountSwitch()
{
    // A fixed count replaces the real one in the now-playing answer.
    QVERIFY(post(m_ports.website, "/__control/listeners?count=42").ok());
    QCOMPARE(nowPlaying()["listeners"].toObject()["current"].toInt(), 42);
    QVERIFY(post(m_ports.website, "/__control/listeners?count=auto").ok());
    // The real count, once the earlier tests' listeners have been noticed gone.
    QTRY_COMPARE(nowPlaying()["listeners"].toObject()["current"].toInt(), 0);
    // This switch marks the station as live under the given streamer name.
    QVERIFY(post(m_ports.website, "/__control/live?streamer=Tessa").ok());
    const QJsonObject live = nowPlaying()["live"].toObject();
    QCOMPARE(live["is_live"].toBool(), true);
    QCOMPARE(live["streamer_name"].toString(), "Tessa");
}

void tst_DemoStation::updateEndpoint_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("download");
    // Two feature parameters, so an update offer must list two features.
    const QString on
        = "/__control/update?on=1&latest=1.2.0&feature=Sharper+artwork&feature=Quieter+fans";
    // With no switch posted after init's reset, no update is offered and the latest version equals
    // the current one.
    QTest::newRow("off") << ""
                         << "current_version=1.0.0&device=linux" << 200 << false << "1.0.0"
                         << "";
    QTest::newRow("linux") << on << "current_version=1.0.0&device=linux" << 200 << true << "1.2.0"
                           << "/download/ilvo-fm-1.2.0-amd64.deb";
    QTest::newRow("windows") << on << "current_version=1.0.0&device=win32" << 200 << true << "1.2.0"
                             << "/download/ilvo-fm-1.2.0-setup.exe";
    // Versions compare numerically per component. 1.10.0 is newer than 1.2.0, so no update is
    // offered and the latest version echoes the current one.
    QTest::newRow("already newer")
        << on << "current_version=1.10.0&device=darwin" << 200 << false << "1.10.0"
        << "";
    // An unknown device gets a 200 with no update.
    QTest::newRow("unknown device")
        << on << "current_version=1.0.0&device=amiga" << 200 << false << "1.0.0"
        << "";
    // A missing device parameter gets a 400.
    QTest::newRow("no device") << on << "current_version=1.0.0" << 400 << false << ""
                               << "";
    // A version containing markup characters gets a 400.
    QTest::newRow("odd version") << on << "current_version=1.0.0%3Cb%3E&device=linux" << 400
                                 << false << ""
                                 << "";
}

void tst_DemoStation::updateEndpoint()
{
    QFETCH(QString, control);
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(bool, available);
    QFETCH(QString, latest);
    QFETCH(QString, download);
    if (!control.isEmpty())
        QCOMPARE(post(m_ports.website, control.toStdString()).status, 200);
    const auto r = get(m_ports.website, "/api/update.php?" + query.toStdString());
    QCOMPARE(r.status, status);
    const QJsonObject doc = parse(r.body).object();
    // An error answer must carry no data object.
    if (status != 200) {
        QVERIFY(!doc.contains("data")); // the player then shows its version line
        return;
    }
    const QJsonObject data = doc["data"].toObject();
    QCOMPARE(data["update_available"].toBool(), available);
    QCOMPARE(
        data["current_version"].toString(), QUrlQuery(query).queryItemValue("current_version"));
    QCOMPARE(data["latest_version"].toString(), latest);
    const QString url = data["download_url"].toString();
    // Only the path is compared, so the host in the URL may vary. An empty URL gives an empty
    // path.
    QCOMPARE(QUrl(url).path(), download);
    const QJsonArray features = data["changelog"]["features"].toArray();
    // The feature list is empty when no update is offered.
    QCOMPARE(features.size(), available ? 2 : 0);
    if (available)
        QCOMPARE(get(m_ports.website, QUrl(url).path().toStdString()).status, 200);
}

void tst_DemoStation::promotionsFeedIsServed()
{
    const QJsonObject feed = parse(get(m_ports.website, "/promotion/ads.json").body).object();
    QCOMPARE(feed["version"].toInt(), 1);
    int activeNotices = 0;
    // Counts the notices whose active flag is true. A missing flag counts as inactive.
    for (const QJsonValue n : feed["notices"].toArray())
        activeNotices += n["active"].toBool() ? 1 : 0;
    QCOMPARE(activeNotices, 3);
    for (const char *kind : { "banners", "ads" }) {
        for (const QJsonValue entry : feed[kind].toArray()) {
            const QString image = entry["imageUrl"].toString();
            // Entries without an image are skipped; only the given images must be served.
            if (image.isEmpty())
                continue;
            // Every image must be on the website's own port.
            QCOMPARE(QUrl(image).port(), m_ports.website);
            const auto picture = get(m_ports.website, QUrl(image).path().toStdString());
            QVERIFY2(picture.ok(), qPrintable(image));
            QVERIFY(picture.header("Content-Type").starts_with("image/"));
        }
    }
    // The first ad's button label is checked.
    QCOMPARE(feed["ads"][0]["buttonLabel"].toString(), "Visit Shop");
}

void tst_DemoStation::badSwitchValuesAreRefused_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("on=maybe") << "/__control/nowplaying-503?on=maybe";
    QTest::newRow("negative count") << "/__control/listeners?count=-3";
    QTest::newRow("count with text") << "/__control/listeners?count=12abc";
    QTest::newRow("unknown config mode") << "/__control/config-invalid?mode=sideways";
}

void tst_DemoStation::badSwitchValuesAreRefused()
{
    QFETCH(QString, target);
    // Snapshots the switch state so a refused POST can be shown to change nothing.
    const std::string before = get(m_ports.website, "/__control/state").body;
    QCOMPARE(post(m_ports.website, target.toStdString()).status, 400);
    // The state must be unchanged, byte for byte.
    QCOMPARE(get(m_ports.website, "/__control/state").body, before);
    // Switches change only by POST.
    QCOMPARE(get(m_ports.website, "/__control/stream-refuse?on=1").status, 404);
}

// ---- start-up ----------------------------------------------------------------------------

void tst_DemoStation::bindCheckAndProfileErrors_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // An empty message is contained in any output, so this row checks only the exit code.
    QTest::newRow("free ports") << "free" << 0 << "";
    // m_ports are held by the running station, so binding them must fail.
    QTest::newRow("ports in use") << "busy" << 1 << "cannot listen";
    // A radio host that is not on loopback must be rejected.
    QTest::newRow("not loopback") << "remote" << 1 << "hosts.radioServer must be";
    // A path that is never written must fail as unreadable.
    QTest::newRow("missing file") << "missing" << 1 << "cannot read";
}

void tst_DemoStation::bindCheckAndProfileErrors()
{
    QFETCH(QString, profile);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // This is the default and stays the path for the "missing" row. No file is ever written under
    // that name.
    QString path = m_dir.filePath("missing.json");
    if (profile == "free")
        path = writeProfile("free.json", freePorts());
    else if (profile == "busy")
        path = writeProfile("busy.json", m_ports);
    else if (profile == "remote")
        path = writeProfile("remote.json", m_ports, "https://radio.example.org");
    QProcess check;
    check.start(
        QStringLiteral(ILVO_DEMO_STATION), { "--profile", path, "--bind-check", "--quiet" });
    // The check mode must exit by itself within 10 s.
    QVERIFY(check.waitForFinished(10000));
    QCOMPARE(check.exitCode(), exitCode);
    // The expected message must appear on standard error.
    QVERIFY(QString::fromUtf8(check.readAllStandardError()).contains(message));
}

void tst_DemoStation::mp3FramesAndVersions()
{
    std::string error;
    // Input that is not MP3 must give no frames and a non-empty error.
    QVERIFY(demo::splitMp3Frames("not an mp3 file at all", error).empty());
    QVERIFY(!error.empty());
    const demo::Track &t = m_playlist->tracks()[0];
    // A cut-off last frame is reported, not streamed as garbage.
    error.clear();
    // Dropping the last 100 bytes of the first track leaves a partial last frame. That must give
    // no frames at all and an "unexpected data" error.
    QVERIFY(
        demo::splitMp3Frames(std::string_view(t.mp3).substr(0, t.mp3.size() - 100), error).empty());
    QVERIFY(error.find("unexpected data") != std::string::npos);
    // Track lengths must lie between 20 and 40 s.
    QVERIFY(t.seconds() >= 20 && t.seconds() <= 40);

    QVERIFY(demo::versionBefore("1.0.0", "1.1.0"));
    // Components compare as numbers, not text, so 9 comes before 10.
    QVERIFY(demo::versionBefore("1.9.2", "1.10.0"));
    // "1.0" comes before "1.0.1".
    QVERIFY(demo::versionBefore("1.0", "1.0.1"));
    // "1.0.0" does not come before "1.0".
    QVERIFY(!demo::versionBefore("1.0.0", "1.0"));
    QVERIFY(!demo::versionBefore("2.0.0", "1.99.99"));
}

// QTEST_GUILESS_MAIN builds a main without a GUI application. The moc include supplies the
// Q_OBJECT code for the class defined in this file.
QTEST_GUILESS_MAIN(tst_DemoStation)
#include "tst_demostation.moc"

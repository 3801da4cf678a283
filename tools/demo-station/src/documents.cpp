/*
 * Builds the JSON bodies the demo station serves: now playing and history, station config,
 * promotions, update checks, and views of the test switches and stream log. Plays are derived from
 * the station clock's live frame through the playlist. Each play's start frame leads to its start
 * time, the next play and the earlier ones. Switches are copied from Control once per document, so
 * each body reflects one consistent snapshot. Fault modes turn some answers into error statuses or
 * malformed bodies.
 */
#include "documents.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>
#include <cmath>
#include <sstream>

namespace demo {

namespace {

QString q(const std::string &s)
{
    return QString::fromStdString(s);
}

std::string compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

std::string compact(const QJsonArray &a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

std::string radio(const Station &s, const std::string &path)
{
    return s.profile.radioServer.origin + path;
}

// ---- now playing -------------------------------------------------------------------------

QJsonObject songJson(const Station &s, const Track &t)
{
    const TrackRecipe &recipe = *t.recipe;
    return QJsonObject {
        { "id", q(t.songId) },
        { "text", q(std::string(recipe.artist) + " - " + recipe.title) },
        { "artist", recipe.artist },
        { "title", recipe.title },
        { "album", recipe.album },
        { "genre", q(s.profile.contentValue("genre")) },
        { "isrc", "" },
        { "lyrics", "" },
        { "art", q(radio(s, "/api/station/ilvo-fm/art/" + t.songId + ".png")) },
        { "custom_fields", QJsonArray {} },
    };
}

struct Play
{
    const Track *track;
    Playlist::Position pos;
    int64_t playedAt; // Unix seconds
    int duration; // whole seconds
};

// Finds the play containing streamFrame. Its start time is the epoch ms of its first frame divided
// down to whole seconds, and its duration is the track length rounded to the nearest second.
Play playAt(const Station &s, int64_t streamFrame)
{
    const auto pos = s.playlist.locate(streamFrame);
    const Track &t = s.playlist.tracks()[pos.track];
    return { &t, pos, s.clock.epochMsOfFrame(pos.startFrame) / 1000,
        int(std::lround(t.seconds())) };
}

QJsonObject playJson(const Station &s, const Play &p)
{
    // sh_id is 1000 plus the play's running index, so repeats of one track still get distinct ids.
    return QJsonObject {
        { "sh_id", qint64(1000 + p.pos.play) },
        { "played_at", qint64(p.playedAt) },
        { "duration", p.duration },
        { "playlist", "Daytime Rotation" },
        { "streamer", "" },
        { "is_request", false },
        { "song", songJson(s, *p.track) },
    };
}

// The plays before the one on air, most recent first.
QJsonArray historyArray(const Station &s, const Play &current)
{
    QJsonArray list;
    int64_t frame = current.pos.startFrame;
    for (int i = 0; i < kHistoryLength && frame > 0; ++i) {
        const Play before = playAt(s, frame - 1);
        list.append(playJson(s, before));
        frame = before.pos.startFrame;
    }
    return list;
}

QJsonObject stationJson(const Station &s)
{
    const std::string listen = radio(s, kRadioStreamPath);
    return QJsonObject {
        { "id", 1 },
        { "name", q(s.profile.productName) },
        { "shortcode", kShortcode },
        { "description", q(s.profile.contentValue("mission")) },
        { "frontend", "icecast" },
        { "backend", "liquidsoap" },
        { "listen_url", q(listen) },
        { "url", q(s.profile.website.origin + "/") },
        { "public_player_url", q(radio(s, "/public/ilvo-fm")) },
        { "playlist_pls_url", q(radio(s, "/public/ilvo-fm/playlist.pls")) },
        { "playlist_m3u_url", q(radio(s, "/public/ilvo-fm/playlist.m3u")) },
        { "is_public", true },
        { "mounts",
            QJsonArray { QJsonObject {
                { "id", 1 },
                { "name", "/radio.mp3 (128kbps MP3)" },
                { "url", q(listen) },
                { "bitrate", kBitrateKbps },
                { "format", "mp3" },
                { "path", "/radio.mp3" },
                { "is_default", true },
            } } },
        { "remotes", QJsonArray {} },
        { "hls_enabled", false },
        { "hls_url", QJsonValue::Null },
    };
}

int reportedListeners(const Station &s, const Switches &sw)
{
    // A switched-on override replaces the real count; otherwise the station's current listener
    // count is reported.
    return sw.listeners.value_or(s.control.activeListeners());
}

// ---- update check ------------------------------------------------------------------------

bool plainVersion(const std::string &v)
{
    // Accepts 1 to 32 characters, all letters, digits or dots. The unsigned char cast keeps
    // isalnum defined for bytes above 127.
    if (v.empty() || v.size() > 32)
        return false;
    for (char c : v) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.')
            return false;
    }
    return true;
}

std::string installerName(const std::string &version, const std::string &device)
{
    if (device == "win32")
        return "ilvo-fm-" + version + "-setup.exe";
    if (device == "darwin")
        return "ilvo-fm-" + version + ".dmg";
    // Any device other than win32 and darwin gets the Debian package name; updateAnswer filters
    // unknown devices first.
    return "ilvo-fm-" + version + "-amd64.deb";
}

} // namespace

// Compares dot-separated parts as numbers, with a missing part counted as 0. For example, "1.0"
// before "1.0.1" compares 0 with 1 and is true, while "1.1" and "1.1.0" are equal, so the result
// is false. strtol reads leading digits only, so "2a" counts as 2.
bool versionBefore(const std::string &a, const std::string &b)
{
    std::istringstream x(a), y(b);
    std::string pa, pb;
    while (true) {
        const bool moreA = bool(std::getline(x, pa, '.'));
        const bool moreB = bool(std::getline(y, pb, '.'));
        if (!moreA && !moreB)
            return false;
        const long na = moreA ? std::strtol(pa.c_str(), nullptr, 10) : 0;
        const long nb = moreB ? std::strtol(pb.c_str(), nullptr, 10) : 0;
        if (na != nb)
            return na < nb;
    }
}

std::string nowPlayingJson(const Station &s)
{
    const Switches sw = s.control.switches();
    const int64_t live = s.clock.liveFrame();
    const Play current = playAt(s, live);
    // Elapsed seconds are frames into the track times samples per frame over the sample rate,
    // truncated.
    const int elapsed = int(current.pos.frameInTrack * kFrameSamples / kSampleRate);
    QJsonObject nowPlaying = playJson(s, current);
    nowPlaying.insert("elapsed", elapsed);
    nowPlaying.insert("remaining", std::max(0, current.duration - elapsed));
    if (sw.live)
        nowPlaying.insert("streamer", q(sw.streamerName));
    // The next play starts right after the current track's last frame.
    const Play next = playAt(s, current.pos.startFrame + int64_t(current.track->frames.size()));
    QJsonObject playingNext = playJson(s, next);
    // The next track is reported as cued 5 s before the current one ends.
    playingNext.insert("cued_at", qint64(current.playedAt + current.duration - 5));
    const int listeners = reportedListeners(s, sw);
    return compact(QJsonObject {
        { "station", stationJson(s) },
        { "listeners",
            QJsonObject {
                { "total", listeners }, { "unique", listeners }, { "current", listeners } } },
        { "live",
            QJsonObject {
                { "is_live", sw.live },
                { "streamer_name", sw.live ? q(sw.streamerName) : QString() },
                { "broadcast_start",
                    sw.live ? QJsonValue(qint64(current.playedAt)) : QJsonValue() },
                { "art", QJsonValue::Null },
            } },
        { "now_playing", nowPlaying },
        { "playing_next", playingNext },
        { "song_history", historyArray(s, current) },
        { "is_online", true },
        { "cache", QJsonValue::Null },
    });
}

std::string historyJson(const Station &s)
{
    return compact(historyArray(s, playAt(s, s.clock.liveFrame())));
}

Answer stationConfigAnswer(const Profile &p, ConfigMode mode)
{
    // Error and Broken are returned before any document is built; Broken sends truncated JSON with
    // status 200 so a client's parser must fail.
    if (mode == ConfigMode::Error)
        return { 500, R"({"error":"Internal Server Error"})" };
    if (mode == ConfigMode::Broken)
        return { 200, R"({"version":"1.0.0","stream":{"primary":)" };
    const std::string radio = p.radioServer.origin;
    const std::string primary = radio + kRadioStreamPath;
    // A separately shipped Instagram value wins when set; the display address likewise replaces
    // the plain one.
    const std::string instagram = p.socialValue("instagramShipped").empty()
        ? p.socialValue("instagram")
        : p.socialValue("instagramShipped");
    const std::string address = p.contactValue("displayAddress").empty()
        ? p.contactValue("address")
        : p.contactValue("displayAddress");
    QJsonObject doc {
        { "version", "1.0.0" },
        { "updatedAt", "2026-03-12T00:00:00Z" },
        { "stream",
            QJsonObject { { "primary", q(primary) }, { "fallback", q(primary + "?type=http") } } },
        { "api",
            QJsonObject { { "nowPlaying", q(radio + "/api/nowplaying/ilvo-fm") },
                { "history", q(radio + "/api/station/ilvo-fm/history") } } },
        { "embeds",
            QJsonObject { { "schedule", q(radio + "/public/ilvo-fm/schedule/embed") },
                { "history", q(radio + "/public/ilvo-fm/history") } } },
        { "social",
            QJsonObject {
                { "website", q(p.website.origin + "/") },
                { "facebook", q(p.socialValue("facebook")) },
                { "instagram", q(instagram) },
                { "googlePlay", q(p.socialValue("googlePlay")) },
                { "hosting", q(p.socialValue("hosting")) },
            } },
        { "contact",
            QJsonObject {
                { "phone", q(p.contactValue("phone")) },
                { "phone2", q(p.contactValue("phone2")) },
                { "email", q(p.contactValue("email")) },
                { "address", q(address) },
            } },
        { "app",
            QJsonObject {
                { "name", q(p.productName) },
                { "tagline", q(p.tagline) },
                { "nowPlayingInterval", 15000 },
                { "promotionsUrl", q(p.website.origin + "/promotion/ads.json") },
            } },
    };
    if (mode == ConfigMode::Invalid)
        doc.insert("stream", QJsonValue::Null); // the shape check rejects a null group
    return { 200, compact(doc) };
}

std::string promotionsJson(const Profile &p)
{
    const std::string site = p.website.origin;
    const auto image = [&](const char *name) { return q(site + "/promotion/images/" + name); };
    const auto notice = [](const char *id, const char *text, const char *type, bool active) {
        return QJsonObject { { "id", id }, { "text", text }, { "type", type },
            { "active", active } };
    };
    QJsonArray notices {
        notice("n1", "🎶 Valley Nights Live this Friday from 20:00, straight from the square",
            "event", true),
        notice("n2", "🎙️ New morning show with Tessa Varn, weekdays at 07:00", "event", true),
        notice(
            "n3", "ℹ️ Ilvo FM is now on your phone: get the app from the store", "info", true),
        notice("n4", "Last winter's fundraiser has ended. Thank you!", "info", false),
    };
    QJsonArray banners {
        QJsonObject { { "id", "b1" }, { "imageUrl", image("banner-1.jpg") },
            { "title", "Valley Nights Live" },
            { "subtitle", "Fridays from 20:00, live from the square" },
            { "linkUrl", q(site + "/#events") }, { "active", true } },
        QJsonObject { { "id", "b2" }, { "imageUrl", image("banner-2.jpg") },
            { "title", "Folk in the Square" }, { "subtitle", "Local bands every Sunday afternoon" },
            { "linkUrl", q(site + "/#events") }, { "active", true } },
        QJsonObject { { "id", "b3" }, { "imageUrl", image("banner-3.jpg") },
            { "title", "Ilvo FM on your phone" }, { "subtitle", "Take the valley with you" },
            { "linkUrl", q(p.socialValue("googlePlay")) }, { "active", true } },
    };
    QJsonArray ads {
        QJsonObject { { "id", "a1" }, { "imageUrl", image("ad-1.png") },
            { "title", "Marlo's Music Shop" },
            { "description",
                "Strings, reeds and repairs in Ilvo City. Ten percent off for Ilvo FM listeners "
                "this month." },
            { "linkUrl", q(site + "/#partners") }, { "buttonLabel", "Visit Shop" },
            { "active", true } },
        QJsonObject { { "id", "a2" }, { "imageUrl", image("ad-2.png") },
            { "title", "Tidewater Tea Rooms" },
            { "description", "Warm drinks and quiet corners by the ferry pier." },
            { "linkUrl", q(site + "/#partners") }, { "buttonLabel", "Book a Table" },
            { "active", true } },
        QJsonObject { { "id", "a3" }, { "title", "Spring Fair (over)" }, { "active", false } },
    };
    return compact(QJsonObject {
        { "version", 1 }, { "notices", notices }, { "banners", banners }, { "ads", ads } });
}

Answer updateAnswer(const Profile &p, const Switches &sw, const std::string *currentVersion,
    const std::string *device)
{
    // Both parameters must be present and plain, or the request gets 400 before any switch is
    // read.
    if (!currentVersion || !device || !plainVersion(*currentVersion) || !plainVersion(*device)) {
        return {
            400,
            compact(QJsonObject { { "status", "error" },
                { "message", "current_version and device are required (letters, digits, dots)" } })
        };
    }
    const bool known = *device == "win32" || *device == "darwin" || *device == "linux";
    // Trace: with updates switched on, device "linux" and current "1.0.9" against latest "1.1.0",
    // the second parts compare 0 < 1, so an update is offered. Current "1.1.0" equals latest and
    // gets none.
    const bool available
        = sw.updateAvailable && known && versionBefore(*currentVersion, sw.latestVersion);
    QJsonArray features;
    if (available) {
        for (const auto &f : sw.features)
            features.append(q(f));
    }
    // Without an update, the latest version echoes the caller's own and the download URL is an
    // empty string.
    const std::string latest = available ? sw.latestVersion : *currentVersion;
    const QJsonObject data {
        { "update_available", available },
        { "current_version", q(*currentVersion) },
        { "latest_version", q(latest) },
        { "changelog", QJsonObject { { "features", features } } },
        { "download_url",
            available ? q(p.website.origin + "/download/" + installerName(latest, *device))
                      : QString() },
    };
    return { 200, compact(QJsonObject { { "status", "success" }, { "data", data } }) };
}

std::string switchesJson(const Station &s)
{
    const Switches sw = s.control.switches();
    QJsonArray features;
    for (const auto &f : sw.features)
        features.append(q(f));
    const auto pos = s.playlist.locate(s.clock.liveFrame());
    return compact(QJsonObject {
        { "nowPlayingFails", sw.nowPlayingFails },
        { "streamRefused", sw.streamRefused },
        { "listeners", sw.listeners ? QJsonValue(*sw.listeners) : QJsonValue() },
        { "activeListeners", s.control.activeListeners() },
        { "live", sw.live },
        { "streamerName", q(sw.streamerName) },
        { "updateAvailable", sw.updateAvailable },
        { "latestVersion", q(sw.latestVersion) },
        { "features", features },
        { "config", q(configModeName(sw.config)) },
        { "track", s.playlist.tracks()[pos.track].recipe->title },
    });
}

std::string streamRequestsJson(const Control &control)
{
    QJsonArray list;
    // Works on a copy taken under the control's lock, in arrival order, oldest first.
    for (const auto &r : control.streamRequests()) {
        list.append(QJsonObject {
            { "server", q(r.server) },
            { "path", q(r.path) },
            { "query", q(r.query) },
            { "ts", q(r.ts) },
            { "range", q(r.range) },
            { "at", qint64(r.atMs) },
            { "refused", r.refused },
        });
    }
    return compact(list);
}

} // namespace demo

/*
 * Runs the demo station's HTTP endpoints over one shared Station. The constructor groups the
 * profile's three roles by port into Endpoints, and setUp configures each httplib::Server and
 * registers only the routes of the roles that endpoint holds. After construction, bind, start and
 * stop are called in that order to listen, serve on one thread per endpoint, and shut down.
 * Handlers read the profile, playlist and clock, and change test switches through the Control. The
 * stream handler paces frames from the station clock to each listener, while the control routes
 * let a test flip failures, live state and listener counts at run time.
 */
#include "servers.h"

#include "documents.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <iterator>
#include <regex>
#include <set>

namespace demo {

namespace {

enum class Role { Radio, Proxy, Website };

constexpr int kThreadsPerServer = 64; // each listener holds one for as long as it listens
// Sent at once on connect, like a stream server's burst (64 KB, about 4 s): a web view
// starts playback only with a few seconds buffered.
constexpr int64_t kBurstFrames = 157;
// Each provider call sleeps this long after writing, so after the first burst a pass only tops up
// the one or two frames the clock has advanced in 40 ms.
constexpr auto kPace = std::chrono::milliseconds(40);

// Wall-clock milliseconds since the epoch, stamped on each recorded stream request.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// httplib treats route patterns as regular expressions, so literal paths are escaped first; e.g.
// "/a.jpg" becomes "/a\.jpg", and the dot no longer matches any character.
std::string regexEscape(const std::string &s)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // In the replacement, $& stands for the whole match, so each special character gets one
    // backslash in front of it.
    return std::regex_replace(s, special, R"(\$&)");
}

// Every JSON answer is marked uncacheable, so a client polling after a switch change gets the new
// state.
void json(httplib::Response &res, const std::string &body, int status = 200)
{
    res.status = status;
    res.set_header("Cache-Control", "no-cache, no-store");
    res.set_content(body, "application/json");
}

void html(httplib::Response &res, const std::string &body)
{
    res.set_header("Cache-Control", "no-cache");
    res.set_content(body, "text/html; charset=utf-8");
}

// The message is inserted into the JSON string verbatim; callers pass fixed text.
void badRequest(httplib::Response &res, const std::string &message)
{
    json(res, "{\"error\":\"" + message + "\"}", 400);
}

// Reads an "on" switch value: absent means on.
std::optional<bool> onValue(const httplib::Request &req)
{
    if (!req.has_param("on"))
        return true;
    const std::string v = req.get_param_value("on");
    if (v == "1" || v == "true")
        return true;
    if (v == "0" || v == "false")
        return false;
    // Any other value, such as "yes", gives nullopt, which each caller answers with 400.
    return std::nullopt;
}

// ---- the live stream ---------------------------------------------------------------------

struct Listener
{
    int64_t next = -1; // next stream frame to send; -1 until the first send
    // Copied from the control at connect; once the control's generation differs, the provider ends
    // this connection.
    uint64_t generation = 0;
    // Set on the first provider call, so a join and its matching leave are each counted once, and
    // a connection whose provider never ran is never counted.
    bool joined = false;
};

// Serves the one live MP3 stream for both the radio and proxy routes; server only labels the
// recorded request. The request is recorded before the refuse switch is acted on, so refused
// reconnects still appear in the request log.
void streamHandler(
    Station &station, const char *server, const httplib::Request &req, httplib::Response &res)
{
    // The raw query string is recorded, or an empty string when the target has none.
    const auto q = req.target.find('?');
    // Read once, so the recorded entry and the answer agree even if the switch changes meanwhile.
    const bool refused = station.control.switches().streamRefused;
    station.control.recordStream(
        { server, req.path, q == std::string::npos ? std::string() : req.target.substr(q + 1),
            req.get_param_value("ts"), req.get_header_value("Range"), nowMs(), refused });
    if (refused) {
        // No body: the library would answer a reconnect's "Range: bytes=N-" against a body
        // with 416 instead of the 503 a downed stream server gives.
        res.status = 503;
        res.set_header("Retry-After", "5");
        return;
    }
    // A live stream has no length and no ranges: answer 200 to "Range: bytes=0-" as well.
    res.status = 200;
    res.set_header("Cache-Control", "no-cache, no-store");
    res.set_header("icy-name", station.profile.productName);
    res.set_header("icy-genre", station.profile.contentValue("genre"));
    res.set_header("icy-br", std::to_string(kBitrateKbps));
    // Shared by both callbacks, which the library calls after this handler returns, so it is
    // heap-held.
    auto listener = std::make_shared<Listener>();
    listener->generation = station.control.generation();
    res.set_chunked_content_provider(
        "audio/mpeg",
        [&station, listener](size_t, httplib::DataSink &sink) {
            // Both stop() and a generation change end the stream at the next call, at most one
            // kPace later.
            if (station.control.stopping || station.control.generation() != listener->generation)
                return false; // dropping the connection without a final chunk, like a crash
            // Frame index the station clock says is playing now.
            const int64_t live = station.clock.liveFrame();
            if (!listener->joined) {
                listener->joined = true;
                station.control.listenerJoined();
            }
            // Start at the live point; after a skip the clock jumps ahead, and so does the
            // listener.
            if (listener->next < 0 || live - listener->next > 2 * kBurstFrames)
                listener->next = live;
            // A listener more than 314 frames (2 × 157) behind live, as after a skip, was moved to
            // live above; a smaller lag is caught up frame by frame below.
            std::string chunk;
            // Fills up to kBurstFrames ahead of live: the first call sends the whole 157-frame
            // burst, and later calls send only the frames the clock has added since.
            for (; listener->next < live + kBurstFrames; ++listener->next)
                chunk += station.playlist.frame(listener->next);
            // A failed write means the client has gone; returning false ends the provider, and the
            // release callback runs.
            if (!chunk.empty() && !sink.write(chunk.data(), chunk.size()))
                return false;
            // Pacing keeps the loop from spinning, but it holds this pool thread for the whole
            // life of the stream.
            std::this_thread::sleep_for(kPace);
            return true;
        },
        [&station, listener](bool) {
            // Only listeners that reached the first provider call were counted in, so only they
            // are counted out.
            if (listener->joined)
                station.control.listenerLeft();
        });
}

} // namespace

// ---- set-up ------------------------------------------------------------------------------

struct StationServers::Endpoint
{
    HostAddress address;
    // Holds more than one role when profile addresses share a port; setUp registers the routes of
    // each.
    std::set<Role> roles;
    httplib::Server server;
    // Runs listen_after_bind from start() until stop() joins it.
    std::thread thread;
};

// Loads every picture into memory up front and stops at the first missing file, naming its path in
// error; images keeps the files read before the failure.
bool loadWebsiteImages(
    const std::string &mediaDir, std::map<std::string, std::string> &images, std::string &error)
{
    // Pairs the URL path each picture is served at with its file under mediaDir.
    const std::pair<const char *, const char *> files[] = {
        { "/promotion/images/banner-1.jpg", "promo/banner-1.jpg" },
        { "/promotion/images/banner-2.jpg", "promo/banner-2.jpg" },
        { "/promotion/images/banner-3.jpg", "promo/banner-3.jpg" },
        { "/promotion/images/ad-1.png", "promo/ad-1.png" },
        { "/promotion/images/ad-2.png", "promo/ad-2.png" },
        { "/hosting-badge.png", "hosting-badge.png" },
    };
    for (const auto &[urlPath, file] : files) {
        std::ifstream in(mediaDir + "/" + file, std::ios::binary);
        if (!in) {
            error = "missing " + mediaDir + "/" + file;
            return false;
        }
        images[urlPath].assign(
            std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return true;
}

// Endpoints are matched by port only, so roles on the same port share one server even if their
// hosts differ, and the first role's address is the one bound; e.g. website and radio both on
// 18471 give one Endpoint with two roles.
StationServers::StationServers(Station &station, std::map<std::string, std::string> images)
    : m_station(station)
    , m_images(std::move(images))
{
    const std::pair<Role, const HostAddress *> roles[] = {
        { Role::Radio, &station.profile.radioServer },
        { Role::Proxy, &station.profile.streamProxy },
        { Role::Website, &station.profile.website },
    };
    // Named apart rather than bound: older compilers cannot capture a binding.
    for (const auto &entry : roles) {
        const Role role = entry.first;
        const HostAddress *address = entry.second;
        auto it = std::find_if(m_endpoints.begin(), m_endpoints.end(),
            [&](const auto &e) { return e->address.port == address->port; });
        if (it == m_endpoints.end()) {
            // Held by pointer, so growing the vector never moves a Server that handlers and
            // threads refer to.
            m_endpoints.push_back(std::make_unique<Endpoint>());
            m_endpoints.back()->address = *address;
            it = std::prev(m_endpoints.end());
        }
        (*it)->roles.insert(role);
    }
    // Routes are registered here, before bind, so a listening server never has a partial route
    // table.
    for (auto &endpoint : m_endpoints)
        setUp(*endpoint);
}

// Stopping here joins the listen threads before the Endpoints and their servers are destroyed.
StationServers::~StationServers()
{
    stop();
}

void StationServers::setUp(Endpoint &e)
{
    httplib::Server &s = e.server;
    // Each endpoint gets its own pool of kThreadsPerServer threads; every streaming listener keeps
    // one, so 64 concurrent streams fill a pool.
    s.new_task_queue = [] { return new httplib::ThreadPool(kThreadsPerServer); };
    // A client that stops reading for 30 s has its write fail, which ends that stream's provider.
    s.set_write_timeout(30, 0);
    // Stopping waits for idle kept-alive connections to time out: keep that short.
    s.set_keep_alive_timeout(1);
    // The library's default also sets SO_REUSEPORT, which lets a second station share the
    // ports silently; a stale station must make the new one fail instead.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Every response allows any origin, so a page on the website's origin can call the radio and
    // control routes on other ports.
    s.set_default_headers({ { "Access-Control-Allow-Origin", "*" } });
    // Answers every CORS preflight itself with 204 before routing. It echoes the requested headers
    // back, or allows all when none are named, and lets browsers cache the result for 600 seconds.
    s.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        if (req.method != "OPTIONS")
            return httplib::Server::HandlerResponse::Unhandled;
        const std::string asked = req.get_header_value("Access-Control-Request-Headers");
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", asked.empty() ? "*" : asked);
        res.set_header("Access-Control-Max-Age", "600");
        return httplib::Server::HandlerResponse::Handled;
    });
    // Gives bodiless error answers a short plain text body, e.g. "Not Found\n" for 404; answers
    // that already have a body or a content provider, and ranged requests, are left alone.
    s.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        // A body would make the library turn a ranged request's error into 416.
        if (res.body.empty() && !res.content_provider_ && req.ranges.empty())
            res.set_content(res.status == 404 ? "Not Found\n" : "Error\n", "text/plain");
    });
    // Each request is logged to stderr with its endpoint's port, e.g. "[18471] GET / -> 200",
    // unless the station is quiet.
    if (!m_station.quiet) {
        s.set_logger(
            [port = e.address.port](const httplib::Request &req, const httplib::Response &res) {
                std::fprintf(stderr, "[%d] %s %s -> %d\n", port, req.method.c_str(),
                    req.target.c_str(), res.status);
            });
    }
    // The control routes go with the website role.
    if (e.roles.count(Role::Radio))
        addRadioRoutes(s);
    if (e.roles.count(Role::Proxy))
        addProxyRoutes(s);
    if (e.roles.count(Role::Website)) {
        addWebsiteRoutes(s);
        addControlRoutes(s);
    }
}

// Binds in endpoint order; on the first failure every server is stopped, including those already
// bound, so no port stays open.
bool StationServers::bind(std::string &error)
{
    for (auto &e : m_endpoints) {
        if (!e->server.bind_to_port(e->address.host, e->address.port)) {
            error = "cannot listen on " + e->address.origin + " (port in use?)";
            for (auto &other : m_endpoints)
                other->server.stop();
            return false;
        }
    }
    return true;
}

// Must follow a successful bind; listen_after_bind serves on the already bound socket until
// stop().
void StationServers::start()
{
    for (auto &e : m_endpoints)
        e->thread = std::thread([&server = e->server] { server.listen_after_bind(); });
}

// Sets stopping first, so each stream provider returns false on its next call and frees its pool
// thread. All servers are stopped before any is joined, so they shut down together. A second call
// finds no joinable thread and only stops the servers again.
void StationServers::stop()
{
    m_station.control.stopping = true;
    for (auto &e : m_endpoints)
        e->server.stop();
    for (auto &e : m_endpoints) {
        if (e->thread.joinable())
            e->thread.join();
    }
}

// ---- routes ------------------------------------------------------------------------------

void StationServers::addRadioRoutes(httplib::Server &s)
{
    Station &st = m_station;
    // The radio server and the proxy serve the same stream; only the recorded server name differs.
    s.Get(kRadioStreamPath, [&st](const httplib::Request &req, httplib::Response &res) {
        streamHandler(st, "radio", req, res);
    });
    s.Get("/api/nowplaying/ilvo-fm", [&st](const httplib::Request &, httplib::Response &res) {
        // With the switch on, answers 503 with a JSON error body instead of the now-playing
        // document.
        if (st.control.switches().nowPlayingFails)
            json(res, R"({"code":503,"message":"Service Unavailable"})", 503);
        else
            json(res, nowPlayingJson(st));
    });
    s.Get("/api/station/ilvo-fm/history",
        [&st](const httplib::Request &, httplib::Response &res) { json(res, historyJson(st)); });
    // Cover art is found by scanning the playlist for the 32-hex-digit song id; an unknown id gets
    // 404, which the error handler fills with "Not Found\n".
    s.Get(R"(/api/station/ilvo-fm/art/([0-9a-f]{32})\.png)",
        [&st](const httplib::Request &req, httplib::Response &res) {
            for (const Track &t : st.playlist.tracks()) {
                if (t.songId == req.matches[1]) {
                    res.set_header("Cache-Control", "max-age=86400");
                    res.set_content(t.cover, "image/png");
                    return;
                }
            }
            res.status = 404;
        });
    s.Get(
        "/public/ilvo-fm/schedule/embed", [&st](const httplib::Request &, httplib::Response &res) {
            html(res, schedulePage(st.profile));
        });
    s.Get("/public/ilvo-fm/history",
        [&st](const httplib::Request &, httplib::Response &res) { html(res, historyPage(st)); });
}

void StationServers::addProxyRoutes(httplib::Server &s)
{
    Station &st = m_station;
    // The proxy path comes from the profile, so it is escaped to match literally.
    s.Get(regexEscape(st.profile.streamProxyPath),
        [&st](const httplib::Request &req, httplib::Response &res) {
            streamHandler(st, "proxy", req, res);
        });
}

void StationServers::addWebsiteRoutes(httplib::Server &s)
{
    Station &st = m_station;
    s.Get("/", [&st](const httplib::Request &, httplib::Response &res) {
        html(res, websitePage(st.profile));
    });
    s.Get("/desktop/config.json", [&st](const httplib::Request &, httplib::Response &res) {
        // The config switch picks the answer's body and status together.
        const Answer a = stationConfigAnswer(st.profile, st.control.switches().config);
        json(res, a.body, a.status);
    });
    s.Get("/promotion/ads.json", [&st](const httplib::Request &, httplib::Response &res) {
        json(res, promotionsJson(st.profile));
    });
    s.Get("/api/update.php", [&st](const httplib::Request &req, httplib::Response &res) {
        // Absent parameters are passed as null rather than empty, so updateAnswer can tell a
        // missing current_version from an empty one.
        const std::string version = req.get_param_value("current_version");
        const std::string device = req.get_param_value("device");
        const Answer a = updateAnswer(st.profile, st.control.switches(),
            req.has_param("current_version") ? &version : nullptr,
            req.has_param("device") ? &device : nullptr);
        json(res, a.body, a.status);
    });
    // The file name is limited to 1 to 80 letters, digits, dots, underscores and hyphens before it
    // reaches the page.
    s.Get(R"(/download/([A-Za-z0-9._-]{1,80}))",
        [&st](const httplib::Request &req, httplib::Response &res) {
            html(res, downloadPage(st.profile, req.matches[1]));
        });
    // One route per loaded image, with the type taken from the extension: .jpg gives image/jpeg
    // and anything else image/png. Each lambda refers to the bytes held in m_images, which lives
    // as long as this object.
    for (const auto &[path, bytes] : m_images) {
        const std::string type = path.ends_with(".jpg") ? "image/jpeg" : "image/png";
        s.Get(regexEscape(path),
            [&bytes = bytes, type](const httplib::Request &, httplib::Response &res) {
                res.set_header("Cache-Control", "max-age=3600");
                res.set_content(bytes, type);
            });
    }
}

// Test switches. Changes are POST only, so a page that merely links here changes nothing.
void StationServers::addControlRoutes(httplib::Server &s)
{
    Station &st = m_station;
    using Req = const httplib::Request &;
    using Res = httplib::Response &;
    // Every change route answers with the full switch state, so a test sees the result of its
    // change.
    const auto state = [&st](Res res) { json(res, switchesJson(st)); };
    // Registers a POST that sets one bool member of Switches from on; e.g. toggle("/x",
    // &Switches::live) with on=0 clears live, and a request without on sets it.
    const auto toggle = [&s, state, &st](const char *path, bool Switches::*member) {
        s.Post(path, [state, &st, member](Req req, Res res) {
            const auto on = onValue(req);
            if (!on)
                return badRequest(res, "on must be 1 or 0");
            st.control.change([&](Switches &sw) { sw.*member = *on; });
            state(res);
        });
    };
    s.Get("/__control/state", [state](Req, Res res) { state(res); });
    toggle("/__control/nowplaying-503", &Switches::nowPlayingFails);
    toggle("/__control/stream-refuse", &Switches::streamRefused);
    // A web view reconnects by itself after a dropped stream; with refuse=1 the reconnect is
    // refused too, as when the stream server itself has gone down.
    s.Post("/__control/stream-cut", [&st](Req req, Res res) {
        // Only refuse=1 sets streamRefused; any other value leaves it as it is. The answer reports
        // the count cutListeners returns.
        const bool refuse = req.get_param_value("refuse") == "1";
        if (refuse)
            st.control.change([](Switches &sw) { sw.streamRefused = true; });
        json(res, "{\"cut\":" + std::to_string(st.control.cutListeners()) + "}");
    });
    s.Post("/__control/listeners", [state, &st](Req req, Res res) {
        const std::string v = req.get_param_value("count");
        std::optional<int> count;
        // An empty or "auto" count clears the override to nullopt; otherwise the whole string must
        // be a decimal from 0 to 1000000, e.g. "12" sets 12, while "12a" and "-1" get 400.
        if (!v.empty() && v != "auto") {
            char *end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (*end != '\0' || n < 0 || n > 1000000)
                return badRequest(res, "count must be a whole number from 0 or auto");
            count = int(n);
        }
        st.control.change([&](Switches &sw) { sw.listeners = count; });
        state(res);
    });
    s.Post("/__control/update", [state, &st](Req req, Res res) {
        const auto on = onValue(req);
        const std::string latest = req.get_param_value("latest");
        if (!on)
            return badRequest(res, "on must be 1 or 0");
        std::vector<std::string> features;
        // Every repeated feature parameter is collected, in order. With no features the stored
        // list is kept, and an empty latest likewise keeps the stored version.
        for (size_t i = 0; i < req.get_param_value_count("feature"); ++i)
            features.push_back(req.get_param_value("feature", i));
        st.control.change([&](Switches &sw) {
            sw.updateAvailable = *on;
            if (!latest.empty())
                sw.latestVersion = latest;
            if (!features.empty())
                sw.features = features;
        });
        state(res);
    });
    s.Post("/__control/config-invalid", [state, &st](Req req, Res res) {
        const auto on = onValue(req);
        // mode defaults to "invalid"; naming the valid mode is refused, and on=0 sets Valid
        // whatever mode was named.
        const auto mode
            = configModeFromName(req.has_param("mode") ? req.get_param_value("mode") : "invalid");
        if (!on || !mode || *mode == ConfigMode::Valid)
            return badRequest(res, "on must be 1 or 0, mode invalid, broken or error");
        st.control.change([&](Switches &sw) { sw.config = *on ? *mode : ConfigMode::Valid; });
        state(res);
    });
    s.Post("/__control/live", [state, &st](Req req, Res res) {
        const auto on = onValue(req);
        if (!on)
            return badRequest(res, "on must be 1 or 0");
        // An empty streamer keeps the stored name.
        const std::string name = req.get_param_value("streamer");
        st.control.change([&](Switches &sw) {
            sw.live = *on;
            if (!name.empty())
                sw.streamerName = name;
        });
        state(res);
    });
    s.Post("/__control/skip", [state, &st](Req, Res res) {
        // Listeners more than 314 frames behind the new live point jump with the clock on their
        // next pass.
        st.clock.skipToNextTrack();
        state(res);
    });
    s.Post("/__control/reset", [state, &st](Req, Res res) {
        st.control.reset();
        state(res);
    });
    s.Get(
        "/__control/requests", [&st](Req, Res res) { json(res, streamRequestsJson(st.control)); });
    // The answer is the now-empty request list.
    s.Post("/__control/requests/clear", [&st](Req, Res res) {
        st.control.clearStreamRequests();
        json(res, "[]");
    });
}

} // namespace demo

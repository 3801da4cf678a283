// ilvo-demo-station: stands in for the station's radio server, its stream proxy and the
// maker's web site on the loopback hosts of a station profile, for `make run` and tests.

#include "playlist.h"
#include "profile.h"
#include "servers.h"
#include "station.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <string>

#ifndef ILVO_DEMO_DEFAULT_PROFILE
#define ILVO_DEMO_DEFAULT_PROFILE "station/demo.json"
#endif
#ifndef ILVO_DEMO_MEDIA_DIR
#define ILVO_DEMO_MEDIA_DIR "demo-station-media"
#endif

namespace {

// Command-line settings; the two paths default to the build-time macros above, which a build may
// define differently.
struct Options
{
    std::string profile = ILVO_DEMO_DEFAULT_PROFILE;
    std::string media = ILVO_DEMO_MEDIA_DIR;
    bool bindCheck = false;
    bool quiet = false;
};

constexpr const char *kUsage
    = R"(usage: ilvo-demo-station [--profile <path>] [--media <dir>] [--quiet] [--bind-check]
  --profile <path>  station profile whose loopback hosts to serve (default: the build's profile)
  --media <dir>     generated tracks, covers and pictures (default: the build's media folder)
  --quiet           no request log on standard error
  --bind-check      exit 0 as soon as every address is listening, 1 when one cannot be
Test switches: POST http://<website>/__control/... (GET /__control/state shows them all).
)";

// Returns -1 when the program should go on, otherwise the exit code to end with at once: 0 after
// printing help, 2 for an unknown option. An option that needs a value but comes last, such as a
// bare --profile, falls to the unknown branch; a repeated option keeps its last value.
int parseOptions(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--profile" && hasValue)
            o.profile = argv[++i];
        else if (arg == "--media" && hasValue)
            o.media = argv[++i];
        else if (arg == "--bind-check")
            o.bindCheck = true;
        else if (arg == "--quiet")
            o.quiet = true;
        else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "ilvo-demo-station: unknown or incomplete option %s\n%s",
                arg.c_str(), kUsage);
            return 2;
        }
    }
    return -1;
}

// Prints the message with the program prefix and yields exit code 1, so each setup failure reads
// as return fail(error).
int fail(const std::string &message)
{
    std::fprintf(stderr, "ilvo-demo-station: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (const int code = parseOptions(argc, argv, options); code >= 0)
        return code;

    // The stop signals are taken by sigwait below; every server thread inherits this mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking must happen before any thread is created; a thread started earlier would keep the
    // default mask, and a SIGINT delivered to it would end the process instead of reaching
    // sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN); // a listener that goes away is a failed write, not a crash

    // Profile, playlist and website images load in that order, and the first failure ends the
    // program with its message before anything is bound.
    std::string error;
    auto profile = demo::loadProfile(options.profile, error);
    if (!profile)
        return fail(error);
    auto playlist = demo::Playlist::load(options.media, error);
    if (!playlist)
        return fail(error);
    std::map<std::string, std::string> images;
    if (!demo::loadWebsiteImages(options.media, images, error))
        return fail(error);

    auto station = std::make_unique<demo::Station>(std::move(*profile), std::move(*playlist));
    station->quiet = options.quiet;
    demo::StationServers servers(*station, std::move(images));
    // Every address is bound before the ready line, so that line appears only once all listeners
    // exist.
    if (!servers.bind(error))
        return fail(error);

    const demo::Profile &p = station->profile;
    std::printf("ilvo-demo-station ready: radio %s, stream %s%s, website %s (switches: "
                "%s/__control/state)\n",
        p.radioServer.origin.c_str(), p.streamProxy.origin.c_str(), p.streamProxyPath.c_str(),
        p.website.origin.c_str(), p.website.origin.c_str());
    // Flushing makes the ready line visible at once when standard output is a pipe rather than a
    // terminal.
    std::fflush(stdout);
    // With --bind-check the addresses are released without ever serving, so the exit status tells
    // only whether binding worked.
    if (options.bindCheck) {
        servers.stop();
        return 0;
    }

    servers.start();
    int signal = 0;
    // The main thread sleeps here until SIGINT or SIGTERM arrives, then shuts the servers down.
    sigwait(&stopSignals, &signal);
    if (!options.quiet)
        std::fprintf(stderr, "ilvo-demo-station: %s, stopping\n", strsignal(signal));
    servers.stop();
    return 0;
}

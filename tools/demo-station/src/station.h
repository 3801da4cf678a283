// Everything one running demo station holds, shared by all its request handlers.
#pragma once

#include "control.h"
#include "playlist.h"
#include "profile.h"

namespace demo {

inline constexpr const char *kShortcode = "ilvo-fm";
inline constexpr const char *kRadioStreamPath = "/listen/ilvo-fm/radio.mp3";
inline constexpr int kHistoryLength = 35;

struct Station
{
    Station(Profile p, Playlist l)
        : profile(std::move(p))
        , playlist(std::move(l))
        , clock(playlist, std::chrono::hours(2))
    {
    }

    Profile profile;
    Playlist playlist;
    StationClock clock;
    Control control;
    bool quiet = false;
};

} // namespace demo

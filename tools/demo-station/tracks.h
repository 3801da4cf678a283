// The demo station's playlist: one table read by the build-time synthesizer (what each
// track sounds like, what its cover shows) and by the station (what now-playing reports).
#pragma once

#include <array>

namespace demo {

struct TrackRecipe
{
    const char *file; // base name of the generated media, without extension
    const char *title;
    const char *artist;
    const char *album;
    double seconds;
    int bpm;
    int rootMidi; // tonic as a MIDI note number
    bool minor;
    std::array<int, 4> progression; // scale degrees (0-based), one chord per bar
    int style; // 0 folk pluck + drums, 1 ambient (no kick), 2 brisk 16th arpeggio
    const char *coverFrom; // cover gradient colours
    const char *coverTo;
};

inline constexpr std::array<TrackRecipe, 5> kTracks { {
    { "track-1", "Morning over Lunvar", "Tessa Varn", "Valley Lights", 28.0, 84, 62, false,
        { 0, 5, 3, 4 }, 0, "#c45e1a", "#5a1f2b" },
    { "track-2", "River Lanterns", "The Ilvo Strings", "Night Market", 24.0, 96, 57, true,
        { 0, 5, 2, 6 }, 2, "#1f4e79", "#0e1726" },
    { "track-3", "Cedar Smoke", "Mira Holt", "Hearth Songs", 32.0, 72, 65, false, { 0, 3, 5, 4 }, 0,
        "#6b8e23", "#203015" },
    { "track-4", "Ferry at Dusk", "Orin & the Low Tide", "Harbour Tales", 22.0, 108, 64, true,
        { 0, 3, 6, 4 }, 2, "#8e3b6b", "#24102a" },
    { "track-5", "Quiet Hours", "Ilvo Ambient Ensemble", "Around the Clock", 30.0, 66, 60, false,
        { 0, 4, 5, 3 }, 1, "#3d7c7a", "#0f2324" },
} };

// The stream's fixed encoding: MPEG-1 Layer III, constant bitrate.
inline constexpr int kSampleRate = 44100;
inline constexpr int kBitrateKbps = 128;

} // namespace demo

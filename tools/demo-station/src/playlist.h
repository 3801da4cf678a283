// The playlist as the stream sends it: every track's MP3 split into frames, played back to
// back in an endless loop, and the station clock that says which frame is on air now.
#pragma once

#include "../tracks.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

inline constexpr int kFrameSamples = 1152; // MPEG-1 Layer III

struct Track
{
    const TrackRecipe *recipe = nullptr;
    std::string mp3;
    std::vector<std::pair<size_t, size_t>> frames; // offset, size within mp3
    int64_t firstFrame = 0; // index of its first frame within one loop of the playlist
    std::string songId;
    std::string cover; // PNG bytes

    double seconds() const { return double(frames.size()) * kFrameSamples / kSampleRate; }
};

// Splits an MP3 file into its audio frames. Only MPEG-1 Layer III at the station's sample
// rate and bitrate is accepted, so the loop stays one constant-bitrate stream. ID3 tags and a
// leading Xing/Info frame are left out.
std::vector<std::pair<size_t, size_t>> splitMp3Frames(std::string_view data, std::string &error);

class Playlist
{
public:
    static std::optional<Playlist> load(const std::string &mediaDir, std::string &error);

    const std::vector<Track> &tracks() const { return m_tracks; }
    int64_t loopFrames() const { return m_loopFrames; }

    struct Position
    {
        size_t track = 0; // index into tracks()
        int64_t play = 0; // how many tracks were started before this one since the loop began
        int64_t startFrame = 0; // stream frame at which this play of the track began
        int64_t frameInTrack = 0;
    };
    Position locate(int64_t streamFrame) const;
    std::string_view frame(int64_t streamFrame) const;

private:
    std::vector<Track> m_tracks;
    int64_t m_loopFrames = 0;
};

// Maps wall time to stream frames. The station pretends to have been on air for a while
// before it started, so the history is full from the first request.
class StationClock
{
public:
    explicit StationClock(const Playlist &playlist, std::chrono::seconds onAirBefore);

    int64_t liveFrame() const;
    int64_t epochMsOfFrame(int64_t streamFrame) const;
    // Ends the current track now, as a presenter skipping a song would.
    void skipToNextTrack();

private:
    const Playlist &m_playlist;
    std::chrono::steady_clock::time_point m_start;
    int64_t m_startEpochMs;
    int64_t m_onAirFrames;
    std::atomic<int64_t> m_skipped { 0 };
};

} // namespace demo

/*
 * Loads each generated track's MP3 and cover, cuts the MP3 into fixed-size frames and lays all
 * tracks end to end, so that one stream frame number identifies one frame of one play.
 * Playlist::load records each track's first frame within the loop and the loop length, which
 * locate and frame use to map any frame number back to a track by division and remainder.
 * StationClock turns elapsed steady time into that frame number, offset by the pretended earlier
 * airtime and by skips, and turns frame numbers back into wall-clock milliseconds.
 */
#include "playlist.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

namespace demo {

namespace {

bool readFile(const std::string &path, std::string &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Total bytes of a leading ID3v2 tag, or 0 when there is none. The size field is four bytes of
// seven bits each, so 00 00 02 01 gives 2 << 7 | 1 = 257; with the 10-byte header that is 267, and
// 10 more when the footer flag is set.
size_t id3v2Size(std::string_view d)
{
    if (d.size() < 10 || d.substr(0, 3) != "ID3")
        return 0;
    const auto b = [&](size_t i) { return size_t(uint8_t(d[i])) & 0x7f; };
    const bool footer = uint8_t(d[5]) & 0x10;
    return 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9)) + (footer ? 10 : 0);
}

// Length of the MPEG-1 Layer III frame whose header starts at `p`, or 0 when it is not one of
// the station's frames.
size_t frameLength(std::string_view d, size_t p)
{
    static constexpr std::array<int, 16> kbps
        = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    if (p + 4 > d.size())
        return 0;
    const auto b1 = uint8_t(d[p + 1]), b2 = uint8_t(d[p + 2]);
    const bool sync = uint8_t(d[p]) == 0xff && (b1 & 0xe0) == 0xe0;
    const bool mpeg1Layer3 = ((b1 >> 3) & 3) == 3 && ((b1 >> 1) & 3) == 1;
    const bool rate44100 = ((b2 >> 2) & 3) == 0;
    if (!sync || !mpeg1Layer3 || !rate44100 || kbps[b2 >> 4] != kBitrateKbps)
        return 0;
    // Layer III frame size is 144 × bitrate / sample rate bytes, plus one when the padding bit is
    // set: at 128 kbit/s and 44.1 kHz that is 417 or 418 bytes.
    return size_t(144000 * kBitrateKbps / kSampleRate) + ((b2 >> 1) & 1);
}

bool isInfoFrame(std::string_view frame)
{
    for (size_t at : { size_t(36), size_t(21) }) { // stereo / mono side-info lengths + header
        if (frame.size() >= at + 4) {
            const auto tag = frame.substr(at, 4);
            if (tag == "Xing" || tag == "Info")
                return true;
        }
    }
    return false;
}

// A short, stable hexadecimal id per song, shaped like the ids station servers give songs.
std::string songIdFor(const TrackRecipe &t)
{
    // Artist, separator and title are hashed with 64-bit FNV-1a; the 32 hex digits are then taken
    // four bits at a time by rotating the hash, with a linear congruential step after the first 16
    // so the second half differs from the first.
    uint64_t h = 1469598103934665603ull;
    for (const char *s : { t.artist, " - ", t.title })
        for (; *s; ++s)
            h = (h ^ uint8_t(*s)) * 1099511628211ull;
    std::string id;
    static constexpr char hex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        id += hex[h & 15];
        h = h >> 4 | (h & 15) << 60;
        if (i % 16 == 15)
            h = h * 6364136223846793005ull + 1442695040888963407ull;
    }
    return id;
}

} // namespace

std::vector<std::pair<size_t, size_t>> splitMp3Frames(std::string_view data, std::string &error)
{
    std::vector<std::pair<size_t, size_t>> frames;
    size_t p = id3v2Size(data);
    while (p < data.size()) {
        const size_t len = frameLength(data, p);
        if (len == 0 || p + len > data.size())
            break;
        // A Xing or Info frame is dropped only while nothing has been kept yet; one found after
        // audio frames stays in the list.
        if (!(frames.empty() && isInfoFrame(data.substr(p, len))))
            frames.emplace_back(p, len);
        p += len;
    }
    // After the last frame there must be nothing or exactly a 128-byte ID3v1 tag starting with
    // TAG; anything else, such as a frame of another bitrate midway, fails the whole file with an
    // empty result.
    const size_t rest = data.size() - std::min(p, data.size());
    const bool id3v1Tail = rest == 128 && data.substr(p, 3) == "TAG";
    if (frames.empty())
        error = "no 128 kbit/s 44.1 kHz MPEG-1 Layer III frames found";
    else if (rest != 0 && !id3v1Tail)
        error = "unexpected data after frame " + std::to_string(frames.size());
    else
        return frames;
    return {};
}

std::optional<Playlist> Playlist::load(const std::string &mediaDir, std::string &error)
{
    Playlist list;
    for (const TrackRecipe &recipe : kTracks) {
        Track t;
        t.recipe = &recipe;
        const std::string audio = mediaDir + "/audio/" + recipe.file + ".mp3";
        const std::string art = mediaDir + "/art/" + recipe.file + ".png";
        if (!readFile(audio, t.mp3) || !readFile(art, t.cover)) {
            error = "missing media for " + std::string(recipe.file) + " in " + mediaDir;
            return std::nullopt;
        }
        t.frames = splitMp3Frames(t.mp3, error);
        if (t.frames.empty()) {
            error.insert(0, audio + ": ");
            return std::nullopt;
        }
        // firstFrame is the running total of earlier tracks' frames: tracks of 100, 150 and 150
        // frames start at 0, 100 and 250, and the loop is 400 frames.
        t.firstFrame = list.m_loopFrames;
        t.songId = songIdFor(recipe);
        list.m_loopFrames += int64_t(t.frames.size());
        list.m_tracks.push_back(std::move(t));
    }
    return list;
}

// With those tracks, frame 870 is loop 2, frame 70 within it; upper_bound finds track 1 as the
// first starting after 70, one back is track 0, so play = 2 × 3 + 0 = 6, frameInTrack = 70 and
// startFrame = 800. The frame number must not be negative.
Playlist::Position Playlist::locate(int64_t streamFrame) const
{
    const int64_t loop = streamFrame / m_loopFrames;
    const int64_t inLoop = streamFrame % m_loopFrames;
    const auto it = std::upper_bound(m_tracks.begin(), m_tracks.end(), inLoop,
        [](int64_t f, const Track &t) { return f < t.firstFrame; });
    const size_t index = size_t(std::distance(m_tracks.begin(), it) - 1);
    Position pos;
    pos.track = index;
    pos.play = loop * int64_t(m_tracks.size()) + int64_t(index);
    pos.frameInTrack = inLoop - m_tracks[index].firstFrame;
    pos.startFrame = streamFrame - pos.frameInTrack;
    return pos;
}

std::string_view Playlist::frame(int64_t streamFrame) const
{
    const Position pos = locate(streamFrame);
    const Track &t = m_tracks[pos.track];
    const auto [offset, size] = t.frames[size_t(pos.frameInTrack)];
    return std::string_view(t.mp3).substr(offset, size);
}

// ---- StationClock ------------------------------------------------------------------------

StationClock::StationClock(const Playlist &playlist, std::chrono::seconds onAirBefore)
    : m_playlist(playlist)
    , m_start(std::chrono::steady_clock::now())
    , m_startEpochMs(std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch())
                         .count())
    , m_onAirFrames(int64_t(onAirBefore.count()) * kSampleRate / kFrameSamples)
{
}

int64_t StationClock::liveFrame() const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - m_start)
                             .count();
    // Frames advance at sample rate / 1152 per second: at 44.1 kHz, 10 s elapsed gives 10,000,000
    // × 44100 / (1152 × 1,000,000) = 382 frames beyond the pretended airtime and skips.
    return m_onAirFrames + m_skipped.load()
        + elapsed * kSampleRate / (int64_t(kFrameSamples) * 1000000);
}

int64_t StationClock::epochMsOfFrame(int64_t streamFrame) const
{
    // Frames from the pretended earlier airtime give a negative offset and so times before the
    // program started.
    const int64_t sinceStart = streamFrame - m_onAirFrames - m_skipped.load();
    return m_startEpochMs + sinceStart * kFrameSamples * 1000 / kSampleRate;
}

void StationClock::skipToNextTrack()
{
    const int64_t live = liveFrame();
    const auto pos = m_playlist.locate(live);
    const int64_t trackFrames = int64_t(m_playlist.tracks()[pos.track].frames.size());
    // Adding the frames left in the current play moves liveFrame to the next track's first frame
    // at once; since epochMsOfFrame subtracts the same total, that frame then maps to the present
    // time.
    m_skipped += pos.startFrame + trackFrames - live;
}

} // namespace demo

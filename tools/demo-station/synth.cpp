// Build-time music generator for the demo station: renders every track of the playlist as a
// 16-bit stereo WAV (pads, plucked arpeggios, bass and light percussion), so the stream
// carries something that sounds and looks like music on a spectrum, not a test tone.
//
//   ilvo-demo-synth --out <dir>   writes <dir>/<file>.wav for each track
//   ilvo-demo-synth --list        prints "file|title|artist|coverFrom|coverTo" per track

#include "tracks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = demo::kSampleRate;

// Two float channels of equal length that every instrument sums into; writes past the end are
// dropped, so notes ringing past the end of a track are cut off.
struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo(size_t n)
        : left(n, 0.f)
        , right(n, 0.f)
    {
    }
    size_t size() const { return left.size(); }
    // Constant-power pan: at pan 0 each side gets value × √0.5 ≈ 0.707, and at pan 1 everything
    // goes to the right.
    void add(size_t i, double value, double pan) // pan -1 (left) .. 1 (right)
    {
        if (i >= size())
            return;
        left[i] += float(value * std::sqrt(0.5 * (1.0 - pan)));
        right[i] += float(value * std::sqrt(0.5 * (1.0 + pan)));
    }
};

// Small deterministic generator so every build produces the same audio.
class Noise
{
public:
    // An xorshift state of zero stays zero forever, so a zero seed becomes 1.
    explicit Noise(uint32_t seed)
        : m_state(seed ? seed : 1)
    {
    }
    double next() // uniform in [-1, 1)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // The 32-bit state divided by 2^31 lies in [0, 2); subtracting 1 gives [-1, 1).
        return double(m_state) / 2147483648.0 - 1.0;
    }

private:
    uint32_t m_state;
};

double midiToHz(double midi)
{
    // Equal temperament with MIDI note 69 at 440 Hz; e.g. 81 gives 880 Hz.
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

int scaleNote(const demo::TrackRecipe &t, int degree)
{
    static constexpr int major[] = { 0, 2, 4, 5, 7, 9, 11 };
    static constexpr int minor[] = { 0, 2, 3, 5, 7, 8, 10 };
    const int *steps = t.minor ? minor : major;
    // Floor division, so negative degrees work: degree -1 gives octave -1 and step index 6, the
    // seventh scale step an octave down.
    const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    return t.rootMidi + 12 * octave + steps[degree - 7 * octave];
}

std::array<int, 3> triad(const demo::TrackRecipe &t, int degree)
{
    // Stacks scale thirds; degree 0 in major gives the root plus 4 and 7 semitones.
    return { scaleNote(t, degree), scaleNote(t, degree + 2), scaleNote(t, degree + 4) };
}

// ---- instruments -------------------------------------------------------------------------

// Karplus-Strong plucked string: a burst of noise in a damped delay line.
void pluck(
    Stereo &out, size_t start, double hz, double seconds, double gain, double pan, Noise &noise)
{
    // The delay line is one period long, kRate / hz truncated and at least 2 samples, which sets
    // the pitch.
    const size_t period = std::max<size_t>(2, size_t(kRate / hz));
    std::vector<double> line(period);
    for (double &v : line)
        v = noise.next();
    const size_t length = size_t(seconds * kRate);
    size_t pos = 0;
    for (size_t i = 0; i < length; ++i) {
        const size_t nextPos = (pos + 1) % period;
        const double sample = line[pos];
        // Averaging neighbours low-passes the loop and 0.996 damps it, so the string dulls and
        // decays on each pass.
        line[pos] = 0.996 * 0.5 * (line[pos] + line[nextPos]);
        pos = nextPos;
        // The last 2000 samples fade linearly, so the cut-off note ends without a click.
        const double fadeOut = i + 2000 > length ? double(length - i) / 2000.0 : 1.0;
        out.add(start + i, sample * gain * fadeOut, pan);
    }
}

// Warm pad: two detuned saws per side through a one-pole low-pass, slow attack and release.
void pad(Stereo &out, size_t start, double hz, double seconds, double gain)
{
    const size_t length = size_t(seconds * kRate);
    const double attack = 0.35 * kRate, release = 0.6 * kRate;
    double phase[4] = { 0.0, 0.25, 0.5, 0.75 };
    const double detune[4] = { 0.997, 1.003, 0.995, 1.005 };
    double lowL = 0, lowR = 0;
    // One-pole low-pass coefficient for a cutoff of about 1400 Hz at kRate.
    const double cutoff = 1.0 - std::exp(-2.0 * kPi * 1400.0 / kRate);
    for (size_t i = 0; i < length; ++i) {
        double saws[4];
        for (int v = 0; v < 4; ++v) {
            phase[v] += hz * detune[v] / kRate;
            phase[v] -= std::floor(phase[v]);
            saws[v] = 2.0 * phase[v] - 1.0;
        }
        // The first two voices make the left side and the last two the right, so the detuning
        // spreads the pad across the stereo field.
        lowL += cutoff * ((saws[0] + saws[1]) * 0.5 - lowL);
        lowR += cutoff * ((saws[2] + saws[3]) * 0.5 - lowR);
        double env = std::min(1.0, double(i) / attack);
        if (i + release > length)
            env *= double(length - i) / release;
        // The pad writes the channels directly, so it checks the bound itself instead of relying
        // on add.
        if (start + i >= out.size())
            break;
        out.left[start + i] += float(lowL * env * gain);
        out.right[start + i] += float(lowR * env * gain);
    }
}

void bass(Stereo &out, size_t start, double hz, double seconds, double gain)
{
    const size_t length = size_t(seconds * kRate);
    double phase = 0;
    for (size_t i = 0; i < length; ++i) {
        phase += hz / kRate;
        const double t = double(i) / kRate;
        const double tone = std::sin(2 * kPi * phase) + 0.25 * std::sin(4 * kPi * phase);
        // The envelope rises over 5 ms (t × 200 reaches 1) and then decays by a factor of e^-2.5
        // each second.
        const double env = std::min(1.0, t * 200.0) * std::exp(-t * 2.5);
        out.add(start + i, tone * env * gain, 0.0);
    }
}

void kick(Stereo &out, size_t start, double gain)
{
    double phase = 0;
    for (size_t i = 0; i < size_t(0.35 * kRate); ++i) {
        const double t = double(i) / kRate;
        // Pitch sweeps from 125 Hz toward 45 Hz, the falling thump of a kick.
        phase += (45.0 + 80.0 * std::exp(-t * 30.0)) / kRate;
        out.add(start + i, std::sin(2 * kPi * phase) * std::exp(-t * 9.0) * gain, 0.0);
    }
}

void hat(Stereo &out, size_t start, double gain, double decay, Noise &noise)
{
    double previous = 0;
    for (size_t i = 0; i < size_t(0.12 * kRate); ++i) {
        const double t = double(i) / kRate;
        const double n = noise.next();
        const double high = n - previous; // crude high-pass
        previous = n;
        out.add(start + i, high * std::exp(-t * decay) * gain, 0.3);
    }
}

void snare(Stereo &out, size_t start, double gain, Noise &noise)
{
    double low = 0;
    for (size_t i = 0; i < size_t(0.25 * kRate); ++i) {
        const double t = double(i) / kRate;
        // A one-pole low-pass on the noise gives the rattle, and a decaying 185 Hz sine adds the
        // drum body.
        low += 0.3 * (noise.next() - low);
        const double body = std::sin(2 * kPi * 185.0 * t) * std::exp(-t * 30.0);
        out.add(start + i, (low * 1.6 * std::exp(-t * 18.0) + 0.5 * body) * gain, -0.1);
    }
}

// ---- arrangement -------------------------------------------------------------------------

Stereo render(const demo::TrackRecipe &t, uint32_t seed)
{
    // The buffer holds exactly t.seconds, while bars are rounded up; e.g. at 120 bpm a bar is 2 s,
    // so 61 s gives 31 bars, and the overhang is dropped by the bound checks.
    Stereo out(size_t(t.seconds * kRate));
    Noise noise(seed);
    const double beat = 60.0 / t.bpm;
    const double bar = 4 * beat;
    const int bars = int(std::ceil(t.seconds / bar));
    // Style 2 plays sixteenth steps and the others eighths; style 1 is the ambient one, with
    // louder pads, half the arpeggio notes and only a soft shaker.
    const int stepsPerBeat = t.style == 2 ? 4 : 2;
    const double step = beat / stepsPerBeat;
    for (int b = 0; b < bars; ++b) {
        // The chord cycles through the four progression degrees, one per bar.
        const auto chord = triad(t, t.progression[b % 4]);
        const size_t barStart = size_t(b * bar * kRate);
        for (int note : chord)
            pad(out, barStart, midiToHz(note), bar + 0.4, t.style == 1 ? 0.07 : 0.045);
        // The root two octaves down, struck twice per bar, the second time softer.
        bass(out, barStart, midiToHz(chord[0] - 24), bar * 0.5, 0.22);
        bass(out, barStart + size_t(bar * 0.5 * kRate), midiToHz(chord[0] - 24), bar * 0.5, 0.18);
        // Arpeggio up and down the chord, an octave higher on alternate bars.
        static constexpr int shape[] = { 0, 1, 2, 3, 2, 1, 0, 2 };
        const int steps = 4 * stepsPerBeat;
        for (int s = 0; s < steps; ++s) {
            if (t.style == 1 && s % 2 == 1)
                continue; // the ambient track breathes: half the notes
            const int idx = shape[s % 8];
            // Shape index 3 stands for the root an octave up, so the pattern runs root, third,
            // fifth, octave, fifth, third, root, fifth.
            const int note = idx == 3 ? chord[0] + 12 : chord[size_t(idx)];
            const double hz = midiToHz(note + (b % 2 ? 12 : 0));
            const size_t at = barStart + size_t(s * step * kRate);
            pluck(out, at, hz, 1.2, t.style == 1 ? 0.22 : 0.3, (s % 2 ? 0.45 : -0.45), noise);
        }
        // Percussion: kick on 1 and 3, snare on 2 and 4, hats on the off-beats.
        for (int q = 0; q < 4; ++q) {
            const size_t at = barStart + size_t(q * beat * kRate);
            const size_t off = at + size_t(beat * 0.5 * kRate);
            if (t.style != 1) {
                if (q % 2 == 0)
                    kick(out, at, 0.3);
                else
                    snare(out, at, 0.16, noise);
                hat(out, off, 0.12, 45.0, noise);
            } else {
                hat(out, off, 0.05, 25.0, noise); // a soft shaker only
            }
        }
    }
    return out;
}

// Fades in over 50 ms and out over 1.2 s, then scales the whole track so its largest sample sits
// at 0.89. The peak starts at 1e-6, which keeps a silent track from dividing by zero.
void finish(Stereo &audio)
{
    const size_t n = audio.size();
    const size_t fadeIn = size_t(0.05 * kRate), fadeOut = size_t(1.2 * kRate);
    float peak = 1e-6f;
    for (size_t i = 0; i < n; ++i) {
        double g = 1.0;
        if (i < fadeIn)
            g = double(i) / fadeIn;
        if (i + fadeOut > n)
            g *= double(n - i) / fadeOut;
        audio.left[i] *= float(g);
        audio.right[i] *= float(g);
        peak = std::max({ peak, std::fabs(audio.left[i]), std::fabs(audio.right[i]) });
    }
    const float scale = 0.89f / peak; // about -1 dBFS
    for (size_t i = 0; i < n; ++i) {
        audio.left[i] *= scale;
        audio.right[i] *= scale;
    }
}

// ---- output ------------------------------------------------------------------------------

void put16(std::ofstream &f, uint16_t v)
{
    // WAV fields are little-endian: low byte first.
    f.put(char(v & 0xff)).put(char(v >> 8));
}
void put32(std::ofstream &f, uint32_t v)
{
    put16(f, uint16_t(v & 0xffff));
    put16(f, uint16_t(v >> 16));
}

bool writeWav(const std::string &path, const Stereo &audio)
{
    std::ofstream f(path, std::ios::binary);
    if (!f)
        return false;
    // Four bytes per frame: two channels of 16 bits.
    const uint32_t dataBytes = uint32_t(audio.size() * 4);
    f.write("RIFF", 4);
    // The RIFF size counts everything after its 8-byte header: 36 header bytes plus the data.
    put32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1); // PCM
    put16(f, 2);
    put32(f, demo::kSampleRate);
    // Byte rate and block alignment follow from the 4 bytes per stereo frame.
    put32(f, demo::kSampleRate * 4);
    put16(f, 4);
    put16(f, 16);
    f.write("data", 4);
    put32(f, dataBytes);
    for (size_t i = 0; i < audio.size(); ++i) {
        // Samples are clamped to [-1, 1] and scaled by 32767, so full scale maps to ±32767.
        put16(f, uint16_t(int16_t(std::lround(std::clamp(audio.left[i], -1.f, 1.f) * 32767))));
        put16(f, uint16_t(int16_t(std::lround(std::clamp(audio.right[i], -1.f, 1.f) * 32767))));
    }
    return bool(f);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--list") {
        for (const auto &t : demo::kTracks)
            std::printf("%s|%s|%s|%s|%s\n", t.file, t.title, t.artist, t.coverFrom, t.coverTo);
        return 0;
    }
    if (mode != "--out" || argc < 3) {
        std::fprintf(stderr, "usage: ilvo-demo-synth --out <dir> | --list\n");
        return 2;
    }
    // Each track gets the next seed in turn, so the same track list always renders the same audio.
    uint32_t seed = 20260312;
    for (const auto &t : demo::kTracks) {
        Stereo audio = render(t, seed++);
        finish(audio);
        const std::string path = std::string(argv[2]) + "/" + t.file + ".wav";
        // Stops at the first track that cannot be written; files already written stay.
        if (!writeWav(path, audio)) {
            std::fprintf(stderr, "ilvo-demo-synth: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

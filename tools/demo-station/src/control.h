// The test switches and the station's bookkeeping that tests read back: which faults are
// switched on, who is listening, and every stream request that arrived.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace demo {

enum class ConfigMode { Valid, Invalid, Broken, Error };

struct Switches
{
    bool nowPlayingFails = false; // the now-playing service answers 503
    bool streamRefused = false; // new stream requests get 503
    std::optional<int> listeners; // reported listener count; the real count when unset
    bool live = false;
    std::string streamerName = "DJ Marlo";
    bool updateAvailable = false;
    std::string latestVersion = "1.1.0";
    std::vector<std::string> features
        = { "Smoother mini player", "New \"Circles\" visualizer colours", "Faster start-up" };
    ConfigMode config = ConfigMode::Valid;
};

std::string configModeName(ConfigMode mode);
std::optional<ConfigMode> configModeFromName(const std::string &name);

struct StreamRequest
{
    std::string server; // "radio" or "proxy"
    std::string path;
    std::string query; // raw, without "?"
    std::string ts; // the "ts" query value, empty when absent
    std::string range; // the Range header, empty when absent
    int64_t atMs = 0;
    bool refused = false;
};

class Control
{
public:
    Switches switches() const;
    void change(const std::function<void(Switches &)> &edit);
    void reset();

    // Stream listeners. A listener keeps the generation it joined in; cutting bumps the
    // generation, and every older listener drops its connection at its next write.
    uint64_t generation() const { return m_generation.load(); }
    int cutListeners();
    int activeListeners() const { return m_active.load(); }
    void listenerJoined() { ++m_active; }
    void listenerLeft() { --m_active; }

    void recordStream(StreamRequest request);
    std::vector<StreamRequest> streamRequests() const;
    void clearStreamRequests();

    std::atomic<bool> stopping { false };

private:
    mutable std::mutex m_mutex;
    Switches m_switches;
    std::deque<StreamRequest> m_requests;
    std::atomic<uint64_t> m_generation { 0 };
    std::atomic<int> m_active { 0 };
};

} // namespace demo

/*
 * Shared switches and the record of stream requests for the demo station. One mutex guards the
 * switches and the request list together. The listener generation and count are atomics that are
 * read and changed without the lock. Readers get copies, so a caller never holds the lock after a
 * call returns.
 */
#include "control.h"

namespace demo {

namespace {
constexpr size_t kMaxRecordedRequests = 2000;
}

std::string configModeName(ConfigMode mode)
{
    switch (mode) {
    case ConfigMode::Valid:
        return "valid";
    case ConfigMode::Invalid:
        return "invalid";
    case ConfigMode::Broken:
        return "broken";
    case ConfigMode::Error:
        return "error";
    }
    // Reached only for a value outside the four named ones, which is reported as valid.
    return "valid";
}

// Inverts configModeName by trying each mode; an unknown name gives nullopt, not a default.
std::optional<ConfigMode> configModeFromName(const std::string &name)
{
    for (ConfigMode m :
        { ConfigMode::Valid, ConfigMode::Invalid, ConfigMode::Broken, ConfigMode::Error }) {
        if (configModeName(m) == name)
            return m;
    }
    return std::nullopt;
}

Switches Control::switches() const
{
    std::lock_guard lock(m_mutex);
    return m_switches;
}

void Control::change(const std::function<void(Switches &)> &edit)
{
    std::lock_guard lock(m_mutex);
    edit(m_switches);
}

// The lock is released before clearStreamRequests, which takes the same non-recursive mutex again;
// holding it here would deadlock.
void Control::reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_switches = Switches {};
    }
    clearStreamRequests();
}

// Returns the count at the moment of the cut; older listeners drop only when they next write.
int Control::cutListeners()
{
    ++m_generation;
    return m_active.load();
}

void Control::recordStream(StreamRequest request)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(request));
    // Keeps at most 2000 entries, dropping the oldest first, so a long run cannot grow the list
    // without bound.
    if (m_requests.size() > kMaxRecordedRequests)
        m_requests.pop_front();
}

// Copies under the lock, so callers can iterate while new requests keep arriving.
std::vector<StreamRequest> Control::streamRequests() const
{
    std::lock_guard lock(m_mutex);
    return { m_requests.begin(), m_requests.end() };
}

void Control::clearStreamRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

} // namespace demo

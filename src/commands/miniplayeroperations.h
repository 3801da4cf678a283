#pragma once

#include "common/result.h"

namespace ilvo {

class EventBus;
class WindowService;

// What create_mini_player and close_mini_player do, behind an interface so the
// command table can be tested without windows.
class MiniPlayerOperations
{
public:
    virtual ~MiniPlayerOperations() = default;
    virtual Result<void> open() = 0;
    virtual Result<void> close() = 0;
};

// For a host without a mini-player window: both operations fail.
class UnavailableMiniPlayer : public MiniPlayerOperations
{
public:
    Result<void> open() override;
    Result<void> close() override;
};

// The real operations over the window service.
class WindowMiniPlayer : public MiniPlayerOperations
{
public:
    WindowMiniPlayer(WindowService &windows, EventBus &events)
        : m_windows(windows)
        , m_events(events)
    {
    }
    Result<void> open() override;
    Result<void> close() override;

private:
    WindowService &m_windows;
    EventBus &m_events;
};

} // namespace ilvo

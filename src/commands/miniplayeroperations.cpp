/*
 * Two implementations of the mini-player operations. One refuses both operations with the same
 * text; the other forwards to the mini-player window functions with the window service, and for
 * opening also the event bus.
 */
#include "commands/miniplayeroperations.h"

#include "windows/miniplayer.h"

namespace ilvo {

Result<void> UnavailableMiniPlayer::open()
{
    return Result<void>::failure(QStringLiteral("Mini player is not available"));
}

Result<void> UnavailableMiniPlayer::close()
{
    return Result<void>::failure(QStringLiteral("Mini player is not available"));
}

Result<void> WindowMiniPlayer::open()
{
    return openMiniPlayer(m_windows, m_events);
}

Result<void> WindowMiniPlayer::close()
{
    return closeMiniPlayerWindow(m_windows);
}

} // namespace ilvo

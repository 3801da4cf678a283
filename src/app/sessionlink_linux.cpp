#include "app/sessionlink.h"

#include <X11/ICE/ICElib.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ilvo {

namespace {

// One end of a socket pair whose other end stays open and silent for the rest
// of the run: a descriptor that never has anything to read.
int s_quiet[2] = { -1, -1 };

extern "C" void keepRunning(IceConn connection)
{
    // Returning leaves the connection marked broken, and the player runs on
    // without a session manager. But Qt keeps watching the socket, which now
    // reads as closed on every turn of the event loop: a core kept busy for
    // good. The socket's number is pointed at the silent one instead.
    // (The host keeps no log; should this fail, the cost is the busy core.)
    const int fd = IceConnectionNumber(connection);
    if (s_quiet[0] == -1 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_quiet) != 0)
        return;
    ::dup3(s_quiet[0], fd, O_CLOEXEC);
}

} // namespace

void outliveSessionManager()
{
    IceSetIOErrorHandler(keepRunning);
}

} // namespace ilvo

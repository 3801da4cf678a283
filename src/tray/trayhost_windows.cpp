#include "tray/trayhost.h"

namespace ilvo {

// The notification area is part of the system there.
bool trayHostPresent()
{
    return true;
}

} // namespace ilvo

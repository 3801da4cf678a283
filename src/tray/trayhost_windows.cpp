#include "tray/trayhost.h"

namespace ilvo {

// The notification area is part of the system there.
void whenTrayHostPresent(QObject *, std::function<void()> then)
{
    then();
}

} // namespace ilvo

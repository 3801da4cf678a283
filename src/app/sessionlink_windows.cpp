#include "app/sessionlink.h"

namespace ilvo {

// No X11 session here.
void outliveSessionManager() { }

} // namespace ilvo

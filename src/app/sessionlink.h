#pragma once

namespace ilvo {

// On X11 Qt joins the desktop's session manager over libICE, whose default
// handler for a broken connection calls exit() on the spot: a session manager
// that crashes or restarts would end the player in the middle of its event
// loop, the web engine's threads still running, and lose the latest settings.
// Call before the QApplication exists; elsewhere this does nothing.
void outliveSessionManager();

} // namespace ilvo

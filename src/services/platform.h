#pragma once

#include <QString>

namespace ilvo {

// The answer of get_platform, in the words the page uses: "win32", "darwin"
// or "linux". Fixed by the build, not by anything at run time.
QString pagePlatformName();

// The OS-information service's platform name: "windows", "macos" or "linux".
QString osPlatformName();

} // namespace ilvo

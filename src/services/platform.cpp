/*
 * Both names are fixed at compile time from Qt's OS macros, and any system that is neither Windows
 * nor macOS reports "linux" in both.
 */
#include "services/platform.h"

#include <QtGlobal>

namespace ilvo {

QString pagePlatformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("win32");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("darwin");
#else
    return QStringLiteral("linux");
#endif
}

QString osPlatformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

} // namespace ilvo

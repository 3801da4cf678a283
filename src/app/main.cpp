#include "app/application.h"
#include "app/displayplatform.h"
#include "app/sessionlink.h"
#include "config/appscheme.h"

#include <QApplication>
#include <QLockFile>
#include <memory>

int main(int argc, char *argv[])
{
    // The web engine only accepts scheme registrations made before it starts.
    ilvo::registerAppScheme();

    // Outlives the QApplication, and so the web engine's shutdown, which
    // writes out the page's storage last: a launch that took the lock sooner
    // would start a second engine on a profile this one is still closing.
    std::unique_ptr<QLockFile> instanceLock;

    // Before Qt connects to the session manager, which it does while starting.
    ilvo::outliveSessionManager();
#if defined(Q_OS_LINUX)
    // Asked for through the environment only while Qt starts: programs the
    // player starts later (a browser for a link) choose their own.
    const QByteArray platform = ilvo::preferredPlatform(ilvo::currentDisplaySession());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
#endif
    QApplication qtApp(argc, argv);
#if defined(Q_OS_LINUX)
    if (!platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
#endif
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    ilvo::Application app(arguments);
    const int code = app.run();
    instanceLock = app.stopServingLaterLaunches();
    return code;
}

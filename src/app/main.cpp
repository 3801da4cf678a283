#include "app/application.h"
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
    QApplication qtApp(argc, argv);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    ilvo::Application app(arguments);
    const int code = app.run();
    instanceLock = app.stopServingLaterLaunches();
    return code;
}

#include "app/application.h"
#include "config/appscheme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The web engine only accepts scheme registrations made before it starts.
    ilvo::registerAppScheme();

    QApplication qtApp(argc, argv);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    ilvo::Application app(arguments);
    return app.run();
}

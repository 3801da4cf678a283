#include "services/autostart.h"

#include "config/identity.h"

#include <QCoreApplication>

namespace ilvo {

AutostartEntry defaultAutostartEntry()
{
    return AutostartEntry {
        identity().productName,
        identity().identifier,
        QCoreApplication::applicationFilePath(),
        { QStringLiteral("--hidden") },
    };
}

} // namespace ilvo

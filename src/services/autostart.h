#pragma once

#include "common/result.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace ilvo {

// What the login entry starts: the running executable with "--hidden".
struct AutostartEntry
{
    QString name; // "Ilvo FM"
    QString identifier; // names the entry's file where the system uses files
    QString program; // full path of the executable
    QStringList arguments; // { "--hidden" }
};

// The entry for this build and this executable.
AutostartEntry defaultAutostartEntry();

// Starting with the system at the user's log-in. Nothing is registered or
// removed unless asked.
class Autostart
{
public:
    virtual ~Autostart() = default;
    virtual Result<void> enable() = 0;
    virtual Result<void> disable() = 0;
    virtual Result<bool> isEnabled() const = 0;
};

// The platform's own mechanism: an XDG autostart file on Linux, a value under
// HKCU's Run key on Windows, a LaunchAgent on macOS.
std::unique_ptr<Autostart> createAutostart(const AutostartEntry &entry);

} // namespace ilvo

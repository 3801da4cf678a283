#include "services/autostart.h"
#include "services/runkeyautostart.h"

namespace ilvo {

std::unique_ptr<Autostart> createAutostart(const AutostartEntry &entry)
{
    return std::make_unique<RunKeyAutostart>(entry, RunKeyAutostart::registryRunKey());
}

} // namespace ilvo

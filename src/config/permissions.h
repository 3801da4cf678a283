#pragma once

#include <QString>
#include <optional>

namespace ilvo {

// The shell operations a page of the application origin may call, besides the
// host's eleven commands. Only what the UI uses is granted; every other name
// is refused.
enum class ShellOperation {
    Minimize,
    Maximize,
    Unmaximize,
    IsMaximized,
    Close,
    StartDragging,
    Listen,
    Unlisten,
    Open,
    AutostartEnable,
    AutostartDisable,
    AutostartIsEnabled,
    OsPlatform,
};

// The wire names all begin with "shell:".
inline constexpr char shellPrefix[] = "shell:";

// The granted operation of that wire name ("shell:minimize"), or nullopt.
std::optional<ShellOperation> grantedShellOperation(const QString &name);

// Only the windows "main" and "mini" get any shell operation.
bool isGrantedWindow(const QString &label);

// The opening operation's own check: a mailto: or tel: address or an http(s)
// address, by ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+
bool isOpenableAddress(const QString &address);

} // namespace ilvo

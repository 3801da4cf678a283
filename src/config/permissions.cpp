#include "config/permissions.h"

#include <QRegularExpression>
#include <array>
#include <utility>

namespace ilvo {

std::optional<ShellOperation> grantedShellOperation(const QString &name)
{
    static constexpr std::array<std::pair<const char *, ShellOperation>, 13> grant { {
        { "shell:minimize", ShellOperation::Minimize },
        { "shell:maximize", ShellOperation::Maximize },
        { "shell:unmaximize", ShellOperation::Unmaximize },
        { "shell:is_maximized", ShellOperation::IsMaximized },
        { "shell:close", ShellOperation::Close },
        { "shell:start_dragging", ShellOperation::StartDragging },
        { "shell:listen", ShellOperation::Listen },
        { "shell:unlisten", ShellOperation::Unlisten },
        { "shell:open", ShellOperation::Open },
        { "shell:autostart_enable", ShellOperation::AutostartEnable },
        { "shell:autostart_disable", ShellOperation::AutostartDisable },
        { "shell:autostart_is_enabled", ShellOperation::AutostartIsEnabled },
        { "shell:os_platform", ShellOperation::OsPlatform },
    } };
    for (const auto &[wireName, operation] : grant) {
        if (name == QLatin1String(wireName))
            return operation;
    }
    return std::nullopt;
}

bool isGrantedWindow(const QString &label)
{
    return label == u"main" || label == u"mini";
}

bool isOpenableAddress(const QString &address)
{
    // \w counts letters and digits of every script, as the pattern means.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(address).hasMatch();
}

} // namespace ilvo

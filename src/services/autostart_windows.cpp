#include "services/autostart.h"

#include <QDir>
#include <QSettings>

namespace ilvo {

namespace {

// A value named by the entry under the current user's Run key, holding the
// quoted executable path and the arguments.
class RegistryAutostart : public Autostart
{
public:
    explicit RegistryAutostart(AutostartEntry entry)
        : m_entry(std::move(entry))
    {
    }

    Result<void> enable() override
    {
        QSettings run(runKey(), QSettings::NativeFormat);
        QStringList command { u'"' + QDir::toNativeSeparators(m_entry.program) + u'"' };
        command += m_entry.arguments;
        run.setValue(m_entry.name, command.join(u' '));
        run.sync();
        return check(run);
    }

    Result<void> disable() override
    {
        QSettings run(runKey(), QSettings::NativeFormat);
        run.remove(m_entry.name);
        run.sync();
        return check(run);
    }

    Result<bool> isEnabled() const override
    {
        QSettings run(runKey(), QSettings::NativeFormat);
        return run.contains(m_entry.name);
    }

private:
    static QString runKey()
    {
        return QStringLiteral(
            "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    }

    static Result<void> check(const QSettings &settings)
    {
        if (settings.status() != QSettings::NoError)
            return Result<void>::failure(
                QStringLiteral("cannot change the Run key of the registry"));
        return {};
    }

    AutostartEntry m_entry;
};

} // namespace

std::unique_ptr<Autostart> createAutostart(const AutostartEntry &entry)
{
    return std::make_unique<RegistryAutostart>(entry);
}

} // namespace ilvo

/*
 * Autostart by one named value in a QSettings location, normally the Windows Run key. Each call
 * opens its own QSettings on the stored location and format, so nothing is cached between calls
 * and each change is synced before it is checked.
 */
#include "services/runkeyautostart.h"

#include <QDir>

namespace ilvo {

namespace {

Result<void> check(const QSettings &settings)
{
    // This check has to follow sync(), because QSettings reports a failed write in status() only
    // after it has tried to write.
    if (settings.status() != QSettings::NoError)
        return Result<void>::failure(QStringLiteral("cannot change the Run key of the registry"));
    return {};
}

} // namespace

QString RunKeyAutostart::registryRunKey()
{
    return QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
}

RunKeyAutostart::RunKeyAutostart(AutostartEntry entry, QString location, QSettings::Format format)
    : m_entry(std::move(entry))
    , m_location(std::move(location))
    , m_format(format)
{
}

QString RunKeyAutostart::commandLine() const
{
    // Quoted: under "C:\Program Files\..." Windows would otherwise run "C:\Program".
    QStringList command { u'"' + QDir::toNativeSeparators(m_entry.program) + u'"' };
    command += m_entry.arguments;
    return command.join(u' ');
}

Result<void> RunKeyAutostart::enable()
{
    QSettings run(m_location, m_format);
    run.setValue(m_entry.name, commandLine());
    run.sync();
    return check(run);
}

Result<void> RunKeyAutostart::disable()
{
    QSettings run(m_location, m_format);
    run.remove(m_entry.name);
    run.sync();
    return check(run);
}

Result<bool> RunKeyAutostart::isEnabled() const
{
    QSettings run(m_location, m_format);
    // This only asks whether the value exists and does not compare it with commandLine(), so an
    // entry that starts some other program still counts as enabled.
    return run.contains(m_entry.name);
}

} // namespace ilvo

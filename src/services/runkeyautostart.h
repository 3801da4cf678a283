#pragma once

#include "services/autostart.h"

#include <QSettings>

namespace ilvo {

// Windows' way: a value named by the entry under the current user's Run key,
// holding the quoted executable path and the arguments. The settings location
// is given, so that the same code runs against a file in tests on any system.
class RunKeyAutostart : public Autostart
{
public:
    // The real one: HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Run.
    static QString registryRunKey();

    RunKeyAutostart(
        AutostartEntry entry, QString location, QSettings::Format format = QSettings::NativeFormat);

    // The value written: "<program>" followed by the arguments.
    QString commandLine() const;

    Result<void> enable() override;
    Result<void> disable() override;
    Result<bool> isEnabled() const override;

private:
    AutostartEntry m_entry;
    QString m_location;
    QSettings::Format m_format;
};

} // namespace ilvo

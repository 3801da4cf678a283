#pragma once

#include "services/autostart.h"

namespace ilvo {

// An XDG autostart entry: <config home>/autostart/<identifier>.desktop, where
// the config home is $XDG_CONFIG_HOME or ~/.config.
class XdgAutostart : public Autostart
{
public:
    // An empty configHome means the user's own.
    explicit XdgAutostart(AutostartEntry entry, QString configHome = {});

    Result<void> enable() override;
    Result<void> disable() override;
    Result<bool> isEnabled() const override;

    QString filePath() const;
    // The file's content, with the Exec line quoted as the desktop entry
    // format wants it.
    QByteArray desktopFile() const;

private:
    AutostartEntry m_entry;
    QString m_configHome;
};

} // namespace ilvo

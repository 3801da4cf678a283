#pragma once

#include <QString>

namespace ilvo {

// Who the application is. The values come from the station profile chosen at
// build time, so a deployment changes them in one place.
struct Identity
{
    QString productName; // "Ilvo FM"
    QString tagline; // "Lunvar"
    QString version; // "1.0.0"
    QString identifier; // reverse-domain, e.g. "fm.ilvo.desktop.player"
};

const Identity &identity();

// Origins (scheme://host[:port], no trailing slash) of the profile's services.
QString radioServerHost();
QString streamProxyHost();
QString websiteHost();

// The user's application-data folder for this identifier (roaming data
// location plus the identifier). Empty when the platform gives no location.
// The folder is not created here.
QString appDataDirectory();

} // namespace ilvo

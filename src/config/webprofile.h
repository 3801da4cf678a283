#pragma once

class QWebEngineProfile;

namespace ilvo {

// The one web profile every window's page lives in: named and persistent (local
// storage survives restarts; Qt's default profile is off the record), with the
// application scheme served and media allowed to start without a user gesture.
// Created on first use, owned by the application object.
QWebEngineProfile *appWebProfile();

} // namespace ilvo

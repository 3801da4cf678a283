// The station profile (station/<name>.json): the three loopback hosts the demo station stands
// in for, and the station content its documents repeat.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace demo {

struct HostAddress
{
    std::string origin; // "http://127.0.0.1:18471", no trailing slash
    std::string host;
    int port = 0;
};

struct Profile
{
    HostAddress radioServer, streamProxy, website;
    std::string streamProxyPath;
    std::string productName, tagline, version;
    std::map<std::string, std::string> social, contact, content;

    std::string socialValue(const std::string &key) const;
    std::string contactValue(const std::string &key) const;
    std::string contentValue(const std::string &key) const;
};

// Reads and checks a profile; on failure returns nothing and sets `error`.
std::optional<Profile> loadProfile(const std::string &path, std::string &error);

} // namespace demo

// The demo station's HTTP servers: one per distinct loopback address of the profile, each
// answering the routes of the roles (radio server, stream proxy, web site) it stands in for.
#pragma once

#include "station.h"

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace demo {

class StationServers
{
public:
    StationServers(Station &station, std::map<std::string, std::string> images);
    ~StationServers();

    // Binds every address; on failure nothing is left listening.
    bool bind(std::string &error);
    void start();
    void stop();

private:
    struct Endpoint;
    void setUp(Endpoint &endpoint);
    void addRadioRoutes(httplib::Server &server);
    void addProxyRoutes(httplib::Server &server);
    void addWebsiteRoutes(httplib::Server &server);
    void addControlRoutes(httplib::Server &server);

    Station &m_station;
    std::map<std::string, std::string> m_images; // web site picture path -> bytes
    std::vector<std::unique_ptr<Endpoint>> m_endpoints;
};

// Reads the web site's pictures from the media folder.
bool loadWebsiteImages(
    const std::string &mediaDir, std::map<std::string, std::string> &images, std::string &error);

} // namespace demo

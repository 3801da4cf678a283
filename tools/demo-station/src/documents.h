// The documents the demo station serves: the station server's JSON services and embeddable
// pages, and the maker's web site's configuration, promotions and update answers.
#pragma once

#include "station.h"

#include <string>

namespace demo {

struct Answer
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

std::string nowPlayingJson(const Station &station);
std::string historyJson(const Station &station);
Answer stationConfigAnswer(const Profile &profile, ConfigMode mode);
std::string promotionsJson(const Profile &profile);
// Answers "/api/update.php"; either value may be missing (nullptr).
Answer updateAnswer(const Profile &profile, const Switches &switches,
    const std::string *currentVersion, const std::string *device);
std::string switchesJson(const Station &station);
std::string streamRequestsJson(const Control &control);

std::string schedulePage(const Profile &profile);
std::string historyPage(const Station &station);
std::string websitePage(const Profile &profile);
std::string downloadPage(const Profile &profile, const std::string &file);

// Exposed for tests: numeric comparison of dotted versions ("1.10.0" is after "1.9.2").
bool versionBefore(const std::string &a, const std::string &b);

} // namespace demo

#include "profile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace demo {

namespace {

// A missing key or a value that is not a string gives an empty string.
std::string text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString().toStdString();
}

// Keeps only members whose value is a string; numbers, arrays and nested objects are dropped.
std::map<std::string, std::string> textMembers(const QJsonObject &o)
{
    std::map<std::string, std::string> out;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.value().isString())
            out[it.key().toStdString()] = it.value().toString().toStdString();
    }
    return out;
}

// The demo station only ever listens on this machine: a profile naming any other host is
// a production profile given by mistake, and binding it would fail or expose the switches.
std::optional<HostAddress> loopbackAddress(
    const QJsonObject &hosts, const char *key, std::string &error)
{
    const QString raw = hosts.value(QLatin1String(key)).toString();
    const QUrl url(raw, QUrl::StrictMode);
    const QString host = url.host();
    const bool loopback = host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
    // QUrl reports -1 for a URL without a port, so the port must be written out; any path or query
    // in the URL is ignored.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || !loopback || url.port() <= 0) {
        error = "hosts." + std::string(key) + " must be http://127.0.0.1:<port>, got \""
            + raw.toStdString() + "\"";
        return std::nullopt;
    }
    HostAddress address;
    // Listening always uses the numeric address, even when the profile says localhost.
    address.host = "127.0.0.1";
    address.port = url.port();
    // Documents name the host as the profile does, so they match the player's content policy.
    address.origin = "http://" + host.toStdString() + ":" + std::to_string(address.port);
    return address;
}

std::string lookup(const std::map<std::string, std::string> &m, const std::string &key)
{
    const auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

} // namespace

std::string Profile::socialValue(const std::string &key) const
{
    return lookup(social, key);
}
std::string Profile::contactValue(const std::string &key) const
{
    return lookup(contact, key);
}
std::string Profile::contentValue(const std::string &key) const
{
    return lookup(content, key);
}

std::optional<Profile> loadProfile(const std::string &path, std::string &error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        error = path + " is not a JSON object: " + parseError.errorString().toStdString();
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    const QJsonObject hosts = root.value(QLatin1String("hosts")).toObject();
    Profile p;
    auto radio = loopbackAddress(hosts, "radioServer", error);
    // Each host is checked only if the one before passed, so error describes the first bad host
    // and later ones are not examined.
    auto proxy = radio ? loopbackAddress(hosts, "streamProxy", error) : std::nullopt;
    auto site = proxy ? loopbackAddress(hosts, "website", error) : std::nullopt;
    if (!site)
        return std::nullopt;
    p.radioServer = *radio;
    p.streamProxy = *proxy;
    p.website = *site;
    // A missing paths object or key gives an empty string and so fails the check below.
    p.streamProxyPath = text(root.value(QLatin1String("paths")).toObject(), "streamProxy");
    if (p.streamProxyPath.empty() || p.streamProxyPath[0] != '/') {
        error = "paths.streamProxy must be an absolute path";
        return std::nullopt;
    }
    p.productName = text(root, "productName");
    p.tagline = text(root, "tagline");
    p.version = text(root, "version");
    if (p.productName.empty())
        p.productName = "Ilvo FM";
    p.social = textMembers(root.value(QLatin1String("social")).toObject());
    p.contact = textMembers(root.value(QLatin1String("contact")).toObject());
    p.content = textMembers(root.value(QLatin1String("content")).toObject());
    return p;
}

} // namespace demo

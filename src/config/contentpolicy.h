#pragma once

#include <QByteArray>
#include <QString>

namespace ilvo {

// The origin the embedded documents are served at: "ilvo://app".
inline constexpr char appSchemeName[] = "ilvo";
inline constexpr char appHostName[] = "app";
QString appOrigin();

// The hosts the page may reach, as origins (scheme://host[:port]).
struct PolicyHosts
{
    QString radioServer;
    QString website;
};

// The content-security policy the host applies to its documents.
QString contentSecurityPolicy(const PolicyHosts &hosts);

// Inserts the policy as a meta element at the start of <head>. Returns an
// empty array when the page has no <head>, so a page never ships unprotected.
QByteArray withContentPolicy(const QByteArray &html, const QString &policy);

} // namespace ilvo

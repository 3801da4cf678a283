#include "commands/pagetransport.h"

#include "commands/arguments.h"
#include "commands/bootstrapscript.h"
#include "commands/commandtable.h"
#include "config/appscheme.h"
#include "config/contentpolicy.h"
#include "config/permissions.h"
#include "services/autostart.h"
#include "services/platform.h"
#include "windows/windowservice.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QWebChannel>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace ilvo {

namespace {

const QJsonValue null(QJsonValue::Null);

// One JSON value as compact text; QJsonDocument writes only arrays and
// objects, so the value goes inside an array whose brackets are cut off.
QString jsonText(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString randomToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(
        reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

Result<QJsonValue> fromVoid(const Result<void> &result)
{
    return result.ok() ? Result<QJsonValue>(null) : Result<QJsonValue>::failure(result.error());
}

template <typename T> Result<QJsonValue> fromValue(const Result<T> &result)
{
    return result.ok() ? Result<QJsonValue>(QJsonValue(result.value()))
                       : Result<QJsonValue>::failure(result.error());
}

} // namespace

bool openWithSystemHandler(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

PageTransport::PageTransport(QObject *parent, QString label, const TransportServices &services)
    : QObject(parent)
    , m_label(std::move(label))
    , m_services(services)
    , m_token(randomToken())
{
    m_endpoint = new HostEndpoint(
        [this](const QString &token, const QString &documentId, int id, const QString &command,
            const QJsonValue &arguments) { handleCall(token, documentId, id, command, arguments); },
        this);
    m_endpoint->setObjectName(QStringLiteral("ilvoHost"));
    if (!m_services.openUrl)
        m_services.openUrl = &openWithSystemHandler;
    m_relay = m_services.relay;
    if (m_relay)
        m_relay->addSink(this);
}

PageTransport::~PageTransport()
{
    if (m_relay)
        m_relay->removeSink(this);
}

PageTransport *PageTransport::attach(
    QWebEnginePage *page, const QString &label, const TransportServices &services)
{
    auto *transport = new PageTransport(page, label, services);
    transport->m_pageUrl = [page] { return page->url(); };

    auto *channel = new QWebChannel(transport);
    channel->registerObject(QStringLiteral("ilvoHost"), transport->m_endpoint);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("ilvo-bootstrap"));
    script.setSourceCode(bootstrapScript(transport->m_token, appOrigin()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // Frames never get the bootstrap; the token it carries is what every call
    // must show, so a frame holding the raw channel still cannot call.
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    QWebEngineScript frameLinks;
    frameLinks.setName(QStringLiteral("ilvo-frame-links"));
    frameLinks.setSourceCode(frameLinkScript());
    frameLinks.setInjectionPoint(QWebEngineScript::DocumentCreation);
    frameLinks.setWorldId(QWebEngineScript::ApplicationWorld);
    frameLinks.setRunsOnSubFrames(true);
    page->scripts().insert(frameLinks);

    transport->guardNavigation(page);
    return transport;
}

bool acceptsMainFrameNavigation(const QUrl &url, QWebEngineNavigationRequest::NavigationType type)
{
    if (!isAppOrigin(url))
        return false;
    // Only the page itself: anything else the origin serves (a JSON document,
    // an unknown path) would fill a frameless window that has no controls.
    if (url.path() != QStringLiteral("/index.html"))
        return false;
    // The host loads the page and reloads it after a renderer crash. A link or
    // form, for example in the station's embedded pages, may not replace it,
    // which would stop the radio.
    return type == QWebEngineNavigationRequest::TypedNavigation
        || type == QWebEngineNavigationRequest::ReloadNavigation;
}

bool framesLoadInPlace(const QUrl &url)
{
    static const QStringList loaded { QStringLiteral("http"), QStringLiteral("https"),
        QStringLiteral("about"), QStringLiteral("data"), QStringLiteral("blob"),
        QString::fromLatin1(appSchemeName) };
    return loaded.contains(url.scheme(), Qt::CaseInsensitive);
}

void PageTransport::guardNavigation(QWebEnginePage *page)
{
    // Only the application's own page may be shown in the main frame; a web
    // address goes to the system's browser instead. Frames may show what the
    // content policy lets them, which covers only the frames of our own page:
    // the station's embedded pages may make frames of their own. A click there
    // on an address of another scheme would otherwise reach whatever program
    // claims that scheme; it gets the same check as the main frame's.
    connect(page, &QWebEnginePage::navigationRequested, this,
        [this](QWebEngineNavigationRequest &request) {
            if (request.isMainFrame()
                    ? acceptsMainFrameNavigation(request.url(), request.navigationType())
                    : framesLoadInPlace(request.url()))
                return;
            request.reject();
            if (isAppOrigin(request.url()))
                return;
            if (request.isMainFrame())
                openOutside(request.url());
            else
                openFromFrame(request.url());
        });
    connect(page, &QWebEnginePage::newWindowRequested, this,
        [this](QWebEngineNewWindowRequest &request) {
            // Not opened in any page: the request fails and no window appears.
            // Only a click or a key press may open one: a script (in the station's
            // embedded pages, say) could otherwise fill the browser with tabs or
            // start the mail and phone handlers on its own.
            if (request.isUserInitiated())
                openOutside(request.requestedUrl());
        });
}

bool PageTransport::openOutside(const QUrl &url)
{
    if (!isOpenableAddress(url.toString(QUrl::FullyEncoded)))
        return false;
    m_services.openUrl(url);
    return true;
}

void PageTransport::openFromFrame(const QUrl &url)
{
    // After one click in a station's embedded page, the engine lets its
    // scripts send the page's own frames to mail and phone addresses again and
    // again for as long as the click counts (5 s), and each would start the
    // mail or phone program once more. Only the first goes out in that time.
    constexpr qint64 clickLifespanMs = 5000;
    if (m_lastFrameOpen.isValid() && !m_lastFrameOpen.hasExpired(clickLifespanMs))
        return;
    // An address refused by the check opens nothing and keeps the way free.
    if (openOutside(url))
        m_lastFrameOpen.start();
}

// ---- calls ----------------------------------------------------------------

void PageTransport::handleCall(const QString &token, const QString &documentId, int id,
    const QString &command, const QJsonValue &arguments)
{
    QPointer<PageTransport> self(this);
    Reply reply = [self, documentId, id](Result<QJsonValue> result) {
        if (!self)
            return;
        if (result.ok())
            emit self->m_endpoint->answered(documentId, id, true, jsonText(result.value()));
        else
            emit self->m_endpoint->answered(
                documentId, id, false, jsonText(QJsonValue(result.error())));
    };

    // The page's current address decides, not anything the call claims.
    if (token != m_token || !isAppOrigin(m_pageUrl())) {
        reply(Result<QJsonValue>::failure(
            QStringLiteral("Call refused: %1 is not served to this document").arg(command)));
        return;
    }
    if (command.startsWith(QLatin1String(shellPrefix))) {
        callShell(command, documentId, arguments, std::move(reply));
        return;
    }
    if (!m_services.commands) {
        reply(Result<QJsonValue>::failure(QStringLiteral("Command %1 not found").arg(command)));
        return;
    }
    m_services.commands->call(command, arguments, std::move(reply));
}

void PageTransport::callShell(
    const QString &command, const QString &documentId, const QJsonValue &arguments, Reply reply)
{
    const std::optional<ShellOperation> operation = grantedShellOperation(command);
    if (!operation) {
        reply(Result<QJsonValue>::failure(
            QStringLiteral("%1 not allowed: not in the granted operations").arg(command)));
        return;
    }
    if (!isGrantedWindow(m_label)) {
        reply(Result<QJsonValue>::failure(
            QStringLiteral("%1 not allowed in window \"%2\"").arg(command, m_label)));
        return;
    }
    const QJsonValue given
        = arguments.isUndefined() || arguments.isNull() ? QJsonValue(QJsonObject()) : arguments;
    WindowService *windows = m_services.windows;
    auto needWindows = [&]() {
        if (!windows)
            reply(
                Result<QJsonValue>::failure(QStringLiteral("%1: no window service").arg(command)));
        return windows != nullptr;
    };
    auto needAutostart = [&]() {
        if (!m_services.autostart)
            reply(Result<QJsonValue>::failure(
                QStringLiteral("%1: start-with-login is not available").arg(command)));
        return m_services.autostart != nullptr;
    };

    switch (*operation) {
    case ShellOperation::Minimize:
        if (needWindows())
            reply(fromVoid(windows->minimize(m_label)));
        return;
    case ShellOperation::Maximize:
        if (needWindows())
            reply(fromVoid(windows->maximize(m_label)));
        return;
    case ShellOperation::Unmaximize:
        if (needWindows())
            reply(fromVoid(windows->unmaximize(m_label)));
        return;
    case ShellOperation::IsMaximized:
        if (needWindows())
            reply(fromValue(windows->isMaximized(m_label)));
        return;
    case ShellOperation::Close:
        if (needWindows())
            reply(fromVoid(windows->close(m_label)));
        return;
    case ShellOperation::StartDragging:
        if (needWindows())
            reply(fromVoid(windows->startDragging(m_label)));
        return;
    case ShellOperation::Listen: {
        Result<QStringList> event = decodeArguments(command, { QStringLiteral("event") }, given);
        if (!event.ok()) {
            reply(Result<QJsonValue>::failure(event.error()));
            return;
        }
        // Registrations belong to one document; a new one starts afresh.
        if (documentId != m_documentId) {
            m_documentId = documentId;
            m_listens.clear();
            m_listenCounts.clear();
        }
        const int id = m_nextListenId++;
        m_listens.insert(id, event.value().first());
        ++m_listenCounts[event.value().first()];
        reply(QJsonValue(id));
        return;
    }
    case ShellOperation::Unlisten: {
        const QJsonValue id = given.toObject().value(QStringLiteral("id"));
        if (!id.isDouble()) {
            reply(Result<QJsonValue>::failure(
                QStringLiteral("invalid args `id` for command `%1`: expected a number")
                    .arg(command)));
            return;
        }
        if (documentId == m_documentId) {
            const QString name = m_listens.take(id.toInt());
            if (!name.isNull() && --m_listenCounts[name] <= 0)
                m_listenCounts.remove(name);
        }
        reply(null);
        return;
    }
    case ShellOperation::Open: {
        Result<QStringList> url = decodeArguments(command, { QStringLiteral("url") }, given);
        if (!url.ok()) {
            reply(Result<QJsonValue>::failure(url.error()));
            return;
        }
        const QString address = url.value().first();
        if (!isOpenableAddress(address)) {
            reply(Result<QJsonValue>::failure(
                QStringLiteral("Not allowed to open address: %1").arg(address)));
            return;
        }
        if (!m_services.openUrl(QUrl(address))) {
            reply(Result<QJsonValue>::failure(
                QStringLiteral("Failed to open address: %1").arg(address)));
            return;
        }
        reply(null);
        return;
    }
    case ShellOperation::AutostartEnable:
        if (needAutostart())
            reply(fromVoid(m_services.autostart->enable()));
        return;
    case ShellOperation::AutostartDisable:
        if (needAutostart())
            reply(fromVoid(m_services.autostart->disable()));
        return;
    case ShellOperation::AutostartIsEnabled:
        if (needAutostart())
            reply(fromValue(m_services.autostart->isEnabled()));
        return;
    case ShellOperation::OsPlatform:
        reply(QJsonValue(osPlatformName()));
        return;
    }
}

// ---- events ---------------------------------------------------------------

bool PageTransport::listensFor(const QString &name) const
{
    return m_listenCounts.contains(name);
}

void PageTransport::deliver(const QString &name, const QByteArray &jsonPayload)
{
    emit m_endpoint->eventSent(name, QString::fromUtf8(jsonPayload));
}

} // namespace ilvo

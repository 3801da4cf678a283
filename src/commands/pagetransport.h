#pragma once

#include "common/result.h"
#include "services/eventrelay.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEngineNavigationRequest>
#include <functional>

class QWebChannel;
class QWebEnginePage;

namespace ilvo {

class Autostart;
class CommandTable;
class WindowService;

// What the pages of all windows reach through their transports.
struct TransportServices
{
    CommandTable *commands = nullptr;
    WindowService *windows = nullptr;
    EventRelay *relay = nullptr;
    Autostart *autostart = nullptr;
    // Opens an address with the system's default handler.
    std::function<bool(const QUrl &)> openUrl;
};

// The object the page's channel client sees. It only carries calls in and
// answers and events out; every check happens in PageTransport.
// Its only signals are the answers and the events, which the page may see.
class HostEndpoint : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QString &token, const QString &documentId, int id,
        const QString &command, const QJsonValue &arguments)>;
    HostEndpoint(Handler handler, QObject *parent)
        : QObject(parent)
        , m_handler(std::move(handler))
    {
    }

    Q_INVOKABLE void call(const QString &token, const QString &documentId, int id,
        const QString &command, const QJsonValue &arguments)
    {
        m_handler(token, documentId, id, command, arguments);
    }

signals:
    // The value travels as JSON text: the channel does not carry a bare JSON
    // value of every type faithfully.
    void answered(const QString &documentId, int id, bool ok, const QString &json);
    void eventSent(const QString &name, const QString &payloadJson);

private:
    Handler m_handler;
};

// One window's page transport: a QWebChannel on the page with one endpoint
// bound to the window's label, the injected bootstrap (main frame only), and
// the navigation guard that keeps foreign documents out of the window.
class PageTransport : public QObject, public EventSink
{
    Q_OBJECT
public:
    // Attaches to the page (and lives as long as it). Call before the page
    // loads anything.
    static PageTransport *attach(
        QWebEnginePage *page, const QString &label, const TransportServices &services);
    ~PageTransport() override;

    const QString &label() const { return m_label; }

    // Serves one framed call; the answer goes out as answered(documentId, id, ...).
    void handleCall(const QString &token, const QString &documentId, int id, const QString &command,
        const QJsonValue &arguments);

    // EventSink
    bool listensFor(const QString &name) const override;
    void deliver(const QString &name, const QByteArray &jsonPayload) override;

    // The current page address; tests replace it to play a foreign document.
    void setPageUrlForTesting(std::function<QUrl()> pageUrl) { m_pageUrl = std::move(pageUrl); }
    const QString &token() const { return m_token; }
    HostEndpoint *endpoint() const { return m_endpoint; }

    PageTransport(QObject *parent, QString label, const TransportServices &services);

private:
    using Reply = std::function<void(Result<QJsonValue>)>;
    void callShell(const QString &command, const QString &documentId, const QJsonValue &arguments,
        Reply reply);
    void guardNavigation(QWebEnginePage *page);
    // Whether the address passed the open check and went to the system's handler.
    bool openOutside(const QUrl &url);
    void openFromFrame(const QUrl &url);

    QString m_label;
    TransportServices m_services;
    // The relay may be torn down before the pages at exit.
    QPointer<EventRelay> m_relay;
    QString m_token;
    HostEndpoint *m_endpoint = nullptr;
    std::function<QUrl()> m_pageUrl;
    // When a frame's navigation last went to the system's handler (not started: never).
    QElapsedTimer m_lastFrameOpen;

    // Event registrations of the current document, by id.
    QString m_documentId;
    QHash<int, QString> m_listens;
    QHash<QString, int> m_listenCounts;
    int m_nextListenId = 1;
};

// The system's default handler (QDesktopServices), after the address check.
bool openWithSystemHandler(const QUrl &url);

// Whether a window's main frame may go to `url` by this kind of navigation:
// only the application's page, loaded or reloaded by the host.
bool acceptsMainFrameNavigation(const QUrl &url, QWebEngineNavigationRequest::NavigationType type);

// Whether a frame may go to `url` itself: the addresses the web engine loads,
// where the content policy decides. Any other scheme is one the engine would
// hand to whatever program the system has for it.
bool framesLoadInPlace(const QUrl &url);

} // namespace ilvo

#pragma once

#include <QObject>

class QSocketNotifier;

namespace ilvo {

// Turns the termination signals a desktop session or a terminal sends
// (SIGTERM at logout or shutdown, SIGINT, SIGHUP) into an ordinary Quit on the
// event loop. Left to their default action they would end the process on the
// spot, and the web engine would not write out the page's latest settings.
// On systems without such signals only the next part applies.
//
// The session manager's own request to end (X11's session protocol at logout,
// the system's quit on macOS) reaches the application as a Quit event. Qt
// first asks every window to close and gives up if one stays; without a tray
// the main window only minimises, so the player would stay until the session
// killed it. That request is turned into the same Quit, with number 0.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the signals could not be taken over; they then keep their
    // default action.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    // Emitted on the event loop, once per signal received (0: the session's request).
    void quitRequested(int signalNumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace ilvo

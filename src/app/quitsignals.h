#pragma once

#include <QObject>

class QSocketNotifier;

namespace ilvo {

// Turns the termination signals a desktop session or a terminal sends
// (SIGTERM at logout or shutdown, SIGINT, SIGHUP) into an ordinary Quit on the
// event loop. Left to their default action they would end the process on the
// spot, and the web engine would not write out the page's latest settings.
// On systems without such signals the object does nothing.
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
    // Emitted on the event loop, once per signal received.
    void quitRequested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace ilvo

#include "app/quitsignals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ilvo {

#ifdef Q_OS_UNIX

namespace {

// The handler may only do async-signal-safe work: it writes the signal's
// number into a socket that the event loop reads.
int s_pipe[2] = { -1, -1 };
constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
// What each signal did before, put back when the watcher goes.
struct sigaction s_previous[std::size(kSignals)];
bool s_taken[std::size(kSignals)] = {};

extern "C" void forwardSignal(int signalNumber)
{
    // The interrupted code may be about to read errno; a failed write must not change it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    if (s_pipe[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, s_pipe) != 0)
        return;
    // Not handed on to the engine's helper processes or anything the player opens.
    for (const int fd : s_pipe)
        ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    // A full socket must never block the handler; a lost extra byte loses nothing.
    ::fcntl(s_pipe[0], F_SETFL, ::fcntl(s_pipe[0], F_GETFL) | O_NONBLOCK);

    m_notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(s_pipe[1], &byte, 1) == 1)
            emit quitRequested(byte);
    });

    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        s_taken[i] = false;
        if (::sigaction(kSignals[i], nullptr, &s_previous[i]) != 0)
            continue;
        // A signal the launcher chose to ignore (nohup, a background job) stays
        // ignored: closing that terminal must not end the player.
        if (s_previous[i].sa_handler == SIG_IGN)
            continue;
        s_taken[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (s_taken[i])
            ::sigaction(kSignals[i], &s_previous[i], nullptr);
        s_taken[i] = false;
    }
    delete m_notifier;
    m_notifier = nullptr;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

#else

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

QuitSignals::~QuitSignals() = default;

#endif

bool QuitSignals::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        emit quitRequested(0);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ilvo

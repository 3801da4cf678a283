#pragma once

#include "common/result.h"
#include "windows/mainwindow.h"

#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

namespace ilvo {

class HostBridge;
class QtWindowService;
class SingleInstance;

// The one application object of a run. It is built in two phases: the
// constructor creates every part (nothing can fail there), run() claims the
// single instance, opens the main window once the event loop is ready and runs
// the set-up step, where failures are reported and end the process.
class Application : public QObject
{
    Q_OBJECT
public:
    // `arguments` is the command line without the program name. The
    // QApplication must exist already.
    explicit Application(QStringList arguments, QObject *parent = nullptr);
    ~Application() override;

    // Runs until Quit; returns the process's exit code.
    int run();
    // After run(): later launches are no longer answered, and the returned
    // single-instance lock (null when this run handed over) is the caller's
    // to hold until the web engine has shut down.
    std::unique_ptr<QLockFile> stopServingLaterLaunches();

    QtWindowService &windows() { return *m_windows; }
    // The store, the relay, the commands and the page transports.
    HostBridge &bridge() { return *m_bridge; }

    // Shows the main window and gives it the focus; failures are ignored.
    void showMainWindow();
    // Ends the run with exit code 0.
    static void quit();

    // Prints the message to stderr and ends the process at once, without clean-up.
    [[noreturn]] static void fatal(const QString &message);

private:
    void handleLoopReady();
    void setUp();
    // Set-up hooks, in their order. A failure's text is what the process prints.
    Result<void> loadStore();
    Result<void> buildTray();
    // Gives the windows the station's picture as their icon a little after the main page has
    // loaded.
    void iconWindowsAfterFirstLoad();

    QStringList m_arguments;
    QtWindowService *m_windows = nullptr;
    HostBridge *m_bridge = nullptr;
    SingleInstance *m_instance = nullptr;
};

// True when the start asked to stay in the tray (the login entry's "--hidden").
bool startsHidden(const QStringList &arguments);

} // namespace ilvo

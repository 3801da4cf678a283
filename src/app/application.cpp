#include "app/application.h"

#include "app/quitsignals.h"
#include "app/singleinstance.h"
#include "commands/hostbridge.h"
#include "config/documents.h"
#include "config/identity.h"
#include "services/eventrelay.h"
#include "tray/traycontroller.h"
#include "tray/trayhost.h"
#include "tray/traypicture.h"
#include "windows/miniplayer.h"
#include "windows/qtwindowservice.h"
#include "windows/scenegraph.h"
#include "windows/webwindow.h"
#include "windows/windowicon.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QSessionManager>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>
#include <cstdlib>

namespace ilvo {

namespace {

constexpr int kWindowIconDelayMs = 1000;

QImage stationImage()
{
    const EmbeddedDocument *document = findDocument(u"/assets/icon.png");
    return document ? QImage::fromData(decodeDocument(*document), "PNG") : QImage();
}

} // namespace

bool startsHidden(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--hidden"));
}

Application::Application(QStringList arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_windows(new QtWindowService(this))
    , m_bridge(new HostBridge(*m_windows, this))
    , m_instance(new SingleInstance(
          SingleInstance::keyFor(identity().identifier), SingleInstance::defaultDirectory(), this))
{
    // The application name is also the window class on X11 (WM_CLASS), which the
    // installed desktop entry's StartupWMClass names; the desktop file name is
    // the Wayland app id and lets the desktop match windows to that entry.
    QApplication::setApplicationName(identity().productName);
    QApplication::setApplicationVersion(identity().version);
    QGuiApplication::setDesktopFileName(identity().identifier);
    // Until the full icon comes (iconWindowsAfterFirstLoad), the tray's small
    // picture, ready without decoding, keeps the toolkit's own icon off the taskbar.
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(trayPicture())));
    // Hiding the main window or closing the mini player never ends the run; only Quit does.
    QApplication::setQuitOnLastWindowClosed(false);

    connect(m_instance, &SingleInstance::activated, this, &Application::showMainWindow);
#ifndef QT_NO_SESSIONMANAGER
    // A desktop that restores the last session would start the player again at
    // the next log-in, without "--hidden" and whatever "Start with System"
    // says: the window would pop up at every log-in, or the player start when
    // the listener turned that off. Starting at log-in is that setting's job.
    // Asked from the start: a launch that stops at an error box still answers.
    connect(qApp, &QGuiApplication::saveStateRequest, this,
        [](QSessionManager &session) { session.setRestartHint(QSessionManager::RestartNever); });
#endif
}

Application::~Application()
{
    // Pages go before the web profile that the QApplication still owns.
    delete m_windows;
}

int Application::run()
{
    // Before any window or tray: a later launch hands over and ends here.
    const Result<SingleInstance::Role> role = m_instance->claim(m_arguments, QDir::currentPath());
    if (!role.ok())
        fatal(QStringLiteral("error while running Ilvo FM: %1").arg(role.error()));
    if (role.value() == SingleInstance::Role::HandedOver)
        return 0;
    // Logout, shutdown or a terminal's Ctrl+C end the run the way Quit does, so
    // the web engine writes out the settings the page changed last.
    connect(new QuitSignals(this), &QuitSignals::quitRequested, this, &Application::quit);
    // Only the instance that stays pays for the look at the graphics stack.
    chooseSceneGraphBackend();

    QTimer::singleShot(0, this, &Application::handleLoopReady);
    return QApplication::exec();
}

std::unique_ptr<QLockFile> Application::stopServingLaterLaunches()
{
    return m_instance->stopServing();
}

void Application::handleLoopReady()
{
    const Result<void> created = m_windows->create(mainWindowSettings(!startsHidden(m_arguments)));
    if (!created.ok())
        fatal(QStringLiteral("error while running Ilvo FM: %1").arg(created.error()));
    setUp();
    iconWindowsAfterFirstLoad();
}

void Application::iconWindowsAfterFirstLoad()
{
    // Decoding the station picture, making the icon's sizes and, on X11,
    // sending every size to the window manager as raw pixels when a window is
    // shown took some 30 ms of this thread at start-up, ahead of the page's
    // first requests. Nothing shows the icon that early, so the windows get it
    // a second after the main page has loaded, once its first frame is drawn.
    const auto apply = [] { QApplication::setWindowIcon(windowIcon(stationImage())); };
    WebWindow *main = m_windows->window(QStringLiteral("main"));
    if (!main || !main->page()) {
        apply();
        return;
    }
    connect(
        main->page(), &QWebEnginePage::loadFinished, this,
        [this, apply] { QTimer::singleShot(kWindowIconDelayMs, this, apply); },
        Qt::SingleShotConnection);
}

// ---- the set-up step ------------------------------------------------------

void Application::setUp()
{
    if (const Result<void> store = loadStore(); !store.ok())
        fatal(store.error());
    if (const Result<void> tray = buildTray(); !tray.ok())
        fatal(QStringLiteral("Failed to setup app: ") + tray.error());
    // A missing main window is a failed look-up and nothing more.
    (void)attachMainCloseHandler(*m_windows);
}

Result<void> Application::loadStore()
{
    // First in the set-up step; its failure text is printed as it is
    // ("failed to resolve app data dir: ...").
    return m_bridge->loadStore();
}

Result<void> Application::buildTray()
{
    // "Mini Player" returns at once: the opening runs from the event loop, as the
    // create_mini_player task does, and its outcome is dropped.
    const auto openMini = [this] {
        QTimer::singleShot(
            0, this, [this] { (void)openMiniPlayer(*m_windows, m_bridge->events()); });
    };
    auto *tray
        = new TrayController({ [this] { showMainWindow(); }, openMini, &Application::quit }, this);
    if (Result<void> prepared = tray->prepare(trayPicture()); !prepared.ok())
        return prepared;
    // The icon is made once a tray is there: at log-in the desktop's panel
    // often comes after the player. Until then, closing the main window
    // minimises it.
    whenTrayHostPresent(tray, [tray] { tray->showIcon(); });
    return {};
}

// ---- lifecycle ------------------------------------------------------------

void Application::showMainWindow()
{
    ilvo::showMainWindow(*m_windows);
}

void Application::quit()
{
    QCoreApplication::exit(0);
}

void Application::fatal(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    // Started from the desktop's menu or at log-in, the player has no
    // terminal: standard error goes to a log nobody reads (or nowhere, on
    // Windows), and the player would just not appear, without a word.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, identity().productName, message);
    std::_Exit(1);
}

} // namespace ilvo

#pragma once

#include "common/result.h"
#include "tray/trayclicks.h"
#include "tray/traypicture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>

class QMenu;

namespace ilvo {

// What the tray's menu and icon can ask of the application.
struct TrayActions
{
    std::function<void()> showMainWindow;
    // Starts opening the mini player in the background; the outcome is dropped.
    std::function<void()> openMiniPlayer;
    std::function<void()> quit;
};

// The notification-area icon with its menu "Show Ilvo FM" / "Mini Player" /
// "Quit". Built once by the set-up step and kept until the process ends.
class TrayController : public QObject
{
    Q_OBJECT

public:
    explicit TrayController(TrayActions actions, QObject *parent = nullptr);
    ~TrayController() override;

    // Creates the menu and the icon's picture from the station icon (scaled
    // to 32 × 32). Fails when the image is unusable.
    Result<void> prepare(const QImage &stationIcon);
    // Makes the icon and shows it, once a tray is there (see the source);
    // does nothing before a successful prepare() or a second time.
    void showIcon();

    QSystemTrayIcon *icon() const { return m_icon.get(); }
    QMenu *menu() const { return m_menu.get(); }

    // Menu handler: the id of the chosen item; ids other than "show", "mini"
    // and "quit" are ignored.
    void handleMenuId(const QString &id);
    // Icon handler: a double click with any button shows the main window.
    void handleClick(const TrayClick &click);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleActivation(QSystemTrayIcon::ActivationReason reason);
    void handleMapped(const TrayClick &click);
    void popUpMenu();

    TrayActions m_actions;
    QImage m_picture;
    // Declared before the icon, which refers to it, so it goes after the icon.
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    TrayClickMapper m_clicks;
    QElapsedTimer m_clock;
    QTimer m_pendingMenu;
    // Where the left click that m_pendingMenu waits on was.
    QPoint m_pendingMenuAt;
    // When the last double click was (see handleMapped).
    qint64 m_lastDoubleClickAt = -1000000;
    // Where and when the last right press on the icon was (see eventFilter).
    struct
    {
        QPoint at;
        qint64 time = -1000000;
    } m_rightPress;
};

} // namespace ilvo

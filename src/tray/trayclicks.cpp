/*
 * Turns tray activations into a button and a double-click flag. One mapper remembers the last
 * button and its time, so clicks must be fed to it in the order they happened.
 */
#include "tray/trayclicks.h"

namespace ilvo {

namespace {
Qt::MouseButton buttonOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        return Qt::LeftButton;
    case QSystemTrayIcon::Context:
        return Qt::RightButton;
    case QSystemTrayIcon::MiddleClick:
        return Qt::MiddleButton;
    case QSystemTrayIcon::Unknown:
        break;
    }
    // Unknown reasons give NoButton, and map then returns an empty click without touching the
    // stored state.
    return Qt::NoButton;
}
} // namespace

TrayClick TrayClickMapper::map(QSystemTrayIcon::ActivationReason reason, qint64 nowMs)
{
    return map(buttonOf(reason), reason == QSystemTrayIcon::DoubleClick, nowMs);
}

TrayClick TrayClickMapper::map(Qt::MouseButton button, bool reportedDouble, qint64 nowMs)
{
    if (button == Qt::NoButton)
        return {};

    bool doubleClick = reportedDouble;
    // With a 400 ms interval, left clicks at 1000 and 1300 give a single click and then a double
    // click; a click at 1500 would be single again.
    if (!doubleClick && button == m_lastButton && nowMs - m_lastAtMs <= m_interval)
        doubleClick = true;

    // A double click ends the sequence: a third click starts a new one.
    m_lastButton = doubleClick ? Qt::NoButton : button;
    m_lastAtMs = nowMs;
    return { button, doubleClick };
}

} // namespace ilvo

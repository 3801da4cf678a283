#pragma once

#include <QSystemTrayIcon>
#include <QtGlobal>

namespace ilvo {

// One mouse click on the tray icon as the icon handler sees it.
struct TrayClick
{
    Qt::MouseButton button = Qt::NoButton;
    bool doubleClick = false;

    friend bool operator==(const TrayClick &, const TrayClick &) = default;
};

// Turns Qt's activation reasons into clicks with a button. Qt reports tray
// input differently per platform: XEmbed trays and Windows report a left
// double click as DoubleClick (after a Trigger for the first press) but other
// buttons only as single clicks; StatusNotifierItem hosts never report a
// double click at all. A second single click of the same button within the
// double-click interval therefore counts as a double click too.
class TrayClickMapper
{
public:
    explicit TrayClickMapper(int doubleClickIntervalMs)
        : m_interval(doubleClickIntervalMs)
    {
    }

    // A click as reported: the button, and whether the platform already called
    // it a double click.
    TrayClick map(Qt::MouseButton button, bool reportedDouble, qint64 nowMs);
    // The same for Qt's activation reasons; NoButton for Unknown.
    TrayClick map(QSystemTrayIcon::ActivationReason reason, qint64 nowMs);

private:
    int m_interval;
    Qt::MouseButton m_lastButton = Qt::NoButton;
    qint64 m_lastAtMs = 0;
};

} // namespace ilvo

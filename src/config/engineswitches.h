#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace ilvo {

// The web engine's switches as the player needs them, added to what the
// environment already passes in QTWEBENGINE_CHROMIUM_FLAGS (kept as it is).
//
// A hidden page that plays nothing is otherwise woken at most once a minute
// after five minutes hidden, so the now-playing poll behind the mini player
// (the main window in the tray, the stream stopped) would fall from every
// 15 s to every 60 s. The player's hidden page wakes rarely anyway; the engine
// still aligns its timers to whole seconds.
//
// The engine also holds changes to a page's local storage (where the views
// keep volume, theme and visualizer style) in memory for at least 5 s, and
// after a few changes for minutes, before writing them. An orderly quit writes
// them; a player ended without one (its display gone, a crash, a kill) would
// lose them. Written within a second, only the last second's changes are at risk.
QByteArray withEngineSwitches(const QByteArray &flags);

// Starts the web engine (by creating the first profile, in make()) with
// withEngineSwitches() in the environment, then puts the variable back as it
// was, so that programs started from the player (a browser opening a link)
// do not inherit the player's switches.
template <typename Make> auto startEngineWithSwitches(Make make)
{
    constexpr char variable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
    const bool wasSet = qEnvironmentVariableIsSet(variable);
    const QByteArray previous = qgetenv(variable);
    qputenv(variable, withEngineSwitches(previous));
    auto made = make();
    if (wasSet)
        qputenv(variable, previous);
    else
        qunsetenv(variable);
    return made;
}

} // namespace ilvo

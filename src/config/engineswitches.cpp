#include "config/engineswitches.h"

#include <QtGlobal>

namespace ilvo {

namespace {

constexpr char kDisableFeatures[] = "--disable-features=";
constexpr char kTimerThrottling[] = "IntensiveWakeUpThrottling";
constexpr char kPromptStorageWrites[] = "--enable-aggressive-domstorage-flushing";

QByteArray appendSwitch(const QByteArray &flags, const QByteArray &flag)
{
    QByteArray added = flags.trimmed();
    if (!added.isEmpty())
        added += ' ';
    return added + flag;
}

QByteArray withTimerThrottlingOff(const QByteArray &flags)
{
    if (flags.contains(kTimerThrottling))
        return flags;
    // The engine reads only the last "--disable-features" it is given, so the
    // feature joins a list that is already there instead of adding a second one.
    if (flags.contains(kDisableFeatures)) {
        QByteArray merged = flags;
        const qsizetype at
            = merged.lastIndexOf(kDisableFeatures) + qsizetype(sizeof kDisableFeatures) - 1;
        merged.insert(at, QByteArray(kTimerThrottling) + ',');
        return merged;
    }
    return appendSwitch(flags, QByteArray(kDisableFeatures) + kTimerThrottling);
}

} // namespace

QByteArray withEngineSwitches(const QByteArray &flags)
{
    QByteArray switches = withTimerThrottlingOff(flags);
    if (switches.contains(kPromptStorageWrites))
        return switches;
    return appendSwitch(switches, kPromptStorageWrites);
}

} // namespace ilvo

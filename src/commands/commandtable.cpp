/*
 * Maps the command names that pages send to member-function bodies. A static table gives each
 * name, the string keys it needs and whether it runs at once or as a task. call() finds the entry,
 * decodes the arguments through decodeArguments, then runs the body directly or queues it on the
 * event loop. Bodies work on the key-value store, the event bus, the mini-player operations and a
 * replaceable fetcher, and answer through the reply they are handed.
 */
#include "commands/commandtable.h"

#include "commands/arguments.h"
#include "commands/miniplayeroperations.h"
#include "services/eventbus.h"
#include "services/eventrelay.h"
#include "services/keyvaluestore.h"
#include "services/platform.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace ilvo {

namespace {

// The JSON null shared by every reply that carries no value.
const QJsonValue null(QJsonValue::Null);

// Success becomes JSON null and a failure keeps its error text, which is how void operations
// answer the page.
Result<QJsonValue> fromVoid(const Result<void> &result)
{
    return result.ok() ? Result<QJsonValue>(null) : Result<QJsonValue>::failure(result.error());
}

} // namespace

// The default fetcher forwards to fetchJson; setFetcher can replace it.
CommandTable::CommandTable(
    KeyValueStore &store, EventBus &events, MiniPlayerOperations &miniPlayer, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_events(events)
    , m_miniPlayer(miniPlayer)
    , m_fetch([](const QString &url, FetchDone done) { fetchJson(url, std::move(done)); })
{
}

const std::vector<CommandTable::Command> &CommandTable::table()
{
    // Built once, on first use. Each key list fixes the positions the bodies read; for store_set,
    // arguments[0] is the key and arguments[1] the value.
    static const std::vector<Command> commands {
        { "get_platform", {}, Runs::AtOnce, &CommandTable::getPlatform },
        { "store_get", { "key" }, Runs::AtOnce, &CommandTable::storeGet },
        { "store_set", { "key", "value" }, Runs::AtOnce, &CommandTable::storeSet },
        { "store_remove", { "key" }, Runs::AtOnce, &CommandTable::storeRemove },
        { "fetch_json", { "url" }, Runs::Task, &CommandTable::fetch },
        { "relay_radio_state", { "json" }, Runs::AtOnce, &CommandTable::relayRadioState },
        { "relay_freq_data", { "json" }, Runs::AtOnce, &CommandTable::relayFreqData },
        { "relay_radio_command", { "cmd" }, Runs::AtOnce, &CommandTable::relayRadioCommand },
        { "request_radio_state", {}, Runs::AtOnce, &CommandTable::requestRadioState },
        { "create_mini_player", {}, Runs::Task, &CommandTable::createMiniPlayer },
        { "close_mini_player", {}, Runs::Task, &CommandTable::closeMiniPlayer },
    };
    return commands;
}

const QStringList &CommandTable::commandNames()
{
    // The names are listed in the same order as the table and built only once.
    static const QStringList names = [] {
        QStringList list;
        for (const Command &command : table())
            list << QLatin1String(command.name);
        return list;
    }();
    return names;
}

void CommandTable::call(const QString &name, const QJsonValue &arguments, CommandReply reply)
{
    // A linear scan in which the first entry whose name matches is the one used.
    for (const Command &command : table()) {
        if (name != QLatin1String(command.name))
            continue;
        // No arguments at all read as the empty object.
        const QJsonValue given
            = arguments.isUndefined() || arguments.isNull() ? QJsonValue(QJsonObject()) : arguments;
        // Decoding happens before the split into at-once and task commands, so a task with bad
        // arguments is still refused before call() returns.
        Result<QStringList> decoded = decodeArguments(name, command.keys, given);
        if (!decoded.ok()) {
            reply(Result<QJsonValue>::failure(decoded.error()));
            return;
        }
        if (command.runs == Runs::AtOnce) {
            (this->*command.body)(decoded.value(), reply);
            return;
        }
        // Tasks start from the event loop, after the caller has gone on, and
        // answer whenever they finish.
        QTimer::singleShot(
            0, this, [this, body = command.body, args = decoded.value(), reply]() mutable {
                (this->*body)(args, reply);
            });
        return;
    }
    // Reached only when no entry's name matches.
    reply(Result<QJsonValue>::failure(QStringLiteral("Command %1 not found").arg(name)));
}

// ---- bodies ---------------------------------------------------------------

void CommandTable::getPlatform(const QStringList &, CommandReply &reply)
{
    reply(QJsonValue(pagePlatformName()));
}

void CommandTable::storeGet(const QStringList &arguments, CommandReply &reply)
{
    // A missing key answers JSON null; a present key answers its string.
    const std::optional<QString> value = m_store.get(arguments[0]);
    reply(value ? QJsonValue(*value) : null);
}

void CommandTable::storeSet(const QStringList &arguments, CommandReply &reply)
{
    // Both store writes answer true once the store call returns.
    m_store.set(arguments[0], arguments[1]);
    reply(QJsonValue(true));
}

void CommandTable::storeRemove(const QStringList &arguments, CommandReply &reply)
{
    m_store.remove(arguments[0]);
    reply(QJsonValue(true));
}

void CommandTable::fetch(const QStringList &arguments, CommandReply &reply)
{
    // The reply is copied into the completion, since the reference passed in dies when the task
    // lambda returns, while the fetch may finish later.
    m_fetch(arguments[0], [reply](Result<QJsonValue> result) { reply(std::move(result)); });
}

void CommandTable::relayRadioState(const QStringList &arguments, CommandReply &reply)
{
    // The three relay commands differ only in the event name. Each answers null right after
    // emitting, without waiting for any listener.
    m_events.emitEvent(QStringLiteral("radio-state"), jsonStringPayload(arguments[0]));
    reply(null);
}

void CommandTable::relayFreqData(const QStringList &arguments, CommandReply &reply)
{
    m_events.emitEvent(QStringLiteral("radio-freq-data"), jsonStringPayload(arguments[0]));
    reply(null);
}

void CommandTable::relayRadioCommand(const QStringList &arguments, CommandReply &reply)
{
    m_events.emitEvent(QStringLiteral("radio-execute"), jsonStringPayload(arguments[0]));
    reply(null);
}

void CommandTable::requestRadioState(const QStringList &, CommandReply &reply)
{
    // This event carries the literal JSON null as its payload.
    m_events.emitEvent(QStringLiteral("radio-request-state"), QByteArrayLiteral("null"));
    reply(null);
}

void CommandTable::createMiniPlayer(const QStringList &, CommandReply &reply)
{
    // A failure from the mini-player operations reaches the page with its own text.
    reply(fromVoid(m_miniPlayer.open()));
}

void CommandTable::closeMiniPlayer(const QStringList &, CommandReply &reply)
{
    reply(fromVoid(m_miniPlayer.close()));
}

} // namespace ilvo

// Argument decoding on arbitrary call payloads: the first byte picks a
// command's key list, the rest is the arguments as the page would send them.
// Decoding never crashes, and a success always yields one text per key, each
// the member the object holds.
#include "commands/arguments.h"
#include "services/jsonfetch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QList<QStringList> keyLists { {}, { "key" }, { "key", "value" }, { "url" },
        { "json" }, { "cmd" } };
    const QStringList &keys = keyLists[data[0] % keyLists.size()];
    const QByteArray payload(
        reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

    // The same body parser that reads fetched documents reads the payload.
    const ilvo::Result<QJsonValue> arguments = ilvo::parseJsonBody(payload);
    const QJsonValue given
        = arguments.ok() ? arguments.value() : QJsonValue(QString::fromUtf8(payload));
    const ilvo::Result<QStringList> decoded
        = ilvo::decodeArguments(QStringLiteral("fuzzed"), keys, given);
    if (!decoded.ok()) {
        if (decoded.error().isEmpty())
            std::abort();
        return 0;
    }
    if (decoded.value().size() != keys.size())
        std::abort();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (given.toObject().value(keys[i]).toString() != decoded.value()[i])
            std::abort();
    }
    return 0;
}

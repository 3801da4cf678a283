/*
 * Turns a command's JSON arguments into a list of strings, one per key and in the order the
 * command lists its keys, and stops at the first member that is missing or not a string.
 * jsonTypeName gives the type word that the refusal texts use.
 */
#include "commands/arguments.h"

#include <QJsonObject>

namespace ilvo {

QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("boolean");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("object");
    // Undefined breaks out of the switch so that it shares the final return below.
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

Result<QStringList> decodeArguments(
    const QString &command, const QStringList &keys, const QJsonValue &arguments)
{
    // The caller has already turned absent arguments into an empty object, so this refuses only
    // real non-objects; an array, for example, gives "expected an object, found array".
    if (!arguments.isObject()) {
        return Result<QStringList>::failure(
            QStringLiteral("invalid args for command %1: expected an object, found %2")
                .arg(command, jsonTypeName(arguments)));
    }
    const QJsonObject object = arguments.toObject();
    QStringList values;
    values.reserve(keys.size());
    for (const QString &key : keys) {
        // constFind tells a missing key from one that is present: a key given as null is reported
        // as "invalid type: null", not as missing.
        const auto member = object.constFind(key);
        if (member == object.constEnd()) {
            return Result<QStringList>::failure(
                QStringLiteral("command %1 missing required key %2").arg(command, key));
        }
        if (!member->isString()) {
            return Result<QStringList>::failure(QStringLiteral(
                "invalid args `%1` for command `%2`: invalid type: %3, expected a string")
                                                    .arg(key, command, jsonTypeName(*member)));
        }
        // The values keep the order of the keys, so bodies read them by position; for example,
        // values[0] is keys[0].
        values.append(member->toString());
    }
    return values;
}

} // namespace ilvo

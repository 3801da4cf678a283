#pragma once

#include "common/result.h"

#include <QJsonValue>
#include <QStringList>

namespace ilvo {

// Reads a command's arguments in the given key order. Each must be present in
// the arguments object and be a JSON string; the first that is not stops the
// decoding with a text naming the key, the command and the reason. Members
// the command does not name are ignored.
Result<QStringList> decodeArguments(
    const QString &command, const QStringList &keys, const QJsonValue &arguments);

// The name of a JSON value's type, as the refusal texts say it.
QString jsonTypeName(const QJsonValue &value);

} // namespace ilvo

#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

namespace ilvo {

// The store's entries. Ordered, so the file comes out the same for the same
// content, which keeps tests and diffs of the file simple.
using StoreEntries = std::map<QString, QString>;

// The file layout: "{}" when empty, otherwise one entry per line indented by
// two blanks, ": " between key and value, no line break after the closing
// brace. Strings use the standard JSON escapes only; everything else,
// non-ASCII and "/" included, is written as it is.
QByteArray encodeStoreFile(const StoreEntries &entries);

// Reads a file written by encodeStoreFile (or by hand): one JSON object of
// string values in strict UTF-8, only whitespace after it, the last of
// repeated keys wins. Anything else, a byte-order mark included, gives
// nullopt.
std::optional<StoreEntries> decodeStoreFile(const QByteArray &bytes);

// Appends text as a JSON string literal with the escapes above. A lone
// surrogate (possible in a page's string) is written as a \u escape so the file
// stays valid UTF-8 and reads back as the same text.
void appendJsonString(QByteArray &out, const QString &text);

// Strict UTF-8 check: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(const QByteArray &bytes);

} // namespace ilvo

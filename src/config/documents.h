#pragma once

#include <QByteArray>
#include <QStringView>
#include <cstddef>
#include <span>

namespace ilvo {

// One UI document packed into the executable at build time, brotli-compressed.
struct EmbeddedDocument
{
    const char *path; // "/index.html", "/assets/icon.png", ...
    const char *contentType;
    const unsigned char *data;
    std::size_t compressedSize;
    std::size_t size; // decompressed
};

// The whole table, sorted by path. Defined by the generated source of the
// ilvo_documents library.
std::span<const EmbeddedDocument> embeddedDocuments();

// Exact look-up of a table path ("/index.html"); nullptr when absent.
const EmbeddedDocument *findDocument(QStringView path);

// The decompressed bytes; empty when the stored data is damaged or its size
// differs from the recorded one.
QByteArray decodeDocument(const EmbeddedDocument &document);

} // namespace ilvo

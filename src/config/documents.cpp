#include "config/documents.h"

#include <QString>
#include <algorithm>
#include <brotli/decode.h>

namespace ilvo {

const EmbeddedDocument *findDocument(QStringView path)
{
    const auto table = embeddedDocuments();
    // The packer writes the table sorted by path (byte order of UTF-8, which
    // for the ASCII paths it accepts is the order of QLatin1StringView).
    const auto it = std::lower_bound(
        table.begin(), table.end(), path, [](const EmbeddedDocument &doc, QStringView p) {
            return QLatin1StringView(doc.path).compare(p) < 0;
        });
    if (it == table.end() || QLatin1StringView(it->path) != path)
        return nullptr;
    return &*it;
}

QByteArray decodeDocument(const EmbeddedDocument &document)
{
    if (document.size == 0)
        return {};
    QByteArray out(qsizetype(document.size), Qt::Uninitialized);
    std::size_t decodedSize = document.size;
    const auto result = BrotliDecoderDecompress(document.compressedSize, document.data,
        &decodedSize, reinterpret_cast<std::uint8_t *>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != document.size)
        return {};
    return out;
}

} // namespace ilvo

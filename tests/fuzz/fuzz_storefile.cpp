// The store loader on arbitrary file content: it never crashes, and whatever
// it accepts is written back in a form that reads back to the same entries.
#include "services/storefile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<ilvo::StoreEntries> entries = ilvo::decodeStoreFile(bytes);
    if (!entries)
        return 0;
    const QByteArray written = ilvo::encodeStoreFile(*entries);
    if (!ilvo::isValidUtf8(written))
        std::abort();
    const std::optional<ilvo::StoreEntries> again = ilvo::decodeStoreFile(written);
    if (!again || *again != *entries || ilvo::encodeStoreFile(*again) != written)
        std::abort();
    return 0;
}

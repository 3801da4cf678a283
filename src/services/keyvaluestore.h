#pragma once

#include "common/result.h"
#include "services/storefile.h"

#include <QMutex>
#include <QString>
#include <functional>
#include <optional>

namespace ilvo {

// The host's persistent map of texts for the page, kept in memory and written
// back in full to "ilvo-storage.json" in the data folder after every change.
// One lock guards the map and the file write, so each write on disk is one
// complete state of the map.
class KeyValueStore
{
public:
    static constexpr char fileName[] = "ilvo-storage.json";

    // Gives the data folder, or a failure text when it cannot be determined.
    using FolderResolver = std::function<Result<QString>()>;

    // The per-user application-data folder for this application.
    static Result<QString> defaultFolder();

    explicit KeyValueStore(FolderResolver resolveFolder = &KeyValueStore::defaultFolder);

    // Reads the file once. Fails only when the data folder cannot be
    // determined ("failed to resolve app data dir: <reason>"); every problem
    // with the file itself gives an empty store and leaves the file alone
    // until the first write, which first moves it aside (see unreadableSuffix).
    Result<void> load();

    // A file that could not be read is kept under its name plus this and the
    // time of the move, never overwritten: what it held may still be saved.
    static constexpr char unreadableSuffix[] = ".unreadable-";

    std::optional<QString> get(const QString &key) const;
    // Both always succeed: a failed write is dropped and memory keeps the
    // change, so the next successful write carries it.
    void set(const QString &key, const QString &value);
    void remove(const QString &key);

    StoreEntries entries() const;

private:
    std::optional<QString> resolvePath() const;
    void writeLocked() const;

    FolderResolver m_resolveFolder;
    mutable QMutex m_mutex;
    StoreEntries m_entries;
    // Set by a load that found a file it could not read; cleared once that
    // file is out of the way.
    mutable bool m_moveAsideFirst = false;
};

} // namespace ilvo

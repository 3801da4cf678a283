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
    // with the file itself gives an empty store and leaves the file alone.
    Result<void> load();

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
};

} // namespace ilvo

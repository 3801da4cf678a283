#include "services/keyvaluestore.h"

#include "config/identity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

namespace ilvo {

Result<QString> KeyValueStore::defaultFolder()
{
    const QString folder = appDataDirectory();
    if (folder.isEmpty())
        return Result<QString>::failure(QStringLiteral(
            "failed to resolve app data dir: the system names no per-user data folder"));
    return folder;
}

KeyValueStore::KeyValueStore(FolderResolver resolveFolder)
    : m_resolveFolder(std::move(resolveFolder))
{
}

std::optional<QString> KeyValueStore::resolvePath() const
{
    Result<QString> folder = m_resolveFolder();
    if (!folder.ok())
        return std::nullopt;
    // A failure to create the folder shows up as a failed write.
    QDir().mkpath(folder.value());
    return folder.value() + u'/' + QLatin1String(fileName);
}

Result<void> KeyValueStore::load()
{
    Result<QString> folder = m_resolveFolder();
    if (!folder.ok()) {
        const QString &error = folder.error();
        return Result<void>::failure(error.startsWith(u"failed to resolve app data dir")
                ? error
                : QStringLiteral("failed to resolve app data dir: ") + error);
    }
    const std::optional<QString> path = resolvePath();
    StoreEntries loaded;
    bool unreadable = false;
    if (path && QFileInfo::exists(*path)) {
        QFile file(*path);
        const bool opened = file.open(QIODevice::ReadOnly);
        const QByteArray bytes = opened ? file.readAll() : QByteArray();
        if (std::optional<StoreEntries> decoded = decodeStoreFile(bytes))
            loaded = std::move(*decoded);
        else
            unreadable
                = !opened || !bytes.trimmed().isEmpty(); // an empty file holds nothing to keep
    }
    QMutexLocker lock(&m_mutex);
    m_entries = std::move(loaded);
    m_moveAsideFirst = unreadable;
    return {};
}

std::optional<QString> KeyValueStore::get(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

void KeyValueStore::set(const QString &key, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    m_entries.insert_or_assign(key, value);
    writeLocked();
}

void KeyValueStore::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_entries.erase(key);
    writeLocked();
}

StoreEntries KeyValueStore::entries() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

void KeyValueStore::writeLocked() const
{
    const std::optional<QString> path = resolvePath();
    if (!path)
        return;
    if (m_moveAsideFirst) {
        const QString aside = *path + QLatin1String(unreadableSuffix)
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        // A file that cannot be moved is not overwritten either: the write
        // counts as failed, and memory keeps the change.
        if (QFileInfo::exists(*path) && !QFile::rename(*path, aside))
            return;
        m_moveAsideFirst = false;
    }
    // Written beside the target and renamed over it, so a crash or a full disk
    // leaves the previous file or the new one, never a cut-off mix.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray bytes = encodeStoreFile(m_entries);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace ilvo

/*
 * Turns the names of a directory stream into entries holding an item, a sort key and a type
 * guessed from the name. A listing calls open() once, then read() until atEnd(); the stream, the
 * end flag and the collator live on between batches. readOne() needs no reader object: it opens
 * the folder itself and goes through the same makeEntry().
 */
#include "folderreader.h"
#include "naturalorder.h"

#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>
#include <QtCore/QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderReader::FolderReader(const QString &folder, bool showHidden)
    : m_folder(folder)
    , m_showHidden(showHidden)
    , m_collator(naturalOrderCollator())
{
}

FolderReader::~FolderReader()
{
    if (m_dir)
        ::closedir(m_dir);
}

bool FolderReader::open()
{
    m_dir = ::opendir(QFile::encodeName(m_folder).constData());
    // A failed open counts as the end, so a loop on atEnd() stops at once.
    m_atEnd = !m_dir;
    return m_dir != nullptr;
}

bool FolderReader::atEnd() const
{
    return m_atEnd;
}

// Skipped names do not count towards max. In a folder of exactly max entries the first call leaves
// atEnd() false, and the next one returns an empty list and sets it.
QList<FolderEntry> FolderReader::read(int max)
{
    QList<FolderEntry> entries;
    if (!m_dir)
        return entries;
    const int fd = ::dirfd(m_dir);
    const QString prefix = m_folder.endsWith(QLatin1Char('/')) ? m_folder : m_folder + QLatin1Char('/');
    QMimeDatabase db;
    entries.reserve(max);
    while (entries.size() < max) {
        const dirent *found = ::readdir(m_dir);
        if (!found) {
            m_atEnd = true;
            ::closedir(m_dir);
            // Keeps the destructor from closing the stream a second time.
            m_dir = nullptr;
            break;
        }
        if (std::optional<FolderEntry> entry = makeEntry(fd, found->d_name, prefix, m_showHidden, db, m_collator))
            entries.append(std::move(*entry));
    }
    return entries;
}

std::optional<FolderEntry> FolderReader::makeEntry(int fd, const char *raw, const QString &prefix, bool showHidden,
                                                   QMimeDatabase &db, const QCollator &collator)
{
    if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
        return std::nullopt;
    if (raw[0] == '.' && !showHidden)
        return std::nullopt;
    // Both calls resolve raw against fd. A name that neither can stat, such as one deleted since
    // it was read, gives no entry.
    struct stat st;
    // A link shows what it points to; a dangling one describes itself.
    if (::fstatat(fd, raw, &st, 0) != 0 && ::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    const QString name = QFile::decodeName(raw);
    QString mimeType;
    // Ends up false just for a non-empty regular file whose extension the database does not know.
    bool typeFromName = true;
    if (S_ISDIR(st.st_mode)) {
        mimeType = QStringLiteral("inode/directory");
    } else {
        const QMimeType byName = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        mimeType = byName.name();
        // Only the content can tell; looked at when someone asks.
        typeFromName = !byName.isDefault() || !S_ISREG(st.st_mode) || st.st_size == 0;
    }
    FileItem item(QUrl::fromLocalFile(prefix + name), mimeType, st.st_mode);
    item.setSize(qint64(st.st_size));
    // Kept in UTC: the local time zone is looked up only for the rows shown.
    item.setModificationTime(QDateTime::fromMSecsSinceEpoch(
        qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC));
    return FolderEntry{item, collator.sortKey(name), typeFromName};
}

std::optional<FolderEntry> FolderReader::readOne(const QString &folder, const QString &name, bool showHidden)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QMimeDatabase db;
    std::optional<FolderEntry> entry =
        makeEntry(fd, QFile::encodeName(name).constData(), prefix, showHidden, db, naturalOrderCollator());
    ::close(fd);
    return entry;
}

/*
 * Keeps a list of used documents in an XBEL file that other programs write too. New uses gather in
 * a queue and are written in one go by a call posted to the event loop, or sooner when the list is
 * read or cleared or the object is destroyed. Both flush() and clear() end in update(), which
 * merges the queue into a fresh read of the file and leaves a file it cannot read or parse as it
 * is. Reading sorts, filters and cuts the list in memory only.
 */
#include "recentdocuments.h"
#include "shellwindow_p.h"

#include <LintraHost/filereader.h>
#include <LintraHost/safesavefile.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

RecentDocuments::RecentDocuments(const QString &application, QObject *parent)
    : RecentDocuments(application, defaultPath(), parent)
{
}

RecentDocuments::RecentDocuments(const QString &application, const QString &path, QObject *parent)
    : QObject(parent)
    , m_application(application)
    , m_path(path)
{
}

RecentDocuments::~RecentDocuments()
{
    if (!m_queued.isEmpty())
        flush();
}

QString RecentDocuments::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1String("/recently-used.xbel");
}

QString RecentDocuments::path() const
{
    return m_path;
}

QList<XbelBookmark> RecentDocuments::documents(int max)
{
    // Uses still in the queue go to the file first, so that the list read back includes them.
    flush();
    FileReader file(m_path);
    if (!file.read())
        return {};
    XbelDocument document;
    if (!document.parse(file.data())) {
        qCWarning(SHELL_LOG).noquote() << "Cannot read the recent documents in" << m_path << ":"
                                       << document.errorString();
        return {};
    }
    QList<XbelBookmark> all = document.bookmarks();
    std::stable_sort(all.begin(), all.end(),
                     [](const XbelBookmark &a, const XbelBookmark &b) { return a.lastUsed > b.lastUsed; });
    QList<XbelBookmark> shown;
    QList<QUrl> seen;
    for (XbelBookmark &bookmark : all) {
        if (shown.size() >= max)
            break;
        // Compared without the password, so two entries that differ only in it become one; as the
        // list is sorted, the one used later stays. Entries skipped here or below do not count
        // towards max.
        QUrl url = bookmark.url.adjusted(QUrl::RemovePassword);
        if (!url.isValid() || url.isEmpty() || seen.contains(url))
            continue;
        if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
            continue;
        seen.append(url);
        bookmark.url = url;
        shown.append(bookmark);
    }
    return shown;
}

void RecentDocuments::add(const QUrl &url, const QString &mimeType)
{
    // A password has no place in a file that every program reads.
    const QUrl shared = url.adjusted(QUrl::RemovePassword);
    if (!shared.isValid() || shared.isEmpty())
        return;
    m_queued.append({shared, mimeType, QDateTime::currentDateTimeUtc()});
    // Three calls in one turn of the event loop queue three uses, each with its own time, but post
    // a single flush.
    if (m_flushPending)
        return;
    m_flushPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A flush in between, from documents() for one, has already cleared the flag and done
            // the work.
            if (m_flushPending)
                flush();
        },
        Qt::QueuedConnection);
}

bool RecentDocuments::clear()
{
    return update(true);
}

bool RecentDocuments::flush()
{
    m_flushPending = false;
    if (m_queued.isEmpty())
        return true;
    return update(false);
}

bool RecentDocuments::update(bool clear)
{
    // What other programs wrote since the last look is read just before
    // writing, and kept.
    XbelDocument document;
    // A read that stops part-way is an error, not a shorter list.
    FileReader file(m_path);
    if (file.read()) {
        if (!document.parse(file.data())) {
            // Written over, it would lose the other programs' documents.
            qCWarning(SHELL_LOG).noquote() << "Cannot read the recent documents in" << m_path << ":"
                                           << document.errorString() << "- leaving the file as it is";
            // Dropped, so the next flush does not try the same uses again.
            m_queued.clear();
            return false;
        }
    } else if (file.error() != ENOENT) {
        qCWarning(SHELL_LOG).noquote() << "Cannot read the recent documents in" << m_path << ":" << file.errorString();
        m_queued.clear();
        return false;
    } else if (clear && m_queued.isEmpty()) {
        // No file and no uses: there is nothing to remove, and no file is made for it.
        return true;
    }

    const QString exec = QLatin1Char('\'') + m_application + QLatin1String(" %u'");
    for (const Use &use : std::as_const(m_queued))
        document.addUse(use.url, use.mimeType, m_application, exec, use.time);
    m_queued.clear();
    // Comes after the queued uses were added, so a clear covers those too.
    if (clear)
        document.removeApplication(m_application);

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Which documents the user had open is the user's business alone; a
    // replaced file keeps the mode of the one it replaces.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // With O_EXCL the open fails when the file exists, which is fine here; other failures are left
    // for writeFile to report.
    if (fd >= 0)
        ::close(fd);
    QString error;
    if (!SafeSaveFile::writeFile(m_path, document.toByteArray(), &error)) {
        qCWarning(SHELL_LOG).noquote() << "Cannot write the recent documents to" << m_path << ":" << error;
        return false;
    }
    return true;
}

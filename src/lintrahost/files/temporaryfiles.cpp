#include "temporaryfiles_p.h"

#include "hostlog_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QSet>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TemporaryFiles {

namespace {

QMutex mutex;
QSet<QByteArray> *tracked = nullptr;
bool removalScheduled = false;
// This process's journal, locked for as long as it runs: appended lines
// "+PATH" and "-PATH", percent-encoded.
int journalFd = -1;
QByteArray journalPath;
bool journalFailed = false;

const char journalPrefix[] = "files-";

QByteArray journalFolder()
{
    QByteArray state = qgetenv("XDG_STATE_HOME");
    if (!state.startsWith('/'))
        state = QFile::encodeName(QDir::homePath()) + "/.local/state";
    return state + "/lintra/temporary";
}

// The folder and those above it that are missing, for the user alone
// whatever the umask: the journals name copies of the user's documents.
bool makePrivateFolder(const QByteArray &dir)
{
    struct stat st;
    if (::stat(dir.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const qsizetype slash = dir.lastIndexOf('/');
    if (slash > 0 && !makePrivateFolder(dir.left(slash)))
        return false;
    return ::mkdir(dir.constData(), 0700) == 0 || errno == EEXIST;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Called with the mutex held.
bool openJournal()
{
    if (journalFd >= 0)
        return true;
    if (journalFailed)
        return false;
    const QByteArray folder = journalFolder();
    if (makePrivateFolder(folder)) {
        for (int attempt = 0; attempt < 8 && journalFd < 0; ++attempt) {
            QByteArray name = folder + '/' + journalPrefix + "XXXXXX";
            const int fd = ::mkostemp(name.data(), O_CLOEXEC | O_APPEND);
            if (fd < 0)
                break;
            // Until it is locked, another process's sweep may take it for a
            // dead one's and remove it: then it is made again.
            struct stat mine;
            struct stat named;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0
                && ::stat(name.constData(), &named) == 0 && sameFile(mine, named)) {
                journalFd = fd;
                journalPath = name;
            } else {
                ::close(fd);
            }
        }
    }
    if (journalFd < 0) {
        journalFailed = true;
        qCWarning(LINTRAHOST_LOG) << "Cannot keep a journal of temporary files in" << QFile::decodeName(folder)
                                  << "; what a crash leaves in the temporary folder stays there";
    }
    return journalFd >= 0;
}

// Called with the mutex held.
void note(char what, const QByteArray &path)
{
    if (!openJournal())
        return;
    const QByteArray line = what + path.toPercentEncoding("/") + '\n';
    // One write per line, appended: a line cut by a crash has no end and is
    // ignored by the sweep.
    ssize_t written;
    do
        written = ::write(journalFd, line.constData(), size_t(line.size()));
    while (written < 0 && errno == EINTR);
}

// Called with the mutex held, after a file was forgotten.
void compactJournal()
{
    if (journalFd >= 0 && tracked && tracked->isEmpty())
        (void)::ftruncate(journalFd, 0);
}

void closeJournal()
{
    if (journalFd < 0)
        return;
    // Unlinked while still locked, so that no sweep opens it in between.
    ::unlink(journalPath.constData());
    ::close(journalFd);
    journalFd = -1;
    journalPath.clear();
}

void removeAll()
{
    QMutexLocker locker(&mutex);
    if (tracked) {
        for (const QByteArray &path : std::as_const(*tracked))
            ::unlink(path.constData());
        delete tracked;
        tracked = nullptr;
    }
    removalScheduled = false;
    closeJournal();
}

// What a journal's complete lines leave tracked; 0, or the errno value of a
// read that stopped before the end (a line further on may have given a file
// away, so nothing of it counts).
int stillTracked(int fd, QSet<QByteArray> *paths)
{
    QByteArray content;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        content.append(buffer, got);
    }
    qsizetype start = 0;
    for (qsizetype end; (end = content.indexOf('\n', start)) >= 0; start = end + 1) {
        const QByteArray line = content.mid(start, end - start);
        if (line.size() < 2)
            continue;
        const QByteArray path = QByteArray::fromPercentEncoding(line.mid(1));
        if (line.at(0) == '+')
            paths->insert(path);
        else if (line.at(0) == '-')
            paths->remove(path);
    }
    return 0;
}

void removeOrphansAtStart()
{
    removeOrphans();
}

} // namespace

void track(const QString &path)
{
    if (path.isEmpty())
        return;
    QMutexLocker locker(&mutex);
    if (!tracked)
        tracked = new QSet<QByteArray>;
    // A program may track files before its application object exists.
    if (!removalScheduled && QCoreApplication::instance()) {
        qAddPostRoutine(removeAll);
        removalScheduled = true;
    }
    const QByteArray native = QFile::encodeName(path);
    if (!tracked->contains(native)) {
        tracked->insert(native);
        note('+', native);
    }
}

void remove(const QString &path)
{
    if (path.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    QMutexLocker locker(&mutex);
    if (tracked && tracked->remove(native)) {
        note('-', native);
        compactJournal();
    }
}

void release(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    QMutexLocker locker(&mutex);
    if (tracked && tracked->remove(native)) {
        note('-', native);
        compactJournal();
    }
}

int removeOrphans()
{
    const QByteArray folder = journalFolder();
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    QByteArray own;
    {
        QMutexLocker locker(&mutex);
        own = journalPath;
    }
    const uid_t user = ::geteuid();
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, journalPrefix, sizeof journalPrefix - 1) != 0)
            continue;
        const QByteArray name = folder + '/' + entry->d_name;
        if (name == own)
            continue;
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // A journal whose lock is free belongs to a process that is gone.
        struct stat journal;
        struct stat named;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &journal) != 0 || !S_ISREG(journal.st_mode)
            || journal.st_uid != user || ::lstat(name.constData(), &named) != 0 || !sameFile(journal, named)) {
            ::close(fd);
            continue;
        }
        QSet<QByteArray> paths;
        if (const int e = stillTracked(fd, &paths)) {
            qCWarning(LINTRAHOST_LOG) << "Cannot read the journal of temporary files" << QFile::decodeName(name) << ":"
                                      << std::strerror(e);
            ::close(fd);
            continue;
        }
        for (const QByteArray &path : std::as_const(paths)) {
            // Only plain files of this user: a name taken since by something
            // else stays.
            struct stat st;
            if (path.startsWith('/') && ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)
                && st.st_uid == user && ::unlink(path.constData()) == 0)
                ++removed;
        }
        ::unlink(name.constData());
        ::close(fd);
    }
    ::closedir(dir);
    if (removed > 0)
        qCInfo(LINTRAHOST_LOG) << "Removed" << removed << "temporary files of programs that ended before removing them";
    return removed;
}

// What a killed process left goes at the next start of any program.
Q_COREAPP_STARTUP_FUNCTION(removeOrphansAtStart)

} // namespace TemporaryFiles

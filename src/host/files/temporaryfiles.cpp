/*
 * Keeps a set of native file paths, guarded by one mutex, whose files removeAll() unlinks when the
 * application object is destroyed. track() creates the set on demand; remove() and release() take
 * paths out again.
 */
#include "temporaryfiles_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QSet>

#include <unistd.h>

namespace TemporaryFiles {

namespace {

QMutex mutex;
QSet<QByteArray> *tracked = nullptr;
bool removalScheduled = false;

void removeAll()
{
    QMutexLocker locker(&mutex);
    if (!tracked)
        return;
    for (const QByteArray &path : std::as_const(*tracked))
        ::unlink(path.constData());
    delete tracked;
    tracked = nullptr;
    // Qt drops a post routine once it has run, so a later application object needs a new
    // registration.
    removalScheduled = false;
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
        // Without an application object yet, registration is left to a later track() call.
        qAddPostRoutine(removeAll);
        removalScheduled = true;
    }
    tracked->insert(QFile::encodeName(path));
}

void remove(const QString &path)
{
    if (path.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    QMutexLocker locker(&mutex);
    if (tracked)
        tracked->remove(native);
}

void release(const QString &path)
{
    QMutexLocker locker(&mutex);
    if (tracked)
        tracked->remove(QFile::encodeName(path));
}

} // namespace TemporaryFiles

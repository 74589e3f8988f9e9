#include "temporaryfiles_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QSet>

namespace Lintra::TemporaryFiles {

namespace {

QMutex mutex;
QSet<QString> *tracked = nullptr;

void removeAll()
{
    QMutexLocker locker(&mutex);
    if (!tracked)
        return;
    for (const QString &path : std::as_const(*tracked))
        QFile::remove(path);
    delete tracked;
    tracked = nullptr;
}

} // namespace

void track(const QString &path)
{
    if (path.isEmpty())
        return;
    QMutexLocker locker(&mutex);
    if (!tracked) {
        tracked = new QSet<QString>;
        qAddPostRoutine(removeAll);
    }
    tracked->insert(path);
}

void remove(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
    QMutexLocker locker(&mutex);
    if (tracked)
        tracked->remove(path);
}

} // namespace Lintra::TemporaryFiles

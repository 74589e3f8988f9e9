#include "recoverycopy.h"

#include "documentwatcher_p.h"
#include "partslog_p.h"
#include "readwritepart.h"
#include "readwritepart_p.h"
#include "recoverystore_p.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QPointer>

#include <algorithm>

#include <stdio.h>

namespace Lintra {

class RecoveryCopyPrivate
{
public:
    QString base; // the folder and id, without the suffix
    QUrl url;
    QString partId;
    QDateTime time;
    // The server's version the copy is based on; empty in older records.
    QByteArray etag;
    QDateTime lastModified;
    // The lock the crashed process held on the server, if any.
    QByteArray lockToken;
    // The local file's version the copy is based on; not there in older records.
    FileStamp version;
};

namespace {

bool ownedByRunningProcess(qint64 pid, qint64 start)
{
    if (pid <= 0)
        return false;
    const qint64 running = RecoveryStore::processStartTicks(pid);
    // A writer whose start time is unknown is taken to be alive while its id is.
    return running != 0 && (start == 0 || running == start);
}

QJsonObject readRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument record = QJsonDocument::fromJson(file.readAll(), &error);
    return error.error == QJsonParseError::NoError ? record.object() : QJsonObject();
}

bool isNewFile(const QString &kind)
{
    // A part writing through a temporary file of its own leaves that, too.
    for (const QLatin1String next : {QLatin1String("data.new"), QLatin1String("json.new")}) {
        if (kind == next || (kind.startsWith(next) && kind.at(next.size()) == QLatin1Char('.')))
            return true;
    }
    return false;
}

// What writers that died in the middle of a copy left. Their new files go,
// except a whole record whose copy was already renamed in place: that
// rename was the last step missing. The new files of a writer that still
// runs, or that no record or name tells, stay.
void removeLeftovers(const QDir &dir)
{
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    QHash<QString, QStringList> leftovers;
    for (const QString &name : names) {
        const QString id = name.section(QLatin1Char('.'), 0, 0);
        if (isNewFile(name.mid(id.size() + 1)))
            leftovers[id].append(name);
    }
    for (auto it = leftovers.cbegin(); it != leftovers.cend(); ++it) {
        const QString base = dir.filePath(it.key());
        qint64 pid = 0;
        qint64 start = 0;
        if (!RecoveryStore::writerOfId(it.key(), &pid, &start)) {
            QJsonObject record = readRecord(base + QStringLiteral(".json"));
            if (record.isEmpty())
                record = readRecord(base + QStringLiteral(".json.new"));
            if (record.isEmpty())
                continue;
            pid = record.value(QStringLiteral("pid")).toInteger();
            start = record.value(QStringLiteral("processStart")).toInteger();
        }
        if (ownedByRunningProcess(pid, start))
            continue;
        const QString recordNext = it.key() + QStringLiteral(".json.new");
        if (names.contains(it.key() + QStringLiteral(".data")) && !names.contains(it.key() + QStringLiteral(".data.new"))
            && it.value().contains(recordNext) && !readRecord(dir.filePath(recordNext)).isEmpty()) {
            ::rename(QFile::encodeName(dir.filePath(recordNext)).constData(),
                     QFile::encodeName(base + QStringLiteral(".json")).constData());
        }
        for (const QString &name : it.value())
            QFile::remove(dir.filePath(name));
    }
}

} // namespace

RecoveryCopy::RecoveryCopy() = default;
RecoveryCopy::~RecoveryCopy() = default;
RecoveryCopy::RecoveryCopy(const RecoveryCopy &other) = default;
RecoveryCopy &RecoveryCopy::operator=(const RecoveryCopy &other) = default;

QList<RecoveryCopy> RecoveryCopy::orphaned()
{
    QList<RecoveryCopy> copies;
    const QDir dir(RecoveryStore::folder());
    removeLeftovers(dir);
    const QStringList records = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString &name : records) {
        const QString base = dir.filePath(name.chopped(5));
        // A record without its copy is a copy still being written, or half removed.
        if (!QFileInfo::exists(base + QStringLiteral(".data")))
            continue;
        QFile file(base + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
        // An empty URL is a new document that was never saved.
        const QJsonValue address = record.value(QStringLiteral("url"));
        const QUrl url(address.toString());
        if (!address.isString() || (!url.isEmpty() && !url.isValid())) {
            qCWarning(LINTRA_LOG) << "Ignoring the unreadable recovery record" << file.fileName();
            continue;
        }
        if (ownedByRunningProcess(record.value(QStringLiteral("pid")).toInteger(),
                                  record.value(QStringLiteral("processStart")).toInteger()))
            continue;
        auto d = QSharedPointer<RecoveryCopyPrivate>::create();
        d->base = base;
        d->url = url;
        d->partId = record.value(QStringLiteral("partId")).toString();
        d->time = QDateTime::fromString(record.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        d->etag = record.value(QStringLiteral("etag")).toString().toLatin1();
        d->lockToken = record.value(QStringLiteral("lockToken")).toString().toLatin1();
        d->lastModified =
            QDateTime::fromString(record.value(QStringLiteral("lastModified")).toString(), Qt::ISODateWithMs);
        if (record.contains(QStringLiteral("size")) && record.contains(QStringLiteral("modifiedNs"))
            && record.contains(QStringLiteral("inode"))) {
            const qint64 modified = record.value(QStringLiteral("modifiedNs")).toInteger();
            d->version.exists = true;
            d->version.size = record.value(QStringLiteral("size")).toInteger();
            // Rounded down, so that times before 1970 come back as stat gave them.
            d->version.modifiedNanoseconds = modified % 1000000000;
            d->version.modifiedSeconds = modified / 1000000000;
            if (d->version.modifiedNanoseconds < 0) {
                d->version.modifiedNanoseconds += 1000000000;
                --d->version.modifiedSeconds;
            }
            d->version.inode = quint64(record.value(QStringLiteral("inode")).toInteger());
        }
        RecoveryCopy copy;
        copy.d = d;
        copies.append(copy);
    }
    std::stable_sort(copies.begin(), copies.end(),
                     [](const RecoveryCopy &a, const RecoveryCopy &b) { return a.time() < b.time(); });
    return copies;
}

bool RecoveryCopy::isValid() const
{
    return !d.isNull();
}

QUrl RecoveryCopy::url() const
{
    return d ? d->url : QUrl();
}

QString RecoveryCopy::partId() const
{
    return d ? d->partId : QString();
}

QDateTime RecoveryCopy::time() const
{
    return d ? d->time : QDateTime();
}

QString RecoveryCopy::filePath() const
{
    return d ? d->base + QStringLiteral(".data") : QString();
}

bool RecoveryCopy::recover(ReadWritePart *part) const
{
    if (!d || !part || !part->isReadWrite())
        return false;
    // The part reads the copy like any local file, and then holds it as the
    // document at the original URL: nothing on the copy's path is kept.
    if (!part->openUrl(QUrl::fromLocalFile(filePath())))
        return false;
    ReadWritePartPrivate *pd = part->d_func();
    pd->localFilePath.clear();
    pd->localFileIsTemporary = false;
    pd->localFileIsCurrent = false;
    // The first save replaces only the version the edits were based on; a
    // record without one (written by an older version) puts them over
    // whatever is there.
    pd->remoteEtag = d->url.isLocalFile() ? QByteArray() : d->etag;
    pd->remoteLastModified = d->url.isLocalFile() ? QDateTime() : d->lastModified;
    QPointer<ReadWritePart> guard(part);
    part->setUrl(d->url);
    if (!guard)
        return false;
    // The file as the edits found it is the version a save replaces without
    // a question; a record without it (written by an older version) puts
    // them over whatever is there now.
    if (d->url.isLocalFile())
        DocumentWatcher::of(part, pd->watcher)->watchSince(d->url.toLocalFile(), d->version);
    else if (pd->watcher)
        pd->watcher->stop();
    Q_EMIT part->setWindowCaption(d->url.toDisplayString(QUrl::PreferLocalFile));
    if (!guard)
        return false;
    // The crashed process's lock is the recovered document's now: refreshed
    // while it is edited, given back when it is closed.
    if (!d->url.isLocalFile())
        pd->adoptLock(d->lockToken);
    part->setModified(true);
    if (!guard)
        return false;

    // The part's own copy replaces this one; until it is written this one stays.
    RecoveryStore *store = RecoveryStore::of(part, pd, pd->recovery);
    store->documentEdited();
    if (store->write())
        discard();
    return true;
}

bool RecoveryCopy::discard() const
{
    if (!d)
        return false;
    const QString data = filePath();
    const QString record = d->base + QStringLiteral(".json");
    // The record goes last: a copy without one is never offered, but a
    // record without its copy would be skipped until it is removed.
    QFile::remove(data);
    QFile::remove(record);
    return !QFileInfo::exists(data) && !QFileInfo::exists(record);
}

} // namespace Lintra

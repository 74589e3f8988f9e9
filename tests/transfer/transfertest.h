/*
 * Helpers for the transfer tests: they run a job to its end, read and write small files, and stand
 * in for a protocol without any server. runJob() turns the event loop itself and hands back an
 * Outcome by value, so a test can look at the result after the job object is gone. The file
 * helpers report trouble through their return value and do not fail the test, so a caller has to
 * compare it.
 */
#ifndef LINTRA_TESTS_TRANSFERTEST_H
#define LINTRA_TESTS_TRANSFERTEST_H

#include <LintraHost/filecopyjob.h>
#include <LintraHost/protocolhandler.h>
#include <LintraHost/protocoloperation.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <sys/stat.h>

// What a job reported, collected by runJob().
struct Outcome {
    int results = 0;
    // Stays -1 until a result arrives, so comparing it with 0 also catches a job that was killed
    // or ran into the limit.
    int error = -1;
    QString text;
    QStringList mimeTypes;
    bool mimeBeforeResult = true;
    qint64 total = -1;
    bool deleted = false;
};

// Runs job until its result and its deletion. The limit only guards against a
// hang; nothing here depends on how long a transfer takes.
inline Outcome runJob(Fetch::Job *job, int limitMsecs = 120000)
{
    Outcome outcome;
    QPointer<Fetch::Job> guard(job);
    QObject::connect(job, &Fetch::Job::result, job, [&outcome](Fetch::Job *j) {
        ++outcome.results;
        outcome.error = j->error();
        outcome.text = j->errorText();
        outcome.total = j->totalBytes();
    });
    if (auto *copy = qobject_cast<Fetch::FileCopyJob *>(job)) {
        QObject::connect(copy, &Fetch::FileCopyJob::mimeTypeFound, copy, [&outcome](Fetch::Job *, const QString &type) {
            outcome.mimeTypes.append(type);
            if (outcome.results)
                outcome.mimeBeforeResult = false;
        });
    }
    QDeadlineTimer deadline(limitMsecs);
    while (guard && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // processEvents() does not deliver deleteLater() requests when no event loop is running
        // above it, so without this line a finished job would stay alive and the loop would run
        // until the deadline.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    outcome.deleted = guard.isNull();
    return outcome;
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline int fileMode(const QString &path)
{
    struct stat st;
    // The mask drops the file type and keeps permissions with the setuid, setgid and sticky bits:
    // 0100644 becomes 0644.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Deterministic data that is not the same in every chunk.
inline QByteArray pattern(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    // The fixed non-zero start makes each call give the same bytes, so a shorter pattern is a
    // prefix of a longer one. Zero would stay zero through all three shifts.
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x);
    }
    return data;
}

// Files in dir other than the expected ones (a left-over partial download).
inline QStringList strayFiles(const QString &dir, const QStringList &expected)
{
    QStringList stray;
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : entries) {
        if (!expected.contains(name))
            stray.append(name);
    }
    return stray;
}

// A handler for tests: get() writes payload into the sink and finishes, or,
// with autoFinish off, leaves the operation running for the test to end.
class TestHandler : public Fetch::ProtocolHandler
{
public:
    explicit TestHandler(const QString &protocolClass, const QString &localRoot = QString())
        : m_class(protocolClass)
        , m_localRoot(localRoot)
    {
    }

    QString protocolClass() const override { return m_class; }

    Fetch::ProtocolOperation *get(const QUrl &, QIODevice *sink) override
    {
        ++calls;
        // The mode is taken on entry, before any payload is written; -1 means that the sink is not
        // a QFile or fstat() failed.
        sinkMode = -1;
        if (auto *file = qobject_cast<QFile *>(sink)) {
            struct stat st;
            if (::fstat(file->handle(), &st) == 0)
                sinkMode = int(st.st_mode & 07777);
        }
        auto *op = new Fetch::ProtocolOperation;
        last = op;
        if (autoFinish) {
            sink->write(payload);
            op->setMimeType(QStringLiteral("text/x-test"));
            op->setProgress(payload.size(), payload.size());
            op->finish();
        }
        return op;
    }

    Fetch::ProtocolOperation *mostLocalUrl(const QUrl &url) override
    {
        ++calls;
        if (m_class != QLatin1String(":local"))
            return ProtocolHandler::mostLocalUrl(url);
        auto *op = new Fetch::ProtocolOperation;
        // The root and the path are simply joined: "/r" and "/a.txt" give "/r/a.txt".
        op->setLocalUrl(QUrl::fromLocalFile(m_localRoot + url.path()));
        op->finish();
        return op;
    }

    int calls = 0;
    int sinkMode = -1;
    bool autoFinish = true;
    QByteArray payload = "test payload";
    QPointer<Fetch::ProtocolOperation> last;

private:
    QString m_class;
    QString m_localRoot;
};

#endif

#ifndef LINTRA_TESTS_MEMORYHANDLER_H
#define LINTRA_TESTS_MEMORYHANDLER_H

#include <LintraHost/protocolhandler.h>
#include <LintraHost/protocoloperation.h>

#include <QtCore/QIODevice>
#include <QtCore/QMap>
#include <QtCore/QPointer>

// A protocol whose documents live in memory: get() serves content (a path
// ending in "missing" does not exist), put() stores into stored (a path
// ending in "refused" is refused; with holdPuts the upload waits for
// release()), and mostLocalUrl() maps a URL's path into localDir when one is set.
class MemoryHandler : public Fetch::ProtocolHandler
{
public:
    explicit MemoryHandler(const QString &protocolClass)
        : m_class(protocolClass)
    {
    }

    QByteArray content = "remote data";
    QString mimeType = QStringLiteral("text/x-memory");
    QString localDir;

    QString protocolClass() const override { return m_class; }

    Fetch::ProtocolOperation *get(const QUrl &url, QIODevice *sink) override
    {
        auto *operation = new Fetch::ProtocolOperation;
        if (url.path().endsWith(QLatin1String("missing"))) {
            operation->fail(Fetch::ErrorDoesNotExist, QStringLiteral("The file %1 does not exist.").arg(url.toString()));
            return operation;
        }
        // An empty mimeType means that the operation reports no type at all.
        if (!mimeType.isEmpty())
            operation->setMimeType(mimeType);
        sink->write(content);
        operation->setProgress(content.size(), content.size());
        operation->finish();
        return operation;
    }

    Fetch::ProtocolOperation *put(QIODevice *source, const QUrl &url, Fetch::JobFlags) override
    {
        auto *operation = new Fetch::ProtocolOperation;
        if (holdPuts && readOnRelease) {
            // A slow server: the body is read only when the upload ends.
            held.append({operation, url.path(), QByteArray(), source});
            return operation;
        }
        const QByteArray data = source->readAll();
        if (url.path().endsWith(QLatin1String("refused"))) {
            operation->fail(Fetch::ErrorAccessDenied, QStringLiteral("Writing to %1 is not allowed.").arg(url.toString()));
            return operation;
        }
        if (holdPuts) {
            held.append({operation, url.path(), data, nullptr});
            return operation;
        }
        stored.insert(url.path(), data);
        operation->finish();
        return operation;
    }

    // Ends the oldest held upload; false when there is none left that runs.
    bool release(bool succeed)
    {
        while (!held.isEmpty()) {
            const Held put = held.takeFirst();
            if (!put.operation || put.operation->isAborted())
                continue;
            if (succeed) {
                stored.insert(put.path, put.source ? put.source->readAll() : put.data);
                put.operation->finish();
            } else {
                put.operation->fail(Fetch::ErrorNetwork, QStringLiteral("The connection broke."));
            }
            return true;
        }
        return false;
    }

    // Counts without removing: with three held uploads, one of them aborted, the result is 2.
    int runningPuts() const
    {
        int count = 0;
        for (const Held &put : held)
            count += put.operation && !put.operation->isAborted();
        return count;
    }

    Fetch::ProtocolOperation *mostLocalUrl(const QUrl &url) override
    {
        auto *operation = new Fetch::ProtocolOperation;
        if (localDir.isEmpty()) {
            operation->fail(Fetch::ErrorNoLocalUrl, QStringLiteral("No local file."));
        } else {
            // The path brings its own leading slash, so localDir is given without one at its end:
            // /tmp/d and /a.txt make /tmp/d/a.txt.
            operation->setLocalUrl(QUrl::fromLocalFile(localDir + url.path()));
            operation->finish();
        }
        return operation;
    }

    struct Held {
        QPointer<Fetch::ProtocolOperation> operation;
        QString path;
        QByteArray data;
        QPointer<QIODevice> source;
    };
    bool holdPuts = false;
    // With holdPuts, an upload's body is read when it is released.
    bool readOnRelease = false;
    QList<Held> held;
    QMap<QString, QByteArray> stored;

private:
    QString m_class;
};

#endif

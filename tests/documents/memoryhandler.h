#ifndef LINTRA_TESTS_MEMORYHANDLER_H
#define LINTRA_TESTS_MEMORYHANDLER_H

#include <LintraHost/protocolhandler.h>
#include <LintraHost/protocoloperation.h>

#include <QtCore/QIODevice>

// A protocol whose documents live in memory: get() serves content (a path
// ending in "missing" does not exist), and mostLocalUrl() maps a URL's path
// into localDir when one is set.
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
        if (!mimeType.isEmpty())
            operation->setMimeType(mimeType);
        sink->write(content);
        operation->setProgress(content.size(), content.size());
        operation->finish();
        return operation;
    }

    Fetch::ProtocolOperation *mostLocalUrl(const QUrl &url) override
    {
        auto *operation = new Fetch::ProtocolOperation;
        if (localDir.isEmpty()) {
            operation->fail(Fetch::ErrorNoLocalUrl, QStringLiteral("No local file."));
        } else {
            operation->setLocalUrl(QUrl::fromLocalFile(localDir + url.path()));
            operation->finish();
        }
        return operation;
    }

private:
    QString m_class;
};

#endif

#ifndef LINTRA_TESTS_TESTPARTS_H
#define LINTRA_TESTS_TESTPARTS_H

#include <Lintra/readwritepart.h>

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <sys/stat.h>

// Loads and saves can take a while on a busy machine; this only bounds a hang.
#define WAIT_FOR(condition) QTRY_VERIFY_WITH_TIMEOUT(condition, 60000)

// The permission bits of a file, or -1.
inline int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

inline QString writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return QString();
    return path;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A viewer that reads its local file into contents.
class TestViewer : public Lintra::ReadOnlyPart
{
    Q_OBJECT
public:
    explicit TestViewer(QObject *parent = nullptr, const PluginMetaData &data = PluginMetaData())
        : Lintra::ReadOnlyPart(parent, data)
    {
        setWidget(new QWidget);
    }

    bool openResult = true;
    int openCount = 0;
    QByteArray contents;

    using Lintra::ReadOnlyPart::setLocalFilePath;
    using Lintra::ReadOnlyPart::setUrl;

protected:
    bool openFile() override
    {
        ++openCount;
        QFile file(localFilePath());
        contents = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return openResult;
    }
};

// An editor whose document is the byte array text.
class TestEditor : public Lintra::ReadWritePart
{
    Q_OBJECT
public:
    explicit TestEditor(QObject *parent = nullptr, const PluginMetaData &data = PluginMetaData())
        : Lintra::ReadWritePart(parent, data)
    {
        setWidget(new QWidget);
    }

    enum SaveMode { Write, Fail, WriteThenRemove };
    SaveMode saveMode = Write;
    bool openFails = false;
    QByteArray text;
    QStringList savedTo;

    void edit(const QByteArray &newText)
    {
        text = newText;
        setModified(true);
    }

protected:
    bool openFile() override
    {
        QFile file(localFilePath());
        if (openFails || !file.open(QIODevice::ReadOnly))
            return false;
        text = file.readAll();
        return true;
    }

    // A stream replaces text.
    bool handleOpenStream(const QString &) override
    {
        text.clear();
        return true;
    }
    bool handleWriteStream(const QByteArray &data) override
    {
        text += data;
        return true;
    }
    bool handleCloseStream() override { return true; }

    bool saveToLocalFile() override
    {
        savedTo.append(localFilePath());
        if (saveMode == Fail)
            return false;
        QFile file(localFilePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            return false;
        file.close();
        // Leaves nothing to link to, so that the upload cannot start.
        if (saveMode == WriteThenRemove)
            QFile::remove(localFilePath());
        return true;
    }
};

// The signals of a document part as one list of readable entries, in the
// order they came.
class SignalLog : public QObject
{
    Q_OBJECT
public:
    explicit SignalLog(Lintra::ReadOnlyPart *part)
    {
        connect(part, &Lintra::ReadOnlyPart::urlChanged, this,
                [this](const QUrl &url) { entries.append(QLatin1String("urlChanged ") + url.toString()); });
        connect(part, &Lintra::ReadOnlyPart::started, this, [this](Fetch::Job *job) {
            entries.append(job ? QStringLiteral("started job") : QStringLiteral("started null"));
            lastJob = job;
        });
        connect(part, &Lintra::Part::setWindowCaption, this,
                [this](const QString &caption) { entries.append(QLatin1String("caption ") + caption); });
        connect(part, &Lintra::ReadOnlyPart::completed, this,
                [this] { entries.append(QStringLiteral("completed")); });
        connect(part, &Lintra::ReadOnlyPart::canceled, this,
                [this](const QString &message) { entries.append(QLatin1String("canceled ") + message); });
    }

    // Whether a load or save has ended since the last clear().
    bool finished() const
    {
        for (const QString &entry : entries) {
            if (entry == QLatin1String("completed") || entry.startsWith(QLatin1String("canceled")))
                return true;
        }
        return false;
    }

    QStringList entries;
    Fetch::Job *lastJob = nullptr;
};

#endif

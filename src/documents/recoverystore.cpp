#include "recoverystore_p.h"

#include "partslog_p.h"
#include "readwritepart.h"
#include "readwritepart_p.h"

#include <LintraHost/configgroup.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>
#include <QtCore/QSignalBlocker>
#include <QtCore/QUuid>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lintra {

namespace {

constexpr int defaultDelaySeconds = 5;

bool isEditingInput(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::InputMethod || type == QEvent::Drop;
}

} // namespace

// When the process started, in clock ticks since boot, or 0: with the id it
// tells the writer of a copy from a later process given the same id.
qint64 RecoveryStore::processStartTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks; the fields after it do not.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // A process killed but not yet reaped by its parent runs no more.
    if (fields.isEmpty() || fields.first() == "Z" || fields.first() == "X")
        return 0;
    // Field 22 of the line is the 20th after the name.
    return fields.size() > 19 ? fields.at(19).toLongLong() : 0;
}

RecoveryStore::RecoveryStore(ReadWritePart *part, ReadWritePartPrivate *d)
    : QObject(part)
    , m_part(part)
    , m_d(d)
    , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryStore::write);
}

RecoveryStore::~RecoveryStore()
{
    // The part goes away: its edits are the owner's business now, not a crash's.
    // (The part's record is gone already; only files are touched here.)
    if (m_written) {
        QFile::remove(copyPath());
        QFile::remove(recordPath());
    }
}

RecoveryStore *RecoveryStore::of(ReadWritePart *part, ReadWritePartPrivate *d, RecoveryStore *&slot)
{
    if (!slot)
        slot = new RecoveryStore(part, d);
    return slot;
}

QString RecoveryStore::folder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/lintra/recovery");
}

int RecoveryStore::delay()
{
    const SharedConfig::Ptr config = SharedConfig::openConfig(QStringLiteral("lintrarc"), SharedConfig::SimpleConfig,
                                                              QStandardPaths::GenericConfigLocation);
    const double seconds = config->group(QStringLiteral("Recovery")).readEntry(QStringLiteral("SaveDelay"),
                                                                               double(defaultDelaySeconds));
    if (!(seconds > 0))
        return 0;
    return int(qMin(seconds, 24.0 * 3600) * 1000);
}

QString RecoveryStore::copyPath() const
{
    return folder() + QLatin1Char('/') + m_id + QStringLiteral(".data");
}

QString RecoveryStore::recordPath() const
{
    return folder() + QLatin1Char('/') + m_id + QStringLiteral(".json");
}

void RecoveryStore::documentEdited()
{
    if (m_writing)
        return;
    if (!m_filtering) {
        // Parts report only the first edit; later ones are seen as the
        // user's input to the part's widgets.
        QCoreApplication::instance()->installEventFilter(this);
        m_filtering = true;
    }
    arm();
}

void RecoveryStore::arm()
{
    // Not restarted by further edits: a copy is never older than the delay.
    if (m_timer.isActive())
        return;
    const int ms = delay();
    if (ms > 0)
        m_timer.start(ms);
}

void RecoveryStore::discard()
{
    m_timer.stop();
    if (m_filtering) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_filtering = false;
    }
    if (m_written) {
        QFile::remove(copyPath());
        QFile::remove(recordPath());
        m_written = false;
    }
}

bool RecoveryStore::eventFilter(QObject *watched, QEvent *event)
{
    if (isEditingInput(event->type()) && !m_timer.isActive() && watched->isWidgetType()) {
        QWidget *partWidget = m_part->widget();
        auto *target = static_cast<QWidget *>(watched);
        if (partWidget && (target == partWidget || partWidget->isAncestorOf(target)))
            arm();
    }
    return false;
}

bool RecoveryStore::write()
{
    m_timer.stop();
    if (!m_part->isReadWrite() || !m_part->isModified())
        return false;
    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        qCWarning(LINTRA_LOG) << "Cannot create the recovery folder" << dir;
        return false;
    }
    ::chmod(QFile::encodeName(dir).constData(), 0700);

    // The part writes a new file beside the last copy, which stays whole
    // until the new one is complete. Made beforehand so that it is the
    // user's alone, whatever mode the part would give it.
    const QString next = copyPath() + QStringLiteral(".new");
    const QByteArray nextName = QFile::encodeName(next);
    const int fd = ::open(nextName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(LINTRA_LOG) << "Cannot write the recovery copy" << next;
        return false;
    }
    ::close(fd);

    bool written;
    {
        m_writing = true;
        // Failures of this copy are not the document's: no canceled() for the host.
        const QSignalBlocker blocker(m_part);
        const QString documentFile = m_d->localFilePath;
        m_d->localFilePath = next;
        written = m_part->saveToLocalFile();
        m_d->localFilePath = documentFile;
        // A part may treat any write as a save; the document is still unsaved.
        if (!m_part->isModified())
            m_part->setModified(true);
        m_writing = false;
    }
    ::chmod(nextName.constData(), 0600);
    if (!written || ::rename(nextName.constData(), QFile::encodeName(copyPath()).constData()) != 0 || !writeRecord()) {
        qCWarning(LINTRA_LOG) << "Cannot write the recovery copy" << copyPath();
        QFile::remove(next);
        return false;
    }
    m_written = true;
    return true;
}

bool RecoveryStore::writeRecord() const
{
    QJsonObject record;
    // A password has no business on disk.
    record.insert(QStringLiteral("url"), m_part->url().toString(QUrl::RemovePassword));
    record.insert(QStringLiteral("partId"), m_part->metaData().pluginId());
    record.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // The server's version the edits are based on: the first save after a
    // crash replaces that version only, not one written meanwhile.
    if (!m_part->url().isLocalFile()) {
        if (!m_d->remoteEtag.isEmpty())
            record.insert(QStringLiteral("etag"), QString::fromLatin1(m_d->remoteEtag));
        else if (m_d->remoteLastModified.isValid())
            record.insert(QStringLiteral("lastModified"), m_d->remoteLastModified.toUTC().toString(Qt::ISODateWithMs));
    }
    const qint64 pid = QCoreApplication::applicationPid();
    record.insert(QStringLiteral("pid"), pid);
    record.insert(QStringLiteral("processStart"), processStartTicks(pid));
    const QByteArray data = QJsonDocument(record).toJson();

    const QString path = recordPath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace Lintra

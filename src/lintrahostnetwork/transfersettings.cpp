/*
 * Keeps one set of transfer settings for the process, filled from the environment on first use and
 * then read and changed through static methods. Each of these reaches the same Settings object
 * through settings() and holds its mutex while touching a field, so threads may call them at the
 * same time.
 */
#include "transfersettings.h"

#include "hostlog_p.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>

namespace Fetch {

namespace {

struct Settings {
    Settings()
    {
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("LINTRA_TRANSFER_STALL_TIMEOUT", &ok);
        // Unset, non-numeric, zero or negative values leave the default in place; "45" becomes
        // 45000 ms.
        if (ok && seconds > 0)
            stallTimeout = seconds * 1000;
        const int total = qEnvironmentVariableIntValue("LINTRA_TRANSFER_REQUEST_TIMEOUT", &ok);
        if (ok && total > 0)
            requestTimeout = total * 1000;
        const QString files = qEnvironmentVariable("LINTRA_CA_CERTIFICATES");
        // Empty entries are skipped, so "a.pem::b.pem" gives two paths.
        for (const QString &path : files.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
            if (certificates.isEmpty())
                qCWarning(LINTRAHOST_LOG) << "No certificates in" << path << "from LINTRA_CA_CERTIFICATES";
            caCertificates += certificates;
        }
    }
    QMutex mutex;
    int stallTimeout = 30000;
    int requestTimeout = 0;
    QList<QSslCertificate> caCertificates;
};

Settings &settings()
{
    // Built once, on the first call, even when several threads race for it; later changes to the
    // environment have no effect.
    static Settings instance;
    return instance;
}

} // namespace

int TransferSettings::stallTimeout()
{
    Settings &s = settings();
    QMutexLocker locker(&s.mutex);
    return s.stallTimeout;
}

void TransferSettings::setStallTimeout(int msecs)
{
    Settings &s = settings();
    QMutexLocker locker(&s.mutex);
    // Zero and negative values become 1 ms, so there is no "no limit" here as there is for
    // requestTimeout.
    s.stallTimeout = qMax(1, msecs);
}

int TransferSettings::requestTimeout()
{
    Settings &s = settings();
    QMutexLocker locker(&s.mutex);
    return s.requestTimeout;
}

void TransferSettings::setRequestTimeout(int msecs)
{
    Settings &s = settings();
    QMutexLocker locker(&s.mutex);
    s.requestTimeout = qMax(0, msecs);
}

QList<QSslCertificate> TransferSettings::additionalCaCertificates()
{
    Settings &s = settings();
    QMutexLocker locker(&s.mutex);
    return s.caCertificates;
}

void TransferSettings::setAdditionalCaCertificates(const QList<QSslCertificate> &certificates)
{
    Settings &s = settings();
    QMutexLocker locker(&s.mutex);
    s.caCertificates = certificates;
}

void TransferSettings::addCaCertificates(const QList<QSslCertificate> &certificates)
{
    Settings &s = settings();
    QMutexLocker locker(&s.mutex);
    s.caCertificates += certificates;
}

bool TransferSettings::addCaCertificatesFromFile(const QString &path)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty())
        return false;
    // Takes the mutex itself; it is not recursive, so it must not be held here.
    addCaCertificates(certificates);
    return true;
}

} // namespace Fetch

#ifndef LINTRAHOST_TRANSFERSETTINGS_H
#define LINTRAHOST_TRANSFERSETTINGS_H

#include <LintraHost/lintrahostnetwork_export.h>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtNetwork/QSslCertificate>

namespace Fetch {

// Process-wide settings of the built-in network handlers. Their start values
// come from the environment:
//   LINTRA_TRANSFER_STALL_TIMEOUT  seconds without data before a transfer
//                                  fails with ErrorTimeout (default 30)
//   LINTRA_TRANSFER_REQUEST_TIMEOUT seconds a single request may take in
//                                  all before it fails with ErrorTimeout
//                                  (default 0: no limit; the stall time-out
//                                  and the minimum speed still apply)
//   LINTRA_CA_CERTIFICATES         PEM files, separated by ':', whose
//                                  certificates are trusted for TLS in
//                                  addition to the system's
// A change applies to transfers that start afterwards.
class LINTRAHOSTNETWORK_EXPORT TransferSettings
{
public:
    static int stallTimeout(); // milliseconds
    // Sets how long a transfer may go without data, in milliseconds.
    static void setStallTimeout(int msecs);

    // How long one request may take in all, in milliseconds; 0: no limit.
    static int requestTimeout();
    // Sets how long one request may take in all, in milliseconds; 0: no limit.
    static void setRequestTimeout(int msecs);

    // The certificates trusted in addition to the system's.
    static QList<QSslCertificate> additionalCaCertificates();
    // Replaces the additionally trusted certificates.
    static void setAdditionalCaCertificates(const QList<QSslCertificate> &certificates);
    // Trusts certificates in addition.
    static void addCaCertificates(const QList<QSslCertificate> &certificates);
    // Adds the certificates of a PEM file; false if it has none.
    static bool addCaCertificatesFromFile(const QString &path);

private:
    TransferSettings() = delete;
};

} // namespace Fetch

#endif

#ifndef LINTRAHOST_HTTPOPERATION_P_H
#define LINTRAHOST_HTTPOPERATION_P_H

#include "job.h"
#include "protocoloperation.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

namespace Fetch::Detail {

// One HEAD or DELETE through the thread's QNetworkAccessManager, with the
// redirects, the authentication and the stall watch that it needs.
// (Downloads: HttpDownload; uploads: HttpUpload.)
class HttpOperation : public ProtocolOperation
{
    Q_OBJECT
public:
    enum Method { Head, Delete };

    HttpOperation(Method method, const QUrl &url);
    ~HttpOperation() override;

    void start();
    void abort() override;

private:
    void send();
    void restart();
    void dropReply();
    void touch() { m_lastActivity.restart(); }
    void failWith(int error, const QString &text);

    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onStallCheck();
    void onAuthentication(QNetworkReply *reply, QAuthenticator *authenticator);
    void followRedirect(int status);

    QString statusText(int status) const;
    void failWithStatus(int status);

    Method m_method;
    QUrl m_url;     // as given, for messages
    QUrl m_current; // the request's URL, without user info
    QString m_user;
    QString m_password;
    bool m_credentialsOffered = false;
    QPointer<QNetworkAccessManager> m_manager; // shared by the thread's transfers
    QPointer<QNetworkReply> m_reply;
    QTimer m_watchdog;
    QElapsedTimer m_lastActivity;
    int m_stallTimeout = 0;
    int m_redirects = 0;
    QString m_sslErrors;
};

} // namespace Fetch::Detail

#endif

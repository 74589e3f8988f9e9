#ifndef LINTRAHOST_HTTPUPLOAD_P_H
#define LINTRAHOST_HTTPUPLOAD_P_H

#include "httpexchange_p.h"
#include "job.h"
#include "requestconditions.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

class QIODevice;

namespace Fetch::Detail {

class HttpOperation;

// A PUT of a local file, written straight to the socket in large chunks.
//
// QNetworkAccessManager hands an upload body to its network thread 16 KiB at
// a time with a round trip between the threads for each piece, which caps
// uploads at a fraction of what the loopback or a LAN carries; so uploads
// speak HTTP/1.1 themselves. A request with a body above 1 MiB asks
// "Expect: 100-continue", so an authentication request, a redirect or a
// refusal arrives before the body is sent. Only 307 and 308 to the same origin are followed; without Overwrite
// an existing target is refused (a HEAD first, and "If-None-Match: *").
class HttpUpload : public HttpExchange
{
    Q_OBJECT
public:
    HttpUpload(const QUrl &url, QIODevice *source, JobFlags flags, const RequestConditions &conditions = {});
    ~HttpUpload() override;

    void start();
    void abort() override;

private:
    void checkExistence();
    void connectToServer();
    qint64 queuedBytes() const;
    void sendRequest() override;
    void resendRequest() override;
    void readAnswer() override;
    bool answerCut() override;
    void socketWritten() override { sendBody(); }
    void stopTimers() override { m_continueTimer.stop(); }
    void sendBody();
    void startBody();
    void handleResponse();

    QIODevice *m_source;
    JobFlags m_flags;
    RequestConditions m_conditions;
    qint64 m_size = 0;
    qint64 m_sent = 0;
    bool m_sendingBody = false;
    bool m_expectRefused = false;
    bool m_haveAnswer = false; // the final head has arrived
    bool m_inSendBody = false; // sendBody() is running
    QPointer<HttpOperation> m_check;
    QTimer m_continueTimer;
};

} // namespace Fetch::Detail

#endif

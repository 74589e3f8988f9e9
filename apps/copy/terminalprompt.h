#ifndef LINTRA_COPY_TERMINALPROMPT_H
#define LINTRA_COPY_TERMINALPROMPT_H

#include <LintraHost/jobuidelegate.h>

#include <QtCore/QSet>

// Asks for a server's or a proxy's password on the controlling terminal,
// without echo. Without a terminal it declines, so that a copy run from a
// script fails instead of waiting. A question the user declined is not
// asked again for the other copies from that server.
class TerminalPrompt : public Fetch::JobUiDelegate
{
public:
    bool askCredentials(Fetch::Job *job, const QUrl &url, const QString &realm, const QString &refusal, QString *user,
                        QString *password) override;

private:
    bool ask(const QUrl &url, const QString &realm, const QString &refusal, QString *user, QString *password);

    QSet<QString> m_declined;
};

#endif

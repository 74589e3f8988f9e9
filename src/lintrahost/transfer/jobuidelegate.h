#ifndef LINTRAHOST_JOBUIDELEGATE_H
#define LINTRAHOST_JOBUIDELEGATE_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace Fetch {

class Job;

// How a job asks its user. A job without a delegate never asks: a server
// that wants a password it did not get fails the job, as batch programs
// expect. Give a job a delegate with JobWidgets::setUiDelegate(), or all
// jobs of the application with JobWidgets::setDefaultUiDelegate().
//
// Answers to a password question are remembered for the rest of the
// process, per scheme, host, port and realm, in memory only: they are never
// written to disk, logged, or shown in an error text or a URL.
class LINTRAHOST_EXPORT JobUiDelegate : public QObject
{
    Q_OBJECT
public:
    // A delegate; parent owns it.
    explicit JobUiDelegate(QObject *parent = nullptr);
    ~JobUiDelegate() override;

    // Asks for the user name and password that the server of url wants for
    // realm. user comes filled in with the name tried before, if any;
    // refusal is empty for the first question and otherwise says why the
    // previous answer did not do. Returns false when the user declined.
    // The default shows a PasswordDialog over the job's window and returns
    // after the user has answered; job may be gone by then. In a program
    // without a QApplication it declines.
    virtual bool askCredentials(Fetch::Job *job, const QUrl &url, const QString &realm, const QString &refusal,
                                QString *user, QString *password);

    // Forgets every password that was given in this process.
    static void forgetCredentials();

private:
    Q_DISABLE_COPY(JobUiDelegate)
};

} // namespace Fetch

#endif

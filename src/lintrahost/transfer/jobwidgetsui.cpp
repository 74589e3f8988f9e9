#include "jobwidgets.h"

#include "job_p.h"
#include "jobhooks_p.h"
#include "jobtracker.h"
#include "localizedstring.h"
#include "passworddialog.h"
#include "transferutil_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

// What of jobs needs widgets: their window, the progress display's tracker
// and the password dialog, handed to the QtCore half when this library loads.
namespace JobWidgets {

void setWindow(Fetch::Job *job, QWidget *window)
{
    if (job)
        Fetch::JobPrivate::get(job)->window = window;
}

QWidget *window(Fetch::Job *job)
{
    return job ? qobject_cast<QWidget *>(Fetch::JobPrivate::get(job)->window.data()) : nullptr;
}

Fetch::JobTracker *tracker()
{
    static QPointer<Fetch::JobTracker> instance;
    if (!instance)
        instance = new Fetch::JobTracker(QCoreApplication::instance());
    return instance;
}

} // namespace JobWidgets

namespace {

void trackJob(Fetch::Job *job)
{
    JobWidgets::tracker()->registerJob(job);
}

bool askWithDialog(Fetch::Job *job, const QUrl &url, const QString &realm, const QString &refusal, QString *user,
                   QString *password)
{
    QPointer<PasswordDialog> dialog = new PasswordDialog(JobWidgets::window(job));
    const QUrl server = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                     | QUrl::RemoveFragment);
    dialog->setPrompt(LocalizedString("lintra6", "The server %1 asks for a user name and a password.")
                          .subs(Fetch::Detail::displayUrl(server)).toString());
    dialog->setRealm(realm);
    dialog->setUserName(*user);
    dialog->setRefusal(refusal);
    // A job that is killed meanwhile takes its question with it.
    if (job)
        QObject::connect(job, &QObject::destroyed, dialog.data(), &QDialog::reject);
    const int answer = dialog->exec();
    // The dialog goes with its window when that is closed meanwhile.
    if (!dialog)
        return false;
    const bool accepted = answer == QDialog::Accepted;
    if (accepted) {
        *user = dialog->userName();
        *password = dialog->password();
    }
    delete dialog;
    return accepted;
}

[[maybe_unused]] const bool hooksSet = [] {
    Fetch::Detail::setJobStartedHook(&trackJob);
    Fetch::Detail::setCredentialsQuestion(&askWithDialog);
    return true;
}();

} // namespace

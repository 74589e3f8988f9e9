#include "jobuidelegate.h"

#include "httpauth_p.h"
#include "job.h"
#include "jobwidgets.h"
#include "localizedstring.h"
#include "passworddialog.h"
#include "transferutil_p.h"

#include <QtCore/QPointer>

namespace Fetch {

JobUiDelegate::JobUiDelegate(QObject *parent)
    : QObject(parent)
{
}

JobUiDelegate::~JobUiDelegate() = default;

bool JobUiDelegate::askCredentials(Job *job, const QUrl &url, const QString &realm, const QString &refusal,
                                   QString *user, QString *password)
{
    QPointer<PasswordDialog> dialog = new PasswordDialog(JobWidgets::window(job));
    const QUrl server = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                     | QUrl::RemoveFragment);
    dialog->setPrompt(LocalizedString("lintra6", "The server %1 asks for a user name and a password.")
                          .subs(Detail::displayUrl(server)).toString());
    dialog->setRealm(realm);
    dialog->setUserName(*user);
    dialog->setRefusal(refusal);
    // A job that is killed meanwhile takes its question with it.
    if (job)
        connect(job, &QObject::destroyed, dialog.data(), &QDialog::reject);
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

void JobUiDelegate::forgetCredentials()
{
    Detail::Http::CredentialCache::clear();
}

} // namespace Fetch

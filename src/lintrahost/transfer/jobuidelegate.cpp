#include "jobuidelegate.h"

#include "httpauth_p.h"
#include "jobhooks_p.h"

namespace Fetch {

JobUiDelegate::JobUiDelegate(QObject *parent)
    : QObject(parent)
{
}

JobUiDelegate::~JobUiDelegate() = default;

namespace {
Detail::CredentialsQuestion credentialsQuestion = nullptr;
}

void Detail::setCredentialsQuestion(CredentialsQuestion question)
{
    credentialsQuestion = question;
}

bool JobUiDelegate::askCredentials(Job *job, const QUrl &url, const QString &realm, const QString &refusal,
                                   QString *user, QString *password)
{
    return credentialsQuestion && credentialsQuestion(job, url, realm, refusal, user, password);
}

void JobUiDelegate::forgetCredentials()
{
    Detail::Http::CredentialCache::clear();
}

} // namespace Fetch

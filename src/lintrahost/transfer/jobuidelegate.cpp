#include "jobuidelegate.h"

#include "hostlibrary_p.h"
#include "hostlog_p.h"
#include "httpauth_p.h"
#include "jobhooks_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibrary>

namespace Fetch {

JobUiDelegate::JobUiDelegate(QObject *parent)
    : QObject(parent)
{
}

JobUiDelegate::~JobUiDelegate() = default;

namespace {

Detail::CredentialsQuestion credentialsQuestion = nullptr;

// The dialog is the widget half's. A widget program that uses nothing else of
// it (so that the linker leaves it out) still gets the dialog: loading the
// half hands it over. A program without widgets never loads them.
void loadWidgetHalf()
{
    static const bool tried = [] {
        const QCoreApplication *app = QCoreApplication::instance();
        if (!app || !app->inherits("QApplication"))
            return false;
        QLibrary library;
        if (!HostLibrary::load(QStringLiteral(LINTRAHOST_WIDGETS_LIBRARY), &library))
            qCWarning(LINTRAHOST_LOG, "The host's widget library could not be loaded: %ls", qUtf16Printable(library.errorString()));
        return true;
    }();
    Q_UNUSED(tried);
}

} // namespace

void Detail::setCredentialsQuestion(CredentialsQuestion question)
{
    credentialsQuestion = question;
}

bool JobUiDelegate::askCredentials(Job *job, const QUrl &url, const QString &realm, const QString &refusal,
                                   QString *user, QString *password)
{
    if (!credentialsQuestion)
        loadWidgetHalf();
    return credentialsQuestion && credentialsQuestion(job, url, realm, refusal, user, password);
}

void JobUiDelegate::forgetCredentials()
{
    Detail::Http::CredentialCache::clear();
}

} // namespace Fetch

/*
 * Downloads one file from behind nginx's password with a default delegate installed, and fills in
 * the dialog that this brings up. The driver acts from within the dialog's own event loop while
 * runJob() waits for the job. One dialog, no error and the right content together show that the
 * question reached the user and the answer reached the server.
 */
#include "modaldriver.h"
#include "nginxfixture.h"
#include "transfertest.h"

#include <LintraHost/jobuidelegate.h>
#include <LintraHost/jobwidgets.h>

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLineEdit>

using namespace Fetch;

// A widget program built on the host's QtCore half alone (nothing of the
// widget half linked): a password question still shows the dialog.
class tst_HostCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void passwordDialogWithoutWidgetHalfLinked();

private:
    NginxFixture m_nginx;
};

void tst_HostCore::initTestCase()
{
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
    QVERIFY(m_nginx.writeFile(QStringLiteral("a.txt"), "secret text"));
}

void tst_HostCore::passwordDialogWithoutWidgetHalfLinked()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    JobUiDelegate delegate;
    JobWidgets::setDefaultUiDelegate(&delegate);
    const QString nginxPassword = m_nginx.password();
    const QString nginxUser = m_nginx.user();
    std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<QDialog>([&](QDialog *dialog) {
        auto *user = dialog->findChild<QLineEdit *>(QStringLiteral("userName"));
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("password"));
        // Rejecting a dialog that lacks the fields ends its loop, so the test fails on the result
        // and does not hang.
        if (!user || !password) {
            dialog->reject();
            return;
        }
        user->setText(nginxUser);
        password->setText(nginxPassword);
        ModalDriver::click(dialog, "ok");
    }));
    const QString target = dir.filePath(QStringLiteral("a.txt"));
    const Outcome outcome = runJob(file_copy(m_nginx.url(NginxFixture::Auth, QStringLiteral("a.txt")), QUrl::fromLocalFile(target)));
    // The delegate lives on the stack, and a failing QCOMPARE returns at once, so the default is
    // taken back before the first check.
    JobWidgets::setDefaultUiDelegate(nullptr);
    QCOMPARE(driver->count(), 1);
    QCOMPARE(outcome.error, 0);
    QCOMPARE(readFile(target), QByteArray("secret text"));
}

QTEST_MAIN(tst_HostCore)
#include "tst_hostcore.moc"

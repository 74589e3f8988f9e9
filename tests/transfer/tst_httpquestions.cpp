/*
 * Runs download, upload, stat and move jobs against the password-protected location of a real
 * nginx, with a delegate that supplies the user and password. everyJobAsks_data() crosses four
 * kinds of job with URLs that do or don't name the user, and everyJobAsks() starts the job,
 * attaches the delegate and waits in runJob(). Each job must succeed after exactly one question.
 */
#include "answeringdelegate.h"
#include "nginxfixture.h"
#include "transfertest.h"

#include <LintraHost/jobwidgets.h>
#include <LintraHost/statjob.h>

#include <QtCore/QTemporaryDir>

using namespace Fetch;

// A job with a delegate asks it when the server wants a password, whatever
// the job does and whichever request meets the 401.
class tst_HttpQuestions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void everyJobAsks_data();
    void everyJobAsks();

private:
    NginxFixture m_nginx;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_HttpQuestions::initTestCase()
{
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
}

void tst_HttpQuestions::init()
{
    // Credentials kept from an earlier row could answer for the next one, and its delegate would
    // then record no question.
    JobUiDelegate::forgetCredentials();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_HttpQuestions::everyJobAsks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("userInUrl"); // as a recovered document's URL has it, without the password

    for (const bool userInUrl : {false, true}) {
        const QByteArray suffix = userInUrl ? ", user in the URL" : "";
        QTest::newRow("download" + suffix) << QStringLiteral("download") << userInUrl;
        QTest::newRow("upload" + suffix) << QStringLiteral("upload") << userInUrl;
        QTest::newRow("stat" + suffix) << QStringLiteral("stat") << userInUrl;
        // The GET, then the DELETE of the source.
        QTest::newRow("move to a local file" + suffix) << QStringLiteral("move") << userInUrl;
    }
}

void tst_HttpQuestions::everyJobAsks()
{
    QFETCH(QString, kind);
    QFETCH(bool, userInUrl);

    // The row's name becomes a file name of its own: "download, user in the URL" gives
    // "download-user_in_the_URL.txt".
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("-")).replace(u' ', u'_')
        + QStringLiteral(".txt");
    QVERIFY(m_nginx.writeFile(name, "behind the password"));
    QUrl url = m_nginx.url(NginxFixture::Auth, name);
    if (userInUrl)
        url.setUserName(m_nginx.user());
    const QString local = m_dir->filePath(QStringLiteral("local.txt"));

    Job *job = nullptr;
    StatJob *stat = nullptr;
    if (kind == QLatin1String("download")) {
        job = file_copy(url, QUrl::fromLocalFile(local), -1, Overwrite | HideProgressInfo);
    } else if (kind == QLatin1String("upload")) {
        QVERIFY(writeFile(local, "uploaded"));
        job = file_copy(QUrl::fromLocalFile(local), url, -1, Overwrite | HideProgressInfo);
    } else if (kind == QLatin1String("stat")) {
        // The second, typed pointer gives access to exists() and size(), which the common Job
        // pointer doesn't offer.
        job = stat = Fetch::stat(url, HideProgressInfo);
    } else {
        job = file_move(url, QUrl::fromLocalFile(local), -1, Overwrite | HideProgressInfo);
    }
    AnsweringDelegate delegate(m_nginx.user(), m_nginx.password());
    JobWidgets::setUiDelegate(job, &delegate);
    bool exists = false;
    qint64 size = -1;
    if (stat) {
        // The values are copied out while the result is being announced, since the job may be
        // deleted by the time runJob() returns.
        connect(stat, &Job::result, this, [&](Job *) {
            exists = stat->exists();
            size = stat->size();
        });
    }
    const Outcome outcome = runJob(job);

    QCOMPARE(outcome.error, 0);
    // One entry means one question, also for the move, whose DELETE has to reuse the answer given
    // for the GET.
    QCOMPARE(delegate.realms, QStringList{QStringLiteral("Lintra tests")});
    // The user offered to the delegate comes from the URL, and is an empty string if the URL names
    // none.
    QCOMPARE(delegate.offeredUsers, QStringList{userInUrl ? m_nginx.user() : QString()});
    if (kind == QLatin1String("stat")) {
        QVERIFY(exists);
        QCOMPARE(size, qint64(qstrlen("behind the password")));
    } else if (kind == QLatin1String("upload")) {
        QCOMPARE(m_nginx.readFile(name), QByteArray("uploaded"));
    } else {
        QCOMPARE(readFile(local), QByteArray("behind the password"));
    }
    // The source on the server goes only if the DELETE was authorized as well.
    if (kind == QLatin1String("move"))
        QVERIFY(!QFile::exists(m_nginx.localPath(name)));
}

QTEST_MAIN(tst_HttpQuestions)
#include "tst_httpquestions.moc"

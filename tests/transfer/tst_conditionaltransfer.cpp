/*
 * Uploads files under If-Match and If-None-Match conditions and compares the error and the file
 * left on the server with what each table row expects. Every helper takes the server's name and
 * picks the fixture from it, so one test body serves both servers. The validators test comes at it
 * from the other side: it checks that a download and a HEAD report matching tags, and that the
 * reported date is that of the served file.
 */
#include "../common/apachefixture.h"
#include "nginxfixture.h"
#include "transfertest.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/statjob.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <utime.h>

using namespace Fetch;

// Conditional uploads and the validators of answers, against a server that
// honours the conditions (Apache) and one that ignores them (nginx).
class tst_ConditionalTransfer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void validators_data();
    void validators();
    void conditionalPut_data();
    void conditionalPut();

private:
    // Writes a served file dated an hour ago, past the time in which Apache
    // only gives weak tags.
    bool serve(const QString &server, const QString &name, const QByteArray &data);
    QUrl url(const QString &server, const QString &name) const;
    QString localPath(const QString &server, const QString &name) const;

    ApacheFixture m_apache;
    NginxFixture m_nginx;
    // Holds the downloaded copies and the sources of the uploads, apart from the directories the
    // servers serve.
    QTemporaryDir m_dir;
};

void tst_ConditionalTransfer::initTestCase()
{
    QVERIFY2(m_apache.start(), qPrintable(m_apache.errorString()));
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
    QVERIFY(m_dir.isValid());
}

bool tst_ConditionalTransfer::serve(const QString &server, const QString &name, const QByteArray &data)
{
    const bool written = server == QLatin1String("apache") ? m_apache.writeFile(name, data) : m_nginx.writeFile(name, data);
    const qint64 past = QDateTime::currentSecsSinceEpoch() - 3600;
    struct utimbuf times = {time_t(past), time_t(past)};
    // The date is set only after a successful write, so false stands for a failure of either step.
    return written && ::utime(QFile::encodeName(localPath(server, name)).constData(), &times) == 0;
}

QUrl tst_ConditionalTransfer::url(const QString &server, const QString &name) const
{
    return server == QLatin1String("apache") ? m_apache.url(name) : m_nginx.url(NginxFixture::WebDav, name);
}

QString tst_ConditionalTransfer::localPath(const QString &server, const QString &name) const
{
    return server == QLatin1String("apache") ? m_apache.localPath(name) : m_nginx.localPath(name);
}


// Drops the weakness mark: W/"5-a" becomes "5-a", and a tag without the mark comes back unchanged.
// If-Match compares strongly, so a weak tag sent there would not match even the file it came from.
static QByteArray strong(const QByteArray &tag)
{
    return tag.startsWith("W/") ? tag.mid(2) : tag;
}

void tst_ConditionalTransfer::validators_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("apache") << QStringLiteral("apache");
    QTest::newRow("nginx") << QStringLiteral("nginx");
}

void tst_ConditionalTransfer::validators()
{
    QFETCH(QString, server);
    QVERIFY(serve(server, QStringLiteral("v.txt"), "validated\n"));

    FileCopyJob *get = file_copy(url(server, QStringLiteral("v.txt")), QUrl::fromLocalFile(m_dir.filePath(server + QStringLiteral("-v.txt"))), -1,
                                 Overwrite | HideProgressInfo);
    QByteArray getTag;
    QDateTime getDate;
    // The values are copied while the result is being delivered, because a job deletes itself
    // afterwards.
    connect(get, &Job::result, this, [&] {
        getTag = get->etag();
        getDate = get->lastModified();
    });
    QCOMPARE(runJob(get).error, 0);
    QVERIFY(!getTag.isEmpty());
    // Compared in whole seconds, since an HTTP date carries no fractions while the file system
    // may.
    QCOMPARE(getDate.toSecsSinceEpoch(), QFileInfo(localPath(server, QStringLiteral("v.txt"))).lastModified().toSecsSinceEpoch());

    StatJob *head = Fetch::stat(url(server, QStringLiteral("v.txt")), HideProgressInfo);
    QByteArray headTag;
    bool exists = false;
    connect(head, &Job::result, this, [&] {
        headTag = head->etag();
        exists = head->exists();
    });
    QCOMPARE(runJob(head).error, 0);
    QVERIFY(exists);
    // A server may mark the tag weak in one answer and not in the other; only the text behind the
    // mark has to agree.
    QCOMPARE(strong(headTag), strong(getTag));

    StatJob *missing = Fetch::stat(url(server, QStringLiteral("none.txt")), HideProgressInfo);
    // Starts out true, so that the false expected below can only come from the handler. A missing
    // file is an answer here and not an error of the job.
    exists = true;
    connect(missing, &Job::result, this, [&] { exists = missing->exists(); });
    QCOMPARE(runJob(missing).error, 0);
    QVERIFY(!exists);
}

void tst_ConditionalTransfer::conditionalPut_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("error");

    QTest::newRow("apache, current tag") << "apache" << true << "current" << 0;
    QTest::newRow("apache, stale tag") << "apache" << true << "stale" << int(ErrorPreconditionFailed);
    QTest::newRow("apache, none-match onto a file") << "apache" << true << "none" << int(ErrorPreconditionFailed);
    QTest::newRow("apache, none-match onto nothing") << "apache" << false << "none" << 0;
    // The same conditions that Apache refuses above end without an error here, and the file is
    // replaced.
    QTest::newRow("nginx, stale tag ignored") << "nginx" << true << "stale" << 0;
    QTest::newRow("nginx, none-match ignored") << "nginx" << true << "none" << 0;
}

void tst_ConditionalTransfer::conditionalPut()
{
    QFETCH(QString, server);
    QFETCH(bool, existing);
    QFETCH(QString, condition);
    QFETCH(int, error);

    // Gives each row its own file, so no row finds what another one left: "apache, stale tag"
    // becomes put-apache_stale_tag.txt.
    const QString name = QStringLiteral("put-%1.txt").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(','));
    if (existing)
        QVERIFY(serve(server, name, "theirs\n"));

    RequestConditions conditions;
    if (condition == QLatin1String("current")) {
        StatJob *head = Fetch::stat(url(server, name), HideProgressInfo);
        connect(head, &Job::result, this, [&] { conditions.ifMatch = strong(head->etag()); });
        QCOMPARE(runJob(head).error, 0);
        QVERIFY(!conditions.ifMatch.isEmpty());
    } else if (condition == QLatin1String("stale")) {
        // Well formed, quotes included, but not the tag of the served file.
        conditions.ifMatch = "\"0-0-0\"";
    } else {
        conditions.ifNoneMatchAny = true;
    }

    const QString source = m_dir.filePath(name);
    QVERIFY(writeFile(source, "ours\n"));
    // Overwrite is set in every row, so a refusal comes from the condition and not from the file
    // being there.
    FileCopyJob *put = file_copy(QUrl::fromLocalFile(source), url(server, name), -1, Overwrite | HideProgressInfo);
    put->setConditions(conditions);
    const Outcome outcome = runJob(put);
    QCOMPARE(outcome.error, error);
    // A refused upload must leave the old content whole, so the file is read from disk and not
    // through the server.
    QCOMPARE(readFile(localPath(server, name)), QByteArray(error ? "theirs\n" : "ours\n"));
    if (error)
        QVERIFY2(outcome.text.contains(name), qPrintable(outcome.text));
}

QTEST_GUILESS_MAIN(tst_ConditionalTransfer)

#include "tst_conditionaltransfer.moc"

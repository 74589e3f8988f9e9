#include "transfertest.h"

#include <LintraHost/jobstatuswidget.h>
#include <LintraHost/jobtracker.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/protocolinfo.h>
#include <LintraHost/statjob.h>

#include <QtCore/QMetaType>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Fetch;

// The life cycle every job shares, the protocol register, most-local URLs and
// the progress display, on handlers of the test's own.
class tst_Job : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void metaTypeName();
    void protocolClass_data();
    void protocolClass();
    void killBeforeStartTouchesNothing_data();
    void killBeforeStartTouchesNothing();
    void resultOnceFromEventLoop();
    void killWhileRunning_data();
    void killWhileRunning();
    void quietKillWithResultPending();
    void progressSignals();
    void mostLocalUrl_data();
    void mostLocalUrl();
    void statusWidgetShowsAndCancels();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<TestHandler> m_remote;
    std::shared_ptr<TestHandler> m_local;
};

void tst_Job::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_remote = std::make_shared<TestHandler>(QStringLiteral(":internet"));
    m_local = std::make_shared<TestHandler>(QStringLiteral(":local"), m_dir->path());
    ProtocolInfo::registerHandler(QStringLiteral("testnet"), m_remote);
    ProtocolInfo::registerHandler(QStringLiteral("testlocal"), m_local);
}

void tst_Job::cleanup()
{
    ProtocolInfo::unregisterHandler(QStringLiteral("testnet"));
    ProtocolInfo::unregisterHandler(QStringLiteral("testlocal"));
    m_dir.reset();
}

void tst_Job::metaTypeName()
{
    QCOMPARE(QByteArray(QMetaType::fromType<Job *>().name()), QByteArray("Fetch::Job*"));
    QCOMPARE(QMetaType::fromName("Fetch::Job*"), QMetaType::fromType<Job *>());

    // A connection by signature, queued, carries the pointer.
    FileCopyJob *job = file_copy(QUrl(QStringLiteral("testnet://host/a")), QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("a"))));
    QSignalSpy spy(job, SIGNAL(result(Fetch::Job*)));
    QObject receiver;
    QVERIFY(connect(job, SIGNAL(result(Fetch::Job*)), &receiver, SLOT(deleteLater()), Qt::QueuedConnection));
    QVERIFY(spy.wait());
    QCOMPARE(spy.at(0).at(0).value<Job *>(), job);
}

void tst_Job::protocolClass_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("protocolClass");
    QTest::newRow("file") << "file" << ":local";
    QTest::newRow("http") << "http" << ":internet";
    QTest::newRow("https") << "https" << ":internet";
    QTest::newRow("case-insensitive") << "HTTPS" << ":internet";
    QTest::newRow("registered by the application") << "testlocal" << ":local";
    QTest::newRow("no handler") << "gopher" << "";
}

void tst_Job::protocolClass()
{
    QFETCH(QString, scheme);
    QFETCH(QString, protocolClass);
    QCOMPARE(ProtocolInfo::protocolClass(scheme), protocolClass);
    QCOMPARE(ProtocolInfo::isKnownProtocol(scheme), !protocolClass.isEmpty());
}

void tst_Job::killBeforeStartTouchesNothing_data()
{
    QTest::addColumn<int>("verbosity");
    QTest::newRow("quietly") << int(Job::Quietly);
    QTest::newRow("with result") << int(Job::EmitResult);
}

void tst_Job::killBeforeStartTouchesNothing()
{
    QFETCH(int, verbosity);
    const QString dest = m_dir->filePath(QStringLiteral("dest.txt"));
    FileCopyJob *job = file_copy(QUrl(QStringLiteral("testnet://host/doc.txt")), QUrl::fromLocalFile(dest));
    QVERIFY(job->kill(Job::KillVerbosity(verbosity)));
    const Outcome outcome = runJob(job);

    QVERIFY(outcome.deleted);
    QCOMPARE(m_remote->calls, 0);
    QVERIFY(!QFileInfo::exists(dest));
    QCOMPARE(strayFiles(m_dir->path(), {}), QStringList());
    if (verbosity == Job::Quietly) {
        QCOMPARE(outcome.results, 0);
    } else {
        QCOMPARE(outcome.results, 1);
        QCOMPARE(outcome.error, int(ErrorCancelled));
        QCOMPARE(outcome.text, QStringLiteral("The transfer of testnet://host/doc.txt was cancelled."));
    }
}

void tst_Job::resultOnceFromEventLoop()
{
    const QString dest = m_dir->filePath(QStringLiteral("dest.txt"));
    FileCopyJob *job = file_copy(QUrl(QStringLiteral("testnet://host/doc.txt")), QUrl::fromLocalFile(dest));
    QSignalSpy results(job, &Job::result);
    QCOMPARE(job->srcUrl(), QUrl(QStringLiteral("testnet://host/doc.txt")));
    QCOMPARE(job->destUrl(), QUrl::fromLocalFile(dest));
    const Outcome outcome = runJob(job);

    QCOMPARE(outcome.results, 1);
    QCOMPARE(outcome.error, 0);
    QCOMPARE(outcome.text, QString());
    QCOMPARE(outcome.mimeTypes, QStringList{QStringLiteral("text/x-test")});
    QVERIFY(outcome.mimeBeforeResult);
    QVERIFY(outcome.deleted);
    QCOMPARE(readFile(dest), m_remote->payload);
    QCOMPARE(strayFiles(m_dir->path(), {QStringLiteral("dest.txt")}), QStringList());
}

void tst_Job::killWhileRunning_data()
{
    killBeforeStartTouchesNothing_data();
}

void tst_Job::killWhileRunning()
{
    QFETCH(int, verbosity);
    m_remote->autoFinish = false;
    const QString dest = m_dir->filePath(QStringLiteral("dest.txt"));
    QVERIFY(writeFile(dest, "old"));
    FileCopyJob *job = file_copy(QUrl(QStringLiteral("testnet://host/doc.txt")), QUrl::fromLocalFile(dest), -1, Overwrite);
    QTRY_VERIFY(m_remote->last);
    // The download is under way into a hidden sibling.
    QCOMPARE(strayFiles(m_dir->path(), {QStringLiteral("dest.txt")}).size(), 1);
    QPointer<ProtocolOperation> operation = m_remote->last;

    QVERIFY(job->kill(Job::KillVerbosity(verbosity)));
    QVERIFY(!job->kill(Job::KillVerbosity(verbosity)) || verbosity == Job::Quietly);
    const Outcome outcome = runJob(job);

    QVERIFY(outcome.deleted);
    QVERIFY(!operation || operation->isAborted());
    QCOMPARE(outcome.results, verbosity == Job::Quietly ? 0 : 1);
    if (verbosity == Job::EmitResult)
        QCOMPARE(outcome.error, int(ErrorCancelled));
    QCOMPARE(readFile(dest), QByteArray("old"));
    QCOMPARE(strayFiles(m_dir->path(), {QStringLiteral("dest.txt")}), QStringList());
}

void tst_Job::quietKillWithResultPending()
{
    // The work is over but result() has not been delivered yet: a quiet kill
    // must still keep it away from the caller, who has forgotten the job.
    m_remote->autoFinish = false;
    FileCopyJob *job = file_copy(QUrl(QStringLiteral("testnet://host/doc.txt")),
                                 QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("dest.txt"))));
    QSignalSpy results(job, &Job::result);
    QTRY_VERIFY(m_remote->last);
    bool killed = false;
    connect(m_remote->last, &ProtocolOperation::finished, this, [&] {
        QVERIFY(job->isFinished());
        killed = job->kill(Job::Quietly);
    });
    m_remote->last->finish();
    const Outcome outcome = runJob(job);
    QVERIFY(killed);
    QCOMPARE(outcome.results, 0);
    QCOMPARE(results.count(), 0);
    QVERIFY(outcome.deleted);
}

void tst_Job::progressSignals()
{
    m_remote->autoFinish = false;
    FileCopyJob *job = file_copy(QUrl(QStringLiteral("testnet://host/doc.txt")),
                                 QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("dest.txt"))));
    QSignalSpy total(job, &Job::totalSize);
    QSignalSpy processed(job, &Job::processedSize);
    QSignalSpy percent(job, &Job::percentChanged);
    QSignalSpy description(job, &Job::descriptionChanged);
    QTRY_VERIFY(m_remote->last);
    m_remote->last->setProgress(25, 100);
    m_remote->last->setProgress(50, 100);

    QCOMPARE(total.count(), 1);
    QCOMPARE(total.at(0).at(1).toLongLong(), 100);
    QCOMPARE(processed.last().at(1).toLongLong(), 50);
    QCOMPARE(percent.last().at(1).value<unsigned long>(), 50ul);
    QCOMPARE(job->percent(), 50ul);
    QCOMPARE(description.count(), 1);
    QCOMPARE(job->description(), QStringLiteral("Downloading testnet://host/doc.txt"));
    job->kill();
    runJob(job);
}

void tst_Job::mostLocalUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected"); // local path below the test folder, or the error text

    QTest::newRow("file maps to itself") << QUrl::fromLocalFile(QStringLiteral("/no/such/file.txt")) << 0 << "/no/such/file.txt";
    QTest::newRow(":local handler maps") << QUrl(QStringLiteral("testlocal://host/sub/a.txt")) << 0 << "<dir>/sub/a.txt";
    QTest::newRow("other handler") << QUrl(QStringLiteral("testnet://host/a.txt")) << int(ErrorNoLocalUrl)
                                   << "testnet://host/a.txt is not a local file.";
    QTest::newRow("http") << QUrl(QStringLiteral("http://user:secret@127.0.0.1:9/a.txt")) << int(ErrorNoLocalUrl)
                          << "http://user@127.0.0.1:9/a.txt is not a local file.";
    QTest::newRow("no handler") << QUrl(QStringLiteral("gopher://host/a")) << int(ErrorUnsupportedProtocol)
                                << "The protocol \"gopher\" of gopher://host/a is not supported.";
}

void tst_Job::mostLocalUrl()
{
    QFETCH(QUrl, url);
    QFETCH(int, error);
    QFETCH(QString, expected);
    expected.replace(QLatin1String("<dir>"), m_dir->path());

    StatJob *job = Fetch::mostLocalUrl(url, HideProgressInfo);
    QPointer<StatJob> guard(job);
    QUrl local;
    connect(job, &Job::result, this, [&] { local = guard->mostLocalUrl(); });
    const Outcome outcome = runJob(job);
    QCOMPARE(outcome.results, 1);
    QCOMPARE(outcome.error, error);
    if (error) {
        QCOMPARE(outcome.text, expected);
        QCOMPARE(local, url);
    } else {
        QCOMPARE(local, QUrl::fromLocalFile(expected));
    }
}

void tst_Job::statusWidgetShowsAndCancels()
{
    m_remote->autoFinish = false;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *status = new JobStatusWidget(&window);
    layout->addWidget(status);
    QWidget otherWindow;
    auto *otherStatus = new JobStatusWidget(&otherWindow);
    window.show();

    FileCopyJob *shown = file_copy(QUrl(QStringLiteral("testnet://host/a.txt")),
                                   QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("a.txt"))));
    JobWidgets::setWindow(shown, &window);
    QCOMPARE(JobWidgets::window(shown), &window);
    FileCopyJob *hidden = file_copy(QUrl(QStringLiteral("testnet://host/b.txt")),
                                    QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("b.txt"))), -1, HideProgressInfo);
    QTRY_COMPARE(m_remote->calls, 2);

    QCOMPARE(status->shownJobs(), QList<Job *>{shown});
    QVERIFY(status->isVisible());
    QCOMPARE(otherStatus->shownJobs(), QList<Job *>());
    QVERIFY(!JobWidgets::tracker()->jobs().contains(hidden));

    QSignalSpy results(shown, &Job::result);
    const QList<QToolButton *> buttons = status->findChildren<QToolButton *>();
    QCOMPARE(buttons.size(), 1);
    buttons.first()->click();
    const Outcome outcome = runJob(shown);
    QCOMPARE(results.count(), 1);
    QCOMPARE(outcome.error, int(ErrorCancelled));
    QCOMPARE(status->shownJobs(), QList<Job *>());
    QCOMPARE(status->message(), outcome.text);

    // A job whose end is not to be announced leaves the message alone.
    FileCopyJob *quiet = file_copy(QUrl(QStringLiteral("testnet://host/c.txt")),
                                   QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("c.txt"))));
    quiet->setFinishedNotificationHidden(true);
    QTRY_COMPARE(m_remote->calls, 3);
    QCOMPARE(status->shownJobs(), QList<Job *>{quiet});
    quiet->kill(Job::EmitResult);
    runJob(quiet);
    QCOMPARE(status->shownJobs(), QList<Job *>());
    QCOMPARE(status->message(), outcome.text);

    hidden->kill();
    runJob(hidden);
}

QTEST_MAIN(tst_Job)
#include "tst_job.moc"

#include <Lintra/readwritepart.h>
#include <Lintra/recoverycopy.h>

#include <LintraHost/jobwidgets.h>

#include "answeringdelegate.h"
#include "apachefixture.h"
#include "../documents/testparts.h"
#include "conflicttest.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

using namespace Lintra;

// Saves of a document on a password-protected WebDAV folder whose URL
// names the user but not the password, as a recovered document's does:
// the password typed into the question serves every request of the save,
// so that a colleague's change in between is a conflict for the user.
class tst_PasswordConflicts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void changedElsewhere_data();
    void changedElsewhere();

private:
    // Someone else's upload with the same account, as with curl -u -T.
    bool colleagueUploads(const QUrl &url, const QByteArray &data);
    // The entity tag of url, asked with the password, as with curl -u -I.
    QByteArray colleagueAsks(const QUrl &url);
    QByteArray curl(const QStringList &arguments, const QByteArray &input = QByteArray());

    ApacheFixture m_apache;
    std::unique_ptr<AnsweringDelegate> m_user;
};

void tst_PasswordConflicts::initTestCase()
{
    QVERIFY2(m_apache.start(), qPrintable(m_apache.errorString()));
}

void tst_PasswordConflicts::init()
{
    Fetch::JobUiDelegate::forgetCredentials();
    m_user = std::make_unique<AnsweringDelegate>(m_apache.user(), m_apache.password());
    JobWidgets::setDefaultUiDelegate(m_user.get());
}

void tst_PasswordConflicts::cleanup()
{
    JobWidgets::setDefaultUiDelegate(nullptr);
    m_user.reset();
}

QByteArray tst_PasswordConflicts::curl(const QStringList &arguments, const QByteArray &input)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("-f"), QStringLiteral("-u"),
                                                   m_apache.user() + QLatin1Char(':') + m_apache.password()}
                                           + arguments);
    curl.write(input);
    curl.closeWriteChannel();
    if (!curl.waitForFinished(30000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0) {
        qWarning("curl: %s", curl.readAllStandardError().constData());
        return QByteArray();
    }
    return curl.readAllStandardOutput();
}

static QString withoutUser(QUrl url)
{
    url.setUserInfo(QString());
    return url.toString();
}

bool tst_PasswordConflicts::colleagueUploads(const QUrl &url, const QByteArray &data)
{
    return !curl({QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("-T"), QStringLiteral("-"), withoutUser(url)}, data)
                .isEmpty();
}

QByteArray tst_PasswordConflicts::colleagueAsks(const QUrl &url)
{
    const QList<QByteArray> lines = curl({QStringLiteral("-I"), withoutUser(url)}).split('\n');
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith("etag:"))
            return line.mid(5).trimmed();
    }
    return QByteArray();
}

void tst_PasswordConflicts::changedElsewhere_data()
{
    // "saved": we saved once before the colleague's upload; "first": theirs
    // came before our first save; "recovered": theirs came while the shell
    // was gone, and its recovery record names the version of before.
    QTest::addColumn<QString>("history");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("onServer");

    for (const char *history : {"saved", "first", "recovered"}) {
        QTest::addRow("%s, cancel", history) << QString::fromLatin1(history) << QByteArray("cancel") << QByteArray("theirs");
        QTest::addRow("%s, overwrite", history) << QString::fromLatin1(history) << QByteArray("primaryAction")
                                                << QByteArray("ours again");
    }
}

void tst_PasswordConflicts::changedElsewhere()
{
    QFETCH(QString, history);
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, onServer);

    const QString name = QString::fromLatin1(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"))
        + QStringLiteral(".txt");
    QVERIFY(m_apache.writeFile(name, "loaded"));
    // Changed a minute ago: its tag is strong from the start.
    QFile served(m_apache.localPath(name));
    QVERIFY(served.open(QIODevice::ReadWrite));
    QVERIFY(served.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    served.close();
    const QUrl url = m_apache.secretUrl(name);
    QVERIFY(url.password().isEmpty() && url.userName() == m_apache.user());

    TestEditor part;
    if (history == QLatin1String("recovered")) {
        // What a shell killed while editing the document leaves behind.
        const QByteArray tag = colleagueAsks(url);
        QVERIFY2(tag.startsWith('"'), tag.constData());
        const QString folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lintra/recovery");
        QVERIFY(QDir().mkpath(folder));
        const QJsonObject record{{QStringLiteral("url"), url.toString()},
                                 {QStringLiteral("partId"), QStringLiteral("testeditor")},
                                 {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                                 {QStringLiteral("etag"), QString::fromLatin1(tag)},
                                 {QStringLiteral("pid"), 0x3fffffff}};
        QVERIFY(!writeFile(folder + QStringLiteral("/killed.json"), QJsonDocument(record).toJson()).isEmpty());
        QVERIFY(!writeFile(folder + QStringLiteral("/killed.data"), "ours again").isEmpty());
        QVERIFY(colleagueUploads(url, "theirs"));
        const QList<RecoveryCopy> copies = RecoveryCopy::orphaned();
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.first().recover(&part));
        QCOMPARE(part.url(), url);
        QCOMPARE(m_user->asked(), 0);
    } else {
        SignalLog opened(&part);
        QVERIFY(part.openUrl(url));
        WAIT_FOR(opened.finished());
        QCOMPARE(opened.entries.last(), QStringLiteral("completed"));
        QCOMPARE(part.text, QByteArray("loaded"));
        QCOMPARE(m_user->asked(), 1);
        QCOMPARE(m_user->offeredUsers, QStringList{m_apache.user()});
        QCOMPARE(m_user->realms, QStringList{QStringLiteral("Lintra secret")});

        if (history == QLatin1String("saved")) {
            Questions none("cancel");
            part.edit("ours");
            SignalLog log(&part);
            QVERIFY(part.save());
            QVERIFY2(part.waitSaveComplete(), qPrintable(log.entries.join(u'\n')));
            QCOMPARE(m_apache.readFile(name), QByteArray("ours"));
            QCOMPARE(none.count(), 0);
        }
        QVERIFY(colleagueUploads(url, "theirs"));
        part.edit("ours again");
    }
    QCOMPARE(m_apache.readFile(name), QByteArray("theirs"));

    // Their version is not overwritten unasked, and the user gets the
    // choice, not an error.
    Questions questions(button);
    QVERIFY(part.save());
    const bool saved = onServer == "ours again";
    QCOMPARE(part.waitSaveComplete(), saved);
    QCOMPARE(m_apache.readFile(name), onServer);
    QCOMPARE(questions.count(), 1);
    QVERIFY2(questions.texts.first().contains(name), qPrintable(questions.texts.first()));
    QCOMPARE(questions.buttons.first().join(u',').remove(u'&'), QStringLiteral("Overwrite,Save As…,Cancel"));
    QCOMPARE(part.isModified(), !saved);
    // The password was typed once, for the first request.
    QCOMPARE(m_user->asked(), 1);
    QCOMPARE(m_user->offeredUsers, QStringList{m_apache.user()});
    if (part.isModified())
        part.setModified(false);
}

QTEST_MAIN(tst_PasswordConflicts)

#include "tst_passwordconflicts.moc"

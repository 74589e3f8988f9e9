#include <Lintra/readwritepart.h>

#include "nginxfixture.h"
#include "testparts.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

using namespace Lintra;

// Documents on a real web server: downloads from plain locations, uploads to
// a WebDAV location, and a location that refuses uploads.
class tst_RemoteDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void openHttp_data();
    void openHttp();
    void notFound();
    void saveToWebDav();
    void saveAsToWebDav();
    void uploadRefused();
    void saveAsRefused();
    void partDestroyedBeforeUploadEnds();

private:
    bool openAndEdit(TestEditor *part, const QUrl &url);

    NginxFixture m_nginx;
    QTemporaryDir m_dir;
};

void tst_RemoteDocuments::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
}

bool tst_RemoteDocuments::openAndEdit(TestEditor *part, const QUrl &url)
{
    SignalLog log(part);
    if (!part->openUrl(url) || !QTest::qWaitFor([&log] { return log.finished(); }, 60000))
        return false;
    part->edit("edited on the client");
    return log.entries.last() == QLatin1String("completed");
}

void tst_RemoteDocuments::openHttp_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("then closed") << false;
    QTest::newRow("then destroyed") << true;
}

void tst_RemoteDocuments::openHttp()
{
    QFETCH(bool, destroy);
    QVERIFY(m_nginx.writeFile(QStringLiteral("served.txt"), "served text"));
    const QUrl url = m_nginx.url(NginxFixture::Plain, QStringLiteral("served.txt"));

    auto *part = new TestViewer(nullptr, PluginMetaData::fromJsonObject(QJsonObject(), QStringLiteral("remoteviewer")));
    SignalLog log(part);
    QVERIFY(part->openUrl(url));
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + url.toString(), QStringLiteral("started job")}));
    QVERIFY(log.lastJob);
    WAIT_FOR(log.finished());
    QCOMPARE(log.entries.mid(2), (QStringList{QLatin1String("caption ") + url.toString(), QStringLiteral("completed")}));
    QCOMPARE(part->contents, QByteArray("served text"));
    QCOMPARE(part->arguments().mimeType(), QStringLiteral("text/plain"));

    const QString temporary = part->localFilePath();
    const QFileInfo info(temporary);
    QCOMPARE(info.absolutePath(), QDir::tempPath());
    QVERIFY(info.fileName().startsWith(QLatin1String("remoteviewer")));
    QVERIFY(info.fileName().endsWith(QLatin1String(".txt")));
    QCOMPARE(info.fileName().size(), int(qstrlen("remoteviewer") + 6 + 4));

    log.entries.clear();
    if (destroy) {
        delete part;
        QVERIFY(log.entries.isEmpty());
    } else {
        QVERIFY(part->closeUrl());
        QCOMPARE(log.entries, QStringList{QStringLiteral("urlChanged ")});
        delete part;
    }
    QVERIFY(!QFile::exists(temporary));
}

void tst_RemoteDocuments::notFound()
{
    const QUrl url = m_nginx.url(NginxFixture::Plain, QStringLiteral("missing.txt"));
    TestViewer part;
    SignalLog log(&part);
    QVERIFY(part.openUrl(url));
    WAIT_FOR(log.finished());
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + url.toString(), QStringLiteral("started job"),
                                       QLatin1String("canceled The server answered 404 Not Found for ")
                                           + url.toString() + QLatin1Char('.')}));
    QCOMPARE(part.openCount, 0);
    QCOMPARE(part.url(), url);
    const QString temporary = part.localFilePath();
    QVERIFY(part.closeUrl());
    QVERIFY(!QFile::exists(temporary));
}

void tst_RemoteDocuments::saveToWebDav()
{
    QVERIFY(m_nginx.writeFile(QStringLiteral("dav-doc.txt"), "on the server"));
    TestEditor part;
    QVERIFY(openAndEdit(&part, m_nginx.url(NginxFixture::WebDav, QStringLiteral("dav-doc.txt"))));
    QCOMPARE(part.text, QByteArray("edited on the client"));
    part.text = "saved from the client";
    SignalLog log(&part);
    QVERIFY(part.save());
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(log.entries, QStringList{QStringLiteral("completed")});
    QCOMPARE(m_nginx.readFile(QStringLiteral("dav-doc.txt")), QByteArray("saved from the client"));
    QVERIFY(!part.isModified());
}

void tst_RemoteDocuments::saveAsToWebDav()
{
    const QString original = writeFile(m_dir.filePath(QStringLiteral("local.txt")), "local text");
    const QUrl target = m_nginx.url(NginxFixture::WebDav, QStringLiteral("new/uploaded.txt"));
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(original)));
    part.edit("uploaded text");
    SignalLog log(&part);
    QVERIFY(part.saveAs(target));
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + target.toString(),
                                       QLatin1String("caption ") + target.toString(), QStringLiteral("completed")}));
    QCOMPARE(m_nginx.readFile(QStringLiteral("new/uploaded.txt")), QByteArray("uploaded text"));
    QCOMPARE(part.url(), target);
    QCOMPARE(readFile(original), QByteArray("local text"));
}

void tst_RemoteDocuments::uploadRefused()
{
    QVERIFY(m_nginx.writeFile(QStringLiteral("readonly.txt"), "as served"));
    const QUrl url = m_nginx.url(NginxFixture::Plain, QStringLiteral("readonly.txt"));
    TestEditor part;
    QVERIFY(openAndEdit(&part, url));
    SignalLog log(&part);
    QVERIFY(part.save());
    QVERIFY(!part.waitSaveComplete());
    QCOMPARE(log.entries, QStringList{QLatin1String("canceled The server answered 405 Not Allowed for ")
                                      + url.toString() + QLatin1Char('.')});
    QVERIFY(part.isModified());
    QCOMPARE(m_nginx.readFile(QStringLiteral("readonly.txt")), QByteArray("as served"));
    // The edited text is still in the part's file, ready for the next try.
    QCOMPARE(readFile(part.localFilePath()), QByteArray("edited on the client"));
}

void tst_RemoteDocuments::saveAsRefused()
{
    const QString original = writeFile(m_dir.filePath(QStringLiteral("mine.txt")), "my text");
    const QUrl url = QUrl::fromLocalFile(original);
    const QUrl target = m_nginx.url(NginxFixture::Plain, QStringLiteral("refused.txt"));
    TestEditor part;
    QVERIFY(part.openUrl(url));
    part.edit("my edited text");
    SignalLog log(&part);
    QVERIFY(part.saveAs(target));
    QVERIFY(!part.waitSaveComplete());
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + target.toString(),
                                       QLatin1String("caption ") + target.toString(),
                                       QLatin1String("urlChanged ") + url.toString(),
                                       QLatin1String("caption ") + original,
                                       QLatin1String("canceled The server answered 405 Not Allowed for ")
                                           + target.toString() + QLatin1Char('.')}));
    QCOMPARE(part.url(), url);
    QCOMPARE(part.localFilePath(), original);
    QVERIFY(part.isModified());

    // The user's document survives closing, and saving goes back to it.
    QVERIFY(part.save());
    QCOMPARE(readFile(original), QByteArray("my edited text"));
    QVERIFY(part.closeUrl());
    QVERIFY(QFile::exists(original));
}

void tst_RemoteDocuments::partDestroyedBeforeUploadEnds()
{
    QVERIFY(m_nginx.writeFile(QStringLiteral("outlive.txt"), "old"));
    auto *part = new TestEditor;
    QVERIFY(openAndEdit(part, m_nginx.url(NginxFixture::WebDav, QStringLiteral("outlive.txt"))));
    QVERIFY(part->save());
    delete part;
    WAIT_FOR(m_nginx.readFile(QStringLiteral("outlive.txt")) == "edited on the client");
}

QTEST_MAIN(tst_RemoteDocuments)
#include "tst_remotedocuments.moc"

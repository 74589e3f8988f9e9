/*
 * Puts text editor parts on a document of a real server and follows its lock from the first edit
 * to the save or close. setModified(true) stands in for typing and starts the locking, which runs
 * in the event loop, so the tests poll until the lock shows. Dialogs are answered by a ModalDriver
 * that has to be in place before the call that may open one. Parts made during a test are kept in
 * m_parts, and cleanup() deletes them even after a failed check.
 */
#include "apachefixture.h"
#include "lockdiscovery.h"
#include "modaldriver.h"

#include "../parts/sampleparts.h"

#include <Lintra/readwritepart.h>
#include <Lintra/recoverycopy.h>
#include <LintraHost/documentlock.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>

#include <memory>

// Two text editors on one document of Apache mod_dav: the first to edit
// locks it, the second is told who holds it.
class tst_EditingLocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void secondEditorIsToldWho_data();
    void secondEditorIsToldWho();
    void lockHolderSaves();
    void recoveryGivesTheLockBack();
    void lostLockToldAtSave();

private:
    Lintra::ReadWritePart *openEditor(const QUrl &url);
    QStringList serverLocks(const QString &path) const;

    ApacheFixture m_apache;
    QList<Lintra::ReadWritePart *> m_parts;
};

void tst_EditingLocks::initTestCase()
{
    // Runs before the config path is looked up, since a change of folders after that would leave
    // lintrarc in the old place.
    isolateUserFolders();
    // Recovery copies a moment after the first edit.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(QDir().mkpath(config));
    QFile settings(config + QStringLiteral("/lintrarc"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Recovery]\nSaveDelay=0.2\n");
    settings.close();
    // A static switch for the whole process, set before any editor opens a document.
    Fetch::DocumentLock::setEditingLocksEnabled(true);
    QVERIFY2(m_apache.start(), qPrintable(m_apache.errorString()));
}

// Runs before every test and every data row, so a saved or changed doc.txt does not carry over.
void tst_EditingLocks::init()
{
    QVERIFY(m_apache.writeFile("doc.txt", "shared text\n"));
}

void tst_EditingLocks::cleanup()
{
    qDeleteAll(m_parts);
    m_parts.clear();
}

// Returns null if the part cannot be made, refuses the address or does not complete within 10
// seconds. The part joins m_parts before it is opened, so cleanup() also deletes one that failed
// to open. wait() sees signals from its own start on, so completed has to come from the event loop
// after openUrl() has returned.
Lintra::ReadWritePart *tst_EditingLocks::openEditor(const QUrl &url)
{
    auto *part = createSamplePart<Lintra::ReadWritePart>("texteditor");
    if (!part)
        return nullptr;
    m_parts.append(part);
    QSignalSpy completed(part, &Lintra::ReadOnlyPart::completed);
    if (!part->openUrl(url) || !completed.wait(10000))
        return nullptr;
    return part;
}

QStringList tst_EditingLocks::serverLocks(const QString &path) const
{
    // Gives owners, not tokens; the tests also use the size of the list to count locks.
    return lockOwners(m_apache.url(path));
}

void tst_EditingLocks::secondEditorIsToldWho_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("read-only") << QByteArray("primaryAction");
    QTest::newRow("edit-anyway") << QByteArray("secondaryAction");
}

void tst_EditingLocks::secondEditorIsToldWho()
{
    QFETCH(QByteArray, answer);
    const QUrl url = m_apache.url("doc.txt");
    Lintra::ReadWritePart *first = openEditor(url);
    QVERIFY(first);
    first->setModified(true);
    // The second editor may start editing only after this lock is on the server, or it could take
    // the lock itself.
    QVERIFY(QTest::qWaitFor([&] { return serverLocks("doc.txt").size() == 1; }, 10000));
    const QString owner = serverLocks("doc.txt").first();
    QVERIFY(!owner.isEmpty());

    Lintra::ReadWritePart *second = openEditor(url);
    QVERIFY(second);
    QStringList texts;
    // texts is declared before the driver, so it outlives the callback that fills it. The text is
    // read before the click, which may close the dialog.
    std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<QDialog>(
        [&](QDialog *box) {
            if (auto *text = box->findChild<QLabel *>(QStringLiteral("text")))
                texts.append(text->text());
            ModalDriver::click(box, answer.constData());
        },
        true));
    second->setModified(true);
    QVERIFY(QTest::qWaitFor([&] { return !texts.isEmpty(); }, 10000));
    QVERIFY2(texts.first().contains(owner), qPrintable(texts.first()));

    // Read-only also takes back the change, so there is nothing left to save.
    if (answer == "primaryAction") {
        QVERIFY(QTest::qWaitFor([&] { return !second->isReadWrite(); }, 5000));
        QVERIFY(!second->isModified());
    } else {
        // Edited anyway: the save meets the lock and says whose it is.
        QVERIFY(second->isReadWrite());
        // The refusal arrives as a canceled signal, whose first argument is the message. The edit
        // stays in the part and the file on the server keeps its text.
        QSignalSpy canceled(second, &Lintra::ReadOnlyPart::canceled);
        second->save();
        QVERIFY(!second->waitSaveComplete());
        QVERIFY(!canceled.isEmpty());
        QVERIFY2(canceled.last().first().toString().contains(owner), qPrintable(canceled.last().first().toString()));
        QVERIFY(second->isModified());
        QCOMPARE(m_apache.readFile("doc.txt"), QByteArray("shared text\n"));
    }

    // Discarding the edits gives the lock back.
    QVERIFY(first->closeUrl(false));
    QVERIFY(QTest::qWaitFor([&] { return serverLocks("doc.txt").isEmpty(); }, 10000));
}

void tst_EditingLocks::lockHolderSaves()
{
    const QUrl url = m_apache.url("doc.txt");
    Lintra::ReadWritePart *part = openEditor(url);
    QVERIFY(part);
    part->setModified(true);
    QVERIFY(QTest::qWaitFor([&] { return serverLocks("doc.txt").size() == 1; }, 10000));
    // Apache turns down a write to a locked file without the lock's token, so a save that works
    // has sent it.
    QVERIFY(part->save());
    QVERIFY(part->waitSaveComplete());
    QVERIFY(!part->isModified());
    QCOMPARE(serverLocks("doc.txt").size(), 1);
}

void tst_EditingLocks::recoveryGivesTheLockBack()
{
    const QUrl url = m_apache.url("doc.txt");
    const QString folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lintra/recovery");
    Lintra::ReadWritePart *part = openEditor(url);
    QVERIFY(part);
    part->setModified(true);
    // The recovery record names the lock the part holds.
    QJsonObject record;
    QString recordName;
    // A record without a token, or one that does not parse, gives an object without lockToken, so
    // the poll goes on until the lock has been granted and written down.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList records = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
            if (records.isEmpty())
                return false;
            recordName = records.first();
            QFile f(folder + QLatin1Char('/') + recordName);
            record = f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
            return record.contains(QStringLiteral("lockToken"));
        },
        10000));
    QVERIFY(record.value(QStringLiteral("lockToken")).toString().startsWith("opaquelocktoken:"));
    // Drops the 5 characters of ".json", as the text lies beside the record under the same base
    // name with ".data".
    const QString base = folder + QLatin1Char('/') + recordName.chopped(5);
    QFile data(base + QStringLiteral(".data"));
    QVERIFY(data.open(QIODevice::ReadOnly));
    const QByteArray content = data.readAll();
    data.close();
    QVERIFY(part->closeUrl(false));
    QVERIFY(QTest::qWaitFor([&] { return serverLocks("doc.txt").isEmpty(); }, 10000));

    // A process that crashed while editing: its lock (taken here with curl)
    // and its copy are left behind.
    QProcess curl;
    // -D - prints the response headers to standard output and -o drops the body, so the token can
    // be read from the output. With a timeout of 600 seconds, the lock's disappearance at the end
    // cannot be mere expiry.
    curl.start(QStringLiteral("curl"), {"-s", "-D", "-", "-o", "/dev/null", "-X", "LOCK", "-H", "Timeout: Second-600",
                                        "--data",
                                        "<?xml version=\"1.0\"?><D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/>"
                                        "</D:lockscope><D:locktype><D:write/></D:locktype><D:owner>crashed</D:owner>"
                                        "</D:lockinfo>",
                                        url.toString()});
    QVERIFY(curl.waitForFinished(10000));
    const QRegularExpressionMatch token =
        QRegularExpression(QStringLiteral("Lock-Token: <([^>]+)>"), QRegularExpression::CaseInsensitiveOption)
            .match(QString::fromLatin1(curl.readAllStandardOutput()));
    QVERIFY(token.hasMatch());
    QCOMPARE(serverLocks("doc.txt"), QStringList{"crashed"});
    record.insert(QStringLiteral("lockToken"), token.captured(1));
    // Linux process ids do not go beyond 4194304, so this one, 1073741808, belongs to no running
    // process.
    record.insert(QStringLiteral("pid"), qint64(0x3ffffff0));
    QFile json(folder + QStringLiteral("/crashed.json"));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(record).toJson());
    json.close();
    QFile copy(folder + QStringLiteral("/crashed.data"));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(content);
    copy.close();

    const QList<Lintra::RecoveryCopy> copies = Lintra::RecoveryCopy::orphaned();
    QCOMPARE(copies.size(), 1);
    // Not made with openEditor(): recover() brings the address along with the copy.
    auto *recovering = createSamplePart<Lintra::ReadWritePart>("texteditor");
    QVERIFY(recovering);
    m_parts.append(recovering);
    QVERIFY(copies.first().recover(recovering));
    QCOMPARE(recovering->url(), url);
    // The recovered document holds the lock now and gives it back when closed.
    QVERIFY(recovering->closeUrl(false));
    QVERIFY(QTest::qWaitFor([&] { return serverLocks("doc.txt").isEmpty(); }, 10000));
}

void tst_EditingLocks::lostLockToldAtSave()
{
    const QUrl url = m_apache.url("doc.txt");
    Lintra::ReadWritePart *part = openEditor(url);
    QVERIFY(part);
    part->setModified(true);
    auto *lock = part->findChild<Fetch::DocumentLock *>();
    QVERIFY(lock);
    QVERIFY(QTest::qWaitFor([&] { return lock->state() == Fetch::DocumentLock::Locked; }, 10000));
    QCOMPARE(lockTokens(url), QStringList{QString::fromLatin1(lock->token())});
    // An administrator breaks the lock.
    QProcess curl;
    // Sent past the part, so its DocumentLock is not told and learns of the loss through the save.
    curl.start(QStringLiteral("curl"), {"-s", "-o", "/dev/null", "-X", "UNLOCK", "-H",
                                        QStringLiteral("Lock-Token: <%1>").arg(lockTokens(url).first()),
                                        url.toString()});
    QVERIFY(curl.waitForFinished(10000));
    QVERIFY(lockTokens(url).isEmpty());
    QStringList texts;
    std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<QDialog>(
        [&](QDialog *box) {
            if (auto *text = box->findChild<QLabel *>(QStringLiteral("text")))
                texts.append(text->text());
            ModalDriver::click(box, "ok");
        },
        true));
    part->save();
    QVERIFY(QTest::qWaitFor([&] { return !texts.isEmpty(); }, 10000));
    QVERIFY2(texts.first().contains("gone on the server"), qPrintable(texts.first()));
    // Lets the save end before the driver goes; its result is not what this test judges.
    part->waitSaveComplete();
}

QTEST_MAIN(tst_EditingLocks)
#include "tst_editinglocks.moc"

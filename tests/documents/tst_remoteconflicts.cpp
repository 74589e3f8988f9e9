#include <Lintra/readwritepart.h>

#include <LintraHost/filecopyjob.h>

#include "apachefixture.h"
#include "modaldriver.h"
#include "nginxfixture.h"
#include "testparts.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Lintra;

namespace {

// What the conflict question showed.
struct Question {
    int shown = 0;
    QString text;
    QStringList buttons;
};

// Answers every question with the named button; Save As… then gets path
// typed into the file dialog.
QPointer<ModalDriver> answerQuestions(Question *seen, const char *button, const QString &path = QString())
{
    return ModalDriver::whenShown<QDialog>(
        [seen, button, path](QDialog *dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
                auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                auto *box = files->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
                if (path.isEmpty() || !edit || !box) {
                    files->reject();
                    return;
                }
                edit->setText(path);
                box->button(QDialogButtonBox::Save)->click();
                return;
            }
            ++seen->shown;
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("text")))
                seen->text = label->text();
            seen->buttons.clear();
            for (const char *name : {"primaryAction", "secondaryAction", "cancel"}) {
                if (auto *b = dialog->findChild<QPushButton *>(QLatin1String(name)))
                    seen->buttons.append(b->text().remove(QLatin1Char('&')));
            }
            ModalDriver::click(dialog, button);
        },
        true);
}

// Someone else's upload, as with curl -T.
bool putElsewhere(const QUrl &url, const QByteArray &data, const QString &scratch)
{
    if (writeFile(scratch, data).isEmpty())
        return false;
    Fetch::FileCopyJob *job = Fetch::file_copy(QUrl::fromLocalFile(scratch), url, -1, Fetch::Overwrite | Fetch::HideProgressInfo);
    int error = -1;
    QObject::connect(job, &Fetch::Job::result, job, [&error](Fetch::Job *j) { error = j->error(); });
    return QTest::qWaitFor([&error] { return error >= 0; }, 60000) && error == 0;
}

} // namespace

// Saves of remote documents that someone else changed, against a server
// that honours conditional uploads (Apache) and one that ignores them (nginx).
class tst_RemoteConflicts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void conflict_data();
    void conflict();
    void savesWithinASecondAreNoConflict();
    void serverIgnoringConditions_data();
    void serverIgnoringConditions();

private:
    bool openAndEdit(TestEditor *part, const QUrl &url);

    ApacheFixture m_apache;
    NginxFixture m_nginx;
    QTemporaryDir m_dir;
};

void tst_RemoteConflicts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_apache.start(), qPrintable(m_apache.errorString()));
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
}

bool tst_RemoteConflicts::openAndEdit(TestEditor *part, const QUrl &url)
{
    SignalLog log(part);
    if (!part->openUrl(url) || !QTest::qWaitFor([&log] { return log.finished(); }, 60000))
        return false;
    part->edit("ours");
    return log.entries.last() == QLatin1String("completed");
}

void tst_RemoteConflicts::conflict_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QByteArray>("onServer");

    QTest::newRow("changed, overwrite") << false << QByteArray("primaryAction") << true << QByteArray("ours");
    QTest::newRow("changed, cancel") << false << QByteArray("cancel") << false << QByteArray("theirs");
    QTest::newRow("changed, save as") << false << QByteArray("secondaryAction") << true << QByteArray("theirs");
    QTest::newRow("save as onto a file, overwrite") << true << QByteArray("primaryAction") << true << QByteArray("ours");
    QTest::newRow("save as onto a file, cancel") << true << QByteArray("cancel") << false << QByteArray("theirs");
}

void tst_RemoteConflicts::conflict()
{
    QFETCH(bool, saveAs);
    QFETCH(QByteArray, button);
    QFETCH(bool, saved);
    QFETCH(QByteArray, onServer);

    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("-")).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".txt");
    const QUrl url = m_apache.url(name);
    QVERIFY(m_apache.writeFile(name, "loaded"));
    TestEditor part;
    QUrl expectedUrl = url;
    if (saveAs) {
        QVERIFY(putElsewhere(url, "theirs", m_dir.filePath(name + QStringLiteral(".theirs"))));
        const QString local = writeFile(m_dir.filePath(name), "local");
        QVERIFY(part.openUrl(QUrl::fromLocalFile(local)));
        part.edit("ours");
        if (!saved)
            expectedUrl = QUrl::fromLocalFile(local);
    } else {
        QVERIFY(openAndEdit(&part, url));
        QVERIFY(putElsewhere(url, "theirs", m_dir.filePath(name + QStringLiteral(".theirs"))));
    }
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere-") + name);
    if (button == "secondaryAction")
        expectedUrl = QUrl::fromLocalFile(elsewhere);

    Question question;
    auto driver = answerQuestions(&question, button.constData(), elsewhere);
    QVERIFY(saveAs ? part.saveAs(url) : part.save());
    QCOMPARE(part.waitSaveComplete(), saved);
    delete driver;

    QCOMPARE(question.shown, 1);
    QVERIFY2(question.text.contains(url.toString()), qPrintable(question.text));
    QCOMPARE(question.buttons, (QStringList{QStringLiteral("Overwrite"), QStringLiteral("Save As…"), QStringLiteral("Cancel")}));
    QCOMPARE(m_apache.readFile(name), onServer);
    QCOMPARE(part.isModified(), !saved);
    QCOMPARE(part.url(), expectedUrl);
    if (button == "secondaryAction")
        QCOMPARE(readFile(elsewhere), QByteArray("ours"));

    // What was saved is now the known version: the next save needs no question.
    if (saved) {
        part.edit("ours again");
        QVERIFY(part.save());
        QVERIFY(part.waitSaveComplete());
        QCOMPARE(question.shown, 1);
    }
}

void tst_RemoteConflicts::savesWithinASecondAreNoConflict()
{
    // Apache gives the weak form of a fresh tag and refuses it in an
    // If-Match for about a second: our own saves must not look like a change.
    const QString name = QStringLiteral("quick.txt");
    QVERIFY(m_apache.writeFile(name, "loaded"));
    TestEditor part;
    QVERIFY(openAndEdit(&part, m_apache.url(name)));
    Question question;
    auto driver = answerQuestions(&question, "cancel");
    for (const QByteArray text : {"first", "second", "third"}) {
        part.edit(text);
        SignalLog log(&part);
        QVERIFY(part.save());
        QVERIFY(part.waitSaveComplete());
        QCOMPARE(log.entries, QStringList{QStringLiteral("completed")});
        QCOMPARE(m_apache.readFile(name), text);
    }
    delete driver;
    QCOMPARE(question.shown, 0);
    QVERIFY(!part.isModified());
}

void tst_RemoteConflicts::serverIgnoringConditions_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("changed elsewhere") << false;
    QTest::newRow("save as onto a file") << true;
}

void tst_RemoteConflicts::serverIgnoringConditions()
{
    // nginx's WebDAV module takes every upload: the document is saved as before.
    QFETCH(bool, saveAs);
    const QString name = saveAs ? QStringLiteral("nginx-saveas.txt") : QStringLiteral("nginx-changed.txt");
    const QUrl url = m_nginx.url(NginxFixture::WebDav, name);
    QVERIFY(m_nginx.writeFile(name, "loaded"));
    TestEditor part;
    if (saveAs) {
        QVERIFY(part.openUrl(QUrl::fromLocalFile(writeFile(m_dir.filePath(name), "local"))));
        part.edit("ours");
    } else {
        QVERIFY(openAndEdit(&part, url));
        QVERIFY(putElsewhere(url, "theirs", m_dir.filePath(name + QStringLiteral(".theirs"))));
    }
    Question question;
    auto driver = answerQuestions(&question, "cancel");
    QVERIFY(saveAs ? part.saveAs(url) : part.save());
    QVERIFY(part.waitSaveComplete());
    delete driver;
    QCOMPARE(question.shown, 0);
    QCOMPARE(m_nginx.readFile(name), QByteArray("ours"));
    QVERIFY(!part.isModified());
}

QTEST_MAIN(tst_RemoteConflicts)

#include "tst_remoteconflicts.moc"

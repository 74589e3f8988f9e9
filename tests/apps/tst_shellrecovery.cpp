#include "shelltestutil.h"

#include <Lintra/readwritepart.h>

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>

using namespace ShellTest;

// At start the shell offers what a crashed shell left unsaved.
class tst_ShellRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void answer_data();
    void answer();
    void takenByAnotherShell();

private:
    QStringList leftovers() const { return QDir(m_folder).entryList(QDir::Files); }

    QTemporaryDir m_dir;
    QString m_folder;
};

void tst_ShellRecovery::initTestCase()
{
    isolateUserFolders();
    QVERIFY(m_dir.isValid());
    QApplication::setQuitOnLastWindowClosed(false);
    m_folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lintra/recovery");
}

void tst_ShellRecovery::answer_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<bool>("kept");
    // The document named on the command line, too: recovered in its pane.
    QTest::addColumn<bool>("alreadyOpen");
    QTest::newRow("recover") << QByteArray("primaryAction") << true << false << false;
    QTest::newRow("recover, document open") << QByteArray("primaryAction") << true << false << true;
    QTest::newRow("discard") << QByteArray("secondaryAction") << false << false << false;
    QTest::newRow("later") << QByteArray("cancel") << false << true << false;
}

void tst_ShellRecovery::answer()
{
    QFETCH(QByteArray, button);
    QFETCH(bool, recovered);
    QFETCH(bool, kept);
    QFETCH(bool, alreadyOpen);
    const QString path = m_dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("on disk\n") > 0);
    }
    // What a killed shell leaves: a copy and a record naming a process that is gone.
    QVERIFY(QDir().mkpath(m_folder));
    const QJsonObject record{{QStringLiteral("url"), QUrl::fromLocalFile(path).toString()},
                             {QStringLiteral("partId"), QStringLiteral("texteditor")},
                             {QStringLiteral("time"), QStringLiteral("2026-01-01T10:00:00.000Z")},
                             {QStringLiteral("pid"), 0x3fffffff},
                             {QStringLiteral("processStart"), 1}};
    {
        QFile data(m_folder + QStringLiteral("/dead.data"));
        QFile json(m_folder + QStringLiteral("/dead.json"));
        QVERIFY(data.open(QIODevice::WriteOnly) && data.write("on disk\ntyped before the crash\n") > 0);
        QVERIFY(json.open(QIODevice::WriteOnly) && json.write(QJsonDocument(record).toJson()) > 0);
    }

    ShellWindow window;
    window.show();
    if (alreadyOpen) {
        window.openUrl(QUrl::fromLocalFile(path));
        QVERIFY(waitIdle(&window));
        QCOMPARE(window.panes().size(), 1);
    }
    MessageBoxAnswer answer(button.constData());
    window.offerRecovery();
    QCOMPARE(answer.count(), 1);
    QVERIFY(answer.texts().value(0).contains(path));
    QCOMPARE(window.panes().size(), recovered || alreadyOpen ? 1 : 0);
    // Later keeps the copy for the next start; recovering replaces it with
    // the new part's own, and discarding removes it.
    QCOMPARE(leftovers().contains(QStringLiteral("dead.data")), kept);
    QCOMPARE(leftovers().contains(QStringLiteral("dead.json")), kept);
    if (recovered) {
        DocumentPane *pane = window.panes().first();
        auto *part = qobject_cast<Lintra::ReadWritePart *>(pane->part());
        QVERIFY(part);
        QVERIFY(part->isModified());
        QCOMPARE(part->url(), QUrl::fromLocalFile(path));
        auto *editor = pane->findChild<QPlainTextEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->toPlainText(), QStringLiteral("on disk\ntyped before the crash\n"));
        QCOMPARE(leftovers().size(), 2);
        // Marked as modified like any document with unsaved edits.
        auto *header = pane->findChild<QLabel *>(QStringLiteral("paneTitle"));
        QVERIFY(header);
        const QString marker = QStringLiteral("notes.txt [modified]");
        QVERIFY2(header->text().contains(marker), qPrintable(header->text()));
        QVERIFY2(window.windowTitle().contains(marker), qPrintable(window.windowTitle()));
        QVERIFY(window.fileSave());
        QVERIFY(waitIdle(&window));
        QCOMPARE(readFile(path), QByteArray("on disk\ntyped before the crash\n"));
        QVERIFY(!part->isModified());
        QVERIFY(!header->text().contains(marker));
        QVERIFY(!window.windowTitle().contains(marker));
    }
    if (kept)
        QVERIFY(QFile::remove(m_folder + QStringLiteral("/dead.data")) && QFile::remove(m_folder + QStringLiteral("/dead.json")));
    QCOMPARE(leftovers(), QStringList());
}

// Two shells started together: the one that answers second finds the copy
// gone, which is no failure to recover.
void tst_ShellRecovery::takenByAnotherShell()
{
    QVERIFY(QDir().mkpath(m_folder));
    const QJsonObject record{{QStringLiteral("url"), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("other.txt"))).toString()},
                             {QStringLiteral("partId"), QStringLiteral("texteditor")},
                             {QStringLiteral("pid"), 0x3fffffff},
                             {QStringLiteral("processStart"), 1}};
    const QString data = m_folder + QStringLiteral("/taken.data");
    const QString json = m_folder + QStringLiteral("/taken.json");
    {
        QFile dataFile(data);
        QFile jsonFile(json);
        QVERIFY(dataFile.open(QIODevice::WriteOnly) && dataFile.write("edits\n") > 0);
        QVERIFY(jsonFile.open(QIODevice::WriteOnly) && jsonFile.write(QJsonDocument(record).toJson()) > 0);
    }
    ShellWindow::Options options;
    options.quietErrors = true;
    ShellWindow window(options);
    window.show();
    QStringList errors;
    connect(&window, &ShellWindow::errorReported, this, [&errors](const QString &text) { errors.append(text); });
    QPointer<ModalDriver> driver = ModalDriver::whenShown<QDialog>([&](QDialog *dialog) {
        // The other shell recovers it now.
        QFile::remove(data);
        QFile::remove(json);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("primaryAction")), Qt::LeftButton);
    });
    window.offerRecovery();
    delete driver.data();
    QCOMPARE(errors, QStringList());
    QCOMPARE(window.panes().size(), 0);
    QCOMPARE(leftovers(), QStringList());
}

QTEST_MAIN(tst_ShellRecovery)
#include "tst_shellrecovery.moc"

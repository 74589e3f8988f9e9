// Two text editors in two processes append to one file and save every few
// milliseconds; each answers Cancel when asked to overwrite another's
// version, and then reloads. Every line of a save that reported success must
// be in the file at the end.
#include "../parts/sampleparts.h"
#include "modaldriver.h"

#include <Lintra/readwritepart.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPlainTextEdit>

#include <cstdio>
#include <memory>

namespace {

// The saver's side: prints "saved LINE" for every save that returned true.
int runSaver(const QString &path, const QString &tag, int milliseconds)
{
    std::unique_ptr<Lintra::ReadWritePart> part(createSamplePart<Lintra::ReadWritePart>(QStringLiteral("texteditor")));
    if (!part)
        return 2;
    // Changes are seen at the save, as a user who is typing meets them.
    part->setDiskChangeReactionEnabled(false);
    QPointer<ModalDriver> cancel = ModalDriver::whenShown<QDialog>([](QDialog *dialog) { dialog->reject(); }, true);
    const auto reload = [&] {
        part->closeUrl(false);
        return part->openUrl(QUrl::fromLocalFile(path));
    };
    if (!reload())
        return 3;
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; clock.elapsed() < milliseconds; ++n) {
        auto *editor = qobject_cast<QPlainTextEdit *>(part->widget());
        const QString line = tag + QLatin1Char(' ') + QString::number(n);
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(line + QLatin1Char('\n'));
        if (part->save()) {
            std::printf("saved %s\n", qPrintable(line));
            std::fflush(stdout);
        } else {
            reload();
        }
        QTest::qWait(10 + QRandomGenerator::global()->bounded(30));
    }
    delete cancel;
    part->closeUrl(false);
    return 0;
}

} // namespace

class tst_SaveRace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoSaversLoseNoLine();
};

void tst_SaveRace::twoSaversLoseNoLine()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/race-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shared.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("first line\n");
    }

    QList<QProcess *> savers;
    for (const char *tag : {"a", "b"}) {
        auto *saver = new QProcess(this);
        saver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--saver"), path, QLatin1String(tag), QStringLiteral("3000")});
        savers.append(saver);
    }
    QStringList saved;
    for (QProcess *saver : std::as_const(savers)) {
        QVERIFY(saver->waitForFinished(60000));
        QCOMPARE(saver->exitCode(), 0);
        for (const QByteArray &line : saver->readAllStandardOutput().split('\n')) {
            if (line.startsWith("saved "))
                saved.append(QString::fromUtf8(line.mid(6)));
        }
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QStringList lost;
    for (const QString &line : std::as_const(saved)) {
        if (!lines.contains(line))
            lost.append(line);
    }
    qInfo("%lld saves reported success, %lld lines lost", qlonglong(saved.size()), qlonglong(lost.size()));
    QVERIFY(saved.size() > 20);
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("lost: ") + lost.join(QStringLiteral(", "))));
    // Nothing is left beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("shared.txt")});
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--saver") == 0)
        return runSaver(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    tst_SaveRace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_saverace.moc"

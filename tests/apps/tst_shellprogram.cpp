#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QTest>

// lintra-shell as a program: its command line, the headless screenshot and
// how it reports documents it cannot open.
class ShellProgramTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void screenshotShowsTheSamples();
    void screenshotAfterFailures_data();
    void screenshotAfterFailures();
    void badCommandLine_data();
    void badCommandLine();
    void mistypedAddressShowsNoPassword();
    void textWithoutDisplay_data();
    void textWithoutDisplay();
    void startLoadsNeitherNetworkNorPrinting();

private:
    int run(const QStringList &arguments, QByteArray *errors = nullptr, QByteArray *output = nullptr,
            const QStringList &environment = {});
    static int colours(const QImage &image, const QRect &area);

    QTemporaryDir m_dir;
    const QString m_samples = QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples");
};

void ShellProgramTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

int ShellProgramTest::run(const QStringList &arguments, QByteArray *errors, QByteArray *output,
                          const QStringList &environment)
{
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Settings and caches of the program stay in the test's folder.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    for (const QString &variable : environment)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    shell.setProcessEnvironment(env);
    shell.start(QStringLiteral(LINTRA_SHELL), arguments);
    if (!shell.waitForFinished(120000)) {
        shell.kill();
        shell.waitForFinished();
        return -1;
    }
    if (errors)
        *errors = shell.readAllStandardError();
    if (output)
        *output = shell.readAllStandardOutput();
    return shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -2;
}

int ShellProgramTest::colours(const QImage &image, const QRect &area)
{
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            seen.insert(image.pixel(x, y));
    }
    return int(seen.size());
}

void ShellProgramTest::screenshotShowsTheSamples()
{
    const QString shot = m_dir.filePath(QStringLiteral("samples.png"));
    QByteArray errors;
    QCOMPARE(run({QStringLiteral("--size"), QStringLiteral("1000x700"), QStringLiteral("--screenshot"), shot,
                  m_samples + QStringLiteral("/notes.txt"), m_samples + QStringLiteral("/sunset.png"),
                  m_samples + QStringLiteral("/index.md"), m_samples},
                 &errors),
             0);
    QVERIFY2(!errors.contains("Cannot open") && !errors.contains("could not"), errors.constData());
    const QImage image(shot);
    QCOMPARE(image.size(), QSize(1000, 700));
    // Not blank: the image's gradient alone has hundreds of colours.
    QVERIFY(colours(image, image.rect()) > 300);
    // The menu bar carries text (anti-aliased: several shades) along its length.
    QVERIFY(colours(image, QRect(0, 0, 300, 20)) > 4);
}

void ShellProgramTest::screenshotAfterFailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArrayList>("reasons");
    const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
    const QString binary = m_dir.filePath(QStringLiteral("data.bin"));
    const QString notes = m_samples + QStringLiteral("/notes.txt");
    const QStringList nosuchpart{QStringLiteral("--part"), QStringLiteral("nosuchpart")};
    QTest::newRow("one of two missing") << QStringList{missing, notes} << 0 << QByteArrayList{"missing.txt"};
    QTest::newRow("unknown part") << (nosuchpart + QStringList{notes}) << 1
                                  << QByteArrayList{"there is no part called \"nosuchpart\"", "notes.txt"};
    QTest::newRow("all missing") << QStringList{missing} << 1 << QByteArrayList{"missing.txt", "does not exist"};
    QTest::newRow("no part for the type")
        << QStringList{binary, missing} << 1 << QByteArrayList{"data.bin", "application/octet-stream", "missing.txt"};
}

void ShellProgramTest::screenshotAfterFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArrayList, reasons);
    QFile binary(m_dir.filePath(QStringLiteral("data.bin")));
    QVERIFY(binary.open(QIODevice::WriteOnly));
    binary.write(QByteArray("\x00\x01\x02\xff\xfe binary", 13));
    binary.close();
    const QString shot = m_dir.filePath(QStringLiteral("failed.png"));
    QFile::remove(shot);
    QByteArray errors;
    QCOMPARE(run(QStringList{QStringLiteral("--screenshot"), shot} + arguments, &errors), code);
    // The window is written all the same: it shows what failed.
    QVERIFY(QImage(shot).width() > 0);
    for (const QByteArray &reason : std::as_const(reasons))
        QVERIFY2(errors.contains(reason), errors.constData());
}

void ShellProgramTest::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("size") << QStringList{QStringLiteral("--size"), QStringLiteral("big")} << QByteArray("--size");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")} << QByteArray("frobnicate");
}

void ShellProgramTest::badCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QByteArray errors;
    const int code = run(arguments, &errors);
    QVERIFY2(code > 0, qPrintable(QString::number(code)));
    QVERIFY2(errors.contains(message), errors.constData());
}

void ShellProgramTest::textWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << QString()
                               << QByteArray("lintra-shell " LINTRA_VERSION);
    QTest::newRow("-v after a document") << QStringList{QStringLiteral("notes.txt"), QStringLiteral("-v")} << QString()
                                         << QByteArray("lintra-shell " LINTRA_VERSION);
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QString() << QByteArray("--new-window");
    // Qt's own headings come from Qt's catalog, the options from ours.
    QTest::newRow("--help in German") << QStringList{QStringLiteral("-h")} << QStringLiteral("de")
                                      << QByteArray("Optionen:");
    QTest::newRow("--help-all") << QStringList{QStringLiteral("--help-all")} << QString() << QByteArray("--new-window");
}

void ShellProgramTest::textWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(QByteArray, expected);
    QByteArray errors;
    QByteArray output;
    QCOMPARE(run(arguments, &errors, &output,
                 {QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY="), QStringLiteral("QT_QPA_PLATFORM="),
                  QStringLiteral("LANGUAGE=") + language}),
             0);
    QVERIFY2(output.contains(expected), output.constData());
    QVERIFY2(errors.isEmpty(), errors.constData());
}

void ShellProgramTest::mistypedAddressShowsNoPassword()
{
    const QString shot = m_dir.filePath(QStringLiteral("mistyped.png"));
    QByteArray errors;
    QCOMPARE(run({QStringLiteral("--screenshot"), shot, QStringLiteral("http://user:s3cretPW@exa mple.com/notes.txt"),
                  QStringLiteral("https://user:s3cret#PW@ho st/")},
                 &errors),
             1); // none of the documents could be opened
    QVERIFY2(!errors.contains("s3cret"), errors.constData());
    QVERIFY2(errors.contains("The address http://exa mple.com/notes.txt is not valid."), errors.constData());
    QVERIFY2(errors.contains("The address is not valid."), errors.constData());
}

// Qt's network stack and print support are loaded on the first web transfer
// and the first Print, not by every start.
void ShellProgramTest::startLoadsNeitherNetworkNorPrinting()
{
    const QString shot = m_dir.filePath(QStringLiteral("start.png"));
    QByteArray loaded;
    QCOMPARE(run({QStringLiteral("--screenshot"), shot, m_samples + QStringLiteral("/notes.txt"),
                  m_samples + QStringLiteral("/index.md")},
                 &loaded, nullptr, {QStringLiteral("LD_DEBUG=files")}),
             0);
    QVERIFY2(loaded.contains("texteditor.so") && loaded.contains("markdownviewer.so"), loaded.left(2000).constData());
    QVERIFY(!loaded.contains("libQt6Network"));
    QVERIFY(!loaded.contains("libQt6PrintSupport"));
}

QTEST_MAIN(ShellProgramTest)
#include "tst_shellprogram.moc"
